/*
 * Prints an ImpresionDocumento either on the QPrinter given to the constructor or on a
 * high-resolution printer built from the system default at print time. ImprimeEn sizes the page to
 * the document in points, with no margins, and has the document draw its pages, starting a new
 * printer page when asked. Failures return false, with a message in *error only when error is
 * non-null.
 */
#include "ImpresoraQt.h"

#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace marbel {
namespace {

bool ImprimeEn(QPrinter& impresora, const ImpresionDocumento& impresion, QString* error)
{
    // With full page and zero margins, the painter's origin is the paper's corner, so the document
    // positions everything itself.
    impresora.setFullPage(true);
    impresora.setPageSize(QPageSize(impresion.TamanoPagina(), QPageSize::Point));
    impresora.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&impresora)) {
        if (error)
            *error = QStringLiteral("No se puede imprimir en la impresora %1").arg(impresora.printerName());
        return false;
    }
    // The lambda is how the document asks for each page break; the resolution lets it map its
    // layout onto the printer's dots.
    impresion.DibujaPaginas(painter, impresora.resolution(), [&] { impresora.newPage(); });
    // A failing end() returns false without setting *error.
    return painter.end();
}

} // namespace

bool ImpresoraQt::HayImpresora() const
{
    return m_impresora || !QPrinterInfo::defaultPrinter().isNull();
}

bool ImpresoraQt::Imprime(const ImpresionDocumento& impresion, QString* error)
{
    if (m_impresora) return ImprimeEn(*m_impresora, impresion, error);
    const QPrinterInfo predeterminada = QPrinterInfo::defaultPrinter();
    if (predeterminada.isNull()) {
        if (error) *error = QStringLiteral("No hay ninguna impresora instalada");
        return false;
    }
    QPrinter impresora(predeterminada, QPrinter::HighResolution);
    return ImprimeEn(impresora, impresion, error);
}

QString ImpresoraQt::Predeterminada()
{
    return QPrinterInfo::defaultPrinter().printerName();
}

} // namespace marbel
