#pragma once
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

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

    // A page of a list as printed: its table in the document, and whether its barcode follows it.
    struct HojaLista
    {
        ListaSolicitud lista;
        int pagina = 0; // of the list, from 1
        int tabla = 0;
        bool conCodigo = false;
    };

    ImpresionSolicitud();
    ~ImpresionSolicitud();
    ImpresionSolicitud(const ImpresionSolicitud&) = delete;
    ImpresionSolicitud& operator=(const ImpresionSolicitud&) = delete;

    // Adds to the document what only the printed copy has (everything but sending it). `momento`
    // is the printing date and time of the barcode texts. False, with `error`, when a barcode of a
    // copy that is not a draft cannot be made: without it the office could not read the page.
    // `hojas`, when given, receives the pages of the four lists.
    static bool ComponePaginas(DocumentoSolicitud& documento, const RegistroSolicitud& registro,
                               const ParametrosGuardado& parametros, const QDateTime& momento,
                               ProgresoGeneral& progreso, QString& error, std::vector<HojaLista>* hojas = nullptr);

    // The first page of a list (in `hojas`) whose rows, or rows and barcode, the layout put on
    // more than one sheet, as a sentence for the user; "" when each is on one.
    static QString HojaPartida(const ImpresionDocumento& impresion, const std::vector<HojaLista>& hojas);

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

    // The most posts a page of Vacantes or Resultas may hold in the template at `plantilla`: every
    // page, its rows at their tallest, fits one sheet with its barcode, the list's first page
    // under its title as well as a continuation. 0 when the template has neither list (or no row
    // fits); -1, with `error`, when it cannot be read. Measured once per template while the program
    // runs. `porHoja`, when given, is tried first: when it fits, the answer may be any value from
    // it up to the most.
    static int PlazasPorHojaMaximas(const QString& plantilla, VarianteWord variante, QString* error = nullptr,
                                    int porHoja = 0);
    // Why the printed pages of the program's template (conf.xml's visible pages, the engine's
    // variant) cannot take `porHoja` posts each, naming the largest value that fits; "" when they
    // can (or when there is no such template to measure).
    static QString MotivoPlazasPorHoja(const QString& carpetaPrograma, const QString& rutaFicheros, int porHoja);
    // No sheet holds more rows than this.
    static constexpr int kMaxPlazasPorHoja = 100;

    // The PDF beside the application's files: its stem and ".pdf".
    static QString RutaPdfJuntoASolicitud(const ParametrosGuardado& parametros);

private:
    QString m_salidaPdf;
    QString m_ultimoPdf;
    ImpresoraSistema* m_impresora = nullptr;
    std::unique_ptr<ImpresionDocumento> m_abierta;
};

} // namespace marbel
