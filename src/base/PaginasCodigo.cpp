#include "PaginasCodigo.h"

#include <array>

namespace marbel {
namespace {

// Windows-1252 bytes 0x80-0x9F. The five bytes Windows leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) keep the C1 control of the same code, so every byte survives a round trip.
constexpr std::array<char16_t, 32> Windows1252Alto = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

// Code page 850 bytes 0x80-0xFF (0x00-0x7F are ASCII).
constexpr std::array<char16_t, 128> Cp850Alto = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0-A7
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, // B0-B7
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, // C8-CF
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, // D0-D7
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, // D8-DF
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, // E0-E7
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, // E8-EF
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, // F0-F7
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, // F8-FF
};

QChar CaracterWindows1252(unsigned char b)
{
    return b >= 0x80 && b <= 0x9F ? QChar(Windows1252Alto[b - 0x80]) : QChar(b);
}

QChar CaracterCp850(unsigned char b)
{
    return b >= 0x80 ? QChar(Cp850Alto[b - 0x80]) : QChar(b);
}

// The plain character that stands in for a code page 850 character that Windows-1252 lacks.
QChar Sustituto(QChar c)
{
    switch (c.unicode()) {
    // Horizontal lines.
    case 0x2500: return u'-';
    case 0x2550: return u'=';
    // Vertical lines.
    case 0x2502:
    case 0x2551: return u'|';
    // Corners, tees and crosses, single and double.
    case 0x250C: case 0x2510: case 0x2514: case 0x2518:
    case 0x251C: case 0x2524: case 0x252C: case 0x2534: case 0x253C:
    case 0x2554: case 0x2557: case 0x255A: case 0x255D:
    case 0x2560: case 0x2563: case 0x2566: case 0x2569: case 0x256C: return u'+';
    // Shades, blocks and the black square.
    case 0x2591: case 0x2592: case 0x2593: case 0x2588: case 0x25A0: return u'#';
    case 0x2584: return u'_';
    case 0x2580: return u'-';
    // Double low line and dotless i.
    case 0x2017: return u'_';
    case 0x0131: return u'i';
    default: return u'?';
    }
}

} // namespace

namespace pagina_codigo {

QString DesdeWindows1252(const QByteArray& bytes)
{
    QString texto(bytes.size(), Qt::Uninitialized);
    QChar* salida = texto.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) salida[i] = CaracterWindows1252(uchar(bytes[i]));
    return texto;
}

int ByteWindows1252(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    for (int i = 0; i < int(Windows1252Alto.size()); ++i)
        if (Windows1252Alto[i] == u) return 0x80 + i;
    return -1;
}

QByteArray AWindows1252(const QString& texto)
{
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        // A character outside the basic plane is one '?', not two.
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) ++i;
        const int b = ByteWindows1252(c);
        bytes.append(b < 0 ? '?' : char(b));
    }
    return bytes;
}

QString DesdeCp850(const QByteArray& bytes)
{
    QString texto(bytes.size(), Qt::Uninitialized);
    QChar* salida = texto.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) salida[i] = CaracterCp850(uchar(bytes[i]));
    return texto;
}

} // namespace pagina_codigo

QString OemAAnsi(const QString& texto)
{
    QString resultado(texto.size(), Qt::Uninitialized);
    QChar* salida = resultado.data();
    for (qsizetype i = 0; i < texto.size(); ++i) {
        // One character in, one out: a character without a Windows-1252 byte is '?' already on the
        // way in, as the conversion to bytes would make it.
        const int b = pagina_codigo::ByteWindows1252(texto[i]);
        const QChar c = b < 0 ? QChar(u'?') : CaracterCp850(uchar(b));
        salida[i] = pagina_codigo::ByteWindows1252(c) < 0 ? Sustituto(c) : c;
    }
    return resultado;
}

} // namespace marbel
