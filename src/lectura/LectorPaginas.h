#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>

class QBuffer;

namespace Poppler {
class Document;
}

namespace marbel {

// The pages of a file as pictures, for reading what is printed on them: every page of a PDF,
// rendered, or every picture of an image file (PNG, JPEG, TIFF with one picture a page, BMP...).
// What the file holds is told by its bytes, not by its name.
class LectorPaginas
{
public:
    // Points per inch at which PDF pages are rendered: a scanned page is usually 200 or 300 dpi,
    // and the printed barcodes are read from a rendering at this resolution.
    static constexpr int kPuntosPorPulgada = 300;
    // The most pixels a page is rendered with: a page of absurd size in a damaged or hostile PDF
    // is rendered at a lower resolution instead of exhausting the memory.
    static constexpr qint64 kPixelesMaximos = 80'000'000;

    LectorPaginas();
    ~LectorPaginas();
    LectorPaginas(const LectorPaginas&) = delete;
    LectorPaginas& operator=(const LectorPaginas&) = delete;

    // The most pixels a picture may have (an A4 page at 1,000 dpi): a bigger one is refused
    // instead of taking the memory of several pages read at once.
    static constexpr qint64 kPixelesMaximosImagen = 100'000'000;

    // Opens the file at `ruta`. False, with `error` in Spanish (without the path), when it is not a
    // regular file, cannot be read, is empty, is neither a PDF nor a picture, or does not open.
    bool Abre(const QString& ruta, QString* error = nullptr);
    // The same on a file's bytes already read (another reader's Datos(), shared, not copied), so
    // that each thread reading a file's pages has a document of its own.
    bool AbreDatos(const QByteArray& datos, QString* error = nullptr);
    const QByteArray& Datos() const { return m_datos; }

    bool EsPdf() const { return m_pdf != nullptr; }
    int Paginas() const { return m_paginas; }

    // Page `indice` (from 0), or a null image with `error` set when it cannot be rendered or
    // decoded (a truncated file). A PDF page is rendered at `ppp` points per inch; a picture comes
    // as it is, however fine it was scanned (up to kPixelesMaximosImagen).
    QImage Pagina(int indice, QString* error = nullptr, int ppp = kPuntosPorPulgada) const;

private:
    QByteArray m_datos;
    // The PDF reads its bytes through this, in place: its own loading from bytes would copy them.
    std::unique_ptr<QBuffer> m_dispositivo;
    std::unique_ptr<Poppler::Document> m_pdf;
    QByteArray m_formato; // of a picture
    int m_paginas = 0;
};

} // namespace marbel
