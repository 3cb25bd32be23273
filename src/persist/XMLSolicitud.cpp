#include "XMLSolicitud.h"

#include <QFileInfo>
#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cstring>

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

// The entries of one container, read field by field into new rows. `lista` names the container
// in notices ("Vacantes").
void LeeEntradas(const XmlNodo& contenedor, const QString& elemento, const RecordsetPtr& tabla, const QString& lista,
                 QStringList& avisos)
{
    if (!contenedor || !tabla || tabla->State() != Recordset::adStateOpen) return;
    QHash<QString, int> campos;
    for (int i = 0; i < tabla->FieldCount(); ++i)
        campos.insert(tabla->FieldName(i), i);
    int numero = 0;
    for (const XmlNodo& entrada : contenedor.Hijos()) {
        if (entrada.Nombre() != elemento) continue;
        ++numero;
        tabla->AddNew();
        std::vector<bool> leido(size_t(tabla->FieldCount()), false);
        for (const XmlNodo& valor : entrada.Hijos()) {
            const auto it = campos.constFind(valor.Nombre());
            if (it == campos.constEnd() || leido[size_t(*it)]) continue;
            leido[size_t(*it)] = true;
            const QString texto = valor.Texto();
            if (tabla->FieldType(*it) == Recordset::adVarChar) {
                tabla->SetValue(*it, texto);
                continue;
            }
            // Numbers take the value the text spells; one that spells none stays empty, and is said.
            bool ok = false;
            const qlonglong n = texto.trimmed().toLongLong(&ok);
            tabla->SetValue(*it, ok ? QVariant(n) : QVariant());
            if (!ok && !texto.trimmed().isEmpty())
                avisos << QStringLiteral("%1, entrada %2: «%3» no es un número en %4; se deja vacío.")
                              .arg(lista)
                              .arg(numero)
                              .arg(texto.left(40), valor.Nombre());
        }
    }
    tabla->Update();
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

EscrituraXML EscribeXMLSolicitud(const QString& nombre, const QString& ruta, const RecordsetPtr& vacantes,
                                 const RecordsetPtr& resultas, const RecordsetPtr& cursos,
                                 const RecordsetPtr& documentos, const QString& rutaTraza, const QString& marca,
                                 unsigned modoNuevo)
{
    QByteArray bytes;
    ComponeBytesXMLSolicitud(vacantes, resultas, cursos, documentos, marca, bytes);
    EscrituraXML r;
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
                           const RecordsetPtr& vacantes, const RecordsetPtr& cursos, const RecordsetPtr& documentos)
{
    LecturaXML r;
    const auto danado = [&](const QString& motivo) {
        r.estado = LecturaXML::Estado::Danado;
        r.motivo = motivo;
        return r;
    };
    XmlDocumento doc;
    if (!doc.Carga(ruta + nombre)) {
        if (QFileInfo(ruta + nombre).isSymLink() || QFileInfo::exists(ruta + nombre)) return danado(doc.Motivo());
        r.estado = LecturaXML::Estado::NoExiste;
        r.motivo = doc.Motivo();
        return r;
    }
    // Only the four lists right under the root are read: a file that holds them anywhere else was
    // not written by the program.
    const XmlNodo raiz = doc.Raiz();
    if (!raiz || raiz.Nombre() != QLatin1String("Plazas"))
        return danado(QStringLiteral("no es un fichero de listas de una solicitud (su elemento raíz no es <Plazas>)"));
    XmlNodo listas[4];
    const char* const nombres[] = {"Vacantes", "Resultas", "Cursos", "Documentos"};
    for (const XmlNodo& hijo : raiz.Hijos())
        for (int i = 0; i < 4; ++i)
            if (hijo.Nombre() == QLatin1String(nombres[i])) {
                if (listas[i]) return danado(QStringLiteral("la lista <%1> aparece dos veces").arg(nombres[i]));
                listas[i] = hijo;
            }
    for (int i = 0; i < 4; ++i)
        if (!listas[i]) return danado(QStringLiteral("le falta la lista <%1>").arg(nombres[i]));
    r.marca = raiz.SeleccionaNodo(QStringLiteral("@Guardado")).Texto();
    LeeEntradas(listas[0], QStringLiteral("Plaza"), vacantes, QStringLiteral("Vacantes"), r.avisos);
    LeeEntradas(listas[1], QStringLiteral("Plaza"), resultas, QStringLiteral("Resultas"), r.avisos);
    LeeEntradas(listas[2], QStringLiteral("CursoRealizado"), cursos, QStringLiteral("Cursos"), r.avisos);
    LeeEntradas(listas[3], QStringLiteral("Doc"), documentos, QStringLiteral("Documentos"), r.avisos);
    return r;
}

} // namespace marbel
