#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>

namespace marbel {

// The PDF417 symbols that can be read on a picture (a scanned or rendered page, or one symbol),
// as the bytes each one holds, from the top of the picture down. The bytes are read as
// ISO-8859-1, the way the printed application writes them. Unreadable symbols are left out.
QList<QByteArray> LeeCodigosPDF417(const QImage& imagen);

} // namespace marbel
