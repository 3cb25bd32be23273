#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "DocumentoWord.h"

namespace marbel {

// The two ways of filling an application document: the older one for word-processor versions 8
// and below, the newer one above. They differ in the template, in how a list continues on a new
// page (at the template's marker, or below the table), and in how form fields are written.
enum class VarianteWord
{
    W97,
    WXP,
};

VarianteWord VarianteDe(const QString& versionWord);
// "PlantillaW97.dot" or "PlantillaWXP.dot".
QString NombrePlantilla(VarianteWord variante);

// The four lists of an application as the document holds them.
enum class ListaSolicitud
{
    Cursos,
    Documentos,
    Vacantes,
    Resultas,
};

// What the template holds for a list: the bookmark in its table's heading by which the table is
// found (table numbers change with the pages a template leaves out), and the marker text where
// the older variant starts a continuation table.
struct DatosListaDocumento
{
    QString marcadorTabla;
    QString marca;
};
const DatosListaDocumento& DatosLista(ListaSolicitud lista);

// An application document being filled: finds its list tables and grows them page by page.
//
// A list table of a template ends with one empty row, where the list's first row goes; each row
// after it adds a row like it. A continuation table starts on a new page with a heading row in
// bold, the previous table's column widths, borders, letter and row height, and one empty row.
class DocumentoSolicitud
{
public:
    // A row of a list is at most two lines of its letter tall, so that a sheet holds a known number
    // of rows: a text that would take more (or split a word between lines) is typed in a smaller
    // letter, down to kTamanoMinimo points (smaller only for a word wider than its column).
    static constexpr int kLineasPorFila = 2;
    static constexpr double kTamanoMinimo = 4;

    DocumentoSolicitud(DocumentoWord& doc, VarianteWord variante) : m_doc(doc), m_variante(variante) {}

    DocumentoWord& Documento() { return m_doc; }
    VarianteWord Variante() const { return m_variante; }

    // The number of the list's table in the template, 0 when the template lacks it (its page is
    // hidden).
    int Tabla(ListaSolicitud lista);
    // Types the values into the cells of a row, from its first cell, each in the row's letter or
    // in the smaller one it needs to fit two lines of it.
    void EscribeFila(int tabla, int fila, const QStringList& valores);
    // Starts the continuation of `tabla` on a new page and returns the new table's number: the
    // older variant at the list's marker (below the table when the template lacks it), the newer
    // one right below the table.
    int AnadeContinuacion(int tabla, ListaSolicitud lista, const QStringList& cabeceras);

private:
    // The letter size `texto` needs in a column `ancho` points wide; 0 when the row's own does.
    double TamanoEnFila(const QString& texto, double ancho);

    DocumentoWord& m_doc;
    VarianteWord m_variante;
    int m_tablaMedida = 0; // the table the row's letter and widths below are of
    documento::Formato m_formatoFila;
    bool m_bordesFila = true;
    QList<double> m_anchos;
    QHash<QString, double> m_tamanos;
};

// Writes a list's rows into its table, one after another, and goes on in continuation tables.
class EscritorLista
{
public:
    EscritorLista(DocumentoSolicitud& doc, ListaSolicitud lista, QStringList cabecerasContinuacion);

    // Whether the template has the list's table at all.
    bool Disponible() const { return m_tabla > 0; }
    int TablaActual() const { return m_tabla; }
    // The next row of the current table.
    void Escribe(const QStringList& valores);
    // Rows written from here on go into a new table on the next page.
    void NuevaPagina();

private:
    DocumentoSolicitud& m_doc;
    ListaSolicitud m_lista;
    QStringList m_cabeceras;
    int m_tabla = 0;
    bool m_primeraFila = true; // the table's empty row is still free
};

} // namespace marbel
