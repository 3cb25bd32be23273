#pragma once
#include <QByteArray>
#include <QString>

namespace marbel {

// What GuardaFicheroSeguro does when `ruta` is a symbolic link.
enum class EnlaceAlGuardar
{
    // The file the link points to is replaced, and the link stays (a user file kept elsewhere).
    EscribeElDestino,
    // The link itself is replaced by the new file; what it pointed to is never touched (working
    // files, which nobody should be able to aim at another file).
    SustituyeElEnlace,
};

// Every file the program or its tool writes goes through here: the bytes go to a new temporary
// file in the same folder, every write, the flush to disk and the close are checked, and only
// then is it renamed over the old file, which keeps its permissions. On any failure the
// temporary file is removed, the old file is left byte for byte and `error` says, in Spanish,
// which file and why: "No se ha podido guardar el fichero", the path and the reason, each on a
// line of its own.
bool GuardaFicheroSeguro(const QString& ruta, const QByteArray& contenido, QString* error = nullptr,
                         EnlaceAlGuardar enlace = EnlaceAlGuardar::EscribeElDestino);

// Why a read failed.
enum class FalloLectura
{
    Ninguno,
    NoExiste,
    NoEsFichero, // a folder, a FIFO, a device or a socket
    NoLegible,
};

// Reads the whole of a regular file (a link to one is followed). Anything else is refused
// without waiting on it: opening a FIFO to read would block until someone writes to it. With
// `soloFicheros` false a FIFO or device is read as it is (the support tool reads what its user
// names). On failure `motivo` holds the reason in Spanish, without the path.
FalloLectura LeeFicheroRegular(const QString& ruta, QByteArray& datos, QString* motivo = nullptr,
                               bool soloFicheros = true);

// The Spanish description of a system error number (errno), for messages that reach the user.
QString DescripcionErrorSistema(int numero);

} // namespace marbel
