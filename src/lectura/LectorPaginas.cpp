/*
 * Opens a PDF or a picture held in memory and gives out its pages as images, one at a time. Abre
 * reads a file and hands its bytes to AbreDatos, which keeps them and decides by the header. A PDF
 * is loaded by Poppler from a buffer over those bytes; anything else must be a picture Qt can
 * read, and only its format and image count are kept. Pagina then renders a PDF page at a capped
 * resolution, or decodes the picture again from the kept bytes. Each open first drops what the
 * previous one held, so a failed open leaves no pages.
 */
#include "LectorPaginas.h"

#include <QBuffer>
#include <QImageReader>
#include <QtMath>
#include <poppler-qt6.h>

#include "FicheroSeguro.h"

namespace marbel {
namespace {

// Poppler writes every syntax error of a damaged PDF to the debug output; the reader says in its
// own words which file and page failed.
void CallaPoppler(const QString&, const QVariant&) {}

// A PDF's header may follow some bytes of junk (the format allows 1024).
bool PareceUnPdf(const QByteArray& datos)
{
    // Looks for "%PDF-" anywhere in the first 1024 bytes, not only at the start.
    return datos.left(1024).contains("%PDF-");
}

} // namespace

LectorPaginas::LectorPaginas() = default;
LectorPaginas::~LectorPaginas() = default;

bool LectorPaginas::Abre(const QString& ruta, QString* error)
{
    const auto falla = [error](const QString& texto) {
        if (error) *error = texto;
        return false;
    };
    // Cleared before reading, so a file that cannot be read leaves the reader with no pages.
    m_pdf.reset();
    m_formato.clear();
    m_paginas = 0;
    m_datos.clear();
    QString motivo;
    QByteArray datos;
    // The reason for the failed read becomes the error as it stands.
    if (LeeFicheroRegular(ruta, datos, &motivo) != FalloLectura::Ninguno) return falla(motivo);
    return AbreDatos(datos, error);
}

bool LectorPaginas::AbreDatos(const QByteArray& datos, QString* error)
{
    const auto falla = [error](const QString& texto) {
        if (error) *error = texto;
        return false;
    };
    // The document is released before the buffer it was loaded from.
    m_pdf.reset();
    m_dispositivo.reset();
    m_formato.clear();
    m_paginas = 0;
    m_datos = datos;
    if (m_datos.isEmpty()) return falla(QStringLiteral("el fichero está vacío"));

    if (PareceUnPdf(m_datos)) {
        // The static's initializer installs the silent handler once per process, the first time
        // any PDF is opened.
        static const bool callado = (Poppler::setDebugErrorFunction(&CallaPoppler, QVariant()), true);
        Q_UNUSED(callado);
        // Poppler reads from this device for as long as the document lives, so the device is a
        // member kept alongside m_pdf rather than a local.
        m_dispositivo = std::make_unique<QBuffer>();
        m_dispositivo->setData(m_datos);
        m_dispositivo->open(QIODevice::ReadOnly);
        m_pdf = Poppler::Document::load(m_dispositivo.get());
        if (!m_pdf) return falla(QStringLiteral("el PDF está dañado o incompleto y no se puede abrir"));
        if (m_pdf->isLocked()) {
            m_pdf.reset();
            return falla(QStringLiteral("el PDF está protegido con contraseña"));
        }
        m_pdf->setRenderHint(Poppler::Document::Antialiasing);
        m_pdf->setRenderHint(Poppler::Document::TextAntialiasing);
        m_paginas = m_pdf->numPages();
        if (m_paginas <= 0) {
            m_pdf.reset();
            return falla(QStringLiteral("el PDF no tiene páginas (¿está incompleto?)"));
        }
        return true;
    }

    // A local buffer over the kept bytes, used only to learn whether Qt can read them and in which
    // format; Pagina reads them again.
    QBuffer buffer(&m_datos);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer);
    if (!lector.canRead())
        return falla(QStringLiteral("no es un PDF ni una imagen que se pueda leer (PNG, JPEG, TIFF, BMP)"));
    // Kept so that Pagina decodes with the same format instead of guessing again.
    m_formato = lector.format();
    // Single-picture formats may say 0.
    m_paginas = qMax(1, lector.imageCount());
    return true;
}

QImage LectorPaginas::Pagina(int indice, QString* error, int ppp) const
{
    const auto falla = [error](const QString& texto) {
        if (error) *error = texto;
        return QImage();
    };
    if (indice < 0 || indice >= m_paginas)
        return falla(QStringLiteral("no existe la página %1").arg(indice + 1));

    if (m_pdf) {
        const std::unique_ptr<Poppler::Page> pagina = m_pdf->page(indice);
        if (!pagina) return falla(QStringLiteral("la página no se puede leer (¿PDF incompleto?)"));
        const QSizeF puntos = pagina->pageSizeF(); // in 1/72 inch
        // The requested dpi is clamped to 36–1200. At 300 dpi, an A4 page of 595 × 842 points
        // gives about 8.7 million pixels.
        double resolucion = qBound(36, ppp, 1200);
        const double pixeles = puntos.width() * puntos.height() * (resolucion / 72) * (resolucion / 72);
        // Written as !(> 0) so that a NaN size fails too.
        if (!(pixeles > 0)) return falla(QStringLiteral("la página no tiene tamaño"));
        // Scales both axes by the square root of the ratio, so the rendered area comes down to
        // kPixelesMaximos and the aspect ratio is kept.
        if (pixeles > kPixelesMaximos) resolucion *= std::sqrt(kPixelesMaximos / pixeles);
        const QImage imagen = pagina->renderToImage(resolucion, resolucion);
        if (imagen.isNull()) return falla(QStringLiteral("la página no se puede dibujar (¿PDF dañado?)"));
        return imagen;
    }

    QByteArray datos = m_datos; // shared, not copied: QBuffer only reads it
    QBuffer buffer(&datos);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer, m_formato);
    // Index 0 is where the reader already stands; any other index needs the format to support
    // jumping.
    if (indice > 0 && !lector.jumpToImage(indice))
        return falla(QStringLiteral("la imagen %1 del fichero no se puede leer").arg(indice + 1));
    // Qt refuses pictures over its allocation limit (128 MB): an A4 page scanned in colour at
    // 600 dpi is 35 million pixels, 140 MB. The limit here is in pixels, for every format alike.
    const QSize tamano = lector.size();
    // The size comes from the header before any pixels are decoded, and the product is taken in 64
    // bits.
    if (qint64(tamano.width()) * tamano.height() > kPixelesMaximosImagen)
        return falla(QStringLiteral("la imagen es demasiado grande (%1 × %2 puntos; como mucho, %3 millones)")
                         .arg(tamano.width())
                         .arg(tamano.height())
                         .arg(kPixelesMaximosImagen / 1'000'000));
    // Qt's own allocation limit is turned off once for the whole process, the first time a picture
    // passes this pixel check.
    static const bool sinLimite = (QImageReader::setAllocationLimit(0), true);
    Q_UNUSED(sinLimite);
    QImage imagen;
    if (!lector.read(&imagen) || imagen.isNull())
        return falla(QStringLiteral("la imagen está dañada o incompleta"));
    return imagen;
}

} // namespace marbel
