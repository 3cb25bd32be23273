#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "CaminoDocumento.h"

namespace marbel::documento {

// The selection on a document, and what is done at it: typing, moving, formatting, finding.
// It is either a stretch of one paragraph (empty: an insertion point) or a block of table cells
// (the anchor cell and the active one). Typing replaces it and leaves an insertion point after the
// typed text. DocumentoWord says what each operation does; a second one on the same document
// works as a range that leaves the first where it was.
//
// It holds places in the document by path: whoever changes the document elsewhere keeps it on its
// content (TrasInsertarBloque, PonDondeSi).
class SeleccionWord
{
public:
    explicit SeleccionWord(Documento& doc) : m_doc(&doc) {}

    // An insertion point at the start of the body's first block, taken as a paragraph: for a
    // document just emptied.
    void Reinicia() { m_sel = Estado{}; }
    void PuntoEn(Camino r, int pos); // by value: callers pass the selection's own path
    void TramoEn(const Camino& r, int inicio, int fin);
    void CeldasEn(Camino tabla, int fila0, int celda0, int fila1, int celda1);

    bool EsCeldas() const { return m_sel.celdas; }
    const Camino& Ruta() const { return m_sel.ruta; } // the paragraph, or the table of the cells
    int Inicio() const { return m_sel.inicio; }
    int Fin() const { return m_sel.fin; }
    Parrafo& ParrafoSel() { return ParrafoEn(*m_doc, m_sel.ruta); }

    // --- Typing -----------------------------------------------------------------------------------
    void EscribeTexto(const QString& texto);
    // Replaces the selection with a run (a field, a picture); the insertion point follows it.
    void InsertaObjeto(Tramo t);
    // A bookmark around the selection (the document has none of that name left).
    void InsertaMarcador(const QString& nombre);
    // A table of `filas` × `columnas` in place of the selection; its place, or nothing where it
    // would nest deeper than TablasAnidadasMaximas.
    std::optional<Camino> AnadeTabla(int filas, int columnas);
    // Merges the selected block of cells; false when the selection is not one.
    bool CombinaCeldas();

    // --- Moving -----------------------------------------------------------------------------------
    void Contrae(bool alFinal);
    int MueveArriba(int veces, bool extiende);
    int MueveAbajo(int veces, bool extiende);
    int MueveCeldas(int veces, bool extiende);
    int MueveCaracteres(int veces, bool extiende);
    void IrAlInicio();
    void IrAlFinal();
    bool SeleccionaCelda(const Camino& tabla, int fila, int columna); // from 0
    bool SeleccionaTabla(const Camino& tabla);
    bool Busca(const QString& texto);
    // The table the selection is in, by its path (for a table inside a cell, the outermost one).
    std::optional<Camino> TablaExterior() const;

    // --- Reading and format -----------------------------------------------------------------------
    QString Texto();
    void AplicaFormato(const std::function<void(Formato&)>& cambia);
    void FijaAlineacion(Alineacion alineacion);

    // --- Kept on its content while the document changes elsewhere ---------------------------------
    // The offsets may point past a paragraph that a replacement shortened.
    void AjustaSeleccion();
    // A block was inserted at `bloque`: the blocks from there on in its container moved one down.
    void TrasInsertarBloque(const Camino& bloque);
    // Takes the other selection's place when this one is inside `prefijo` (a cell about to lose its
    // content: table path, row, cell).
    void PonDondeSi(const Camino& prefijo, const SeleccionWord& otra);

private:
    struct Estado
    {
        bool celdas = false;
        Camino ruta{0}; // paragraph, or table for a block of cells
        int inicio = 0, fin = 0;
        int fila0 = 0, celda0 = 0, fila1 = 0, celda1 = 0; // anchor and active cell
        std::optional<Formato> pendiente;
        bool trasMarcadores = false; // a bookmark was just put at the insertion point
    };

    Tabla& TablaSel() { return TablaEn(*m_doc, m_sel.ruta); }
    std::optional<Camino> PrimerParrafo(const Camino& bloque);
    std::optional<Camino> UltimoParrafo(const Camino& bloque);
    std::optional<Camino> DespuesDe(const Camino& bloque, bool enOrden = false);
    std::optional<Camino> AntesDe(const Camino& bloque);
    bool CeldaActual(Camino& tabla, int& fila, int& celda) const;
    std::vector<std::pair<int, int>> CeldasSeleccionadas();
    void ATexto();
    void DivideParrafo(int pos);

    Documento* m_doc;
    Estado m_sel;
};

} // namespace marbel::documento
