#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>

namespace marbel {

// A PDF417 symbol found on a page by its start and stop patterns, before it is read: where it is
// (in the page's pixels, upright) and how far it leans, in degrees (positive: clockwise).
struct SimboloPDF417Visto
{
    QRectF zona;
    double grados = 0;
    double modulo = 0;      // width of a module, in pixels
    bool invertido = false; // upside down
};

// Where PDF417 symbols stand on a page, found by their start and stop patterns (rows of bars
// that every symbol repeats from top to bottom); also on pages too worn for a decoder to read
// them. From the top of the page down.
QList<SimboloPDF417Visto> BuscaSimbolosPDF417(const QImage& pagina);

// What was read on one page.
struct LecturaPaginaPDF417
{
    // The bytes of every symbol read (ISO-8859-1 as printed), from the top of the page down.
    QList<QByteArray> codigos;
    // Symbols that stand on the page but could not be read by any means.
    int sinLeer = 0;
};

// Reads every PDF417 symbol on a scanned or rendered page, as a scanner leaves it: leaning up to
// a few degrees, blurred, noisy, on grey paper or through JPEG. The page is read whole, and every
// symbol seen on it (BuscaSimbolosPDF417) is cut out, straightened and read on its own, through
// smoothing, enlarging, sharpening and other thresholds until one of them gives its text. A page
// on which nothing shows is looked at once more, smoothed. The same text read twice on a page is
// one symbol. A page scanned finer than some 470 dpi (600 dpi, as offices often scan) is halved
// first. Safe to call from several threads at once, each with its own page.
LecturaPaginaPDF417 LeeCodigosPDF417Escaneados(const QImage& pagina);

} // namespace marbel
