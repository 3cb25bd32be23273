#include "FicheroSeguro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marbel {
namespace {

// The system's calls on a path, with the bytes it expects.
QByteArray Nativa(const QString& ruta)
{
    return QFile::encodeName(ruta);
}

// The file a chain of links ends at; `ruta` itself when it is no link. False, with errno set, on
// a loop of links.
bool ResuelveEnlaces(const QString& ruta, QString& destino)
{
    destino = ruta;
    for (int saltos = 0; saltos < 40; ++saltos) {
        struct stat st
        {
        };
        if (::lstat(Nativa(destino).constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        QByteArray objetivo(PATH_MAX, '\0');
        const ssize_t n = ::readlink(Nativa(destino).constData(), objetivo.data(), size_t(objetivo.size()));
        if (n < 0) return false;
        objetivo.truncate(n);
        const QString siguiente = QFile::decodeName(objetivo);
        // A relative target is read from the link's own folder.
        destino = QDir::cleanPath(QFileInfo(siguiente).isAbsolute()
                                      ? siguiente
                                      : QFileInfo(destino).absolutePath() + QLatin1Char('/') + siguiente);
    }
    errno = ELOOP;
    return false;
}

// Creates a new file next to `destino` under a name nobody else uses; -1 with errno on failure.
int CreaTemporal(const QString& destino, QString& temporal)
{
    const QFileInfo info(destino);
    for (int intento = 0; intento < 100; ++intento) {
        temporal = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                   QString::number(QRandomGenerator::global()->generate64(), 36);
        // 0666 less the umask, as any new file of the program.
        const int fd = ::open(Nativa(temporal).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool EscribeTodo(int fd, const QByteArray& contenido)
{
    const char* p = contenido.constData();
    qsizetype resta = contenido.size();
    while (resta > 0) {
        const ssize_t n = ::write(fd, p, size_t(std::min<qsizetype>(resta, qsizetype(1) << 30)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        resta -= n;
    }
    return true;
}

} // namespace

QString DescripcionErrorSistema(int numero)
{
    switch (numero) {
    case EACCES:
        return QStringLiteral("permiso denegado");
    case EPERM:
        return QStringLiteral("operación no permitida");
    case EROFS:
        return QStringLiteral("el sistema de ficheros es de solo lectura");
    case ENOSPC:
        return QStringLiteral("no queda espacio en el disco");
    case EDQUOT:
        return QStringLiteral("se ha agotado la cuota de disco");
    case EFBIG:
        return QStringLiteral("el fichero supera el tamaño máximo permitido");
    case EIO:
        return QStringLiteral("error de entrada/salida en el disco");
    case ENOENT:
        return QStringLiteral("no existe el fichero o la carpeta");
    case ENOTDIR:
        return QStringLiteral("una parte de la ruta no es una carpeta");
    case EISDIR:
        return QStringLiteral("es una carpeta");
    case ENAMETOOLONG:
        return QStringLiteral("el nombre es demasiado largo");
    case ELOOP:
        return QStringLiteral("demasiados enlaces simbólicos encadenados");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("hay demasiados ficheros abiertos");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("el fichero está en uso");
    case ENOMEM:
        return QStringLiteral("memoria insuficiente");
    case EEXIST:
        return QStringLiteral("ya existe");
    case EXDEV:
        return QStringLiteral("no se puede mover entre dos sistemas de ficheros");
    case EINVAL:
        return QStringLiteral("argumento no válido");
    case EAGAIN:
        return QStringLiteral("recurso no disponible por el momento");
    default:
        return QStringLiteral("error del sistema número %1").arg(numero);
    }
}

bool GuardaFicheroSeguro(const QString& ruta, const QByteArray& contenido, QString* error,
                         EnlaceAlGuardar enlace)
{
    QString temporal;
    int fd = -1;
    const auto falla = [&](const QString& etapa) {
        const int numero = errno;
        if (fd >= 0) ::close(fd);
        if (!temporal.isEmpty()) ::unlink(Nativa(temporal).constData());
        if (error)
            *error = QStringLiteral("No se ha podido guardar el fichero\n%1\n%2: %3.")
                         .arg(ruta, etapa, DescripcionErrorSistema(numero));
        return false;
    };

    QString destino = ruta;
    if (enlace == EnlaceAlGuardar::EscribeElDestino && !ResuelveEnlaces(ruta, destino))
        return falla(QStringLiteral("No se puede seguir el enlace"));

    fd = CreaTemporal(destino, temporal);
    if (fd < 0) {
        const int numero = errno;
        temporal.clear(); // nothing to remove
        errno = numero;
        return falla(QStringLiteral("No se puede crear un fichero en su carpeta"));
    }
    // The new file keeps the permissions of the file it replaces (not those of a link's target).
    struct stat anterior
    {
    };
    if (::lstat(Nativa(destino).constData(), &anterior) == 0 && S_ISREG(anterior.st_mode))
        ::fchmod(fd, anterior.st_mode & 0777);

    if (!EscribeTodo(fd, contenido)) return falla(QStringLiteral("Error al escribir"));
    // A full disk may only show when the data reach it, or when the file is closed.
    if (::fsync(fd) != 0) return falla(QStringLiteral("Error al volcar los datos al disco"));
    const int cerrado = ::close(fd);
    fd = -1;
    if (cerrado != 0) return falla(QStringLiteral("Error al cerrar el fichero"));
    if (::rename(Nativa(temporal).constData(), Nativa(destino).constData()) != 0)
        return falla(QStringLiteral("No se puede sustituir el fichero anterior"));

    // The rename itself reaches the disk with its folder; a failure here loses nothing.
    const int carpeta =
        ::open(Nativa(QFileInfo(destino).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (carpeta >= 0) {
        ::fsync(carpeta);
        ::close(carpeta);
    }
    if (error) error->clear();
    return true;
}

FalloLectura LeeFicheroRegular(const QString& ruta, QByteArray& datos, QString* motivo, bool soloFicheros)
{
    datos.clear();
    const auto falla = [&](FalloLectura fallo, const QString& texto) {
        if (motivo) *motivo = texto;
        return fallo;
    };
    // Not blocking on open: a FIFO with no writer would otherwise hold the program here.
    int fd = ::open(Nativa(ruta).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int numero = errno;
        return falla(numero == ENOENT || numero == ENOTDIR ? FalloLectura::NoExiste : FalloLectura::NoLegible,
                     DescripcionErrorSistema(numero));
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0) {
        const int numero = errno;
        ::close(fd);
        return falla(FalloLectura::NoLegible, DescripcionErrorSistema(numero));
    }
    if (!S_ISREG(st.st_mode)) {
        QString clase;
        if (S_ISDIR(st.st_mode))
            clase = QStringLiteral("es una carpeta, no un fichero");
        else if (S_ISFIFO(st.st_mode))
            clase = QStringLiteral("es una tubería (FIFO), no un fichero");
        else if (S_ISSOCK(st.st_mode))
            clase = QStringLiteral("es un socket, no un fichero");
        else
            clase = QStringLiteral("es un dispositivo, no un fichero");
        ::close(fd);
        if (soloFicheros || S_ISDIR(st.st_mode)) return falla(FalloLectura::NoEsFichero, clase);
        // Named on purpose by the tool's user: opened again to wait for its writer, and read as
        // it comes.
        fd = ::open(Nativa(ruta).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return falla(FalloLectura::NoLegible, DescripcionErrorSistema(errno));
    }
    if (st.st_size > 0) datos.reserve(qsizetype(st.st_size));
    char bloque[65536];
    for (;;) {
        const ssize_t n = ::read(fd, bloque, sizeof bloque);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int numero = errno;
            ::close(fd);
            datos.clear();
            return falla(FalloLectura::NoLegible, DescripcionErrorSistema(numero));
        }
        datos.append(bloque, n);
    }
    ::close(fd);
    if (motivo) motivo->clear();
    return FalloLectura::Ninguno;
}

} // namespace marbel
