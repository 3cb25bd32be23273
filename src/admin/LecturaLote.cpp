#include "LecturaLote.h"

#include <QElapsedTimer>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace marbel::admin {
namespace {

// While it lives, what is written to standard error goes nowhere. The image and PDF libraries
// write there on their own of every damaged file ("libpng error", "Corrupt JPEG data", libtiff's
// directories...); the reader says which file and page and what is wrong, in its own words, once
// the reading is done. The real standard error stays at hand for the progress lines.
class ErroresCallados
{
public:
    ErroresCallados()
    {
        std::fflush(stderr);
        m_copia = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        const int nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_copia >= 0 && nulo >= 0) ::dup2(nulo, STDERR_FILENO);
        if (nulo >= 0) ::close(nulo);
    }
    ~ErroresCallados()
    {
        std::fflush(stderr);
        if (m_copia < 0) return;
        ::dup2(m_copia, STDERR_FILENO);
        ::close(m_copia);
    }
    ErroresCallados(const ErroresCallados&) = delete;
    ErroresCallados& operator=(const ErroresCallados&) = delete;

    void Escribe(const QString& linea) const
    {
        const int fd = m_copia >= 0 ? m_copia : STDERR_FILENO;
        const QByteArray bytes = (linea + QLatin1Char('\n')).toUtf8();
        qsizetype hecho = 0;
        while (hecho < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + hecho, size_t(bytes.size() - hecho));
            if (n <= 0) return;
            hecho += n;
        }
    }

private:
    int m_copia = -1;
};

// Batches that take less than this say nothing while they read; nor do batches of a few pages,
// which end in a few seconds however busy the machine is.
constexpr qint64 kAvisoTrasMs = 3000;
constexpr qint64 kAvisoCadaMs = 1000;
constexpr int kPaginasSinAviso = 10;

} // namespace

bool LeeHilos(const QString& texto, int& hilos)
{
    bool ok = false;
    const int n = texto.toInt(&ok);
    if (!ok || n < 1 || n > 256) return false;
    hilos = n;
    return true;
}

ProgresoLectura LeeLote(LectorSolicitudes& lector, const QStringList& entradas, int hilos)
{
    ProgresoLectura final;
    const ErroresCallados callados;
    QElapsedTimer reloj;
    reloj.start();
    qint64 ultimo = -1;
    lector.LeeFicheros(entradas, hilos, [&](const ProgresoLectura& p) {
        final = p;
        const qint64 ms = reloj.elapsed();
        const bool fin = p.paginasLeidas == p.paginas;
        if (p.paginas <= kPaginasSinAviso || ms < kAvisoTrasMs) return;
        // The last line only after others, so that the count is seen to end.
        if (fin ? ultimo < 0 : ultimo >= 0 && ms - ultimo < kAvisoCadaMs) return;
        ultimo = ms;
        callados.Escribe(QStringLiteral("Leídas %1 de %2 páginas; %3 %4 encontradas")
                             .arg(p.paginasLeidas)
                             .arg(p.paginas)
                             .arg(p.solicitudes)
                             .arg(p.solicitudes == 1 ? QStringLiteral("solicitud") : QStringLiteral("solicitudes")));
    });
    return final;
}

} // namespace marbel::admin
