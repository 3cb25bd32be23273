// Marbel: prepares, saves and prints an application for the health posts competition.
#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#include "GuardadoWord.h"
#include "Principal.h"
#include "Sesion.h"
#include "frmSolicitudes.h"

namespace {
bool HayFormularioAbierto()
{
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) return true;
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marbel"));
    QApplication::setApplicationVersion(QStringLiteral(MARBEL_VERSION));
    // Ties the windows to the installed desktop entry, and so to its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("marbel"));
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // Standard buttons read "Sí", "No", "Cancelar", "Aceptar".
    QTranslator traductor;
    if (traductor.load(QLocale(QLocale::Spanish, QLocale::Spain), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&traductor);

    QStringList argumentos = app.arguments().mid(1);
    const marbel::CarpetasPrograma carpetas = marbel::CarpetasProgramaDe(argumentos);
    marbel::ServicioMensajesQt mensajes;
    marbel::Sesion sesion(carpetas, mensajes);
    marbel::GuardadoWord guardado(sesion.CarpetaDatos());
    // "--pdf FILE": "Imprimir" writes the printed application to that PDF file, not to a printer.
    if (const qsizetype i = argumentos.indexOf(QStringLiteral("--pdf")); i >= 0 && i + 1 < argumentos.size())
        guardado.FijaSalidaPdf(QFileInfo(argumentos[i + 1]).absoluteFilePath());
    marbel::InstalaFormularioSolicitud(sesion, guardado);

    marbel::Main(sesion);
    // Main returns with a form left open (selection or application form) or with none, when the
    // program is over. It then ends when the last window closes.
    if (!HayFormularioAbierto()) return 0;
    return app.exec();
}
