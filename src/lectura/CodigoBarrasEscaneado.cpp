#include "CodigoBarrasEscaneado.h"

#include <QPainter>
#include <QPolygonF>
#include <ZXing/ReadBarcode.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace marbel {
namespace {

constexpr double kGradosPorRadian = 180.0 / 3.14159265358979323846;

QImage EnGris(const QImage& imagen)
{
    return imagen.format() == QImage::Format_Grayscale8 ? imagen
                                                        : imagen.convertToFormat(QImage::Format_Grayscale8);
}

// Pages scanned finer than this (its longest side in pixels; an A4 page at about 470 dpi) are
// halved before the search: at 600 dpi a module of the printed symbols is still 5 pixels wide at
// half the size, and the search and the decoder take a quarter of the time.
constexpr int kLadoMaximo = 5500;

// Each 2×2 block of pixels averaged into one.
QImage Mitad(const QImage& gris)
{
    const int ancho = gris.width() / 2, alto = gris.height() / 2;
    QImage salida(ancho, alto, QImage::Format_Grayscale8);
    for (int y = 0; y < alto; ++y) {
        const uchar* a = gris.constScanLine(2 * y);
        const uchar* b = gris.constScanLine(2 * y + 1);
        uchar* o = salida.scanLine(y);
        for (int x = 0; x < ancho; ++x)
            o[x] = uchar((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) / 4);
    }
    return salida;
}

// The page in grey, halved as many times as it takes to come within kLadoMaximo.
QImage Reducida(const QImage& gris)
{
    QImage r = gris;
    while (std::max(r.width(), r.height()) > kLadoMaximo)
        r = Mitad(r);
    return r;
}

// ---- Decoding ----------------------------------------------------------------------------------

struct Leido
{
    QByteArray bytes;
    QPolygonF posicion;
};

std::vector<Leido> Decodifica(const QImage& gris, ZXing::Binarizer binarizador, bool girar)
{
    // QImage pads its rows: the stride is bytesPerLine, not the width.
    const ZXing::ImageView vista(gris.constBits(), gris.width(), gris.height(), ZXing::ImageFormat::Lum,
                                 int(gris.bytesPerLine()));
    // Without a character set zxing guesses one, and short Latin-1 texts come back as another.
    const auto pistas = ZXing::DecodeHints()
                            .setFormats(ZXing::BarcodeFormat::PDF417)
                            .setCharacterSet("ISO-8859-1")
                            .setTryHarder(true)
                            .setTryRotate(girar)
                            .setBinarizer(binarizador);
    std::vector<Leido> leidos;
    for (const ZXing::Result& r : ZXing::ReadBarcodes(vista, pistas)) {
        if (!r.isValid()) continue;
        const auto& bytes = r.bytes();
        QPolygonF posicion;
        for (int i = 0; i < 4; ++i)
            posicion << QPointF(r.position()[i].x, r.position()[i].y);
        leidos.push_back(
            {QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())), posicion});
    }
    return leidos;
}

// ---- Finding symbols by their start and stop patterns ------------------------------------------

// Widths in modules, from the first bar. The start pattern runs bar-space-...-space; the stop
// pattern ends with a bar. Upside down, both are read backwards from their first bar.
enum TipoPatron
{
    Inicio,
    Fin,
    InicioInvertido,
    FinInvertido,
    kTiposPatron
};
struct Patron
{
    std::array<int, 9> anchos;
    int elementos;
    int modulos;
    bool bordeIzquierdo; // whether the pattern stands at the symbol's left edge
};
constexpr Patron kPatrones[kTiposPatron] = {
    {{8, 1, 1, 1, 1, 1, 1, 3, 0}, 8, 17, true},
    {{7, 1, 1, 3, 1, 1, 1, 2, 1}, 9, 18, false},
    {{1, 1, 1, 1, 1, 1, 8, 0, 0}, 7, 14, false},
    {{1, 2, 1, 1, 1, 3, 1, 1, 7}, 9, 18, true},
};

// A run of dark or light pixels along a row.
struct Tramo
{
    int inicio;
    int largo;
    bool oscuro;
};

struct Coincidencia
{
    int y;
    double borde; // x of the symbol's edge that the pattern marks
    double modulo;
};

// Whether the runs from `k` (a bar) match the pattern; the module width comes out in `modulo`.
bool Encaja(const std::vector<Tramo>& tramos, size_t k, const Patron& p, double& modulo)
{
    if (k + p.elementos > tramos.size()) return false;
    int total = 0;
    for (int i = 0; i < p.elementos; ++i)
        total += tramos[k + i].largo;
    modulo = double(total) / p.modulos;
    // Modules narrower than this are noise or small print, not a symbol.
    if (modulo < 1.2) return false;
    double desvio = 0;
    for (int i = 0; i < p.elementos; ++i) {
        // Blur and ink spread widen bars and narrow spaces, more so on wide elements.
        const double d = std::abs(tramos[k + i].largo - p.anchos[i] * modulo);
        if (d > (0.7 + 0.15 * p.anchos[i]) * modulo) return false;
        desvio += d;
    }
    if (desvio > 0.25 * total) return false;
    // A symbol keeps a quiet zone on its outer side (or the page ends there).
    const double silencio = 1.2 * modulo;
    if (p.bordeIzquierdo) return k == 0 || tramos[k - 1].largo >= silencio;
    const size_t despues = k + p.elementos;
    return despues >= tramos.size() || tramos[despues].largo >= silencio;
}

// A stack of matches of one pattern, one under another: one edge of a symbol.
struct Pila
{
    TipoPatron tipo;
    std::vector<Coincidencia> puntos;
    double modulo = 0; // mean
    // x = a + b·y through the points.
    double a = 0, b = 0;

    int Arriba() const { return puntos.front().y; }
    int Abajo() const { return puntos.back().y; }
    double X(double y) const { return a + b * y; }

    void Ajusta()
    {
        double sy = 0, sx = 0, syy = 0, sxy = 0, sm = 0;
        for (const Coincidencia& c : puntos) {
            sy += c.y, sx += c.borde, syy += double(c.y) * c.y, sxy += double(c.y) * c.borde;
            sm += c.modulo;
        }
        const double n = double(puntos.size());
        modulo = sm / n;
        const double det = n * syy - sy * sy;
        b = det > 0 ? (n * sxy - sy * sx) / det : 0;
        a = (sx - b * sy) / n;
    }
};

// Every row of the page as runs of dark and light. Each column is averaged over a few rows first
// (the start and stop patterns are the same on every row of a symbol, noise is not), then
// compared with the mean of its neighbourhood, so that grey paper and uneven light do not matter.
std::vector<std::vector<Tramo>> Tramos(const QImage& gris)
{
    const int ancho = gris.width(), alto = gris.height();
    constexpr int kFilasMedia = 5;
    // Means of blocks, then of 7×7 blocks around each one: the local level, over about a third of
    // an inch on a page (several times the widest bar of a symbol, which would otherwise set the
    // level inside itself).
    const int kBloque = std::max(6, ancho / 190);
    const int bx = (ancho + kBloque - 1) / kBloque, by = (alto + kBloque - 1) / kBloque;
    std::vector<double> bloques(size_t(bx) * by, 0);
    std::vector<int> cuenta(size_t(bx) * by, 0);
    for (int y = 0; y < alto; ++y) {
        const uchar* l = gris.constScanLine(y);
        for (int x = 0; x < ancho; ++x) {
            bloques[size_t(y / kBloque) * bx + x / kBloque] += l[x];
            ++cuenta[size_t(y / kBloque) * bx + x / kBloque];
        }
    }
    for (size_t i = 0; i < bloques.size(); ++i)
        bloques[i] /= std::max(1, cuenta[i]);
    std::vector<double> nivel(bloques.size(), 0);
    for (int j = 0; j < by; ++j)
        for (int i = 0; i < bx; ++i) {
            double suma = 0;
            int n = 0;
            for (int dj = -3; dj <= 3; ++dj)
                for (int di = -3; di <= 3; ++di) {
                    const int jj = j + dj, ii = i + di;
                    if (jj < 0 || jj >= by || ii < 0 || ii >= bx) continue;
                    suma += bloques[size_t(jj) * bx + ii];
                    ++n;
                }
            nivel[size_t(j) * bx + i] = suma / n;
        }

    std::vector<std::vector<Tramo>> tramos(alto);
    std::vector<int> columna(ancho, 0);
    int primera = 0, ultima = -1; // rows in `columna`
    for (int y = 0; y < alto; ++y) {
        const int desde = std::max(0, y - kFilasMedia / 2), hasta = std::min(alto - 1, y + kFilasMedia / 2);
        while (ultima < hasta) {
            const uchar* l = gris.constScanLine(++ultima);
            for (int x = 0; x < ancho; ++x)
                columna[x] += l[x];
        }
        while (primera < desde) {
            const uchar* l = gris.constScanLine(primera++);
            for (int x = 0; x < ancho; ++x)
                columna[x] -= l[x];
        }
        const int n = ultima - primera + 1;
        const double* niveles = &nivel[size_t(y / kBloque) * bx];
        std::vector<Tramo>& fila = tramos[y];
        int inicio = 0;
        bool oscuro = false;
        for (int x = 0; x <= ancho; ++x) {
            bool o = oscuro;
            if (x < ancho) {
                const double media = niveles[x / kBloque];
                // A little below the level, so that flat paper does not flicker between both.
                o = double(columna[x]) / n < media - std::max(8.0, 0.06 * media);
            }
            if (x == ancho || (x > 0 && o != oscuro)) {
                fila.push_back({inicio, x - inicio, oscuro});
                inicio = x;
            }
            oscuro = o;
        }
    }
    return tramos;
}

// Stacks of pattern matches: one under another, at about the same x (allowing for the lean) and
// with about the same module.
std::vector<Pila> Pilas(const std::vector<std::vector<Tramo>>& tramos)
{
    std::vector<Pila> abiertas, cerradas;
    for (int y = 0; y < int(tramos.size()); ++y) {
        const std::vector<Tramo>& fila = tramos[y];
        for (size_t k = 0; k < fila.size(); ++k) {
            if (!fila[k].oscuro) continue;
            for (int t = 0; t < kTiposPatron; ++t) {
                const Patron& p = kPatrones[t];
                double modulo = 0;
                if (!Encaja(fila, k, p, modulo)) continue;
                const Tramo& ultimo = fila[k + p.elementos - 1];
                const double borde = p.bordeIzquierdo ? fila[k].inicio : ultimo.inicio + ultimo.largo;
                Pila* mejor = nullptr;
                double distancia = 0;
                for (Pila& pila : abiertas) {
                    if (pila.tipo != t) continue;
                    const Coincidencia& c = pila.puntos.back();
                    const double d = std::abs(c.borde - borde);
                    if (d > 2.5 * c.modulo || std::abs(c.modulo - modulo) > 0.35 * c.modulo) continue;
                    if (!mejor || d < distancia) mejor = &pila, distancia = d;
                }
                if (mejor)
                    mejor->puntos.push_back({y, borde, modulo});
                else
                    abiertas.push_back({TipoPatron(t), {{y, borde, modulo}}});
            }
        }
        // A stack ends after a gap of some modules' height without a match.
        for (size_t i = 0; i < abiertas.size();) {
            const Coincidencia& c = abiertas[i].puntos.back();
            if (y - c.y > std::max(20.0, 15 * c.modulo)) {
                cerradas.push_back(std::move(abiertas[i]));
                abiertas.erase(abiertas.begin() + qsizetype(i));
            } else {
                ++i;
            }
        }
    }
    for (Pila& p : abiertas)
        cerradas.push_back(std::move(p));
    std::vector<Pila> pilas;
    for (Pila& p : cerradas) {
        // A symbol has at least three rows, each a few modules high: fewer matches are chance.
        if (p.puntos.size() < 6) continue;
        p.Ajusta();
        if (p.Abajo() - p.Arriba() < 3 * p.modulo) continue;
        pilas.push_back(std::move(p));
    }
    // Pieces of one edge that a worn stretch split: one under the other, on one line.
    std::sort(pilas.begin(), pilas.end(),
              [](const Pila& a, const Pila& b) { return a.Arriba() < b.Arriba(); });
    for (size_t i = 0; i < pilas.size(); ++i) {
        for (size_t j = i + 1; j < pilas.size();) {
            Pila& a = pilas[i];
            const Pila& b = pilas[j];
            const double m = a.modulo;
            const double hueco = b.Arriba() - a.Abajo();
            const bool unidas = b.tipo == a.tipo && hueco > -2 * m && hueco < 60 * m &&
                                std::abs(b.modulo - m) < 0.3 * m &&
                                std::abs(a.X(b.Arriba()) - b.X(b.Arriba())) < 3 * m &&
                                std::abs(b.X(a.Abajo()) - a.X(a.Abajo())) < 3 * m;
            if (!unidas) {
                ++j;
                continue;
            }
            a.puntos.insert(a.puntos.end(), b.puntos.begin(), b.puntos.end());
            std::sort(a.puntos.begin(), a.puntos.end(),
                      [](const Coincidencia& x, const Coincidencia& y) { return x.y < y.y; });
            a.Ajusta();
            pilas.erase(pilas.begin() + qsizetype(j));
            j = i + 1;
        }
    }
    // On a symbol the pattern is found on a good share of the rows, however worn; in print, only
    // here and there where some letters happen to look like it.
    std::erase_if(pilas, [](const Pila& p) { return p.puntos.size() < 0.2 * (p.Abajo() - p.Arriba() + 1); });
    return pilas;
}

// Whether two stacks are the two edges of one symbol.
bool SonPareja(const Pila& izquierda, const Pila& derecha)
{
    const int arriba = std::max(izquierda.Arriba(), derecha.Arriba());
    const int abajo = std::min(izquierda.Abajo(), derecha.Abajo());
    const int menor = std::min(izquierda.Abajo() - izquierda.Arriba(), derecha.Abajo() - derecha.Arriba());
    const double y = (arriba + abajo) / 2.0;
    return abajo - arriba >= menor / 2 && derecha.X(y) > izquierda.X(y) + 30 * izquierda.modulo &&
           std::abs(izquierda.modulo - derecha.modulo) < 0.3 * izquierda.modulo &&
           std::abs(izquierda.b - derecha.b) < 0.03;
}

// ---- Reading one symbol again -------------------------------------------------------------------

QImage Difumina(const QImage& gris, double sigma)
{
    const int radio = std::max(1, int(std::ceil(2.5 * sigma)));
    std::vector<int> nucleo(2 * radio + 1);
    double total = 0;
    std::vector<double> pesos(2 * radio + 1);
    for (int i = -radio; i <= radio; ++i)
        total += pesos[i + radio] = std::exp(-i * i / (2 * sigma * sigma));
    for (int i = 0; i <= 2 * radio; ++i)
        nucleo[i] = int(std::lround(pesos[i] / total * 4096));
    const int ancho = gris.width(), alto = gris.height();
    QImage medio(ancho, alto, QImage::Format_Grayscale8), salida(ancho, alto, QImage::Format_Grayscale8);
    for (int y = 0; y < alto; ++y) {
        const uchar* l = gris.constScanLine(y);
        uchar* o = medio.scanLine(y);
        for (int x = 0; x < ancho; ++x) {
            int suma = 0;
            for (int i = -radio; i <= radio; ++i)
                suma += nucleo[i + radio] * l[std::clamp(x + i, 0, ancho - 1)];
            o[x] = uchar(std::clamp((suma + 2048) / 4096, 0, 255));
        }
    }
    std::vector<const uchar*> filas(alto);
    for (int y = 0; y < alto; ++y)
        filas[y] = medio.constScanLine(y);
    for (int y = 0; y < alto; ++y) {
        uchar* o = salida.scanLine(y);
        for (int x = 0; x < ancho; ++x) {
            int suma = 0;
            for (int i = -radio; i <= radio; ++i)
                suma += nucleo[i + radio] * filas[std::clamp(y + i, 0, alto - 1)][x];
            o[x] = uchar(std::clamp((suma + 2048) / 4096, 0, 255));
        }
    }
    return salida;
}

// The grey levels stretched so that the darkest and lightest percents become black and white.
QImage Estira(const QImage& gris)
{
    std::array<qint64, 256> histograma{};
    for (int y = 0; y < gris.height(); ++y) {
        const uchar* l = gris.constScanLine(y);
        for (int x = 0; x < gris.width(); ++x)
            ++histograma[l[x]];
    }
    const qint64 total = qint64(gris.width()) * gris.height();
    int bajo = 0, alto = 255;
    for (qint64 s = 0; bajo < 255 && (s += histograma[bajo]) < total / 50;)
        ++bajo;
    for (qint64 s = 0; alto > 0 && (s += histograma[alto]) < total / 50;)
        --alto;
    if (alto <= bajo) return gris;
    QImage salida(gris.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < gris.height(); ++y) {
        const uchar* l = gris.constScanLine(y);
        uchar* o = salida.scanLine(y);
        for (int x = 0; x < gris.width(); ++x)
            o[x] = uchar(std::clamp((l[x] - bajo) * 255 / (alto - bajo), 0, 255));
    }
    return salida;
}

// Unsharp masking: the picture minus its blur, against a scanner's soft focus.
QImage Realza(const QImage& gris, const QImage& difuminada)
{
    QImage salida(gris.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < gris.height(); ++y) {
        const uchar* l = gris.constScanLine(y);
        const uchar* d = difuminada.constScanLine(y);
        uchar* o = salida.scanLine(y);
        for (int x = 0; x < gris.width(); ++x)
            o[x] = uchar(std::clamp(2 * l[x] - d[x], 0, 255));
    }
    return salida;
}

QImage Amplia(const QImage& gris)
{
    return EnGris(gris.scaled(gris.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// The level of the paper around a symbol, to fill what straightening uncovers.
int NivelPapel(const QImage& gris)
{
    std::array<qint64, 256> histograma{};
    for (int y = 0; y < gris.height(); y += 2) {
        const uchar* l = gris.constScanLine(y);
        for (int x = 0; x < gris.width(); x += 2)
            ++histograma[l[x]];
    }
    qint64 total = 0;
    for (qint64 h : histograma)
        total += h;
    int nivel = 255;
    for (qint64 s = 0; nivel > 0 && (s += histograma[nivel]) < total / 4;)
        --nivel;
    return nivel;
}

// The symbol cut out of the page and turned upright.
QImage Endereza(const QImage& pagina, const SimboloPDF417Visto& simbolo, double grados)
{
    const QRect zona = simbolo.zona.toAlignedRect().intersected(pagina.rect());
    if (zona.isEmpty()) return {};
    const QImage recorte = pagina.copy(zona);
    QImage salida(recorte.size(), QImage::Format_Grayscale8);
    salida.fill(NivelPapel(recorte));
    QPainter p(&salida);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(salida.width() / 2.0, salida.height() / 2.0);
    p.rotate(-grados + (simbolo.invertido ? 180 : 0));
    p.translate(-recorte.width() / 2.0, -recorte.height() / 2.0);
    p.drawImage(0, 0, recorte);
    p.end();
    return salida;
}

// Reads one symbol seen on the page, trying one way after another; the text nearest the middle
// of the cut-out when it holds more than one.
bool LeeSimbolo(const QImage& pagina, const SimboloPDF417Visto& simbolo, QByteArray& bytes)
{
    using ZXing::Binarizer;
    const double suavizado = std::clamp(simbolo.modulo / 3, 0.7, 2.0);
    for (const double giro : {0.0, 0.4, -0.4}) {
        const QImage recto = Endereza(pagina, simbolo, simbolo.grados + giro);
        if (recto.isNull()) return false;
        const QPointF centro(recto.width() / 2.0, recto.height() / 2.0);
        QImage suave;
        const auto intenta = [&](const QImage& imagen, Binarizer binarizador, double escala) {
            std::vector<Leido> leidos = Decodifica(imagen, binarizador, false);
            if (leidos.empty()) return false;
            const auto distancia = [&](const Leido& l) {
                const QPointF d = l.posicion.boundingRect().center() / escala - centro;
                return d.x() * d.x() + d.y() * d.y();
            };
            bytes = std::min_element(leidos.begin(), leidos.end(), [&](const Leido& a, const Leido& b) {
                        return distancia(a) < distancia(b);
                    })->bytes;
            return true;
        };
        if (intenta(recto, Binarizer::LocalAverage, 1) || intenta(recto, Binarizer::GlobalHistogram, 1))
            return true;
        suave = Difumina(recto, suavizado);
        if (intenta(suave, Binarizer::LocalAverage, 1) || intenta(suave, Binarizer::GlobalHistogram, 1) ||
            intenta(Amplia(recto), Binarizer::LocalAverage, 2) ||
            intenta(Amplia(suave), Binarizer::LocalAverage, 2) ||
            intenta(Estira(suave), Binarizer::FixedThreshold, 1))
            return true;
        const QImage realzada = Realza(recto, Difumina(recto, 2 * suavizado));
        if (intenta(realzada, Binarizer::LocalAverage, 1) ||
            intenta(Amplia(realzada), Binarizer::LocalAverage, 2))
            return true;
    }
    return false;
}

} // namespace

QList<SimboloPDF417Visto> BuscaSimbolosPDF417(const QImage& pagina)
{
    if (pagina.isNull()) return {};
    const QImage gris = EnGris(pagina);
    if (std::max(gris.width(), gris.height()) > kLadoMaximo) {
        // Found on the page as it is read (halved), given back in the page's own pixels.
        const QImage reducida = Reducida(gris);
        const double escala = double(gris.width()) / reducida.width();
        QList<SimboloPDF417Visto> simbolos = BuscaSimbolosPDF417(reducida);
        for (SimboloPDF417Visto& s : simbolos) {
            s.zona = QRectF(s.zona.topLeft() * escala, s.zona.size() * escala);
            s.modulo *= escala;
        }
        return simbolos;
    }
    std::vector<Pila> pilas = Pilas(Tramos(gris));
    std::sort(pilas.begin(), pilas.end(),
              [](const Pila& a, const Pila& b) { return a.puntos.size() > b.puntos.size(); });
    std::vector<bool> usada(pilas.size(), false);
    QList<SimboloPDF417Visto> simbolos;
    const auto agrega = [&](const Pila* izquierda, const Pila* derecha) {
        const Pila& una = izquierda ? *izquierda : *derecha;
        SimboloPDF417Visto s;
        s.invertido = una.tipo == FinInvertido || una.tipo == InicioInvertido;
        s.modulo = izquierda && derecha ? (izquierda->modulo + derecha->modulo) / 2 : una.modulo;
        const double b = izquierda && derecha ? (izquierda->b + derecha->b) / 2 : una.b;
        // Leaning clockwise moves the lower end of an edge to the left.
        s.grados = -std::atan(b) * kGradosPorRadian;
        const int arriba =
            std::min(izquierda ? izquierda->Arriba() : INT_MAX, derecha ? derecha->Arriba() : INT_MAX);
        const int abajo =
            std::max(izquierda ? izquierda->Abajo() : INT_MIN, derecha ? derecha->Abajo() : INT_MIN);
        // Without the other edge, the widest symbol (30 data columns) is allowed for.
        const double anchoMaximo = (17 * 30 + 69) * s.modulo;
        const auto xIzquierda = [&](double y) {
            return izquierda ? izquierda->X(y) : derecha->X(y) - anchoMaximo;
        };
        const auto xDerecha = [&](double y) {
            return derecha ? derecha->X(y) : izquierda->X(y) + anchoMaximo;
        };
        QPolygonF esquinas;
        esquinas << QPointF(xIzquierda(arriba), arriba) << QPointF(xDerecha(arriba), arriba)
                 << QPointF(xDerecha(abajo), abajo) << QPointF(xIzquierda(abajo), abajo);
        // Rows above and below the matched ones may be unreadable but still part of the symbol.
        const double margen = 6 * s.modulo;
        s.zona = esquinas.boundingRect()
                     .adjusted(-margen, -margen, margen, margen)
                     .intersected(QRectF(gris.rect()));
        simbolos << s;
    };
    for (size_t i = 0; i < pilas.size(); ++i) {
        if (usada[i]) continue;
        const Pila& p = pilas[i];
        const bool izquierda = kPatrones[p.tipo].bordeIzquierdo;
        const TipoPatron otro = p.tipo == Inicio         ? Fin
                                : p.tipo == Fin          ? Inicio
                                : p.tipo == FinInvertido ? InicioInvertido
                                                         : FinInvertido;
        size_t pareja = pilas.size();
        for (size_t j = 0; j < pilas.size(); ++j) {
            if (usada[j] || j == i || pilas[j].tipo != otro) continue;
            if (izquierda ? SonPareja(p, pilas[j]) : SonPareja(pilas[j], p)) {
                pareja = j;
                break;
            }
        }
        usada[i] = true;
        // The start pattern upside down (six thin elements and a wide bar) is too plain to stand
        // for a symbol alone.
        if (pareja == pilas.size() && p.tipo == InicioInvertido) continue;
        if (pareja < pilas.size()) {
            usada[pareja] = true;
            izquierda ? agrega(&p, &pilas[pareja]) : agrega(&pilas[pareja], &p);
        } else {
            izquierda ? agrega(&p, nullptr) : agrega(nullptr, &p);
        }
    }
    // What still overlaps is one symbol seen in pieces.
    for (qsizetype i = 0; i < simbolos.size(); ++i) {
        for (qsizetype j = i + 1; j < simbolos.size();) {
            const QRectF comun = simbolos[i].zona.intersected(simbolos[j].zona);
            const double menor = std::min(simbolos[i].zona.width() * simbolos[i].zona.height(),
                                          simbolos[j].zona.width() * simbolos[j].zona.height());
            if (comun.width() * comun.height() < menor / 2) {
                ++j;
                continue;
            }
            // The bigger piece gives the lean.
            if (simbolos[j].zona.height() > simbolos[i].zona.height()) {
                simbolos[i].grados = simbolos[j].grados;
                simbolos[i].modulo = simbolos[j].modulo;
            }
            simbolos[i].zona |= simbolos[j].zona;
            simbolos.removeAt(j);
            j = i + 1;
        }
    }
    std::sort(simbolos.begin(), simbolos.end(), [](const SimboloPDF417Visto& a, const SimboloPDF417Visto& b) {
        return a.zona.top() < b.zona.top();
    });
    return simbolos;
}

LecturaPaginaPDF417 LeeCodigosPDF417Escaneados(const QImage& pagina)
{
    LecturaPaginaPDF417 lectura;
    if (pagina.isNull()) return lectura;
    const QImage gris = Reducida(EnGris(pagina));
    // The page as it is: a clean scan or rendering is read here, at any angle. Where zxing says
    // such a symbol stands is not always right, so what it read is matched to the symbols seen
    // by its text.
    std::vector<Leido> enteras = Decodifica(gris, ZXing::Binarizer::LocalAverage, true);
    QList<SimboloPDF417Visto> vistos = BuscaSimbolosPDF417(gris);
    if (enteras.empty() && vistos.isEmpty()) {
        // Nothing shows on the page: it may hold no symbol (a page of print), or one lost in the
        // grain of a poor scan, which smoothing brings out.
        const QImage suave = Difumina(gris, std::max(1.0, gris.width() / 1700.0));
        enteras = Decodifica(suave, ZXing::Binarizer::LocalAverage, true);
        vistos = BuscaSimbolosPDF417(suave);
    }

    // Each symbol seen, read on its own (the first way tried is cheap and reads a clean one).
    std::vector<std::pair<double, QByteArray>> leidos; // top on the page, text
    const auto yaLeido = [&leidos](const QByteArray& bytes) {
        return std::any_of(leidos.begin(), leidos.end(), [&](const auto& l) { return l.second == bytes; });
    };
    std::vector<int> grupo(vistos.size());
    std::vector<bool> grupoLeido(vistos.size(), false);
    for (qsizetype i = 0; i < vistos.size(); ++i) {
        // Pieces of one symbol that a worn stretch split, one above the other at the same place
        // and module, count as one when nothing of them is read.
        grupo[i] = int(i);
        for (qsizetype j = 0; j < i; ++j) {
            const QRectF& a = vistos[j].zona;
            const QRectF& b = vistos[i].zona;
            const double comun = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
            if (comun > 0.8 * std::min(a.width(), b.width()) &&
                std::abs(vistos[i].modulo - vistos[j].modulo) < 0.2 * vistos[j].modulo &&
                b.top() - a.bottom() < 150 * vistos[j].modulo) {
                grupo[i] = grupo[j];
                break;
            }
        }
        QByteArray bytes;
        if (!LeeSimbolo(gris, vistos[i], bytes)) continue;
        grupoLeido[grupo[i]] = true;
        if (!yaLeido(bytes)) leidos.push_back({vistos[i].zona.top(), bytes});
    }
    // What the whole page gave and no symbol seen gave: symbols the search missed, or the very
    // symbols whose reading failed on their own.
    int sueltos = 0;
    for (Leido& l : enteras) {
        if (yaLeido(l.bytes)) continue;
        leidos.push_back({l.posicion.boundingRect().top(), std::move(l.bytes)});
        ++sueltos;
    }
    // Two symbols never overlap on a page: what is seen across a symbol that was read (a stretch
    // of its rows, or the print around it, taken for a symbol of a finer module) is that symbol.
    // Only zones this search found count: zxing's positions are not always right.
    std::vector<QRectF> leidas;
    for (qsizetype i = 0; i < vistos.size(); ++i)
        if (grupoLeido[grupo[i]]) leidas.push_back(vistos[i].zona);
    const auto sobreLeida = [&leidas](const QRectF& zona) {
        return std::any_of(leidas.begin(), leidas.end(), [&](const QRectF& r) { return r.intersects(zona); });
    };
    int perdidos = 0;
    for (qsizetype i = 0; i < vistos.size(); ++i)
        perdidos += grupo[i] == int(i) && !grupoLeido[i] && !sobreLeida(vistos[i].zona);
    lectura.sinLeer = std::max(0, perdidos - sueltos);

    std::stable_sort(leidos.begin(), leidos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& l : leidos)
        lectura.codigos << std::move(l.second);
    return lectura;
}

} // namespace marbel
