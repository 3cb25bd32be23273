/*
 * Encodes bytes as a PDF417 symbol with the zint library and draws it as a one-bit image sized in
 * twips. Both constructors set m_datos and run Codifica. Codifica has zint render the symbol,
 * checks its shape and keeps one byte per module in each row of m_matriz. Any failure leaves a
 * message in m_error instead. Imagen scales that matrix to the requested size, and returns the
 * stored message while the code is not valid.
 */
#include "CodigoBarrasPDF417.h"

#include <cstring>
#include <memory>
#include <zint.h>

namespace marbel {
namespace {

// Quiet zone around the symbol, in modules, on every side (the symbology asks for 2).
constexpr int kZonaSilencio = 2;
// A twip is 1/1440 of an inch; Imagen turns twips into pixels at kPuntosPorPulgada.
constexpr double kTwipsPorPulgada = 1440.0;
// Start and stop patterns, the two row indicators and the data columns, 17 modules each but the
// stop pattern (18).
constexpr int kAnchoModulos = 17 * CodigoBarrasPDF417::kColumnas + 69;

// Lets Simbolo free the zint symbol on every return path of Codifica.
struct BorraSimbolo
{
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Simbolo = std::unique_ptr<zint_symbol, BorraSimbolo>;

QString TextoZint(const zint_symbol* s)
{
    return QString::fromLatin1(s->errtxt);
}

} // namespace

CodigoBarrasPDF417::CodigoBarrasPDF417(const QByteArray& datos) : m_datos(datos)
{
    Codifica();
}

// Text outside Latin-1 is refused before conversion, because toLatin1 cannot keep those
// characters. The reported position counts UTF-16 units from 1, and a surrogate pair is quoted
// whole.
CodigoBarrasPDF417::CodigoBarrasPDF417(const QString& texto)
{
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i].unicode() > 0xFF) {
            m_error = QStringLiteral("El carácter «%1» (posición %2) no existe en ISO-8859-1")
                          .arg(texto.mid(i, texto[i].isHighSurrogate() ? 2 : 1))
                          .arg(i + 1);
            return;
        }
    }
    m_datos = texto.toLatin1();
    Codifica();
}

void CodigoBarrasPDF417::Codifica()
{
    if (m_datos.isEmpty()) {
        m_error = QStringLiteral("No hay datos que codificar");
        return;
    }
    Simbolo s(ZBarcode_Create());
    if (!s) {
        m_error = QStringLiteral("No hay memoria para el código de barras");
        return;
    }
    s->symbology = BARCODE_PDF417;
    s->option_1 = kNivelCorreccion;
    s->option_2 = kColumnas;
    // DATA_MODE hands the bytes to zint as they are, with no character-set conversion.
    s->input_mode = DATA_MODE;
    // One pixel per module across; the rows are read back from the middle of each one.
    s->scale = 0.5f;
    s->whitespace_width = 0;
    s->whitespace_height = 0;
    s->border_width = 0;
    std::strcpy(s->fgcolour, "000000");
    std::strcpy(s->bgcolour, "FFFFFF");
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_datos.constData());
    int r = ZBarcode_Encode(s.get(), bytes, int(m_datos.size()));
    // Values below ZINT_ERROR are only warnings, so the buffer is still rendered after them.
    if (r < ZINT_ERROR) r = ZBarcode_Buffer(s.get(), 0);
    if (r >= ZINT_ERROR) {
        m_error = QStringLiteral("No se puede codificar el código de barras (%1 bytes): %2")
                      .arg(m_datos.size())
                      .arg(TextoZint(s.get()));
        return;
    }
    // With more data than 10 columns × 90 rows hold, zint widens the symbol on its own.
    if (s->width != kAnchoModulos) {
        m_error =
            QStringLiteral("El texto (%1 bytes) no cabe en un código de barras de %2 columnas y %3 filas")
                .arg(m_datos.size())
                .arg(kColumnas)
                .arg(kFilasMaximas);
        return;
    }
    const int ancho = s->bitmap_width, alto = s->bitmap_height, filas = s->rows;
    // These checks cover what the reading below relies on: one bitmap pixel per module across, at
    // least one pixel line per row, and a bitmap present.
    if (filas < 3 || filas > kFilasMaximas || ancho != s->width || alto < filas || !s->bitmap) {
        m_error = QStringLiteral("El código de barras salió con %1 filas y %2×%3 puntos")
                      .arg(filas)
                      .arg(ancho)
                      .arg(alto);
        return;
    }
    m_filas = filas;
    m_modulos = ancho;
    m_matriz.reserve(filas);
    for (int f = 0; f < filas; ++f) {
        // Samples the middle pixel line of row f. With alto 30 and 10 rows, row 0 reads y = 1 and
        // row 9 reads y = 28.
        const int y = (2 * f + 1) * alto / (2 * filas);
        // The zint bitmap holds three bytes per pixel, red first. A red value under 128 marks a
        // dark module, stored as 1.
        const unsigned char* linea = s->bitmap + std::size_t(y) * ancho * 3;
        QByteArray fila(ancho, '\0');
        for (int x = 0; x < ancho; ++x)
            fila[x] = linea[x * 3] < 128 ? 1 : 0;
        m_matriz << fila;
    }
}

QImage CodigoBarrasPDF417::Imagen(int anchoTwips, int altoTwips, QString* error) const
{
    const auto falla = [error](const QString& texto) {
        if (error) *error = texto;
        return QImage();
    };
    if (!EsValido()) return falla(m_error);
    const int ancho = qRound(anchoTwips * (kPuntosPorPulgada / kTwipsPorPulgada));
    const int alto = qRound(altoTwips * (kPuntosPorPulgada / kTwipsPorPulgada));
    // The widest module that fits, and rows that share the height left by the quiet zone.
    const int modulo = ancho / (m_modulos + 2 * kZonaSilencio);
    // For example, with ancho 600 and m_modulos 116, modulo is 600/120 = 5. With alto 200 and 20
    // rows, fila is (200 − 20)/20 = 9. The vertical quiet zone is measured in module widths.
    const int fila = modulo > 0 ? (alto - 2 * kZonaSilencio * modulo) / m_filas : 0;
    if (modulo < 1 || fila < 1)
        return falla(QStringLiteral("Un código de barras de %1 filas no cabe en %2×%3 twips")
                         .arg(m_filas)
                         .arg(anchoTwips)
                         .arg(altoTwips));

    QImage imagen(ancho, alto, QImage::Format_Mono);
    if (imagen.isNull())
        return falla(QStringLiteral("No hay memoria para un código de barras de %1×%2 twips")
                         .arg(anchoTwips)
                         .arg(altoTwips));
    // Index 0 is white and 1 is black, so fill(0) leaves a white image and only set bits draw.
    imagen.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    imagen.fill(0);
    // Stores the resolution so the image keeps its physical size when printed; an inch is 0.0254
    // metres.
    const int metros = qRound(kPuntosPorPulgada / 0.0254);
    imagen.setDotsPerMeterX(metros);
    imagen.setDotsPerMeterY(metros);
    // Centred: what the division leaves over goes to the margins.
    const int x0 = (ancho - m_modulos * modulo) / 2;
    const int y0 = (alto - m_filas * fila) / 2;
    // One packed row of bits is built per symbol row, then copied into each of its `fila` pixel
    // lines. The buffer is bytesPerLine long, so each memcpy fills a whole scan line.
    QByteArray linea(imagen.bytesPerLine(), '\0');
    for (int f = 0; f < m_filas; ++f) {
        linea.fill('\0');
        auto* bits = reinterpret_cast<unsigned char*>(linea.data());
        const QByteArray& modulos = m_matriz[f];
        for (int m = 0; m < m_modulos; ++m) {
            if (!modulos[m]) continue;
            for (int x = x0 + m * modulo, fin = x + modulo; x < fin; ++x)
                bits[x >> 3] |= 0x80 >> (x & 7); // Format_Mono: the first pixel is the high bit
        }
        for (int y = y0 + f * fila, fin = y + fila; y < fin; ++y)
            std::memcpy(imagen.scanLine(y), bits, linea.size());
    }
    return imagen;
}

} // namespace marbel
