#include "Recordset.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <climits>

namespace marbel {

namespace {

// Below this many rows a scan is as quick as keeping an index up to date.
constexpr int kFilasMinimasIndice = 64;

Fallo SinFila()
{
    return Fallo(fallos::SinFilaActual,
                 QStringLiteral("No hay fila actual: se está al principio o al final de la tabla, "
                                "o la fila ha sido eliminada."));
}

void InsertaOrdenado(std::vector<int>& ids, int id)
{
    if (ids.empty() || ids.back() < id) {
        ids.push_back(id);
        return;
    }
    auto it = std::lower_bound(ids.begin(), ids.end(), id);
    if (it == ids.end() || *it != id) ids.insert(it, id);
}

void QuitaOrdenado(std::vector<int>& ids, int id)
{
    auto it = std::lower_bound(ids.begin(), ids.end(), id);
    if (it != ids.end() && *it == id) ids.erase(it);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared store

struct CampoDef
{
    QString nombre;
    int tipo;
    int tamano;
};

struct Indice
{
    QHash<QString, std::vector<int>> ids; // key -> ascending row ids
};

struct Recordset::Datos
{
    std::vector<CampoDef> campos;
    QHash<QString, int> porNombre;        // as declared
    QHash<QString, int> porNombrePlegado; // case-folded
    std::vector<std::vector<QVariant>> filas;
    std::vector<char> borrada;
    int numBorradas = 0;
    quint64 generacion = 0; // grows with each deletion
    bool usaIndices = true;
    std::vector<std::unique_ptr<Indice>> indices; // one slot per field, built on demand

    // Live row ids in store order; only needed once rows have been deleted.
    std::vector<int> vivos;
    quint64 generacionVivos = ~quint64(0);
    size_t filasVivos = 0;

    int Vivas() const { return int(filas.size()) - numBorradas; }

    const std::vector<int>& Vivos()
    {
        if (generacionVivos != generacion) {
            vivos.clear();
            filasVivos = 0;
            generacionVivos = generacion;
        }
        // Rows appended since the last call only extend the list.
        for (; filasVivos < filas.size(); ++filasVivos)
            if (!borrada[filasVivos]) vivos.push_back(int(filasVivos));
        return vivos;
    }

    static bool ClaveDe(const CampoDef& c, const QVariant& v, QString* clave)
    {
        if (c.tipo == adBigInt) {
            if (v.isNull()) return false;
            *clave = QString::number(v.toLongLong());
            return true;
        }
        *clave = v.toString().toCaseFolded();
        return true;
    }

    Indice* IndiceDe(int campo)
    {
        if (!usaIndices || Vivas() < kFilasMinimasIndice) return indices[size_t(campo)].get();
        if (!indices[size_t(campo)]) {
            auto indice = std::make_unique<Indice>();
            const CampoDef& c = campos[size_t(campo)];
            QString clave;
            for (int id = 0; id < int(filas.size()); ++id) {
                if (borrada[size_t(id)]) continue;
                if (ClaveDe(c, filas[size_t(id)][size_t(campo)], &clave)) indice->ids[clave].push_back(id);
            }
            indices[size_t(campo)] = std::move(indice);
        }
        return indices[size_t(campo)].get();
    }

    void IndexaValor(int campo, int id, const QVariant& antes, const QVariant& despues)
    {
        Indice* indice = indices[size_t(campo)].get();
        if (!indice) return;
        const CampoDef& c = campos[size_t(campo)];
        QString clave;
        if (ClaveDe(c, antes, &clave)) {
            auto it = indice->ids.find(clave);
            if (it != indice->ids.end()) {
                QuitaOrdenado(it.value(), id);
                if (it.value().empty()) indice->ids.erase(it);
            }
        }
        if (ClaveDe(c, despues, &clave)) InsertaOrdenado(indice->ids[clave], id);
    }
};

// ---------------------------------------------------------------------------------------------
// Expressions: comparisons joined by AND / OR, with parenthesised groups.

struct Recordset::Expresion
{
    enum class Tipo { Comparacion, Y, O };
    enum class Op { Igual, Distinto, Menor, MenorIgual, Mayor, MayorIgual };

    Tipo tipo = Tipo::Comparacion;
    std::vector<Expresion> hijos;

    QString nombreCampo;
    int campo = -1;
    Op op = Op::Igual;
    bool literalTexto = false; // quoted
    QString texto;             // the literal as written (without quotes)
    bool esNumero = false;     // the literal reads as a number
    bool esEntero = false;
    qint64 entero = 0;
    double real = 0;
};

namespace {

using Expr = Recordset::Expresion;

class Analizador
{
public:
    explicit Analizador(const QString& s) : m_s(s) {}

    bool Analiza(Expr* salida, QString* error)
    {
        try {
            *salida = O();
            Blancos();
            if (m_i < m_s.size()) Falla(QStringLiteral("sobra texto"));
            return true;
        } catch (const QString& e) {
            if (error) *error = e;
            return false;
        }
    }

private:
    [[noreturn]] void Falla(const QString& que)
    {
        throw QStringLiteral("La expresión \"%1\" no es válida (posición %2): %3.")
            .arg(m_s)
            .arg(m_i + 1)
            .arg(que);
    }

    void Blancos()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace()) ++m_i;
    }

    bool PalabraClave(const char* palabra)
    {
        Blancos();
        const int n = int(qstrlen(palabra));
        if (m_s.mid(m_i, n).compare(QLatin1String(palabra), Qt::CaseInsensitive) != 0) return false;
        const int fin = m_i + n;
        if (fin < m_s.size() && (m_s[fin].isLetterOrNumber() || m_s[fin] == u'_')) return false;
        m_i = fin;
        return true;
    }

    Expr O()
    {
        Expr e = Y();
        if (!PalabraClaveSigue("OR")) return e;
        Expr o;
        o.tipo = Expr::Tipo::O;
        o.hijos.push_back(std::move(e));
        while (PalabraClave("OR")) o.hijos.push_back(Y());
        return o;
    }

    Expr Y()
    {
        Expr e = Primario();
        if (!PalabraClaveSigue("AND")) return e;
        Expr y;
        y.tipo = Expr::Tipo::Y;
        y.hijos.push_back(std::move(e));
        while (PalabraClave("AND")) y.hijos.push_back(Primario());
        return y;
    }

    bool PalabraClaveSigue(const char* palabra)
    {
        const int guardado = m_i;
        const bool si = PalabraClave(palabra);
        m_i = guardado;
        return si;
    }

    Expr Primario()
    {
        Blancos();
        if (m_i >= m_s.size()) Falla(QStringLiteral("falta una comparación"));
        if (m_s[m_i] == u'(') {
            ++m_i;
            Expr e = O();
            Blancos();
            if (m_i >= m_s.size() || m_s[m_i] != u')') Falla(QStringLiteral("falta \")\""));
            ++m_i;
            return e;
        }
        return Comparacion();
    }

    Expr Comparacion()
    {
        Expr e;
        e.nombreCampo = Campo();
        e.op = Operador();
        Valor(&e);
        return e;
    }

    QString Campo()
    {
        Blancos();
        if (m_i < m_s.size() && m_s[m_i] == u'[') {
            const int fin = m_s.indexOf(u']', m_i + 1);
            if (fin < 0) Falla(QStringLiteral("falta \"]\""));
            const QString nombre = m_s.mid(m_i + 1, fin - m_i - 1).trimmed();
            m_i = fin + 1;
            if (nombre.isEmpty()) Falla(QStringLiteral("falta el nombre del campo"));
            return nombre;
        }
        const int inicio = m_i;
        while (m_i < m_s.size() && (m_s[m_i].isLetterOrNumber() || m_s[m_i] == u'_')) ++m_i;
        if (m_i == inicio || m_s[inicio].isDigit()) {
            m_i = inicio;
            Falla(QStringLiteral("se esperaba el nombre de un campo"));
        }
        const QString nombre = m_s.mid(inicio, m_i - inicio);
        if (nombre.compare(u"AND", Qt::CaseInsensitive) == 0 || nombre.compare(u"OR", Qt::CaseInsensitive) == 0) {
            m_i = inicio;
            Falla(QStringLiteral("se esperaba el nombre de un campo"));
        }
        return nombre;
    }

    Expr::Op Operador()
    {
        Blancos();
        auto sigue = [&](const char* op) {
            const int n = int(qstrlen(op));
            if (m_s.mid(m_i, n) == QLatin1String(op)) {
                m_i += n;
                return true;
            }
            return false;
        };
        if (sigue("<>")) return Expr::Op::Distinto;
        if (sigue("<=")) return Expr::Op::MenorIgual;
        if (sigue(">=")) return Expr::Op::MayorIgual;
        if (sigue("=")) return Expr::Op::Igual;
        if (sigue("<")) return Expr::Op::Menor;
        if (sigue(">")) return Expr::Op::Mayor;
        Falla(QStringLiteral("se esperaba un operador (=, <>, <, <=, >, >=)"));
    }

    void Valor(Expr* e)
    {
        Blancos();
        if (m_i >= m_s.size()) Falla(QStringLiteral("falta el valor"));
        if (m_s[m_i] == u'\'') {
            QString texto;
            ++m_i;
            for (;;) {
                if (m_i >= m_s.size()) Falla(QStringLiteral("falta la comilla de cierre"));
                if (m_s[m_i] == u'\'') {
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == u'\'') { // '' is a quote inside the text
                        texto += u'\'';
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                texto += m_s[m_i++];
            }
            e->literalTexto = true;
            e->texto = texto;
        } else {
            const int inicio = m_i;
            if (m_s[m_i] == u'-' || m_s[m_i] == u'+') ++m_i;
            while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == u'.')) ++m_i;
            e->texto = m_s.mid(inicio, m_i - inicio);
            if (m_i < m_s.size() && (m_s[m_i].isLetter() || m_s[m_i] == u'_')) e->texto.clear();
            if (e->texto.isEmpty() || e->texto == u"-" || e->texto == u"+") {
                m_i = inicio;
                Falla(QStringLiteral("se esperaba un texto entre comillas simples o un número"));
            }
        }
        const QString t = e->texto.trimmed();
        bool ok = false;
        e->entero = t.toLongLong(&ok);
        if (ok) {
            e->esNumero = e->esEntero = true;
            e->real = double(e->entero);
        } else {
            e->real = t.toDouble(&ok);
            e->esNumero = ok;
        }
        if (!e->literalTexto && !e->esNumero) Falla(QStringLiteral("número no válido"));
    }

    QString m_s;
    int m_i = 0;
};

template <typename T>
int Signo(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool Cumple(Expr::Op op, int c)
{
    switch (op) {
    case Expr::Op::Igual: return c == 0;
    case Expr::Op::Distinto: return c != 0;
    case Expr::Op::Menor: return c < 0;
    case Expr::Op::MenorIgual: return c <= 0;
    case Expr::Op::Mayor: return c > 0;
    case Expr::Op::MayorIgual: return c >= 0;
    }
    return false;
}

bool CompruebaComparacion(const CampoDef& campo, const QVariant& celda, const Expr& e)
{
    if (campo.tipo == Recordset::adBigInt) {
        // A 64-bit field matches a number bare or in quotes; a never-set value matches nothing.
        if (celda.isNull() || !e.esNumero) return false;
        const qint64 v = celda.toLongLong();
        return Cumple(e.op, e.esEntero ? Signo(v, e.entero) : Signo(double(v), e.real));
    }
    const QString s = celda.toString();
    if (!e.literalTexto) {
        bool ok = false;
        const double v = s.trimmed().toDouble(&ok);
        if (ok) return Cumple(e.op, Signo(v, e.real));
    }
    // Texts compare without regard to case.
    return Cumple(e.op, QString::compare(s, e.texto, Qt::CaseInsensitive));
}

bool Evalua(const Expr& e, const std::vector<CampoDef>& campos, const std::vector<QVariant>& fila)
{
    switch (e.tipo) {
    case Expr::Tipo::Comparacion:
        return CompruebaComparacion(campos[size_t(e.campo)], fila[size_t(e.campo)], e);
    case Expr::Tipo::Y:
        for (const auto& h : e.hijos)
            if (!Evalua(h, campos, fila)) return false;
        return true;
    case Expr::Tipo::O:
        for (const auto& h : e.hijos)
            if (Evalua(h, campos, fila)) return true;
        return false;
    }
    return false;
}

// Candidate rows for an expression from the indexes: a superset of the matching rows in ascending
// id order, or nothing when the indexes cannot narrow it.
std::optional<std::vector<int>> CandidatosIndice(const Expr& e, Recordset::Datos& d);

} // namespace

namespace {
std::optional<std::vector<int>> CandidatosIndice(const Expr& e, Recordset::Datos& d)
{
    switch (e.tipo) {
    case Expr::Tipo::Comparacion: {
        if (e.op != Expr::Op::Igual) return std::nullopt;
        const CampoDef& c = d.campos[size_t(e.campo)];
        QString clave;
        if (c.tipo == Recordset::adBigInt) {
            if (!e.esEntero) return std::nullopt;
            clave = QString::number(e.entero);
        } else {
            if (!e.literalTexto) return std::nullopt;
            clave = e.texto.toCaseFolded();
        }
        Indice* indice = d.IndiceDe(e.campo);
        if (!indice) return std::nullopt;
        auto it = indice->ids.constFind(clave);
        return it == indice->ids.cend() ? std::vector<int>{} : it.value();
    }
    case Expr::Tipo::Y: {
        std::optional<std::vector<int>> mejor;
        for (const auto& h : e.hijos) {
            auto c = CandidatosIndice(h, d);
            if (c && (!mejor || c->size() < mejor->size())) mejor = std::move(c);
        }
        return mejor;
    }
    case Expr::Tipo::O: {
        std::vector<int> todos;
        for (const auto& h : e.hijos) {
            auto c = CandidatosIndice(h, d);
            if (!c) return std::nullopt;
            std::vector<int> union_;
            std::set_union(todos.begin(), todos.end(), c->begin(), c->end(), std::back_inserter(union_));
            todos.swap(union_);
        }
        return todos;
    }
    }
    return std::nullopt;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Cursor

RecordsetPtr Recordset::Crea()
{
    return std::make_shared<Recordset>();
}

Recordset::Recordset() : d(std::make_shared<Datos>()) {}

Recordset::Recordset(std::shared_ptr<Datos> datos) : d(std::move(datos)) {}

Recordset::~Recordset() = default;

void Recordset::AppendField(const QString& nombre, int tipo, int tamano)
{
    if (m_abierto)
        throw Fallo(fallos::OperacionNoPermitida, QStringLiteral("No se pueden añadir campos a una tabla abierta."));
    if (tipo != adBigInt && tipo != adVarChar)
        throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Tipo de campo no admitido: %1.").arg(tipo));
    const QString plegado = nombre.toCaseFolded();
    if (nombre.trimmed().isEmpty() || d->porNombrePlegado.contains(plegado))
        throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Nombre de campo no válido o repetido: \"%1\".").arg(nombre));
    const int i = int(d->campos.size());
    d->campos.push_back(CampoDef{nombre, tipo, tamano});
    d->porNombre.insert(nombre, i);
    d->porNombrePlegado.insert(plegado, i);
    d->indices.emplace_back();
    for (auto& fila : d->filas) fila.emplace_back();
}

void Recordset::Open()
{
    if (m_abierto) return;
    m_abierto = true;
    m_filtro = 0;
    m_expresion.reset();
    m_orden.clear();
    m_campoOrden = -1;
    m_vistaTodas = true;
    m_vista.clear();
    m_posicionesValidas = false;
    m_generacion = d->generacion;
    m_enBorrada = false;
    m_pos = 0;
    AsignaActual(0);
}

void Recordset::Close()
{
    m_abierto = false;
    m_vista.clear();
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
        throw Fallo(fallos::OperacionNoPermitida,
                    QStringLiteral("No se permite la operación si la tabla está cerrada."));
    Sincroniza();
}

int Recordset::FieldCount() const
{
    return int(d->campos.size());
}

QString Recordset::FieldName(int i) const
{
    if (i < 0 || i >= FieldCount())
        throw Fallo(fallos::CampoNoEncontrado, QStringLiteral("No existe el campo número %1.").arg(i));
    return d->campos[size_t(i)].nombre;
}

int Recordset::FieldType(int i) const
{
    if (i < 0 || i >= FieldCount())
        throw Fallo(fallos::CampoNoEncontrado, QStringLiteral("No existe el campo número %1.").arg(i));
    return d->campos[size_t(i)].tipo;
}

int Recordset::FieldSize(int i) const
{
    if (i < 0 || i >= FieldCount())
        throw Fallo(fallos::CampoNoEncontrado, QStringLiteral("No existe el campo número %1.").arg(i));
    return d->campos[size_t(i)].tamano;
}

int Recordset::FieldIndex(const QString& nombre) const
{
    auto it = d->porNombre.constFind(nombre);
    if (it != d->porNombre.cend()) return it.value();
    return d->porNombrePlegado.value(nombre.trimmed().toCaseFolded(), -1);
}

int Recordset::Campo(const QString& nombre) const
{
    const int i = FieldIndex(nombre);
    if (i < 0)
        throw Fallo(fallos::CampoNoEncontrado,
                    QStringLiteral("No se encuentra el campo \"%1\" en la tabla.").arg(nombre));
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
    if (!m_vistaTodas) return m_vista[size_t(posicion)];
    return d->numBorradas == 0 ? posicion : d->Vivos()[size_t(posicion)];
}

// Position of a row id in the view, or -1 when the row is not in it.
int Recordset::PosicionDe(int id) const
{
    if (id < 0 || id >= int(d->filas.size()) || d->borrada[size_t(id)]) return -1;
    if (m_vistaTodas) {
        if (d->numBorradas == 0) return id;
        const auto& v = d->Vivos();
        auto it = std::lower_bound(v.begin(), v.end(), id);
        return (it != v.end() && *it == id) ? int(it - v.begin()) : -1;
    }
    if (!m_posicionesValidas) {
        m_posicionEnVista.assign(d->filas.size(), -1);
        for (int p = 0; p < int(m_vista.size()); ++p) m_posicionEnVista[size_t(m_vista[size_t(p)])] = p;
        m_posicionesValidas = true;
    }
    return id < int(m_posicionEnVista.size()) ? m_posicionEnVista[size_t(id)] : -1;
}

void Recordset::AsignaActual(int posicion)
{
    m_pos = posicion;
    const int n = m_vistaTodas ? d->Vivas() : int(m_vista.size());
    m_idActual = (posicion >= 0 && posicion < n) ? IdEn(posicion) : -1;
}

// Catches up with deletions made through other cursors: deleted rows leave the view, and the
// current row stays the same row (or the next one when it was the deleted one).
void Recordset::Sincroniza() const
{
    if (m_generacion == d->generacion) return;
    auto* self = const_cast<Recordset*>(this);
    const int anterior = m_idActual;
    const bool alFinal = m_pos >= 0 && anterior < 0;
    if (!m_vistaTodas) {
        auto& v = self->m_vista;
        v.erase(std::remove_if(v.begin(), v.end(), [&](int id) { return d->borrada[size_t(id)] != 0; }), v.end());
    }
    m_posicionesValidas = false;
    m_generacion = d->generacion;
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
        if (m_vistaTodas && d->numBorradas == 0) nueva = std::min(anterior, n);
        else nueva = int(std::lower_bound(v.begin(), v.end(), anterior) - v.begin());
    } else {
        const int p = PosicionDe(anterior);
        nueva = p >= 0 ? p : std::min(m_pos, n);
    }
    m_pos = nueva;
    m_idActual = nueva < n ? IdEn(nueva) : -1;
}

int Recordset::FilaActual() const
{
    CompruebaAbierto();
    if (m_enBorrada || m_pos < 0 || m_pos >= RecordCount()) throw SinFila();
    return IdEn(m_pos);
}

std::vector<int> Recordset::Candidatos() const
{
    if (m_expresion && d->usaIndices) {
        if (auto c = CandidatosIndice(*m_expresion, *d)) {
            std::vector<int> r;
            r.reserve(c->size());
            for (int id : *c)
                if (Evalua(*m_expresion, d->campos, d->filas[size_t(id)])) r.push_back(id);
            return r;
        }
    }
    std::vector<int> r;
    for (int id = 0; id < int(d->filas.size()); ++id) {
        if (d->borrada[size_t(id)]) continue;
        if (!m_expresion || Evalua(*m_expresion, d->campos, d->filas[size_t(id)])) r.push_back(id);
    }
    return r;
}

void Recordset::ReconstruyeVista()
{
    m_posicionesValidas = false;
    m_generacion = d->generacion;
    m_enBorrada = false;
    if (!m_expresion && m_campoOrden < 0) {
        m_vistaTodas = true;
        m_vista.clear();
    } else {
        m_vistaTodas = false;
        m_vista = Candidatos();
        if (m_campoOrden >= 0) {
            const int c = m_campoOrden;
            const bool desc = m_ordenDescendente;
            if (d->campos[size_t(c)].tipo == adBigInt) {
                // Never-set values sort first.
                auto clave = [&](int id) {
                    const QVariant& v = d->filas[size_t(id)][size_t(c)];
                    return std::pair<bool, qint64>(!v.isNull(), v.isNull() ? 0 : v.toLongLong());
                };
                std::stable_sort(m_vista.begin(), m_vista.end(), [&](int a, int b) {
                    return desc ? clave(b) < clave(a) : clave(a) < clave(b);
                });
            } else {
                // Names sort as a Spanish reader expects: accents and case do not split them.
                QCollator colador(QLocale(QLocale::Spanish, QLocale::Spain));
                colador.setCaseSensitivity(Qt::CaseInsensitive);
                std::vector<std::pair<QCollatorSortKey, int>> claves;
                claves.reserve(m_vista.size());
                for (int id : m_vista) claves.emplace_back(colador.sortKey(d->filas[size_t(id)][size_t(c)].toString()), id);
                std::stable_sort(claves.begin(), claves.end(), [&](const auto& a, const auto& b) {
                    const int r = a.first.compare(b.first);
                    return desc ? r > 0 : r < 0;
                });
                for (size_t i = 0; i < claves.size(); ++i) m_vista[i] = claves[i].second;
            }
        }
    }
    AsignaActual(0);
}

void Recordset::SetFilter(const QVariant& filtro)
{
    CompruebaAbierto();
    bool quita = false;
    if (!filtro.isValid() || filtro.isNull()) {
        quita = true;
    } else if (filtro.typeId() == QMetaType::QString) {
        const QString t = filtro.toString().trimmed();
        quita = t.isEmpty() || t == u"0";
    } else {
        bool ok = false;
        if (filtro.toInt(&ok) != 0 || !ok)
            throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Valor de filtro no admitido: %1.").arg(filtro.toString()));
        quita = true;
    }
    if (quita) {
        m_filtro = 0;
        m_expresion.reset();
    } else {
        if (filtro.typeId() != QMetaType::QString)
            throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Valor de filtro no admitido."));
        const QString texto = filtro.toString();
        Expresion e;
        QString error;
        if (!Analizador(texto).Analiza(&e, &error)) throw Fallo(fallos::ArgumentoNoValido, error);
        ResuelveCampos(e);
        m_filtro = texto;
        m_expresion = std::make_shared<const Expresion>(std::move(e));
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
    const QStringList partes = orden.simplified().split(u' ', Qt::SkipEmptyParts);
    if (partes.isEmpty()) {
        m_orden.clear();
        m_campoOrden = -1;
    } else {
        bool desc = false;
        if (partes.size() > 2 ||
            (partes.size() == 2 && partes[1].compare(u"ASC", Qt::CaseInsensitive) != 0 &&
             !(desc = partes[1].compare(u"DESC", Qt::CaseInsensitive) == 0)))
            throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Orden no válido: \"%1\".").arg(orden));
        QString nombre = partes[0];
        if (nombre.startsWith(u'[') && nombre.endsWith(u']')) nombre = nombre.mid(1, nombre.size() - 2);
        m_campoOrden = Campo(nombre);
        m_ordenDescendente = desc;
        m_orden = orden;
    }
    ReconstruyeVista();
}

QString Recordset::Sort() const
{
    return m_orden;
}

void Recordset::ResuelveCampos(Expresion& e) const
{
    if (e.tipo == Expresion::Tipo::Comparacion) e.campo = Campo(e.nombreCampo);
    for (auto& h : e.hijos) ResuelveCampos(h);
}

bool Recordset::ValidaExpresion(const QString& expresion, QString* error)
{
    Expresion e;
    return Analizador(expresion).Analiza(&e, error);
}

// Rows ------------------------------------------------------------------------------------------

void Recordset::AddNew()
{
    CompruebaAbierto();
    const int id = int(d->filas.size());
    d->filas.emplace_back(d->campos.size());
    d->borrada.push_back(0);
    // Text fields start as empty text (indexed under ""), 64-bit fields as never set.
    auto& fila = d->filas.back();
    for (int c = 0; c < FieldCount(); ++c) {
        if (d->campos[size_t(c)].tipo != adVarChar) continue;
        fila[size_t(c)] = QString();
        if (d->indices[size_t(c)]) InsertaOrdenado(d->indices[size_t(c)]->ids[QString()], id);
    }
    m_enBorrada = false;
    if (m_vistaTodas) {
        AsignaActual(d->Vivas() - 1);
    } else {
        // A new row joins this cursor's view at the end, whatever its filter or sort.
        m_vista.push_back(id);
        if (m_posicionesValidas) {
            m_posicionEnVista.resize(d->filas.size(), -1);
            m_posicionEnVista[size_t(id)] = int(m_vista.size()) - 1;
        }
        AsignaActual(int(m_vista.size()) - 1);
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
    for (int c = 0; c < FieldCount(); ++c)
        d->IndexaValor(c, id, d->filas[size_t(id)][size_t(c)], QVariant());
    d->borrada[size_t(id)] = 1;
    ++d->numBorradas;
    ++d->generacion;
    if (!m_vistaTodas) m_vista.erase(m_vista.begin() + m_pos);
    m_posicionesValidas = false;
    m_generacion = d->generacion;
    // The cursor stays on the deleted row until it moves; m_pos already names the next one.
    m_enBorrada = true;
    m_idActual = -1;
}

QVariant Recordset::Value(int campo) const
{
    const int id = FilaActual();
    if (campo < 0 || campo >= FieldCount())
        throw Fallo(fallos::CampoNoEncontrado, QStringLiteral("No existe el campo número %1.").arg(campo));
    return d->filas[size_t(id)][size_t(campo)];
}

QVariant Recordset::Value(const QString& campo) const
{
    return Value(Campo(campo));
}

QString Recordset::Text(int campo) const
{
    const QVariant v = Value(campo);
    if (v.isNull()) return QString();
    return d->campos[size_t(campo)].tipo == adBigInt ? QString::number(v.toLongLong()) : v.toString();
}

QString Recordset::Text(const QString& campo) const
{
    return Text(Campo(campo));
}

void Recordset::SetValue(int campo, const QVariant& valor)
{
    const int id = FilaActual();
    if (campo < 0 || campo >= FieldCount())
        throw Fallo(fallos::CampoNoEncontrado, QStringLiteral("No existe el campo número %1.").arg(campo));
    const CampoDef& c = d->campos[size_t(campo)];
    QVariant nuevo;
    if (c.tipo == adBigInt) {
        if (!valor.isNull() && !(valor.typeId() == QMetaType::QString && valor.toString().trimmed().isEmpty())) {
            bool ok = false;
            const qlonglong n = valor.typeId() == QMetaType::QString ? valor.toString().trimmed().toLongLong(&ok)
                                                                      : valor.toLongLong(&ok);
            if (!ok)
                throw Fallo(fallos::ArgumentoNoValido,
                            QStringLiteral("El valor \"%1\" no es un número entero para el campo \"%2\".")
                                .arg(valor.toString(), c.nombre));
            nuevo = QVariant(n);
        }
    } else {
        // A text longer than the field's maximum is kept whole: no data is lost.
        nuevo = valor.isNull() ? QString() : valor.toString();
    }
    QVariant& celda = d->filas[size_t(id)][size_t(campo)];
    if (d->indices[size_t(campo)]) d->IndexaValor(campo, id, celda, nuevo);
    celda = std::move(nuevo);
}

void Recordset::SetValue(const QString& campo, const QVariant& valor)
{
    SetValue(Campo(campo), valor);
}

// Navigation ------------------------------------------------------------------------------------

void Recordset::MoveFirst()
{
    CompruebaAbierto();
    m_enBorrada = false;
    if (RecordCount() == 0) {
        AsignaActual(0);
        throw Fallo(fallos::SinFilaActual, QStringLiteral("La tabla no tiene filas: no hay primera fila."));
    }
    AsignaActual(0);
}

void Recordset::MoveLast()
{
    CompruebaAbierto();
    m_enBorrada = false;
    const int n = RecordCount();
    if (n == 0) {
        AsignaActual(0);
        throw Fallo(fallos::SinFilaActual, QStringLiteral("La tabla no tiene filas: no hay última fila."));
    }
    AsignaActual(n - 1);
}

void Recordset::MoveNext()
{
    CompruebaAbierto();
    const int n = RecordCount();
    if (m_enBorrada) {
        // Still on the deleted row: the next row already sits at m_pos.
        m_enBorrada = false;
        AsignaActual(std::min(m_pos, n));
        return;
    }
    if (m_pos >= n) throw SinFila();
    AsignaActual(m_pos + 1);
}

void Recordset::MovePrevious()
{
    CompruebaAbierto();
    if (m_enBorrada) {
        m_enBorrada = false;
        AsignaActual(std::max(m_pos - 1, -1));
        return;
    }
    if (m_pos < 0) throw SinFila();
    AsignaActual(std::min(m_pos, RecordCount()) - 1);
}

bool Recordset::Eof() const
{
    if (!m_abierto) return true;
    Sincroniza();
    return !m_enBorrada && m_pos >= RecordCount();
}

bool Recordset::Bof() const
{
    if (!m_abierto) return true;
    Sincroniza();
    return !m_enBorrada && (m_pos < 0 || RecordCount() == 0);
}

QVariant Recordset::ValueAt(int posicion, int campo) const
{
    if (posicion < 0 || posicion >= RecordCount() || campo < 0 || campo >= FieldCount())
        throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Posición o campo fuera de la tabla."));
    return d->filas[size_t(IdEn(posicion))][size_t(campo)];
}

QString Recordset::TextAt(int posicion, int campo) const
{
    const QVariant v = ValueAt(posicion, campo);
    if (v.isNull()) return QString();
    return d->campos[size_t(campo)].tipo == adBigInt ? QString::number(v.toLongLong()) : v.toString();
}

Recordset::Marcador Recordset::BookmarkAt(int posicion) const
{
    if (posicion < 0 || posicion >= RecordCount())
        throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Posición fuera de la tabla: %1.").arg(posicion));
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
    if (p < 0) throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("El marcador no corresponde a ninguna fila visible."));
    m_enBorrada = false;
    AsignaActual(p);
}

int Recordset::AbsolutePosition() const
{
    CompruebaAbierto();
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
    Expresion e;
    QString error;
    if (!Analizador(criterio).Analiza(&e, &error)) throw Fallo(fallos::ArgumentoNoValido, error);
    ResuelveCampos(e);

    const int n = RecordCount();
    int desde;
    if (inicio) {
        desde = PosicionDe(*inicio);
        if (desde < 0)
            throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("El marcador de inicio no corresponde a ninguna fila visible."));
    } else if (m_enBorrada) {
        desde = adelante ? m_pos : m_pos - 1;
    } else {
        desde = m_pos;
        if (adelante && desde < 0) desde = 0;
        if (!adelante && desde >= n) desde = n - 1;
    }
    m_enBorrada = false;
    desde += adelante ? saltar : -saltar;
    if (adelante && desde >= n) return AsignaActual(n);
    if (!adelante && desde < 0) return AsignaActual(-1);
    desde = std::max(desde, 0);

    std::optional<std::vector<int>> candidatos;
    if (d->usaIndices) candidatos = CandidatosIndice(e, *d);
    if (candidatos) {
        int mejor = adelante ? n : -1;
        if (m_vistaTodas && d->numBorradas == 0) {
            // Positions are ids: the first candidate at or after the start is the answer.
            const auto& c = *candidatos;
            if (adelante) {
                for (auto it = std::lower_bound(c.begin(), c.end(), desde); it != c.end(); ++it)
                    if (Evalua(e, d->campos, d->filas[size_t(*it)])) {
                        mejor = *it;
                        break;
                    }
            } else {
                for (auto it = std::upper_bound(c.begin(), c.end(), desde); it != c.begin();) {
                    --it;
                    if (Evalua(e, d->campos, d->filas[size_t(*it)])) {
                        mejor = *it;
                        break;
                    }
                }
            }
        } else {
            for (int id : *candidatos) {
                const int p = PosicionDe(id);
                if (p < 0 || (adelante ? (p < desde || p >= mejor) : (p > desde || p <= mejor))) continue;
                if (Evalua(e, d->campos, d->filas[size_t(id)])) mejor = p;
            }
        }
        return AsignaActual(mejor);
    }
    if (adelante) {
        for (int p = desde; p < n; ++p)
            if (Evalua(e, d->campos, d->filas[size_t(IdEn(p))])) return AsignaActual(p);
        return AsignaActual(n);
    }
    for (int p = desde; p >= 0; --p)
        if (Evalua(e, d->campos, d->filas[size_t(IdEn(p))])) return AsignaActual(p);
    AsignaActual(-1);
}

RecordsetPtr Recordset::Clone() const
{
    CompruebaAbierto();
    auto clon = RecordsetPtr(new Recordset(d));
    clon->Open();
    return clon;
}

void Recordset::SetUsaIndices(bool usa)
{
    d->usaIndices = usa;
    if (!usa)
        for (auto& i : d->indices) i.reset();
}

} // namespace marbel
