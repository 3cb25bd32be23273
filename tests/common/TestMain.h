#pragma once
// One entry point for every test executable: pins the platform, style, locale and clock so that
// results do not depend on the machine that runs them.
// Tests of the libraries that link Qt Core alone are built with MARBEL_PRUEBA_NUCLEO and run in a
// QCoreApplication: nothing of theirs may need a screen, fonts or widgets.
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTest>
#include <QTranslator>
#ifdef MARBEL_PRUEBA_NUCLEO
#include <QCoreApplication>
#else
#include <QApplication>
#include <QStyleFactory>
#endif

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

#ifdef MARBEL_PRUEBA_NUCLEO
using AplicacionPrueba = QCoreApplication;
#else
using AplicacionPrueba = QApplication;
#endif

inline void PreparaAplicacion(AplicacionPrueba& app)
{
#ifndef MARBEL_PRUEBA_NUCLEO
    QApplication::setStyle(QStyleFactory::create("Fusion"));
#endif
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
        marbel::pruebas::AplicacionPrueba app(argc, argv);                                                   \
        marbel::pruebas::PreparaAplicacion(app);                                                             \
        Clase prueba;                                                                                        \
        return QTest::qExec(&prueba, argc, argv);                                                            \
    }
