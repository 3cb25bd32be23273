/*
 * Reaches one table of the body by its number and reads or changes it, and builds and merges
 * tables and cells for the rest of the document code. The constructor finds the table once by
 * counting only the body's own blocks, and keeps its pointer and one-element path. Each later call
 * checks that pointer and turns 1-based rows and columns into vector indices, so a missing table
 * or cell gives 0, nothing or false. The static builders work on a Tabla directly with 0-based
 * indices, while AnadeParrafoDetras edits the body blocks around the table.
 */
#include "TablaWord.h"

#include <QStringList>
#include <algorithm>

#include "ParrafoWord.h"

namespace marbel::documento {

// Only top-level blocks are counted, so tables nested in cells never take a number: with tables at
// blocks 0 and 3, numero 2 gives path {3}. For a numero below 1 or past the last table no block
// matches, and m_tabla stays null.
TablaWord::TablaWord(Documento& doc, int numero) : m_doc(&doc)
{
    int n = 0;
    for (size_t i = 0; i < doc.cuerpo.size(); ++i)
        if (doc.cuerpo[i].EsTabla() && ++n == numero) {
            m_ruta = Camino{int(i)};
            m_tabla = doc.cuerpo[i].tabla.get();
            return;
        }
}

int TablaWord::Cuenta(const Documento& doc)
{
    int n = 0;
    for (const Bloque& b : doc.cuerpo)
        if (b.EsTabla()) ++n;
    return n;
}

int TablaWord::NumeroDe(const Documento& doc, const Camino& tabla)
{
    // A path whose length is not one gets 0, since nested tables take no number. Otherwise the
    // tables among blocks 0 through tabla[0] are counted, the table itself included: with tables
    // at blocks 1 and 4, the path {4} gives 2.
    if (tabla.size() != 1) return 0;
    int n = 0;
    for (int i = 0; i <= tabla[0]; ++i)
        if (doc.cuerpo[size_t(i)].EsTabla()) ++n;
    return n;
}

int TablaWord::Filas() const
{
    return m_tabla ? int(m_tabla->filas.size()) : 0;
}

int TablaWord::Columnas() const
{
    return m_tabla ? m_tabla->Columnas() : 0;
}

int TablaWord::Celdas(int fila) const
{
    if (!m_tabla || fila < 1 || fila > int(m_tabla->filas.size())) return 0;
    return int(m_tabla->filas[size_t(fila) - 1].celdas.size());
}

Celda* TablaWord::CeldaEn(int fila, int columna) const
{
    // Celdas already gives 0 for a missing table or a row out of range, so this one check covers
    // all three cases before indexing.
    if (columna < 1 || columna > Celdas(fila)) return nullptr;
    return &m_tabla->filas[size_t(fila) - 1].celdas[size_t(columna) - 1];
}

std::optional<QString> TablaWord::TextoCelda(int fila, int columna) const
{
    Celda* c = CeldaEn(fila, columna);
    if (!c) return std::nullopt;
    QStringList parrafos;
    // Each paragraph's whole text becomes one piece, and the pieces are joined by line feeds:
    // paragraphs "a" and "b" give "a\nb".
    RecorreParrafosCelda(*c, [&](Parrafo& par) { parrafos << TextoEntre(par, 0, par.Longitud()); });
    return parrafos.join(u'\n');
}

bool TablaWord::AnadeFila()
{
    // A table without rows has no last row to copy, so nothing is added.
    if (!m_tabla || m_tabla->filas.empty()) return false;
    const Fila& ultima = m_tabla->filas.back();
    Fila nueva;
    nueva.alto = ultima.alto;
    nueva.regla = ultima.regla;
    for (const Celda& c : ultima.celdas) {
        // Only each cell's span is copied; its fusion is left at Celda's default, so the new row
        // is not part of a vertical merge.
        Celda n;
        n.columnas = c.columnas;
        // The new cell is typed in as the one above was: its paragraph's format and first run's.
        const Parrafo* modelo = nullptr;
        for (const Bloque& b : c.bloques)
            if (!b.EsTabla()) {
                modelo = &b.parrafo;
                break;
            }
        Parrafo par;
        if (modelo) {
            par = ParrafoVacioComo(*modelo);
            // The first run with text gives the mark format, so typing into the new cell continues
            // in that run's format. A cell whose blocks are all tables gets a default paragraph.
            for (const Tramo& tr : modelo->tramos)
                if (tr.Longitud() > 0) {
                    par.formatoMarca = tr.formato;
                    break;
                }
        }
        n.bloques.emplace_back(std::move(par));
        nueva.celdas.push_back(std::move(n));
    }
    m_tabla->filas.push_back(std::move(nueva));
    return true;
}

double TablaWord::AnchoColumna(int columna) const
{
    if (!m_tabla || columna < 1 || columna > m_tabla->Columnas()) return 0;
    return m_tabla->anchos[size_t(columna) - 1];
}

bool TablaWord::FijaAnchoColumna(int columna, double puntos)
{
    // A width of zero or less is refused and leaves the column unchanged.
    if (!m_tabla || columna < 1 || columna > m_tabla->Columnas() || puntos <= 0) return false;
    m_tabla->anchos[size_t(columna) - 1] = puntos;
    return true;
}

double TablaWord::AltoFila(int fila) const
{
    if (!m_tabla || fila < 1 || fila > int(m_tabla->filas.size())) return 0;
    const Fila& f = m_tabla->filas[size_t(fila) - 1];
    // An automatic row reads as 0, whatever height it stores.
    return f.regla == Fila::Regla::Automatica ? 0 : f.alto;
}

bool TablaWord::FijaAltoFila(int fila, double puntos, bool exacto)
{
    if (!m_tabla || fila < 1 || fila > int(m_tabla->filas.size())) return false;
    Fila& f = m_tabla->filas[size_t(fila) - 1];
    // Negative heights become 0, and 0 means automatic: 12 with exacto false gives Minima at 12,
    // and -5 gives Automatica at 0.
    f.alto = std::max(0.0, puntos);
    f.regla = f.alto <= 0 ? Fila::Regla::Automatica : exacto ? Fila::Regla::Exacta : Fila::Regla::Minima;
    return true;
}

bool TablaWord::Bordes() const
{
    return m_tabla && m_tabla->bordes;
}

bool TablaWord::FijaBordes(bool bordes)
{
    if (!m_tabla) return false;
    m_tabla->bordes = bordes;
    return true;
}

bool TablaWord::AnadeAlFinalDeCelda(int fila, int columna, Tramo tramo)
{
    Celda* c = CeldaEn(fila, columna);
    if (!c) return false;
    // A cell ends with a paragraph; one read from elsewhere may not.
    if (c->bloques.empty() || c->bloques.back().EsTabla()) c->bloques.emplace_back(Parrafo{});
    Parrafo& p = c->bloques.back().parrafo;
    const int fin = p.Longitud();
    tramo.formato = FormatoEn(p, fin, fin);
    InsertaTramo(p, fin, std::move(tramo));
    return true;
}

std::optional<Camino> TablaWord::AnadeParrafoDetras(Tramo tramo)
{
    if (!m_tabla) return std::nullopt;
    auto& cuerpo = m_doc->cuerpo;
    // i is the block right after the table; each insertion below moves every later body block one
    // down, so paths taken to them before this call point one block early.
    const size_t i = size_t(m_ruta[0]) + 1;
    if (i < cuerpo.size() && !cuerpo[i].EsTabla()) {
        // As a line break typed at the start of the paragraph below would leave it.
        Parrafo resto = CortaEn(cuerpo[i].parrafo, 0);
        // Block i keeps the empty head of the cut, and the paragraph's text moves to a new block
        // below it; the run then goes at position 0 of block i.
        cuerpo.insert(cuerpo.begin() + qsizetype(i) + 1, Bloque(std::move(resto)));
    } else {
        cuerpo.insert(cuerpo.begin() + qsizetype(i), Bloque(Parrafo{}));
    }
    Parrafo& p = cuerpo[i].parrafo;
    tramo.formato = FormatoEn(p, 0, 0);
    InsertaTramo(p, 0, std::move(tramo));
    return Camino{int(i)};
}

std::unique_ptr<Tabla> TablaWord::Nueva(int filas, int columnas, double ancho, const Formato& marca)
{
    auto tabla = std::make_unique<Tabla>();
    // The width is shared evenly: ancho 450 over 3 columns gives widths of 150 each.
    tabla->anchos.assign(size_t(columnas), ancho / columnas);
    for (int f = 0; f < filas; ++f) {
        Fila fila;
        for (int c = 0; c < columnas; ++c)
            fila.celdas.push_back(CeldaVacia(marca));
        tabla->filas.push_back(std::move(fila));
    }
    return tabla;
}

Celda TablaWord::CeldaVacia(const Formato& marca)
{
    Celda c;
    Parrafo p;
    p.formatoMarca = marca;
    c.bloques.emplace_back(std::move(p));
    return c;
}

void TablaWord::VaciaCelda(Celda& c)
{
    // A cell that is empty or starts with a table gets a paragraph in front, so resize(1) always
    // keeps a paragraph; then only its bookmark runs stay.
    if (c.bloques.empty() || c.bloques.front().EsTabla())
        c.bloques.insert(c.bloques.begin(), Bloque(Parrafo{}));
    c.bloques.resize(1);
    Parrafo& p = c.bloques.front().parrafo;
    std::erase_if(p.tramos, [](const Tramo& t) { return !t.EsMarcador(); });
}

std::pair<int, int> TablaWord::Combina(Tabla& t, const std::vector<std::pair<int, int>>& celdas)
{
    // celdas must be ordered row by row and, within a row, by ascending cell index: front gives
    // the first row, back the last, and the erase loop relies on that order.
    const int f0 = celdas.front().first, f1 = celdas.back().first;
    // The first cell takes the others' paragraphs (empty ones left out).
    const auto pasaContenido = [](Celda& destino, Celda& origen) {
        const bool vacia = origen.bloques.size() == 1 && !origen.bloques[0].EsTabla() &&
                           origen.bloques[0].parrafo.Longitud() == 0;
        // A source holding only one empty paragraph gives nothing. An empty destination is
        // replaced rather than kept as a blank first line, and a moved table at the end gets a
        // paragraph after it.
        if (vacia) return;
        const bool destinoVacio = destino.bloques.size() == 1 && !destino.bloques[0].EsTabla() &&
                                  destino.bloques[0].parrafo.Longitud() == 0;
        if (destinoVacio) destino.bloques.clear();
        for (Bloque& b : origen.bloques)
            destino.bloques.push_back(std::move(b));
        if (destino.bloques.back().EsTabla()) destino.bloques.emplace_back(Parrafo{});
    };
    int primeraCelda = 0;
    for (int f = f0; f <= f1; ++f) {
        std::vector<int> enFila;
        for (const auto& [fila, c] : celdas)
            if (fila == f) enFila.push_back(c);
        if (enFila.empty()) continue;
        auto& cs = t.filas[size_t(f)].celdas;
        Celda& primera = cs[size_t(enFila.front())];
        for (size_t k = 1; k < enFila.size(); ++k) {
            Celda& otra = cs[size_t(enFila[k])];
            primera.columnas += otra.columnas;
            pasaContenido(primera, otra);
        }
        // Erasing from the last index down keeps the lower indices still to be erased valid.
        for (size_t k = enFila.size(); k-- > 1;)
            cs.erase(cs.begin() + enFila[k]);
        // Worked: cells (0,1),(0,2),(1,1),(1,2). Row 0 merges into cell 1, which spans 2 and is
        // marked Inicio. Row 1 is merged the same way, then its content moves up into (0,1), and
        // it is emptied and marked Continua. The result is {0,1}.
        if (f == f0) {
            primeraCelda = enFila.front();
            if (f1 > f0) primera.fusion = Celda::Fusion::Inicio;
        } else {
            pasaContenido(t.filas[size_t(f0)].celdas[size_t(primeraCelda)], primera);
            VaciaCelda(primera);
            primera.fusion = Celda::Fusion::Continua;
        }
    }
    return {f0, primeraCelda};
}

} // namespace marbel::documento
