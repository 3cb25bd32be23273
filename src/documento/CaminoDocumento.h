#pragma once
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

#include "DocumentoModelo.h"

// Places in the document model and walks over it, for the word-processor layer (DocumentoWord,
// SeleccionWord, TablaWord).
namespace marbel::documento {

// A place in the document: the index of a body block, then, for a block inside a table, the
// row, the cell and the block's index in that cell, and so on down.
using Camino = std::vector<int>;

// The blocks that hold the block at `r`, and that block as a paragraph or a table. Inline: every
// edit and move goes through them.
inline std::vector<Bloque>& Contenedor(Documento& doc, const Camino& r)
{
    std::vector<Bloque>* c = &doc.cuerpo;
    for (size_t i = 0; i + 3 < r.size(); i += 3) {
        Tabla& t = *(*c)[size_t(r[i])].tabla;
        c = &t.filas[size_t(r[i + 1])].celdas[size_t(r[i + 2])].bloques;
    }
    return *c;
}
inline Bloque& BloqueEn(Documento& doc, const Camino& r)
{
    return Contenedor(doc, r)[size_t(r.back())];
}
inline Parrafo& ParrafoEn(Documento& doc, const Camino& r)
{
    return BloqueEn(doc, r).parrafo;
}
inline Tabla& TablaEn(Documento& doc, const Camino& r)
{
    return *BloqueEn(doc, r).tabla;
}
// The path with more steps at its end.
inline Camino Con(Camino r, std::initializer_list<int> mas)
{
    r.insert(r.end(), mas);
    return r;
}

// Grid column where a row's cell starts, and the cell over a grid column.
inline int ColumnaDe(const Tabla& t, int fila, int celda)
{
    int g = 0;
    const auto& cs = t.filas[size_t(fila)].celdas;
    for (int i = 0; i < celda && i < int(cs.size()); ++i)
        g += cs[size_t(i)].columnas;
    return g;
}
inline int CeldaEnColumna(const Tabla& t, int fila, int columna)
{
    const auto& cs = t.filas[size_t(fila)].celdas;
    int g = 0;
    for (int i = 0; i < int(cs.size()); ++i) {
        g += cs[size_t(i)].columnas;
        if (columna < g) return i;
    }
    return std::max(0, int(cs.size()) - 1);
}

// Calls `f` on every paragraph in document order, with its place; stops when `f` returns true.
bool RecorreParrafos(std::vector<Bloque>& bloques, Camino& ruta,
                     const std::function<bool(const Camino&, Parrafo&)>& f);
void RecorreParrafosCelda(Celda& c, const std::function<void(Parrafo&)>& f);

} // namespace marbel::documento
