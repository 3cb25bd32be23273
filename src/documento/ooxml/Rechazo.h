#pragma once
#include <QString>

namespace marbel::ooxml {

// Why reading stops: thrown from wherever the reader finds it, caught at its entry point.
struct Rechazo
{
    QString motivo;
};

// A size as the reasons give it: whole kilobytes below a megabyte, whole megabytes above.
inline QString Megas(qint64 bytes)
{
    if (bytes < (1 << 20)) return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
    return QStringLiteral("%1 MB").arg((bytes + (1 << 20) - 1) >> 20);
}

} // namespace marbel::ooxml
