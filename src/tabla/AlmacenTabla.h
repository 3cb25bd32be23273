#pragma once
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "BloquesTexto.h"
#include "ExpresionFiltro.h"
#include "IndiceCampo.h"
#include "NombresCampo.h"

namespace marbel {

struct CampoDef
{
    QString nombre;
    int tipo;
    int tamano;
};

// Rows that may meet an expression, taken from the indexes, in ascending id order. `exactos` says
// every one of them meets it, so they need no further test.
struct ListaCandidatos
{
    const std::vector<int>* indice = nullptr; // the index's own list, when it is used as it is
    std::vector<int> propios;
    bool exactos = false;
    const std::vector<int>& Ids() const { return indice ? *indice : propios; }
};

// The rows of a table, shared by every cursor over it: one column per field, rows by id (ids never
// change; a deleted row keeps its id and is marked), with per-field hash indexes for equality
// searches and the sort of a list of rows by a field.
class AlmacenTabla
{
public:
    // The field types, as Recordset numbers them.
    static constexpr int kTexto = 200;
    static constexpr int kEntero = 20;

    // Fields. Rows already there get the new cell.
    void AnadeCampo(const CampoDef& campo);
    int NumCampos() const { return int(m_campos.size()); }
    const CampoDef& Campo(int campo) const { return m_campos[size_t(campo)]; }
    int CampoDe(QStringView nombre) const
    {
        // Few fields: a case-insensitive walk beats building a key.
        for (size_t i = 0; i < m_campos.size(); ++i)
            if (IgualesSinMayusculas(nombre, m_campos[i].nombre)) return int(i);
        return -1;
    }
    bool EsTexto(int campo) const { return m_campos[size_t(campo)].tipo == kTexto; }

    // Rows. A new row has empty texts and never-set numbers; its id is returned.
    int AnadeFila();
    // Room for `filas` more rows without moving the cells again.
    void Reserva(int filas);
    void BorraFila(int id);
    int Filas() const { return m_filas; } // ids handed out, deleted rows included
    bool Borrada(int id) const { return m_borrada[size_t(id)] != 0; }
    int NumBorradas() const { return m_numBorradas; }
    int Vivas() const { return m_filas - m_numBorradas; }
    quint64 Generacion() const { return m_generacion; } // grows with each deletion
    // Live row ids in store order.
    const std::vector<int>& Vivos();

    // Cells.
    bool EsNulo(int campo, int id) const { return !EsTexto(campo) && m_nulos[Num(campo, id)] != 0; }
    QStringView TextoDe(int campo, int id) const { return m_textos[Txt(campo, id)]; }
    qint64 NumeroDe(int campo, int id) const { return m_numeros[Num(campo, id)]; }
    QVariant Valor(int campo, int id) const
    {
        if (EsTexto(campo)) return TextoDe(campo, id).toString();
        if (EsNulo(campo, id)) return QVariant();
        return QVariant(qlonglong(NumeroDe(campo, id)));
    }
    QString Texto(int campo, int id) const
    {
        if (EsTexto(campo)) return TextoDe(campo, id).toString();
        return EsNulo(campo, id) ? QString() : QString::number(NumeroDe(campo, id));
    }

    // Text cells copied from another table's row as they are, by their places among each table's
    // text fields (OrdinalTexto): for a caller that has checked the fields are texts and this
    // table has no index yet, and keeps `otra`'s texts alive (RetieneTextosDe).
    int OrdinalTexto(int campo) const { return m_ordinal[size_t(campo)]; }
    bool TieneIndices() const { return m_hayIndices; }
    void CopiaTextos(int id, const AlmacenTabla& otra, int idOtra, const std::vector<std::pair<int, int>>& ordinales)
    {
        QStringView* destino = m_textos.data() + size_t(id) * size_t(m_nt);
        const QStringView* origen = otra.m_textos.data() + size_t(idOtra) * size_t(otra.m_nt);
        for (const auto& [d, o] : ordinales)
            destino[d] = origen[o];
    }

    // Fetches a row's cells into the cache ahead of reading them.
    void Anticipa(int id) const
    {
        if (m_nt > 0) {
            const char* p = reinterpret_cast<const char*>(m_textos.data() + Txt(0, id));
            const char* const fin = reinterpret_cast<const char*>(m_textos.data() + Txt(0, id) + size_t(m_nt));
            for (; p < fin; p += 64)
                __builtin_prefetch(p);
            __builtin_prefetch(fin - 1);
        }
        if (m_nn > 0) __builtin_prefetch(m_numeros.data() + Num(0, id));
    }

    // Texts: a lasting copy in this table's blocks, for AsignaTexto.
    QStringView GuardaTexto(QStringView texto) { return m_bloques->Guarda(texto); }
    // Keeps alive a block, or another table's blocks, that a text about to be assigned lies in.
    void Retiene(const std::shared_ptr<const QString>& bloque) { m_bloques->Retiene(bloque); }
    void RetieneTextosDe(const AlmacenTabla& otra)
    {
        if (otra.m_bloques != m_bloques) m_bloques->Retiene(otra.m_bloques);
    }
    // `valor` must already lie in a block this table keeps alive. A text longer than the field's
    // maximum is kept whole: no data is lost.
    void AsignaTexto(int id, int campo, QStringView valor)
    {
        const bool indexado = m_indices[size_t(campo)] != nullptr;
        if (indexado) Desindexa(campo, id);
        m_textos[Txt(campo, id)] = valor;
        if (indexado) Indexa(campo, id);
    }
    void AsignaNumero(int id, int campo, qint64 numero, bool nulo)
    {
        const bool indexado = m_indices[size_t(campo)] != nullptr;
        if (indexado) Desindexa(campo, id);
        m_numeros[Num(campo, id)] = numero;
        m_nulos[Num(campo, id)] = nulo ? 1 : 0;
        if (indexado) Indexa(campo, id);
    }

    // Equality searches use per-field indexes, built on first use and kept up to date as rows
    // change; without them every search is a plain scan.
    void UsaIndices(bool usa);
    bool Cumple(const ExpresionFiltro& e, int id) const;
    // The indexes' rows for an expression, or nothing when they cannot answer it.
    std::optional<ListaCandidatos> Candidatos(const ExpresionFiltro& e);
    // The live rows that meet `e` (every live row when null), in id order.
    std::vector<int> FilasQueCumplen(const ExpresionFiltro* e);

    // Sorts row ids by a field, stably. Texts as a Spanish reader expects; never-set numbers first.
    void Ordena(std::vector<int>& ids, int campo, bool descendente) const;

private:
    size_t Txt(int campo, int id) const { return size_t(id) * size_t(m_nt) + size_t(m_ordinal[size_t(campo)]); }
    size_t Num(int campo, int id) const { return size_t(id) * size_t(m_nn) + size_t(m_ordinal[size_t(campo)]); }
    IndiceCampo* IndiceDe(int campo);
    template <class F> void ConLista(int campo, int id, bool crea, F&& f);
    void Desindexa(int campo, int id);
    void Indexa(int campo, int id);

    std::vector<CampoDef> m_campos;
    // Cells row by row, texts and numbers apart: a row's cells share cache lines, which matters
    // when rows are copied from table to table.
    std::vector<int> m_ordinal; // per field: its place among the fields of its kind
    int m_nt = 0, m_nn = 0;     // text fields, 64-bit fields
    std::vector<QStringView> m_textos;
    std::vector<qint64> m_numeros;
    std::vector<char> m_nulos; // 1 while a 64-bit value was never set
    std::shared_ptr<BloquesTexto> m_bloques = std::make_shared<BloquesTexto>();
    int m_filas = 0;
    std::vector<char> m_borrada;
    int m_numBorradas = 0;
    quint64 m_generacion = 0;
    bool m_usaIndices = true;
    std::vector<std::unique_ptr<IndiceCampo>> m_indices; // one slot per field, built on first use
    bool m_hayIndices = false;                           // any of them built

    // Live row ids in store order; only needed once rows have been deleted.
    std::vector<int> m_vivos;
    quint64 m_generacionVivos = ~quint64(0);
    int m_filasVivos = 0;
};

} // namespace marbel
