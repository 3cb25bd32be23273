/*
 * Keeps an editable word-processing document in memory as a tree of blocks, where a block is a
 * paragraph of runs or a table whose cells hold further blocks, together with one selection that
 * is either a stretch of a single paragraph or a rectangle of cells. A path of integers addresses
 * any block, and free helpers split, cut, delete and merge runs by character position. The private
 * Impl owns the model, the file path and the selection; public editing calls turn a cell selection
 * into a text point where they need one, change the runs, then rebuild the selection with PuntoEn
 * or CeldasEn.
 */
#include "DocumentoWord.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <functional>

#include "DocumentoOoxml.h"
#include "FicheroSeguro.h"

namespace marbel {

using namespace documento;

namespace {

// A place in the document: the index of a body block, then, for a block inside a table, the
// row, the cell and the block's index in that cell, and so on down.
using Camino = std::vector<int>;

constexpr char16_t Objeto = 0xFFFC; // a field or a picture in a paragraph's searchable text

bool MismoNombre(const QString& a, const QString& b)
{
    // Field and bookmark lookups compare names this way, so "Nombre" and "NOMBRE" name the same
    // one.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::vector<Bloque>& Contenedor(Documento& doc, const Camino& r)
{
    // Walks the path three steps at a time (table block, row, cell) while a final index remains,
    // and returns the list that final index points into. Example: {2, 1, 0, 3} gives the blocks of
    // row 1, cell 0 of the table at body block 2, and {5} gives the body itself. Every step before
    // the last must name a table; no index is checked.
    std::vector<Bloque>* c = &doc.cuerpo;
    for (size_t i = 0; i + 3 < r.size(); i += 3) {
        Tabla& t = *(*c)[size_t(r[i])].tabla;
        c = &t.filas[size_t(r[i + 1])].celdas[size_t(r[i + 2])].bloques;
    }
    return *c;
}
Bloque& BloqueEn(Documento& doc, const Camino& r)
{
    return Contenedor(doc, r)[size_t(r.back())];
}
Parrafo& ParrafoEn(Documento& doc, const Camino& r)
{
    // Hands back the block's paragraph member without checking that the block is not a table, so
    // callers must pass a paragraph path.
    return BloqueEn(doc, r).parrafo;
}
Tabla& TablaEn(Documento& doc, const Camino& r)
{
    return *BloqueEn(doc, r).tabla;
}
Camino Con(Camino r, std::initializer_list<int> mas)
{
    // Appends steps to a copy: Con({2}, {0, 0, 0}) gives {2, 0, 0, 0}, the first block of the
    // first cell of the table at body block 2.
    r.insert(r.end(), mas);
    return r;
}

// Grid column where a row's cell starts, and the cell over a grid column.
int ColumnaDe(const Tabla& t, int fila, int celda)
{
    // Adds up the grid spans of the cells before `celda`: with spans {2, 1, 3}, cell 2 starts at
    // grid column 3.
    int g = 0;
    const auto& cs = t.filas[size_t(fila)].celdas;
    for (int i = 0; i < celda && i < int(cs.size()); ++i)
        g += cs[size_t(i)].columnas;
    return g;
}
int CeldaEnColumna(const Tabla& t, int fila, int columna)
{
    // Returns the first cell whose running span sum passes `columna`: with spans {2, 1, 3}, column
    // 2 gives cell 1 and column 4 gives cell 2. A column past the row's end gives the last cell,
    // and an empty row gives 0.
    const auto& cs = t.filas[size_t(fila)].celdas;
    int g = 0;
    for (int i = 0; i < int(cs.size()); ++i) {
        g += cs[size_t(i)].columnas;
        if (columna < g) return i;
    }
    return std::max(0, int(cs.size()) - 1);
}

// --- Positions in a paragraph -------------------------------------------------------------------

// Makes a run boundary at `pos` (splitting a text run).
void DivideEn(Parrafo& p, int pos)
{
    // Accumulates run starts in `a` and splits only a run that `pos` falls strictly inside, so a
    // position on a run boundary, a zero-length run or a run of length one is never split.
    // Example: runs "abc" and "de" with pos 4 split "de" into "d" and "e", both keeping the same
    // format.
    int a = 0;
    for (size_t i = 0; i < p.tramos.size(); ++i) {
        const int largo = p.tramos[i].Longitud();
        if (a < pos && pos < a + largo) {
            Tramo resto = p.tramos[i];
            resto.texto = p.tramos[i].texto.mid(pos - a);
            p.tramos[i].texto.truncate(pos - a);
            p.tramos.insert(p.tramos.begin() + qsizetype(i) + 1, std::move(resto));
            return;
        }
        a += largo;
        // Being past `pos` without a split means it already sat on a boundary, so the remaining
        // runs need no look.
        if (a > pos) return;
    }
}

// Where new content at `pos` goes among the runs: after the bookmarks that start there and before
// those that end there, so that typing into an empty bookmark fills it.
size_t IndiceInsercion(Parrafo& p, int pos)
{
    // Skips runs that end before `pos` and non-empty runs that end exactly at it, so `i` stops at
    // the first zero-length run sitting at `pos` or at the first run reaching past it.
    DivideEn(p, pos);
    int a = 0;
    size_t i = 0;
    while (i < p.tramos.size()) {
        const int largo = p.tramos[i].Longitud();
        if (a + largo < pos || (a + largo == pos && largo > 0)) {
            a += largo;
            ++i;
            continue;
        }
        break;
    }
    size_t k = i;
    // Then steps over the marker runs there, ending just after the last bookmark start. Example
    // with zero-length markers: "ab", start X, end X, "cd" and pos 2 give index 2, between the
    // start and end of X.
    for (size_t j = i; j < p.tramos.size() && p.tramos[j].EsMarcador(); ++j)
        if (p.tramos[j].tipo == Tramo::Tipo::InicioMarcador) k = j + 1;
    return k;
}

// Where a paragraph is cut at `pos`: bookmarks that start or end right there stay above.
size_t IndiceCorte(Parrafo& p, int pos)
{
    // Unlike IndiceInsercion, every run ending at or before `pos`, zero-length ones included,
    // counts as above the cut. With zero-length markers, "ab", start X, end X, "cd" and pos 2 give
    // 3, just before "cd".
    DivideEn(p, pos);
    int a = 0;
    size_t i = 0;
    while (i < p.tramos.size() && a + p.tramos[i].Longitud() <= pos)
        a += p.tramos[i++].Longitud();
    return i;
}

// Joins neighbouring text runs of one format and drops empty ones.
void Normaliza(Parrafo& p)
{
    // Compacts in place with a write index `w`: empty text runs are skipped, a text run whose
    // format equals the previous kept text run's is appended to it, and every other run is moved
    // down. Runs that are not text are never merged, so a bookmark between two equally formatted
    // text runs keeps them apart.
    auto& ts = p.tramos;
    size_t w = 0;
    for (size_t i = 0; i < ts.size(); ++i) {
        if (ts[i].tipo == Tramo::Tipo::Texto && ts[i].texto.isEmpty()) continue;
        if (w > 0 && ts[i].tipo == Tramo::Tipo::Texto && ts[w - 1].tipo == Tramo::Tipo::Texto &&
            ts[w - 1].formato == ts[i].formato) {
            ts[w - 1].texto += ts[i].texto;
            continue;
        }
        if (w != i) ts[w] = std::move(ts[i]);
        ++w;
    }
    ts.resize(w);
}

// Removes the content between two positions; bookmarks stay.
void Borra(Parrafo& p, int inicio, int fin)
{
    // Splits at both ends first so each run lies wholly inside or outside the stretch; a run is
    // dropped only if it has positive length and lies wholly inside, so zero-length runs survive
    // even within the range. Example: "hello" with 1..3 becomes "h" and "lo", which Normaliza
    // joins back into "hlo".
    if (fin <= inicio) return;
    DivideEn(p, inicio);
    DivideEn(p, fin);
    int a = 0;
    std::vector<Tramo> quedan;
    quedan.reserve(p.tramos.size());
    for (Tramo& t : p.tramos) {
        const int largo = t.Longitud();
        if (!(largo > 0 && a >= inicio && a + largo <= fin)) quedan.push_back(std::move(t));
        a += largo;
    }
    p.tramos = std::move(quedan);
    Normaliza(p);
}

// `trasMarcadores`: after every bookmark end and start at `pos` (just after a bookmark was put
// there), instead of inside the bookmarks that start there.
void InsertaTramo(Parrafo& p, int pos, Tramo t, bool trasMarcadores = false)
{
    // The default places the run inside any bookmark starting at `pos`; Normaliza afterwards may
    // merge a new text run into an equally formatted neighbour.
    const size_t k = trasMarcadores ? IndiceCorte(p, pos) : IndiceInsercion(p, pos);
    p.tramos.insert(p.tramos.begin() + qsizetype(k), std::move(t));
    Normaliza(p);
}

void InsertaTextoEn(Parrafo& p, int pos, const QString& texto, const Formato& f, bool trasMarcadores = false)
{
    // Empty text adds nothing, so no empty run is ever inserted this way.
    if (texto.isEmpty()) return;
    Tramo t;
    t.texto = texto;
    t.formato = f;
    InsertaTramo(p, pos, std::move(t), trasMarcadores);
}

// The format that text typed at `inicio` (replacing up to `fin`) takes: that of the first
// character replaced, else of the content before, else after, else the paragraph mark's.
Formato FormatoEn(const Parrafo& p, int inicio, int fin)
{
    // For a non-empty stretch the run holding `inicio` gives the format. Otherwise `antes` ends as
    // the last non-empty run ending at or before `inicio` and `despues` as the first starting at
    // or after it. Example: bold "ab" then plain "cd": a caret at 2 takes bold from "ab", while
    // replacing 2..3 takes plain from "cd".
    int a = 0;
    const Tramo* antes = nullptr;
    const Tramo* despues = nullptr;
    for (const Tramo& t : p.tramos) {
        const int largo = t.Longitud();
        if (largo > 0) {
            if (inicio < fin && a <= inicio && inicio < a + largo) return t.formato;
            if (a + largo <= inicio)
                antes = &t;
            else if (!despues && a >= inicio)
                despues = &t;
        }
        a += largo;
    }
    if (antes) return antes->formato;
    if (despues) return despues->formato;
    return p.formatoMarca;
}

// The searchable text of a paragraph: one character per position.
QString TextoBuscable(const Parrafo& p)
{
    // Text runs give their characters and any other run of length one gives U+FFFC, while
    // zero-length runs give nothing, so an index into this string is a paragraph position usable
    // with Borra and DivideEn, and a search never matches inside a field or picture.
    QString s;
    for (const Tramo& t : p.tramos) {
        if (t.tipo == Tramo::Tipo::Texto)
            s += t.texto;
        else if (t.Longitud() == 1)
            s += QChar(Objeto);
    }
    return s;
}

// Shown text of a stretch: text runs and text fields' results.
QString TextoEntre(const Parrafo& p, int inicio, int fin)
{
    // A text run is clipped to the stretch with mid; a text field whose position lies in the
    // stretch adds its whole result, and check boxes, pictures and zero-length runs add nothing.
    // Example: "hello" at 0 with 1..3 gives mid(1, 2), "el".
    QString s;
    int a = 0;
    for (const Tramo& t : p.tramos) {
        const int largo = t.Longitud();
        if (largo > 0 && a + largo > inicio && a < fin) {
            if (t.tipo == Tramo::Tipo::Texto)
                s += t.texto.mid(std::max(0, inicio - a), fin - std::max(inicio, a));
            else if (t.tipo == Tramo::Tipo::Campo && t.campo.tipo == CampoFormulario::Tipo::Texto)
                s += t.campo.resultado;
        }
        a += largo;
    }
    return s;
}

int PosicionDe(const Parrafo& p, size_t indice)
{
    // Where run `indice` starts: the lengths of the runs before it, so an index past the end gives
    // the paragraph's length.
    int a = 0;
    for (size_t i = 0; i < indice && i < p.tramos.size(); ++i)
        a += p.tramos[i].Longitud();
    return a;
}

Parrafo ParrafoVacioComo(const Parrafo& modelo)
{
    // Keeps alignment and the mark's format but no runs, so a split-off or following paragraph
    // looks like the one it came from.
    Parrafo p;
    p.alineacion = modelo.alineacion;
    p.formatoMarca = modelo.formatoMarca;
    return p;
}

// Calls `f` on every paragraph in document order, with its place; stops when `f` returns true.
bool RecorreParrafos(std::vector<Bloque>& bloques, Camino& ruta,
                     const std::function<bool(const Camino&, Parrafo&)>& f)
{
    // Depth first: `ruta` grows and shrinks in place, so the path handed to `f` is valid only
    // during that call and must be copied to be kept. A table's blocks are reached through row and
    // cell, giving paths such as {1, 0, 2, 0}; tables themselves are never passed to `f`.
    for (size_t i = 0; i < bloques.size(); ++i) {
        ruta.push_back(int(i));
        Bloque& b = bloques[i];
        if (b.EsTabla()) {
            for (size_t fi = 0; fi < b.tabla->filas.size(); ++fi)
                for (size_t c = 0; c < b.tabla->filas[fi].celdas.size(); ++c) {
                    ruta.push_back(int(fi));
                    ruta.push_back(int(c));
                    const bool fin = RecorreParrafos(b.tabla->filas[fi].celdas[c].bloques, ruta, f);
                    // Row and cell are popped before `fin` is tested, but on an early stop the
                    // block indexes pushed above stay behind; callers keep only copies made inside
                    // `f`.
                    ruta.resize(ruta.size() - 2);
                    if (fin) return true;
                }
        } else if (f(ruta, b.parrafo)) {
            return true;
        }
        ruta.pop_back();
    }
    return false;
}

void RecorreParrafosCelda(Celda& c, const std::function<void(Parrafo&)>& f)
{
    // Uses a throwaway path and never stops early, so `f` sees every paragraph of the cell, nested
    // tables included.
    Camino r;
    RecorreParrafos(c.bloques, r, [&](const Camino&, Parrafo& p) {
        f(p);
        return false;
    });
}

void VaciaCelda(Celda& c)
{
    // Makes the first block a paragraph, inserting an empty one in front of a leading table, then
    // keeps only that block.
    if (c.bloques.empty() || c.bloques.front().EsTabla())
        c.bloques.insert(c.bloques.begin(), Bloque(Parrafo{}));
    c.bloques.resize(1);
    Parrafo& p = c.bloques.front().parrafo;
    // The kept paragraph loses every run except its bookmarks; its alignment and mark format stay.
    std::erase_if(p.tramos, [](const Tramo& t) { return !t.EsMarcador(); });
}

Celda CeldaVacia(const Formato& marca)
{
    // One empty paragraph whose mark carries `marca`, so text typed into the new cell takes that
    // format.
    Celda c;
    Parrafo p;
    p.formatoMarca = marca;
    c.bloques.emplace_back(std::move(p));
    return c;
}

} // namespace

// --- The document and its selection -------------------------------------------------------------

struct DocumentoWord::Impl
{
    Documento doc;
    // Stays empty for a new, byte-read or template document; Guarda refuses to save while it is
    // empty.
    QString ruta;

    struct Seleccion
    {
        // When set, `ruta` names the table and the four row and cell fields describe the block;
        // `inicio` and `fin` then go unused.
        bool celdas = false;
        Camino ruta{0}; // paragraph, or table for a block of cells
        int inicio = 0, fin = 0;
        int fila0 = 0, celda0 = 0, fila1 = 0, celda1 = 0; // anchor and active cell
        // A format chosen at a bare caret; the next typing or inserted object takes it, and any
        // move drops it because the selection is rebuilt.
        std::optional<Formato> pendiente;
        bool trasMarcadores = false; // a bookmark was just put at the insertion point
    } sel;

    Impl() { Reinicia(); }

    void Reinicia()
    {
        doc = Documento{};
        // Starts with one empty paragraph so the default selection path {0} always names a
        // paragraph.
        doc.cuerpo.emplace_back(Parrafo{});
        ruta.clear();
        sel = Seleccion{};
    }

    Parrafo& ParrafoSel() { return ParrafoEn(doc, sel.ruta); }
    Tabla& TablaSel() { return TablaEn(doc, sel.ruta); }

    void PuntoEn(Camino r, int pos) // by value: callers pass sel.ruta itself
    {
        // Rebuilding the whole selection also clears `pendiente` and `trasMarcadores`.
        sel = Seleccion{};
        sel.ruta = std::move(r);
        sel.inicio = sel.fin = pos;
    }
    void CeldasEn(Camino tabla, int fila0, int celda0, int fila1, int celda1)
    {
        sel = Seleccion{};
        sel.celdas = true;
        sel.ruta = std::move(tabla);
        sel.fila0 = fila0;
        sel.celda0 = celda0;
        sel.fila1 = fila1;
        sel.celda1 = celda1;
    }

    // --- Navigation ---

    std::optional<Camino> PrimerParrafo(const Camino& bloque)
    {
        // Descends through the first cell of the first row of each table until a paragraph is
        // reached; a table with no rows or an empty first row is passed over to whatever follows
        // it, and the result is empty only when nothing follows.
        Bloque& b = BloqueEn(doc, bloque);
        if (!b.EsTabla()) return bloque;
        if (b.tabla->filas.empty() || b.tabla->filas[0].celdas.empty()) return DespuesDe(bloque);
        return PrimerParrafo(Con(bloque, {0, 0, 0}));
    }
    std::optional<Camino> UltimoParrafo(const Camino& bloque)
    {
        Bloque& b = BloqueEn(doc, bloque);
        // Descends into the first cell of the last row and that cell's last block, repeating while
        // that block is a table; a table with no rows or an empty last row yields the paragraph
        // before it.
        if (!b.EsTabla()) return bloque;
        if (b.tabla->filas.empty() || b.tabla->filas.back().celdas.empty()) return AntesDe(bloque);
        const int f = int(b.tabla->filas.size()) - 1;
        return UltimoParrafo(Con(bloque, {f, 0, int(b.tabla->filas.back().celdas[0].bloques.size()) - 1}));
    }
    // The first paragraph below a block: the next block, the cell below, or past the table.
    // With `enOrden`, out of a cell goes to the next cell of the row instead (reading order, as
    // moving by characters does).
    std::optional<Camino> DespuesDe(const Camino& bloque, bool enOrden = false)
    {
        // Outside tables this is the next body block or nothing. From the last block of a cell it
        // goes to the row below, into the cell over the same grid column (or the row's first cell
        // with `enOrden`), and past the table from the last row. Example: with spans {2, 1} above
        // {1, 1, 1}, leaving cell 1 of the first row (grid column 2) enters cell 2 of the next.
        const auto& c = Contenedor(doc, bloque);
        if (bloque.back() + 1 < int(c.size())) {
            Camino r = bloque;
            ++r.back();
            return PrimerParrafo(r);
        }
        if (bloque.size() == 1) return std::nullopt;
        const Camino tabla(bloque.begin(), bloque.end() - 3);
        const Tabla& t = TablaEn(doc, tabla);
        const int fila = bloque[bloque.size() - 3], celda = bloque[bloque.size() - 2];
        if (enOrden && celda + 1 < int(t.filas[size_t(fila)].celdas.size()))
            return PrimerParrafo(Con(tabla, {fila, celda + 1, 0}));
        if (fila + 1 < int(t.filas.size()) && !t.filas[size_t(fila) + 1].celdas.empty())
            return PrimerParrafo(Con(
                tabla, {fila + 1, enOrden ? 0 : CeldaEnColumna(t, fila + 1, ColumnaDe(t, fila, celda)), 0}));
        return DespuesDe(tabla, enOrden);
    }
    std::optional<Camino> AntesDe(const Camino& bloque)
    {
        // Mirror of DespuesDe: the previous block, else the cell above over the same grid column,
        // else whatever precedes the table; there is no reading-order variant.
        if (bloque.back() > 0) {
            Camino r = bloque;
            --r.back();
            return UltimoParrafo(r);
        }
        if (bloque.size() == 1) return std::nullopt;
        const Camino tabla(bloque.begin(), bloque.end() - 3);
        const Tabla& t = TablaEn(doc, tabla);
        const int fila = bloque[bloque.size() - 3], celda = bloque[bloque.size() - 2];
        if (fila > 0 && !t.filas[size_t(fila) - 1].celdas.empty()) {
            const int c = CeldaEnColumna(t, fila - 1, ColumnaDe(t, fila, celda));
            const int ultimo = int(t.filas[size_t(fila) - 1].celdas[size_t(c)].bloques.size()) - 1;
            return UltimoParrafo(Con(tabla, {fila - 1, c, ultimo}));
        }
        return AntesDe(tabla);
    }

    // The cell the selection is in: table path, row and cell; nothing outside tables.
    bool CeldaActual(Camino& tabla, int& fila, int& celda) const
    {
        // For a paragraph path the innermost table is taken: its path is everything but the last
        // three steps, so {3, 1, 2, 0} gives table {3}, row 1, cell 2.
        if (sel.celdas) {
            tabla = sel.ruta;
            fila = sel.fila1;
            celda = sel.celda1;
            return true;
        }
        // Fewer than four steps means a body paragraph.
        if (sel.ruta.size() < 4) return false;
        tabla.assign(sel.ruta.begin(), sel.ruta.end() - 3);
        fila = sel.ruta[sel.ruta.size() - 3];
        celda = sel.ruta[sel.ruta.size() - 2];
        return true;
    }

    // The selected cells, row by row: those over the grid columns the anchor and active cells span.
    std::vector<std::pair<int, int>> CeldasSeleccionadas()
    {
        // Each of the two cells spans a range of grid columns; their union [g0, g1] picks, in
        // every row between them, each cell overlapping it. Example: anchor row 0 cell 0 over
        // columns 0 to 1 and active row 1 cell 2 over spans {1, 1, 1} give columns 0 to 2, so all
        // of row 1 is taken. The list runs row by row, left to right, so its front is top-left and
        // its back bottom-right.
        std::vector<std::pair<int, int>> r;
        if (!sel.celdas) return r;
        const Tabla& t = TablaSel();
        const int f0 = std::min(sel.fila0, sel.fila1), f1 = std::max(sel.fila0, sel.fila1);
        const auto extremos = [&](int fila, int celda) {
            const int g = ColumnaDe(t, fila, celda);
            return std::pair{g, g + t.filas[size_t(fila)].celdas[size_t(celda)].columnas - 1};
        };
        const auto [a0, a1] = extremos(sel.fila0, sel.celda0);
        const auto [b0, b1] = extremos(sel.fila1, sel.celda1);
        const int g0 = std::min(a0, b0), g1 = std::max(a1, b1);
        for (int f = f0; f <= f1; ++f) {
            int g = 0;
            const auto& cs = t.filas[size_t(f)].celdas;
            for (int c = 0; c < int(cs.size()); ++c) {
                const int fin = g + cs[size_t(c)].columnas - 1;
                if (fin >= g0 && g <= g1) r.emplace_back(f, c);
                g = fin + 1;
            }
        }
        return r;
    }

    void ContraeA(bool alFinal)
    {
        // A stretch collapses to one end in place, keeping its pending format and bookmark flag.
        if (!sel.celdas) {
            if (alFinal)
                sel.inicio = sel.fin;
            else
                sel.fin = sel.inicio;
            return;
        }
        // A cell block collapses to the start of its first cell or the end of the last paragraph
        // of its last cell, going down into nested tables as PrimerParrafo and UltimoParrafo do.
        const auto celdas = CeldasSeleccionadas();
        const Camino tabla = sel.ruta;
        if (celdas.empty()) {
            PuntoEn(*PrimerParrafo(tabla), 0);
            return;
        }
        const auto [f, c] = alFinal ? celdas.back() : celdas.front();
        const Celda& celda = TablaEn(doc, tabla).filas[size_t(f)].celdas[size_t(c)];
        if (alFinal) {
            const Camino r = *UltimoParrafo(Con(tabla, {f, c, int(celda.bloques.size()) - 1}));
            PuntoEn(r, ParrafoEn(doc, r).Longitud());
        } else {
            PuntoEn(*PrimerParrafo(Con(tabla, {f, c, 0})), 0);
        }
    }

    // Leaves a stretch of one paragraph selected: a block of cells is emptied and its first
    // cell's paragraph taken.
    void ATexto()
    {
        // VaciaCelda keeps only bookmarks, so typing or inserting over a cell block replaces the
        // contents of every selected cell; block 0 of the first cell is a paragraph by then, so
        // the caret path names a paragraph.
        if (!sel.celdas) return;
        const auto celdas = CeldasSeleccionadas();
        const Camino tabla = sel.ruta;
        Tabla& t = TablaSel();
        for (const auto& [f, c] : celdas)
            VaciaCelda(t.filas[size_t(f)].celdas[size_t(c)]);
        const auto [f, c] = celdas.empty() ? std::pair{0, 0} : celdas.front();
        PuntoEn(Con(tabla, {f, c, 0}), 0);
    }

    // Splits the selected paragraph at `pos`: the part after goes to a new paragraph below, where
    // the insertion point goes.
    void DivideParrafo(int pos)
    {
        // IndiceCorte keeps the bookmarks at the cut with the upper part. Inserting the new block
        // shifts later siblings, so any other path into this list goes stale; only the selection
        // is moved, to position 0 of the new paragraph.
        auto& c = Contenedor(doc, sel.ruta);
        const size_t i = size_t(sel.ruta.back());
        Parrafo& p = c[i].parrafo;
        const size_t k = IndiceCorte(p, pos);
        Parrafo nuevo = ParrafoVacioComo(p);
        nuevo.tramos.assign(std::make_move_iterator(p.tramos.begin() + qsizetype(k)),
                            std::make_move_iterator(p.tramos.end()));
        p.tramos.erase(p.tramos.begin() + qsizetype(k), p.tramos.end());
        Normaliza(p);
        c.insert(c.begin() + qsizetype(i) + 1, Bloque(std::move(nuevo)));
        Camino r = sel.ruta;
        ++r.back();
        PuntoEn(r, 0);
    }

    // Replaces the selection with a run (a field, a picture); the insertion point follows it.
    void InsertaObjeto(Tramo t)
    {
        // The pending format is saved before ATexto, which rebuilds the selection when cells are
        // selected; the format is read before Borra so the replaced text's own format is still
        // there to read.
        const std::optional<Formato> pendiente = sel.pendiente;
        ATexto();
        Parrafo& p = ParrafoSel();
        t.formato = pendiente ? *pendiente : FormatoEn(p, sel.inicio, sel.fin);
        Borra(p, sel.inicio, sel.fin);
        const int pos = sel.inicio;
        InsertaTramo(p, pos, std::move(t), sel.trasMarcadores);
        // The caret goes one position past the inserted run.
        PuntoEn(sel.ruta, pos + 1);
    }

    void AplicaFormato(const std::function<void(Formato&)>& cambia)
    {
        // Changes only runs wholly inside the stretch after splitting at its ends, and the
        // paragraph mark only when asked; Normaliza then merges runs that have become alike.
        const auto aplica = [&](Parrafo& p, int inicio, int fin, bool marca) {
            DivideEn(p, inicio);
            DivideEn(p, fin);
            int a = 0;
            for (Tramo& t : p.tramos) {
                const int largo = t.Longitud();
                if (largo > 0 && a >= inicio && a + largo <= fin) cambia(t.formato);
                a += largo;
            }
            if (marca) cambia(p.formatoMarca);
            Normaliza(p);
        };
        if (sel.celdas) {
            // In a cell block every paragraph of every selected cell changes whole, mark included.
            Tabla& t = TablaSel();
            for (const auto& [f, c] : CeldasSeleccionadas())
                RecorreParrafosCelda(t.filas[size_t(f)].celdas[size_t(c)],
                                     [&](Parrafo& p) { aplica(p, 0, p.Longitud(), true); });
            return;
        }
        Parrafo& p = ParrafoSel();
        if (sel.inicio < sel.fin) {
            // The mark follows only when the whole paragraph is selected: "hello" with 0..5
            // changes it, 1..5 does not.
            aplica(p, sel.inicio, sel.fin, sel.inicio == 0 && sel.fin == p.Longitud());
            return;
        }
        // At a bare caret no text changes; the format is kept pending for the next typing,
        // starting from one already pending so that successive calls add up.
        Formato f = sel.pendiente ? *sel.pendiente : FormatoEn(p, sel.inicio, sel.fin);
        cambia(f);
        sel.pendiente = f;
        // In an empty paragraph the mark carries the format, as for a new row's cells.
        if (p.Longitud() == 0) cambia(p.formatoMarca);
    }

    // --- Lookups ---

    Camino RutaTabla(int numero)
    {
        // Tables are numbered from 1 among body blocks only, so nested tables have no number here;
        // an unknown number gives an empty path.
        int n = 0;
        for (size_t i = 0; i < doc.cuerpo.size(); ++i)
            if (doc.cuerpo[i].EsTabla() && ++n == numero) return Camino{int(i)};
        return {};
    }
    Tabla* TablaNumero(int numero)
    {
        const Camino r = RutaTabla(numero);
        return r.empty() ? nullptr : &TablaEn(doc, r);
    }
    int NumeroDe(const Camino& tabla)
    {
        // Counts body tables up to and including this block: body [paragraph, table, paragraph,
        // table] and path {3} give 2. A nested table gives 0.
        if (tabla.size() != 1) return 0;
        int n = 0;
        for (int i = 0; i <= tabla[0]; ++i)
            if (doc.cuerpo[size_t(i)].EsTabla()) ++n;
        return n;
    }

    Tramo* Campo(const QString& nombre)
    {
        // The first field in document order whose name matches ignoring case, so when names repeat
        // the later fields are out of reach of these lookups. The pointer stays valid only until
        // that paragraph's runs change.
        Tramo* hallado = nullptr;
        Camino r;
        RecorreParrafos(doc.cuerpo, r, [&](const Camino&, Parrafo& p) {
            for (Tramo& t : p.tramos)
                if (t.tipo == Tramo::Tipo::Campo && MismoNombre(t.campo.nombre, nombre)) {
                    hallado = &t;
                    return true;
                }
            return false;
        });
        return hallado;
    }

    // Where a bookmark starts: its paragraph and the index of its start among the runs.
    bool Marcador(const QString& nombre, Camino& ruta, size_t& indice)
    {
        // The first bookmark start in document order with that name, ignoring case; `ruta` and
        // `indice` are written only on success.
        Camino r;
        return RecorreParrafos(doc.cuerpo, r, [&](const Camino& en, Parrafo& p) {
            for (size_t i = 0; i < p.tramos.size(); ++i)
                if (p.tramos[i].tipo == Tramo::Tipo::InicioMarcador &&
                    MismoNombre(p.tramos[i].texto, nombre)) {
                    ruta = en;
                    indice = i;
                    return true;
                }
            return false;
        });
    }
    // The stretch a bookmark encloses within its first paragraph.
    bool ExtensionMarcador(const QString& nombre, Camino& ruta, int& inicio, int& fin)
    {
        size_t i = 0;
        if (!Marcador(nombre, ruta, i)) return false;
        const Parrafo& p = ParrafoEn(doc, ruta);
        inicio = PosicionDe(p, i);
        fin = p.Longitud();
        // The end is looked for only after the start in the same paragraph; without one the
        // stretch runs to the paragraph's end. Example with zero-length markers: "ab", start N,
        // "cd", end N, "e" gives 2..4.
        for (size_t k = i + 1; k < p.tramos.size(); ++k)
            if (p.tramos[k].tipo == Tramo::Tipo::FinMarcador && MismoNombre(p.tramos[k].texto, nombre)) {
                fin = PosicionDe(p, k);
                break;
            }
        return true;
    }

    void QuitaMarcador(const QString& nombre)
    {
        // Removes both ends of every bookmark with that name throughout, then Normaliza joins text
        // runs the bookmark had kept apart.
        Camino r;
        RecorreParrafos(doc.cuerpo, r, [&](const Camino&, Parrafo& p) {
            std::erase_if(p.tramos,
                          [&](const Tramo& t) { return t.EsMarcador() && MismoNombre(t.texto, nombre); });
            Normaliza(p);
            return false;
        });
    }

    // The selection's offsets may point past a paragraph that a replacement shortened.
    void AjustaSeleccion()
    {
        if (sel.celdas) return;
        // Offsets are only clamped, not moved: a selection at 8..10 in a paragraph now 6 long
        // becomes 6..6.
        const int largo = ParrafoSel().Longitud();
        sel.inicio = std::min(sel.inicio, largo);
        sel.fin = std::min(sel.fin, largo);
    }

    std::vector<const Tramo*> Imagenes()
    {
        // Picture runs in document order; the public 1-based picture index counts in this order,
        // not in that of the stored image data, and the pointers go stale after any edit to the
        // runs.
        std::vector<const Tramo*> v;
        Camino r;
        RecorreParrafos(doc.cuerpo, r, [&](const Camino&, Parrafo& p) {
            for (const Tramo& t : p.tramos)
                if (t.tipo == Tramo::Tipo::Imagen) v.push_back(&t);
            return false;
        });
        return v;
    }
};

QString DocumentoWord::Version()
{
    // Accepted whole when its part before the first dot is an integer: "15.2" stays "15.2", while
    // an empty or unset variable or "x.1" gives "16.0".
    const QString v = qEnvironmentVariable(VariableVersion).trimmed();
    bool ok = false;
    v.section('.', 0, 0).toInt(&ok);
    return ok ? v : QStringLiteral("16.0");
}

int ObtenVersionWord()
{
    // Only the major number: "16.0" gives 16.
    return DocumentoWord::Version().section('.', 0, 0).toInt();
}

DocumentoWord::DocumentoWord() : p(std::make_unique<Impl>()) {}
DocumentoWord::~DocumentoWord() = default;

// --- Files ----------------------------------------------------------------------------------------

bool DocumentoWord::AbreBytes(const QByteArray& paquete, QString* error)
{
    // Lee gets a fresh document, and a failed read resets again so no partly read content stays;
    // `ruta` is cleared either way, so a document opened from bytes has no name.
    p->Reinicia();
    if (!DocumentoOoxml::Lee(paquete, p->doc, error)) {
        p->Reinicia();
        return false;
    }
    // The caret starts at the first paragraph, inside a leading table if there is one.
    p->PuntoEn(*p->PrimerParrafo(Camino{0}), 0);
    return true;
}

bool DocumentoWord::AbrePlantilla(const QString& ruta, QString* error)
{
    // Opens without naming the document, so a later Guarda refuses until GuardaComo names it; Abre
    // names it after success. On every failure the document is reset and the message gives path
    // and reason on separate lines.
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        p->Reinicia();
        if (error)
            *error = QStringLiteral("No se puede abrir el documento\n%1\n%2").arg(ruta, f.errorString());
        return false;
    }
    // A file larger than any document is not read into memory at all.
    QByteArray bytes;
    QString motivo;
    // A sequential device has no size to check, so it is read up to one byte past the limit rather
    // than whole. The limit shown is shifted right by 20, which gives whole mebibytes rounded
    // down.
    if (!f.isSequential() && f.size() > DocumentoOoxml::TamanoMaximoPaquete) {
        motivo = QStringLiteral("Ocupa más de los %1 MB que se admiten en un documento")
                     .arg(DocumentoOoxml::TamanoMaximoPaquete >> 20);
    } else {
        try {
            // readAll can throw std::bad_alloc for a file that passes the size check but does not
            // fit in memory.
            bytes = f.isSequential() ? f.read(DocumentoOoxml::TamanoMaximoPaquete + 1) : f.readAll();
        } catch (const std::bad_alloc&) {
            motivo = QStringLiteral("No hay memoria bastante para leerlo");
        }
    }
    if (!motivo.isEmpty()) {
        p->Reinicia();
        if (error) *error = QStringLiteral("No se puede abrir el documento\n%1\n%2").arg(ruta, motivo);
        return false;
    }
    // AbreBytes resets the document itself on failure and fills `motivo` with the reader's reason.
    if (!AbreBytes(bytes, &motivo)) {
        if (error) *error = QStringLiteral("No se puede abrir el documento\n%1\n%2").arg(ruta, motivo);
        return false;
    }
    return true;
}

bool DocumentoWord::Abre(const QString& ruta, QString* error)
{
    if (!AbrePlantilla(ruta, error)) return false;
    p->ruta = ruta;
    return true;
}

bool DocumentoWord::Bytes(QByteArray& paquete, QString* error) const
{
    return DocumentoOoxml::Escribe(p->doc, paquete, error);
}

bool DocumentoWord::GuardaComo(const QString& ruta, QString* error)
{
    QByteArray bytes;
    // The name changes only when both serialising and writing succeed, so a failed save keeps the
    // old name.
    if (!Bytes(bytes, error) || !GuardaFicheroSeguro(ruta, bytes, error)) return false;
    p->ruta = ruta;
    return true;
}

bool DocumentoWord::Guarda(QString* error)
{
    if (p->ruta.isEmpty()) {
        if (error)
            *error =
                QStringLiteral("El documento no tiene nombre todavía: hay que guardarlo como un fichero");
        return false;
    }
    return GuardaComo(p->ruta, error);
}

QString DocumentoWord::Ruta() const
{
    return p->ruta;
}

void DocumentoWord::Cierra()
{
    p->Reinicia();
}

// --- Form fields ----------------------------------------------------------------------------------

QStringList DocumentoWord::NombresCampos() const
{
    // Every field in document order, nested tables included, with repeated names listed each time.
    QStringList nombres;
    Camino r;
    RecorreParrafos(p->doc.cuerpo, r, [&](const Camino&, Parrafo& par) {
        for (const Tramo& t : par.tramos)
            if (t.tipo == Tramo::Tipo::Campo) nombres << t.campo.nombre;
        return false;
    });
    return nombres;
}

bool DocumentoWord::ExisteCampo(const QString& nombre) const
{
    return p->Campo(nombre) != nullptr;
}

void DocumentoWord::FijaPropiedad(const QString& nombre, const QString& valor)
{
    // Document properties match names exactly, case included, unlike fields and bookmarks; the
    // first match is overwritten, else the pair is appended, keeping insertion order.
    for (auto& [n, v] : p->doc.propiedades)
        if (n == nombre) {
            v = valor;
            return;
        }
    p->doc.propiedades.emplace_back(nombre, valor);
}

std::optional<QString> DocumentoWord::Propiedad(const QString& nombre) const
{
    for (const auto& [n, v] : p->doc.propiedades)
        if (n == nombre) return v;
    return std::nullopt;
}

std::optional<QString> DocumentoWord::ResultadoCampo(const QString& nombre) const
{
    const Tramo* t = p->Campo(nombre);
    if (!t) return std::nullopt;
    // A check box reads as "1" or "0"; any other field gives its shown result.
    if (t->campo.tipo == CampoFormulario::Tipo::Casilla)
        return t->campo.marcada ? QStringLiteral("1") : QStringLiteral("0");
    return t->campo.resultado;
}

bool DocumentoWord::FijaResultadoCampo(const QString& nombre, const QString& texto)
{
    Tramo* t = p->Campo(nombre);
    // Only a text field takes a result: a missing name or a check box gives false and changes
    // nothing.
    if (!t || t->campo.tipo != CampoFormulario::Tipo::Texto) return false;
    t->campo.resultado = texto;
    return true;
}

std::optional<bool> DocumentoWord::ValorCasilla(const QString& nombre) const
{
    const Tramo* t = p->Campo(nombre);
    if (!t || t->campo.tipo != CampoFormulario::Tipo::Casilla) return std::nullopt;
    return t->campo.marcada;
}

bool DocumentoWord::FijaValorCasilla(const QString& nombre, bool marcada)
{
    Tramo* t = p->Campo(nombre);
    if (!t || t->campo.tipo != CampoFormulario::Tipo::Casilla) return false;
    t->campo.marcada = marcada;
    return true;
}

void DocumentoWord::InsertaCampoTexto(const QString& nombre, const QString& resultado)
{
    // The field replaces the selection through InsertaObjeto and takes the format of the replaced
    // or neighbouring text.
    Tramo t;
    t.tipo = Tramo::Tipo::Campo;
    t.campo.tipo = CampoFormulario::Tipo::Texto;
    t.campo.nombre = nombre;
    t.campo.resultado = resultado;
    p->InsertaObjeto(std::move(t));
}

void DocumentoWord::InsertaCasilla(const QString& nombre, bool marcada)
{
    Tramo t;
    t.tipo = Tramo::Tipo::Campo;
    t.campo.tipo = CampoFormulario::Tipo::Casilla;
    t.campo.nombre = nombre;
    t.campo.marcada = marcada;
    p->InsertaObjeto(std::move(t));
}

// --- Bookmarks ------------------------------------------------------------------------------------

QStringList DocumentoWord::NombresMarcadores() const
{
    QStringList nombres;
    Camino r;
    RecorreParrafos(p->doc.cuerpo, r, [&](const Camino&, Parrafo& par) {
        for (const Tramo& t : par.tramos)
            if (t.tipo == Tramo::Tipo::InicioMarcador) nombres << t.texto;
        return false;
    });
    return nombres;
}

bool DocumentoWord::ExisteMarcador(const QString& nombre) const
{
    Camino r;
    size_t i = 0;
    return p->Marcador(nombre, r, i);
}

bool DocumentoWord::SeleccionaMarcador(const QString& nombre)
{
    Camino r;
    int inicio = 0, fin = 0;
    // Selects only the part of the bookmark lying in the paragraph where it starts.
    if (!p->ExtensionMarcador(nombre, r, inicio, fin)) return false;
    p->PuntoEn(r, inicio);
    p->sel.fin = fin;
    return true;
}

std::optional<QString> DocumentoWord::TextoMarcador(const QString& nombre) const
{
    Camino r;
    int inicio = 0, fin = 0;
    if (!p->ExtensionMarcador(nombre, r, inicio, fin)) return std::nullopt;
    return TextoEntre(ParrafoEn(p->doc, r), inicio, fin);
}

void DocumentoWord::InsertaMarcador(const QString& nombre)
{
    // A cell block becomes a caret at the start of its first cell, and any bookmark already so
    // named goes, so names stay unique.
    if (p->sel.celdas) p->ContraeA(false);
    p->QuitaMarcador(nombre);
    Parrafo& par = p->ParrafoSel();
    Tramo fin;
    fin.tipo = Tramo::Tipo::FinMarcador;
    fin.texto = nombre;
    Tramo inicio = fin;
    inicio.tipo = Tramo::Tipo::InicioMarcador;
    // The end goes in first; since IndiceInsercion steps only past starts, a start put at the same
    // caret then lands before it, giving start N then end N at that position. Zero-length markers
    // move no positions, so `sel.inicio` still holds after the first insert.
    const size_t kFin = IndiceInsercion(par, p->sel.fin);
    par.tramos.insert(par.tramos.begin() + qsizetype(kFin), std::move(fin));
    const size_t kInicio = IndiceInsercion(par, p->sel.inicio);
    par.tramos.insert(par.tramos.begin() + qsizetype(kInicio), std::move(inicio));
    // What is typed next goes after the new bookmark, not into it.
    if (p->sel.inicio == p->sel.fin) p->sel.trasMarcadores = true;
}

// --- Selection ------------------------------------------------------------------------------------

void DocumentoWord::EscribeTexto(const QString& texto)
{
    // Pending format and bookmark flag are saved before ATexto, which rebuilds the selection when
    // cells are selected.
    const std::optional<Formato> pendiente = p->sel.pendiente;
    const bool trasMarcadores = p->sel.trasMarcadores;
    p->ATexto();
    Parrafo& par = p->ParrafoSel();
    const Formato f = pendiente ? *pendiente : FormatoEn(par, p->sel.inicio, p->sel.fin);
    Borra(par, p->sel.inicio, p->sel.fin);
    int pos = p->sel.inicio;
    QString normal = texto;
    // CRLF and lone CR both become LF before splitting, so every kind of line break starts a new
    // paragraph, and empty text still deletes the selection.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList lineas = normal.split(u'\n');
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        // The paragraph is fetched anew each time because DivideParrafo inserts a block and moves
        // the selection, which can leave `par` referring elsewhere. Only the first line may go
        // after a fresh bookmark; later lines begin new paragraphs.
        InsertaTextoEn(p->ParrafoSel(), pos, lineas[i], f, i == 0 && trasMarcadores);
        pos += int(lineas[i].size());
        if (i + 1 < lineas.size()) {
            // Example: typing "ab\ncd" at 2 in "xyz" gives "xyabz", splits it at 4 into "xyab" and
            // "z", then makes "cdz" with the caret at 2 of that paragraph.
            p->DivideParrafo(pos);
            pos = 0;
        }
    }
    // Ends as a caret after the typed text, which clears any pending format.
    p->PuntoEn(p->sel.ruta, pos);
}

void DocumentoWord::InsertaSaltoPagina()
{
    // A page break is stored as a form feed character in a text run.
    EscribeTexto(QStringLiteral("\f"));
}

void DocumentoWord::Contrae(bool alFinal)
{
    p->ContraeA(alFinal);
}

int DocumentoWord::MueveAbajo(int veces, bool extiende)
{
    // Extending a cell block moves the active row, stopped at the last row, keeping the active
    // cell's grid column, and returns the rows actually moved.
    if (p->sel.celdas && extiende) {
        const int filas = int(p->TablaSel().filas.size());
        const int antes = p->sel.fila1;
        p->sel.fila1 = std::min(filas - 1, p->sel.fila1 + veces);
        const Tabla& t = p->TablaSel();
        p->sel.celda1 = CeldaEnColumna(t, p->sel.fila1, ColumnaDe(t, antes, p->sel.celda1));
        return p->sel.fila1 - antes;
    }
    // Otherwise each step is one paragraph down, to position 0, by DespuesDe's column-keeping
    // rule; the count stops early at the end of the document.
    if (p->sel.celdas) p->ContraeA(false);
    int hechas = 0;
    for (; hechas < veces; ++hechas) {
        const std::optional<Camino> r = p->DespuesDe(p->sel.ruta);
        if (!r) break;
        p->PuntoEn(*r, 0);
    }
    return hechas;
}

int DocumentoWord::MueveArriba(int veces, bool extiende)
{
    // As MueveAbajo, upward: extending stops at row 0, and plain moves land at position 0 of the
    // paragraph above.
    if (p->sel.celdas && extiende) {
        const int antes = p->sel.fila1;
        p->sel.fila1 = std::max(0, p->sel.fila1 - veces);
        const Tabla& t = p->TablaSel();
        p->sel.celda1 = CeldaEnColumna(t, p->sel.fila1, ColumnaDe(t, antes, p->sel.celda1));
        return antes - p->sel.fila1;
    }
    if (p->sel.celdas) p->ContraeA(false);
    int hechas = 0;
    for (; hechas < veces; ++hechas) {
        const std::optional<Camino> r = p->AntesDe(p->sel.ruta);
        if (!r) break;
        p->PuntoEn(*r, 0);
    }
    return hechas;
}

int DocumentoWord::MueveDerecha(Unidad unidad, int veces, bool extiende)
{
    int hechas = 0;
    // Moving by cell needs the selection to be in a table, else nothing moves and 0 comes back.
    if (unidad == Unidad::Celda) {
        Camino tabla;
        int fila = 0, celda = 0;
        if (!p->CeldaActual(tabla, fila, celda)) return 0;
        const Tabla& t = TablaEn(p->doc, tabla);
        if (extiende) {
            if (!p->sel.celdas) p->CeldasEn(tabla, fila, celda, fila, celda);
            const int ultima = int(t.filas[size_t(fila)].celdas.size()) - 1;
            // Extending stays within the active cell's row: with three cells and the active one at
            // 1, five steps give one.
            hechas = std::min(veces, ultima - p->sel.celda1);
            p->sel.celda1 += hechas;
            return hechas;
        }
        // A plain move goes cell by cell in reading order, wrapping to the first cell of the next
        // row, and always ends with the landing cell selected as a one-cell block.
        for (; hechas < veces; ++hechas) {
            if (celda + 1 < int(t.filas[size_t(fila)].celdas.size())) {
                ++celda;
            } else if (fila + 1 < int(t.filas.size()) && !t.filas[size_t(fila) + 1].celdas.empty()) {
                ++fila;
                celda = 0;
            } else {
                break;
            }
        }
        p->CeldasEn(tabla, fila, celda, fila, celda);
        return hechas;
    }
    // Any other unit moves by paragraph position; a selected cell block just collapses to its end
    // and counts as one step.
    if (p->sel.celdas) {
        p->ContraeA(true);
        return 1;
    }
    // Extending grows only the end, and only within the paragraph.
    if (extiende) {
        const int largo = p->ParrafoSel().Longitud();
        hechas = std::min(veces, largo - p->sel.fin);
        p->sel.fin += hechas;
        return hechas;
    }
    // A non-empty stretch first collapses to its end, which counts as one step.
    if (p->sel.inicio < p->sel.fin) {
        p->ContraeA(true);
        ++hechas;
    }
    for (; hechas < veces; ++hechas) {
        if (p->sel.fin < p->ParrafoSel().Longitud()) {
            p->PuntoEn(p->sel.ruta, p->sel.fin + 1);
            continue;
        }
        // At a paragraph's end one step crosses to the start of the next paragraph in reading
        // order, so in a table it reaches the next cell of the row.
        const std::optional<Camino> r = p->DespuesDe(p->sel.ruta, true);
        if (!r) break;
        p->PuntoEn(*r, 0);
    }
    return hechas;
}

void DocumentoWord::IrAlInicio()
{
    p->PuntoEn(*p->PrimerParrafo(Camino{0}), 0);
}

void DocumentoWord::IrAlFinal()
{
    const Camino r{int(p->doc.cuerpo.size()) - 1};
    p->PuntoEn(r, ParrafoEn(p->doc, r).Longitud());
}

QString DocumentoWord::TextoSeleccion() const
{
    // A stretch gives the shown text of its paragraph; a cell block gives each cell's paragraphs
    // joined by line feeds and all cells joined by tabs, row ends included, so a 2 by 2 block of
    // A, B, C, D gives "A\tB\tC\tD".
    if (!p->sel.celdas) return TextoEntre(p->ParrafoSel(), p->sel.inicio, p->sel.fin);
    QStringList textos;
    Tabla& t = p->TablaSel();
    for (const auto& [f, c] : p->CeldasSeleccionadas()) {
        QStringList parrafos;
        RecorreParrafosCelda(t.filas[size_t(f)].celdas[size_t(c)],
                             [&](Parrafo& par) { parrafos << TextoEntre(par, 0, par.Longitud()); });
        textos << parrafos.join(u'\n');
    }
    return textos.join(u'\t');
}

void DocumentoWord::FijaNegrita(bool negrita)
{
    // Bold, size and font all go through AplicaFormato, so at a bare caret they only set the
    // pending format.
    p->AplicaFormato([&](Formato& f) { f.negrita = negrita; });
}

void DocumentoWord::FijaTamano(double puntos)
{
    p->AplicaFormato([&](Formato& f) { f.tamano = puntos; });
}

void DocumentoWord::FijaFuente(const QString& fuente)
{
    p->AplicaFormato([&](Formato& f) { f.fuente = fuente; });
}

void DocumentoWord::FijaAlineacion(Alineacion alineacion)
{
    // Alignment belongs to paragraphs: a stretch changes its whole paragraph, a cell block every
    // paragraph in its cells.
    if (!p->sel.celdas) {
        p->ParrafoSel().alineacion = alineacion;
        return;
    }
    Tabla& t = p->TablaSel();
    for (const auto& [f, c] : p->CeldasSeleccionadas())
        RecorreParrafosCelda(t.filas[size_t(f)].celdas[size_t(c)],
                             [&](Parrafo& par) { par.alineacion = alineacion; });
}

bool DocumentoWord::Busca(const QString& texto)
{
    // An empty query finds nothing; a cell block collapses to its end so the search starts after
    // it.
    if (texto.isEmpty()) return false;
    if (p->sel.celdas) p->ContraeA(true);
    const Camino actual = p->sel.ruta;
    // Starting from the selection's end makes a repeated call move on: after "ab" is found at 0 in
    // "abab", the next call finds 2.
    const int desde = p->sel.fin;
    bool pasado = false;
    Camino hallado;
    int en = -1;
    // From the selection to the end of the document, then from the start up to the selection.
    const auto busca = [&](bool segundaVuelta) {
        Camino r;
        RecorreParrafos(p->doc.cuerpo, r, [&](const Camino& ruta, Parrafo& par) {
            const bool esActual = ruta == actual;
            // In the first pass paragraphs before the current one are skipped; the current one is
            // searched from `desde`, later ones from their start. The match is case-sensitive and
            // cannot cross paragraphs.
            if (!segundaVuelta && !pasado) {
                if (!esActual) return false;
                pasado = true;
                en = int(TextoBuscable(par).indexOf(texto, desde));
            } else {
                en = int(TextoBuscable(par).indexOf(texto));
            }
            if (en >= 0) {
                hallado = ruta;
                return true;
            }
            // The second pass searches from the document start and stops after the current
            // paragraph, which it searches whole.
            return segundaVuelta && esActual;
        });
    };
    busca(false);
    if (hallado.empty()) busca(true);
    if (hallado.empty()) return false;
    p->PuntoEn(hallado, en);
    // The end comes from the query's length, each U+FFFC counting one position.
    p->sel.fin = en + int(texto.size());
    return true;
}

int DocumentoWord::ReemplazaTodo(const QString& texto, const QString& reemplazo)
{
    if (texto.isEmpty()) return 0;
    int total = 0;
    Camino r;
    RecorreParrafos(p->doc.cuerpo, r, [&](const Camino&, Parrafo& par) {
        const QString s = TextoBuscable(par);
        // Matches are found left to right without overlap, so "aa" in "aaaa" is replaced at 0 and
        // 2, and replaced text is never searched again.
        std::vector<int> posiciones;
        for (qsizetype i = s.indexOf(texto); i >= 0; i = s.indexOf(texto, i + texto.size()))
            posiciones.push_back(int(i));
        // Replacing from the right keeps the earlier positions valid; each replacement takes the
        // format of the first character it replaces and goes inside any bookmark starting there.
        for (auto i = posiciones.rbegin(); i != posiciones.rend(); ++i) {
            const Formato f = FormatoEn(par, *i, *i + int(texto.size()));
            Borra(par, *i, *i + int(texto.size()));
            InsertaTextoEn(par, *i, reemplazo, f);
        }
        total += int(posiciones.size());
        return false;
    });
    // The selection is only clamped to its paragraph's new length, not shifted.
    p->AjustaSeleccion();
    return total;
}

// --- Tables ---------------------------------------------------------------------------------------

int DocumentoWord::NumeroTablas() const
{
    int n = 0;
    for (const Bloque& b : p->doc.cuerpo)
        if (b.EsTabla()) ++n;
    return n;
}

int DocumentoWord::AnadeTabla(int filas, int columnas)
{
    // Sizes below one become one. A pending format is dropped and a cell block becomes a caret at
    // its first cell.
    filas = std::max(1, filas);
    columnas = std::max(1, columnas);
    p->sel.pendiente.reset();
    if (p->sel.celdas) p->ContraeA(false);
    const Camino ruta = p->sel.ruta;
    // Each table around the selection adds three steps to its path.
    if (int(ruta.size() / 3) >= TablasAnidadasMaximas) return -1;
    auto& contenedor = Contenedor(p->doc, ruta);
    const size_t i = size_t(ruta.back());
    Parrafo& par = contenedor[i].parrafo;
    Borra(par, p->sel.inicio, p->sel.fin);

    // The width there: the text area's, or the cell's less its margins.
    double ancho = p->doc.AnchoTexto();
    // Inside a cell the width is the sum of the grid columns it spans, less 10.8, but at least 10
    // per new column: spans {100, 50} give 139.2, so three columns get 46.4 each. Columns are
    // always equally wide.
    if (ruta.size() > 1) {
        const Camino tabla(ruta.begin(), ruta.end() - 3);
        const Tabla& t = TablaEn(p->doc, tabla);
        const int fila = ruta[ruta.size() - 3], celda = ruta[ruta.size() - 2];
        const int g = ColumnaDe(t, fila, celda);
        ancho = 0;
        for (int c = g; c < g + t.filas[size_t(fila)].celdas[size_t(celda)].columnas && c < t.Columnas(); ++c)
            ancho += t.anchos[size_t(c)];
        ancho = std::max(ancho - 10.8, 10.0 * columnas);
    }
    auto tabla = std::make_unique<Tabla>();
    tabla->anchos.assign(size_t(columnas), ancho / columnas);
    // Every new cell's paragraph carries the caret paragraph's mark format.
    for (int f = 0; f < filas; ++f) {
        Fila fila;
        for (int c = 0; c < columnas; ++c)
            fila.celdas.push_back(CeldaVacia(par.formatoMarca));
        tabla->filas.push_back(std::move(fila));
    }

    // The paragraph is cut at the caret, bookmarks there staying above; the tail becomes the
    // paragraph after the table.
    const size_t k = IndiceCorte(par, p->sel.inicio);
    Parrafo despues = ParrafoVacioComo(par);
    despues.tramos.assign(std::make_move_iterator(par.tramos.begin() + qsizetype(k)),
                          std::make_move_iterator(par.tramos.end()));
    par.tramos.erase(par.tramos.begin() + qsizetype(k), par.tramos.end());
    Normaliza(par);
    Normaliza(despues);
    size_t enTabla = i;
    // When no run at all is left above, bookmarks included, the table takes the paragraph's place;
    // otherwise it goes after it. `par` is not used after these inserts, which may move the
    // blocks.
    if (par.tramos.empty()) {
        contenedor[i] = Bloque(std::move(tabla));
    } else {
        contenedor.insert(contenedor.begin() + qsizetype(i) + 1, Bloque(std::move(tabla)));
        enTabla = i + 1;
    }
    contenedor.insert(contenedor.begin() + qsizetype(enTabla) + 1, Bloque(std::move(despues)));
    Camino rutaTabla = ruta;
    rutaTabla.back() = int(enTabla);
    p->PuntoEn(Con(rutaTabla, {0, 0, 0}), 0);
    // The caret goes into the first cell; the number returned is 0 for a nested table, since only
    // body tables are numbered.
    return p->NumeroDe(rutaTabla);
}

int DocumentoWord::TablaSeleccion() const
{
    Camino tabla;
    int f = 0, c = 0;
    if (!p->CeldaActual(tabla, f, c)) return 0;
    // Reports the body table holding the selection, however deep: the first step of any path
    // inside it is that body block.
    return p->NumeroDe(Camino{tabla[0]});
}

int DocumentoWord::NumeroFilas(int tabla) const
{
    const Tabla* t = p->TablaNumero(tabla);
    return t ? int(t->filas.size()) : 0;
}

int DocumentoWord::NumeroColumnas(int tabla) const
{
    const Tabla* t = p->TablaNumero(tabla);
    return t ? t->Columnas() : 0;
}

int DocumentoWord::NumeroCeldas(int tabla, int fila) const
{
    const Tabla* t = p->TablaNumero(tabla);
    if (!t || fila < 1 || fila > int(t->filas.size())) return 0;
    // The count of cells in a row, which after merging can be below the grid's column count.
    return int(t->filas[size_t(fila) - 1].celdas.size());
}

bool DocumentoWord::AnadeFila(int tabla)
{
    Tabla* t = p->TablaNumero(tabla);
    if (!t || t->filas.empty()) return false;
    const Fila& ultima = t->filas.back();
    Fila nueva;
    // The new row copies the last row's height rule and each cell's grid span; vertical merge
    // state is not copied.
    nueva.alto = ultima.alto;
    nueva.regla = ultima.regla;
    for (const Celda& c : ultima.celdas) {
        Celda n;
        n.columnas = c.columnas;
        // The new cell is typed in as the one above was: its paragraph's format and first run's.
        const Parrafo* modelo = nullptr;
        // The model is the cell's first paragraph; a cell holding only tables gives a default
        // paragraph.
        for (const Bloque& b : c.bloques)
            if (!b.EsTabla()) {
                modelo = &b.parrafo;
                break;
            }
        Parrafo par;
        if (modelo) {
            par = ParrafoVacioComo(*modelo);
            for (const Tramo& tr : modelo->tramos)
                if (tr.Longitud() > 0) {
                    // The mark takes the first non-empty run's format, so the new cell is typed in
                    // as the old one's text begins.
                    par.formatoMarca = tr.formato;
                    break;
                }
        }
        n.bloques.emplace_back(std::move(par));
        nueva.celdas.push_back(std::move(n));
    }
    t->filas.push_back(std::move(nueva));
    return true;
}

bool DocumentoWord::SeleccionaCelda(int tabla, int fila, int columna)
{
    const Camino r = p->RutaTabla(tabla);
    if (r.empty()) return false;
    const Tabla& t = TablaEn(p->doc, r);
    // Rows and `columna` are 1-based, and `columna` counts cells in that row, not grid columns.
    if (fila < 1 || fila > int(t.filas.size()) || columna < 1 ||
        columna > int(t.filas[size_t(fila) - 1].celdas.size()))
        return false;
    p->CeldasEn(r, fila - 1, columna - 1, fila - 1, columna - 1);
    return true;
}

bool DocumentoWord::SeleccionaTabla(int tabla)
{
    const Camino r = p->RutaTabla(tabla);
    if (r.empty()) return false;
    const Tabla& t = TablaEn(p->doc, r);
    if (t.filas.empty() || t.filas.back().celdas.empty()) return false;
    // Anchor at the top-left cell and active cell at the last cell of the last row;
    // CeldasSeleccionadas then spans grid column 0 to that cell's end, which covers every cell as
    // long as the last row reaches the grid's last column.
    p->CeldasEn(r, 0, 0, int(t.filas.size()) - 1, int(t.filas.back().celdas.size()) - 1);
    return true;
}

std::optional<QString> DocumentoWord::TextoCelda(int tabla, int fila, int columna) const
{
    Tabla* t = p->TablaNumero(tabla);
    if (!t || fila < 1 || fila > int(t->filas.size()) || columna < 1 ||
        columna > int(t->filas[size_t(fila) - 1].celdas.size()))
        return std::nullopt;
    QStringList parrafos;
    RecorreParrafosCelda(t->filas[size_t(fila) - 1].celdas[size_t(columna) - 1],
                         [&](Parrafo& par) { parrafos << TextoEntre(par, 0, par.Longitud()); });
    return parrafos.join(u'\n');
}

double DocumentoWord::AnchoColumna(int tabla, int columna) const
{
    const Tabla* t = p->TablaNumero(tabla);
    if (!t || columna < 1 || columna > t->Columnas()) return 0;
    return t->anchos[size_t(columna) - 1];
}

bool DocumentoWord::FijaAnchoColumna(int tabla, int columna, double puntos)
{
    Tabla* t = p->TablaNumero(tabla);
    if (!t || columna < 1 || columna > t->Columnas() || puntos <= 0) return false;
    t->anchos[size_t(columna) - 1] = puntos;
    return true;
}

double DocumentoWord::AltoFila(int tabla, int fila) const
{
    const Tabla* t = p->TablaNumero(tabla);
    if (!t || fila < 1 || fila > int(t->filas.size())) return 0;
    const Fila& f = t->filas[size_t(fila) - 1];
    // An automatic row reports 0 whatever height is stored.
    return f.regla == Fila::Regla::Automatica ? 0 : f.alto;
}

bool DocumentoWord::FijaAltoFila(int tabla, int fila, double puntos, bool exacto)
{
    Tabla* t = p->TablaNumero(tabla);
    if (!t || fila < 1 || fila > int(t->filas.size())) return false;
    Fila& f = t->filas[size_t(fila) - 1];
    f.alto = std::max(0.0, puntos);
    // A non-positive height becomes 0 and makes the row automatic; otherwise `exacto` picks exact
    // or minimum, so 20 with false gives a minimum of 20.
    f.regla = f.alto <= 0 ? Fila::Regla::Automatica : exacto ? Fila::Regla::Exacta : Fila::Regla::Minima;
    return true;
}

bool DocumentoWord::Bordes(int tabla) const
{
    const Tabla* t = p->TablaNumero(tabla);
    return t && t->bordes;
}

bool DocumentoWord::FijaBordes(int tabla, bool bordes)
{
    Tabla* t = p->TablaNumero(tabla);
    if (!t) return false;
    t->bordes = bordes;
    return true;
}

bool DocumentoWord::CombinaCeldas()
{
    if (!p->sel.celdas) return false;
    const auto celdas = p->CeldasSeleccionadas();
    if (celdas.empty()) return false;
    Tabla& t = p->TablaSel();
    const int f0 = celdas.front().first, f1 = celdas.back().first;
    // The first cell takes the others' paragraphs (empty ones left out).
    const auto pasaContenido = [](Celda& destino, Celda& origen) {
        const bool vacia = origen.bloques.size() == 1 && !origen.bloques[0].EsTabla() &&
                           origen.bloques[0].parrafo.Longitud() == 0;
        if (vacia) return;
        const bool destinoVacio = destino.bloques.size() == 1 && !destino.bloques[0].EsTabla() &&
                                  destino.bloques[0].parrafo.Longitud() == 0;
        if (destinoVacio) destino.bloques.clear();
        for (Bloque& b : origen.bloques)
            destino.bloques.push_back(std::move(b));
        // A cell is kept from ending with a table by adding an empty paragraph after it.
        if (destino.bloques.back().EsTabla()) destino.bloques.emplace_back(Parrafo{});
    };
    int primeraCelda = 0;
    for (int f = f0; f <= f1; ++f) {
        std::vector<int> enFila;
        for (const auto& [fila, c] : celdas)
            if (fila == f) enFila.push_back(c);
        if (enFila.empty()) continue;
        auto& cs = t.filas[size_t(f)].celdas;
        // In each row the leftmost selected cell takes the others' grid spans and content.
        Celda& primera = cs[size_t(enFila.front())];
        for (size_t k = 1; k < enFila.size(); ++k) {
            Celda& otra = cs[size_t(enFila[k])];
            primera.columnas += otra.columnas;
            pasaContenido(primera, otra);
        }
        // Merged-away cells are erased from the right so the remaining indexes in `enFila` stay
        // valid.
        for (size_t k = enFila.size(); k-- > 1;)
            cs.erase(cs.begin() + enFila[k]);
        // The top row's merged cell starts a vertical merge when more than one row is involved;
        // each lower row's merged cell hands its content up, is emptied and continues it. A whole
        // 2 by 2 block ends as a top cell spanning 2 columns marked Inicio over an emptied one
        // marked Continua.
        if (f == f0) {
            primeraCelda = enFila.front();
            if (f1 > f0) primera.fusion = Celda::Fusion::Inicio;
        } else {
            pasaContenido(t.filas[size_t(f0)].celdas[size_t(primeraCelda)], primera);
            VaciaCelda(primera);
            primera.fusion = Celda::Fusion::Continua;
        }
    }
    const Camino tabla = p->sel.ruta;
    // The merged top-left cell is left selected as a one-cell block.
    p->CeldasEn(tabla, f0, primeraCelda, f0, primeraCelda);
    return true;
}

// --- Pictures -------------------------------------------------------------------------------------

bool DocumentoWord::AnadeImagen(const QString& ruta, QSizeF tamano, QString* error)
{
    QFile f(ruta);
    QByteArray datos;
    // A file that cannot be opened leaves `datos` empty, so the image read below fails and one
    // error message covers both cases.
    if (f.open(QIODevice::ReadOnly)) datos = f.readAll();
    QBuffer b(&datos);
    b.open(QIODevice::ReadOnly);
    QImageReader lector(&b);
    // The format comes from the content, not the file's extension.
    const QByteArray formato = lector.format().toLower();
    QImage imagen = lector.read();
    if (imagen.isNull()) {
        if (error) *error = QStringLiteral("No se puede leer la imagen\n%1").arg(ruta);
        return false;
    }
    documento::Imagen guardada;
    // JPEG and PNG bytes are kept as they are; any other readable format is re-encoded as PNG.
    if (formato == "jpeg" || formato == "jpg" || formato == "png") {
        guardada.datos = datos;
        guardada.extension = formato == "png" ? QStringLiteral("png") : QStringLiteral("jpeg");
    } else {
        QBuffer salida(&guardada.datos);
        salida.open(QIODevice::WriteOnly);
        imagen.save(&salida, "PNG");
        guardada.extension = QStringLiteral("png");
    }
    if (!tamano.isValid() || tamano.isEmpty()) {
        // With no size given, pixels become points at the image's own resolution, dots per metre
        // times 0.0254 giving dots per inch, else 96: 300 pixels at 96 dpi give 225 points.
        const double ppp = imagen.dotsPerMeterX() > 0 ? imagen.dotsPerMeterX() * 0.0254 : 96.0;
        const double pppY = imagen.dotsPerMeterY() > 0 ? imagen.dotsPerMeterY() * 0.0254 : 96.0;
        tamano = QSizeF(imagen.width() * 72.0 / ppp, imagen.height() * 72.0 / pppY);
    }
    Tramo t;
    t.tipo = Tramo::Tipo::Imagen;
    // The run refers to the picture by its index in the document's image list, which the push
    // below makes valid.
    t.imagen = int(p->doc.imagenes.size());
    t.tamanoImagen = tamano;
    p->doc.imagenes.push_back(std::move(guardada));
    p->InsertaObjeto(std::move(t));
    return true;
}

bool DocumentoWord::AnadeImagen(const QImage& imagen, QSizeF tamano)
{
    if (imagen.isNull()) return false;
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    if (!imagen.save(&b, "PNG")) return false;
    b.close();
    // Always stored as PNG; with no size given each pixel is 0.75 points, so 200 by 100 pixels
    // become 150 by 75.
    if (!tamano.isValid() || tamano.isEmpty()) tamano = QSizeF(imagen.width() * 0.75, imagen.height() * 0.75);
    Tramo t;
    t.tipo = Tramo::Tipo::Imagen;
    t.imagen = int(p->doc.imagenes.size());
    t.tamanoImagen = tamano;
    p->doc.imagenes.push_back(documento::Imagen{png, QStringLiteral("png")});
    p->InsertaObjeto(std::move(t));
    return true;
}

int DocumentoWord::NumeroImagenes() const
{
    // Counts picture runs in the text, not stored images.
    return int(p->Imagenes().size());
}

QImage DocumentoWord::Imagen(int indice) const
{
    const auto v = p->Imagenes();
    if (indice < 1 || indice > int(v.size())) return {};
    const Tramo& t = *v[size_t(indice) - 1];
    // Decodes the stored bytes; an out-of-range index gives a null image.
    return QImage::fromData(p->doc.imagenes[size_t(t.imagen)].datos);
}

QSizeF DocumentoWord::TamanoImagen(int indice) const
{
    const auto v = p->Imagenes();
    if (indice < 1 || indice > int(v.size())) return {};
    return v[size_t(indice) - 1]->tamanoImagen;
}

// --- Whole document -------------------------------------------------------------------------------

void DocumentoWord::FijaPagina(QSizeF tamano, QMarginsF margenes)
{
    // An invalid or empty size keeps the page size; margins are always replaced.
    if (tamano.isValid() && !tamano.isEmpty()) p->doc.pagina = tamano;
    p->doc.margenes = margenes;
}

void DocumentoWord::FijaFuentePredeterminada(const QString& fuente, double puntos)
{
    // An empty font name or a non-positive size leaves that part of the default as it was.
    if (!fuente.isEmpty()) p->doc.predeterminado.fuente = fuente;
    if (puntos > 0) p->doc.predeterminado.tamano = puntos;
}

QString DocumentoWord::Texto() const
{
    QString s;
    Camino r;
    // Every paragraph, those in cells included, as shown text followed by a line feed; pictures
    // and check boxes add nothing.
    RecorreParrafos(p->doc.cuerpo, r, [&](const Camino&, Parrafo& par) {
        s += TextoEntre(par, 0, par.Longitud());
        s += u'\n';
        return false;
    });
    return s;
}

bool DocumentoWord::Imprime(const DestinoImpresion& destino, QString* error) const
{
    // Printing works from the model; the result and any reason come from Envia.
    const ImpresionDocumento impresion(p->doc);
    return impresion.Envia(destino, error);
}

const Documento& DocumentoWord::Modelo() const
{
    // The reference follows later edits and lives as long as this object.
    return p->doc;
}

} // namespace marbel
