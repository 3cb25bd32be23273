/*
 * Edits one paragraph's runs by character position, where a text run counts its letters, a field
 * or picture counts one and a bookmark end counts none. DivideEn makes a run boundary at a
 * position, and IndiceInsercion or IndiceCorte turns that position into an index among the runs.
 * The edits then act on whole runs at that index, and Normaliza merges same-format text again
 * afterwards. Positions are recounted from the first run on each call.
 */
#include "ParrafoWord.h"

#include <algorithm>
#include <iterator>

namespace marbel::documento {

// Only a text run can hold `pos` strictly inside it. Example: runs "abc","de" split at 4 become
// "abc","d","e"; a pos already on a boundary changes nothing.
void DivideEn(Parrafo& p, int pos)
{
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
        if (a > pos) return;
    }
}

size_t IndiceInsercion(Parrafo& p, int pos)
{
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
    // Goes just past the last bookmark start at `pos`. Example: [text "ab"][end X][start Y][text
    // "cd"] at 2 gives 3; an empty bookmark [start][end] gives the index between its two ends.
    for (size_t j = i; j < p.tramos.size() && p.tramos[j].EsMarcador(); ++j)
        if (p.tramos[j].tipo == Tramo::Tipo::InicioMarcador) k = j + 1;
    return k;
}

size_t IndiceCorte(Parrafo& p, int pos)
{
    DivideEn(p, pos);
    int a = 0;
    size_t i = 0;
    // Zero-long bookmark runs at `pos` are skipped too, so the cut falls after all of them.
    while (i < p.tramos.size() && a + p.tramos[i].Longitud() <= pos)
        a += p.tramos[i++].Longitud();
    return i;
}

void Normaliza(Parrafo& p)
{
    auto& ts = p.tramos;
    size_t w = 0;
    for (size_t i = 0; i < ts.size(); ++i) {
        if (ts[i].tipo == Tramo::Tipo::Texto && ts[i].texto.isEmpty()) continue;
        // Fields and bookmarks are kept and stop a merge, so text on either side of a bookmark
        // stays in two runs.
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

void Borra(Parrafo& p, int inicio, int fin)
{
    if (fin <= inicio) return;
    DivideEn(p, inicio);
    DivideEn(p, fin);
    int a = 0;
    std::vector<Tramo> quedan;
    quedan.reserve(p.tramos.size());
    for (Tramo& t : p.tramos) {
        const int largo = t.Longitud();
        // Zero-long runs are kept wherever they sit, so bookmarks survive the removal.
        if (!(largo > 0 && a >= inicio && a + largo <= fin)) quedan.push_back(std::move(t));
        a += largo;
    }
    p.tramos = std::move(quedan);
    Normaliza(p);
}

void InsertaTramo(Parrafo& p, int pos, Tramo t, bool trasMarcadores)
{
    const size_t k = trasMarcadores ? IndiceCorte(p, pos) : IndiceInsercion(p, pos);
    p.tramos.insert(p.tramos.begin() + qsizetype(k), std::move(t));
    Normaliza(p);
}

void InsertaTextoEn(Parrafo& p, int pos, const QString& texto, const Formato& f, bool trasMarcadores)
{
    if (texto.isEmpty()) return;
    Tramo t;
    t.texto = texto;
    t.formato = f;
    InsertaTramo(p, pos, std::move(t), trasMarcadores);
}

Formato FormatoEn(const Parrafo& p, int inicio, int fin)
{
    int a = 0;
    const Tramo* antes = nullptr;
    const Tramo* despues = nullptr;
    for (const Tramo& t : p.tramos) {
        const int largo = t.Longitud();
        if (largo > 0) {
            // A non-empty range takes the run holding its first character; otherwise `antes` ends
            // as the last content before `inicio`. Example: "ab"(F1) "cd"(F2) at 2..2 gives F1.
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

QString TextoBuscable(const Parrafo& p)
{
    QString s;
    for (const Tramo& t : p.tramos) {
        if (t.tipo == Tramo::Tipo::Texto)
            s += t.texto;
        else if (t.Longitud() == 1)
            s += QChar(Objeto);
    }
    return s;
}

QString TextoEntre(const Parrafo& p, int inicio, int fin)
{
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
    int a = 0;
    for (size_t i = 0; i < indice && i < p.tramos.size(); ++i)
        a += p.tramos[i].Longitud();
    return a;
}

Parrafo ParrafoVacioComo(const Parrafo& modelo)
{
    Parrafo p;
    p.alineacion = modelo.alineacion;
    p.formatoMarca = modelo.formatoMarca;
    return p;
}

Parrafo CortaEn(Parrafo& p, int pos)
{
    // Bookmarks at `pos` stay in `p`; the returned paragraph is not normalized.
    const size_t k = IndiceCorte(p, pos);
    Parrafo resto = ParrafoVacioComo(p);
    resto.tramos.assign(std::make_move_iterator(p.tramos.begin() + qsizetype(k)),
                        std::make_move_iterator(p.tramos.end()));
    p.tramos.erase(p.tramos.begin() + qsizetype(k), p.tramos.end());
    Normaliza(p);
    return resto;
}

} // namespace marbel::documento
