#include "XmlDocumento.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <pugixml.hpp>

#include <limits>
#include <string>

#include "EscritorCadenaXml.h"
#include "Fallo.h"
#include "FicheroSeguro.h"
#include "PaginasCodigo.h"

namespace marbel {

struct XmlNodo::Impl
{
    pugi::xpath_node n;
};

struct XmlDocumento::Impl
{
    pugi::xml_document doc;
    QString error;
    QString motivo;
};

namespace {

// Keeps a lone blank text ("<a> </a>") but drops the indentation between elements; comments,
// processing instructions, the declaration and the doctype survive a load and save.
constexpr unsigned OpcionesLectura = pugi::parse_full | pugi::parse_ws_pcdata_single | pugi::parse_fragment;
constexpr unsigned OpcionesEscritura = pugi::format_indent | pugi::format_no_declaration;

enum class Codificacion
{
    Utf8,
    Utf16,
    Latin1,
    Windows1252,
    NoAdmitida
};

Codificacion CodificacionDeNombre(const QString& nombre)
{
    const QString n = nombre.trimmed().toLower();
    if (n.isEmpty() || n == "utf-8" || n == "utf8" || n == "us-ascii" || n == "ascii")
        return Codificacion::Utf8;
    if (n == "iso-8859-1" || n == "iso_8859-1" || n == "iso8859-1" || n == "latin1" || n == "latin-1" ||
        n == "l1")
        return Codificacion::Latin1;
    if (n == "windows-1252" || n == "cp1252") return Codificacion::Windows1252;
    if (n == "utf-16" || n == "utf16") return Codificacion::Utf16;
    return Codificacion::NoAdmitida;
}

// The encoding named by an ASCII-compatible declaration at the start of the bytes ("" when none).
QString EncodingDeclarado(const QByteArray& bytes)
{
    // Only "<?xml" followed by a blank (or its end) opens the declaration: "<?xml-stylesheet" or any other
    // instruction whose name starts so is not one, and its pseudo-attributes say nothing of the
    // file's encoding.
    if (!bytes.startsWith("<?xml") || bytes.size() < 6 || !QByteArrayView(" \t\r\n?").contains(bytes[5])) return {};
    const qsizetype fin = bytes.indexOf("?>");
    if (fin < 0) return {};
    // The pseudo-attribute by its whole name, as the parser reads it ("xencoding" is another).
    static const QRegularExpression re(QStringLiteral(R"(\sencoding\s*=\s*(["'])([^"']*)\1)"));
    const auto m = re.match(QString::fromLatin1(bytes.left(fin)));
    return m.hasMatch() ? m.captured(2) : QString();
}

QString Posicion(const QByteArray& utf8, ptrdiff_t desplazamiento)
{
    int linea = 1;
    qsizetype inicioLinea = 0;
    const qsizetype limite = qMin<qsizetype>(desplazamiento, utf8.size());
    for (qsizetype i = 0; i < limite; ++i)
        if (utf8[i] == '\n') {
            ++linea;
            inicioLinea = i + 1;
        }
    const int columna = QString::fromUtf8(utf8.mid(inicioLinea, limite - inicioLinea)).size() + 1;
    return QStringLiteral("línea %1, columna %2").arg(linea).arg(columna);
}

QString DescripcionEstado(pugi::xml_parse_status estado)
{
    switch (estado) {
    case pugi::status_out_of_memory:
        return QStringLiteral("memoria insuficiente");
    case pugi::status_unrecognized_tag:
        return QStringLiteral("etiqueta no reconocida");
    case pugi::status_bad_pi:
        return QStringLiteral("instrucción de proceso o declaración mal formada");
    case pugi::status_bad_comment:
        return QStringLiteral("comentario mal formado");
    case pugi::status_bad_cdata:
        return QStringLiteral("sección CDATA mal formada");
    case pugi::status_bad_doctype:
        return QStringLiteral("declaración de tipo de documento mal formada");
    case pugi::status_bad_pcdata:
        return QStringLiteral("texto mal formado");
    case pugi::status_bad_start_element:
        return QStringLiteral("etiqueta de apertura mal formada");
    case pugi::status_bad_attribute:
        return QStringLiteral("atributo mal formado");
    case pugi::status_bad_end_element:
        return QStringLiteral("etiqueta de cierre mal formada");
    case pugi::status_end_element_mismatch:
        return QStringLiteral("la etiqueta de cierre no corresponde a la de apertura");
    case pugi::status_append_invalid_root:
        return QStringLiteral("nodo raíz no válido");
    case pugi::status_no_document_element:
        return QStringLiteral("no hay elemento raíz");
    default:
        return QStringLiteral("error de lectura");
    }
}

// No settings, user or application file nests anywhere near this deep. Deeper documents are
// refused: they can only be damaged or hostile, and each level costs indentation on every save.
constexpr int ProfundidadMaxima = 100;

// The first element nested deeper than ProfundidadMaxima, or null. Walked without recursion, so
// that any depth pugixml accepts can be measured.
pugi::xml_node DemasiadoProfundo(const pugi::xml_node& raiz)
{
    int profundidad = 0;
    pugi::xml_node n = raiz.first_child();
    while (n) {
        if (n.type() == pugi::node_element && profundidad + 1 > ProfundidadMaxima) return n;
        if (n.first_child()) {
            ++profundidad;
            n = n.first_child();
            continue;
        }
        while (n && !n.next_sibling() && n != raiz) {
            n = n.parent();
            --profundidad;
        }
        if (!n || n == raiz) break;
        n = n.next_sibling();
    }
    return {};
}

// Parses UTF-8 text; on failure empties the document and returns the reason. Being parsed as a
// fragment, the result is checked here for what a whole document needs: one root element and no
// text outside it.
QString Analiza(pugi::xml_document& doc, const QByteArray& utf8)
{
    doc.reset();
    const pugi::xml_parse_result r =
        doc.load_buffer(utf8.constData(), size_t(utf8.size()), OpcionesLectura, pugi::encoding_utf8);
    QString error;
    if (!r) {
        error = DescripcionEstado(r.status) + " (" + Posicion(utf8, r.offset) + ")";
    } else {
        int elementos = 0;
        // The declaration counts only where it says what the bytes are: once, at the very start.
        // One elsewhere would be written first on saving, and the file would then read otherwise.
        const bool alPrincipio = utf8.startsWith("<?xml") && utf8.size() > 5 &&
                                 QByteArrayView(" \t\r\n?").contains(utf8.at(5));
        for (pugi::xml_node n = doc.first_child(); n && error.isEmpty();) {
            const pugi::xml_node siguiente = n.next_sibling();
            if (n.type() == pugi::node_declaration && (n != doc.first_child() || !alPrincipio)) {
                error = QStringLiteral("la declaración <?xml ...?> solo puede ir una vez, al principio del fichero");
            } else if (n.type() == pugi::node_element) {
                ++elementos;
            } else if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
                if (QString::fromUtf8(n.value()).trimmed().isEmpty())
                    doc.remove_child(n);
                else
                    error = QStringLiteral("hay texto fuera del elemento raíz");
            }
            n = siguiente;
        }
        if (error.isEmpty() && elementos == 0) error = DescripcionEstado(pugi::status_no_document_element);
        if (error.isEmpty() && elementos > 1) error = QStringLiteral("hay más de un elemento raíz");
        if (error.isEmpty()) {
            if (const pugi::xml_node hondo = DemasiadoProfundo(doc)) {
                // pugixml places an element at its name; the user looks for its "<".
                ptrdiff_t donde = hondo.offset_debug();
                if (donde > 0 && donde <= utf8.size() && utf8.at(qsizetype(donde - 1)) == '<') --donde;
                error = QStringLiteral("los elementos se anidan en más de %1 niveles (%2)")
                            .arg(ProfundidadMaxima)
                            .arg(Posicion(utf8, donde));
            }
        }
    }
    if (!error.isEmpty()) doc.reset();
    return error;
}

QString TextoDe(const pugi::xml_document& doc)
{
    EscritorCadenaXml escritor;
    doc.save(escritor, "\t", OpcionesEscritura, pugi::encoding_utf8);
    return QString::fromStdString(escritor.texto);
}

// A single-byte code page cannot hold every character a user may type ("€" in Latin-1, "Ā"):
// those are written as character references, which any reader turns back into the same character.
QByteArray AUnByte(const QString& texto, bool windows1252)
{
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (const char32_t c : texto.toUcs4()) {
        int byte = -1;
        if (windows1252 && c <= 0xFFFF)
            byte = pagina_codigo::ByteWindows1252(QChar(char16_t(c)));
        else if (!windows1252 && c < 0x100)
            byte = int(c);
        if (byte >= 0)
            bytes.append(char(byte));
        else
            bytes.append("&#" + QByteArray::number(uint(c)) + ';');
    }
    return bytes;
}

// The texts of every descendant of `nodo`, in document order. Walked without recursion: the
// depth of a document must never decide whether the program's stack holds.
void ConcatenaTexto(const pugi::xml_node& nodo, std::string& salida)
{
    pugi::xml_node h = nodo.first_child();
    while (h) {
        if (h.type() == pugi::node_pcdata || h.type() == pugi::node_cdata) salida += h.value();
        if (h.type() == pugi::node_element && h.first_child()) {
            h = h.first_child();
            continue;
        }
        while (h != nodo && !h.next_sibling())
            h = h.parent();
        if (h == nodo) break;
        h = h.next_sibling();
    }
}

XmlNodo NodoDe(const pugi::xpath_node& n)
{
    auto impl = std::make_unique<XmlNodo::Impl>();
    impl->n = n;
    return XmlNodo(std::move(impl));
}

Fallo FalloRuta(const QString& ruta, const pugi::xpath_exception& e)
{
    return Fallo(fallos::LlamadaNoValida,
                 QStringLiteral("Ruta XML no válida «%1»: %2").arg(ruta, QString::fromUtf8(e.what())));
}

pugi::xpath_query Consulta(const QString& ruta)
{
    try {
        return pugi::xpath_query(XmlDocumento::RutaXPath(ruta).toStdString().c_str());
    } catch (const pugi::xpath_exception& e) {
        throw FalloRuta(ruta, e);
    }
}

// Runs a selection. A path may come from outside the program: whatever its parsing or evaluation
// throws (memory running out on a huge one above all) is a Fallo, the one thing selections throw.
template <typename Seleccion> auto SeleccionSegura(const QString& ruta, Seleccion&& seleccion)
{
    try {
        return seleccion();
    } catch (const Fallo&) {
        throw;
    } catch (const pugi::xpath_exception& e) {
        throw FalloRuta(ruta, e);
    } catch (const std::bad_alloc&) {
        throw Fallo(
            fallos::LlamadaNoValida,
            QStringLiteral("Ruta XML «%1»: no hay memoria bastante para evaluarla").arg(ruta.left(200)));
    } catch (const std::exception& e) {
        throw Fallo(
            fallos::LlamadaNoValida,
            QStringLiteral("Ruta XML «%1»: %2").arg(ruta.left(200), QString::fromLocal8Bit(e.what())));
    }
}

XmlNodo Selecciona(const pugi::xpath_node& contexto, const QString& ruta)
{
    if (!contexto) return {};
    return SeleccionSegura(ruta, [&] { return NodoDe(Consulta(ruta).evaluate_node(contexto)); });
}

std::vector<XmlNodo> SeleccionaVarios(const pugi::xpath_node& contexto, const QString& ruta)
{
    if (!contexto) return {};
    return SeleccionSegura(ruta, [&] {
        std::vector<XmlNodo> nodos;
        pugi::xpath_node_set conjunto = Consulta(ruta).evaluate_node_set(contexto);
        conjunto.sort();
        nodos.reserve(conjunto.size());
        for (const pugi::xpath_node& n : conjunto)
            nodos.push_back(NodoDe(n));
        return nodos;
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// XmlNodo

XmlNodo::XmlNodo() : p(std::make_unique<Impl>()) {}
XmlNodo::~XmlNodo() = default;
XmlNodo::XmlNodo(const XmlNodo& otro) : p(std::make_unique<Impl>(*otro.p)) {}
XmlNodo& XmlNodo::operator=(const XmlNodo& otro)
{
    *p = *otro.p;
    return *this;
}
XmlNodo::XmlNodo(std::unique_ptr<Impl> impl) : p(std::move(impl)) {}

bool XmlNodo::EsNulo() const
{
    return !p->n;
}

XmlNodo::Clase XmlNodo::Tipo() const
{
    if (p->n.attribute()) return Clase::Atributo;
    switch (p->n.node().type()) {
    case pugi::node_null:
        return Clase::Nulo;
    case pugi::node_document:
        return Clase::Documento;
    case pugi::node_element:
        return Clase::Elemento;
    case pugi::node_pcdata:
    case pugi::node_cdata:
        return Clase::Texto;
    case pugi::node_comment:
        return Clase::Comentario;
    case pugi::node_doctype:
        return Clase::TipoDocumento;
    default:
        return Clase::Instruccion;
    }
}

QString XmlNodo::Nombre() const
{
    if (p->n.attribute()) return QString::fromUtf8(p->n.attribute().name());
    const pugi::xml_node n = p->n.node();
    switch (n.type()) {
    case pugi::node_null:
        return {};
    case pugi::node_document:
        return QStringLiteral("#document");
    case pugi::node_pcdata:
        return QStringLiteral("#text");
    case pugi::node_cdata:
        return QStringLiteral("#cdata-section");
    case pugi::node_comment:
        return QStringLiteral("#comment");
    default:
        return QString::fromUtf8(n.name());
    }
}

QString XmlNodo::Texto() const
{
    if (p->n.attribute()) return QString::fromUtf8(p->n.attribute().value());
    const pugi::xml_node n = p->n.node();
    if (n.type() == pugi::node_element || n.type() == pugi::node_document) {
        std::string texto;
        ConcatenaTexto(n, texto);
        return QString::fromStdString(texto);
    }
    return QString::fromUtf8(n.value());
}

void XmlNodo::FijaTexto(const QString& texto)
{
    const std::string valor = texto.toStdString();
    if (pugi::xml_attribute a = p->n.attribute()) {
        a.set_value(valor.c_str());
        return;
    }
    pugi::xml_node n = p->n.node();
    if (n.type() == pugi::node_element) {
        // The element's whole content becomes this one text, as when reading it back.
        while (n.first_child())
            n.remove_child(n.first_child());
        if (!valor.empty()) n.append_child(pugi::node_pcdata).set_value(valor.c_str());
    } else if (n.type() != pugi::node_null && n.type() != pugi::node_document) {
        n.set_value(valor.c_str());
    }
}

XmlNodo XmlNodo::SeleccionaNodo(const QString& ruta) const
{
    return Selecciona(p->n, ruta);
}

std::vector<XmlNodo> XmlNodo::SeleccionaNodos(const QString& ruta) const
{
    return SeleccionaVarios(p->n, ruta);
}

XmlNodo XmlNodo::AnadeHijo(const XmlNodo& hijo)
{
    pugi::xml_node padre = p->n.node();
    if (p->n.attribute() || !padre || !hijo) return {};
    if (const pugi::xml_attribute a = hijo.p->n.attribute()) {
        const pugi::xml_attribute copia = padre.append_copy(a);
        return copia ? NodoDe(pugi::xpath_node(copia, padre)) : XmlNodo();
    }
    const pugi::xml_node origen = hijo.p->n.node();
    if (origen.type() == pugi::node_document) {
        // A parsed fragment given as its document: its root element is the child.
        for (const pugi::xml_node h : origen.children())
            if (h.type() == pugi::node_element) return NodoDe(pugi::xpath_node(padre.append_copy(h)));
        return {};
    }
    return NodoDe(pugi::xpath_node(padre.append_copy(origen)));
}

XmlNodo XmlNodo::AnadeElemento(const QString& nombre)
{
    pugi::xml_node padre = p->n.node();
    if (p->n.attribute() || !padre) return {};
    return NodoDe(pugi::xpath_node(padre.append_child(nombre.toStdString().c_str())));
}

bool XmlNodo::QuitaHijo(const XmlNodo& hijo)
{
    pugi::xml_node padre = p->n.node();
    if (p->n.attribute() || !padre || !hijo) return false;
    if (const pugi::xml_attribute a = hijo.p->n.attribute())
        return hijo.p->n.parent() == padre && padre.remove_attribute(a);
    const pugi::xml_node n = hijo.p->n.node();
    return n.parent() == padre && padre.remove_child(n);
}

std::vector<XmlNodo> XmlNodo::Hijos() const
{
    std::vector<XmlNodo> hijos;
    if (p->n.attribute()) return hijos;
    for (const pugi::xml_node h : p->n.node().children())
        if (h.type() == pugi::node_element) hijos.push_back(NodoDe(pugi::xpath_node(h)));
    return hijos;
}

std::vector<XmlNodo> XmlNodo::Nodos() const
{
    std::vector<XmlNodo> nodos;
    if (p->n.attribute()) return nodos;
    for (const pugi::xml_node h : p->n.node().children())
        nodos.push_back(NodoDe(pugi::xpath_node(h)));
    return nodos;
}

std::vector<XmlNodo> XmlNodo::Atributos() const
{
    std::vector<XmlNodo> atributos;
    if (p->n.attribute()) return atributos;
    const pugi::xml_node n = p->n.node();
    for (const pugi::xml_attribute a : n.attributes())
        atributos.push_back(NodoDe(pugi::xpath_node(a, n)));
    return atributos;
}

bool XmlNodo::TieneAtributos() const
{
    return !p->n.attribute() && p->n.node().first_attribute();
}

bool XmlNodo::SoloTexto() const
{
    const pugi::xml_node n = p->n.node();
    if (p->n.attribute() || n.type() != pugi::node_element || n.first_attribute()) return false;
    for (const pugi::xml_node h : n.children())
        if (h.type() != pugi::node_pcdata && h.type() != pugi::node_cdata) return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// XmlDocumento

XmlDocumento::XmlDocumento() : p(std::make_unique<Impl>()) {}
XmlDocumento::~XmlDocumento() = default;

namespace {

// What Carga does, free to throw.
// Parses a file's bytes into `doc`; the reason when they do not make a document. Everything is
// turned into UTF-8 here and parsed as such: the bytes say which encoding they are in by a
// byte-order mark, by UTF-16's zero bytes, or by the declaration.
QString AnalizaBytes(pugi::xml_document& doc, const QByteArray& bytes)
{
    QByteArray utf8;
    QString fallo;
    auto decodifica = [&](QStringConverter::Encoding codificacion, const QByteArray& datos) {
        QStringDecoder decodificador(codificacion, QStringConverter::Flag::Stateless);
        const QString texto = decodificador.decode(datos);
        if (decodificador.hasError())
            fallo = QStringLiteral("contiene bytes que no son %1")
                        .arg(codificacion == QStringConverter::Utf8 ? QStringLiteral("UTF-8")
                                                                    : QStringLiteral("UTF-16"));
        utf8 = texto.toUtf8();
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        decodifica(QStringConverter::Utf8, bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        decodifica(QStringConverter::Utf16, bytes); // the decoder reads the mark
    } else if (bytes.startsWith(QByteArray("<\0", 2))) {
        decodifica(QStringConverter::Utf16LE, bytes);
    } else if (bytes.startsWith(QByteArray("\0<", 2))) {
        decodifica(QStringConverter::Utf16BE, bytes);
    } else {
        const QString declarado = EncodingDeclarado(bytes);
        switch (CodificacionDeNombre(declarado)) {
        case Codificacion::Latin1:
            utf8 = QString::fromLatin1(bytes).toUtf8();
            break;
        case Codificacion::Windows1252:
            utf8 = pagina_codigo::DesdeWindows1252(bytes).toUtf8();
            break;
        case Codificacion::NoAdmitida:
            fallo = QStringLiteral("declara una codificación no admitida (%1)").arg(declarado);
            break;
        default:
            decodifica(QStringConverter::Utf8, bytes);
            break;
        }
    }
    if (fallo.isEmpty()) fallo = Analiza(doc, utf8);
    return fallo;
}

// Parses bytes read from a file; false with the reason on failure.
bool CargaBytesDe(XmlDocumento::Impl* p, const QByteArray& bytes)
{
    p->doc.reset();
    p->error.clear();
    p->motivo.clear();
    const QString fallo = AnalizaBytes(p->doc, bytes);
    if (!fallo.isEmpty()) {
        p->motivo = QStringLiteral("no es un XML válido: ") + fallo;
        p->error = QStringLiteral("El texto no es un XML válido: %1").arg(fallo);
        return false;
    }
    return true;
}

bool CargaFichero(XmlDocumento::Impl* p, const QString& ruta)
{
    p->doc.reset();
    p->error.clear();
    p->motivo.clear();
    QByteArray bytes;
    QString motivo;
    switch (LeeFicheroRegular(ruta, bytes, &motivo)) {
    case FalloLectura::Ninguno:
        break;
    case FalloLectura::NoExiste:
        p->motivo = QStringLiteral("no existe");
        p->error = QStringLiteral("No existe el fichero «%1»").arg(ruta);
        return false;
    default:
        p->motivo = QStringLiteral("no se puede leer: ") + motivo;
        p->error = QStringLiteral("No se puede leer el fichero «%1»: %2").arg(ruta, motivo);
        return false;
    }

    const QString fallo = AnalizaBytes(p->doc, bytes);
    if (!fallo.isEmpty()) {
        p->motivo = QStringLiteral("no es un XML válido: ") + fallo;
        p->error = QStringLiteral("El fichero «%1» no es un XML válido: %2").arg(ruta, fallo);
        return false;
    }
    return true;
}

bool CargaTextoDe(XmlDocumento::Impl* p, const QString& texto)
{
    p->error.clear();
    p->motivo.clear();
    const QString fallo = Analiza(p->doc, texto.toUtf8());
    if (!fallo.isEmpty()) {
        p->motivo = QStringLiteral("no es un XML válido: ") + fallo;
        p->error = QStringLiteral("El texto no es un XML válido: %1").arg(fallo);
        return false;
    }
    return true;
}

// Runs a load; whatever it throws (memory running out on a huge or hostile text above all) becomes
// its failure, with the document left empty.
template <typename Carga> bool CargaSegura(XmlDocumento::Impl* p, const QString& que, Carga&& carga)
{
    try {
        return carga();
    } catch (const std::bad_alloc&) {
        p->motivo = QStringLiteral("no hay memoria bastante para leerlo");
    } catch (const Fallo& f) {
        p->motivo = f.Descripcion();
    } catch (const std::exception& e) {
        p->motivo = QString::fromLocal8Bit(e.what());
    }
    p->doc.reset();
    p->error = QStringLiteral("No se puede leer %1: %2").arg(que, p->motivo);
    return false;
}

} // namespace

bool XmlDocumento::Carga(const QString& ruta)
{
    return CargaSegura(p.get(), QStringLiteral("el fichero «%1»").arg(ruta),
                       [&] { return CargaFichero(p.get(), ruta); });
}

bool XmlDocumento::CargaBytes(const QByteArray& bytes)
{
    return CargaSegura(p.get(), QStringLiteral("el texto XML"), [&] { return CargaBytesDe(p.get(), bytes); });
}

bool XmlDocumento::CargaTexto(const QString& texto)
{
    return CargaSegura(p.get(), QStringLiteral("el texto XML"), [&] { return CargaTextoDe(p.get(), texto); });
}

bool XmlDocumento::Guarda(const QString& ruta) const
{
    p->error.clear();
    p->motivo.clear();
    // The bytes follow the document's own declaration, so that a reader is told the truth.
    QString declarado;
    for (const pugi::xml_node n : p->doc.children())
        if (n.type() == pugi::node_declaration)
            declarado = QString::fromUtf8(n.attribute("encoding").value());

    const QString texto = TextoDe(p->doc);
    QByteArray bytes;
    switch (CodificacionDeNombre(declarado)) {
    case Codificacion::Utf8:
        bytes = texto.toUtf8();
        break;
    case Codificacion::Latin1:
        bytes = AUnByte(texto, false);
        break;
    case Codificacion::Windows1252:
        bytes = AUnByte(texto, true);
        break;
    case Codificacion::Utf16: {
        QStringEncoder codificador(QStringConverter::Utf16, QStringConverter::Flag::WriteBom);
        bytes = codificador.encode(texto);
        break;
    }
    case Codificacion::NoAdmitida:
        p->motivo = QStringLiteral("la codificación declarada (%1) no se admite").arg(declarado);
        p->error =
            QStringLiteral("No se puede guardar «%1» en la codificación declarada (%2)").arg(ruta, declarado);
        return false;
    }

    // Never a file that would not read back: a character the declared encoding lacks, in a name
    // where no reference can stand for it, would make it unreadable for good.
    {
        pugi::xml_document prueba;
        if (const QString fallo = AnalizaBytes(prueba, bytes); !fallo.isEmpty()) {
            p->motivo = QStringLiteral("no se podría volver a leer: ") + fallo;
            p->error = QStringLiteral("No se guarda «%1»: no se podría volver a leer (%2)").arg(ruta, fallo);
            return false;
        }
    }
    // Written aside and renamed, so a failed save never leaves a half-written file behind.
    QString error;
    if (!GuardaFicheroSeguro(ruta, bytes, &error)) {
        p->error = error;
        p->motivo = error.section(QLatin1Char('\n'), 2);
        return false;
    }
    return true;
}

QString XmlDocumento::Error() const
{
    return p->error;
}

QString XmlDocumento::Motivo() const
{
    return p->motivo;
}

QString XmlDocumento::Texto() const
{
    return TextoDe(p->doc);
}

XmlNodo XmlDocumento::Raiz() const
{
    const pugi::xml_node raiz = p->doc.document_element();
    return raiz ? NodoDe(pugi::xpath_node(raiz)) : XmlNodo();
}

XmlNodo XmlDocumento::Documento() const
{
    return NodoDe(pugi::xpath_node(p->doc));
}

XmlNodo XmlDocumento::SeleccionaNodo(const QString& ruta) const
{
    return Selecciona(pugi::xpath_node(p->doc), ruta);
}

std::vector<XmlNodo> XmlDocumento::SeleccionaNodos(const QString& ruta) const
{
    return SeleccionaVarios(pugi::xpath_node(p->doc), ruta);
}

QString XmlDocumento::RutaXPath(const QString& ruta)
{
    QString salida;
    salida.reserve(ruta.size() + 4);
    QChar comilla; // the quote that opened the literal being copied, or null outside one
    for (qsizetype i = 0; i < ruta.size(); ++i) {
        const QChar c = ruta[i];
        if (!comilla.isNull()) {
            if (c == comilla) comilla = QChar();
            salida += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            comilla = c;
            salida += c;
            continue;
        }
        if (c == '[') {
            // A predicate that is only a number is a position, counted from 0 by the callers.
            const qsizetype cierre = ruta.indexOf(']', i + 1);
            if (cierre > i) {
                const QString dentro = ruta.mid(i + 1, cierre - i - 1).trimmed();
                bool esNumero = !dentro.isEmpty();
                for (const QChar d : dentro)
                    esNumero = esNumero && d >= '0' && d <= '9';
                bool valido = false;
                const qulonglong posicion = dentro.toULongLong(&valido);
                if (esNumero && valido && posicion < std::numeric_limits<qulonglong>::max()) {
                    salida += '[' + QString::number(posicion + 1) + ']';
                    i = cierre;
                    continue;
                }
            }
        }
        salida += c;
    }
    return salida;
}

} // namespace marbel
