// Marbel: prepares, saves and prints an application for the health posts competition.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "Sesion.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marbel"));
    QApplication::setApplicationVersion(QStringLiteral(MARBEL_VERSION));
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // Standard buttons read "Sí", "No", "Cancelar", "Aceptar".
    QTranslator traductor;
    if (traductor.load(QLocale(QLocale::Spanish, QLocale::Spain), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&traductor);

    QStringList argumentos = app.arguments().mid(1);
    const QString carpeta = marbel::CarpetaProgramaDe(argumentos);
    marbel::ServicioMensajesQt mensajes;
    marbel::Sesion sesion(carpeta, mensajes);
    return 0;
}
