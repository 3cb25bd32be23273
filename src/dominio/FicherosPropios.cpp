/*
 * Resolves an output path the user chose to the place it really lands and names the program's own
 * file it would replace there, or gives "" when it may be written. Real turns folders into
 * canonical paths so that every comparison is between resolved paths, Dentro tests whether a path
 * lies inside a folder by whole path components, and EnSolicitudes names what a file in the saved
 * applications' folder is. The checks run in order: the user file, files directly in the saved
 * applications' folder, anything deeper below it, the catalog and work folders, then fixed names
 * in the program and data folders.
 */
#include "FicherosPropios.h"

#include <QDir>
#include <QFileInfo>

#include "Sesion.h"

namespace marbel {
namespace {

// A folder as the file system reaches it, without links or "..": "" when it does not exist.
QString Real(const QString& carpeta)
{
    return carpeta.isEmpty() ? QString() : QFileInfo(carpeta).canonicalFilePath();
}

bool Dentro(const QString& ruta, const QString& carpeta)
{
    // Adding '/' keeps "/a/bc" from counting as inside "/a/b". An empty folder, which is what Real
    // gives for one that does not exist, contains nothing.
    return !carpeta.isEmpty() && (ruta == carpeta || ruta.startsWith(carpeta + QLatin1Char('/')));
}

// What a name in the saved applications' folder is.
QString EnSolicitudes(const QString& nombre)
{
    // Names are lower-cased, so "X.DOC" matches too. The endings are tested before the inner
    // marks, so a name such as "a.bloqueo.xml" is taken for a post list.
    const QString n = nombre.toLower();
    if (n.endsWith(QLatin1String(".doc"))) return QStringLiteral("el documento de una solicitud guardada");
    if (n.endsWith(QLatin1String(".xml"))) return QStringLiteral("la lista de plazas de una solicitud guardada");
    if (n.contains(QLatin1String(".bloqueo"))) return QStringLiteral("el bloqueo de una solicitud guardada");
    if (n.contains(QLatin1String(".anterior")) || n.contains(QLatin1String("danad")) ||
        n.contains(QLatin1String("dañad")))
        return QStringLiteral("una copia guardada de una solicitud");
    return QStringLiteral("un fichero de las solicitudes guardadas");
}

} // namespace

QString FicheroPropio(const Sesion& sesion, const QString& ruta, bool admiteCatalogo)
{
    const QFileInfo salida(ruta);
    QString destino;
    // Only the folder of the link's target is made canonical; the target's file name is kept as
    // the link gives it.
    if (salida.isSymLink()) {
        // What the link leads to is what would be replaced.
        destino = QFileInfo(salida.symLinkTarget()).absoluteFilePath();
        const QString carpeta = Real(QFileInfo(destino).absolutePath());
        // A target whose folder does not exist overwrites nothing of the program's.
        if (carpeta.isEmpty()) return {};
        destino = carpeta + QLatin1Char('/') + QFileInfo(destino).fileName();
    } else {
        const QString carpeta = Real(salida.absolutePath());
        // A folder that does not exist holds nothing of the program's; the caller says it is missing.
        if (carpeta.isEmpty()) return {};
        destino = carpeta + QLatin1Char('/') + salida.fileName();
    }
    const QString nombre = QFileInfo(destino).fileName();
    const QString carpetaDestino = QFileInfo(destino).absolutePath();

    // Both sides are canonical, so the user file is caught however the path reaches it. When the
    // user file does not exist, Real gives "" and this check is skipped.
    if (const QString usuarios = Real(sesion.rutas.RutaUsuarios); !usuarios.isEmpty() && destino == usuarios)
        return QStringLiteral("el fichero de usuarios (usuarios.xml)");
    const QString temp = Real(sesion.rutas.RutaTemp);
    if (carpetaDestino == temp) {
        // The PDF printed beside the applications is written there on every print.
        if (nombre.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) && !nombre.startsWith(QLatin1Char('.')))
            return {};
        return EnSolicitudes(nombre);
    }
    // Anything in a subfolder of the saved applications' folder.
    if (Dentro(destino, temp)) return QStringLiteral("un fichero de las solicitudes guardadas");
    if (Dentro(destino, Real(sesion.rutas.RutaFicheros)) || Dentro(destino, Real(sesion.rutas.RutaTrabajo)))
        return admiteCatalogo ? QString() : QStringLiteral("un fichero del catálogo o de las plantillas del programa");
    // Only files directly in these two folders are checked, and their names are compared in lower
    // case.
    for (const QString& carpeta : {Real(sesion.CarpetaPrograma()), Real(sesion.CarpetaDatos())}) {
        if (carpeta.isEmpty() || carpetaDestino != carpeta) continue;
        const QString n = nombre.toLower();
        if (n == QLatin1String("conf.xml")) return QStringLiteral("la configuración del programa (conf.xml)");
        if (n == QLatin1String("usuarios.xml")) return QStringLiteral("el fichero de usuarios (usuarios.xml)");
        if (n == QLatin1String("manual de usuario.doc")) return QStringLiteral("el manual de usuario");
        if (n == QLatin1String("traza.txt")) return QStringLiteral("la traza de una lista de plazas dañada");
        if (n == QLatin1String("marbel") || n == QLatin1String("marbel-admin"))
            return QStringLiteral("un programa de Marbel");
    }
    return {};
}

} // namespace marbel
