#pragma once
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "CaminoDocumento.h"

namespace marbel::documento {

// One table of the body, known by its number: tables are numbered from 1 in document order, and
// only those outside other tables count. For a number the document lacks the table does not
// exist: readings give 0 (or nothing) and changes false. Rows and columns count from 1; a row's
// column counts its cells (after merges), a grid column its widths.
class TablaWord
{
public:
    TablaWord(Documento& doc, int numero);

    static int Cuenta(const Documento& doc);
    // The number of the table at `tabla`: 0 for one inside another table.
    static int NumeroDe(const Documento& doc, const Camino& tabla);

    bool Existe() const { return m_tabla != nullptr; }
    const Camino& Ruta() const { return m_ruta; } // empty when it does not exist
    int Filas() const;
    int Columnas() const;
    int Celdas(int fila) const;
    Celda* CeldaEn(int fila, int columna) const; // nothing when there is no such cell
    std::optional<QString> TextoCelda(int fila, int columna) const;
    // A row like the last one (cells, widths, height, paragraph format), empty, at the end.
    bool AnadeFila();
    double AnchoColumna(int columna) const;
    bool FijaAnchoColumna(int columna, double puntos);
    double AltoFila(int fila) const; // 0: as high as its content
    bool FijaAltoFila(int fila, double puntos, bool exacto);
    bool Bordes() const;
    bool FijaBordes(bool bordes);

    // A run (a picture) at the end of the cell's text, in the format of the text it follows.
    bool AnadeAlFinalDeCelda(int fila, int columna, Tramo tramo);
    // The run in a paragraph of its own right below the table, before whatever follows it. The new
    // paragraph is the one that follows cut at its start: it takes that paragraph's alignment and
    // mark format, and the bookmarks at its very start. Returns the new paragraph's place.
    std::optional<Camino> AnadeParrafoDetras(Tramo tramo);

    // --- Building tables and cells --------------------------------------------------------------
    // `filas` × `columnas` empty cells that share `ancho`, with borders; their paragraphs take the
    // mark format `marca`.
    static std::unique_ptr<Tabla> Nueva(int filas, int columnas, double ancho, const Formato& marca);
    static Celda CeldaVacia(const Formato& marca);
    // Leaves one paragraph, holding only the bookmarks it had.
    static void VaciaCelda(Celda& c);
    // Merges cells (row, cell, from 0, row by row) into the first one, keeping their texts: across
    // within each row, then down into the first row's. Returns where the merged cell is.
    static std::pair<int, int> Combina(Tabla& t, const std::vector<std::pair<int, int>>& celdas);

private:
    Documento* m_doc;
    Camino m_ruta;
    Tabla* m_tabla = nullptr;
};

} // namespace marbel::documento
