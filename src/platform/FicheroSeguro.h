#pragma once
#include <QByteArray>
#include <QString>

namespace marbel {

// Every file the program or its tool writes goes through here: the bytes go to a temporary file in
// the same folder, every write and the flush are checked, and only then is it renamed over the old
// file. On any failure the old file is left byte for byte and `error` says which file and why.
bool GuardaFicheroSeguro(const QString& ruta, const QByteArray& contenido, QString* error = nullptr);

} // namespace marbel
