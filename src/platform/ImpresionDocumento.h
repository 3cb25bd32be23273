#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

#include "DocumentoModelo.h"

class QPainter;
class QPrinter;

namespace marbel {

// Where a printed document goes: a PDF file, a printer the caller set up, or the system's default
// printer.
struct DestinoImpresion
{
    enum class Tipo
    {
        Pdf,
        Impresora,
        ImpresoraPredeterminada
    };
    Tipo tipo = Tipo::ImpresoraPredeterminada;
    QString rutaPdf;
    QPrinter* impresora = nullptr;

    static DestinoImpresion Pdf(const QString& ruta) { return {Tipo::Pdf, ruta, nullptr}; }
    static DestinoImpresion Impresora(QPrinter* impresora) { return {Tipo::Impresora, {}, impresora}; }
    static DestinoImpresion Predeterminada() { return {}; }
};

// A document laid out on its pages by Qt: the model becomes a QTextDocument (paragraphs, tables
// with their widths, borders and merged cells, pictures, page breaks) paginated to the page's
// text area. Each page is drawn by hand, clipped to its area, with pictures kept lossless, so a
// barcode reaches the PDF or the printer pixel for pixel instead of as a JPEG.
//
// Row heights are honoured as minimums, by padding the row's cells; cells have no space above and
// below their text. A paragraph holding only a picture right after a table (a list's barcode) is
// kept on the sheet of the table's last row. Otherwise the engine does not hyphenate or keep lines
// together. Layout measures fonts, so a QGuiApplication must exist (the support tool
// runs on the offscreen platform).
class ImpresionDocumento
{
public:
    explicit ImpresionDocumento(const documento::Documento& doc);
    ~ImpresionDocumento();
    ImpresionDocumento(const ImpresionDocumento&) = delete;
    ImpresionDocumento& operator=(const ImpresionDocumento&) = delete;

    int NumeroPaginas() const;
    // Draws one page (from 0) on a painter whose unit is the point, origin at the page's corner.
    void DibujaPagina(QPainter& painter, int pagina) const;

    // The PDF, written through GuardaFicheroSeguro.
    bool EscribePdf(const QString& ruta, QString* error = nullptr) const;
    bool Pdf(QByteArray& pdf, QString* error = nullptr) const;
    bool Imprime(QPrinter& impresora, QString* error = nullptr) const;
    bool Envia(const DestinoImpresion& destino, QString* error = nullptr) const;

    // Whether the system has a default printer.
    static bool HayImpresora();

private:
    struct Impl;
    std::unique_ptr<Impl> p;
};

} // namespace marbel
