#include "BloqueoFichero.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FicheroSeguro.h"

namespace marbel {

BloqueoFichero::BloqueoFichero(QString ruta) : m_ruta(std::move(ruta)) {}

BloqueoFichero::~BloqueoFichero()
{
    Suelta();
}

BloqueoFichero::Resultado BloqueoFichero::Toma()
{
    if (m_fd >= 0) return Resultado::Tomado;
    m_quien.clear();
    m_motivo.clear();
    const QByteArray nativa = QFile::encodeName(m_ruta);
    // The holder removes the file when it lets go: a lock taken on a file that is no longer the
    // one at the path would be nobody's, so the path is checked again after locking.
    for (int intento = 0; intento < 20; ++intento) {
        // Whatever stands in the way is named, and never opened: opening a device may act on it.
        if (const QString clase = ClaseNoRegular(m_ruta); !clase.isEmpty()) {
            m_motivo = clase + QStringLiteral(", no un fichero");
            return Resultado::NoCreado;
        }
        const int fd = ::open(nativa.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0) {
            const int numero = errno;
            // Put there since the look above.
            const QString clase = ClaseNoRegular(m_ruta);
            m_motivo = clase.isEmpty() ? DescripcionErrorSistema(numero) : clase + QStringLiteral(", no un fichero");
            return Resultado::NoCreado;
        }
        struct stat propio
        {
        };
        if (::fstat(fd, &propio) != 0 || !S_ISREG(propio.st_mode)) {
            const QString clase = ClaseNoRegular(m_ruta);
            m_motivo = clase.isEmpty() ? QStringLiteral("no es un fichero") : clase + QStringLiteral(", no un fichero");
            ::close(fd);
            return Resultado::NoCreado;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int numero = errno;
            if (numero == EWOULDBLOCK) {
                char texto[512];
                const ssize_t n = ::pread(fd, texto, sizeof texto, 0);
                m_quien = n > 0 ? QString::fromUtf8(texto, int(n)).trimmed() : QString();
                ::close(fd);
                return Resultado::Ocupado;
            }
            ::close(fd);
            m_motivo = DescripcionErrorSistema(numero);
            return Resultado::NoCreado;
        }
        struct stat enRuta
        {
        };
        if (::stat(nativa.constData(), &enRuta) != 0 || enRuta.st_ino != propio.st_ino ||
            enRuta.st_dev != propio.st_dev) {
            ::close(fd); // removed by its holder meanwhile: try on the new one
            continue;
        }
        const QString programa =
            QCoreApplication::instance() ? QCoreApplication::applicationName() : QStringLiteral("marbel");
        const QByteArray quien = QStringLiteral("%1, proceso %2 en %3\n")
                                     .arg(programa.isEmpty() ? QStringLiteral("marbel") : programa)
                                     .arg(::getpid())
                                     .arg(QSysInfo::machineHostName())
                                     .toUtf8();
        if (::ftruncate(fd, 0) == 0) {
            // Only informative: a failed write leaves the lock as good.
            [[maybe_unused]] const ssize_t escritos = ::pwrite(fd, quien.constData(), size_t(quien.size()), 0);
        }
        m_fd = fd;
        return Resultado::Tomado;
    }
    m_motivo = QStringLiteral("el fichero de bloqueo cambia sin cesar");
    return Resultado::NoCreado;
}

void BloqueoFichero::Suelta()
{
    if (m_fd < 0) return;
    // Removed while still held, so that nobody locks the file about to disappear.
    ::unlink(QFile::encodeName(m_ruta).constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace marbel
