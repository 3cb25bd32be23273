/*
 * Reads, edits and writes the user file: an XML `<Usuarios>` root holding `<Usuario>` entries,
 * each with one `<DNI>` and one `<Pwd>` written as 64 hexadecimal digits. Lee first passes the
 * bytes through BytesLegibles, which turns UTF-16 into UTF-8 and checks that other bytes are valid
 * in what they declare. A one-pass Lector then walks the tags with Siguiente, LeeEntradas,
 * LeeEntrada and LeeDigesto, throwing Danado with a reason and a line and column at the first
 * problem; Lee catches it and returns the reason. Busca, Quita and Anade work on the list in
 * memory, and Bytes writes it back in a fixed layout with upper-case digits.
 */
#include "FicheroUsuarios.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <new>

namespace marbel {
namespace {

// Why the file is damaged, thrown from anywhere in the reading and caught once.
struct Danado
{
    // The complete Spanish reason, position included, which Lee returns as it is.
    QString motivo;
};

// The four blanks of XML; any other byte, a non-breaking space for instance, starts a text piece.
bool EsBlanco(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// What may follow "<" in a name, and the bytes of other scripts, which are names too (and refused
// by name).
bool EsDeNombre(char c)
{
    // Bytes of 0x80 and above are taken as name bytes, so a name in another script is read whole
    // and refused by name, quoted in the message, instead of as a malformed tag.
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-' || c == '.' || c == ':';
}

// Either case is accepted; -1 marks any other character.
int ValorHex(char16_t u)
{
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Lets DigestoDe take a QStringView and a QByteArrayView through the same code.
char16_t Unidad(QChar c)
{
    return c.unicode();
}
char16_t Unidad(char c)
{
    // Through unsigned char, so a byte of 0x80 or above becomes 0x80–0xFF rather than a negative
    // value, and then fails ValorHex.
    return char16_t(static_cast<unsigned char>(c));
}

// Exactly 64 characters, with no trimming: pair i gives byte i, high digit first. For example "3F"
// gives 3 << 4 | 15 = 0x3F, 63.
template <typename Texto> std::optional<FicheroUsuarios::Digesto> DigestoDe(const Texto& texto)
{
    if (texto.size() != 64) return std::nullopt;
    FicheroUsuarios::Digesto d{};
    for (qsizetype i = 0; i < 32; ++i) {
        const int alto = ValorHex(Unidad(texto[2 * i])), bajo = ValorHex(Unidad(texto[2 * i + 1]));
        if (alto < 0 || bajo < 0) return std::nullopt;
        d[size_t(i)] = uint8_t(alto << 4 | bajo);
    }
    return d;
}

std::optional<FicheroUsuarios::Digesto> DigestoDeBytes(QByteArrayView texto)
{
    return DigestoDe(texto);
}

// The encodings whose bytes 0 to 127 are ASCII: all the file needs, since everything it may hold
// is ASCII.
bool EsCodificacionAdmitida(const QString& nombre, bool desdeUtf16)
{
    // Compared trimmed and in lower case; a declaration without an encoding attribute gives "",
    // which is in the list.
    const QString n = nombre.trimmed().toLower();
    static const QStringList ascii = {"",           "utf-8",        "utf8",      "us-ascii", "ascii",
                                      "iso-8859-1", "iso_8859-1",   "iso8859-1", "latin1",   "latin-1",
                                      "l1",         "windows-1252", "cp1252"};
    // A UTF-16 name is admitted only for bytes that really came from UTF-16, since by now they are
    // UTF-8.
    return ascii.contains(n) || (desdeUtf16 && (n == u"utf-16" || n == u"utf16"));
}

// A forward-only reader without a tree. m_pos only advances, each method reads from where the last
// one stopped, and any problem ends the reading by throwing Danado.
class Lector
{
public:
    // Keeps a reference to the bytes, and every Marca points into them, so they must outlive the
    // reader.
    Lector(const QByteArray& bytes, bool unByte, bool desdeUtf16)
        : m_bytes(bytes), m_unByte(unByte), m_desdeUtf16(desdeUtf16)
    {
    }

    void Lee(std::vector<FicheroUsuarios::Entrada>& entradas)
    {
        // What an editor may put first: the byte-order mark of UTF-8.
        if (m_bytes.startsWith("\xEF\xBB\xBF")) m_pos = 3;
        // A declaration is recognised only here, at the very start; one further on reaches the
        // `<?` check in Siguiente and is refused.
        LeeDeclaracion();
        SaltaBlancos();
        // With no declaration the file held only blanks, or the byte-order mark alone; with one,
        // it lacks a root.
        if (Fin())
            throw Danado{m_declaracion < 0 ? QStringLiteral("está vacío")
                                           : QStringLiteral("no tiene el elemento <Usuarios>")};
        Marca raiz = Siguiente();
        if (raiz.tipo == Marca::Texto)
            throw Danado{En(QStringLiteral("tiene texto fuera del elemento <Usuarios>"), raiz)};
        if (raiz.tipo == Marca::Cierre)
            throw Sintaxis(QStringLiteral("etiqueta de cierre </%1> sin su apertura").arg(Nombre(raiz)),
                           raiz);
        if (raiz.nombre != "Usuarios")
            throw Danado{
                En(QStringLiteral("su elemento raíz es <%1>, no <Usuarios>").arg(Nombre(raiz)), raiz)};
        // A root `<Usuarios/>` gives no entries, which is what Bytes writes for an empty list.
        if (raiz.tipo == Marca::Apertura) LeeEntradas(entradas);
        SaltaBlancos();
        // Only blanks may follow the root's closing tag.
        if (!Fin()) {
            const Marca tras = Siguiente();
            throw Danado{En(tras.tipo == Marca::Texto
                                ? QStringLiteral("tiene texto tras el elemento <Usuarios>")
                                : QStringLiteral("tiene más de un elemento raíz"),
                            tras)};
        }
    }

private:
    // One piece of the file: a tag, or text that is not all blanks.
    struct Marca
    {
        enum Tipo
        {
            Fin,
            Apertura, // <Nombre>
            Vacio,    // <Nombre/>
            Cierre,   // </Nombre>
            Texto,
        } tipo = Fin;
        // A view into the bytes being read: it is valid only while they are.
        QByteArrayView nombre; // into the bytes being read
        // The offset after the skipped blanks, where the piece really starts; the messages report
        // it.
        qsizetype inicio = 0;
    };

    const QByteArray& m_bytes;
    const bool m_unByte;     // ISO-8859-1 or windows-1252, as declared; otherwise UTF-8
    const bool m_desdeUtf16; // turned into UTF-8 from UTF-16, which the declaration may then name
    qsizetype m_pos = 0;
    // The offset just past "?>", or -1; it only tells an empty file from one that holds a
    // declaration alone.
    qsizetype m_declaracion = -1; // where it ended, when there was one

    bool Fin() const { return m_pos >= m_bytes.size(); }
    // Up to `largo` bytes from `inicio`, without copying them.
    QByteArrayView Tramo(qsizetype inicio, qsizetype largo) const
    {
        // Clamps the length at the end of the bytes, so a four-byte look-ahead near the end stays
        // inside. With 10 bytes, inicio 8 and largo 4, it gives 2 bytes.
        return QByteArrayView(m_bytes).sliced(inicio, std::min(largo, m_bytes.size() - inicio));
    }
    // Called only after Fin() has been checked.
    char Actual() const { return m_bytes.at(m_pos); }
    void SaltaBlancos()
    {
        while (!Fin() && EsBlanco(Actual()))
            ++m_pos;
    }

    QString Texto(QByteArrayView bytes) const
    {
        // Used only for messages; the digests themselves are plain ASCII in any of the encodings
        // admitted.
        return m_unByte ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    }
    QString Nombre(const Marca& m) const { return Texto(m.nombre); }

    // "línea 3, columna 7", counting characters as the user's editor does.
    QString Posicion(qsizetype desplazamiento) const
    {
        const qsizetype limite = std::min(desplazamiento, m_bytes.size());
        int linea = 1;
        qsizetype inicioLinea = 0;
        for (qsizetype i = 0; i < limite; ++i)
            if (m_bytes.at(i) == '\n') {
                ++linea;
                inicioLinea = i + 1;
            }
        const qsizetype columna = Texto(m_bytes.mid(inicioLinea, limite - inicioLinea)).size() + 1;
        return QStringLiteral("línea %1, columna %2").arg(linea).arg(columna);
    }
    QString En(const QString& motivo, qsizetype desplazamiento) const
    {
        return motivo + QStringLiteral(" (") + Posicion(desplazamiento) + QLatin1Char(')');
    }
    QString En(const QString& motivo, const Marca& m) const { return En(motivo, m.inicio); }
    Danado Sintaxis(const QString& motivo, qsizetype desplazamiento) const
    {
        return Danado{En(QStringLiteral("no es un XML válido: ") + motivo, desplazamiento)};
    }
    Danado Sintaxis(const QString& motivo, const Marca& m) const { return Sintaxis(motivo, m.inicio); }
    Danado Cortado(QByteArrayView abierto) const
    {
        // Reported at m_pos, which is the end of the file whenever this is thrown.
        return Sintaxis(QStringLiteral("el fichero se acaba sin cerrar el elemento <%1>").arg(Texto(abierto)),
                        m_pos);
    }

    void LeeDeclaracion()
    {
        const qsizetype inicio = m_pos;
        // Taken only as "<?xml" followed by a blank or '?', so "<?xml-stylesheet" is not a
        // declaration and is then refused as an instruction.
        if (m_bytes.mid(inicio, 5) != "<?xml" || inicio + 5 >= m_bytes.size() ||
            !(EsBlanco(m_bytes.at(inicio + 5)) || m_bytes.at(inicio + 5) == '?'))
            return;
        const qsizetype fin = m_bytes.indexOf("?>", inicio);
        if (fin < 0) throw Sintaxis(QStringLiteral("la declaración <?xml ...?> no se cierra"), inicio);
        // Needs a blank before "encoding"; the back-reference makes the closing quote match the
        // opening one.
        static const QRegularExpression re(QStringLiteral(R"(\sencoding\s*=\s*(["'])([^"']*)\1)"));
        const auto m = re.match(QString::fromLatin1(m_bytes.mid(inicio, fin - inicio)));
        const QString codificacion = m.hasMatch() ? m.captured(2) : QString();
        if (!EsCodificacionAdmitida(codificacion, m_desdeUtf16))
            throw Sintaxis(QStringLiteral("declara una codificación no admitida (%1)").arg(codificacion),
                           inicio);
        m_pos = fin + 2;
        // Recording where the declaration ended is what lets Lee tell an empty file from one with
        // a declaration only.
        m_declaracion = m_pos;
    }

    // The next tag or text, blanks between them skipped.
    Marca Siguiente()
    {
        SaltaBlancos();
        Marca m;
        m.inicio = m_pos;
        if (Fin()) return m;
        // Text runs up to the next '<' and is never trimmed; every caller that gets Texto treats
        // it as an error, since LeeDigesto reads its text itself.
        if (Actual() != '<') {
            while (!Fin() && Actual() != '<')
                ++m_pos;
            m.tipo = Marca::Texto;
            return m;
        }
        // Four bytes are enough to tell comments, `<!` sections such as DOCTYPE or CDATA, and
        // instructions apart; each is refused with its own reason.
        const QByteArrayView resto = Tramo(m_pos, 4);
        if (resto.startsWith("<!--"))
            throw Danado{
                En(QStringLiteral("tiene un comentario <!-- -->; el fichero de usuarios solo puede tener el "
                                  "elemento <Usuarios> y sus entradas <Usuario>"),
                   m)};
        if (resto.startsWith("<!"))
            throw Danado{
                En(QStringLiteral("tiene una sección <!...>; el fichero de usuarios solo puede tener el "
                                  "elemento <Usuarios> y sus entradas <Usuario>"),
                   m)};
        if (resto.startsWith("<?"))
            throw Danado{
                En(QStringLiteral("tiene una instrucción <?...?>; el fichero de usuarios solo puede tener el "
                                  "elemento <Usuarios> y sus entradas <Usuario>"),
                   m)};
        ++m_pos;
        const bool cierre = !Fin() && Actual() == '/';
        if (cierre) ++m_pos;
        const qsizetype inicioNombre = m_pos;
        while (!Fin() && EsDeNombre(Actual()))
            ++m_pos;
        m.nombre = Tramo(inicioNombre, m_pos - inicioNombre);
        // Cases such as "<>" or "< Usuario>" leave no name bytes.
        if (m.nombre.isEmpty()) {
            if (Fin()) throw Sintaxis(QStringLiteral("el fichero se acaba en medio de una etiqueta"), m);
            throw Sintaxis(QStringLiteral("etiqueta mal formada"), m);
        }
        // Blanks are allowed before '>' or "/>", so "<Usuario >" and "</Usuario >" are accepted.
        SaltaBlancos();
        if (Fin())
            throw Sintaxis(QStringLiteral("el fichero se acaba en medio de la etiqueta <%1").arg(Nombre(m)),
                           m);
        if (Actual() == '>') {
            ++m_pos;
            m.tipo = cierre ? Marca::Cierre : Marca::Apertura;
            return m;
        }
        // "/>" is read only in an opening tag; "</x/>" falls through to the error for a malformed
        // closing tag.
        if (!cierre && Actual() == '/' && m_pos + 1 < m_bytes.size() && m_bytes.at(m_pos + 1) == '>') {
            m_pos += 2;
            m.tipo = Marca::Vacio;
            return m;
        }
        if (cierre) throw Sintaxis(QStringLiteral("etiqueta de cierre </%1 mal formada").arg(Nombre(m)), m);
        // Anything else after the name, an attribute included, ends the reading.
        throw Danado{En(
            QStringLiteral("el elemento <%1> lleva atributos o está mal formado; en el fichero de usuarios "
                           "ningún elemento lleva atributos")
                .arg(Nombre(m)),
            m)};
    }

    // After the opening tag of `abierto`, which may hold nothing but what `cuerpo` reads: checks
    // that the tag that ends it is its own.
    void ExigeCierre(const Marca& cierre, QByteArrayView abierto) const
    {
        // Reaching the end of the file here means `abierto` was never closed.
        if (cierre.tipo == Marca::Fin) throw Cortado(abierto);
        // Names are compared byte for byte, so "</usuarios>" does not close "<Usuarios>".
        if (cierre.nombre != abierto)
            throw Sintaxis(QStringLiteral("la etiqueta de cierre </%1> no corresponde a la de apertura <%2>")
                               .arg(Nombre(cierre), Texto(abierto)),
                           cierre);
    }

    void LeeEntradas(std::vector<FicheroUsuarios::Entrada>& entradas)
    {
        for (;;) {
            const Marca m = Siguiente();
            switch (m.tipo) {
            case Marca::Fin:
                throw Cortado("Usuarios");
            case Marca::Cierre:
                ExigeCierre(m, "Usuarios");
                return;
            case Marca::Texto:
                throw Danado{
                    En(QStringLiteral("tiene texto suelto dentro de <Usuarios>, fuera de las entradas "
                                      "<Usuario>"),
                       m)};
            case Marca::Apertura:
            case Marca::Vacio:
                if (m.nombre != "Usuario")
                    throw Danado{En(
                        QStringLiteral("tiene un elemento <%1> dentro de <Usuarios>, donde solo puede haber "
                                       "entradas <Usuario>")
                            .arg(Nombre(m)),
                        m)};
                // Checked before each entry is read, so a file holding exactly MaximoUsuarios
                // entries is accepted and one more is refused; the limit is shown with Spanish
                // digit grouping.
                if (int(entradas.size()) >= FicheroUsuarios::MaximoUsuarios)
                    throw Danado{QStringLiteral("tiene más de %1 usuarios, el máximo que admite Marbel")
                                     .arg(QLocale(QLocale::Spanish, QLocale::Spain)
                                              .toString(FicheroUsuarios::MaximoUsuarios))};
                // Entries are numbered from 1 in the messages.
                entradas.push_back(LeeEntrada(m, int(entradas.size()) + 1));
                break;
            }
        }
    }

    FicheroUsuarios::Entrada LeeEntrada(const Marca& apertura, int numero)
    {
        const QString entrada = QStringLiteral("la entrada <Usuario> número %1").arg(numero);
        if (apertura.tipo == Marca::Vacio)
            throw Danado{En(entrada + QStringLiteral(" está vacía: le faltan <DNI> y <Pwd>"), apertura)};
        // DNI and Pwd may come in either order, each at most once; both are required when
        // </Usuario> arrives.
        std::optional<FicheroUsuarios::Digesto> dni, pwd;
        for (;;) {
            const Marca m = Siguiente();
            switch (m.tipo) {
            case Marca::Fin:
                throw Cortado("Usuario");
            case Marca::Cierre:
                ExigeCierre(m, "Usuario");
                if (!dni)
                    throw Danado{
                        En(QStringLiteral("a ") + entrada + QStringLiteral(" le falta el <DNI>"), apertura)};
                if (!pwd)
                    throw Danado{
                        En(QStringLiteral("a ") + entrada + QStringLiteral(" le falta el <Pwd>"), apertura)};
                return {*dni, *pwd};
            case Marca::Texto:
                throw Danado{En(entrada + QStringLiteral(" tiene texto suelto fuera de <DNI> y <Pwd>"), m)};
            case Marca::Apertura:
            case Marca::Vacio: {
                // The names are case-sensitive, as the message says.
                const bool esDni = m.nombre == "DNI";
                if (!esDni && m.nombre != "Pwd")
                    throw Danado{
                        En(entrada + QStringLiteral(" tiene un elemento <%1>; solo puede tener <DNI> y <Pwd> "
                                                    "(en mayúsculas y minúsculas así)")
                                         .arg(Nombre(m)),
                           m)};
                std::optional<FicheroUsuarios::Digesto>& destino = esDni ? dni : pwd;
                // A second element of the same name is refused rather than overwriting the first.
                if (destino) throw Danado{En(entrada + QStringLiteral(" tiene dos <%1>").arg(Nombre(m)), m)};
                destino = LeeDigesto(m, entrada);
                break;
            }
            }
        }
    }

    FicheroUsuarios::Digesto LeeDigesto(const Marca& apertura, const QString& entrada)
    {
        const QString elemento = QStringLiteral("el <%1> de ").arg(Nombre(apertura)) + entrada;
        // Stays empty for `<DNI/>`, which then reports "está vacío".
        QByteArrayView texto;
        if (apertura.tipo == Marca::Apertura) {
            const qsizetype inicio = m_pos;
            // The raw text up to the next '<': entities are not decoded, so "&amp;" fails the
            // hexadecimal check.
            while (!Fin() && Actual() != '<')
                ++m_pos;
            // Blanks around the digits are allowed; blanks only leave the text empty.
            texto = Tramo(inicio, m_pos - inicio).trimmed();
            const Marca cierre = Siguiente();
            // A nested element is refused; anything else goes to ExigeCierre.
            if (cierre.tipo == Marca::Apertura || cierre.tipo == Marca::Vacio)
                throw Danado{En(
                    elemento + QStringLiteral(" tiene dentro un elemento <%1>").arg(Nombre(cierre)), cierre)};
            ExigeCierre(cierre, apertura.nombre);
        }
        if (const auto digesto = DigestoDeBytes(texto)) return *digesto;
        const QString hex = Texto(texto);
        if (hex.isEmpty()) throw Danado{En(elemento + QStringLiteral(" está vacío"), apertura)};
        // A long text is quoted cut to its first 70 characters, followed by "…".
        throw Danado{En(elemento + QStringLiteral(" no es un resumen SHA-256 (64 cifras hexadecimales): «%1»")
                                       .arg(hex.size() > 70 ? hex.left(70) + QStringLiteral("…") : hex),
                        apertura)};
    }
};

// The bytes as UTF-8 or a single-byte code page, and which: UTF-16 is turned into UTF-8 first.
// Empty with `fallo` set when they are not text in the encoding they say.
QByteArray BytesLegibles(const QByteArray& bytes, bool& unByte, bool& desdeUtf16, QString& fallo)
{
    // The checks go in order: a UTF-16 byte-order mark; "<" with a zero byte after or before it
    // (UTF-16 without a mark); ASCII only; a declared single-byte encoding; otherwise the bytes
    // must be valid UTF-8.
    unByte = false;
    desdeUtf16 = false;
    const auto decodifica = [&](QStringConverter::Encoding codificacion, const QByteArray& datos,
                                const char* nombre) {
        QStringDecoder decodificador(codificacion, QStringConverter::Flag::Stateless);
        const QString texto = decodificador.decode(datos);
        if (decodificador.hasError()) {
            fallo = QStringLiteral("no es un XML válido: contiene bytes que no son %1")
                        .arg(QLatin1String(nombre));
            // Empty bytes together with `fallo` set; Lee checks `fallo`, not the size.
            return QByteArray();
        }
        // Re-encoded so that Lector always sees UTF-8 for UTF-16 input.
        return texto.toUtf8();
    };
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        desdeUtf16 = true;
        return decodifica(QStringConverter::Utf16, bytes, "UTF-16");
    }
    if (bytes.startsWith(QByteArray("<\0", 2))) {
        desdeUtf16 = true;
        return decodifica(QStringConverter::Utf16LE, bytes, "UTF-16");
    }
    if (bytes.startsWith(QByteArray("\0<", 2))) {
        desdeUtf16 = true;
        return decodifica(QStringConverter::Utf16BE, bytes, "UTF-16");
    }
    // Plain ASCII, as every file the program writes is, needs no decoding at all.
    if (std::none_of(bytes.cbegin(), bytes.cend(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return bytes;
    static const QRegularExpression unByteDeclarado(
        QStringLiteral(
            R"(^<\?xml\s[^>]*encoding\s*=\s*["'](iso[-_]?8859-1|latin-?1|l1|windows-1252|cp1252)["'])"),
        QRegularExpression::CaseInsensitiveOption);
    // The pattern is anchored at byte 0 and looks only at the first 200 bytes; those bytes are
    // then read as Latin-1 and never checked as UTF-8.
    if (unByteDeclarado.match(QString::fromLatin1(bytes.left(200))).hasMatch()) {
        unByte = true;
        return bytes;
    }
    // Decoded only to validate; the result is dropped and the original bytes are returned.
    decodifica(QStringConverter::Utf8, bytes, "UTF-8");
    return fallo.isEmpty() ? bytes : QByteArray();
}

} // namespace

QString FicheroUsuarios::Lee(const QByteArray& bytes)
{
    // Cleared first and replaced only on success, so after any failure the object holds no
    // entries.
    m_entradas.clear();
    try {
        bool unByte = false;
        bool desdeUtf16 = false;
        QString fallo;
        const QByteArray legibles = BytesLegibles(bytes, unByte, desdeUtf16, fallo);
        if (!fallo.isEmpty()) return fallo;
        std::vector<Entrada> entradas;
        // `legibles` is a local that outlives this temporary Lector, which keeps a reference to
        // it.
        Lector(legibles, unByte, desdeUtf16).Lee(entradas);
        m_entradas = std::move(entradas);
        return {};
    } catch (const Danado& d) {
        return d.motivo;
    } catch (const std::bad_alloc&) {
        return QStringLiteral("no hay memoria bastante para leerlo");
    }
}

QByteArray FicheroUsuarios::Bytes() const
{
    static constexpr char declaracion[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Lee reads this back as a valid file with no entries.
    if (m_entradas.empty()) return QByteArray(declaracion) + "<Usuarios/>\n";
    static constexpr char hex[] = "0123456789ABCDEF";
    const auto anadeDigesto = [&](QByteArray& salida, const Digesto& d) {
        for (const uint8_t b : d) {
            salida.append(hex[b >> 4]);
            salida.append(hex[b & 0x0F]);
        }
    };
    QByteArray salida;
    // Laid out as the program has always written it: one element a line, indented by tabs.
    salida.reserve(qsizetype(sizeof declaracion) + 24 + qsizetype(m_entradas.size()) * 180);
    salida.append(declaracion);
    salida.append("<Usuarios>\n");
    for (const Entrada& e : m_entradas) {
        salida.append("\t<Usuario>\n\t\t<DNI>");
        anadeDigesto(salida, e.dni);
        salida.append("</DNI>\n\t\t<Pwd>");
        anadeDigesto(salida, e.pwd);
        salida.append("</Pwd>\n\t</Usuario>\n");
    }
    salida.append("</Usuarios>\n");
    return salida;
}

const FicheroUsuarios::Entrada* FicheroUsuarios::Busca(const Digesto& dni) const
{
    // The first entry with that DNI; the pointer is valid only until Anade, Quita or Lee changes
    // the list.
    const auto e =
        std::find_if(m_entradas.cbegin(), m_entradas.cend(), [&](const Entrada& x) { return x.dni == dni; });
    return e == m_entradas.cend() ? nullptr : &*e;
}

bool FicheroUsuarios::Quita(const Digesto& dni)
{
    const auto antes = m_entradas.size();
    // Every entry with that DNI is removed, since Anade does not look for an existing one.
    m_entradas.erase(
        std::remove_if(m_entradas.begin(), m_entradas.end(), [&](const Entrada& x) { return x.dni == dni; }),
        m_entradas.end());
    return m_entradas.size() != antes;
}

bool FicheroUsuarios::Anade(const Digesto& dni, const Digesto& pwd)
{
    // The same limit Lee applies, so any list Bytes writes can be read back.
    if (Cuenta() >= MaximoUsuarios) return false;
    m_entradas.push_back({dni, pwd});
    return true;
}

std::optional<FicheroUsuarios::Digesto> FicheroUsuarios::DigestoDeTexto(QStringView texto)
{
    // The same 64-digit rule as for the file, with no trimming; callers trim if they need to.
    return DigestoDe(texto);
}

QString FicheroUsuarios::TextoDeDigesto(const Digesto& digesto)
{
    // Upper-case digits, as Bytes writes them, so a digest shows the same in the file and on
    // screen.
    static constexpr char hex[] = "0123456789ABCDEF";
    // Left uninitialised because the loop writes two digits for each byte of the digest.
    QString texto(64, Qt::Uninitialized);
    for (size_t i = 0; i < digesto.size(); ++i) {
        texto[qsizetype(2 * i)] = QLatin1Char(hex[digesto[i] >> 4]);
        texto[qsizetype(2 * i + 1)] = QLatin1Char(hex[digesto[i] & 0x0F]);
    }
    return texto;
}

} // namespace marbel
