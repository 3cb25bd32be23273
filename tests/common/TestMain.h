#pragma once
// One entry point for every test executable: pins the platform, style, locale and clock so that
// results do not depend on the machine that runs them.
#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTest>
#include <QTranslator>

#include "Reloj.h"

namespace marbel::pruebas {

inline void PreparaEntorno()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString dir = QDir::tempPath() + "/marbel-test-runtime";
        QDir().mkpath(dir);
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
}

inline void PreparaAplicacion(QApplication& app)
{
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    static QTranslator traductor;
    if (traductor.load(QLocale(QLocale::Spanish, QLocale::Spain), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&traductor);
    // A fixed "now": 12 March 2024, 10:30:00 local time.
    Reloj::Fija(QDateTime(QDate(2024, 3, 12), QTime(10, 30, 0)));
}

} // namespace marbel::pruebas

#define MARBEL_TEST_MAIN(Clase)                                                                              \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        marbel::pruebas::PreparaEntorno();                                                                   \
        QApplication app(argc, argv);                                                                        \
        marbel::pruebas::PreparaAplicacion(app);                                                             \
        Clase prueba;                                                                                        \
        return QTest::qExec(&prueba, argc, argv);                                                            \
    }
