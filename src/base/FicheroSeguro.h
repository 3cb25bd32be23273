#pragma once
#include <QByteArray>
#include <QString>

namespace marbel {

// What GuardaFicheroSeguro does when something other than a regular file stands at `ruta`.
enum class EnlaceAlGuardar
{
    // Refused, naming what is there: a symbolic link is never written through (a link planted at
    // an application's path would otherwise aim the save at any file the user may write), and a
    // folder, FIFO, device or socket is never replaced (as root, a rename over /dev/full would
    // replace the device).
    Rechaza,
    // A link, FIFO or socket is replaced by the new file; what a link pointed to is never touched.
    // For scratch files that nobody should be able to aim elsewhere. Folders and devices are
    // still refused.
    SustituyeElEnlace,
};

// Every file the program or its tool writes goes through here: the bytes go to a new temporary
// file in the same folder, every write, the flush to disk and the close are checked, and only
// then is it renamed over the old file, which keeps its permissions. On any failure the
// temporary file is removed, the old file is left byte for byte and `error` says, in Spanish,
// which file and why: "No se ha podido guardar el fichero", the path and the reason, each on a
// line of its own. A new file gets `modoNuevo` (less the umask); a replaced one keeps its mode.
// The temporary file is ".<name>.<pid>.<random>" beside the target; those that a killed run left
// of the same target are removed by the next write of it.
bool GuardaFicheroSeguro(const QString& ruta, const QByteArray& contenido, QString* error = nullptr,
                         EnlaceAlGuardar enlace = EnlaceAlGuardar::Rechaza, unsigned modoNuevo = 0666);

// What stands at `ruta` when it is not a regular file ("es un enlace simbólico", "es una
// carpeta"...), without following a link; "" for a regular file or nothing.
QString ClaseNoRegular(const QString& ruta);

// Why a read failed.
enum class FalloLectura
{
    Ninguno,
    NoExiste,
    NoEsFichero, // a folder, a FIFO, a device or a socket
    NoLegible,
    DemasiadoGrande, // larger than the reader admits
    SinMemoria,      // more than memory holds
};

// Reads the whole of a regular file (a link to one is followed). Anything else is refused
// without waiting on it: opening a FIFO to read would block until someone writes to it. With
// `soloFicheros` false a FIFO or device is read as it is (the support tool reads what its user
// names). On failure `motivo` holds the reason in Spanish, without the path.
// With `tamanoMaximo` (bytes, 0 for none) a larger file is refused before anything is read, and a
// file that grows past it while it is read is refused there; memory running out is a failure too.
FalloLectura LeeFicheroRegular(const QString& ruta, QByteArray& datos, QString* motivo = nullptr,
                               bool soloFicheros = true, qint64 tamanoMaximo = 0);

// "1,5 GB", "64 MB", "300 KB", "12 bytes": a size for messages.
QString DescribeTamano(qint64 bytes);

// Removes what a killed run left in `carpeta`: the files and folders whose names start with
// `prefijo` followed by the number of a process that no longer runs (scratch files are named
// "<prefijo><pid>..." for this). What another running process owns is left alone.
void QuitaRestosHuerfanos(const QString& carpeta, const QString& prefijo);

// Writes all of `contenido` to `fd`, going on after interrupted and partial writes; false with
// errno set on failure.
bool EscribeTodo(int fd, const QByteArray& contenido);

// The Spanish description of a system error number (errno), for messages that reach the user.
QString DescripcionErrorSistema(int numero);

} // namespace marbel
