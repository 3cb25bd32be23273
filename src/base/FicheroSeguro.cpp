#include "FicheroSeguro.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <csignal>
#include <limits>
#include <new>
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

// The temporary files of `destino` are ".<name>.<pid>.<random>": the process number tells a
// leftover of a killed run from the file of a run still writing.
QString PrefijoTemporal(const QFileInfo& destino)
{
    return QStringLiteral(".") + destino.fileName() + QLatin1Char('.');
}

// Digits and lower-case letters: a random number written in base 36.
bool EsAlfanumerico(QStringView texto)
{
    if (texto.isEmpty()) return false;
    for (const QChar c : texto)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'))) return false;
    return true;
}

// Removes the temporary files of `destino` that killed runs left behind. Those of earlier versions
// carry no process number ("<prefix><random>", 64 random bits in base 36: 10 to 13 characters,
// unlike a word such as the "anterior" of a list file kept aside): an hour old, no run is still
// writing them.
void QuitaTemporalesHuerfanos(const QFileInfo& destino)
{
    const QString prefijo = PrefijoTemporal(destino);
    const QDir carpeta = destino.absoluteDir();
    const QStringList nombres =
        carpeta.entryList({prefijo + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& nombre : nombres) {
        const QStringView resto = QStringView(nombre).mid(prefijo.size());
        const qsizetype punto = resto.indexOf(u'.');
        const QString ruta = carpeta.filePath(nombre);
        struct stat st
        {
        };
        if (::lstat(Nativa(ruta).constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        bool huerfano = false;
        if (punto < 0) {
            huerfano = resto.size() >= 10 && resto.size() <= 13 && EsAlfanumerico(resto) &&
                       QFileInfo(ruta).lastModified().secsTo(QDateTime::currentDateTime()) > 3600;
        } else {
            bool ok = false;
            const qint64 pid = resto.first(punto).toLongLong(&ok);
            // Signal 0 only asks whether the process is there (EPERM: it is, someone else's).
            huerfano = ok && pid > 0 && pid <= std::numeric_limits<pid_t>::max() && EsAlfanumerico(resto.mid(punto + 1)) &&
                       resto.first(punto).front().isDigit() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
        }
        if (huerfano) ::unlink(Nativa(ruta).constData());
    }
}

// Creates a new file next to `destino` under a name nobody else uses; -1 with errno on failure.
int CreaTemporal(const QString& destino, QString& temporal, unsigned modo)
{
    const QFileInfo info(destino);
    QuitaTemporalesHuerfanos(info);
    for (int intento = 0; intento < 100; ++intento) {
        temporal = info.absolutePath() + QLatin1Char('/') + PrefijoTemporal(info) + QString::number(::getpid()) +
                   QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(Nativa(temporal).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modo);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

QString ClaseDe(mode_t modo)
{
    if (S_ISLNK(modo)) return QStringLiteral("es un enlace simbólico");
    if (S_ISDIR(modo)) return QStringLiteral("es una carpeta");
    if (S_ISFIFO(modo)) return QStringLiteral("es una tubería (FIFO)");
    if (S_ISSOCK(modo)) return QStringLiteral("es un socket");
    if (S_ISREG(modo)) return {};
    return QStringLiteral("es un dispositivo");
}

} // namespace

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

QString ClaseNoRegular(const QString& ruta)
{
    struct stat st
    {
    };
    if (::lstat(Nativa(ruta).constData(), &st) != 0) return {};
    return ClaseDe(st.st_mode);
}

void QuitaRestosHuerfanos(const QString& carpeta, const QString& prefijo)
{
    const QDir dir(carpeta);
    const QStringList nombres =
        dir.entryList({prefijo + QLatin1Char('*')}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot |
                                                        QDir::System);
    for (const QString& nombre : nombres) {
        qsizetype fin = prefijo.size();
        while (fin < nombre.size() && nombre[fin].isDigit())
            ++fin;
        bool ok = false;
        const qint64 pid = nombre.mid(prefijo.size(), fin - prefijo.size()).toLongLong(&ok);
        if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) continue;
        // Signal 0 only asks whether the process is there (EPERM: it is, someone else's).
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        const QString ruta = dir.filePath(nombre);
        struct stat st
        {
        };
        if (::lstat(Nativa(ruta).constData(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode))
            QDir(ruta).removeRecursively();
        else
            ::unlink(Nativa(ruta).constData());
    }
}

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
                         EnlaceAlGuardar enlace, unsigned modoNuevo)
{
    QString temporal;
    int fd = -1;
    const auto dice = [&](const QString& motivo) {
        if (error) *error = QStringLiteral("No se ha podido guardar el fichero\n%1\n%2.").arg(ruta, motivo);
        return false;
    };
    const auto falla = [&](const QString& etapa) {
        const int numero = errno;
        if (fd >= 0) ::close(fd);
        if (!temporal.isEmpty()) ::unlink(Nativa(temporal).constData());
        return dice(etapa + QStringLiteral(": ") + DescripcionErrorSistema(numero));
    };

    // What stands at the path now. Checked before anything is created, so that a refusal leaves
    // the folder as it was.
    struct stat anterior
    {
    };
    const bool existe = ::lstat(Nativa(ruta).constData(), &anterior) == 0;
    if (existe && !S_ISREG(anterior.st_mode)) {
        const bool sustituible = enlace == EnlaceAlGuardar::SustituyeElEnlace &&
                                 (S_ISLNK(anterior.st_mode) || S_ISFIFO(anterior.st_mode) || S_ISSOCK(anterior.st_mode));
        if (!sustituible)
            return dice(QStringLiteral("No se escribe en esa ruta: ") + ClaseDe(anterior.st_mode) +
                        QStringLiteral(", no un fichero"));
    }

    fd = CreaTemporal(ruta, temporal, modoNuevo);
    if (fd < 0) {
        const int numero = errno;
        temporal.clear(); // nothing to remove
        errno = numero;
        return falla(QStringLiteral("No se puede crear un fichero en su carpeta"));
    }
    // The new file keeps the permissions of the file it replaces.
    if (existe && S_ISREG(anterior.st_mode)) ::fchmod(fd, anterior.st_mode & 0777);

    if (!EscribeTodo(fd, contenido)) return falla(QStringLiteral("Error al escribir"));
    // A full disk may only show when the data reach it, or when the file is closed.
    if (::fsync(fd) != 0) return falla(QStringLiteral("Error al volcar los datos al disco"));
    const int cerrado = ::close(fd);
    fd = -1;
    if (cerrado != 0) return falla(QStringLiteral("Error al cerrar el fichero"));
    if (::rename(Nativa(temporal).constData(), Nativa(ruta).constData()) != 0)
        return falla(QStringLiteral("No se puede sustituir el fichero anterior"));

    // The rename itself reaches the disk with its folder; a failure here loses nothing.
    const int carpeta =
        ::open(Nativa(QFileInfo(ruta).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (carpeta >= 0) {
        ::fsync(carpeta);
        ::close(carpeta);
    }
    if (error) error->clear();
    return true;
}

QString DescribeTamano(qint64 bytes)
{
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    constexpr qint64 kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
    if (bytes >= kGB) return es.toString(double(bytes) / double(kGB), 'f', 1) + QStringLiteral(" GB");
    if (bytes >= kMB) return es.toString(double(bytes) / double(kMB), 'f', 1) + QStringLiteral(" MB");
    if (bytes >= kKB) return es.toString(double(bytes) / double(kKB), 'f', 1) + QStringLiteral(" KB");
    return es.toString(bytes) + QStringLiteral(" bytes");
}

FalloLectura LeeFicheroRegular(const QString& ruta, QByteArray& datos, QString* motivo, bool soloFicheros,
                               qint64 tamanoMaximo)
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
    const auto grande = [&](qint64 tamano) {
        ::close(fd);
        datos = QByteArray();
        QString ocupa = DescribeTamano(tamano), admite = DescribeTamano(tamanoMaximo);
        // Just past the limit both round alike: then in bytes.
        if (ocupa == admite) {
            const QLocale es(QLocale::Spanish, QLocale::Spain);
            ocupa = es.toString(tamano) + QStringLiteral(" bytes");
            admite = es.toString(tamanoMaximo);
        }
        return falla(FalloLectura::DemasiadoGrande,
                     QStringLiteral("ocupa %1 y como mucho se admiten %2").arg(ocupa, admite));
    };
    // Refused before a byte is read: a file of gigabytes would take the memory for nothing.
    if (tamanoMaximo > 0 && st.st_size > tamanoMaximo) return grande(st.st_size);
    try {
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
            // A file that grows while it is read, or a device without end.
            if (tamanoMaximo > 0 && datos.size() + n > tamanoMaximo) return grande(datos.size() + n);
            datos.append(bloque, n);
        }
    } catch (const std::bad_alloc&) {
        ::close(fd);
        datos = QByteArray();
        return falla(FalloLectura::SinMemoria,
                     QStringLiteral("no hay memoria bastante para leerlo (ocupa %1)").arg(DescribeTamano(st.st_size)));
    }
    ::close(fd);
    if (motivo) motivo->clear();
    return FalloLectura::Ninguno;
}

} // namespace marbel
