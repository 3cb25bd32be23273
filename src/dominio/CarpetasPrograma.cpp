/*
 * Decides where a run reads and writes its files from the program folder, an optional `--carpeta`
 * argument and the person's data folder. A folder named on the command line, or a writable program
 * folder without the installation marker, becomes all three folders through
 * CarpetasPrograma::Unica. Otherwise the folder is treated as installed: the marker file may name
 * the shared user folder, and the data folder gets its saving subfolders created and restricted to
 * the owner.
 */
#include "CarpetasPrograma.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "FicheroCifrado.h"
#include "Sesion.h"

namespace marbel {

namespace {

// Makes a folder path absolute and normalised, then drops one trailing "/"; the size check keeps
// the root "/" as it is.
QString Limpia(const QString& carpeta)
{
    const QString limpia = QDir::cleanPath(QFileInfo(carpeta).absoluteFilePath());
    return limpia.size() > 1 && limpia.endsWith(QLatin1Char('/')) ? limpia.chopped(1) : limpia;
}

} // namespace

CarpetasPrograma CarpetasPrograma::Unica(const QString& carpeta)
{
    return CarpetasPrograma{carpeta, carpeta, carpeta, false};
}

CarpetasPrograma CarpetasDeCarpeta(const QString& programa, const QString& datosPersonales)
{
    // The marker alone makes the folder installed, even when it could be written.
    const QString marca = programa + QLatin1Char('/') + FicheroInstalacion;
    const bool marcada = QFileInfo(marca).isFile();
    // Only an unmarked folder that can be written keeps everything in one place.
    if (!marcada && CarpetaAdmiteEscritura(programa)) return CarpetasPrograma::Unica(programa);

    CarpetasPrograma carpetas;
    carpetas.programa = programa;
    carpetas.datos = Limpia(datosPersonales);
    carpetas.instalada = true;
    // Used when there is no marker or its key is blank.
    QString usuarios = CarpetaUsuariosPorOmision;
    if (marcada) {
        const QSettings ajustes(marca, QSettings::IniFormat);
        const QString indicada = ajustes.value(QStringLiteral("CarpetaUsuarios")).toString().trimmed();
        // A relative name is resolved against the program folder; an absolute one is returned
        // unchanged by absoluteFilePath.
        if (!indicada.isEmpty()) usuarios = QDir(programa).absoluteFilePath(indicada);
    }
    carpetas.usuarios = Limpia(usuarios);
    // Saving and the catalog's working file expect their folders to be there. A person's
    // applications are that person's alone: the folders are made private.
    QDir().mkpath(carpetas.datos + QStringLiteral("/ficheros/temp"));
    // Owner read, write and search only: the data folder and both subfolders end up readable by
    // their owner alone.
    for (const QString& carpeta : {carpetas.datos, carpetas.datos + QStringLiteral("/ficheros"),
                                   carpetas.datos + QStringLiteral("/ficheros/temp")})
        QFile::setPermissions(carpeta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return carpetas;
}

// Either way the argument list is passed on, so `--carpeta DIR` is taken out of it before the rest
// of the program sees it.
CarpetasPrograma CarpetasProgramaDe(QStringList& argumentos)
{
    bool indicada = false;
    const QString carpeta = CarpetaProgramaDe(argumentos, &indicada);
    // A folder named on the command line is used whole, marker or not.
    if (indicada) return CarpetasPrograma::Unica(carpeta);
    return CarpetasDeCarpeta(carpeta, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

} // namespace marbel
