#pragma once
#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "DocumentoModelo.h"

class QPainter;

namespace marbel {

class ImpresionDocumento;

// A printer of the system. Qt's printers live in Qt Print Support, which brings Qt Widgets along,
// so the implementation sits in the widgets library; the engine and saving only ask whether there
// is one and hand it the laid-out pages.
class ImpresoraSistema
{
public:
    virtual ~ImpresoraSistema() = default;
    virtual bool HayImpresora() const = 0;
    virtual bool Imprime(const ImpresionDocumento& impresion, QString* error) = 0;
};

// Where a printed document goes: a PDF file or a printer of the system.
struct DestinoImpresion
{
    enum class Tipo
    {
        Pdf,
        Impresora
    };
    Tipo tipo = Tipo::Pdf;
    QString rutaPdf;
    ImpresoraSistema* impresora = nullptr;

    static DestinoImpresion Pdf(const QString& ruta) { return {Tipo::Pdf, ruta, nullptr}; }
    static DestinoImpresion Impresora(ImpresoraSistema* impresora)
    {
        return {Tipo::Impresora, {}, impresora};
    }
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
    // How many of its tables (or parts of tables split at a sheet) the engine laid out and draws
    // itself, rather than through the text document: plain lists, which it lays out several times
    // faster. The pages are the same either way.
    int TablasPropias() const;
    // Draws one page (from 0) on a painter whose unit is the point, origin at the page's corner.
    void DibujaPagina(QPainter& painter, int pagina) const;

    // Where a table of the body fell: the sheets (from 0) of its first row and of its last, and of
    // the paragraph right after it when that holds only a picture (a page of a list and its
    // barcode; -1 when there is none). `tabla` counts the body's tables from 1, as DocumentoWord.
    struct HojasTabla
    {
        int tabla = 0;
        int primeraFila = -1;
        int ultimaFila = -1;
        int imagen = -1;
    };
    std::vector<HojasTabla> HojasTablas() const;

    // The largest letter size, from `formato`'s down to `minimo` by half points, at which `texto`
    // takes no more height than `lineas` lines of `formato`'s letter in a cell of a column
    // `anchoColumna` points wide, no word split between two lines. When no such size keeps every
    // word whole (a word wider than the column), the largest at which the text, wrapped as the
    // layout wraps it, takes no more height, even below `minimo`. `fuentePorDefecto`: the
    // document's font, for a format that names none.
    static double TamanoQueCabe(const QString& texto, const documento::Formato& formato,
                                const QString& fuentePorDefecto, double anchoColumna, bool bordes, int lineas,
                                double minimo);

    // The PDF, written through GuardaFicheroSeguro.
    bool EscribePdf(const QString& ruta, QString* error = nullptr) const;
    bool Pdf(QByteArray& pdf, QString* error = nullptr) const;
    bool Envia(const DestinoImpresion& destino, QString* error = nullptr) const;

    // The page's size in points, and every page drawn on a painter already begun on a device of
    // `resolucion` dots an inch; `nuevaPagina` starts each page after the first. For printers.
    QSizeF TamanoPagina() const;
    void DibujaPaginas(QPainter& painter, double resolucion, const std::function<void()>& nuevaPagina) const;

private:
    struct Impl;
    std::unique_ptr<Impl> p;
};

} // namespace marbel
