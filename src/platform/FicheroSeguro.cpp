#include "FicheroSeguro.h"

#include <QSaveFile>

namespace marbel {

bool GuardaFicheroSeguro(const QString& ruta, const QByteArray& contenido, QString* error)
{
    // QSaveFile writes next to the target and renames on commit(); a failed write or flush
    // cancels the commit and removes the temporary file.
    QSaveFile fichero(ruta);
    fichero.setDirectWriteFallback(false);
    const auto falla = [&](const QString& motivo) {
        if (error) *error = QStringLiteral("No se ha podido guardar el fichero\n%1\n%2").arg(ruta, motivo);
        fichero.cancelWriting();
        return false;
    };
    if (!fichero.open(QIODevice::WriteOnly)) return falla(fichero.errorString());
    if (fichero.write(contenido) != contenido.size()) return falla(fichero.errorString());
    if (!fichero.commit()) return falla(fichero.errorString());
    if (error) error->clear();
    return true;
}

} // namespace marbel
