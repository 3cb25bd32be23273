#include "AlmacenTabla.h"

#include <algorithm>
#include <iterator>

namespace marbel {

namespace {

// A sort key that orders names as a Spanish reader expects: case and accents do not split them,
// and "ñ" comes after every "n". Written at `k`, which has room for two characters per character of
// `s`; returns the end.
char16_t* ClaveOrden(QStringView s, char16_t* k)
{
    for (QChar c : s) {
        char16_t u = c.unicode();
        if (u < 0x80) {
            // Plain ASCII, nearly every character: only A-Z fold.
            *k++ = u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
            continue;
        }
        if (u == u'ñ' || u == u'Ñ') {
            *k++ = u'n';
            *k++ = 0xFFFF;
            continue;
        }
        if (u >= 0xC0) {
            const QString descompuesto = c.decomposition();
            if (!descompuesto.isEmpty() && c.decompositionTag() == QChar::Canonical)
                u = descompuesto[0].unicode();
        }
        *k++ = QChar(u).toCaseFolded().unicode();
    }
    return k;
}

const std::vector<int> kNinguno;

} // namespace

void AlmacenTabla::AnadeCampo(const CampoDef& campo)
{
    // Rare once rows are there, so the cells are simply laid out again.
    const bool texto = campo.tipo == kTexto;
    const int antes = texto ? m_nt : m_nn;
    if (texto) {
        std::vector<QStringView> nuevos(size_t(m_filas) * size_t(m_nt + 1));
        for (int id = 0; id < m_filas; ++id)
            for (int k = 0; k < m_nt; ++k)
                nuevos[size_t(id) * size_t(m_nt + 1) + size_t(k)] =
                    m_textos[size_t(id) * size_t(m_nt) + size_t(k)];
        m_textos.swap(nuevos);
        ++m_nt;
    } else {
        std::vector<qint64> nuevos(size_t(m_filas) * size_t(m_nn + 1));
        std::vector<char> nuevosNulos(size_t(m_filas) * size_t(m_nn + 1), 1);
        for (int id = 0; id < m_filas; ++id)
            for (int k = 0; k < m_nn; ++k) {
                nuevos[size_t(id) * size_t(m_nn + 1) + size_t(k)] =
                    m_numeros[size_t(id) * size_t(m_nn) + size_t(k)];
                nuevosNulos[size_t(id) * size_t(m_nn + 1) + size_t(k)] =
                    m_nulos[size_t(id) * size_t(m_nn) + size_t(k)];
            }
        m_numeros.swap(nuevos);
        m_nulos.swap(nuevosNulos);
        ++m_nn;
    }
    m_campos.push_back(campo);
    m_ordinal.push_back(antes);
    m_indices.emplace_back();
}

int AlmacenTabla::AnadeFila()
{
    const int id = m_filas++;
    m_borrada.push_back(0);
    // Text fields start as empty text (indexed under ""), 64-bit fields as never set.
    // Appended one by one: the rows were reserved, and a loop of appends is inlined where a resize
    // is a call that fills a run of its own.
    for (int k = 0; k < m_nt; ++k)
        m_textos.emplace_back();
    m_numeros.resize(m_numeros.size() + size_t(m_nn));
    m_nulos.resize(m_nulos.size() + size_t(m_nn), 1);
    if (m_hayIndices)
        for (size_t c = 0; c < m_campos.size(); ++c)
            if (m_indices[c] && EsTexto(int(c))) Indexa(int(c), id);
    return id;
}

void AlmacenTabla::Reserva(int filas)
{
    const size_t total = size_t(m_filas) + size_t(filas);
    m_borrada.reserve(total);
    m_textos.reserve(total * size_t(m_nt));
    m_numeros.reserve(total * size_t(m_nn));
    m_nulos.reserve(total * size_t(m_nn));
}

void AlmacenTabla::BorraFila(int id)
{
    for (int c = 0; c < NumCampos(); ++c)
        Desindexa(c, id);
    m_borrada[size_t(id)] = 1;
    ++m_numBorradas;
    ++m_generacion;
}

const std::vector<int>& AlmacenTabla::Vivos()
{
    if (m_generacionVivos != m_generacion) {
        m_vivos.clear();
        m_filasVivos = 0;
        m_generacionVivos = m_generacion;
    }
    // Rows appended since the last call only extend the list.
    for (; m_filasVivos < m_filas; ++m_filasVivos)
        if (!m_borrada[size_t(m_filasVivos)]) m_vivos.push_back(m_filasVivos);
    return m_vivos;
}

// Indexes ---------------------------------------------------------------------------------------

void AlmacenTabla::UsaIndices(bool usa)
{
    m_usaIndices = usa;
    if (!usa) {
        for (auto& i : m_indices)
            i.reset();
        m_hayIndices = false;
    }
}

IndiceCampo* AlmacenTabla::IndiceDe(int campo)
{
    if (!m_usaIndices) return nullptr;
    auto& slot = m_indices[size_t(campo)];
    if (!slot) {
        slot = std::make_unique<IndiceCampo>();
        m_hayIndices = true;
        for (int id = 0; id < m_filas; ++id)
            if (!m_borrada[size_t(id)]) Indexa(campo, id);
    }
    return slot.get();
}

// Calls `f` with the index's list for a row's value; not at all when the field has no index, or
// when the value has no list and `crea` is false, or is never indexed.
template <class F> void AlmacenTabla::ConLista(int campo, int id, bool crea, F&& f)
{
    IndiceCampo* indice = m_indices[size_t(campo)].get();
    if (!indice) return;
    if (EsTexto(campo)) {
        const ClaveTexto t(TextoDe(campo, id));
        auto it = indice->textos.find(t);
        if (it == indice->textos.end()) {
            if (!crea) return;
            it = indice->textos.emplace(t, std::vector<int>{}).first;
        }
        f(it->second);
        if (it->second.empty()) indice->textos.erase(it);
    } else {
        if (EsNulo(campo, id)) return;
        auto it = indice->numeros.find(NumeroDe(campo, id));
        if (it == indice->numeros.end()) {
            if (!crea) return;
            it = indice->numeros.emplace(NumeroDe(campo, id), std::vector<int>{}).first;
        }
        f(it->second);
        if (it->second.empty()) indice->numeros.erase(it);
    }
}

void AlmacenTabla::Desindexa(int campo, int id)
{
    ConLista(campo, id, false, [&](std::vector<int>& ids) { IndiceCampo::QuitaOrdenado(ids, id); });
}

void AlmacenTabla::Indexa(int campo, int id)
{
    ConLista(campo, id, true, [&](std::vector<int>& ids) { IndiceCampo::InsertaOrdenado(ids, id); });
}

// Searches --------------------------------------------------------------------------------------

// The tree walked here rather than through ExpresionFiltro::Cumple: a filter's OR of many values
// is walked for every candidate row, and the generic walk costs a call through the cell reader at
// each node.
bool AlmacenTabla::Cumple(const ExpresionFiltro& e, int id) const
{
    switch (e.tipo) {
    case ExpresionFiltro::Tipo::Comparacion:
        return EsTexto(e.campo) ? e.CumpleTexto(TextoDe(e.campo, id))
                                : e.CumpleNumero(EsNulo(e.campo, id), NumeroDe(e.campo, id));
    case ExpresionFiltro::Tipo::Y:
        for (const auto& h : e.hijos)
            if (!Cumple(h, id)) return false;
        return true;
    case ExpresionFiltro::Tipo::O:
        for (const auto& h : e.hijos)
            if (Cumple(h, id)) return true;
        return false;
    }
    return false;
}

std::optional<ListaCandidatos> AlmacenTabla::Candidatos(const ExpresionFiltro& e)
{
    using Expr = ExpresionFiltro;
    switch (e.tipo) {
    case Expr::Tipo::Comparacion: {
        if (e.op != Expr::Op::Igual) return std::nullopt;
        if (EsTexto(e.campo) ? !e.literalTexto : !e.esEntero) return std::nullopt;
        IndiceCampo* indice = IndiceDe(e.campo);
        if (!indice) return std::nullopt;
        ListaCandidatos c;
        c.indice = &kNinguno;
        if (EsTexto(e.campo)) {
            auto it = indice->textos.find(ClaveTexto(e.texto));
            if (it != indice->textos.end()) c.indice = &it->second;
        } else {
            auto it = indice->numeros.find(e.entero);
            if (it != indice->numeros.end()) c.indice = &it->second;
        }
        c.exactos = true;
        return c;
    }
    case Expr::Tipo::Y: {
        std::optional<ListaCandidatos> mejor;
        for (const auto& h : e.hijos) {
            auto c = Candidatos(h);
            if (c && (!mejor || c->Ids().size() < mejor->Ids().size())) mejor = std::move(c);
        }
        if (mejor) mejor->exactos = false;
        return mejor;
    }
    case Expr::Tipo::O: {
        ListaCandidatos todos;
        for (const auto& h : e.hijos) {
            auto c = Candidatos(h);
            if (!c) return std::nullopt;
            std::vector<int> union_;
            std::set_union(todos.propios.begin(), todos.propios.end(), c->Ids().begin(), c->Ids().end(),
                           std::back_inserter(union_));
            todos.propios.swap(union_);
        }
        return todos;
    }
    }
    return std::nullopt;
}

std::vector<int> AlmacenTabla::FilasQueCumplen(const ExpresionFiltro* e)
{
    std::vector<int> r;
    if (e) {
        if (auto c = Candidatos(*e)) {
            if (c->exactos) return c->Ids();
            r.reserve(c->Ids().size());
            for (int id : c->Ids())
                if (Cumple(*e, id)) r.push_back(id);
            return r;
        }
    }
    for (int id = 0; id < m_filas; ++id) {
        if (m_borrada[size_t(id)]) continue;
        if (!e || Cumple(*e, id)) r.push_back(id);
    }
    return r;
}

// Sort ------------------------------------------------------------------------------------------

void AlmacenTabla::Ordena(std::vector<int>& ids, int c, bool desc) const
{
    if (!EsTexto(c)) {
        // Never-set values sort first.
        auto clave = [&](int id) {
            return std::pair<bool, qint64>(!EsNulo(c, id), EsNulo(c, id) ? 0 : NumeroDe(c, id));
        };
        std::stable_sort(ids.begin(), ids.end(),
                         [&](int a, int b) { return desc ? clave(b) < clave(a) : clave(a) < clave(b); });
        return;
    }
    // Every key in one buffer, made once per row rather than a text each.
    size_t largo = 0;
    for (int id : ids)
        largo += size_t(TextoDe(c, id).size()) * 2;
    std::vector<char16_t> texto(largo);
    std::vector<std::pair<QStringView, int>> claves;
    claves.reserve(ids.size());
    char16_t* k = texto.data();
    for (int id : ids) {
        char16_t* const fin = ClaveOrden(TextoDe(c, id), k);
        claves.emplace_back(QStringView(k, fin), id);
        k = fin;
    }
    auto menor = [&](const std::pair<QStringView, int>& a, const std::pair<QStringView, int>& b) {
        int r = a.first.compare(b.first, Qt::CaseSensitive);
        if (r == 0) r = TextoDe(c, a.second).compare(TextoDe(c, b.second));
        return desc ? r > 0 : r < 0;
    };
    std::stable_sort(claves.begin(), claves.end(), menor);
    for (size_t i = 0; i < claves.size(); ++i)
        ids[i] = claves[i].second;
}

} // namespace marbel
