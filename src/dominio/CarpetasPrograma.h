#pragma once
#include <QString>
#include <QStringList>

namespace marbel {

// Where the program reads and writes its files.
//
// A program folder of its own (the build's folder, or one named with `--carpeta DIR`) holds
// everything: the three folders are the same. An installed program folder is read-only: what a
// person's work writes goes to that person's data folder, and the user file to a folder shared by
// everybody who uses the machine, so that a new year's catalog can replace the installed files
// without touching anyone's applications or passwords.
struct CarpetasPrograma
{
    QString programa; // conf.xml, "Manual de Usuario.doc", ficheros/ (catalog, templates)
    QString datos;    // ficheros/temp/ (saved applications), the catalog's working files, traza.txt
    QString usuarios; // usuarios.xml and its lock file
    bool instalada = false;

    // Everything in `carpeta` (given without a trailing "/").
    static CarpetasPrograma Unica(const QString& carpeta);
};

// The file an installation leaves in its program folder. Its key "CarpetaUsuarios" names the
// shared folder of the user file, relative to the program folder (so that a package unpacked
// under another root still finds its own) or absolute.
inline const QString FicheroInstalacion = QStringLiteral("instalacion.ini");
// The shared folder when an installed program folder names none.
inline const QString CarpetaUsuariosPorOmision = QStringLiteral("/var/lib/marbel");
// The group whose members may write the shared folder of an installation.
inline const QString GrupoUsuarios = QStringLiteral("marbel");

// The folders of this run: `--carpeta DIR` (taken out of `argumentos`) keeps everything in DIR.
// Otherwise the executable's folder is the program folder; when it carries FicheroInstalacion, or
// cannot be written, it is an installed one: the person's data folder
// (QStandardPaths::AppDataLocation) is used for what the program writes, and created when missing.
CarpetasPrograma CarpetasProgramaDe(QStringList& argumentos);

// The same rule for a given program folder and data folder; what CarpetasProgramaDe applies.
CarpetasPrograma CarpetasDeCarpeta(const QString& programa, const QString& datosPersonales);

} // namespace marbel
