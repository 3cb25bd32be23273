#pragma once
#include <QDateTime>
#include <QString>
#include <memory>

#include "DocumentoSolicitud.h"
#include "GuardadoSolicitud.h"

namespace marbel {

class ImpresionDocumento;
class ImpresoraSistema;

// The printing step of saving an application, on the document just saved (its form fields and
// courses are in): the first page's barcode in the first cell of the document's second table; the
// documents, 35 rows a page; the Vacantes and Resultas page by page, each page's table followed by
// its barcode; the continuation markers removed; and the document sent to print.
//
// Barcode texts start with the application's key and the printing date and time. A draft copy
// ("BORRADOR", typed by the save) carries no barcode: the pictures are made and deleted, never
// inserted.
//
// Where it goes: the system's default printer, or, when the system has none or a PDF file was
// asked for, a PDF file; the caller is told which file. The printed document stays open until
// CierraImpresion (the form's timer), as the word processor that printed it would.
class ImpresionSolicitud
{
public:
    // Picture sizes in twips (1/1440 inch), before the height's × 1.3.
    static constexpr int16_t kAnchoCodigo = 6000;
    static constexpr int16_t kAltoPrimeraPagina = 2000;
    static constexpr int16_t kAltoPaginaPlazas = 900;
    // Courses and documents: rows a page.
    static constexpr int kFilasPorPaginaCursos = 35;

    ImpresionSolicitud();
    ~ImpresionSolicitud();
    ImpresionSolicitud(const ImpresionSolicitud&) = delete;
    ImpresionSolicitud& operator=(const ImpresionSolicitud&) = delete;

    // Adds to the document what only the printed copy has (everything but sending it). `momento`
    // is the printing date and time of the barcode texts. False, with `error`, when a barcode of a
    // copy that is not a draft cannot be made: without it the office could not read the page.
    static bool ComponePaginas(DocumentoSolicitud& documento, const RegistroSolicitud& registro,
                               const ParametrosGuardado& parametros, const QDateTime& momento,
                               ProgresoGeneral& progreso, QString& error);

    // The PDF file that printing writes instead of using a printer; "" (the default): the
    // system's default printer, or, when it has none, a PDF beside the application's files.
    void FijaSalidaPdf(const QString& ruta) { m_salidaPdf = ruta; }
    // The system's printer; without one (the support tool, tests) printing writes a PDF file as
    // on a system without printers.
    void FijaImpresora(ImpresoraSistema* impresora) { m_impresora = impresora; }
    const QString& SalidaPdf() const { return m_salidaPdf; }
    // The PDF file where the last print went; "" when it went to a printer.
    const QString& UltimoPdf() const { return m_ultimoPdf; }

    // Composes the pages and sends them. True when sent; `error` then says where the PDF file is
    // when one was written, and otherwise why nothing was printed.
    bool Imprime(DocumentoSolicitud& documento, const RegistroSolicitud& registro,
                 const ParametrosGuardado& parametros, ProgresoGeneral& progreso, QString& error);

    bool HayImpresionAbierta() const;
    void CierraImpresion();

    // The PDF beside the application's files: its stem and ".pdf".
    static QString RutaPdfJuntoASolicitud(const ParametrosGuardado& parametros);

private:
    QString m_salidaPdf;
    QString m_ultimoPdf;
    ImpresoraSistema* m_impresora = nullptr;
    std::unique_ptr<ImpresionDocumento> m_abierta;
};

} // namespace marbel
