#pragma once
// What a scanner does to a printed page, for the tests of the barcode reader: a rendering in grey,
// leaned, blurred, on grey paper, with noise, through JPEG.
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>

namespace marbel::pruebas {

// What a scanner does to a page.
struct Degradacion
{
    int ppp = 300;
    double grados = 0;     // leaning, clockwise
    double desenfoque = 0; // Gaussian blur, sigma in pixels
    double ruido = 0;      // Gaussian noise, sigma in grey levels
    bool fondoGris = false;
    int calidadJpeg = 0; // 0: not compressed
    bool color = false;  // in colour (RGB), on slightly yellowish paper, as office scanners default to
};

inline QImage Desenfoca(const QImage& gris, double sigma)
{
    const int radio = int(std::ceil(3 * sigma));
    QList<int> nucleo;
    double total = 0;
    for (int i = -radio; i <= radio; ++i)
        total += std::exp(-i * i / (2 * sigma * sigma));
    for (int i = -radio; i <= radio; ++i)
        nucleo << int(std::lround(std::exp(-i * i / (2 * sigma * sigma)) / total * 1024));
    const int w = gris.width(), h = gris.height();
    QImage medio(gris.size(), QImage::Format_Grayscale8), salida(gris.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        const uchar* l = gris.constScanLine(y);
        uchar* o = medio.scanLine(y);
        for (int x = 0; x < w; ++x) {
            int s = 0;
            for (int i = -radio; i <= radio; ++i)
                s += nucleo[i + radio] * l[qBound(0, x + i, w - 1)];
            o[x] = uchar(qBound(0, (s + 512) / 1024, 255));
        }
    }
    // Row by row, so that each source row is walked along as it lies in memory.
    QList<int> suma(w);
    for (int y = 0; y < h; ++y) {
        suma.fill(0);
        for (int i = -radio; i <= radio; ++i) {
            const uchar* l = medio.constScanLine(qBound(0, y + i, h - 1));
            const int k = nucleo[i + radio];
            for (int x = 0; x < w; ++x)
                suma[x] += k * l[x];
        }
        uchar* o = salida.scanLine(y);
        for (int x = 0; x < w; ++x)
            o[x] = uchar(qBound(0, (suma[x] + 512) / 1024, 255));
    }
    return salida;
}

// A page as a scanner gives it: the rendering in grey, leaned, blurred, on grey paper (ink 40,
// paper 175), with noise, through JPEG; in colour if asked.
inline QImage Escanea(const QImage& pagina, const Degradacion& d, quint32 semilla)
{
    QImage g = pagina.convertToFormat(QImage::Format_Grayscale8);
    if (d.grados != 0) {
        QImage girada(g.size(), QImage::Format_Grayscale8);
        girada.fill(255);
        QPainter p(&girada);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(g.width() / 2.0, g.height() / 2.0);
        p.rotate(d.grados);
        p.translate(-g.width() / 2.0, -g.height() / 2.0);
        p.drawImage(0, 0, g);
        p.end();
        g = girada;
    }
    if (d.desenfoque > 0) g = Desenfoca(g, d.desenfoque);
    if (d.fondoGris || d.ruido > 0) {
        QRandomGenerator azar(semilla);
        // The sum of four uniform bytes is close enough to a normal distribution (sigma 147.8).
        const double escala = d.ruido / 147.8;
        for (int y = 0; y < g.height(); ++y) {
            uchar* l = g.scanLine(y);
            for (int x = 0; x < g.width(); ++x) {
                double v = l[x];
                if (d.fondoGris) v = 40 + (175 - 40) * v / 255;
                if (d.ruido > 0) {
                    const quint32 a = azar.generate();
                    v += (int(a & 0xFF) + int(a >> 8 & 0xFF) + int(a >> 16 & 0xFF) + int(a >> 24) - 510) *
                         escala;
                }
                l[x] = uchar(qBound(0.0, v + 0.5, 255.0));
            }
        }
    }
    if (d.calidadJpeg > 0) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter escritor(&buffer, "jpeg");
        escritor.setQuality(d.calidadJpeg);
        escritor.write(g);
        g = QImage::fromData(jpeg, "jpeg").convertToFormat(QImage::Format_Grayscale8);
    }
    if (d.color) {
        QImage c(g.size(), QImage::Format_RGB32);
        for (int y = 0; y < g.height(); ++y) {
            const uchar* l = g.constScanLine(y);
            QRgb* o = reinterpret_cast<QRgb*>(c.scanLine(y));
            for (int x = 0; x < g.width(); ++x)
                o[x] = qRgb(l[x], l[x], l[x] * 15 / 16);
        }
        g = c;
    }
    const int metros = qRound(d.ppp / 0.0254);
    g.setDotsPerMeterX(metros);
    g.setDotsPerMeterY(metros);
    return g;
}

} // namespace marbel::pruebas
