#pragma once
// A program folder with the application templates made from the description the build uses
// (data/plantillas/plantillas.xml, with the sample conf.xml), for the tests of saving, reloading
// and the templates themselves.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "PlantillasSolicitud.h"

namespace marbel::pruebas {

inline QString DescripcionPlantillas()
{
    return QStringLiteral(MARBEL_SOURCE_DIR "/data/plantillas/plantillas.xml");
}
inline QString ConfMuestra()
{
    return QStringLiteral(MARBEL_SOURCE_DIR "/data/programa/conf.xml");
}

// The templates of the combinations asked for under `rutaFicheros` (with its separator), and the
// copy of the description beside them.
inline void GeneraPlantillasEn(const QString& rutaFicheros, const QStringList& claves = {QStringLiteral("DOT_11111")})
{
    PlantillasSolicitud plantillas;
    QString error;
    if (!plantillas.Carga(DescripcionPlantillas(), ConfMuestra(), &error)) qFatal("%s", qPrintable(error));
    for (const QString& clave : claves) {
        QDir(rutaFicheros).mkpath(clave);
        for (VarianteWord v : {VarianteWord::W97, VarianteWord::WXP}) {
            DocumentoWord doc;
            if (!plantillas.Compone(clave, v, doc, &error) ||
                !doc.GuardaComo(rutaFicheros + clave + '/' + NombrePlantilla(v), &error))
                qFatal("%s", qPrintable(error));
        }
    }
    QFile::copy(DescripcionPlantillas(), rutaFicheros + NombreDescripcionPlantillas);
}

// dir/ (the program folder), dir/ficheros/ (RutaFicheros) with the templates of the combinations
// asked for and the copy of the description, dir/ficheros/temp/ (RutaTemp).
class CarpetaPlantillas
{
public:
    explicit CarpetaPlantillas(const QStringList& claves = {QStringLiteral("DOT_11111")})
    {
        QDir(dir.path()).mkpath(QStringLiteral("ficheros/temp"));
        GeneraPlantillasEn(RutaFicheros(), claves);
    }

    QString Programa() const { return dir.path(); }
    QString RutaFicheros() const { return dir.path() + QStringLiteral("/ficheros/"); }
    QString RutaTemp() const { return dir.path() + QStringLiteral("/ficheros/temp/"); }

    QTemporaryDir dir;
};

} // namespace marbel::pruebas
