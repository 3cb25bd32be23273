#pragma once
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "HojaCodigoBarras.h"

namespace marbel {

// Where something was read: a page of a file (from 1; 0 for the file as a whole).
struct OrigenLectura
{
    QString fichero;
    int pagina = 0;

    // "solicitud.pdf, página 3" or "solicitud.pdf".
    QString Texto() const;
};

// Something the office must know before it trusts what was read.
struct ProblemaLectura
{
    OrigenLectura origen; // an empty file name for a problem of an application as a whole
    QString texto;

    // The whole line: where, then what.
    QString Linea() const;
};

// A barcode read on a page.
struct HojaLeida
{
    HojaCodigoBarras hoja;
    OrigenLectura origen;
    QByteArray texto;
};

// One printed application put together again from its pages.
struct SolicitudLeida
{
    QString clave;
    QString fecha;
    QString hora;
    // Its pages: the first page, then Vacantes and Resultas in order of number.
    QList<HojaLeida> hojas;
    // The 38 fields of the first page, the substitutions undone where they can be; empty when the
    // first page is missing.
    QStringList campos;
    // The choices, page by page in order, each with the page it is on.
    struct Plaza
    {
        int orden = 0;
        QString codigo;
        QString hoja; // "V001"
    };
    QList<Plaza> vacantes;
    QList<Plaza> resultas;
    // What is wrong with it (also among the reader's problems).
    QStringList problemas;
};

struct LecturaPaginaPDF417;

// How far the reading of a batch has gone, told after each page.
struct ProgresoLectura
{
    int paginasLeidas = 0;
    int paginas = 0; // of every file of the batch that opened
    int solicitudes = 0; // applications (key and printing time) found so far
};

// Reads printed applications back from their barcodes: scanned or printed pages, in PDF files or
// pictures, in any order and mixed, several applications in one batch. Each page's symbols are
// found and read (LeeCodigosPDF417Escaneados), their texts taken apart (InterpretaCodigoBarras),
// and the pages put together by application key and printing time. Then what an office needs
// before it trusts a scan is checked: every page of an application shares its key and printing
// time; the first page is there, once, with 38 fields that match the key; the pages of Vacantes
// and of Resultas run from 001 with no gap or repeat, each ending with "F", and their orders follow
// on from page to page.
class LectorSolicitudes
{
public:
    // Reads every page of a file. What cannot be read is noted as a problem of the file or the
    // page: a file that does not open, a page that does not render, a symbol seen but not read,
    // a barcode that is not an application's. Pages and files without barcodes are normal (the
    // pages of courses), unless no file of the batch has any.
    void LeeFichero(const QString& ruta);

    // Reads every page of every file, as LeeFichero does one after another, with `hilos` pages
    // read at once (0: one per processor core). Each thread renders and reads one page at a time,
    // so memory holds a few pages whatever the batch's length; what was read is taken in the order
    // of the files and their pages, as if read one by one. `aviso`, when given, is called (on the
    // calling thread) after each page.
    void LeeFicheros(const QStringList& rutas, int hilos = 0,
                     const std::function<void(const ProgresoLectura&)>& aviso = {});

    // Reads the barcodes of one page already in memory (a scan that never was a file), as
    // LeeFichero does each page. Returns how many symbols stand on it, read or not.
    int LeePagina(const OrigenLectura& origen, const QImage& pagina);

    // A barcode text read at `origen`, as LeePagina adds each one.
    void AgregaCodigo(const OrigenLectura& origen, const QByteArray& texto);
    // A problem noted at `origen`.
    void AgregaProblema(const OrigenLectura& origen, const QString& texto);

    // The applications, in the order their first page read appeared, each checked; the problems
    // of the files first, then those of each application.
    QList<SolicitudLeida> Solicitudes() const;
    QList<ProblemaLectura> Problemas() const;
    // The problems of reading alone (files, pages and barcode texts), before any application is
    // checked: what belongs to the page that caused it whatever else is read with it.
    QList<ProblemaLectura> ProblemasLectura() const;
    // Every barcode read, in the order read, whether its text is whole or not.
    const QList<HojaLeida>& Hojas() const { return m_hojas; }

private:
    void Agrupa() const;
    // What was read on a page: its symbols, or the reason it could not be read.
    int AgregaLectura(const OrigenLectura& origen, const LecturaPaginaPDF417& lectura);

    QList<HojaLeida> m_hojas;
    QList<ProblemaLectura> m_problemasFicheros;
    QStringList m_sinCodigos; // files read whole without a barcode
    int m_simbolos = 0;       // symbols seen on every page read, read or not
    mutable bool m_agrupado = false;
    mutable QList<SolicitudLeida> m_solicitudes;
    mutable QList<ProblemaLectura> m_problemas;
};

} // namespace marbel
