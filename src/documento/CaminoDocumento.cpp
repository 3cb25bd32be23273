/*
 * Walks paragraphs depth-first, into table cells, and keeps `ruta` as the Camino of the paragraph
 * being visited. The index of a block is pushed before it is visited; row and cell are pushed
 * around each nested call.
 */
#include "CaminoDocumento.h"

namespace marbel::documento {

bool RecorreParrafos(std::vector<Bloque>& bloques, Camino& ruta,
                     const std::function<bool(const Camino&, Parrafo&)>& f)
{
    for (size_t i = 0; i < bloques.size(); ++i) {
        ruta.push_back(int(i));
        Bloque& b = bloques[i];
        if (b.EsTabla()) {
            for (size_t fi = 0; fi < b.tabla->filas.size(); ++fi)
                for (size_t c = 0; c < b.tabla->filas[fi].celdas.size(); ++c) {
                    ruta.push_back(int(fi));
                    ruta.push_back(int(c));
                    const bool fin = RecorreParrafos(b.tabla->filas[fi].celdas[c].bloques, ruta, f);
                    // Drops the row and cell again; the nested call has already popped its own
                    // block index.
                    ruta.resize(ruta.size() - 2);
                    if (fin) return true;
                }
        } else if (f(ruta, b.parrafo)) {
            return true;
        }
        // Popped only when the walk goes on; on an early stop `ruta` is left holding the path of
        // the paragraph found.
        ruta.pop_back();
    }
    return false;
}

void RecorreParrafosCelda(Celda& c, const std::function<void(Parrafo&)>& f)
{
    Camino r;
    // The callback always returns false, so every paragraph in the cell is visited; the paths,
    // which start at the cell, are thrown away.
    RecorreParrafos(c.bloques, r, [&](const Camino&, Parrafo& p) {
        f(p);
        return false;
    });
}

} // namespace marbel::documento
