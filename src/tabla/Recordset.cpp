/*
 * Implements Recordset, a cursor over a store `d` that other cursors may share through Clone. Each
 * cursor keeps its own filter, sort, view and position. The view is either every live row
 * (m_vistaTodas, where a position maps to an id directly or through Vivos) or a vector of ids
 * built from the filter and the sort, with an id-to-position map built lazily. A deletion raises
 * the store's generation. Every cursor compares it with m_generacion and catches up in
 * SincronizaLento before it reads. Values are written straight into the store, texts as views into
 * blocks that the store keeps alive.
 */
#include "Recordset.h"

#include <algorithm>

#include "AlmacenTabla.h"
#include "AnalizadorFiltro.h"
#include "NombresCampo.h"

namespace marbel {

// The type numbers given to AppendField are stored as they are, so the store's EsTexto test only
// holds if the two sets of constants agree.
static_assert(AlmacenTabla::kTexto == Recordset::adVarChar && AlmacenTabla::kEntero == Recordset::adBigInt);

namespace {

Fallo SinFila()
{
    return Fallo(fallos::SinFilaActual,
                 QStringLiteral("No hay fila actual: se está al principio o al final de la tabla, "
                                "o la fila ha sido eliminada."));
}

// Kept cold and out of line, so the inline range check stays small on every cell access.
[[noreturn]] Q_DECL_COLD_FUNCTION void FallaIndiceCampo(int i)
{
    throw Fallo(fallos::CampoNoEncontrado, QStringLiteral("No existe el campo número %1.").arg(i));
}

inline void CompruebaIndiceCampo(int i, int n)
{
    if (i < 0 || i >= n) FallaIndiceCampo(i);
}

// The store's fields, as an expression's names are resolved against them.
class ColumnasAlmacen final : public ColumnasFiltro
{
public:
    explicit ColumnasAlmacen(const AlmacenTabla& d) : m_d(d) {}
    int Columna(QStringView nombre) const override { return m_d.CampoDe(nombre); }
    bool EsTexto(int columna) const override { return m_d.EsTexto(columna); }

private:
    const AlmacenTabla& m_d;
};

} // namespace

// Hot paths of every row operation, kept inline.
inline void Recordset::Sincroniza() const
{
    // The generation changes only when rows are deleted, so adding or setting rows never leads to
    // a catch-up.
    if (m_generacion != d->Generacion()) SincronizaLento();
}

inline int Recordset::FilaActual() const
{
    // A single comparison on the common path. CompruebaAbierto throws when the cursor is closed
    // and otherwise catches up, which can change m_idActual.
    if (!m_abierto || m_generacion != d->Generacion()) CompruebaAbierto();
    // After Delete the cursor sits on the deleted row, and at BOF or EOF m_idActual is -1; both
    // cases throw.
    if (m_enBorrada || m_idActual < 0) throw SinFila();
    return m_idActual;
}

// ---------------------------------------------------------------------------------------------
// Cursor

RecordsetPtr Recordset::Crea()
{
    return std::make_shared<Recordset>();
}

Recordset::Recordset() : d(std::make_shared<Datos>()) {}

// Shares an existing store, as Clone does.
Recordset::Recordset(std::shared_ptr<Datos> datos) : d(std::move(datos)) {}

Recordset::~Recordset() = default;

void Recordset::AppendField(const QString& nombre, int tipo, int tamano)
{
    if (m_abierto)
        throw Fallo(fallos::OperacionNoPermitida, QStringLiteral("No se pueden añadir campos a una tabla abierta."));
    if (tipo != adBigInt && tipo != adVarChar)
        throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Tipo de campo no admitido: %1.").arg(tipo));
    // CampoDe compares without regard to case, so "Nombre" and "NOMBRE" count as repeated.
    if (nombre.trimmed().isEmpty() || d->CampoDe(nombre) >= 0)
        throw Fallo(fallos::ArgumentoNoValido,
                    QStringLiteral("Nombre de campo no válido o repetido: \"%1\".").arg(nombre));
    d->AnadeCampo(CampoDef{nombre, tipo, tamano});
}

void Recordset::Open()
{
    // Opening a cursor that is already open keeps its filter, sort and position.
    if (m_abierto) return;
    m_abierto = true;
    m_filtro = 0;
    m_expresion.reset();
    m_orden.clear();
    m_campoOrden = -1;
    m_vistaTodas = true;
    m_vista.clear();
    m_posicionesValidas = false;
    // Starting in step with the store means deletions made before opening need no catch-up.
    m_generacion = d->Generacion();
    m_enBorrada = false;
    // The first row is current, or none (EOF) when the store has no live rows.
    AsignaActual(0);
}

void Recordset::Close()
{
    m_abierto = false;
    m_vista.clear();
    // Releases the memory of a large filtered view, not only its contents.
    m_vista.shrink_to_fit();
    m_posicionEnVista.clear();
    m_posicionesValidas = false;
    m_expresion.reset();
    m_pos = -1;
    m_idActual = -1;
}

int Recordset::State() const
{
    return m_abierto ? adStateOpen : adStateClosed;
}

void Recordset::CompruebaAbierto() const
{
    if (!m_abierto)
        throw Fallo(fallos::OperacionNoPermitida, QStringLiteral("No se permite la operación si la tabla está cerrada."));
    Sincroniza();
}

int Recordset::FieldCount() const
{
    return d->NumCampos();
}


QString Recordset::FieldName(int i) const
{
    CompruebaIndiceCampo(i, FieldCount());
    return d->Campo(i).nombre;
}

int Recordset::FieldType(int i) const
{
    CompruebaIndiceCampo(i, FieldCount());
    return d->Campo(i).tipo;
}

int Recordset::FieldSize(int i) const
{
    CompruebaIndiceCampo(i, FieldCount());
    return d->Campo(i).tamano;
}

int Recordset::FieldIndex(const QString& nombre) const
{
    // The name is trimmed, so " Nombre " finds Nombre; the result is -1 when no field has it.
    return d->CampoDe(QStringView(nombre).trimmed());
}

int Recordset::Campo(const QString& nombre) const
{
    const int i = FieldIndex(nombre);
    if (i < 0) throw CampoInexistente(nombre);
    return i;
}

// Views -----------------------------------------------------------------------------------------

int Recordset::RecordCount() const
{
    if (!m_abierto) return 0;
    Sincroniza();
    return m_vistaTodas ? d->Vivas() : int(m_vista.size());
}

int Recordset::IdEn(int posicion) const
{
    // No bounds check here; every caller keeps the position within RecordCount.
    if (!m_vistaTodas) return m_vista[size_t(posicion)];
    // Without deletions an id is its position. With ids 0 to 4 and row 2 deleted, Vivos is
    // {0,1,3,4}, so position 2 gives id 3.
    return d->NumBorradas() == 0 ? posicion : d->Vivos()[size_t(posicion)];
}

// Position of a row id in the view, or -1 when the row is not in it.
int Recordset::PosicionDe(int id) const
{
    if (id < 0 || id >= d->Filas() || d->Borrada(id)) return -1;
    if (m_vistaTodas) {
        if (d->NumBorradas() == 0) return id;
        const auto& v = d->Vivos();
        // Vivos is in ascending id order, so a binary search finds the position.
        auto it = std::lower_bound(v.begin(), v.end(), id);
        return (it != v.end() && *it == id) ? int(it - v.begin()) : -1;
    }
    // The map is built on first need and dropped whenever the view changes.
    if (!m_posicionesValidas) {
        m_posicionEnVista.assign(size_t(d->Filas()), -1);
        for (int p = 0; p < int(m_vista.size()); ++p) m_posicionEnVista[size_t(m_vista[size_t(p)])] = p;
        m_posicionesValidas = true;
    }
    // A row added through another cursor has an id beyond the map, so it reads as not in this
    // view.
    return id < int(m_posicionEnVista.size()) ? m_posicionEnVista[size_t(id)] : -1;
}

void Recordset::AsignaActual(int posicion)
{
    m_pos = posicion;
    const int n = m_vistaTodas ? d->Vivas() : int(m_vista.size());
    // m_pos keeps the given value even when it is out of range: -1 stands for BOF and n for EOF,
    // with no current id.
    m_idActual = (posicion >= 0 && posicion < n) ? IdEn(posicion) : -1;
}

// Catches up with deletions made through other cursors: deleted rows leave the view, and the
// current row stays the same row (or the next one when it was the deleted one).
void Recordset::SincronizaLento() const
{
    // Called from const readers, yet it has to trim the view and move the position.
    auto* self = const_cast<Recordset*>(this);
    const int anterior = m_idActual;
    // A cursor past the end stays past the end, at the new count.
    const bool alFinal = m_pos >= 0 && anterior < 0;
    if (!m_vistaTodas) {
        auto& v = self->m_vista;
        // Only a materialized view needs trimming; the all-rows view takes its count from the
        // store.
        v.erase(std::remove_if(v.begin(), v.end(), [&](int id) { return d->Borrada(id); }), v.end());
    }
    m_posicionesValidas = false;
    m_generacion = d->Generacion();
    // At BOF there is nothing to move.
    if (m_pos < 0) return;
    const int n = m_vistaTodas ? d->Vivas() : int(m_vista.size());
    if (alFinal) {
        m_pos = n;
        return;
    }
    // The first row of the view whose id is not below the old current one (ids rise along an
    // unsorted view; a sorted view is searched).
    int nueva = n;
    if (m_vistaTodas || m_campoOrden < 0) {
        const auto& v = m_vistaTodas ? d->Vivos() : m_vista;
        // Example: view {2,5,9} with current row 5, which another cursor deletes. The view becomes
        // {2,9}, lower_bound(5) is 1, and the current row is 9, the next one.
        nueva = int(std::lower_bound(v.begin(), v.end(), anterior) - v.begin());
    } else {
        const int p = PosicionDe(anterior);
        // A sorted view finds the old row's new position. If that row is gone, the old position is
        // kept, clamped to n.
        nueva = p >= 0 ? p : std::min(m_pos, n);
    }
    m_pos = nueva;
    m_idActual = nueva < n ? IdEn(nueva) : -1;
}

void Recordset::ReconstruyeVista()
{
    m_posicionesValidas = false;
    m_generacion = d->Generacion();
    m_enBorrada = false;
    // With no filter and no sort the view is the store itself, and nothing is materialized.
    if (!m_expresion && m_campoOrden < 0) {
        m_vistaTodas = true;
        m_vista.clear();
    } else {
        m_vistaTodas = false;
        // FilasQueCumplen returns rows in id order and Ordena is stable, so rows with equal keys
        // stay in id order.
        m_vista = d->FilasQueCumplen(m_expresion.get());
        if (m_campoOrden >= 0) d->Ordena(m_vista, m_campoOrden, m_ordenDescendente);
    }
    AsignaActual(0);
}

Recordset::Expresion Recordset::Analiza(const QString& expresion) const
{
    const ColumnasAlmacen columnas(*d);
    Expresion e;
    // Names are resolved against the store's fields; a failure is thrown as it came.
    if (auto fallo = AnalizadorFiltro::Analiza(expresion, &e, &columnas)) throw *fallo;
    return e;
}

void Recordset::SetFilter(const QVariant& filtro)
{
    CompruebaAbierto();
    bool quita = false;
    // An invalid or null variant, an empty text or "0", or the number 0 removes the filter; any
    // other number is refused.
    if (!filtro.isValid() || filtro.isNull()) {
        quita = true;
    } else if (filtro.typeId() == QMetaType::QString) {
        const QStringView t = QStringView(filtro.toString()).trimmed();
        quita = t.isEmpty() || t == u"0";
    } else {
        bool ok = false;
        if (filtro.toInt(&ok) != 0 || !ok)
            throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Valor de filtro no admitido: %1.").arg(filtro.toString()));
        quita = true;
    }
    if (quita) {
        // The view is rebuilt only when something actually changes; otherwise the current row just
        // goes back to the first.
        if (!m_expresion && m_vistaTodas && m_filtro == QVariant(0)) {
            // Already unfiltered and unsorted: only the current row returns to the first one.
            m_enBorrada = false;
            AsignaActual(0);
            return;
        }
        m_filtro = 0;
        m_expresion.reset();
    } else {
        const QString texto = filtro.toString();
        // The text is parsed before anything is stored, so a bad expression leaves the old filter
        // in place.
        auto e = std::make_shared<const Expresion>(Analiza(texto));
        m_filtro = texto;
        m_expresion = std::move(e);
    }
    ReconstruyeVista();
}

QVariant Recordset::Filter() const
{
    return m_filtro.isValid() ? m_filtro : QVariant(0);
}

bool Recordset::HasFilter() const
{
    return m_expresion != nullptr;
}

void Recordset::SetSort(const QString& orden)
{
    CompruebaAbierto();
    // The sort is a field name with an optional ASC or DESC; more than two words are refused.
    const QStringList partes = orden.simplified().split(u' ', Qt::SkipEmptyParts);
    if (partes.isEmpty()) {
        m_orden.clear();
        m_campoOrden = -1;
    } else {
        bool desc = false;
        // desc is assigned inside the condition, and only when the second word is DESC.
        if (partes.size() > 2 ||
            (partes.size() == 2 && partes[1].compare(u"ASC", Qt::CaseInsensitive) != 0 &&
             !(desc = partes[1].compare(u"DESC", Qt::CaseInsensitive) == 0)))
            throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Orden no válido: \"%1\".").arg(orden));
        QString nombre = partes[0];
        if (nombre.startsWith(u'[') && nombre.endsWith(u']')) nombre = nombre.mid(1, nombre.size() - 2);
        // An unknown name throws before the sort or the view changes.
        m_campoOrden = Campo(nombre);
        m_ordenDescendente = desc;
        m_orden = orden;
    }
    // A new sort is applied over the current filter, and the current row becomes the first.
    ReconstruyeVista();
}

QString Recordset::Sort() const
{
    return m_orden;
}

bool Recordset::ValidaExpresion(const QString& expresion, QString* error)
{
    Expresion e;
    // No columns are passed, so only the syntax is checked and any field name passes.
    const auto fallo = AnalizadorFiltro::Analiza(expresion, &e);
    if (fallo && error) *error = fallo->Descripcion();
    return !fallo;
}

// Rows ------------------------------------------------------------------------------------------

void Recordset::AddNew()
{
    if (!m_abierto || m_generacion != d->Generacion()) CompruebaAbierto();
    const int id = d->AnadeFila();
    m_enBorrada = false;
    if (m_vistaTodas) {
        // In the all-rows view the new row has the largest id, so it is the last live row.
        m_pos = d->Vivas() - 1;
        m_idActual = id;
    } else {
        // A new row joins this cursor's view at the end, whatever its filter or sort.
        m_vista.push_back(id);
        if (m_posicionesValidas) {
            // The map stays valid by growing to the new id count rather than being dropped.
            m_posicionEnVista.resize(size_t(d->Filas()), -1);
            m_posicionEnVista[size_t(id)] = int(m_vista.size()) - 1;
        }
        m_pos = int(m_vista.size()) - 1;
        m_idActual = id;
    }
}

void Recordset::Update()
{
    // Values are stored as they are set; nothing is pending.
    CompruebaAbierto();
}

void Recordset::Delete()
{
    const int id = FilaActual();
    d->BorraFila(id);
    // m_pos stays where it was: the row that followed the deleted one now sits there.
    if (!m_vistaTodas) m_vista.erase(m_vista.begin() + m_pos);
    m_posicionesValidas = false;
    // Taking the new generation keeps this cursor from catching up on its own deletion; other
    // cursors will see it.
    m_generacion = d->Generacion();
    // The cursor stays on the deleted row until it moves; m_pos already names the next one.
    m_enBorrada = true;
    m_idActual = -1;
}

QVariant Recordset::Value(int campo) const
{
    const int id = FilaActual();
    CompruebaIndiceCampo(campo, FieldCount());
    return d->Valor(campo, id);
}

QVariant Recordset::Value(const QString& campo) const
{
    return Value(Campo(campo));
}

QString Recordset::Text(int campo) const
{
    const int id = FilaActual();
    CompruebaIndiceCampo(campo, FieldCount());
    return d->Texto(campo, id);
}

QString Recordset::Text(const QString& campo) const
{
    return Text(Campo(campo));
}

void Recordset::SetValue(int campo, const QString& valor)
{
    SetValue(campo, QStringView(valor));
}

void Recordset::SetValue(int campo, QStringView valor)
{
    const int id = FilaActual();
    CompruebaIndiceCampo(campo, FieldCount());
    // The text is copied into the store's blocks, because the caller's characters may not outlive
    // the call.
    if (d->EsTexto(campo)) return d->AsignaTexto(id, campo, d->GuardaTexto(valor));
    SetValue(campo, QVariant(valor.toString()));
}

void Recordset::SetValue(int campo, QStringView valor, const std::shared_ptr<const QString>& bloque)
{
    const int id = FilaActual();
    CompruebaIndiceCampo(campo, FieldCount());
    if (!d->EsTexto(campo)) return SetValue(campo, QVariant(valor.toString()));
    // An empty text is stored as an empty view, and no block needs to be kept alive for it.
    if (valor.isEmpty()) return d->AsignaTexto(id, campo, {});
    Q_ASSERT(bloque && valor.data() >= bloque->constData() &&
             valor.data() + valor.size() <= bloque->constData() + bloque->size());
    // The block is kept alive before its view is stored in the cell.
    d->Retiene(bloque);
    d->AsignaTexto(id, campo, valor);
}

void Recordset::SetValues(const std::vector<int>& campos, const QStringView* valores,
                          const std::shared_ptr<const QString>& bloque)
{
    const int id = FilaActual();
    bool retenido = false;
    for (size_t i = 0; i < campos.size(); ++i) {
        const int campo = campos[i];
        const QStringView valor = valores[i];
        CompruebaIndiceCampo(campo, FieldCount());
        if (!d->EsTexto(campo)) {
            SetValue(campo, QVariant(valor.toString()));
            continue;
        }
        if (valor.isEmpty()) {
            d->AsignaTexto(id, campo, {});
            continue;
        }
        Q_ASSERT(bloque && valor.data() >= bloque->constData() &&
                 valor.data() + valor.size() <= bloque->constData() + bloque->size());
        // All the values lie in one block, so it is kept alive only once per call.
        if (!retenido) {
            d->Retiene(bloque);
            retenido = true;
        }
        d->AsignaTexto(id, campo, valor);
    }
}

void Recordset::SetValue(int campo, const QVariant& valor)
{
    const int id = FilaActual();
    CompruebaIndiceCampo(campo, FieldCount());
    if (d->EsTexto(campo)) {
        // A null value becomes an empty text.
        const QString texto = valor.isNull() ? QString() : valor.toString();
        return d->AsignaTexto(id, campo, d->GuardaTexto(texto));
    }
    // A null value or a blank string leaves the number never set.
    bool nulo = valor.isNull() || (valor.typeId() == QMetaType::QString && valor.toString().trimmed().isEmpty());
    qint64 n = 0;
    if (!nulo) {
        bool ok = false;
        // " 42 " gives 42; "4.2" fails to convert and throws.
        n = valor.typeId() == QMetaType::QString ? valor.toString().trimmed().toLongLong(&ok) : valor.toLongLong(&ok);
        if (!ok)
            throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("El valor \"%1\" no es un número entero para el campo \"%2\".")
                                                       .arg(valor.toString(), d->Campo(campo).nombre));
    }
    d->AsignaNumero(id, campo, n, nulo);
}

void Recordset::SetValue(const QString& campo, const QVariant& valor)
{
    SetValue(Campo(campo), valor);
}

void Recordset::CopyValue(int campo, const Recordset& origen, int campoOrigen)
{
    const int idOrigen = origen.FilaActual();
    CompruebaIndiceCampo(campoOrigen, origen.FieldCount());
    if (d->EsTexto(campo) && origen.d->EsTexto(campoOrigen)) {
        const int id = FilaActual();
        // The text is copied as a view, and this store keeps the source store's blocks alive.
        d->RetieneTextosDe(*origen.d);
        return d->AsignaTexto(id, campo, origen.d->TextoDe(campoOrigen, idOrigen));
    }
    // A number field on either side goes through Valor and SetValue, which convert the value and
    // index it.
    SetValue(campo, origen.d->Valor(campoOrigen, idOrigen));
}

void Recordset::CopyValues(const Recordset& origen, const std::vector<std::pair<int, int>>& campos)
{
    const int idOrigen = origen.FilaActual();
    const int id = FilaActual();
    bool retenidos = false;
    for (const auto& [campo, campoOrigen] : campos) {
        CompruebaIndiceCampo(campo, FieldCount());
        CompruebaIndiceCampo(campoOrigen, origen.FieldCount());
        if (!d->EsTexto(campo) || !origen.d->EsTexto(campoOrigen)) {
            SetValue(campo, origen.d->Valor(campoOrigen, idOrigen));
            continue;
        }
        if (!retenidos) {
            d->RetieneTextosDe(*origen.d);
            retenidos = true;
        }
        d->AsignaTexto(id, campo, origen.d->TextoDe(campoOrigen, idOrigen));
    }
}

Recordset::PlanCopia::PlanCopia(const Recordset& destino, const Recordset& origen,
                                std::vector<std::pair<int, int>> campos)
    : m_campos(std::move(campos)), m_destino(destino.d.get()), m_origen(origen.d.get())
{
    m_soloTextos = true;
    for (const auto& [campo, campoOrigen] : m_campos) {
        // Any pair that is out of range or not text to text sends the whole plan down the general
        // path.
        if (campo < 0 || campo >= destino.FieldCount() || campoOrigen < 0 || campoOrigen >= origen.FieldCount() ||
            !destino.d->EsTexto(campo) || !origen.d->EsTexto(campoOrigen)) {
            m_soloTextos = false;
            m_ordinales.clear();
            return;
        }
        // Places among each store's text fields, which CopiaTextos uses as offsets within a row.
        m_ordinales.emplace_back(destino.d->OrdinalTexto(campo), origen.d->OrdinalTexto(campoOrigen));
    }
}

void Recordset::CopyValues(const Recordset& origen, const PlanCopia& plan)
{
    // The cells are copied straight while nothing checked for the plan can have changed: the same
    // stores (whose fields are fixed once open) and no index to keep up to date.
    if (!plan.m_soloTextos || plan.m_campos.empty() || plan.m_destino != d.get() || plan.m_origen != origen.d.get() ||
        d->TieneIndices())
        return CopyValues(origen, plan.m_campos);
    const int idOrigen = origen.FilaActual();
    const int id = FilaActual();
    d->RetieneTextosDe(*origen.d);
    d->CopiaTextos(id, *origen.d, idOrigen, plan.m_ordinales);
}

void Recordset::Reserve(int filas)
{
    // Zero or a negative count is ignored.
    if (filas > 0) d->Reserva(filas);
}

// Navigation ------------------------------------------------------------------------------------

void Recordset::MoveFirst()
{
    CompruebaAbierto();
    m_enBorrada = false;
    AsignaActual(0);
    // The cursor moves before the check, so on an empty view it is left at position 0 with no row,
    // which Eof reports.
    if (RecordCount() == 0)
        throw Fallo(fallos::SinFilaActual, QStringLiteral("La tabla no tiene filas: no hay primera fila."));
}

void Recordset::MoveLast()
{
    CompruebaAbierto();
    m_enBorrada = false;
    const int n = RecordCount();
    AsignaActual(n == 0 ? 0 : n - 1);
    if (n == 0) throw Fallo(fallos::SinFilaActual, QStringLiteral("La tabla no tiene filas: no hay última fila."));
}

void Recordset::MoveNext()
{
    CompruebaAbierto();
    const int n = RecordCount();
    if (m_enBorrada) {
        // Still on the deleted row: the next row already sits at m_pos.
        m_enBorrada = false;
        // After deleting the last row m_pos equals n, so this lands at EOF.
        AsignaActual(std::min(m_pos, n));
        return;
    }
    // Moving past EOF throws; from BOF (-1) the move goes to position 0.
    if (m_pos >= n) throw SinFila();
    AsignaActual(m_pos + 1);
}

void Recordset::MovePrevious()
{
    CompruebaAbierto();
    if (m_enBorrada) {
        m_enBorrada = false;
        // From the deleted row, the previous row is just before m_pos; -1 stands for BOF.
        AsignaActual(std::max(m_pos - 1, -1));
        return;
    }
    if (m_pos < 0) throw SinFila();
    // min pulls back a position that lies beyond the end of a view that has shrunk.
    AsignaActual(std::min(m_pos, RecordCount()) - 1);
}

bool Recordset::Eof() const
{
    if (!m_abierto) return true;
    Sincroniza();
    // While the cursor is on a deleted row it is neither at EOF nor at BOF.
    return !m_enBorrada && m_pos >= RecordCount();
}

bool Recordset::Bof() const
{
    if (!m_abierto) return true;
    Sincroniza();
    // An empty view counts as BOF as well.
    return !m_enBorrada && (m_pos < 0 || RecordCount() == 0);
}

QVariant Recordset::ValueAt(int posicion, int campo) const
{
    // Reads by view position, whatever the current row is.
    if (posicion < 0 || posicion >= RecordCount() || campo < 0 || campo >= FieldCount())
        throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Posición o campo fuera de la tabla."));
    return d->Valor(campo, IdEn(posicion));
}

QString Recordset::TextAt(int posicion, int campo) const
{
    if (posicion < 0 || posicion >= RecordCount() || campo < 0 || campo >= FieldCount())
        throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Posición o campo fuera de la tabla."));
    return d->Texto(campo, IdEn(posicion));
}

void Recordset::AnticipaFila(int posicion) const
{
    // A position out of range is simply ignored.
    if (posicion >= 0 && posicion < RecordCount()) d->Anticipa(IdEn(posicion));
}

QStringView Recordset::TextViewAt(int posicion, int campo) const
{
    if (posicion < 0 || posicion >= RecordCount() || campo < 0 || campo >= FieldCount() || !d->EsTexto(campo))
        throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Posición o campo de texto fuera de la tabla."));
    // The view points into the store's blocks and stays readable as long as the store keeps them.
    return d->TextoDe(campo, IdEn(posicion));
}

Recordset::Marcador Recordset::BookmarkAt(int posicion) const
{
    if (posicion < 0 || posicion >= RecordCount())
        throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Posición fuera de la tabla: %1.").arg(posicion));
    // A bookmark is the row id, so it outlives changes of filter or sort; PositionOf returns -1
    // while the row is not visible.
    return IdEn(posicion);
}

int Recordset::PositionOf(Marcador marcador) const
{
    if (!m_abierto) return -1;
    Sincroniza();
    return PosicionDe(marcador);
}

Recordset::Marcador Recordset::Bookmark() const
{
    return FilaActual();
}

void Recordset::SetBookmark(Marcador marcador)
{
    CompruebaAbierto();
    const int p = PosicionDe(marcador);
    if (p < 0)
        throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("El marcador no corresponde a ninguna fila visible."));
    m_enBorrada = false;
    AsignaActual(p);
}

int Recordset::AbsolutePosition() const
{
    CompruebaAbierto();
    // -1 when there is no current row.
    return (m_enBorrada || m_pos < 0 || m_pos >= RecordCount()) ? -1 : m_pos;
}

void Recordset::SetAbsolutePosition(int posicion)
{
    CompruebaAbierto();
    if (posicion < 0 || posicion >= RecordCount())
        throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Posición fuera de la tabla: %1.").arg(posicion));
    m_enBorrada = false;
    AsignaActual(posicion);
}

void Recordset::Find(const QString& criterio, int saltar, bool adelante, std::optional<Marcador> inicio)
{
    CompruebaAbierto();
    // The criterion is parsed again on every call.
    Busca(Analiza(criterio), saltar, adelante, inicio);
}

void Recordset::FindEqual(int campo, const QString& valor)
{
    CompruebaAbierto();
    CompruebaIndiceCampo(campo, FieldCount());
    Expresion e;
    e.campo = campo;
    // Against a text field the value compares as text. Against a 64-bit field, a value that is not
    // an integer leaves esNumero false and matches no row.
    e.literalTexto = true;
    e.texto = valor;
    if (!d->EsTexto(campo)) {
        bool ok = false;
        e.entero = QStringView(valor).trimmed().toLongLong(&ok);
        e.esNumero = e.esEntero = ok;
        e.real = double(e.entero);
    }
    Busca(e, 0, true, std::nullopt);
}

void Recordset::Busca(const Expresion& e, int saltar, bool adelante, std::optional<Marcador> inicio)
{
    const int n = RecordCount();
    int desde;
    if (inicio) {
        desde = PosicionDe(*inicio);
        if (desde < 0)
            throw Fallo(fallos::ArgumentoNoValido,
                        QStringLiteral("El marcador de inicio no corresponde a ninguna fila visible."));
    } else if (m_enBorrada) {
        // On a deleted row m_pos already names the next row going forward; going back, the search
        // starts at the row before it.
        desde = adelante ? m_pos : m_pos - 1;
    } else {
        desde = m_pos;
        // From BOF a forward search starts at 0, and from EOF a backward search starts at the last
        // row.
        if (adelante && desde < 0) desde = 0;
        if (!adelante && desde >= n) desde = n - 1;
    }
    m_enBorrada = false;
    // `saltar` moves the start past that many rows: forward from position 3 with saltar 1, the
    // search begins at 4.
    desde += adelante ? saltar : -saltar;
    // A start beyond either end leaves the cursor at EOF or BOF without a search.
    if (adelante && desde >= n) return AsignaActual(n);
    if (!adelante && desde < 0) return AsignaActual(-1);
    desde = std::max(desde, 0);

    // The index candidates, when the indexes can answer; `exactos` spares testing each one.
    if (auto candidatos = d->Candidatos(e)) {
        const auto& c = candidatos->Ids();
        auto cumple = [&](int id) { return candidatos->exactos || d->Cumple(e, id); };
        int mejor = adelante ? n : -1;
        // With every row in view and none deleted, positions are ids, so the ascending candidate
        // list can be cut by a binary search.
        if (m_vistaTodas && d->NumBorradas() == 0) {
            // Positions are ids: the first candidate at or after the start is the answer.
            if (adelante) {
                for (auto it = std::lower_bound(c.begin(), c.end(), desde); it != c.end(); ++it)
                    if (cumple(*it)) {
                        mejor = *it;
                        break;
                    }
            } else {
                // upper_bound and then a step back give the last candidate at or before the start.
                for (auto it = std::upper_bound(c.begin(), c.end(), desde); it != c.begin();) {
                    --it;
                    if (cumple(*it)) {
                        mejor = *it;
                        break;
                    }
                }
            }
        } else {
            // Otherwise view positions follow no order by id, so every candidate is mapped to its
            // position and the nearest one in the search direction wins.
            for (int id : c) {
                const int p = PosicionDe(id);
                // Only candidates that are in the view, on the right side of the start and nearer
                // than the best found so far are tested.
                if (p < 0 || (adelante ? (p < desde || p >= mejor) : (p > desde || p <= mejor))) continue;
                if (cumple(id)) mejor = p;
            }
        }
        return AsignaActual(mejor);
    }
    // Without candidates the view is scanned row by row, testing each one.
    if (adelante) {
        for (int p = desde; p < n; ++p)
            if (d->Cumple(e, IdEn(p))) return AsignaActual(p);
        return AsignaActual(n);
    }
    for (int p = desde; p >= 0; --p)
        if (d->Cumple(e, IdEn(p))) return AsignaActual(p);
    AsignaActual(-1);
}

RecordsetPtr Recordset::Clone() const
{
    CompruebaAbierto();
    // The clone shares the store but opens fresh: no filter, no sort, first row current.
    auto clon = RecordsetPtr(new Recordset(d));
    clon->Open();
    return clon;
}

void Recordset::SetUsaIndices(bool usa)
{
    // The setting belongs to the store, so it applies to every cursor that shares it.
    d->UsaIndices(usa);
}

} // namespace marbel
