/*
 * Holds an in-memory table that several cursors can read and change at once. A Datos store keeps
 * the fields, the cells row by row in one array for texts and one for 64-bit numbers, the deletion
 * marks, a generation counter and per-field indexes that are built on first use; the characters of
 * texts sit in Almacen blocks, and cells are views into them. A Recordset is a cursor over a
 * shared store: Open shows every live row, SetFilter parses an expression (through a quick path
 * for "field = 'text'", otherwise the Analizador), SetSort chooses one field, and ReconstruyeVista
 * turns both into a list of row ids, narrowed through the indexes when it can be. Fields must be
 * appended before the cursor is opened; values go straight into the store and its indexes, so
 * Update has nothing to do. A deletion raises the store's generation, and every other cursor
 * catches up through Sincroniza before it uses its view.
 */
#include "Recordset.h"

#include <unordered_map>
#include <algorithm>
#include <iterator>

namespace marbel {

namespace {

// The error for a cursor that stands before the first row, after the last one, or still on a row
// it has just deleted; callers throw it.
Fallo SinFila()
{
    return Fallo(fallos::SinFilaActual,
                 QStringLiteral("No hay fila actual: se está al principio o al final de la tabla, "
                                "o la fila ha sido eliminada."));
}

// Marked cold and never returning, so the inline check below stays a pair of comparisons on every
// cell access.
[[noreturn]] Q_DECL_COLD_FUNCTION void FallaIndiceCampo(int i)
{
    throw Fallo(fallos::CampoNoEncontrado, QStringLiteral("No existe el campo número %1.").arg(i));
}

// Valid indexes run from 0 to n-1: with 3 fields, both -1 and 3 throw CampoNoEncontrado.
inline void CompruebaIndiceCampo(int i, int n)
{
    if (i < 0 || i >= n) FallaIndiceCampo(i);
}

// Returned rather than thrown, so that each caller can throw it where it finds the name missing.
Fallo CampoInexistente(QStringView nombre)
{
    return Fallo(fallos::CampoNoEncontrado,
                 QStringLiteral("No se encuentra el campo \"%1\" en la tabla.").arg(nombre));
}

// Keeps a list ascending and without repeats. New rows get ever larger ids, so the usual case is a
// plain append. With {2, 5, 9}, id 7 is placed before 9, giving {2, 5, 7, 9}; inserting 5 again
// leaves the list unchanged.
void InsertaOrdenado(std::vector<int>& ids, int id)
{
    if (ids.empty() || ids.back() < id) {
        ids.push_back(id);
        return;
    }
    auto it = std::lower_bound(ids.begin(), ids.end(), id);
    if (it == ids.end() || *it != id) ids.insert(it, id);
}

// An id that is not in the list is ignored.
void QuitaOrdenado(std::vector<int>& ids, int id)
{
    auto it = std::lower_bound(ids.begin(), ids.end(), id);
    if (it != ids.end() && *it == id) ids.erase(it);
}

// Case-insensitive equality, quick for the plain ASCII of field names and keywords.
bool IgualesSinMayusculas(QStringView a, QStringView b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        // Outside ASCII the whole comparison is handed to Qt's case-insensitive compare, so "É"
        // and "é" still match.
        if (x >= 0x80 || y >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
        // ASCII capitals are lowered by adding 32: 'A' (65) becomes 'a' (97).
        if (x >= u'A' && x <= u'Z') x += 32;
        if (y >= u'A' && y <= u'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

// A sort key that orders names as a Spanish reader expects: case and accents do not split them,
// and "ñ" comes after every "n".
QString ClaveOrden(QStringView s)
{
    // Room for two extra characters; each "ñ" adds one character to the key.
    QString k;
    k.reserve(s.size() + 2);
    for (QChar c : s) {
        char16_t u = c.unicode();
        // "ñ" becomes "n" followed by the highest UTF-16 unit, so it sorts after "n" followed by
        // anything else: "nino" < "niño" (key "nin" plus U+FFFF plus "o"), and "nz" < "ñ".
        if (u == u'ñ' || u == u'Ñ') {
            k += u'n';
            k += QChar(0xFFFF);
            continue;
        }
        // A letter with a canonical decomposition is keyed by its base letter: "á" decomposes to
        // "a" plus a combining accent, so it keys as "a".
        if (u >= 0xC0) {
            const QString descompuesto = c.decomposition();
            if (!descompuesto.isEmpty() && c.decompositionTag() == QChar::Canonical) u = descompuesto[0].unicode();
        }
        // Case folding makes "A" and "a" give the same key.
        k += QChar(u).toCaseFolded();
    }
    return k;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared store: one column per field, rows by id.

struct CampoDef
{
    QString nombre;
    int tipo;
    int tamano;
};

// The characters of a table's texts live in blocks; a cell is a view into one of them. Copying a
// text to another table copies the view, and that table then keeps the block alive too. A block
// is never written after a view into it has been handed out.
struct Almacen
{
    // The size of a new block, in UTF-16 characters.
    static constexpr qsizetype kBloque = 32 * 1024;

    std::vector<std::shared_ptr<const QString>> bloques; // shared with whoever filled them
    std::vector<std::shared_ptr<const Almacen>> ajenos;  // stores whose texts were copied in
    std::shared_ptr<QString> actual;                     // the block being filled by SetValue

    // Copies a text to the end of the block being filled and returns a view of the copy. When the
    // current block lacks room, a new block is started: with 32760 of 32768 characters used, a
    // 10-character text opens a new one. A text longer than kBloque gets a block of at least its
    // own size. An empty text returns a null view and stores nothing.
    QStringView Guarda(QStringView texto)
    {
        if (texto.isEmpty()) return {};
        if (!actual || actual->capacity() - actual->size() < texto.size()) {
            actual = std::make_shared<QString>();
            actual->reserve(std::max(kBloque, texto.size()));
            bloques.push_back(actual);
        }
        const qsizetype inicio = actual->size();
        actual->append(texto); // within capacity: the block does not move
        return QStringView(actual->constData() + inicio, texto.size());
    }

    // Keeps a block of another table alive. Only the last block is compared, so a run of copies
    // from one block adds a single entry; a block seen earlier is pushed again, which only adds a
    // second reference to it.
    void Retiene(const std::shared_ptr<const QString>& bloque)
    {
        if (bloques.empty() || bloques.back() != bloque) bloques.push_back(bloque);
    }

    // Keeps a whole other store alive, once. The search runs from the newest entry, because the
    // store copied from most recently is the likeliest repeat.
    void Retiene(const std::shared_ptr<Almacen>& otro)
    {
        for (auto it = ajenos.rbegin(); it != ajenos.rend(); ++it)
            if (it->get() == otro.get()) return;
        ajenos.push_back(otro);
    }
};


// Texts are indexed without regard to case. The keys view the stored texts themselves (blocks are
// never overwritten), so neither building nor searching copies a text.
// A text key carries its hash: the table's buckets are walked comparing hashes first, and the
// hash of a text is worked out once.
struct ClaveTexto
{
    QStringView texto;
    size_t hash;

    // The hash is worked out once, here, and kept with the key.
    explicit ClaveTexto(QStringView t) : texto(t), hash(Calcula(t)) {}

    static size_t Calcula(QStringView v) noexcept
    {
        // Case is folded character by character while hashing (ASCII capitals by adding 32, other
        // characters by Unicode case folding), so "ABC" and "abc" get the same hash and land in
        // the same bucket.
        size_t h = 1469598103934665603ull;
        for (QChar c : v) {
            char32_t u = c.unicode();
            if (u < 0x80) {
                if (u >= U'A' && u <= U'Z') u += 32;
            } else {
                u = QChar::toCaseFolded(u);
            }
            h = (h ^ size_t(u)) * 1099511628211ull;
        }
        return h;
    }
    bool operator==(const ClaveTexto& o) const noexcept
    {
        // Hashes are compared first; the texts are compared only when the hashes are equal.
        return hash == o.hash && IgualesSinMayusculas(texto, o.texto);
    }
};

struct HashClaveTexto
{
    // Hands the table the stored hash, so keys are never hashed again.
    size_t operator()(const ClaveTexto& k) const noexcept { return k.hash; }
};

// For one field, each value maps to the ascending list of live row ids that hold it.
struct Indice
{
    std::unordered_map<ClaveTexto, std::vector<int>, HashClaveTexto> textos;
    std::unordered_map<qint64, std::vector<int>> numeros; // 64-bit fields; never-set values are left out
};

struct Recordset::Datos
{
    // One entry per field, in the order the fields were appended.
    std::vector<CampoDef> campos;
    // Cells row by row, texts and numbers apart: a row's cells share cache lines, which matters
    // when rows are copied from table to table.
    std::vector<int> ordinal; // per field: its place among the fields of its kind
    int nt = 0, nn = 0;       // text fields, 64-bit fields
    // Each row holds nt text views: the cell (campo, id) sits at id * nt + ordinal[campo]. With
    // the fields Nombre (text), Edad (64-bit) and Ciudad (text), ordinal is {0, 0, 1}, nt is 2 and
    // nn is 1; Ciudad of row 3 is textos[7] and Edad of row 3 is numeros[3].
    std::vector<QStringView> textos;
    std::vector<qint64> numeros;
    std::vector<char> nulos; // 1 while a 64-bit value was never set
    std::shared_ptr<Almacen> almacen = std::make_shared<Almacen>();
    // Rows ever added, deleted ones included; ids run from 0 to filas-1 and are never reused.
    int filas = 0;
    // One mark per id, 1 once the row has been deleted; the cells of a deleted row keep their
    // values.
    std::vector<char> borrada;
    int numBorradas = 0;
    quint64 generacion = 0; // grows with each deletion
    // Shared by every cursor on the store; while false, IndiceDe returns null and every search
    // scans the rows.
    bool usaIndices = true;
    std::vector<std::unique_ptr<Indice>> indices; // one slot per field, built on first use

    // Live row ids in store order; only needed once rows have been deleted.
    std::vector<int> vivos;
    // Starts at a value the generation does not hold, so the first call to Vivos builds the list.
    quint64 generacionVivos = ~quint64(0);
    // How many ids Vivos has already looked at.
    int filasVivos = 0;

    int Vivas() const { return filas - numBorradas; }
    // Only adVarChar fields hold text; AppendField admits only one other type, adBigInt, which is
    // kept as a 64-bit number.
    bool EsTexto(int campo) const { return campos[size_t(campo)].tipo == adVarChar; }
    // A text field is never null: a text that was never set is simply empty.
    bool EsNulo(int campo, int id) const
    {
        return !EsTexto(campo) && nulos[Num(campo, id)] != 0;
    }
    size_t Txt(int campo, int id) const { return size_t(id) * size_t(nt) + size_t(ordinal[size_t(campo)]); }
    size_t Num(int campo, int id) const { return size_t(id) * size_t(nn) + size_t(ordinal[size_t(campo)]); }
    QStringView TextoDe(int campo, int id) const { return textos[Txt(campo, id)]; }
    qint64 NumeroDe(int campo, int id) const { return numeros[Num(campo, id)]; }

    // Adds a cell for the new field to every existing row by laying the cells out again.
    void AnadeCampo(int tipo)
    {
        // Rows already there get the new cell; rare, so the cells are simply laid out again.
        const bool texto = tipo == adVarChar;
        const int antes = texto ? nt : nn;
        if (texto) {
            // Each row grows from nt to nt+1 views; the new cell of each row is left as an empty
            // view.
            std::vector<QStringView> nuevos(size_t(filas) * size_t(nt + 1));
            for (int id = 0; id < filas; ++id)
                for (int k = 0; k < nt; ++k) nuevos[size_t(id) * size_t(nt + 1) + size_t(k)] = textos[size_t(id) * size_t(nt) + size_t(k)];
            textos.swap(nuevos);
            ++nt;
        } else {
            std::vector<qint64> nuevos(size_t(filas) * size_t(nn + 1));
            // Every new 64-bit cell starts marked as never set.
            std::vector<char> nuevosNulos(size_t(filas) * size_t(nn + 1), 1);
            for (int id = 0; id < filas; ++id)
                for (int k = 0; k < nn; ++k) {
                    nuevos[size_t(id) * size_t(nn + 1) + size_t(k)] = numeros[size_t(id) * size_t(nn) + size_t(k)];
                    nuevosNulos[size_t(id) * size_t(nn + 1) + size_t(k)] = nulos[size_t(id) * size_t(nn) + size_t(k)];
                }
            numeros.swap(nuevos);
            nulos.swap(nuevosNulos);
            ++nn;
        }
        // The new field's place among the fields of its kind is the number of such fields before
        // it.
        ordinal.push_back(antes);
    }

    // A text gives a QString, a 64-bit value that was never set gives an invalid QVariant, and any
    // other number gives a qlonglong.
    QVariant Valor(int campo, int id) const
    {
        if (EsTexto(campo)) return TextoDe(campo, id).toString();
        if (EsNulo(campo, id)) return QVariant();
        return QVariant(qlonglong(NumeroDe(campo, id)));
    }

    // A value that was never set gives a null QString; 42 gives "42".
    QString Texto(int campo, int id) const
    {
        if (EsTexto(campo)) return TextoDe(campo, id).toString();
        return EsNulo(campo, id) ? QString() : QString::number(NumeroDe(campo, id));
    }

    // Returns the live ids in ascending order. After a deletion the generation differs and the
    // list is built again from scratch, because deleted ids must leave it; otherwise only the rows
    // added since the last call are looked at.
    const std::vector<int>& Vivos()
    {
        if (generacionVivos != generacion) {
            vivos.clear();
            filasVivos = 0;
            generacionVivos = generacion;
        }
        // Rows appended since the last call only extend the list.
        for (; filasVivos < filas; ++filasVivos)
            if (!borrada[size_t(filasVivos)]) vivos.push_back(filasVivos);
        return vivos;
    }

    // Null while indexes are off. The first use builds the index from every live row; after that,
    // AddNew, SetValue and Delete keep it up to date through Indexa and Desindexa.
    Indice* IndiceDe(int campo)
    {
        if (!usaIndices) return nullptr;
        auto& slot = indices[size_t(campo)];
        if (!slot) {
            slot = std::make_unique<Indice>();
            for (int id = 0; id < filas; ++id)
                if (!borrada[size_t(id)]) Indexa(campo, id);
        }
        return slot.get();
    }

    // The index's list for a row's value, or null when the value is never indexed.
    template <class F> void ConLista(int campo, int id, bool crea, F&& f)
    {
        // Does nothing while the field has no index yet: IndiceDe picks up the row's value when it
        // builds the index.
        Indice* indice = indices[size_t(campo)].get();
        if (!indice) return;
        if (EsTexto(campo)) {
            const ClaveTexto t(TextoDe(campo, id));
            auto it = indice->textos.find(t);
            if (it == indice->textos.end()) {
                // When removing, a value with no list has nothing to remove.
                if (!crea) return;
                it = indice->textos.emplace(t, std::vector<int>{}).first;
            }
            f(it->second);
            // Lists that become empty are erased, so the map keeps only the values some live row
            // holds.
            if (it->second.empty()) indice->textos.erase(it);
        } else {
            // Numbers that were never set are never indexed, so a search for "= 5" cannot find
            // them through the index.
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

    void Desindexa(int campo, int id)
    {
        ConLista(campo, id, false, [&](std::vector<int>& ids) { QuitaOrdenado(ids, id); });
    }

    void Indexa(int campo, int id)
    {
        ConLista(campo, id, true, [&](std::vector<int>& ids) { InsertaOrdenado(ids, id); });
    }

    // Returns -1 when no field has the name. The comparison needs equal lengths, so surrounding
    // spaces must be trimmed by the caller, as FieldIndex does.
    int CampoDe(QStringView nombre) const
    {
        // Few fields: a case-insensitive walk beats building a key.
        for (size_t i = 0; i < campos.size(); ++i)
            if (IgualesSinMayusculas(nombre, campos[i].nombre)) return int(i);
        return -1;
    }
};

// Hot paths of every row operation, kept inline.
inline void Recordset::Sincroniza() const
{
    // The slow path runs only when the store's generation has moved on, which happens when a row
    // is deleted through another cursor.
    if (m_generacion != d->generacion) SincronizaLento();
}

// Returns the id of the current row. It checks that the cursor is open and in step only when one
// of those could have changed, and throws SinFila when the cursor is on a deleted row or outside
// its view.
inline int Recordset::FilaActual() const
{
    if (!m_abierto || m_generacion != d->generacion) CompruebaAbierto();
    if (m_enBorrada || m_idActual < 0) throw SinFila();
    return m_idActual;
}

// ---------------------------------------------------------------------------------------------
// Expressions: comparisons joined by AND / OR, with parenthesised groups.

struct Recordset::Expresion
{
    // A comparison is a leaf; Y and O hold their operands in hijos.
    enum class Tipo { Comparacion, Y, O };
    enum class Op { Igual, Distinto, Menor, MenorIgual, Mayor, MayorIgual };

    Tipo tipo = Tipo::Comparacion;
    std::vector<Expresion> hijos;

    // Stays -1 when the expression is parsed with no store, as ValidaExpresion does.
    int campo = -1;
    Op op = Op::Igual;
    bool literalTexto = false; // quoted
    QString texto;             // the literal as written (without quotes)
    // esEntero implies esNumero; real is filled in for every number, integers included.
    bool esNumero = false;     // the literal reads as a number
    bool esEntero = false;
    qint64 entero = 0;
    double real = 0;
};

namespace {

using Expr = Recordset::Expresion;

// Parses an expression; with a store at hand, field names are resolved as they are read.
class Analizador
{
public:
    // Keeps a reference to the expression text, which must outlive the parser.
    Analizador(const QString& s, const Recordset::Datos* datos) : m_s(s), m_datos(datos) {}

    // Parses O := Y {OR Y} and Y := Primario {AND Primario}, so AND binds tighter than OR: "a=1 OR
    // b=2 AND c=3" reads as a=1 OR (b=2 AND c=3). Syntax errors are thrown as a QString and
    // returned through `error`; a Fallo for an unknown field goes on to the caller.
    bool Analiza(Expr* salida, QString* error)
    {
        try {
            *salida = O();
            Blancos();
            // Anything left after a complete expression is an error, such as a closing parenthesis
            // with no opening one.
            if (m_i < m_s.size()) Falla(QStringLiteral("sobra texto"));
            return true;
        } catch (const QString& e) {
            if (error) *error = e;
            return false;
        } catch (const Fallo&) {
            throw;
        }
    }

private:
    // The position in the message counts from 1.
    [[noreturn]] void Falla(const QString& que)
    {
        throw QStringLiteral("La expresión \"%1\" no es válida (posición %2): %3.").arg(m_s).arg(m_i + 1).arg(que);
    }

    void Blancos()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace()) ++m_i;
    }

    static bool EsDePalabra(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

    // Tells whether an uppercase keyword comes next, ignoring the case of the text, without moving
    // past it; blanks before it are skipped. It must not be followed by a word character, so
    // "ORDEN" is not read as OR.
    bool Sigue(QLatin1String palabra)
    {
        Blancos();
        const int fin = m_i + int(palabra.size());
        if (fin > m_s.size()) return false;
        for (qsizetype k = 0; k < palabra.size(); ++k) {
            char16_t c = m_s[m_i + int(k)].unicode();
            if (c >= u'a' && c <= u'z') c -= 32;
            if (c != char16_t(palabra[k].unicode())) return false;
        }
        return fin == m_s.size() || !EsDePalabra(m_s[fin]);
    }

    bool Toma(QLatin1String palabra)
    {
        if (!Sigue(palabra)) return false;
        m_i += int(palabra.size());
        return true;
    }

    // A single operand is returned on its own, without an O node around it.
    Expr O()
    {
        Expr e = Y();
        if (!Sigue(QLatin1String("OR"))) return e;
        Expr o;
        o.tipo = Expr::Tipo::O;
        o.hijos.push_back(std::move(e));
        while (Toma(QLatin1String("OR"))) o.hijos.push_back(Y());
        return o;
    }

    Expr Y()
    {
        Expr e = Primario();
        if (!Sigue(QLatin1String("AND"))) return e;
        Expr y;
        y.tipo = Expr::Tipo::Y;
        y.hijos.push_back(std::move(e));
        while (Toma(QLatin1String("AND"))) y.hijos.push_back(Primario());
        return y;
    }

    // A parenthesised group is parsed again from the top, so groups may nest.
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
        Expr e;
        Campo(&e);
        e.op = Operador();
        Valor(&e);
        return e;
    }

    // A name in brackets may hold spaces or other characters, such as "[Fecha alta]", and is
    // trimmed inside the brackets. A bare name is made of letters, digits and underscores, and it
    // may not start with a digit or be AND or OR.
    void Campo(Expr* e)
    {
        Blancos();
        QStringView nombre;
        if (m_i < m_s.size() && m_s[m_i] == u'[') {
            const int fin = m_s.indexOf(u']', m_i + 1);
            if (fin < 0) Falla(QStringLiteral("falta \"]\""));
            nombre = QStringView(m_s).sliced(m_i + 1, fin - m_i - 1).trimmed();
            if (nombre.isEmpty()) Falla(QStringLiteral("falta el nombre del campo"));
            m_i = fin + 1;
        } else {
            const int inicio = m_i;
            while (m_i < m_s.size() && EsDePalabra(m_s[m_i])) ++m_i;
            nombre = QStringView(m_s).sliced(inicio, m_i - inicio);
            if (nombre.isEmpty() || nombre.front().isDigit() || IgualesSinMayusculas(nombre, u"AND") ||
                IgualesSinMayusculas(nombre, u"OR")) {
                m_i = inicio;
                Falla(QStringLiteral("se esperaba el nombre de un campo"));
            }
        }
        // With a store at hand, an unknown name throws CampoNoEncontrado instead of a syntax
        // error.
        if (m_datos) {
            e->campo = m_datos->CampoDe(nombre);
            if (e->campo < 0) throw CampoInexistente(nombre);
        }
    }

    // Two-character operators are tried first, so that "<=" is not read as "<" followed by "=".
    Expr::Op Operador()
    {
        Blancos();
        const QChar a = m_i < m_s.size() ? m_s[m_i] : QChar();
        const QChar b = m_i + 1 < m_s.size() ? m_s[m_i + 1] : QChar();
        auto toma = [&](int n, Expr::Op op) {
            m_i += n;
            return op;
        };
        if (a == u'<' && b == u'>') return toma(2, Expr::Op::Distinto);
        if (a == u'<' && b == u'=') return toma(2, Expr::Op::MenorIgual);
        if (a == u'>' && b == u'=') return toma(2, Expr::Op::MayorIgual);
        if (a == u'=') return toma(1, Expr::Op::Igual);
        if (a == u'<') return toma(1, Expr::Op::Menor);
        if (a == u'>') return toma(1, Expr::Op::Mayor);
        Falla(QStringLiteral("se esperaba un operador (=, <>, <, <=, >, >=)"));
    }

    // Reads either a text between single quotes or a bare number.
    void Valor(Expr* e)
    {
        Blancos();
        if (m_i >= m_s.size()) Falla(QStringLiteral("falta el valor"));
        if (m_s[m_i] == u'\'') {
            const int inicio = ++m_i;
            bool doblada = false;
            for (;;) {
                if (m_i >= m_s.size()) Falla(QStringLiteral("falta la comilla de cierre"));
                if (m_s[m_i] == u'\'') {
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == u'\'') { // '' is a quote inside the text
                        doblada = true;
                        m_i += 2;
                        continue;
                    }
                    break;
                }
                ++m_i;
            }
            e->texto = m_s.mid(inicio, m_i - inicio);
            // Each doubled quote becomes one: 'O''Brien' gives O'Brien.
            if (doblada) e->texto.replace(QStringLiteral("''"), QStringLiteral("'"));
            ++m_i;
            e->literalTexto = true;
        } else {
            // A bare value is an optional sign, then digits and dots. "12abc" is refused because a
            // letter follows the digits, and a lone "-" is refused too.
            const int inicio = m_i;
            if (m_s[m_i] == u'-' || m_s[m_i] == u'+') ++m_i;
            while (m_i < m_s.size() && (m_s[m_i].isDigit() || m_s[m_i] == u'.')) ++m_i;
            const bool pegado = m_i < m_s.size() && EsDePalabra(m_s[m_i]);
            e->texto = m_s.mid(inicio, m_i - inicio);
            if (pegado || e->texto.isEmpty() || e->texto == u"-" || e->texto == u"+") {
                m_i = inicio;
                Falla(QStringLiteral("se esperaba un texto entre comillas simples o un número"));
            }
        }
        // A quoted text against a text field is never read as a number.
        if (e->literalTexto && m_datos && m_datos->EsTexto(e->campo)) return;
        // Every bare literal, and every quoted one compared with a 64-bit field or parsed with no
        // store, is tried as an integer and then as a real: '41017' gives entero 41017 with
        // esEntero set, and 2.5 gives real 2.5 with only esNumero set. "1.2.3" passes the scan but
        // is refused here.
        const QStringView t = QStringView(e->texto).trimmed();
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

    const QString& m_s;
    const Recordset::Datos* m_datos;
    int m_i = 0;
};

// Uses only "<", so the same code serves integers and doubles: Signo(3, 5) is -1.
template <typename T> int Signo(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Turns a sign from -1 to 1 into the operator's answer: Menor holds for -1.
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

// A 64-bit field is compared as a number, exactly for an integer literal and as a double
// otherwise: 3 > 2.5 holds. A text field compared with a bare number is read as a number when the
// cell parses as one, so " 10 " > 9 holds even though "10" sorts before "9" as text.
bool CompruebaComparacion(const Recordset::Datos& d, int id, const Expr& e)
{
    if (!d.EsTexto(e.campo)) {
        // A 64-bit field matches a number bare or in quotes; a never-set value matches nothing.
        if (d.EsNulo(e.campo, id) || !e.esNumero) return false;
        const qint64 v = d.NumeroDe(e.campo, id);
        return Cumple(e.op, e.esEntero ? Signo(v, e.entero) : Signo(double(v), e.real));
    }
    const QStringView s = d.TextoDe(e.campo, id);
    if (!e.literalTexto) {
        bool ok = false;
        const double v = s.trimmed().toDouble(&ok);
        if (ok) return Cumple(e.op, Signo(v, e.real));
    }
    // Texts compare without regard to case.
    return Cumple(e.op, s.compare(e.texto, Qt::CaseInsensitive));
}

// AND stops at its first false operand and OR at its first true one.
bool Evalua(const Expr& e, const Recordset::Datos& d, int id)
{
    switch (e.tipo) {
    case Expr::Tipo::Comparacion: return CompruebaComparacion(d, id, e);
    case Expr::Tipo::Y:
        for (const auto& h : e.hijos)
            if (!Evalua(h, d, id)) return false;
        return true;
    case Expr::Tipo::O:
        for (const auto& h : e.hijos)
            if (Evalua(h, d, id)) return true;
        return false;
    }
    return false;
}

// Rows that may meet an expression, taken from the indexes, in ascending id order. `exactos` says
// every one of them meets it, so they need no further test.
struct ListaCandidatos
{
    // Points into the index map, or at kNinguno, so a lookup copies no list.
    const std::vector<int>* indice = nullptr; // the index's own list, when it is used as it is
    std::vector<int> propios;
    // Only an equality read from one index is exact; combined lists must still be tested row by
    // row.
    bool exactos = false;
    const std::vector<int>& Ids() const { return indice ? *indice : propios; }
};

// The list for a value no row holds; it lives for the whole run, so a pointer to it stays valid.
const std::vector<int> kNinguno;

// Returns nullopt when the indexes cannot narrow the expression and every row must be scanned.
std::optional<ListaCandidatos> CandidatosIndice(const Expr& e, Recordset::Datos& d)
{
    switch (e.tipo) {
    case Expr::Tipo::Comparacion: {
        // Only "=" is looked up: a quoted text against a text field, or an integer against a
        // 64-bit field. The index folds case as the comparison does, so the list is exact.
        if (e.op != Expr::Op::Igual) return std::nullopt;
        if (d.EsTexto(e.campo) ? !e.literalTexto : !e.esEntero) return std::nullopt;
        Indice* indice = d.IndiceDe(e.campo);
        if (!indice) return std::nullopt;
        ListaCandidatos c;
        c.indice = &kNinguno;
        if (d.EsTexto(e.campo)) {
            auto it = indice->textos.find(ClaveTexto(e.texto));
            if (it != indice->textos.end()) c.indice = &it->second;
        } else {
            auto it = indice->numeros.find(e.entero);
            if (it != indice->numeros.end()) c.indice = &it->second;
        }
        c.exactos = true;
        return c;
    }
    // The smallest list among the operands that can use an index: with A='x' on 3 rows AND B=5 on
    // 200 rows, the 3 rows are tested against the whole expression.
    case Expr::Tipo::Y: {
        std::optional<ListaCandidatos> mejor;
        for (const auto& h : e.hijos) {
            auto c = CandidatosIndice(h, d);
            if (c && (!mejor || c->Ids().size() < mejor->Ids().size())) mejor = std::move(c);
        }
        if (mejor) mejor->exactos = false;
        return mejor;
    }
    // A union of every operand's list; one operand with no index gives up, since its rows could be
    // anywhere.
    case Expr::Tipo::O: {
        ListaCandidatos todos;
        for (const auto& h : e.hijos) {
            auto c = CandidatosIndice(h, d);
            if (!c) return std::nullopt;
            std::vector<int> union_;
            // set_union needs both lists ascending, which index lists and earlier unions are; the
            // result is ascending too.
            std::set_union(todos.propios.begin(), todos.propios.end(), c->Ids().begin(), c->Ids().end(),
                           std::back_inserter(union_));
            todos.propios.swap(union_);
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
    // A new cursor on a new, empty store.
    return std::make_shared<Recordset>();
}

// Each cursor made this way owns a new store of its own.
Recordset::Recordset() : d(std::make_shared<Datos>()) {}

// Shares an existing store; Clone builds its cursors through this constructor.
Recordset::Recordset(std::shared_ptr<Datos> datos) : d(std::move(datos)) {}

Recordset::~Recordset() = default;

// Appends a field to the store. This cursor must be closed, the type must be adBigInt or
// adVarChar, and the name must not be blank nor match an existing field in any case.
void Recordset::AppendField(const QString& nombre, int tipo, int tamano)
{
    if (m_abierto)
        throw Fallo(fallos::OperacionNoPermitida, QStringLiteral("No se pueden añadir campos a una tabla abierta."));
    if (tipo != adBigInt && tipo != adVarChar)
        throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Tipo de campo no admitido: %1.").arg(tipo));
    if (nombre.trimmed().isEmpty() || d->CampoDe(nombre) >= 0)
        throw Fallo(fallos::ArgumentoNoValido,
                    QStringLiteral("Nombre de campo no válido o repetido: \"%1\".").arg(nombre));
    d->campos.push_back(CampoDef{nombre, tipo, tamano});
    d->AnadeCampo(tipo);
    // One index slot per field keeps indices aligned with campos; it stays empty until the field
    // is first searched.
    d->indices.emplace_back();
}

// Does nothing while open. Otherwise it drops the filter and the sort and shows every live row
// with the first one current; on an empty table that leaves position 0 with no row, so Eof and Bof
// both hold.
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
    AsignaActual(0);
}

// Only the cursor's view is dropped, and its memory released; the store keeps every row for the
// next Open.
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

// Throws on a closed cursor, and otherwise brings it in step with deletions made through other
// cursors.
void Recordset::CompruebaAbierto() const
{
    if (!m_abierto)
        throw Fallo(fallos::OperacionNoPermitida, QStringLiteral("No se permite la operación si la tabla está cerrada."));
    Sincroniza();
}

int Recordset::FieldCount() const
{
    return int(d->campos.size());
}


// Throws CampoNoEncontrado for an index outside the fields, as do FieldType and FieldSize.
QString Recordset::FieldName(int i) const
{
    CompruebaIndiceCampo(i, FieldCount());
    return d->campos[size_t(i)].nombre;
}

int Recordset::FieldType(int i) const
{
    CompruebaIndiceCampo(i, FieldCount());
    return d->campos[size_t(i)].tipo;
}

int Recordset::FieldSize(int i) const
{
    CompruebaIndiceCampo(i, FieldCount());
    return d->campos[size_t(i)].tamano;
}

// Surrounding spaces are ignored; -1 when no field has the name.
int Recordset::FieldIndex(const QString& nombre) const
{
    return d->CampoDe(QStringView(nombre).trimmed());
}

// The same lookup, throwing CampoNoEncontrado when the name is missing.
int Recordset::Campo(const QString& nombre) const
{
    const int i = FieldIndex(nombre);
    if (i < 0) throw CampoInexistente(nombre);
    return i;
}

// Views -----------------------------------------------------------------------------------------

int Recordset::RecordCount() const
{
    // A closed cursor counts 0. Unfiltered and unsorted, the count is the store's live rows, with
    // no list kept.
    if (!m_abierto) return 0;
    Sincroniza();
    return m_vistaTodas ? d->Vivas() : int(m_vista.size());
}

// Unchecked: `posicion` must lie within the view. With rows 0 to 4 and row 1 deleted, Vivos is {0,
// 2, 3, 4}, so position 1 names id 2.
int Recordset::IdEn(int posicion) const
{
    if (!m_vistaTodas) return m_vista[size_t(posicion)];
    return d->numBorradas == 0 ? posicion : d->Vivos()[size_t(posicion)];
}

// Position of a row id in the view, or -1 when the row is not in it.
int Recordset::PosicionDe(int id) const
{
    // Out of range and deleted ids are in no view.
    if (id < 0 || id >= d->filas || d->borrada[size_t(id)]) return -1;
    if (m_vistaTodas) {
        if (d->numBorradas == 0) return id;
        // In the live list {0, 2, 3, 4}, id 3 is found at position 2.
        const auto& v = d->Vivos();
        auto it = std::lower_bound(v.begin(), v.end(), id);
        return (it != v.end() && *it == id) ? int(it - v.begin()) : -1;
    }
    // A filtered or sorted view builds its id-to-position map lazily; anything that changes the
    // view marks the map stale.
    if (!m_posicionesValidas) {
        m_posicionEnVista.assign(size_t(d->filas), -1);
        for (int p = 0; p < int(m_vista.size()); ++p) m_posicionEnVista[size_t(m_vista[size_t(p)])] = p;
        m_posicionesValidas = true;
    }
    // The size check covers ids beyond the map, such as rows added after it was built.
    return id < int(m_posicionEnVista.size()) ? m_posicionEnVista[size_t(id)] : -1;
}

// A position of -1 or one equal to the count leaves no current row, but m_pos keeps it for Bof and
// Eof.
void Recordset::AsignaActual(int posicion)
{
    m_pos = posicion;
    const int n = m_vistaTodas ? d->Vivas() : int(m_vista.size());
    m_idActual = (posicion >= 0 && posicion < n) ? IdEn(posicion) : -1;
}

// Catches up with deletions made through other cursors: deleted rows leave the view, and the
// current row stays the same row (or the next one when it was the deleted one).
void Recordset::SincronizaLento() const
{
    // Reached from const readers; the view itself is changed through this pointer.
    auto* self = const_cast<Recordset*>(this);
    const int anterior = m_idActual;
    // A cursor that was after the last row stays after the last row.
    const bool alFinal = m_pos >= 0 && anterior < 0;
    if (!m_vistaTodas) {
        auto& v = self->m_vista;
        // Rows deleted through other cursors leave this cursor's own view.
        v.erase(std::remove_if(v.begin(), v.end(), [&](int id) { return d->borrada[size_t(id)] != 0; }), v.end());
    }
    m_posicionesValidas = false;
    m_generacion = d->generacion;
    // A cursor before the first row stays there.
    if (m_pos < 0) return;
    const int n = m_vistaTodas ? d->Vivas() : int(m_vista.size());
    if (alFinal) {
        m_pos = n;
        return;
    }
    // The first row of the view whose id is not below the old current one (ids rise along an
    // unsorted view; a sorted view is searched).
    int nueva = n;
    // Unsorted views and the live list ascend by id, so a binary search finds the old row or the
    // next one: with view {2, 5, 7, 9} and row 7 deleted elsewhere, the view becomes {2, 5, 9} and
    // row 9 becomes current.
    if (m_vistaTodas || m_campoOrden < 0) {
        const auto& v = m_vistaTodas ? d->Vivos() : m_vista;
        nueva = int(std::lower_bound(v.begin(), v.end(), anterior) - v.begin());
    } else {
        const int p = PosicionDe(anterior);
        // In a sorted view the old row keeps its row if still present; otherwise the old position
        // is kept, capped at the count, and the row that slid into it becomes current.
        nueva = p >= 0 ? p : std::min(m_pos, n);
    }
    m_pos = nueva;
    m_idActual = nueva < n ? IdEn(nueva) : -1;
}


// Ids of the live rows that meet the filter, in ascending order. An exact index list is copied as
// it is, an inexact one is tested row by row, and with no usable index every live row is tested.
std::vector<int> Recordset::Candidatos() const
{
    std::vector<int> r;
    if (m_expresion) {
        if (auto c = CandidatosIndice(*m_expresion, *d)) {
            if (c->exactos) return c->Ids();
            r.reserve(c->Ids().size());
            for (int id : c->Ids())
                if (Evalua(*m_expresion, *d, id)) r.push_back(id);
            return r;
        }
    }
    for (int id = 0; id < d->filas; ++id) {
        if (d->borrada[size_t(id)]) continue;
        if (!m_expresion || Evalua(*m_expresion, *d, id)) r.push_back(id);
    }
    return r;
}

// No filter and no sort means the all-rows mode, which keeps no list. In either case the first row
// becomes current.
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
            // Unset values get the key (false, 0), and false sorts before true, so they come first
            // ascending and last descending.
            if (!d->EsTexto(c)) {
                // Never-set values sort first.
                auto clave = [&](int id) {
                    return std::pair<bool, qint64>(!d->EsNulo(c, id), d->EsNulo(c, id) ? 0 : d->NumeroDe(c, id));
                };
                // The stable sort keeps equal values in ascending id order.
                std::stable_sort(m_vista.begin(), m_vista.end(),
                                 [&](int a, int b) { return desc ? clave(b) < clave(a) : clave(a) < clave(b); });
            } else {
                // Keys are built once per row, not once per comparison.
                std::vector<std::pair<QString, int>> claves;
                claves.reserve(m_vista.size());
                for (int id : m_vista) claves.emplace_back(ClaveOrden(d->TextoDe(c, id)), id);
                auto menor = [&](const std::pair<QString, int>& a, const std::pair<QString, int>& b) {
                    int r = QString::compare(a.first, b.first, Qt::CaseSensitive);
                    // Equal keys, as for "Ávila" and "avila", are ordered by their raw UTF-16
                    // units, so the order does not depend on the sort: "avila" (0x61) comes before
                    // "Ávila" (0xC1).
                    if (r == 0) r = d->TextoDe(c, a.second).compare(d->TextoDe(c, b.second));
                    return desc ? r > 0 : r < 0;
                };
                std::stable_sort(claves.begin(), claves.end(), menor);
                for (size_t i = 0; i < claves.size(); ++i) m_vista[i] = claves[i].second;
            }
        }
    }
    AsignaActual(0);
}

namespace {
// The catalog loading asks hundreds of thousands of times for one field equal to one quoted text
// ("CodConvocatoria = '41017'"); that shape is read here without the general parser. Anything
// else, or anything unusual in it, goes to the parser.
bool AnalizaIgualdadSimple(const QString& s, const Recordset::Datos& d, Expr* e)
{
    // Only spaces and tabs count as blanks here; anything the quick reading does not expect
    // returns false and the full parser takes over.
    const QChar* p = s.constData();
    const QChar* const fin = p + s.size();
    auto blancos = [&] {
        while (p < fin && (*p == u' ' || *p == u'\t')) ++p;
    };
    blancos();
    const QChar* nombre = p;
    while (p < fin && (p->isLetterOrNumber() || *p == u'_') && p->unicode() < 0x80) ++p;
    if (p == nombre || nombre->isDigit()) return false;
    const QStringView campo(nombre, p);
    blancos();
    if (p >= fin || *p != u'=') return false;
    ++p;
    blancos();
    if (p >= fin || *p != u'\'') return false;
    const QChar* literal = ++p;
    while (p < fin && *p != u'\'') ++p;
    // A quote that is never closed is left to the parser, which reports it.
    if (p >= fin) return false;
    const QChar* finLiteral = p++;
    if (p < fin && *p == u'\'') return false; // a doubled quote: the parser unfolds it
    blancos();
    if (p != fin) return false;
    // The field must exist and hold text; a 64-bit field needs the number reading the parser does,
    // and an unknown name gets the parser's Fallo.
    e->campo = d.CampoDe(campo);
    // AND and OR are refused as names, as the parser refuses them.
    if (e->campo < 0 || !d.EsTexto(e->campo) || IgualesSinMayusculas(campo, u"AND") || IgualesSinMayusculas(campo, u"OR"))
        return false;
    e->tipo = Expr::Tipo::Comparacion;
    e->op = Expr::Op::Igual;
    e->literalTexto = true;
    e->texto = QString(literal, finLiteral - literal);
    return true;
}
} // namespace

// The quick path and the parser give the same expression for the shape the quick path reads; a
// syntax error becomes an ArgumentoNoValido Fallo.
Recordset::Expresion Recordset::Analiza(const QString& expresion) const
{
    Expresion e;
    if (AnalizaIgualdadSimple(expresion, *d, &e)) return e;
    QString error;
    if (!Analizador(expresion, d.get()).Analiza(&e, &error)) throw Fallo(fallos::ArgumentoNoValido, error);
    return e;
}

// A null or invalid value, a blank text, "0" or the number 0 removes the filter; any other
// non-text value throws.
void Recordset::SetFilter(const QVariant& filtro)
{
    CompruebaAbierto();
    bool quita = false;
    if (!filtro.isValid() || filtro.isNull()) {
        quita = true;
    } else if (filtro.typeId() == QMetaType::QString) {
        const QStringView t = QStringView(filtro.toString()).trimmed();
        quita = t.isEmpty() || t == u"0";
    } else {
        bool ok = false;
        // A number other than 0, such as 5, is refused.
        if (filtro.toInt(&ok) != 0 || !ok)
            throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Valor de filtro no admitido: %1.").arg(filtro.toString()));
        quita = true;
    }
    if (quita) {
        // m_filtro holds 0 from Open onwards until a filter is set.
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
        // The text is parsed before any state changes, so a bad expression leaves the current
        // filter in place.
        auto e = std::make_shared<const Expresion>(Analiza(texto));
        m_filtro = texto;
        m_expresion = std::move(e);
    }
    // The view is rebuilt from the store and the first row becomes current.
    ReconstruyeVista();
}

QVariant Recordset::Filter() const
{
    // A filter that was never set reads as 0.
    return m_filtro.isValid() ? m_filtro : QVariant(0);
}

bool Recordset::HasFilter() const
{
    return m_expresion != nullptr;
}

// Accepts "Nombre", "Nombre ASC" or "Nombre DESC", and a name in brackets; a blank text removes
// the sort. More than two words, or a second word that is neither ASC nor DESC, throws.
void Recordset::SetSort(const QString& orden)
{
    CompruebaAbierto();
    const QStringList partes = orden.simplified().split(u' ', Qt::SkipEmptyParts);
    if (partes.isEmpty()) {
        m_orden.clear();
        m_campoOrden = -1;
    } else {
        bool desc = false;
        // The condition also sets desc when the second word is DESC, in any case.
        if (partes.size() > 2 ||
            (partes.size() == 2 && partes[1].compare(u"ASC", Qt::CaseInsensitive) != 0 &&
             !(desc = partes[1].compare(u"DESC", Qt::CaseInsensitive) == 0)))
            throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Orden no válido: \"%1\".").arg(orden));
        QString nombre = partes[0];
        if (nombre.startsWith(u'[') && nombre.endsWith(u']')) nombre = nombre.mid(1, nombre.size() - 2);
        // An unknown field throws CampoNoEncontrado before anything changes.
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

// Checks only the syntax: with no store, field names are not looked up.
bool Recordset::ValidaExpresion(const QString& expresion, QString* error)
{
    Expresion e;
    return Analizador(expresion, nullptr).Analiza(&e, error);
}

// Rows ------------------------------------------------------------------------------------------

void Recordset::AddNew()
{
    // The new row is appended to the store and becomes current, with no pending state. Other
    // cursors are not told: one that shows every row sees it through the live count, and a
    // filtered or sorted one only after its view is rebuilt.
    if (!m_abierto || m_generacion != d->generacion) CompruebaAbierto();
    const int id = d->filas++;
    d->borrada.push_back(0);
    // Text fields start as empty text (indexed under ""), 64-bit fields as never set.
    d->textos.resize(d->textos.size() + size_t(d->nt));
    d->numeros.resize(d->numeros.size() + size_t(d->nn));
    d->nulos.resize(d->nulos.size() + size_t(d->nn), 1);
    // Only text indexes take the new row; a 64-bit value that was never set is never indexed.
    for (size_t c = 0; c < d->campos.size(); ++c)
        if (d->indices[c] && d->EsTexto(int(c))) d->Indexa(int(c), id);
    m_enBorrada = false;
    // Without deletions, position and id coincide in the all-rows mode; otherwise the row is the
    // last live one.
    if (m_vistaTodas) {
        m_pos = d->Vivas() - 1;
        m_idActual = id;
    } else {
        // A new row joins this cursor's view at the end, whatever its filter or sort.
        m_vista.push_back(id);
        // The position map is extended rather than marked stale.
        if (m_posicionesValidas) {
            m_posicionEnVista.resize(size_t(d->filas), -1);
            m_posicionEnVista[size_t(id)] = int(m_vista.size()) - 1;
        }
        m_pos = int(m_vista.size()) - 1;
        m_idActual = id;
    }
}

// Still throws when the cursor is closed.
void Recordset::Update()
{
    // Values are stored as they are set; nothing is pending.
    CompruebaAbierto();
}

// The row must be current. Its values leave every index before the row is marked deleted; its
// cells keep their values and its id is never reused.
void Recordset::Delete()
{
    const int id = FilaActual();
    for (int c = 0; c < FieldCount(); ++c) d->Desindexa(c, id);
    d->borrada[size_t(id)] = 1;
    ++d->numBorradas;
    // The new generation makes every other cursor drop the row the next time it syncs.
    ++d->generacion;
    // Erasing at m_pos slides the next row into it; in the all-rows mode the live list is rebuilt,
    // with the same effect.
    if (!m_vistaTodas) m_vista.erase(m_vista.begin() + m_pos);
    m_posicionesValidas = false;
    // This cursor is already in step and will not sync with its own deletion.
    m_generacion = d->generacion;
    // The cursor stays on the deleted row until it moves; m_pos already names the next one.
    m_enBorrada = true;
    m_idActual = -1;
}

QVariant Recordset::Value(int campo) const
{
    // Throws SinFila with no current row and CampoNoEncontrado for a bad index.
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

// `valor` must already lie in a block this table keeps alive.
void Recordset::AsignaTexto(int id, int campo, QStringView valor)
{
    // An indexed field keeps its index in step: the old value comes out and the new one goes in.
    const bool indexado = d->indices[size_t(campo)] != nullptr;
    if (indexado) d->Desindexa(campo, id);
    // A text longer than the field's maximum is kept whole: no data is lost.
    d->textos[d->Txt(campo, id)] = valor;
    if (indexado) d->Indexa(campo, id);
}

void Recordset::SetValue(int campo, const QString& valor)
{
    SetValue(campo, QStringView(valor));
}

// A text field gets a copy of the text in the store's current block; a 64-bit field is parsed
// through the QVariant overload.
void Recordset::SetValue(int campo, QStringView valor)
{
    const int id = FilaActual();
    CompruebaIndiceCampo(campo, FieldCount());
    if (d->EsTexto(campo)) return AsignaTexto(id, campo, d->almacen->Guarda(valor));
    SetValue(campo, QVariant(valor.toString()));
}

// Stores the view itself, with no copy, and keeps its block alive in this table.
void Recordset::SetValue(int campo, QStringView valor, const std::shared_ptr<const QString>& bloque)
{
    const int id = FilaActual();
    CompruebaIndiceCampo(campo, FieldCount());
    if (!d->EsTexto(campo)) return SetValue(campo, QVariant(valor.toString()));
    if (valor.isEmpty()) return AsignaTexto(id, campo, {});
    Q_ASSERT(bloque && valor.data() >= bloque->constData() &&
             valor.data() + valor.size() <= bloque->constData() + bloque->size());
    d->almacen->Retiene(bloque);
    AsignaTexto(id, campo, valor);
}

// A text field takes the value as text, and a null value becomes empty text. For a 64-bit field, a
// null value or a blank text leaves the value unset, " 42 " becomes 42, and "4.5" throws.
void Recordset::SetValue(int campo, const QVariant& valor)
{
    const int id = FilaActual();
    CompruebaIndiceCampo(campo, FieldCount());
    if (d->EsTexto(campo)) {
        const QString texto = valor.isNull() ? QString() : valor.toString();
        return AsignaTexto(id, campo, d->almacen->Guarda(texto));
    }
    bool nulo = valor.isNull() || (valor.typeId() == QMetaType::QString && valor.toString().trimmed().isEmpty());
    qint64 n = 0;
    if (!nulo) {
        bool ok = false;
        n = valor.typeId() == QMetaType::QString ? valor.toString().trimmed().toLongLong(&ok) : valor.toLongLong(&ok);
        if (!ok)
            throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("El valor \"%1\" no es un número entero para el campo \"%2\".")
                                                       .arg(valor.toString(), d->campos[size_t(campo)].nombre));
    }
    const bool indexado = d->indices[size_t(campo)] != nullptr;
    if (indexado) d->Desindexa(campo, id);
    d->numeros[d->Num(campo, id)] = n;
    d->nulos[d->Num(campo, id)] = nulo ? 1 : 0;
    if (indexado) d->Indexa(campo, id);
}

void Recordset::SetValue(const QString& campo, const QVariant& valor)
{
    SetValue(Campo(campo), valor);
}

// Copies a cell from the current row of another cursor. Text to text shares the view and keeps the
// other store alive; any other pair goes through a QVariant: 42 copied into a text field becomes
// "42", an unset number becomes empty text, and a text copied into a 64-bit field is parsed.
void Recordset::CopyValue(int campo, const Recordset& origen, int campoOrigen)
{
    const int idOrigen = origen.FilaActual();
    CompruebaIndiceCampo(campoOrigen, origen.FieldCount());
    if (d->EsTexto(campo) && origen.d->EsTexto(campoOrigen)) {
        const int id = FilaActual();
        // Cursors cloned from one another share a store, and they need no reference to it.
        if (origen.d->almacen != d->almacen) d->almacen->Retiene(origen.d->almacen);
        return AsignaTexto(id, campo, origen.d->TextoDe(campoOrigen, idOrigen));
    }
    SetValue(campo, origen.d->Valor(campoOrigen, idOrigen));
}

// Navigation ------------------------------------------------------------------------------------

void Recordset::MoveFirst()
{
    // The position is set before the check, so an empty table throws with the cursor left at
    // position 0, where Eof and Bof both hold.
    CompruebaAbierto();
    m_enBorrada = false;
    AsignaActual(0);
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

// From the last row the cursor moves to Eof; from Eof it throws.
void Recordset::MoveNext()
{
    CompruebaAbierto();
    const int n = RecordCount();
    if (m_enBorrada) {
        // Still on the deleted row: the next row already sits at m_pos.
        m_enBorrada = false;
        // When the deleted row was the last one, m_pos equals the count and the cursor lands on
        // Eof.
        AsignaActual(std::min(m_pos, n));
        return;
    }
    if (m_pos >= n) throw SinFila();
    AsignaActual(m_pos + 1);
}

// From before the first row it throws. From Eof, min() brings it back to the last row.
void Recordset::MovePrevious()
{
    CompruebaAbierto();
    if (m_enBorrada) {
        m_enBorrada = false;
        // After a deletion, m_pos names the next row, so the previous row sits one place before
        // it.
        AsignaActual(std::max(m_pos - 1, -1));
        return;
    }
    if (m_pos < 0) throw SinFila();
    AsignaActual(std::min(m_pos, RecordCount()) - 1);
}

// While the cursor is on a deleted row, neither Eof nor Bof holds.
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

// Reads any position in the view without moving the cursor.
QVariant Recordset::ValueAt(int posicion, int campo) const
{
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

// A bookmark is the row's id, so it stays valid across filter and sort changes until the row is
// deleted.
Recordset::Marcador Recordset::BookmarkAt(int posicion) const
{
    if (posicion < 0 || posicion >= RecordCount())
        throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("Posición fuera de la tabla: %1.").arg(posicion));
    return IdEn(posicion);
}

// -1 when the cursor is closed, or when the row is deleted or outside the view.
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

// Throws when the row is not in the view; the cursor then stays where it was.
void Recordset::SetBookmark(Marcador marcador)
{
    CompruebaAbierto();
    const int p = PosicionDe(marcador);
    if (p < 0)
        throw Fallo(fallos::ArgumentoNoValido, QStringLiteral("El marcador no corresponde a ninguna fila visible."));
    m_enBorrada = false;
    AsignaActual(p);
}

// Counts from 0; -1 with no current row.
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

// Searches within the current view without changing the filter; `saltar` rows are passed over
// before the search starts, and `inicio`, when given, names the starting row.
void Recordset::Find(const QString& criterio, int saltar, bool adelante, std::optional<Marcador> inicio)
{
    CompruebaAbierto();
    Busca(Analiza(criterio), saltar, adelante, inicio);
}

// Builds the equality directly, with no parsing. A text field is compared without regard to case;
// for a 64-bit field, a value that is not an integer leaves esNumero false and matches no row.
void Recordset::FindEqual(int campo, const QString& valor)
{
    CompruebaAbierto();
    CompruebaIndiceCampo(campo, FieldCount());
    Expresion e;
    e.campo = campo;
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

// The search starts at the bookmark's position, or after a deletion at the next row (forward) or
// the row before it (backward), or else at the current row, brought inside the view.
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
        desde = adelante ? m_pos : m_pos - 1;
    } else {
        desde = m_pos;
        if (adelante && desde < 0) desde = 0;
        if (!adelante && desde >= n) desde = n - 1;
    }
    m_enBorrada = false;
    // From position 4 with saltar 1, a forward search starts at 5.
    desde += adelante ? saltar : -saltar;
    // Nothing left to search leaves the cursor on Eof or Bof.
    if (adelante && desde >= n) return AsignaActual(n);
    if (!adelante && desde < 0) return AsignaActual(-1);
    desde = std::max(desde, 0);

    if (auto candidatos = CandidatosIndice(e, *d)) {
        const auto& c = candidatos->Ids();
        auto cumple = [&](int id) { return candidatos->exactos || Evalua(e, *d, id); };
        int mejor = adelante ? n : -1;
        // In this mode positions are ids, so the candidate list is searched by binary search.
        if (m_vistaTodas && d->numBorradas == 0) {
            // Positions are ids: the first candidate at or after the start is the answer.
            if (adelante) {
                for (auto it = std::lower_bound(c.begin(), c.end(), desde); it != c.end(); ++it)
                    if (cumple(*it)) {
                        mejor = *it;
                        break;
                    }
            } else {
                // upper_bound and a step back give the last candidate at or before the start.
                for (auto it = std::upper_bound(c.begin(), c.end(), desde); it != c.begin();) {
                    --it;
                    if (cumple(*it)) {
                        mejor = *it;
                        break;
                    }
                }
            }
        } else {
            // Each candidate is mapped to its position; the nearest one in the search direction
            // from the start wins, whichever order the view is in.
            for (int id : c) {
                const int p = PosicionDe(id);
                if (p < 0 || (adelante ? (p < desde || p >= mejor) : (p > desde || p <= mejor))) continue;
                if (cumple(id)) mejor = p;
            }
        }
        // With no match, mejor is still the count or -1, which leaves the cursor on Eof or Bof.
        return AsignaActual(mejor);
    }
    // Without a usable index the view is scanned one position at a time.
    if (adelante) {
        for (int p = desde; p < n; ++p)
            if (Evalua(e, *d, IdEn(p))) return AsignaActual(p);
        return AsignaActual(n);
    }
    for (int p = desde; p >= 0; --p)
        if (Evalua(e, *d, IdEn(p))) return AsignaActual(p);
    AsignaActual(-1);
}

// A new cursor on the same store, opened with no filter and no sort; rows added, changed or
// deleted through either cursor are seen by both.
RecordsetPtr Recordset::Clone() const
{
    CompruebaAbierto();
    auto clon = RecordsetPtr(new Recordset(d));
    clon->Open();
    return clon;
}

// The setting belongs to the store and affects every cursor on it. Turning it off drops every
// index; turning it back on rebuilds each index on its first use.
void Recordset::SetUsaIndices(bool usa)
{
    d->usaIndices = usa;
    if (!usa)
        for (auto& i : d->indices) i.reset();
}

} // namespace marbel
