#pragma once
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

#include "Fallo.h"

namespace marbel {

class AlmacenTabla;
struct ExpresionFiltro;
class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

// The in-memory table behind every catalog and every list of an application: typed fields, a
// current row, a filter and a sort order. Rows live in a store shared by all clones of a table;
// each Recordset object is one cursor over it with its own current row, filter and sort.
//
// Failures (an unknown field, no current row, an expression that does not parse, MoveFirst on an
// empty table) throw Fallo.
class Recordset
{
public:
    enum TipoCampo { adBigInt = 20, adVarChar = 200 };
    enum Estado { adStateClosed = 0, adStateOpen = 1 };
    using Marcador = int; // a row's identity, stable for the life of the table

    static RecordsetPtr Crea();
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Declaration. Fields are appended before Open; names are matched in any case.
    void AppendField(const QString& nombre, int tipo, int tamano = 0);
    void Open();
    void Close();
    int State() const;

    int FieldCount() const;
    QString FieldName(int i) const;
    int FieldType(int i) const;
    int FieldSize(int i) const;
    int FieldIndex(const QString& nombre) const; // -1 when there is no such field

    // Rows. Update is optional: the next AddNew, move, filter or sort completes the row.
    void AddNew();
    void Update();
    void Delete();

    // Values of the current row. Text fields read as text ("" when never set); 64-bit fields as
    // qlonglong, or a null QVariant when never set. A text longer than its field's maximum is kept
    // whole.
    QVariant Value(const QString& campo) const;
    QVariant Value(int campo) const;
    QString Text(const QString& campo) const; // the value as text: "" for null
    QString Text(int campo) const;
    void SetValue(const QString& campo, const QVariant& valor);
    void SetValue(int campo, const QVariant& valor);
    // Texts go straight into the row, without a QVariant in between (the loaders set millions).
    void SetValue(int campo, const QString& valor);
    void SetValue(int campo, QStringView valor);
    // A text that lies within `bloque`: the table keeps the block instead of copying the text.
    void SetValue(int campo, QStringView valor, const std::shared_ptr<const QString>& bloque);
    void SetValue(int campo, const char* valor) { SetValue(campo, QString::fromUtf8(valor)); }
    // The same for several fields of the current row at once (`campos[i]` gets `valores[i]`), for
    // loaders that fill rows by the thousand.
    void SetValues(const std::vector<int>& campos, const QStringView* valores,
                   const std::shared_ptr<const QString>& bloque);
    void SetValue(const QString& campo, const QString& valor) { SetValue(Campo(campo), valor); }
    void SetValue(const QString& campo, const char* valor) { SetValue(Campo(campo), QString::fromUtf8(valor)); }
    // Copies a field of another table's current row into a field of this one's, as it is.
    void CopyValue(int campo, const Recordset& origen, int campoOrigen);
    // The same for several fields at once (this table's field, the other's), for callers that copy
    // whole rows by the thousand.
    void CopyValues(const Recordset& origen, const std::vector<std::pair<int, int>>& campos);
    // Fields to copy from another table's rows (this table's field, the other's), checked once:
    // CopyValues with a plan does what it does with the plan's fields.
    class PlanCopia
    {
    public:
        PlanCopia(const Recordset& destino, const Recordset& origen, std::vector<std::pair<int, int>> campos);

    private:
        friend class Recordset;
        std::vector<std::pair<int, int>> m_campos;
        const void* m_destino = nullptr; // the stores the plan was made for
        const void* m_origen = nullptr;
        bool m_soloTextos = false;             // every pair is text to text
        std::vector<std::pair<int, int>> m_ordinales; // their cells' places among the text fields
    };
    void CopyValues(const Recordset& origen, const PlanCopia& plan);
    // Room for `filas` more rows, for a caller that knows how many it is about to add.
    void Reserve(int filas);

    // Filter: 0 or "" removes it. The view is fixed when the filter is set: a pass from the first
    // row to EOF visits every row visible then exactly once, whatever the pass changes.
    void SetFilter(const QVariant& filtro);
    QVariant Filter() const; // the value last set, or 0
    bool HasFilter() const;
    // Sort: "Campo", "Campo ASC" or "Campo DESC"; "" removes it.
    void SetSort(const QString& orden);
    QString Sort() const;

    // Moves to the next visible row (from the current one, or from `inicio`) that meets one
    // comparison; EOF (or BOF backwards) when none does.
    void Find(const QString& criterio, int saltar = 0, bool adelante = true,
              std::optional<Marcador> inicio = std::nullopt);

    // The same as Find("<field> = '<valor>'") from the current row forwards, for callers that
    // search many values in a row: no criterion text to build and read.
    void FindEqual(int campo, const QString& valor);

    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    bool Eof() const;
    bool Bof() const;
    int RecordCount() const; // rows in the current view

    // Reads the row at a position of the view without moving the current row (for views such as
    // lists and grids that show the table).
    QVariant ValueAt(int posicion, int campo) const;
    QString TextAt(int posicion, int campo) const;
    // A text field's value at a position as a view into the table: valid while the table lives and
    // that cell is not set again.
    QStringView TextViewAt(int posicion, int campo) const;
    Marcador BookmarkAt(int posicion) const;
    // A hint that the row at a position is about to be read: its cells are fetched into the cache
    // meanwhile. Nothing happens for a position outside the view.
    void AnticipaFila(int posicion) const;
    int PositionOf(Marcador marcador) const; // -1 when the row is not in the view

    Marcador Bookmark() const;
    void SetBookmark(Marcador marcador);
    int AbsolutePosition() const; // 0-based position of the current row in the view, -1 at BOF/EOF
    void SetAbsolutePosition(int posicion);

    // A second cursor over the same rows, with its own current row, filter and sort.
    RecordsetPtr Clone() const;

    // Equality filters and finds use per-field hash indexes, built on first use and kept up to date
    // as rows change. Switching them off gives the plain scan (for measurements).
    void SetUsaIndices(bool usa);

    // Checks an expression without applying it; returns false and a message when it does not parse.
    static bool ValidaExpresion(const QString& expresion, QString* error = nullptr);

    // The rows shared by clones (AlmacenTabla.h) and a parsed expression (ExpresionFiltro.h).
    using Datos = AlmacenTabla;
    using Expresion = ExpresionFiltro;

private:
    explicit Recordset(std::shared_ptr<Datos> datos);
    void CompruebaAbierto() const;
    void Sincroniza() const;
    void SincronizaLento() const;
    int IdEn(int posicion) const;
    int PosicionDe(int id) const;
    int FilaActual() const;
    int Campo(const QString& nombre) const;
    void ReconstruyeVista();
    void AsignaActual(int posicion);
    Expresion Analiza(const QString& expresion) const;
    void Busca(const Expresion& e, int saltar, bool adelante, std::optional<Marcador> inicio);

    std::shared_ptr<Datos> d;
    bool m_abierto = false;
    QVariant m_filtro;
    std::shared_ptr<const Expresion> m_expresion;
    QString m_orden;
    int m_campoOrden = -1;
    bool m_ordenDescendente = false;
    // The view: either every live row in store order, or a fixed list of row ids.
    bool m_vistaTodas = true;
    std::vector<int> m_vista;
    mutable std::vector<int> m_posicionEnVista; // row id -> position, built on demand
    mutable bool m_posicionesValidas = false;
    // Current position in the view: -1 is BOF, RecordCount() is EOF.
    mutable int m_pos = -1;
    mutable int m_idActual = -1;       // id of the row at m_pos, to re-find it after deletions
    mutable bool m_enBorrada = false;  // the current row was deleted through this cursor
    mutable quint64 m_generacion = 0;  // deletions of the store seen by this cursor
};

} // namespace marbel
