#pragma once
// What every fuzz target shares: the Qt application object, a scratch folder of this process, a
// message service that shows nothing, and the reset of the program's global state before each
// input, so that an input does the same whatever ran before it.
#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Reloj.h"
#include "ServicioMensajes.h"

namespace marbel::fuzz {

// The moment every input runs at: dates are checked against today, and names carry the time.
inline const QDateTime kMomentoFuzz(QDate(2024, 3, 12), QTime(10, 30, 0));

// The sources of fuzz/ and of the project, for the fixed files some targets read beside the input.
inline QString CarpetaFuzz()
{
    return QStringLiteral(MARBEL_FUZZ_DIR);
}
inline QString CarpetaFuentes()
{
    return QStringLiteral(MARBEL_SOURCE_DIR);
}

// Creates the application object once; with `conPantalla`, a GUI one on the offscreen platform
// (fonts and pictures need it). Call from LLVMFuzzerInitialize.
inline void IniciaQt(bool conPantalla)
{
    static int argc = 1;
    static char nombre[] = "marbel-fuzz";
    static char* argv[] = {nombre, nullptr};
    if (QCoreApplication::instance()) return;
    // Nothing of the user's settings or of the word processor's version may change a run.
    qunsetenv("MARBEL_VERSION_WORD");
    if (conPantalla) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    } else {
        new QCoreApplication(argc, argv);
    }
}

// This process's scratch folder, with a trailing "/": on a memory file system when there is one,
// since readers sync what they write. Removed when the process ends normally; every target writes
// only here.
inline const QString& CarpetaTemporal()
{
    static const auto carpeta = [] {
        QString base = qEnvironmentVariable("MARBEL_FUZZ_TMP");
        if (base.isEmpty())
            base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                      : QDir::tempPath();
        auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/marbel-fuzz-XXXXXX"));
        if (!dir->isValid()) {
            qFatal("No se puede crear la carpeta temporal en %s", qPrintable(base));
        }
        return dir;
    }();
    static const QString ruta = carpeta->path() + QLatin1Char('/');
    return ruta;
}

// A folder of its own under the scratch folder (created when missing), with a trailing "/".
inline QString SubcarpetaTemporal(const QString& nombre)
{
    const QString ruta = CarpetaTemporal() + nombre + QLatin1Char('/');
    QDir().mkpath(ruta);
    return ruta;
}

// Writes the bytes to `ruta` as they are; aborts when it cannot (the target would test nothing).
inline void EscribeFichero(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(datos) != datos.size()) {
        qFatal("No se puede escribir %s", qPrintable(ruta));
    }
}

inline QByteArray LeeFichero(const QString& ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) qFatal("No se puede leer %s", qPrintable(ruta));
    return f.readAll();
}

// Copies the regular files of `origen` into `destino` (both with trailing "/"), replacing them.
inline void CopiaCarpeta(const QString& origen, const QString& destino)
{
    QDir().mkpath(destino);
    const QDir dir(origen);
    for (const QString& nombre : dir.entryList(QDir::Files | QDir::Hidden)) {
        QFile::remove(destino + nombre);
        if (!QFile::copy(origen + nombre, destino + nombre))
            qFatal("No se puede copiar %s", qPrintable(origen + nombre));
    }
}

// The bytes of an input, without a copy.
inline QByteArray Bytes(const uint8_t* datos, size_t tamano)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(datos), qsizetype(tamano));
}

// The global state a reader may touch, put back before each input.
inline void ReiniciaEstado()
{
    Reloj::Fija(kMomentoFuzz);
}

// Answers every message as a user who only reads it would: Aceptar, or No to a question.
class MensajesMudos : public ServicioMensajes
{
public:
    Respuesta Muestra(const QString&, const QString&, Icono, Botones botones) override
    {
        ++mostrados;
        switch (botones) {
        case Botones::SiNo:
        case Botones::SiNoCancelar:
            return Respuesta::No;
        default:
            return Respuesta::Aceptar;
        }
    }
    int mostrados = 0;
};

// With MARBEL_FUZZ_TRAZA set, what an input came to, on standard error: to see that the seeds
// reach as deep as they are meant to.
inline void Traza(const QString& texto)
{
    static const bool activa = qEnvironmentVariableIsSet("MARBEL_FUZZ_TRAZA");
    if (activa) std::fprintf(stderr, "  %s\n", qPrintable(texto));
}

// A broken promise of a reader: reported as a crash, so that the fuzzer keeps the input.
#define MARBEL_FUZZ_EXIGE(condicion)                                                                         \
    do {                                                                                                     \
        if (!(condicion)) {                                                                                  \
            qCritical("Falla %s (%s:%d)", #condicion, __FILE__, __LINE__);                                   \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)

} // namespace marbel::fuzz
