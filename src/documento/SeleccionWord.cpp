/*
 * Keeps and moves a selection over the document model. It is either a stretch of one paragraph,
 * found by a path of indices (a body block, then row, cell and block for each table entered), or a
 * block of cells of one table given by an anchor cell and an active cell. Navigation walks paths
 * through PrimerParrafo, UltimoParrafo, DespuesDe and AntesDe. Typing first turns a cell selection
 * into a paragraph stretch with ATexto, then edits through the ParrafoWord functions. Each
 * PuntoEn, TramoEn or CeldasEn replaces the whole state, so a pending format and `trasMarcadores`
 * last only until the next move.
 */
#include "SeleccionWord.h"

#include <QStringList>
#include <algorithm>

#include "ParrafoWord.h"
#include "TablaWord.h"

namespace marbel::documento {

void SeleccionWord::PuntoEn(Camino r, int pos)
{
    // Resetting the whole state clears the pending format and `trasMarcadores`; `r` is a by-value
    // parameter, so passing `m_sel.ruta` itself is copied before the reset.
    m_sel = Estado{};
    m_sel.ruta = std::move(r);
    m_sel.inicio = m_sel.fin = pos;
}

void SeleccionWord::TramoEn(const Camino& r, int inicio, int fin)
{
    PuntoEn(r, inicio);
    m_sel.fin = fin;
}

void SeleccionWord::CeldasEn(Camino tabla, int fila0, int celda0, int fila1, int celda1)
{
    m_sel = Estado{};
    m_sel.celdas = true;
    // Here the path names the table; `fila0`/`celda0` is the anchor and `fila1`/`celda1` the
    // active cell that moves.
    m_sel.ruta = std::move(tabla);
    m_sel.fila0 = fila0;
    m_sel.celda0 = celda0;
    m_sel.fila1 = fila1;
    m_sel.celda1 = celda1;
}

// --- Navigation -----------------------------------------------------------------------------------

std::optional<Camino> SeleccionWord::PrimerParrafo(const Camino& bloque)
{
    Bloque& b = BloqueEn(*m_doc, bloque);
    if (!b.EsTabla()) return bloque;
    // A table with no rows, or whose first row has no cells, is passed over to the paragraph after
    // it.
    if (b.tabla->filas.empty() || b.tabla->filas[0].celdas.empty()) return DespuesDe(bloque);
    return PrimerParrafo(Con(bloque, {0, 0, 0}));
}

std::optional<Camino> SeleccionWord::UltimoParrafo(const Camino& bloque)
{
    Bloque& b = BloqueEn(*m_doc, bloque);
    if (!b.EsTabla()) return bloque;
    if (b.tabla->filas.empty() || b.tabla->filas.back().celdas.empty()) return AntesDe(bloque);
    const int f = int(b.tabla->filas.size()) - 1;
    // Takes the last block of the last row's first cell, recursing through nested tables.
    return UltimoParrafo(Con(bloque, {f, 0, int(b.tabla->filas.back().celdas[0].bloques.size()) - 1}));
}

// The first paragraph below a block: the next block, the cell below, or past the table.
// With `enOrden`, out of a cell goes to the next cell of the row instead (reading order, as
// moving by characters does).
std::optional<Camino> SeleccionWord::DespuesDe(const Camino& bloque, bool enOrden)
{
    const auto& c = Contenedor(*m_doc, bloque);
    if (bloque.back() + 1 < int(c.size())) {
        Camino r = bloque;
        ++r.back();
        return PrimerParrafo(r);
    }
    if (bloque.size() == 1) return std::nullopt;
    // Dropping the last three steps gives the enclosing table. Example: {2, 1, 0, 3} is block 3 of
    // cell 0 in row 1 of table {2}.
    const Camino tabla(bloque.begin(), bloque.end() - 3);
    const Tabla& t = TablaEn(*m_doc, tabla);
    const int fila = bloque[bloque.size() - 3], celda = bloque[bloque.size() - 2];
    if (enOrden && celda + 1 < int(t.filas[size_t(fila)].celdas.size()))
        return PrimerParrafo(Con(tabla, {fila, celda + 1, 0}));
    if (fila + 1 < int(t.filas.size()) && !t.filas[size_t(fila) + 1].celdas.empty())
        return PrimerParrafo(
            Con(tabla, {fila + 1, enOrden ? 0 : CeldaEnColumna(t, fila + 1, ColumnaDe(t, fila, celda)), 0}));
    // From the last row, or before an empty row, the walk leaves the table and goes on after it,
    // possibly out of an outer table too.
    return DespuesDe(tabla, enOrden);
}

std::optional<Camino> SeleccionWord::AntesDe(const Camino& bloque)
{
    if (bloque.back() > 0) {
        Camino r = bloque;
        --r.back();
        return UltimoParrafo(r);
    }
    if (bloque.size() == 1) return std::nullopt;
    const Camino tabla(bloque.begin(), bloque.end() - 3);
    const Tabla& t = TablaEn(*m_doc, tabla);
    const int fila = bloque[bloque.size() - 3], celda = bloque[bloque.size() - 2];
    // Same grid column as in DespuesDe; the target is the last block of that cell.
    if (fila > 0 && !t.filas[size_t(fila) - 1].celdas.empty()) {
        const int c = CeldaEnColumna(t, fila - 1, ColumnaDe(t, fila, celda));
        const int ultimo = int(t.filas[size_t(fila) - 1].celdas[size_t(c)].bloques.size()) - 1;
        return UltimoParrafo(Con(tabla, {fila - 1, c, ultimo}));
    }
    return AntesDe(tabla);
}

// The cell the selection is in: table path, row and cell; nothing outside tables.
bool SeleccionWord::CeldaActual(Camino& tabla, int& fila, int& celda) const
{
    if (m_sel.celdas) {
        tabla = m_sel.ruta;
        fila = m_sel.fila1;
        celda = m_sel.celda1;
        return true;
    }
    // A text path shorter than four is a body paragraph; for nested tables the innermost cell is
    // given.
    if (m_sel.ruta.size() < 4) return false;
    tabla.assign(m_sel.ruta.begin(), m_sel.ruta.end() - 3);
    fila = m_sel.ruta[m_sel.ruta.size() - 3];
    celda = m_sel.ruta[m_sel.ruta.size() - 2];
    return true;
}

// The selected cells, row by row: those over the grid columns the anchor and active cells span.
std::vector<std::pair<int, int>> SeleccionWord::CeldasSeleccionadas()
{
    std::vector<std::pair<int, int>> r;
    if (!m_sel.celdas) return r;
    const Tabla& t = TablaSel();
    const int f0 = std::min(m_sel.fila0, m_sel.fila1), f1 = std::max(m_sel.fila0, m_sel.fila1);
    const auto extremos = [&](int fila, int celda) {
        const int g = ColumnaDe(t, fila, celda);
        return std::pair{g, g + t.filas[size_t(fila)].celdas[size_t(celda)].columnas - 1};
    };
    const auto [a0, a1] = extremos(m_sel.fila0, m_sel.celda0);
    const auto [b0, b1] = extremos(m_sel.fila1, m_sel.celda1);
    // The span covers both corner cells. Example: an anchor spanning columns 1–2 and an active
    // cell at column 0 give 0–2, so in a row of cells spanning 0–1 and 2–3 both cells are taken.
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

void SeleccionWord::Contrae(bool alFinal)
{
    if (!m_sel.celdas) {
        if (alFinal)
            m_sel.inicio = m_sel.fin;
        else
            m_sel.fin = m_sel.inicio;
        return;
    }
    const auto celdas = CeldasSeleccionadas();
    const Camino tabla = m_sel.ruta;
    // With no cell selected, the point goes to the table's first paragraph.
    if (celdas.empty()) {
        PuntoEn(*PrimerParrafo(tabla), 0);
        return;
    }
    const auto [f, c] = alFinal ? celdas.back() : celdas.front();
    const Celda& celda = TablaEn(*m_doc, tabla).filas[size_t(f)].celdas[size_t(c)];
    if (alFinal) {
        // The end of the last selected cell: its last paragraph, at that paragraph's length.
        const Camino r = *UltimoParrafo(Con(tabla, {f, c, int(celda.bloques.size()) - 1}));
        PuntoEn(r, ParrafoEn(*m_doc, r).Longitud());
    } else {
        PuntoEn(*PrimerParrafo(Con(tabla, {f, c, 0})), 0);
    }
}

int SeleccionWord::MueveAbajo(int veces, bool extiende)
{
    if (m_sel.celdas && extiende) {
        const int filas = int(TablaSel().filas.size());
        const int antes = m_sel.fila1;
        // Extending moves only the active row, clamped to the table, and keeps its grid column;
        // the return is the number of rows actually moved.
        m_sel.fila1 = std::min(filas - 1, m_sel.fila1 + veces);
        const Tabla& t = TablaSel();
        m_sel.celda1 = CeldaEnColumna(t, m_sel.fila1, ColumnaDe(t, antes, m_sel.celda1));
        return m_sel.fila1 - antes;
    }
    // Otherwise a cell selection first collapses to its start, and each step goes to the start of
    // the next paragraph, not the next line; fewer steps are counted at the end of the document.
    if (m_sel.celdas) Contrae(false);
    int hechas = 0;
    for (; hechas < veces; ++hechas) {
        const std::optional<Camino> r = DespuesDe(m_sel.ruta);
        if (!r) break;
        PuntoEn(*r, 0);
    }
    return hechas;
}

int SeleccionWord::MueveArriba(int veces, bool extiende)
{
    if (m_sel.celdas && extiende) {
        const int antes = m_sel.fila1;
        m_sel.fila1 = std::max(0, m_sel.fila1 - veces);
        const Tabla& t = TablaSel();
        m_sel.celda1 = CeldaEnColumna(t, m_sel.fila1, ColumnaDe(t, antes, m_sel.celda1));
        return antes - m_sel.fila1;
    }
    if (m_sel.celdas) Contrae(false);
    int hechas = 0;
    for (; hechas < veces; ++hechas) {
        const std::optional<Camino> r = AntesDe(m_sel.ruta);
        if (!r) break;
        PuntoEn(*r, 0);
    }
    return hechas;
}

int SeleccionWord::MueveCeldas(int veces, bool extiende)
{
    int hechas = 0;
    Camino tabla;
    int fila = 0, celda = 0;
    if (!CeldaActual(tabla, fila, celda)) return 0;
    const Tabla& t = TablaEn(*m_doc, tabla);
    if (extiende) {
        // A text selection inside a cell becomes that single cell before extending; extension
        // stays within the active cell's row.
        if (!m_sel.celdas) CeldasEn(tabla, fila, celda, fila, celda);
        const int ultima = int(t.filas[size_t(fila)].celdas.size()) - 1;
        hechas = std::min(veces, ultima - m_sel.celda1);
        m_sel.celda1 += hechas;
        return hechas;
    }
    // Steps through cells in reading order, wrapping to the first cell of the next row and
    // stopping at the table's last cell or before an empty row; even with no step, one cell ends
    // up selected.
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
    CeldasEn(tabla, fila, celda, fila, celda);
    return hechas;
}

int SeleccionWord::MueveCaracteres(int veces, bool extiende)
{
    int hechas = 0;
    // A cell selection collapses to its end and counts as one step, whatever `veces` is.
    if (m_sel.celdas) {
        Contrae(true);
        return 1;
    }
    if (extiende) {
        const int largo = ParrafoSel().Longitud();
        // Extending moves only the end and stops at the paragraph's end, never crossing into the
        // next paragraph.
        hechas = std::min(veces, largo - m_sel.fin);
        m_sel.fin += hechas;
        return hechas;
    }
    // A non-empty selection collapses to its end, and that counts as the first step.
    if (m_sel.inicio < m_sel.fin) {
        Contrae(true);
        ++hechas;
    }
    for (; hechas < veces; ++hechas) {
        if (m_sel.fin < ParrafoSel().Longitud()) {
            PuntoEn(m_sel.ruta, m_sel.fin + 1);
            continue;
        }
        // At a paragraph's end, one step goes to the start of the next paragraph in reading order,
        // so the paragraph break counts as one character.
        const std::optional<Camino> r = DespuesDe(m_sel.ruta, true);
        if (!r) break;
        PuntoEn(*r, 0);
    }
    return hechas;
}

void SeleccionWord::IrAlInicio()
{
    PuntoEn(*PrimerParrafo(Camino{0}), 0);
}

void SeleccionWord::IrAlFinal()
{
    const Camino r{int(m_doc->cuerpo.size()) - 1};
    PuntoEn(r, ParrafoEn(*m_doc, r).Longitud());
}

bool SeleccionWord::SeleccionaCelda(const Camino& tabla, int fila, int columna)
{
    const Tabla& t = TablaEn(*m_doc, tabla);
    // `columna` is checked against the row's cell count, so it is a cell index within the row.
    if (fila < 0 || fila >= int(t.filas.size()) || columna < 0 ||
        columna >= int(t.filas[size_t(fila)].celdas.size()))
        return false;
    CeldasEn(tabla, fila, columna, fila, columna);
    return true;
}

bool SeleccionWord::SeleccionaTabla(const Camino& tabla)
{
    const Tabla& t = TablaEn(*m_doc, tabla);
    if (t.filas.empty() || t.filas.back().celdas.empty()) return false;
    // With the anchor on the first cell and the active cell on the last cell of the last row,
    // CeldasSeleccionadas spans every grid column up to that cell's end.
    CeldasEn(tabla, 0, 0, int(t.filas.size()) - 1, int(t.filas.back().celdas.size()) - 1);
    return true;
}

bool SeleccionWord::Busca(const QString& texto)
{
    if (texto.isEmpty()) return false;
    if (m_sel.celdas) Contrae(true);
    const Camino actual = m_sel.ruta;
    // The search starts at the selection's end, so searching again after a hit finds the next one.
    const int desde = m_sel.fin;
    bool pasado = false;
    Camino hallado;
    int en = -1;
    // From the selection to the end of the document, then from the start up to the selection.
    const auto busca = [&](bool segundaVuelta) {
        Camino r;
        RecorreParrafos(m_doc->cuerpo, r, [&](const Camino& ruta, Parrafo& par) {
            const bool esActual = ruta == actual;
            // First pass: paragraphs before the current one are skipped; the current one is
            // searched from `desde`, the ones after it from 0.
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
            // The second pass stops after the current paragraph, searched again from its start, so
            // a hit before `desde` there is still found.
            return segundaVuelta && esActual;
        });
    };
    busca(false);
    if (hallado.empty()) busca(true);
    if (hallado.empty()) return false;
    // Offsets in the searchable text are positions, since each object is one character there.
    TramoEn(hallado, en, en + int(texto.size()));
    return true;
}

std::optional<Camino> SeleccionWord::TablaExterior() const
{
    Camino tabla;
    int f = 0, c = 0;
    if (!CeldaActual(tabla, f, c)) return std::nullopt;
    // The first step of the path: the body table that holds the cell, however deeply it is nested.
    return Camino{tabla[0]};
}

// --- Typing ---------------------------------------------------------------------------------------

// Leaves a stretch of one paragraph selected: a block of cells is emptied and its first cell's
// paragraph taken.
void SeleccionWord::ATexto()
{
    if (!m_sel.celdas) return;
    const auto celdas = CeldasSeleccionadas();
    const Camino tabla = m_sel.ruta;
    Tabla& t = TablaSel();
    // Every selected cell is emptied; the point goes to block 0 of the first one, or of cell 0,0
    // when the list is empty.
    for (const auto& [f, c] : celdas)
        TablaWord::VaciaCelda(t.filas[size_t(f)].celdas[size_t(c)]);
    const auto [f, c] = celdas.empty() ? std::pair{0, 0} : celdas.front();
    PuntoEn(Con(tabla, {f, c, 0}), 0);
}

// Splits the selected paragraph at `pos`: the part after goes to a new paragraph below, where the
// insertion point goes.
void SeleccionWord::DivideParrafo(int pos)
{
    auto& c = Contenedor(*m_doc, m_sel.ruta);
    const size_t i = size_t(m_sel.ruta.back());
    // CortaEn leaves bookmarks at `pos` in the upper paragraph; the lower one takes the same
    // alignment and mark format.
    Parrafo nuevo = CortaEn(c[i].parrafo, pos);
    c.insert(c.begin() + qsizetype(i) + 1, Bloque(std::move(nuevo)));
    Camino r = m_sel.ruta;
    ++r.back();
    PuntoEn(r, 0);
}

void SeleccionWord::EscribeTexto(const QString& texto)
{
    // Read before ATexto, whose PuntoEn resets them for a cell selection.
    const std::optional<Formato> pendiente = m_sel.pendiente;
    const bool trasMarcadores = m_sel.trasMarcadores;
    ATexto();
    Parrafo& par = ParrafoSel();
    // The format is taken before the removal, so typed text gets the format of the first replaced
    // character.
    const Formato f = pendiente ? *pendiente : FormatoEn(par, m_sel.inicio, m_sel.fin);
    Borra(par, m_sel.inicio, m_sel.fin);
    int pos = m_sel.inicio;
    QString normal = texto;
    // Both CR LF and a lone CR become one break. Example: "ab\r\ncd" at 3 inserts "ab", splits at
    // 5, then inserts "cd" at the start of the new paragraph and leaves the point at 2 there.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const QStringList lineas = normal.split(u'\n');
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        // ParrafoSel is fetched again for each line because DivideParrafo inserts a block and
        // moves the selection; only the first line goes after bookmarks. An empty `texto` just
        // deletes the selection.
        InsertaTextoEn(ParrafoSel(), pos, lineas[i], f, i == 0 && trasMarcadores);
        pos += int(lineas[i].size());
        if (i + 1 < lineas.size()) {
            DivideParrafo(pos);
            pos = 0;
        }
    }
    PuntoEn(m_sel.ruta, pos);
}

void SeleccionWord::InsertaObjeto(Tramo t)
{
    const std::optional<Formato> pendiente = m_sel.pendiente;
    ATexto();
    Parrafo& p = ParrafoSel();
    t.formato = pendiente ? *pendiente : FormatoEn(p, m_sel.inicio, m_sel.fin);
    Borra(p, m_sel.inicio, m_sel.fin);
    const int pos = m_sel.inicio;
    InsertaTramo(p, pos, std::move(t), m_sel.trasMarcadores);
    // An object takes one position, so the point lands just after it.
    PuntoEn(m_sel.ruta, pos + 1);
}

void SeleccionWord::InsertaMarcador(const QString& nombre)
{
    if (m_sel.celdas) Contrae(false);
    Parrafo& par = ParrafoSel();
    Tramo fin;
    fin.tipo = Tramo::Tipo::FinMarcador;
    fin.texto = nombre;
    Tramo inicio = fin;
    inicio.tipo = Tramo::Tipo::InicioMarcador;
    // The end goes in first. With a collapsed selection, IndiceInsercion then stops at that new
    // end, which is not a start, and puts the start right before it, giving an empty bookmark
    // [start][end].
    const size_t kFin = IndiceInsercion(par, m_sel.fin);
    par.tramos.insert(par.tramos.begin() + qsizetype(kFin), std::move(fin));
    const size_t kInicio = IndiceInsercion(par, m_sel.inicio);
    par.tramos.insert(par.tramos.begin() + qsizetype(kInicio), std::move(inicio));
    // What is typed next goes after the new bookmark, not into it.
    if (m_sel.inicio == m_sel.fin) m_sel.trasMarcadores = true;
}

std::optional<Camino> SeleccionWord::AnadeTabla(int filas, int columnas)
{
    // Sizes below one are raised to one, and any pending format is dropped.
    filas = std::max(1, filas);
    columnas = std::max(1, columnas);
    m_sel.pendiente.reset();
    if (m_sel.celdas) Contrae(false);
    const Camino ruta = m_sel.ruta;
    // Each table around the selection adds three steps to its path.
    if (int(ruta.size() / 3) >= TablasAnidadasMaximas) return std::nullopt;
    auto& contenedor = Contenedor(*m_doc, ruta);
    const size_t i = size_t(ruta.back());
    Parrafo& par = contenedor[i].parrafo;
    Borra(par, m_sel.inicio, m_sel.fin);

    // The width there: the text area's, or the cell's less its margins.
    double ancho = m_doc->AnchoTexto();
    if (ruta.size() > 1) {
        const Camino tabla(ruta.begin(), ruta.end() - 3);
        const Tabla& t = TablaEn(*m_doc, tabla);
        const int fila = ruta[ruta.size() - 3], celda = ruta[ruta.size() - 2];
        const int g = ColumnaDe(t, fila, celda);
        ancho = 0;
        for (int c = g; c < g + t.filas[size_t(fila)].celdas[size_t(celda)].columnas && c < t.Columnas(); ++c)
            ancho += t.anchos[size_t(c)];
        // Sums the grid columns the cell covers, less 10.8 points, but at least 10 points per new
        // column. Example: columns of 100 and 80 give 169.2 for three columns and 200 for twenty.
        ancho = std::max(ancho - 10.8, 10.0 * columnas);
    }
    auto tabla = TablaWord::Nueva(filas, columnas, ancho, par.formatoMarca);

    Parrafo despues = CortaEn(par, m_sel.inicio);
    // CortaEn normalizes only the part it keeps above.
    Normaliza(despues);
    size_t enTabla = i;
    // An empty upper part is replaced by the table; otherwise the table goes after it. The lower
    // part, even when empty, always follows the table as a paragraph.
    if (par.tramos.empty()) {
        contenedor[i] = Bloque(std::move(tabla));
    } else {
        contenedor.insert(contenedor.begin() + qsizetype(i) + 1, Bloque(std::move(tabla)));
        enTabla = i + 1;
    }
    contenedor.insert(contenedor.begin() + qsizetype(enTabla) + 1, Bloque(std::move(despues)));
    Camino rutaTabla = ruta;
    rutaTabla.back() = int(enTabla);
    PuntoEn(Con(rutaTabla, {0, 0, 0}), 0);
    return rutaTabla;
}

bool SeleccionWord::CombinaCeldas()
{
    if (!m_sel.celdas) return false;
    const auto celdas = CeldasSeleccionadas();
    if (celdas.empty()) return false;
    // Combina returns the cell that the merge leaves, which becomes the only selected cell.
    const auto [fila, celda] = TablaWord::Combina(TablaSel(), celdas);
    const Camino tabla = m_sel.ruta;
    CeldasEn(tabla, fila, celda, fila, celda);
    return true;
}

// --- Reading and format ---------------------------------------------------------------------------

QString SeleccionWord::Texto()
{
    if (!m_sel.celdas) return TextoEntre(ParrafoSel(), m_sel.inicio, m_sel.fin);
    QStringList textos;
    Tabla& t = TablaSel();
    for (const auto& [f, c] : CeldasSeleccionadas()) {
        QStringList parrafos;
        RecorreParrafosCelda(t.filas[size_t(f)].celdas[size_t(c)],
                             [&](Parrafo& par) { parrafos << TextoEntre(par, 0, par.Longitud()); });
        // A cell's paragraphs are joined by line breaks and cells by tabs, with no other mark
        // between rows.
        textos << parrafos.join(u'\n');
    }
    return textos.join(u'\t');
}

void SeleccionWord::AplicaFormato(const std::function<void(Formato&)>& cambia)
{
    const auto aplica = [&](Parrafo& p, int inicio, int fin, bool marca) {
        DivideEn(p, inicio);
        DivideEn(p, fin);
        int a = 0;
        for (Tramo& t : p.tramos) {
            const int largo = t.Longitud();
            // After the splits, only runs lying wholly inside the range change; zero-long
            // bookmarks are left alone.
            if (largo > 0 && a >= inicio && a + largo <= fin) cambia(t.formato);
            a += largo;
        }
        if (marca) cambia(p.formatoMarca);
        Normaliza(p);
    };
    if (m_sel.celdas) {
        Tabla& t = TablaSel();
        for (const auto& [f, c] : CeldasSeleccionadas())
            RecorreParrafosCelda(t.filas[size_t(f)].celdas[size_t(c)],
                                 [&](Parrafo& p) { aplica(p, 0, p.Longitud(), true); });
        return;
    }
    Parrafo& p = ParrafoSel();
    if (m_sel.inicio < m_sel.fin) {
        // The mark's format changes only when the whole paragraph is selected.
        aplica(p, m_sel.inicio, m_sel.fin, m_sel.inicio == 0 && m_sel.fin == p.Longitud());
        return;
    }
    // A collapsed selection changes no text: the format is stored as pending for the next typing
    // and lasts until the selection next moves.
    Formato f = m_sel.pendiente ? *m_sel.pendiente : FormatoEn(p, m_sel.inicio, m_sel.fin);
    cambia(f);
    m_sel.pendiente = f;
    // In an empty paragraph the mark carries the format, as for a new row's cells.
    if (p.Longitud() == 0) cambia(p.formatoMarca);
}

void SeleccionWord::FijaAlineacion(Alineacion alineacion)
{
    if (!m_sel.celdas) {
        ParrafoSel().alineacion = alineacion;
        return;
    }
    Tabla& t = TablaSel();
    for (const auto& [f, c] : CeldasSeleccionadas())
        RecorreParrafosCelda(t.filas[size_t(f)].celdas[size_t(c)],
                             [&](Parrafo& par) { par.alineacion = alineacion; });
}

// --- Kept on its content --------------------------------------------------------------------------

void SeleccionWord::AjustaSeleccion()
{
    if (m_sel.celdas) return;
    const int largo = ParrafoSel().Longitud();
    // Clamps the positions after the paragraph was shortened; the path itself is not checked.
    m_sel.inicio = std::min(m_sel.inicio, largo);
    m_sel.fin = std::min(m_sel.fin, largo);
}

void SeleccionWord::TrasInsertarBloque(const Camino& bloque)
{
    const size_t n = bloque.size();
    Camino& r = m_sel.ruta;
    // Acts only when the selection's path runs through the container the block went into, sharing
    // every step above the inserted index.
    if (r.size() < n || !std::equal(bloque.begin(), bloque.end() - 1, r.begin())) return;
    // A block at or after the inserted index has moved down one. Example: an insertion at {2}
    // turns {3, 0, 0, 1} into {4, 0, 0, 1}, and {2} into {3}.
    if (r[n - 1] >= bloque.back()) ++r[n - 1];
}

void SeleccionWord::PonDondeSi(const Camino& prefijo, const SeleccionWord& otra)
{
    const Camino& r = m_sel.ruta;
    // Only a path lying strictly below `prefijo` is replaced, and it takes the other selection's
    // whole state.
    if (r.size() > prefijo.size() && std::equal(prefijo.begin(), prefijo.end(), r.begin()))
        m_sel = otra.m_sel;
}

} // namespace marbel::documento
