#include "XMLSolicitud.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "FicheroSeguro.h"
#include "PaginasCodigo.h"
#include "XmlDocumento.h"

namespace marbel {

namespace {

// The child elements of each entry, in the order they are written.
const char* const CamposPlaza[] = {"CodConvocatoria", "NomConvocatoria", "Orden",       "Localidad",
                                   "Consejeria",      "IdSolicitud",     "CodArea",     "CodZona",
                                   "Demarcacion",     "Area",            "Zona"};
const char* const CamposCurso[] = {"Curso", "NHoras", "Ano", "Centro", "IdCurso"};
const char* const CamposDoc[] = {"Documento", "IdDocumento", "Horas", "Fecha", "Centro"};

// The list file is composed straight into its bytes, ISO-8859-1: one buffer, grown as needed, no
// text in between.
class Salida
{
public:
    explicit Salida(QByteArray& bytes) : m_bytes(bytes) { m_bytes.resize(0); }
    ~Salida() { m_bytes.resize(m_usados); }

    void Reserva(qsizetype cuantos)
    {
        if (m_usados + cuantos > m_bytes.size())
            m_bytes.resize(std::max(m_bytes.size() * 2, m_usados + cuantos + 4096));
    }
    void Anade(char c)
    {
        Reserva(1);
        m_bytes.data()[m_usados++] = c;
    }
    void Anade(const char* texto, qsizetype largo)
    {
        Reserva(largo);
        std::memcpy(m_bytes.data() + m_usados, texto, size_t(largo));
        m_usados += largo;
    }
    template <size_t N>
    void Anade(const char (&literal)[N])
    {
        Anade(literal, qsizetype(N - 1));
    }
    void Anade(const char* texto) { Anade(texto, qsizetype(std::strlen(texto))); }
    // Where the next byte goes, for a caller that made room with Reserva and then says how many
    // it wrote.
    char* Cursor() { return m_bytes.data() + m_usados; }
    void Avanza(qsizetype cuantos) { m_usados += cuantos; }
    // Characters of Latin-1 (every one below 0x100), a byte each.
    void AnadeLatin1(const char16_t* c, qsizetype n)
    {
        Reserva(n);
        char* d = m_bytes.data() + m_usados;
        for (qsizetype i = 0; i < n; ++i)
            d[i] = char(c[i]);
        m_usados += n;
    }
    void AnadeReferencia(char32_t c)
    {
        char cifras[16];
        int n = 0;
        do {
            cifras[n++] = char('0' + c % 10);
            c /= 10;
        } while (c);
        Reserva(n + 3);
        char* d = m_bytes.data() + m_usados;
        *d++ = '&';
        *d++ = '#';
        while (n)
            *d++ = cifras[--n];
        *d++ = ';';
        m_usados = d - m_bytes.data();
    }

private:
    QByteArray& m_bytes;
    qsizetype m_usados = 0;
};

// Appends a value escaped. A character XML does not admit (a stray control character typed into a
// field) is written as it is: the check of the whole file finds it.
// Characters of Latin-1 that a value writes otherwise than as their byte.
constexpr std::array<bool, 256> EscapesValor()
{
    std::array<bool, 256> t{};
    t['&'] = t['<'] = t['\r'] = t['>'] = true;
    return t;
}
constexpr std::array<bool, 256> Escapes = EscapesValor();

void AnadeValor(Salida& s, QStringView valor)
{
    const char16_t* c = valor.utf16();
    const qsizetype n = valor.size();
    // Most values have nothing to escape: their bytes go in one pass.
    s.Reserva(n);
    char* d = s.Cursor();
    qsizetype i = 0;
    while (i < n && c[i] <= 0xFF && !Escapes[c[i]]) {
        d[i] = char(c[i]);
        ++i;
    }
    s.Avanza(i);
    while (i < n) {
        // The characters that go as they are, in one piece.
        qsizetype j = i;
        while (j < n && c[j] <= 0xFF && c[j] != u'&' && c[j] != u'<' && c[j] != u'\r' && c[j] != u'>')
            ++j;
        s.AnadeLatin1(c + i, j - i);
        if (j == n) break;
        i = j;
        switch (c[i]) {
        case u'&':
            s.Anade("&amp;");
            break;
        case u'<':
            s.Anade("&lt;");
            break;
        case u'\r':
            // A reader turns a bare carriage return into a line feed: only a reference keeps it.
            s.Anade("&#13;");
            break;
        case u'>':
            // Only "]]>" is forbidden in text; a lone ">" stays as it always was written.
            if (i >= 2 && c[i - 1] == u']' && c[i - 2] == u']')
                s.Anade("&gt;");
            else
                s.Anade('>');
            break;
        default:
            // ISO-8859-1 has no byte for it: a character reference keeps it.
            if (QChar::isHighSurrogate(c[i]) && i + 1 < n && QChar::isLowSurrogate(c[i + 1])) {
                s.AnadeReferencia(QChar::surrogateToUcs4(c[i], c[i + 1]));
                ++i;
            } else {
                s.AnadeReferencia(c[i]);
            }
        }
        ++i;
    }
}

// A number as the table writes it as text: its decimal digits, "-" before a negative one.
void AnadeNumero(Salida& s, qint64 n)
{
    char cifras[24];
    char* const fin = cifras + sizeof cifras;
    char* p = fin;
    quint64 v = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v);
    if (n < 0) *--p = '-';
    s.Anade(p, fin - p);
}

// One element per row of the table, from its first row to its end, where the table is left. The
// cells are read where they are, not copied out.
template <size_t N>
void AnadeFilas(Salida& s, const RecordsetPtr& tabla, const char* elemento, const char* const (&campos)[N])
{
    if (!tabla || tabla->State() != Recordset::adStateOpen) return;
    int indices[N];
    bool textos[N];
    for (size_t i = 0; i < N; ++i) {
        indices[i] = tabla->FieldIndex(QLatin1String(campos[i]));
        textos[i] = indices[i] >= 0 && tabla->FieldType(indices[i]) == Recordset::adVarChar;
    }
    const int filas = tabla->RecordCount();
    if (filas == 0) return;
    // Each tag made once: "<Plaza>", "</Plaza>", "<Orden>", "</Orden>"...
    const QByteArray abreElemento = QByteArray("<") + elemento + '>';
    const QByteArray cierraElemento = QByteArray("</") + elemento + '>';
    QByteArray abre[N], cierra[N];
    for (size_t i = 0; i < N; ++i) {
        abre[i] = QByteArray("<") + campos[i] + '>';
        cierra[i] = QByteArray("</") + campos[i] + '>';
    }
    for (int fila = 0; fila < filas; ++fila) {
        s.Anade(abreElemento.constData(), abreElemento.size());
        for (size_t i = 0; i < N; ++i) {
            s.Anade(abre[i].constData(), abre[i].size());
            if (textos[i]) {
                AnadeValor(s, tabla->TextViewAt(fila, indices[i]));
            } else if (indices[i] >= 0) {
                // Numbers: nothing for an empty one, as its text is "".
                const QVariant v = tabla->ValueAt(fila, indices[i]);
                if (v.isValid()) AnadeNumero(s, v.toLongLong());
            }
            s.Anade(cierra[i].constData(), cierra[i].size());
        }
        s.Anade(cierraElemento.constData(), cierraElemento.size());
    }
    // Where the walk from the first row would have left it.
    tabla->MoveLast();
    tabla->MoveNext();
}

// Bytes as the check of a list file sees them: plain text, what starts markup or a reference, and
// what XML does not admit (control characters other than the three blanks).
enum ClaseByte : unsigned char
{
    Llano,
    Marca,
    Prohibido
};

constexpr std::array<unsigned char, 256> ClasesBytes()
{
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 0x20; ++b)
        t[size_t(b)] = Prohibido;
    t['\t'] = t['\n'] = t['\r'] = Llano;
    t['<'] = t['&'] = Marca;
    return t;
}
constexpr std::array<unsigned char, 256> Clases = ClasesBytes();

bool EsBlanco(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes of names: those a name may start with, and those that may follow.
constexpr unsigned char Empieza = 1, Sigue = 2;
constexpr std::array<unsigned char, 256> ClasesNombre()
{
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
        const bool empieza = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b == ':' || b >= 0xC0;
        const bool sigue = empieza || (b >= '0' && b <= '9') || b == '-' || b == '.' || b == 0xB7;
        t[size_t(b)] = (empieza ? Empieza : 0) | (sigue ? Sigue : 0);
    }
    return t;
}
constexpr std::array<unsigned char, 256> Nombres = ClasesNombre();

// A name from `p`; `p` is left after it. Empty when none starts there.
[[gnu::always_inline]] inline QByteArrayView Nombre(const char*& p, const char* fin)
{
    const char* inicio = p;
    if (p == fin || !(Nombres[(unsigned char)*p] & Empieza)) return {};
    ++p;
    while (p != fin && (Nombres[(unsigned char)*p] & Sigue))
        ++p;
    return QByteArrayView(inicio, p - inicio);
}

// A reference from its "&"; `p` is left after its ";". False when it is not a whole one.
bool Referencia(const char*& p, const char* fin)
{
    ++p;
    if (p != fin && *p == '#') {
        ++p;
        const bool hexadecimal = p != fin && *p == 'x';
        if (hexadecimal) ++p;
        const char* cifras = p;
        while (p != fin && ((*p >= '0' && *p <= '9') ||
                            (hexadecimal && ((*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F')))))
            ++p;
        if (p == cifras || p == fin || *p != ';') return false;
        ++p;
        return true;
    }
    const QByteArrayView nombre = Nombre(p, fin);
    if (p == fin || *p != ';') return false;
    ++p;
    return nombre == "amp" || nombre == "lt" || nombre == "gt" || nombre == "quot" || nombre == "apos";
}

bool CaracterXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// One list of the file: its element, its entries' element, their fields in the order they are
// written, and what the list is called in messages.
struct FormaLista
{
    const char* nombre;
    const char* entrada;
    std::span<const char* const> campos;
    const char* descripcion;
};
const FormaLista FormasListas[4] = {{"Vacantes", "Plaza", CamposPlaza, "plazas vacantes"},
                                    {"Resultas", "Plaza", CamposPlaza, "plazas de resultas"},
                                    {"Cursos", "CursoRealizado", CamposCurso, "cursos"},
                                    {"Documentos", "Doc", CamposDoc, "documentos"}};

QString Numero(qint64 n)
{
    static const QLocale es(QLocale::Spanish, QLocale::Spain);
    return es.toString(n);
}

// A text from the file in a message: short, on one line.
QString Cita(const QString& texto)
{
    QString t = texto.left(40).simplified();
    if (texto.size() > 40) t += QStringLiteral("…");
    return t;
}

// Where each field of a list's entries goes in its table, and what it admits.
struct CampoTabla
{
    int indice = -1; // in the table; -1 when the table has no such field
    bool numero = false;
    int maximo = 0; // characters; 0 for no limit
};
std::vector<CampoTabla> CamposEnTabla(const FormaLista& forma, const RecordsetPtr& tabla)
{
    std::vector<CampoTabla> campos(forma.campos.size());
    if (!tabla) return campos;
    for (size_t i = 0; i < campos.size(); ++i) {
        CampoTabla& c = campos[i];
        c.indice = tabla->FieldIndex(QLatin1String(forma.campos[i]));
        if (c.indice < 0) continue;
        c.numero = tabla->FieldType(c.indice) != Recordset::adVarChar;
        c.maximo = c.numero ? kLargoMaximoNumero : tabla->FieldSize(c.indice);
    }
    return campos;
}

// What `donde` holds that a list file never has.
QString Ajeno(const XmlNodo& nodo, const QString& donde)
{
    switch (nodo.Tipo()) {
    case XmlNodo::Clase::Elemento:
        return QStringLiteral("%1 tiene un elemento <%2>, que un fichero de listas no tiene").arg(donde, nodo.Nombre());
    case XmlNodo::Clase::Atributo:
        return QStringLiteral("%1 tiene el atributo %2, que un fichero de listas no tiene").arg(donde, nodo.Nombre());
    case XmlNodo::Clase::Comentario:
        return QStringLiteral("%1 tiene un comentario («%2»), que un fichero de listas no tiene")
            .arg(donde, Cita(nodo.Texto()));
    case XmlNodo::Clase::TipoDocumento:
        return QStringLiteral("%1 tiene una declaración <!DOCTYPE>, que un fichero de listas no tiene").arg(donde);
    case XmlNodo::Clase::Texto:
        return QStringLiteral("%1 tiene el texto «%2» fuera de los valores").arg(donde, Cita(nodo.Texto()));
    default:
        return QStringLiteral("%1 tiene la instrucción <?%2?>, que un fichero de listas no tiene")
            .arg(donde, nodo.Nombre());
    }
}

// The first attribute of `nodo` other than `admitido`, as Ajeno says it; "" when none.
QString AtributoAjeno(const XmlNodo& nodo, const QString& donde, QLatin1String admitido = {})
{
    if (!nodo.TieneAtributos()) return {};
    for (const XmlNodo& a : nodo.Atributos())
        if (admitido.isEmpty() || a.Nombre() != admitido) return Ajeno(a, donde);
    return {};
}

// A child of a list or an entry that is neither an element nor blanks.
bool EsBlancoSolo(const XmlNodo& nodo)
{
    return nodo.Tipo() == XmlNodo::Clase::Texto && nodo.Texto().trimmed().isEmpty();
}

// One entry's values, by the place of their field in FormaLista::campos; none for a field whose
// element is missing.
using ValoresEntrada = std::vector<std::optional<QString>>;

// Checks one list against the format and takes its entries' values; why it is not a list
// file's, or "".
QString LeeLista(const XmlNodo& lista, const FormaLista& forma, const std::vector<CampoTabla>& campos,
                 const LimitesListas& limites, std::vector<ValoresEntrada>& entradas)
{
    const QString nombre = QLatin1String(forma.nombre);
    const QString entrada = QLatin1String(forma.entrada);
    const QString enLista = QStringLiteral("la lista <%1>").arg(nombre);
    if (QString m = AtributoAjeno(lista, enLista); !m.isEmpty()) return m;
    const std::vector<XmlNodo> nodos = lista.Nodos();
    // Counted before any is read: an absurd list is refused without the work.
    const qsizetype cuantas = std::count_if(nodos.begin(), nodos.end(),
                                            [](const XmlNodo& n) { return n.Tipo() == XmlNodo::Clase::Elemento; });
    if (cuantas > limites.entradas)
        return QStringLiteral("la lista <%1> tiene %2 entradas, y una solicitud admite como mucho %3 %4")
            .arg(nombre, Numero(cuantas), Numero(limites.entradas), QLatin1String(forma.descripcion));
    entradas.reserve(size_t(cuantas));
    int numero = 0;
    for (const XmlNodo& nodo : nodos) {
        if (EsBlancoSolo(nodo)) continue;
        if (nodo.Tipo() != XmlNodo::Clase::Elemento) return Ajeno(nodo, enLista);
        if (nodo.Nombre() != entrada)
            return QStringLiteral("la lista <%1> tiene un elemento <%2>, que un fichero de listas no tiene (sus "
                                  "entradas son <%3>)")
                .arg(nombre, nodo.Nombre(), entrada);
        ++numero;
        const QString enEntrada = QStringLiteral("la entrada %1 de <%2>").arg(numero).arg(nombre);
        if (QString m = AtributoAjeno(nodo, enEntrada); !m.isEmpty()) return m;
        ValoresEntrada valores(forma.campos.size());
        for (const XmlNodo& valor : nodo.Nodos()) {
            if (EsBlancoSolo(valor)) continue;
            if (valor.Tipo() != XmlNodo::Clase::Elemento) return Ajeno(valor, enEntrada);
            const QString campo = valor.Nombre();
            const auto it = std::find_if(forma.campos.begin(), forma.campos.end(),
                                         [&](const char* c) { return campo == QLatin1String(c); });
            if (it == forma.campos.end()) return Ajeno(valor, enEntrada);
            const size_t k = size_t(it - forma.campos.begin());
            if (valores[k]) return QStringLiteral("%1 tiene dos veces <%2>").arg(enEntrada, campo);
            const QString enValor = QStringLiteral("<%1> de %2").arg(campo, enEntrada);
            if (!valor.SoloTexto()) {
                if (QString m = AtributoAjeno(valor, enValor); !m.isEmpty()) return m;
                for (const XmlNodo& dentro : valor.Nodos())
                    if (dentro.Tipo() != XmlNodo::Clase::Texto) return Ajeno(dentro, enValor);
            }
            QString texto = valor.Texto();
            const CampoTabla& destino = campos[k];
            const qsizetype largo = destino.numero ? texto.trimmed().size() : texto.size();
            if (destino.maximo > 0 && largo > destino.maximo)
                return QStringLiteral("%1 tiene %2 caracteres, y ese campo admite como mucho %3")
                    .arg(enValor, Numero(largo), Numero(destino.maximo));
            valores[k] = std::move(texto);
        }
        entradas.push_back(std::move(valores));
    }
    return {};
}

// Appends a list's entries, checked, to its table; a number that spells none is named in
// `avisos` by the list's element ("Vacantes").
void AnadeEntradas(const std::vector<ValoresEntrada>& entradas, const std::vector<CampoTabla>& campos,
                   const FormaLista& forma, const RecordsetPtr& tabla, QStringList& avisos)
{
    if (!tabla || tabla->State() != Recordset::adStateOpen) return;
    int numero = 0;
    for (const ValoresEntrada& valores : entradas) {
        ++numero;
        tabla->AddNew();
        for (size_t k = 0; k < valores.size(); ++k) {
            if (!valores[k] || campos[k].indice < 0) continue;
            const QString& texto = *valores[k];
            if (!campos[k].numero) {
                tabla->SetValue(campos[k].indice, texto);
                continue;
            }
            // Numbers take the value the text spells; one that spells none stays empty, and is said.
            bool ok = false;
            const qlonglong n = texto.trimmed().toLongLong(&ok);
            tabla->SetValue(campos[k].indice, ok ? QVariant(n) : QVariant());
            if (!ok && !texto.trimmed().isEmpty())
                avisos << QStringLiteral("%1, entrada %2: «%3» no es un número en %4; se deja vacío.")
                              .arg(QLatin1String(forma.nombre))
                              .arg(numero)
                              .arg(texto.left(40), QLatin1String(forma.campos[k]));
        }
    }
    tabla->Update();
}

// The encoding a declaration at the start of the bytes names, "" when none.
QString CodificacionDeclarada(const QByteArray& bytes)
{
    if (!bytes.startsWith("<?xml")) return {};
    const qsizetype fin = bytes.indexOf("?>");
    if (fin < 0) return {};
    static const QRegularExpression re(QStringLiteral(R"(\sencoding\s*=\s*(["'])([^"']*)\1)"));
    const auto m = re.match(QString::fromLatin1(bytes.left(fin)));
    return m.hasMatch() ? m.captured(2) : QString();
}

// Where the first character of more than one byte starts, when every byte beyond ASCII belongs to
// such a character of UTF-8: text in ISO-8859-1 with any accent is not so (its accented letters
// are lone bytes from 0xC0 on, followed by plain letters), text in UTF-8 always is. -1 otherwise.
qsizetype PrimerCaracterUtf8(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype primero = -1;
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        const int largo = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (largo == 0 || i + largo > n) return -1;
        for (int k = 1; k < largo; ++k)
            if ((b[i + k] & 0xC0) != 0x80) return -1;
        if (primero < 0) primero = i;
        i += largo;
    }
    return primero;
}

// Why bytes that declare a single-byte encoding are not in it, or "": a file in UTF-8 that says it
// is ISO-8859-1 would read «MÃ©dico» for «Médico», and the next save would keep it so.
QString CodificacionIncoherente(const QByteArray& bytes)
{
    // A byte-order mark says UTF-8 whatever the declaration says, and is read so.
    if (bytes.startsWith("\xEF\xBB\xBF")) return {};
    const QString declarada = CodificacionDeclarada(bytes);
    static const QStringList unByte = {"iso-8859-1", "iso_8859-1", "iso8859-1", "latin1",
                                       "latin-1",    "l1",         "windows-1252", "cp1252"};
    if (!unByte.contains(declarada.trimmed().toLower())) return {};
    const qsizetype primero = PrimerCaracterUtf8(bytes);
    if (primero < 0) return {};
    // The word it falls in, read both ways.
    const auto letra = [&](qsizetype i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        return c >= 0x80 || std::isalnum(c);
    };
    qsizetype desde = primero, hasta = primero;
    while (desde > 0 && primero - desde < 20 && letra(desde - 1))
        --desde;
    while (hasta < bytes.size() && hasta - primero < 30 && letra(hasta))
        ++hasta;
    // The end may fall inside a character: cut back to a whole one.
    while (hasta > primero && hasta < bytes.size() && (static_cast<unsigned char>(bytes[hasta]) & 0xC0) == 0x80)
        --hasta;
    const QByteArray palabra = bytes.mid(desde, hasta - desde);
    return QStringLiteral("declara la codificación %1, pero está escrito en UTF-8: se leería «%2» donde dice «%3»")
        .arg(declarada, QString::fromLatin1(palabra), QString::fromUtf8(palabra));
}

} // namespace

void ComponeBytesXMLSolicitud(const RecordsetPtr& vacantes, const RecordsetPtr& resultas, const RecordsetPtr& cursos,
                               const RecordsetPtr& documentos, const QString& marca, QByteArray& bytes)
{
    const auto filas = [](const RecordsetPtr& t) {
        return t && t->State() == Recordset::adStateOpen ? qsizetype(t->RecordCount()) : 0;
    };
    // About what a post, a course and a document take: one allocation for the usual file.
    bytes.reserve(200 + (filas(vacantes) + filas(resultas)) * 420 + (filas(cursos) + filas(documentos)) * 220);
    {
    Salida s(bytes);
    static const QByteArray declaracion = DeclaracionXMLSolicitud.toLatin1();
    s.Anade(declaracion.constData(), declaracion.size());
    if (marca.isEmpty()) {
        s.Anade("<Plazas>");
    } else {
        QByteArray valor;
        {
            Salida v(valor);
            AnadeValor(v, marca);
        }
        // A reader turns blanks of other kinds into spaces in an attribute: references keep them.
        valor.replace('"', "&quot;").replace('\t', "&#9;").replace('\n', "&#10;");
        s.Anade("<Plazas Guardado=\"");
        s.Anade(valor.constData(), valor.size());
        s.Anade("\">");
    }
    s.Anade("<Vacantes>");
    AnadeFilas(s, vacantes, "Plaza", CamposPlaza);
    s.Anade("</Vacantes><Resultas>");
    AnadeFilas(s, resultas, "Plaza", CamposPlaza);
    s.Anade("</Resultas><Cursos>");
    AnadeFilas(s, cursos, "CursoRealizado", CamposCurso);
    s.Anade("</Cursos><Documentos>");
    AnadeFilas(s, documentos, "Doc", CamposDoc);
    s.Anade("</Documentos></Plazas>");
    }
    // Letters that happen to make UTF-8 in ISO-8859-1 («Ã©», «ï»¿») would have the reader take the
    // file for UTF-8 declared wrongly: then each character above ASCII goes as a reference, and
    // the file reads back as written. (Tags and the declaration are ASCII: every such byte is text.)
    if (PrimerCaracterUtf8(bytes) >= 0) {
        QByteArray seguro;
        seguro.reserve(bytes.size() + bytes.size() / 4);
        for (const char c : std::as_const(bytes)) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x80)
                seguro += c;
            else
                seguro += "&#" + QByteArray::number(b) + ';';
        }
        bytes = std::move(seguro);
    }
}

QString ComponeXMLSolicitud(const RecordsetPtr& vacantes, const RecordsetPtr& resultas, const RecordsetPtr& cursos,
                            const RecordsetPtr& documentos, const QString& marca)
{
    // Every character above 0xFF went as a reference: the bytes are the text.
    QByteArray bytes;
    ComponeBytesXMLSolicitud(vacantes, resultas, cursos, documentos, marca, bytes);
    return QString::fromLatin1(bytes);
}

bool EsXMLValido(const QString& texto)
{
    for (qsizetype i = 0; i < texto.size(); ++i) {
        char32_t c = texto[i].unicode();
        if (texto[i].isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(texto[i], texto[i + 1]);
            ++i;
        }
        if (!CaracterXml(c)) return false;
    }
    XmlDocumento doc;
    return doc.CargaTexto(texto);
}

bool EsXMLSolicitudValido(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    const char* const fin = p + bytes.size();
    // The declaration, when there is one, only at the very start.
    if (bytes.startsWith("<?xml") && bytes.size() > 5 && EsBlanco(bytes[5])) {
        const qsizetype cierre = bytes.indexOf("?>");
        if (cierre < 0) return false;
        for (const char* d = p; d != p + cierre; ++d)
            if (Clases[(unsigned char)*d] == Prohibido || (*d == '<' && d != p)) return false;
        p += cierre + 2;
    }
    QVarLengthArray<QByteArrayView, 16> abiertos;
    bool raiz = false;
    while (p != fin) {
        const unsigned char clase = Clases[(unsigned char)*p];
        if (clase == Prohibido) return false;
        if (clase == Llano) {
            if (abiertos.isEmpty()) {
                // Outside the root only blanks.
                if (!EsBlanco(*p)) return false;
                ++p;
                continue;
            }
            while (p != fin && Clases[(unsigned char)*p] == Llano)
                ++p;
            continue;
        }
        if (*p == '&') {
            if (abiertos.isEmpty() || !Referencia(p, fin)) return false;
            continue;
        }
        ++p;
        if (p != fin && *p == '/') {
            ++p;
            // The name it closes, and nothing more of a name after it.
            if (abiertos.isEmpty()) return false;
            const QByteArrayView abierto = abiertos.back();
            if (fin - p < abierto.size() || std::memcmp(p, abierto.data(), size_t(abierto.size())) != 0) return false;
            p += abierto.size();
            if (p != fin && (Nombres[(unsigned char)*p] & Sigue)) return false;
            while (p != fin && EsBlanco(*p))
                ++p;
            if (p == fin || *p != '>') return false;
            abiertos.pop_back();
            ++p;
            continue;
        }
        // A start tag: one root, its attributes each once with a quoted value.
        if (raiz && abiertos.isEmpty()) return false;
        const QByteArrayView nombre = Nombre(p, fin);
        if (nombre.isEmpty()) return false;
        if (p != fin && *p == '>') {
            // The usual tag, without attributes.
            raiz = true;
            abiertos.push_back(nombre);
            ++p;
            continue;
        }
        QVarLengthArray<QByteArrayView, 4> atributos;
        for (;;) {
            const char* antes = p;
            while (p != fin && EsBlanco(*p))
                ++p;
            if (p == fin) return false;
            if (*p == '>' || (*p == '/' && p + 1 != fin && p[1] == '>')) break;
            if (p == antes) return false;
            const QByteArrayView atributo = Nombre(p, fin);
            if (atributo.isEmpty() || std::find(atributos.begin(), atributos.end(), atributo) != atributos.end())
                return false;
            atributos.push_back(atributo);
            while (p != fin && EsBlanco(*p))
                ++p;
            if (p == fin || *p != '=') return false;
            ++p;
            while (p != fin && EsBlanco(*p))
                ++p;
            if (p == fin || (*p != '"' && *p != '\'')) return false;
            const char comilla = *p++;
            while (p != fin && *p != comilla) {
                if (Clases[(unsigned char)*p] == Prohibido || *p == '<') return false;
                if (*p == '&') {
                    if (!Referencia(p, fin)) return false;
                } else {
                    ++p;
                }
            }
            if (p == fin) return false;
            ++p;
        }
        raiz = true;
        if (*p == '/') {
            p += 2;
        } else {
            abiertos.push_back(nombre);
            ++p;
        }
    }
    return raiz && abiertos.isEmpty();
}

QByteArray BytesXMLSolicitud(const QString& texto)
{
    // Every character above 0xFF was written as a reference.
    return texto.toLatin1();
}

QString MotivoListasFueraDeLimites(const RecordsetPtr& vacantes, const RecordsetPtr& resultas,
                                   const RecordsetPtr& cursos, const RecordsetPtr& documentos,
                                   const LimitesListas& limites, qint64 bytes)
{
    const RecordsetPtr tablas[4] = {vacantes, resultas, cursos, documentos};
    for (int i = 0; i < 4; ++i) {
        const RecordsetPtr& tabla = tablas[i];
        if (!tabla || tabla->State() != Recordset::adStateOpen) continue;
        const FormaLista& forma = FormasListas[i];
        const int filas = tabla->RecordCount();
        if (filas > limites.entradas)
            return QStringLiteral("La solicitud tiene %1 %2, y como mucho se pueden guardar %3.")
                .arg(Numero(filas), QLatin1String(forma.descripcion), Numero(limites.entradas));
        const std::vector<CampoTabla> campos = CamposEnTabla(forma, tabla);
        for (size_t k = 0; k < campos.size(); ++k) {
            if (campos[k].indice < 0 || campos[k].numero || campos[k].maximo <= 0) continue;
            for (int fila = 0; fila < filas; ++fila) {
                const QStringView texto = tabla->TextViewAt(fila, campos[k].indice);
                if (texto.size() > campos[k].maximo)
                    return QStringLiteral("En %1, el texto «%2» de %3 tiene %4 caracteres, y ese campo admite como "
                                          "mucho %5.")
                        .arg(QLatin1String(forma.descripcion), Cita(texto.toString()),
                             QLatin1String(forma.campos[k]), Numero(texto.size()), Numero(campos[k].maximo));
            }
        }
    }
    if (bytes > limites.bytes)
        return QStringLiteral("Su fichero de listas ocuparía %1, y como mucho se admiten %2.")
            .arg(DescribeTamano(bytes), DescribeTamano(limites.bytes));
    return {};
}

EscrituraXML EscribeXMLSolicitud(const QString& nombre, const QString& ruta, const RecordsetPtr& vacantes,
                                 const RecordsetPtr& resultas, const RecordsetPtr& cursos,
                                 const RecordsetPtr& documentos, const QString& rutaTraza, const QString& marca,
                                 unsigned modoNuevo, const LimitesListas& limites)
{
    EscrituraXML r;
    if (QString motivo = MotivoListasFueraDeLimites(vacantes, resultas, cursos, documentos, limites);
        !motivo.isEmpty()) {
        r.estado = EscrituraXML::Estado::NoEscrito;
        r.error = motivo;
        return r;
    }
    QByteArray bytes;
    ComponeBytesXMLSolicitud(vacantes, resultas, cursos, documentos, marca, bytes);
    if (bytes.size() > limites.bytes) {
        r.estado = EscrituraXML::Estado::NoEscrito;
        r.error = MotivoListasFueraDeLimites({}, {}, {}, {}, limites, bytes.size());
        return r;
    }
    if (!EsXMLSolicitudValido(bytes)) {
        // The text is kept for whoever looks into it; a failure to write it changes nothing more.
        GuardaFicheroSeguro(rutaTraza, pagina_codigo::AWindows1252(QString::fromLatin1(bytes)) + "\r\n");
        r.estado = EscrituraXML::Estado::FormatoErroneo;
        r.error = MensajeFormatoErroneo;
        return r;
    }
    if (!GuardaFicheroSeguro(ruta + nombre, bytes, &r.error, EnlaceAlGuardar::Rechaza, modoNuevo))
        r.estado = EscrituraXML::Estado::NoEscrito;
    return r;
}

LecturaXML LeeXMLSolicitud(const QString& ruta, const QString& nombre, const RecordsetPtr& resultas,
                           const RecordsetPtr& vacantes, const RecordsetPtr& cursos, const RecordsetPtr& documentos,
                           const LimitesListas& limites)
{
    LecturaXML r;
    const auto danado = [&](const QString& motivo) {
        r.estado = LecturaXML::Estado::Danado;
        r.motivo = motivo;
        return r;
    };
    const QString fichero = ruta + nombre;
    QByteArray bytes;
    QString motivo;
    switch (LeeFicheroRegular(fichero, bytes, &motivo, true, limites.bytes)) {
    case FalloLectura::Ninguno:
        break;
    case FalloLectura::NoExiste:
        // A link that leads nowhere was put there by someone: not a missing file.
        if (QFileInfo(fichero).isSymLink()) return danado(QStringLiteral("no existe"));
        r.estado = LecturaXML::Estado::NoExiste;
        r.motivo = QStringLiteral("no existe");
        return r;
    case FalloLectura::DemasiadoGrande:
        return danado(motivo + QStringLiteral(": ninguna solicitud tiene unas listas tan grandes"));
    default:
        return danado(QStringLiteral("no se puede leer: ") + motivo);
    }
    if (const QString incoherente = CodificacionIncoherente(bytes); !incoherente.isEmpty())
        return danado(incoherente);
    XmlDocumento doc;
    if (!doc.CargaBytes(bytes)) return danado(doc.Motivo());
    bytes = QByteArray(); // the document holds it all now

    // Only what the program writes is read: anything else in the file would be lost without a
    // word on the next save.
    for (const XmlNodo& n : doc.Documento().Nodos()) {
        const bool declaracion = n.Tipo() == XmlNodo::Clase::Instruccion && n.Nombre() == QLatin1String("xml");
        if (n.Tipo() != XmlNodo::Clase::Elemento && !declaracion) return danado(Ajeno(n, QStringLiteral("el fichero")));
    }
    const XmlNodo raiz = doc.Raiz();
    if (!raiz || raiz.Nombre() != QLatin1String("Plazas"))
        return danado(QStringLiteral("no es un fichero de listas de una solicitud (su elemento raíz no es <Plazas>)"));
    if (QString m = AtributoAjeno(raiz, QStringLiteral("<Plazas>"), QLatin1String("Guardado")); !m.isEmpty())
        return danado(m);
    XmlNodo listas[4];
    for (const XmlNodo& hijo : raiz.Nodos()) {
        if (EsBlancoSolo(hijo)) continue;
        int i = 0;
        while (i < 4 && !(hijo.Tipo() == XmlNodo::Clase::Elemento && hijo.Nombre() == QLatin1String(FormasListas[i].nombre)))
            ++i;
        if (i == 4) return danado(Ajeno(hijo, QStringLiteral("<Plazas>")));
        if (listas[i]) return danado(QStringLiteral("la lista <%1> aparece dos veces").arg(FormasListas[i].nombre));
        listas[i] = hijo;
    }
    for (int i = 0; i < 4; ++i)
        if (!listas[i]) return danado(QStringLiteral("le falta la lista <%1>").arg(FormasListas[i].nombre));

    // Every list is checked and taken before any row is added.
    const RecordsetPtr tablas[4] = {vacantes, resultas, cursos, documentos};
    std::vector<CampoTabla> campos[4];
    std::vector<ValoresEntrada> entradas[4];
    for (int i = 0; i < 4; ++i) {
        campos[i] = CamposEnTabla(FormasListas[i], tablas[i]);
        if (QString m = LeeLista(listas[i], FormasListas[i], campos[i], limites, entradas[i]); !m.isEmpty())
            return danado(m);
    }
    r.marca = raiz.SeleccionaNodo(QStringLiteral("@Guardado")).Texto();
    for (int i = 0; i < 4; ++i)
        AnadeEntradas(entradas[i], campos[i], FormasListas[i], tablas[i], r.avisos);
    return r;
}

} // namespace marbel
