#pragma once
#include <QByteArray>
#include <QString>

namespace marbel {

// Single-byte code pages. Catalog files are Windows-1252 (every byte 0-255 has a character; the
// five bytes Windows leaves undefined map to the C1 controls of the same code). Some catalog texts
// were typed in the console code page 850.
namespace pagina_codigo {

QString DesdeWindows1252(const QByteArray& bytes);
// Characters that Windows-1252 cannot hold become '?'.
QByteArray AWindows1252(const QString& texto);
// The Windows-1252 byte of one character, or -1 when it has none.
int ByteWindows1252(QChar c);
QString DesdeCp850(const QByteArray& bytes);

} // namespace pagina_codigo

// Re-reads a text that came in as Windows-1252 but was written in code page 850: each character
// is taken back to its byte and that byte read as code page 850. Character for character, same
// length; a character of code page 850 that Windows-1252 lacks (box drawing and the like) becomes
// the nearest plain character, as the system's conversion does.
QString OemAAnsi(const QString& texto);

} // namespace marbel
