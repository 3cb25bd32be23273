/*
 * Converts between a word-processing document packed as an Office Open XML ZIP and the in-memory
 * Documento model, in both directions. Reading starts in DocumentoOoxml::Lee, which hands the
 * bytes to ZipLectura and lets a Lector find the main part through the package relationships, load
 * that part's relationships and styles, and then walk the body into paragraphs, tables, form
 * fields, bookmarks and pictures. Every piece is counted against the DocumentoOoxml limits, and a
 * breach throws Rechazo, which Lee turns into the error text while the caller's document stays as
 * it was. Writing starts in Escribe: a Compositor builds the main part with pugixml, then the
 * content types, relationships, styles, custom properties and media parts, and ComponeZip packs
 * them. Reader and writer share conventions, such as Word's blank form result and bookmarks that
 * carry a field's name, so a document survives a write followed by a read.
 */
#include "DocumentoOoxml.h"

#include <QBuffer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <utility>
#include <zip.h>

#include "Fallo.h"

namespace marbel {

using namespace documento;

namespace {

// The namespaces that the written parts declare. The reader never checks them, because it matches
// elements and attributes by local name only (see Local).
const char* const NsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const NsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const NsWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const char* const NsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char* const NsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
const char* const NsRelPaquete = "http://schemas.openxmlformats.org/package/2006/relationships";
// The relationship type that marks the main part in "_rels/.rels". PartePrincipal searches for it
// when reading, and RelacionesPaquete writes it as rId1.
const char* const RelDocumento =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const char* const RelEstilos = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char* const RelImagen = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// Word's result of a text form field nobody filled: five en spaces.
const QString ResultadoVacioWord(5, QChar(0x2002));

// DrawingML sizes are in EMUs, 12700 to a point: an inch of 914400 EMU comes to 72 pt.
constexpr double PuntosPorEmu = 1.0 / 12700.0;

// Twips are twentieths of a point: a page width of 11906 twips reads as 595.3 pt.
double DeTwips(double twips)
{
    return twips / 20.0;
}
// The reverse of DeTwips, rounded to the nearest whole twip: 595.3 pt is written as 11906.
long ATwips(double puntos)
{
    return std::lround(puntos * 20.0);
}

// Strings from pugixml and libzip are taken as UTF-8. S turns a QString into a UTF-8 std::string
// to pass back to them.
QString Q(const char* s)
{
    return QString::fromUtf8(s);
}
std::string S(const QString& s)
{
    return s.toStdString();
}

// Why reading stops: thrown from wherever the reader finds it, caught at its entry point.
struct Rechazo
{
    // The Spanish message that DocumentoOoxml::Lee hands to its caller as the error, unchanged.
    QString motivo;
};

// A byte count for messages, always rounded up: 1500 bytes gives "2 KB", 1048576 gives "1 MB" and
// 1048577 gives "2 MB".
QString Megas(qint64 bytes)
{
    if (bytes < (1 << 20)) return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
    return QStringLiteral("%1 MB").arg((bytes + (1 << 20) - 1) >> 20);
}

// --- ZIP ----------------------------------------------------------------------------------------

// The package, read part by part. Each part is inflated in pieces up to its limits (its own size,
// the total so far, the ratio to its compressed size), whatever sizes the ZIP declares.
class ZipLectura
{
public:
    // The libzip source is built over the caller's bytes without taking ownership, so those bytes
    // must outlive this object. In DocumentoOoxml::Lee, `paquete` does. On failure the libzip
    // error text goes to `error`.
    bool Abre(const QByteArray& bytes, QString* error)
    {
        zip_error_t ze;
        zip_error_init(&ze);
        zip_source_t* fuente =
            zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &ze);
        if (fuente) {
            m_zip = zip_open_from_source(fuente, ZIP_RDONLY, &ze);
            // The archive did not open, so it never took ownership of the source, and the source
            // is freed here.
            if (!m_zip) zip_source_free(fuente);
        }
        if (!m_zip && error) *error = Q(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return m_zip != nullptr;
    }
    // The archive is only read, so it is discarded rather than closed, and nothing is written
    // back.
    ~ZipLectura()
    {
        if (m_zip) zip_discard(m_zip);
    }
    ZipLectura() = default;
    ZipLectura(const ZipLectura&) = delete;
    ZipLectura& operator=(const ZipLectura&) = delete;

    // The part's bytes; false when there is no such part. A part that breaks a limit or cannot be
    // inflated throws Rechazo.
    bool Lee(const QString& nombre, QByteArray& datos)
    {
        // Names match without regard to case, so a request for "word/document.xml" also finds
        // "Word/Document.xml".
        const zip_int64_t i = zip_name_locate(m_zip, S(nombre).c_str(), ZIP_FL_NOCASE);
        if (i < 0) return false;
        const auto danada = [&](const QString& porque) {
            return Rechazo{QStringLiteral("La parte «%1» del paquete está dañada: %2").arg(nombre, porque)};
        };
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0) throw danada(Q(zip_strerror(m_zip)));
        const auto grande = [&](const QString& cuanto) {
            return Rechazo{QStringLiteral("La parte «%1» del paquete %2").arg(nombre, cuanto)};
        };
        // The declared size is checked before any inflating, so a part that admits to being too
        // large is refused at once. The shown size is capped at 2^62 so that converting it to
        // qint64 cannot overflow.
        if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(DocumentoOoxml::TamanoMaximoParte))
            throw grande(QStringLiteral("declara %1 sin comprimir, más de los %2 que se admiten por parte")
                             .arg(Megas(qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(1) << 62))),
                                  Megas(DocumentoOoxml::TamanoMaximoParte)));
        // The most it may inflate to, and which limit that is.
        qint64 tope = DocumentoOoxml::TamanoMaximoParte;
        QString limite = QStringLiteral("pasa de los %1 que se admiten por parte").arg(Megas(tope));
        // The part may inflate only to the tightest of three limits: the per-part size, what is
        // left of the package total after earlier parts, and the ratio to its compressed size.
        // `limite` holds the message for whichever limit wins.
        const qint64 resto = DocumentoOoxml::TamanoMaximoTotal - m_total;
        if (resto < tope) {
            tope = resto;
            limite = QStringLiteral("hace que el paquete pase de los %1 que se admiten en total")
                         .arg(Megas(DocumentoOoxml::TamanoMaximoTotal));
        }
        // The compressed size is capped at 2^40 so that multiplying it by ProporcionMaxima stays
        // within qint64. When the ZIP does not give it, it counts as 0 and only the 1 MB floor
        // below applies.
        const qint64 comprimido = (st.valid & ZIP_STAT_COMP_SIZE)
                                      ? qint64(std::min<zip_uint64_t>(st.comp_size, zip_uint64_t(1) << 40))
                                      : 0;
        // The ratio limit never drops below 1 MB, so a small XML part that compresses very well is
        // not refused. A part of 2 KB compressed may still inflate to 1 MB, whatever the ratio
        // gives.
        const qint64 porProporcion = std::max(qint64(1) << 20, comprimido * DocumentoOoxml::ProporcionMaxima);
        if (porProporcion < tope) {
            tope = porProporcion;
            limite = QStringLiteral("se infla más de %1 veces su tamaño comprimido (%2)")
                         .arg(DocumentoOoxml::ProporcionMaxima)
                         .arg(Megas(comprimido));
        }

        zip_file_t* f = zip_fopen_index(m_zip, zip_uint64_t(i), 0);
        if (!f) throw danada(Q(zip_strerror(m_zip)));
        datos.clear();
        // Inflating in 64 KB pieces lets the loop stop as soon as `tope` is passed, even when the
        // ZIP declares a smaller size.
        char trozo[64 * 1024];
        for (;;) {
            const zip_int64_t n = zip_fread(f, trozo, sizeof trozo);
            if (n < 0) {
                const QString porque = Q(zip_error_strerror(zip_file_get_error(f)));
                zip_fclose(f);
                throw danada(porque);
            }
            if (n == 0) break;
            // The check comes before appending, so `datos` never grows past `tope`. It is emptied
            // before the throw, so no partial content is left behind.
            if (datos.size() + n > tope) {
                zip_fclose(f);
                datos.clear();
                throw grande(limite);
            }
            datos.append(trozo, qsizetype(n));
        }
        zip_fclose(f);
        // Once the whole part has been read, its real length must equal the declared one. This
        // catches an entry whose header and data disagree.
        if ((st.valid & ZIP_STAT_SIZE) && zip_uint64_t(datos.size()) != st.size)
            throw danada(QStringLiteral("declara %1 bytes y tiene %2").arg(st.size).arg(datos.size()));
        // Only parts that were read whole count toward the package total, which sets the remaining
        // budget at the next call. A part read twice counts twice, which is why ImagenDe keeps
        // each picture it has read.
        m_total += datos.size();
        return true;
    }

private:
    zip_t* m_zip = nullptr;
    qint64 m_total = 0; // bytes inflated so far
};

// One part to pack, under its name inside the package. The writer sets `comprimir` to false for
// media parts, which are stored without deflate.
struct Parte
{
    QString nombre;
    QByteArray datos;
    bool comprimir = true;
};

// Packs the parts into a ZIP held in memory. It creates an empty buffer source, opens an archive
// over it, adds each part, and closes the archive, which writes the ZIP into the buffer. It then
// copies the buffer into `salida`. Every failure path fills `error` through falla and returns
// false.
bool ComponeZip(const std::vector<Parte>& partes, QByteArray& salida, QString* error)
{
    zip_error_t ze;
    zip_error_init(&ze);
    const auto falla = [&](const QString& motivo) {
        if (error) *error = QStringLiteral("No se ha podido componer el documento: %1").arg(motivo);
        zip_error_fini(&ze);
        return false;
    };
    zip_source_t* destino = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!destino) return falla(Q(zip_error_strerror(&ze)));
    zip_t* zip = zip_open_from_source(destino, ZIP_TRUNCATE, &ze);
    if (!zip) {
        zip_source_free(destino);
        return falla(Q(zip_error_strerror(&ze)));
    }
    // The ZIP is written into `destino` by zip_close, which would also free it.
    zip_source_keep(destino);
    for (const Parte& p : partes) {
        // zip_source_buffer does not copy: `partes` outlives zip_close.
        zip_source_t* s = zip_source_buffer(zip, p.datos.constData(), zip_uint64_t(p.datos.size()), 0);
        // If the source could not be made, the index is set to -1 so that the add-failure path
        // below handles both cases.
        const zip_int64_t i = s ? zip_file_add(zip, S(p.nombre).c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0) {
            const QString motivo = Q(zip_strerror(zip));
            // A source that was not added is still owned here, so it is freed along with the
            // archive and the kept destination.
            if (s) zip_source_free(s);
            zip_discard(zip);
            zip_source_free(destino);
            return falla(motivo);
        }
        zip_set_file_compression(zip, zip_uint64_t(i), p.comprimir ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    // If close fails, the archive is still open and still owns its sources, so it is discarded and
    // the kept destination is released.
    if (zip_close(zip) != 0) {
        const QString motivo = Q(zip_strerror(zip));
        zip_discard(zip);
        zip_source_free(destino);
        return falla(motivo);
    }
    // Reading back: open the buffer, seek to the end to learn the length, seek back to the start,
    // and read it all. `bien` turns false if any step comes up short.
    bool bien = zip_source_open(destino) == 0;
    if (bien) {
        zip_source_seek(destino, 0, SEEK_END);
        const zip_int64_t largo = zip_source_tell(destino);
        zip_source_seek(destino, 0, SEEK_SET);
        salida.resize(qsizetype(largo));
        bien = largo >= 0 && zip_source_read(destino, salida.data(), zip_uint64_t(largo)) == largo;
        zip_source_close(destino);
    }
    // Releases the reference taken by zip_source_keep, which frees the buffer whether or not
    // reading back succeeded.
    zip_source_free(destino);
    if (!bien) return falla(QStringLiteral("no se pudo leer el paquete compuesto"));
    zip_error_fini(&ze);
    return true;
}

// --- XML helpers --------------------------------------------------------------------------------

// Word-processing parts nearly always use the prefix "w:", but nothing obliges them to: names are
// compared without their prefix.
const char* Local(const char* nombre)
{
    // Strips everything up to the first colon: "w:p" gives "p", "p" stays "p", and "x:y:z" gives
    // "y:z".
    const char* dos = std::strchr(nombre, ':');
    return dos ? dos + 1 : nombre;
}
bool Es(const pugi::xml_node& n, const char* local)
{
    // Only elements can match. Text, comment and declaration nodes never do, whatever their name.
    return n.type() == pugi::node_element && std::strcmp(Local(n.name()), local) == 0;
}
pugi::xml_node Hijo(const pugi::xml_node& n, const char* local)
{
    // Looks only at direct children. It returns a null node when there is none, and pugixml's null
    // nodes answer every query with another null, so chains such as Hijo(Hijo(a, "x"), "y") stay
    // harmless when "x" is missing.
    for (pugi::xml_node h = n.first_child(); h; h = h.next_sibling())
        if (Es(h, local)) return h;
    return {};
}
// The first element of that name below `n`, in document order. Walked without recursion: the
// depth of a document must not decide whether the stack holds.
pugi::xml_node Descendiente(const pugi::xml_node& n, const char* local)
{
    pugi::xml_node h = n.first_child();
    while (h) {
        if (Es(h, local)) return h;
        if (h.first_child()) {
            h = h.first_child();
            continue;
        }
        // No child: climb until an ancestor has a next sibling. Reaching `n` again means the whole
        // subtree has been walked.
        while (h != n && !h.next_sibling())
            h = h.parent();
        if (h == n) break;
        h = h.next_sibling();
    }
    return {};
}
pugi::xml_attribute Atributo(const pugi::xml_node& n, const char* local)
{
    // Matches by local name too, so "w:val" and "val" are both found as "val".
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(Local(a.name()), local) == 0) return a;
    return {};
}
QString Valor(const pugi::xml_node& n, const char* local = "val")
{
    return Q(Atributo(n, local).value());
}
// An on/off property: present without a value means on.
bool Activo(const pugi::xml_node& n)
{
    if (!n) return false;
    const pugi::xml_attribute a = Atributo(n, "val");
    if (!a) return true;
    const QString v = Q(a.value()).toLower();
    // Only "0", "false", "off" and "none" (in any case) mean off. Any other value, such as "1",
    // "true" or an unknown word, means on.
    return !(v == "0" || v == "false" || v == "off" || v == "none");
}

// The characters XML 1.0 admits: anything else (a stray control character in a typed value) would
// make the part unreadable, so it is left out.
bool AdmitidoEnXml(char16_t c)
{
    // Admits tab, line feed, carriage return and every code unit from space upward except U+FFFE
    // and U+FFFF. A U+0001 or U+001B typed into a field is therefore dropped from the written
    // part.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

// Collects pugixml's output into one string, which Serializa then turns into the part's bytes.
class Escritor : public pugi::xml_writer
{
public:
    std::string texto;
    void write(const void* datos, size_t largo) override
    {
        texto.append(static_cast<const char*>(datos), largo);
    }
};

// The output is raw, with no indentation, so no whitespace is added inside runs. pugixml's own
// declaration is left out and replaced by one that also says standalone="yes", followed by CRLF.
QByteArray Serializa(const pugi::xml_document& doc)
{
    Escritor e;
    doc.save(e, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n") +
           QByteArray::fromStdString(e.texto);
}

// --- Reading ------------------------------------------------------------------------------------

// Parses a part in place (its bytes must outlive `dom`). Markup is counted before parsing, since
// each element costs the parsed tree some 64 bytes whatever its size in the file.
pugi::xml_parse_result AnalizaParte(pugi::xml_document& dom, QByteArray& xml, const QString& parte,
                                    unsigned opciones = pugi::parse_default)
{
    // Counting '<' overcounts elements, since closing tags and comments count as well. A part is
    // therefore refused if its markup could hold more than ElementosXmlMaximos elements, before
    // any parse tree is built.
    if (xml.count('<') > DocumentoOoxml::ElementosXmlMaximos)
        throw Rechazo{QStringLiteral("La parte «%1» del paquete tiene más de %2 elementos XML")
                          .arg(parte)
                          .arg(DocumentoOoxml::ElementosXmlMaximos)};
    // The parse works inside the bytes and changes them, which is why `xml` is not const and must
    // outlive `dom`.
    const pugi::xml_parse_result r = dom.load_buffer_inplace(xml.data(), size_t(xml.size()), opciones);
    // Running out of memory becomes std::bad_alloc, which Lee reports as such. Every other parse
    // failure is returned for the caller to judge, and some callers simply skip a part that will
    // not parse.
    if (r.status == pugi::status_out_of_memory) throw std::bad_alloc();
    return r;
}

// A length read from the file: what is not a finite number counts as 0, and none goes past
// `maximo`.
double Acota(double valor, double maximo)
{
    return std::isfinite(valor) ? std::clamp(valor, -maximo, maximo) : 0.0;
}

Formato LeeFormato(const pugi::xml_node& rPr, const Formato& base)
{
    // Starts from `base` and overrides only what the run properties set: bold, size and font.
    // Everything else keeps the base value.
    Formato f = base;
    if (!rPr) return f;
    if (pugi::xml_node b = Hijo(rPr, "b")) f.negrita = Activo(b);
    if (pugi::xml_node sz = Hijo(rPr, "sz")) {
        bool ok = false;
        // Sizes are stored in half points: w:sz 24 gives 12 pt. The size is capped at LetraMaxima,
        // and a value that is not positive or not a number leaves the base size as it was.
        const double medios = Valor(sz).toDouble(&ok);
        if (ok && medios > 0 && std::isfinite(medios))
            f.tamano = std::min(medios / 2.0, DocumentoOoxml::LetraMaxima);
    }
    if (pugi::xml_node fuentes = Hijo(rPr, "rFonts")) {
        // The ASCII font is preferred and hAnsi is the fallback. If neither is set, the base font
        // stays.
        QString nombre = Valor(fuentes, "ascii");
        if (nombre.isEmpty()) nombre = Valor(fuentes, "hAnsi");
        // No font has a name of hundreds of characters; each run would carry its copy.
        if (!nombre.isEmpty() && nombre.size() <= 256) f.fuente = nombre;
    }
    return f;
}

Alineacion LeeAlineacion(const QString& v)
{
    // "left", "start", an empty value and any unknown value all fall through to Izquierda.
    if (v == "center") return Alineacion::Centro;
    if (v == "right" || v == "end") return Alineacion::Derecha;
    if (v == "both" || v == "distribute" || v == "justify") return Alineacion::Justificada;
    return Alineacion::Izquierda;
}

// Holds everything one read needs: the package, the model being filled, the relationships and
// styles of the main part, bookmark bookkeeping and the running totals checked against the limits.
// One Lector serves one document.
class Lector
{
public:
    Lector(ZipLectura& zip, Documento& doc) : m_zip(zip), m_doc(doc) {}

    // Throws Rechazo when the package breaks a limit.
    bool Lee(QString* error)
    {
        // The parts are loaded in a set order. The folder of the main part comes first, because
        // relationships and styles are found relative to it. Styles are read before the body
        // because they set m_doc.predeterminado and the table styles with borders. Relationships
        // are needed before LeeDibujo can find pictures.
        const QString principal = PartePrincipal();
        QByteArray xml;
        if (!m_zip.Lee(principal, xml)) {
            if (error)
                *error = QStringLiteral("El paquete no tiene la parte principal de un documento de texto");
            return false;
        }
        // The main part's folder, with its trailing slash: "word/document.xml" gives "word/", and
        // a main part at the root gives "".
        m_carpeta = principal.left(principal.lastIndexOf('/') + 1);
        // For "word/document.xml" this reads "word/_rels/document.xml.rels". Relationships that
        // are missing or will not parse leave the map empty, and pictures are then skipped.
        LeeRelaciones(m_carpeta + "_rels/" + principal.mid(m_carpeta.size()) + ".rels");
        LeeEstilos();

        pugi::xml_document dom;
        const pugi::xml_parse_result r =
            AnalizaParte(dom, xml, principal, pugi::parse_default | pugi::parse_ws_pcdata);
        if (!r) {
            if (error)
                *error = QStringLiteral("El XML del documento no es válido: %1").arg(Q(r.description()));
            return false;
        }
        pugi::xml_node cuerpo = Hijo(dom.document_element(), "body");
        if (!Es(dom.document_element(), "document") || !cuerpo) {
            if (error) *error = QStringLiteral("La parte principal no es un documento de texto");
            return false;
        }
        LeeBloques(cuerpo, m_doc.cuerpo);
        // The model's body always ends with a paragraph. An empty body gets one, and so does a
        // body that ends with a table. Bookmark ends still waiting are attached to that paragraph.
        if (m_doc.cuerpo.empty() || m_doc.cuerpo.back().EsTabla()) m_doc.cuerpo.emplace_back(NuevoParrafo());
        // Bookmark ends after the last paragraph belong to it.
        for (Tramo& t : m_pendientes)
            m_doc.cuerpo.back().parrafo.tramos.push_back(std::move(t));
        m_pendientes.clear();
        // Page size and margins come only from the sectPr that is a direct child of the body.
        // Section properties inside paragraphs are ignored.
        if (pugi::xml_node sect = Hijo(cuerpo, "sectPr")) LeeSeccion(sect);
        LeePropiedades();
        return true;
    }

    // The custom properties, when the package has them; a part that does not parse adds none.
    void LeePropiedades()
    {
        QByteArray xml;
        // A missing part adds nothing. The part still goes through AnalizaParte, so it can still
        // throw on the element limit.
        if (!m_zip.Lee("docProps/custom.xml", xml)) return;
        pugi::xml_document dom;
        if (!AnalizaParte(dom, xml, QStringLiteral("docProps/custom.xml"))) return;
        for (pugi::xml_node p = dom.document_element().first_child(); p; p = p.next_sibling()) {
            if (!Es(p, "property")) continue;
            const QString nombre = Q(p.attribute("name").value());
            // Properties without a name are skipped. The value is the text of the property's first
            // child element (such as vt:lpwstr), and a repeated name is appended again, not
            // merged.
            if (!nombre.isEmpty()) m_doc.propiedades.emplace_back(nombre, Q(p.first_child().child_value()));
        }
    }

private:
    ZipLectura& m_zip;
    Documento& m_doc;
    // The main part's folder with its trailing slash. Resuelve puts relative targets on top of it.
    QString m_carpeta;
    QHash<QString, QString> m_relaciones; // id -> part name
    // The style ids of table styles whose own borders are visible. A table without its own
    // tblBorders takes its borders from here.
    QSet<QString> m_estilosConBordes;
    std::map<QString, QString> m_marcadores; // bookmark id -> name ("" for those skipped)
    std::vector<Tramo> m_pendientes;         // bookmark ends met between blocks
    QHash<QString, int> m_imagenes;          // media part -> index in m_doc.imagenes (-1: unusable)
    // What has been read so far, against the limits.
    int m_nivel = 0;         // containers and tables around what is being read
    int m_tablas = 0;        // tables around it
    int m_columnasTabla = 0; // widest row so far of the table being read
    // Running totals for the whole document, never reset during a read. m_celdas holds rows times
    // grid columns of the tables already finished.
    qint64 m_piezas = 0, m_caracteres = 0, m_celdas = 0, m_pixeles = 0;

    // One more level of nesting for as long as it lives.
    class Nivel
    {
    public:
        // Raises the nesting count, or undoes the increase and throws when it passes
        // AnidamientoMaximo. The undo is needed because a constructor that throws never runs its
        // destructor.
        explicit Nivel(Lector& l) : m_l(l)
        {
            if (++m_l.m_nivel > DocumentoOoxml::AnidamientoMaximo) {
                --m_l.m_nivel;
                throw Rechazo{QStringLiteral("El documento está anidado a más de %1 niveles (tablas, "
                                             "controles de contenido y otros elementos unos dentro de otros)")
                                  .arg(DocumentoOoxml::AnidamientoMaximo)};
            }
        }
        ~Nivel() { --m_l.m_nivel; }
        Nivel(const Nivel&) = delete;
        Nivel& operator=(const Nivel&) = delete;

    private:
        Lector& m_l;
    };

    // A new paragraph, cell, run, field or bookmark end in the model.
    void CuentaPieza()
    {
        // The count is raised before the piece is added, so PiezasMaximas pieces are allowed and
        // the next one throws.
        if (++m_piezas > DocumentoOoxml::PiezasMaximas)
            throw Rechazo{
                QStringLiteral("El documento tiene más de %1 párrafos, celdas, campos y tramos de texto")
                    .arg(DocumentoOoxml::PiezasMaximas)};
    }
    void CuentaCaracteres(qsizetype n)
    {
        // Characters are counted in UTF-16 code units, as QString::size gives them, and the limit
        // is checked after each addition.
        m_caracteres += n;
        if (m_caracteres > DocumentoOoxml::CaracteresMaximos)
            throw Rechazo{QStringLiteral("El documento tiene más de %1 caracteres de texto")
                              .arg(DocumentoOoxml::CaracteresMaximos)};
    }

    QString PartePrincipal()
    {
        // Takes the first relationship in "_rels/.rels" whose Type is the main-document type and
        // whose Target is not empty, with leading slashes removed: "/word/document.xml" gives
        // "word/document.xml". Element names are not checked here.
        QByteArray rels;
        if (m_zip.Lee("_rels/.rels", rels)) {
            pugi::xml_document dom;
            if (AnalizaParte(dom, rels, QStringLiteral("_rels/.rels"))) {
                for (pugi::xml_node r = dom.document_element().first_child(); r; r = r.next_sibling())
                    if (Valor(r, "Type") == Q(RelDocumento)) {
                        QString destino = Valor(r, "Target");
                        while (destino.startsWith('/'))
                            destino.remove(0, 1);
                        if (!destino.isEmpty()) return destino;
                    }
            }
        }
        // The usual main part, used when "_rels/.rels" is missing, does not parse, or names none.
        return QStringLiteral("word/document.xml");
    }

    QString Resuelve(const QString& destino) const
    {
        // An absolute target is taken from the package root: "/word/media/a.png" gives
        // "word/media/a.png".
        if (destino.startsWith('/')) return destino.mid(1);
        QString ruta = m_carpeta + destino;
        // "../media/x.png" and the like.
        QStringList partes;
        // Empty segments and "." are dropped, and ".." removes the segment before it. From
        // "word/", "../media/x.png" gives "media/x.png". A ".." at the top has nothing to remove
        // and is ignored.
        for (const QString& p : ruta.split('/')) {
            if (p == "..") {
                if (!partes.isEmpty()) partes.removeLast();
            } else if (p != "." && !p.isEmpty()) {
                partes << p;
            }
        }
        return partes.join('/');
    }

    void LeeRelaciones(const QString& parte)
    {
        QByteArray rels;
        if (!m_zip.Lee(parte, rels)) return;
        pugi::xml_document dom;
        if (!AnalizaParte(dom, rels, parte)) return;
        for (pugi::xml_node r = dom.document_element().first_child(); r; r = r.next_sibling()) {
            // External targets, such as links to web addresses, are not package parts and are
            // skipped. A repeated Id replaces the earlier one.
            if (!Es(r, "Relationship") || Valor(r, "TargetMode") == "External") continue;
            m_relaciones.insert(Valor(r, "Id"), Resuelve(Valor(r, "Target")));
        }
    }

    void LeeEstilos()
    {
        QByteArray xml;
        QString parte = m_carpeta + "styles.xml";
        if (!m_zip.Lee(parte, xml)) return;
        pugi::xml_document dom;
        if (!AnalizaParte(dom, xml, parte)) return;
        const pugi::xml_node raiz = dom.document_element();
        // Layers the defaults from the base upward. First come docDefaults, then every paragraph
        // style marked as default, in file order. Example: docDefaults sz 22 gives 11 pt, then a
        // default Normal with sz 24 gives 12 pt, and 12 pt is what the document keeps.
        Formato base = m_doc.predeterminado;
        if (pugi::xml_node d = Hijo(raiz, "docDefaults"))
            base = LeeFormato(Hijo(Hijo(d, "rPrDefault"), "rPr"), base);
        for (pugi::xml_node e = raiz.first_child(); e; e = e.next_sibling()) {
            if (!Es(e, "style")) continue;
            const QString tipo = Valor(e, "type");
            const QString predeterminado = Valor(e, "default");
            if (tipo == "paragraph" &&
                (predeterminado == "1" || predeterminado == "true" || predeterminado == "on"))
                base = LeeFormato(Hijo(e, "rPr"), base);
            if (tipo == "table" && BordesVisibles(Hijo(Hijo(e, "tblPr"), "tblBorders")))
                m_estilosConBordes.insert(Valor(e, "styleId"));
        }
        // With no size set anywhere, 10 pt is used. With no font, the model's earlier default font
        // stays.
        if (base.tamano <= 0) base.tamano = 10;
        if (base.fuente.isEmpty()) base.fuente = m_doc.predeterminado.fuente;
        m_doc.predeterminado = base;
    }

    static bool BordesVisibles(const pugi::xml_node& bordes)
    {
        // True when any child element has a w:val other than empty, "nil" or "none". A top border
        // of "single" is enough, while six "nil" borders give false. A null node has no children
        // and gives false.
        for (pugi::xml_node b = bordes.first_child(); b; b = b.next_sibling()) {
            const QString v = Valor(b);
            if (b.type() == pugi::node_element && !v.isEmpty() && v != "nil" && v != "none") return true;
        }
        return false;
    }

    void LeeSeccion(const pugi::xml_node& sect)
    {
        // A page larger than word processors make, or margins that leave less than an inch of it,
        // would only make the layout cut the text into absurd numbers of pages.
        constexpr double LadoMinimo = 72;
        if (pugi::xml_node tam = Hijo(sect, "pgSz")) {
            // Each side is read in twips and clamped to LadoMaximo. A page is kept only when both
            // sides are positive, and each side is then at least 73 pt.
            const double an = Acota(DeTwips(Valor(tam, "w").toDouble()), DocumentoOoxml::LadoMaximo),
                         al = Acota(DeTwips(Valor(tam, "h").toDouble()), DocumentoOoxml::LadoMaximo);
            if (an > 0 && al > 0)
                m_doc.pagina = QSizeF(std::max(an, LadoMinimo + 1), std::max(al, LadoMinimo + 1));
        }
        const auto caben = [&](const QMarginsF& m) {
            const double ancho = m_doc.pagina.width() - m.left() - m.right(),
                         alto = m_doc.pagina.height() - m.top() - m.bottom();
            // Margins fit when the text area they leave is at least 72 pt each way and no larger
            // than the page, so margins that add up to a negative amount are refused. An A4 page
            // of 595.3 × 841.9 pt with 72 pt margins leaves 451.3 × 697.9 pt and is accepted.
            return ancho >= LadoMinimo && alto >= LadoMinimo && ancho <= m_doc.pagina.width() &&
                   alto <= m_doc.pagina.height();
        };
        if (pugi::xml_node m = Hijo(sect, "pgMar")) {
            const auto margen = [&](const char* lado) {
                return Acota(DeTwips(Valor(m, lado).toDouble()), DocumentoOoxml::LadoMaximo);
            };
            const QMarginsF margenes(margen("left"), margen("top"), margen("right"), margen("bottom"));
            if (caben(margenes)) m_doc.margenes = margenes;
        }
        // A new page size can leave the earlier margins no longer fitting. In that case the
        // margins become zero.
        if (!caben(m_doc.margenes)) m_doc.margenes = QMarginsF();
    }

    Parrafo NuevoParrafo() const { return Parrafo{}; }

    // Paragraphs and tables of a body or a cell; content controls and the like are looked through.
    void LeeBloques(const pugi::xml_node& contenedor, std::vector<Bloque>& bloques)
    {
        // Elements between blocks that are none of these, such as the body's sectPr, are skipped.
        // Bookmarks found between blocks wait in m_pendientes until the next paragraph takes them.
        for (pugi::xml_node n = contenedor.first_child(); n; n = n.next_sibling()) {
            if (Es(n, "p")) {
                CuentaPieza();
                bloques.emplace_back(LeeParrafo(n));
            } else if (Es(n, "tbl")) {
                CuentaPieza();
                bloques.emplace_back(LeeTabla(n));
            } else if (Es(n, "sdt")) {
                // A block-level content control is looked through to its sdtContent. Each wrapper
                // adds a Nivel, so deep wrapping is refused rather than exhausting the stack.
                Nivel nivel(*this);
                LeeBloques(Hijo(n, "sdtContent"), bloques);
            } else if (Es(n, "customXml") || Es(n, "ins")) {
                Nivel nivel(*this);
                LeeBloques(n, bloques);
            } else if (Es(n, "bookmarkStart") || Es(n, "bookmarkEnd")) {
                LeeMarcador(n, m_pendientes);
            }
        }
    }

    void LeeMarcador(const pugi::xml_node& n, std::vector<Tramo>& destino)
    {
        // Bookmarks are paired by id. The start records id → name, and the matching end looks the
        // name up and removes the entry, so a second end with the same id is dropped.
        const QString id = Valor(n, "id");
        Tramo t;
        if (Es(n, "bookmarkStart")) {
            const QString nombre = Valor(n, "name");
            // LibreOffice's own marks around its form fields mean nothing to anyone else.
            const bool propio = nombre.isEmpty() || nombre.startsWith(QStringLiteral("__Fieldmark__"));
            m_marcadores[id] = propio ? QString() : nombre;
            if (propio) return;
            t.tipo = Tramo::Tipo::InicioMarcador;
            t.texto = nombre;
        } else {
            auto i = m_marcadores.find(id);
            // An end whose start was never seen, or was skipped, adds nothing.
            if (i == m_marcadores.end() || i->second.isEmpty()) return;
            t.tipo = Tramo::Tipo::FinMarcador;
            t.texto = i->second;
            m_marcadores.erase(i);
        }
        CuentaPieza();
        destino.push_back(std::move(t));
    }

    struct CampoAbierto
    {
        // Set when the field carries ffData, or at its close when its instruction begins with
        // FORMTEXT or FORMCHECKBOX.
        bool formulario = false;
        // Set at the "separate" fldChar. Before it the field's code is being read, and after it
        // the field's shown result.
        bool enResultado = false;
        QString instruccion;
        CampoFormulario campo;
        Formato formato;
        bool conFormato = false;
        QStringList opciones; // drop-down fields
        // Index into `opciones` of the entry chosen, from w:result or else w:default. It stays 0
        // when neither is given.
        int elegida = 0;
    };

    struct EstadoParrafo
    {
        // The paragraph being built, together with the fields open in it, innermost last.
        Parrafo parrafo;
        std::vector<CampoAbierto> campos;
    };

    void AnadeTexto(Parrafo& p, const QString& texto, const Formato& f)
    {
        // Empty text adds nothing. Otherwise its characters are counted even when it merges into
        // the previous piece, and a new piece is counted only when a new Tramo is made.
        if (texto.isEmpty()) return;
        CuentaCaracteres(texto.size());
        // Consecutive text with the same format merges: runs "Ho" and "la" in one style become a
        // single Tramo "Hola".
        if (!p.tramos.empty() && p.tramos.back().tipo == Tramo::Tipo::Texto && p.tramos.back().formato == f) {
            p.tramos.back().texto += texto;
            return;
        }
        CuentaPieza();
        Tramo t;
        t.texto = texto;
        t.formato = f;
        p.tramos.push_back(std::move(t));
    }

    Parrafo LeeParrafo(const pugi::xml_node& p)
    {
        EstadoParrafo e;
        // Bookmarks met since the last paragraph open this one, ahead of its own content.
        for (Tramo& t : m_pendientes)
            e.parrafo.tramos.push_back(std::move(t));
        m_pendientes.clear();
        if (pugi::xml_node pPr = Hijo(p, "pPr")) {
            if (pugi::xml_node jc = Hijo(pPr, "jc")) e.parrafo.alineacion = LeeAlineacion(Valor(jc));
            // The paragraph mark's format is read over a blank Formato, not over the document
            // default.
            e.parrafo.formatoMarca = LeeFormato(Hijo(pPr, "rPr"), Formato{});
            // A page break before the paragraph becomes a leading "\f" in the paragraph's own
            // text.
            if (Activo(Hijo(pPr, "pageBreakBefore"))) AnadeTexto(e.parrafo, QStringLiteral("\f"), Formato{});
        }
        LeeContenido(p, e);
        // A field left open at the end of its paragraph ends there.
        while (!e.campos.empty())
            CierraCampo(e);
        // Runs last, over the finished pieces, so both the closed fields and the bookmarks are in
        // place.
        AjustaNombresCampos(e.parrafo);
        return std::move(e.parrafo);
    }

    void LeeContenido(const pugi::xml_node& contenedor, EstadoParrafo& e)
    {
        // Hyperlinks keep their text but lose their target. Elements not listed here, deleted text
        // among them, add nothing. A fldSimple's runs are read as plain text, so such a field
        // shows only its result.
        for (pugi::xml_node n = contenedor.first_child(); n; n = n.next_sibling()) {
            if (Es(n, "r")) {
                LeeRun(n, e);
            } else if (Es(n, "bookmarkStart") || Es(n, "bookmarkEnd")) {
                LeeMarcador(n, e.parrafo.tramos);
            } else if (Es(n, "hyperlink") || Es(n, "smartTag") || Es(n, "ins") || Es(n, "customXml") ||
                       Es(n, "fldSimple") || Es(n, "moveTo")) {
                Nivel nivel(*this);
                LeeContenido(n, e);
            } else if (Es(n, "sdt")) {
                Nivel nivel(*this);
                LeeContenido(Hijo(n, "sdtContent"), e);
            }
        }
    }

    // Where text goes: nowhere while a field's code is read, into the innermost form field's
    // result while its result is read, and into the paragraph otherwise.
    enum class Destino
    {
        Ninguno,
        Resultado,
        Parrafo
    };
    static Destino DestinoTexto(EstadoParrafo& e, CampoAbierto** campo)
    {
        *campo = nullptr;
        for (const CampoAbierto& c : e.campos)
            if (!c.enResultado) return Destino::Ninguno;
        for (auto i = e.campos.rbegin(); i != e.campos.rend(); ++i)
            if (i->formulario) {
                *campo = &*i;
                return Destino::Resultado;
            }
        return Destino::Parrafo;
    }

    void Texto(EstadoParrafo& e, const QString& texto, const Formato& f, bool saltoLinea = false)
    {
        CampoAbierto* campo = nullptr;
        switch (DestinoTexto(e, &campo)) {
        case Destino::Ninguno:
            return;
        case Destino::Resultado:
            // A form field's format comes from the first text of its result, not from the run that
            // opened it.
            if (!campo->conFormato) {
                campo->formato = f;
                campo->conFormato = true;
            }
            CuentaCaracteres(texto.size());
            // A line break inside a result is stored as "\n", while in the paragraph it stays
            // "\v". A page break keeps its "\f" in both.
            campo->campo.resultado += saltoLinea ? QStringLiteral("\n") : texto;
            return;
        case Destino::Parrafo:
            AnadeTexto(e.parrafo, texto, f);
            return;
        }
    }

    void LeeRun(const pugi::xml_node& r, EstadoParrafo& e)
    {
        // Paragraph styles are not kept: what a run does not set comes from the document's default.
        const Formato f = LeeFormato(Hijo(r, "rPr"), Formato{});
        for (pugi::xml_node n = r.first_child(); n; n = n.next_sibling()) {
            if (Es(n, "t")) {
                Texto(e, Q(n.child_value()), f);
            } else if (Es(n, "tab")) {
                Texto(e, QStringLiteral("\t"), f);
            } else if (Es(n, "br")) {
                // A page break becomes "\f". Every other break, and every cr, becomes "\v", or
                // "\n" inside a form result.
                const bool pagina = Valor(n, "type") == "page";
                Texto(e, pagina ? QStringLiteral("\f") : QStringLiteral("\v"), f, !pagina);
            } else if (Es(n, "cr")) {
                Texto(e, QStringLiteral("\v"), f, true);
            } else if (Es(n, "noBreakHyphen")) {
                // A non-breaking hyphen is stored as a plain "-", so it comes back as an ordinary
                // hyphen when written.
                Texto(e, QStringLiteral("-"), f);
            } else if (Es(n, "instrText")) {
                // Field code goes only to the innermost field, and only while that field is still
                // in its code part. Code that appears elsewhere is dropped without being counted.
                if (!e.campos.empty() && !e.campos.back().enResultado) {
                    const QString codigo = Q(n.child_value());
                    CuentaCaracteres(codigo.size());
                    e.campos.back().instruccion += codigo;
                }
            } else if (Es(n, "fldChar")) {
                const QString tipo = Valor(n, "fldCharType");
                if (tipo == "begin") {
                    AbreCampo(n, f, e);
                } else if (tipo == "separate") {
                    // A "separate" or "end" that comes with no open field is ignored.
                    if (!e.campos.empty()) e.campos.back().enResultado = true;
                } else if (tipo == "end") {
                    if (!e.campos.empty()) CierraCampo(e);
                }
            } else if (Es(n, "drawing")) {
                CampoAbierto* campo = nullptr;
                // A picture is read only when text would go to the paragraph. Pictures inside a
                // field's code or result are dropped.
                if (DestinoTexto(e, &campo) == Destino::Parrafo) LeeDibujo(n, f, e.parrafo);
            }
        }
    }

    void AbreCampo(const pugi::xml_node& fldChar, const Formato& f, EstadoParrafo& e)
    {
        // Every piece of text looks through the open fields: a paragraph that opens fields without
        // end would make reading it quadratic.
        if (int(e.campos.size()) >= DocumentoOoxml::AnidamientoMaximo)
            throw Rechazo{QStringLiteral("El documento tiene campos anidados a más de %1 niveles")
                              .arg(DocumentoOoxml::AnidamientoMaximo)};
        CampoAbierto c;
        // The format of the opening run becomes the format of the field's Tramo.
        c.formato = f;
        if (pugi::xml_node ff = Hijo(fldChar, "ffData")) {
            c.formulario = true;
            c.campo.nombre = Valor(Hijo(ff, "name"));
            if (pugi::xml_node casilla = Hijo(ff, "checkBox")) {
                c.campo.tipo = CampoFormulario::Tipo::Casilla;
                // For a check box, an explicit w:checked wins over w:default. With neither
                // present, Activo on a null node gives unchecked.
                if (pugi::xml_node marcada = Hijo(casilla, "checked"))
                    c.campo.marcada = Activo(marcada);
                else
                    c.campo.marcada = Activo(Hijo(casilla, "default"));
            } else if (pugi::xml_node lista = Hijo(ff, "ddList")) {
                for (pugi::xml_node o = lista.first_child(); o; o = o.next_sibling())
                    if (Es(o, "listEntry")) {
                        // Each drop-down entry counts as a piece, since a list of unbounded length
                        // would otherwise escape the limits.
                        CuentaPieza();
                        c.opciones << Valor(o);
                    }
                pugi::xml_node elegida = Hijo(lista, "result");
                if (!elegida) elegida = Hijo(lista, "default");
                c.elegida = elegida ? Valor(elegida).toInt() : 0;
            }
        }
        e.campos.push_back(std::move(c));
    }

    void CierraCampo(EstadoParrafo& e)
    {
        CampoAbierto c = std::move(e.campos.back());
        e.campos.pop_back();
        const QString instruccion = c.instruccion.trimmed().toUpper();
        if (!c.formulario) {
            // A field without ffData still becomes a form field when its instruction, trimmed and
            // upper-cased, starts with FORMTEXT or FORMCHECKBOX. " formtext " qualifies.
            if (instruccion.startsWith("FORMTEXT"))
                c.formulario = true;
            else if (instruccion.startsWith("FORMCHECKBOX")) {
                c.formulario = true;
                c.campo.tipo = CampoFormulario::Tipo::Casilla;
            } else {
                return; // any other field: its shown result is already in the paragraph
            }
        }
        if (!c.opciones.isEmpty() && c.campo.resultado.isEmpty())
            c.campo.resultado = c.opciones.value(c.elegida);
        // Word's blank result and any check box result are cleared, so the model holds "" for an
        // unfilled field. EscribeCampo writes the blank back.
        if (c.campo.resultado == ResultadoVacioWord) c.campo.resultado.clear();
        if (c.campo.tipo == CampoFormulario::Tipo::Casilla) c.campo.resultado.clear();
        CampoAbierto* exterior = nullptr;
        switch (DestinoTexto(e, &exterior)) {
        case Destino::Ninguno:
            return;
        case Destino::Resultado:
            // A form field nested inside another form field's result adds its result text to the
            // outer field and makes no Tramo of its own.
            exterior->campo.resultado += c.campo.resultado;
            return;
        case Destino::Parrafo:
            break;
        }
        CuentaPieza();
        Tramo t;
        t.tipo = Tramo::Tipo::Campo;
        t.formato = c.formato;
        t.campo = std::move(c.campo);
        e.parrafo.tramos.push_back(std::move(t));
    }

    // A field without a name of its own takes the name of the innermost bookmark around it; then
    // the bookmark that only wraps a field of its own name goes (the writer puts it back).
    // Both passes take time in proportion to the paragraph's pieces: a paragraph may hold
    // hundreds of thousands of them.
    static void AjustaNombresCampos(Parrafo& p)
    {
        // Example: [Start "A", Start "B", unnamed field, End "B", End "A"]. The last ends are A at
        // 4 and B at 3, so at the field starts 0 and 1 are open, the highest index is 1, and the
        // field is named "B". The second pass then finds Start "B" just before the field and End
        // "B" just after it, removes both, and leaves [Start "A", field "B", End "A"].
        auto& ts = p.tramos;
        // The innermost start before the field whose name has an end somewhere after it: the
        // starts are swept in order, each open until the last end of its name.
        if (std::any_of(ts.begin(), ts.end(), [](const Tramo& t) {
                return t.tipo == Tramo::Tipo::Campo && t.campo.nombre.isEmpty();
            })) {
            QHash<QString, size_t> ultimoFin;
            for (size_t k = 0; k < ts.size(); ++k)
                if (ts[k].tipo == Tramo::Tipo::FinMarcador) ultimoFin[ts[k].texto] = k;
            std::set<size_t> abiertos;             // starts whose name ends further on
            std::multimap<size_t, size_t> cierres; // last end of the name -> start
            for (size_t i = 0; i < ts.size(); ++i) {
                // Starts whose last end has been reached close here, so only starts that surround
                // position i remain open.
                while (!cierres.empty() && cierres.begin()->first <= i) {
                    abiertos.erase(cierres.begin()->second);
                    cierres.erase(cierres.begin());
                }
                if (ts[i].tipo == Tramo::Tipo::Campo && ts[i].campo.nombre.isEmpty() && !abiertos.empty())
                    ts[i].campo.nombre = ts[*abiertos.rbegin()].texto;
                if (ts[i].tipo == Tramo::Tipo::InicioMarcador) {
                    const auto fin = ultimoFin.constFind(ts[i].texto);
                    // A start is opened only when an end of its name comes after it. A start whose
                    // ends all come before it wraps nothing.
                    if (fin != ultimoFin.cend() && *fin > i) {
                        abiertos.insert(i);
                        cierres.emplace(*fin, i);
                    }
                }
            }
        }
        // The marks right around a field that bear its name go; each run of marks between two
        // fields is looked through by those two only.
        std::vector<bool> quitar(ts.size(), false);
        bool alguno = false;
        for (size_t i = 0; i < ts.size(); ++i) {
            if (ts[i].tipo != Tramo::Tipo::Campo || ts[i].campo.nombre.isEmpty()) continue;
            const QString& nombre = ts[i].campo.nombre;
            size_t inicio = size_t(-1), fin = size_t(-1);
            // Walks back over the unbroken run of bookmarks just before the field, looking for an
            // unclaimed start of the field's name, compared without case.
            for (size_t j = i; j-- > 0 && ts[j].EsMarcador();)
                if (!quitar[j] && ts[j].tipo == Tramo::Tipo::InicioMarcador &&
                    ts[j].texto.compare(nombre, Qt::CaseInsensitive) == 0) {
                    inicio = j;
                    break;
                }
            // Walks forward over the bookmarks just after the field, looking for an unclaimed end
            // of the same name.
            for (size_t k = i + 1; k < ts.size() && ts[k].EsMarcador(); ++k)
                if (!quitar[k] && ts[k].tipo == Tramo::Tipo::FinMarcador &&
                    ts[k].texto.compare(nombre, Qt::CaseInsensitive) == 0) {
                    fin = k;
                    break;
                }
            // Both marks must be found. A field with a start on only one side keeps its bookmarks.
            if (inicio == size_t(-1) || fin == size_t(-1)) continue;
            quitar[inicio] = quitar[fin] = true;
            alguno = true;
        }
        if (!alguno) return;
        // Removes the marked pieces in place, keeping the rest in order.
        size_t destino = 0;
        for (size_t i = 0; i < ts.size(); ++i)
            if (!quitar[i]) {
                if (destino != i) ts[destino] = std::move(ts[i]);
                ++destino;
            }
        ts.erase(ts.begin() + qsizetype(destino), ts.end());
    }

    void LeeDibujo(const pugi::xml_node& dibujo, const Formato& f, Parrafo& p)
    {
        // The first blip anywhere in the drawing supplies the relationship id. A drawing with no
        // blip, an unknown id or a missing part adds nothing.
        const pugi::xml_node blip = Descendiente(dibujo, "blip");
        const QString id = Valor(blip, "embed");
        const auto rel = m_relaciones.constFind(id);
        if (id.isEmpty() || rel == m_relaciones.cend()) return;
        const int indice = ImagenDe(*rel);
        if (indice < 0) return;
        CuentaPieza();
        Tramo t;
        t.tipo = Tramo::Tipo::Imagen;
        t.formato = f;
        t.imagen = indice;
        const pugi::xml_node extension = Descendiente(dibujo, "extent");
        // The extent is given in EMU: cx 914400 gives 72 pt. It is clamped to LadoMaximo, negative
        // values become 0, and a missing extent gives a size of 0.
        const auto lado = [&](const char* eje) {
            return std::max(
                0.0, Acota(Valor(extension, eje).toDouble() * PuntosPorEmu, DocumentoOoxml::LadoMaximo));
        };
        t.tamanoImagen = QSizeF(lado("cx"), lado("cy"));
        p.tramos.push_back(std::move(t));
    }

    // The picture of a media part, read once however many drawings show it; -1 when the part is
    // missing. Its pixels count against the limit before anything decodes it.
    int ImagenDe(const QString& parte)
    {
        const auto ya = m_imagenes.constFind(parte);
        if (ya != m_imagenes.cend()) return *ya;
        QByteArray datos;
        if (!m_zip.Lee(parte, datos)) {
            m_imagenes.insert(parte, -1);
            return -1;
        }
        QSize pixeles;
        {
            QBuffer b(&datos);
            b.open(QIODevice::ReadOnly);
            // QImageReader reports the size from the image header. The size is invalid when the
            // data is not an image format Qt knows, and such a picture is then neither counted nor
            // converted.
            pixeles = QImageReader(&b).size();
        }
        if (pixeles.isValid()) {
            m_pixeles += qint64(pixeles.width()) * pixeles.height();
            if (m_pixeles > DocumentoOoxml::PixelesMaximos)
                throw Rechazo{QStringLiteral("Las imágenes del documento suman más de %1 millones de píxeles "
                                             "(la última, «%2», tiene %3 × %4)")
                                  .arg(DocumentoOoxml::PixelesMaximos / 1'000'000)
                                  .arg(parte)
                                  .arg(pixeles.width())
                                  .arg(pixeles.height())};
        }
        Imagen imagen;
        // The extension is taken from the part name in lower case, and "jpg" becomes "jpeg":
        // "media/image1.JPG" gives "jpeg".
        imagen.extension = parte.mid(parte.lastIndexOf('.') + 1).toLower();
        if (imagen.extension == "jpg") imagen.extension = "jpeg";
        imagen.datos = datos;
        if (imagen.extension != "png" && imagen.extension != "jpeg" && pixeles.isValid()) {
            // Other raster formats are kept as PNG, which every reader takes, without loss.
            QImage q;
            // If the image does not decode, the original bytes and extension are kept.
            if (q.loadFromData(datos)) {
                QBuffer b(&imagen.datos);
                imagen.datos.clear();
                b.open(QIODevice::WriteOnly);
                q.save(&b, "PNG");
                imagen.extension = "png";
            }
        }
        // The picture is stored once under its part name, so a second drawing of the same part
        // reuses this index.
        const int indice = int(m_doc.imagenes.size());
        m_doc.imagenes.push_back(std::move(imagen));
        m_imagenes.insert(parte, indice);
        return indice;
    }

    std::unique_ptr<Tabla> LeeTabla(const pugi::xml_node& tbl)
    {
        // Every table adds a nesting level and counts toward TablasAnidadasMaximas. The outer
        // table's widest row is set aside while the inner table is read and restored afterwards,
        // so the inner table's columns never widen the outer count.
        Nivel nivel(*this);
        if (m_tablas >= TablasAnidadasMaximas)
            throw Rechazo{QStringLiteral("El documento tiene tablas anidadas a más de %1 niveles")
                              .arg(TablasAnidadasMaximas)};
        ++m_tablas;
        const int columnasFuera = std::exchange(m_columnasTabla, 0);
        auto t = LeeTablaDentro(tbl);
        m_columnasTabla = columnasFuera;
        --m_tablas;
        return t;
    }

    std::unique_ptr<Tabla> LeeTablaDentro(const pugi::xml_node& tbl)
    {
        auto t = std::make_unique<Tabla>();
        const pugi::xml_node tblPr = Hijo(tbl, "tblPr");
        // A table's own tblBorders decide its borders. Without them, the borders come from whether
        // its style is one of those with visible borders.
        if (pugi::xml_node bordes = Hijo(tblPr, "tblBorders"))
            t->bordes = BordesVisibles(bordes);
        else
            t->bordes = m_estilosConBordes.contains(Valor(Hijo(tblPr, "tblStyle")));
        for (pugi::xml_node g = Hijo(tbl, "tblGrid").first_child(); g; g = g.next_sibling())
            if (Es(g, "gridCol")) {
                if (t->Columnas() >= DocumentoOoxml::ColumnasMaximas) throw DemasiadasColumnas();
                t->anchos.push_back(Acota(DeTwips(Valor(g, "w").toDouble()), DocumentoOoxml::LadoMaximo));
            }

        std::vector<double> anchosCeldasPrimeraFila;
        LeeFilas(tbl, *t, anchosCeldasPrimeraFila);

        // A grid too short for the rows (or missing) is completed from the cells' widths, or from
        // the text width shared out.
        int columnas = t->Columnas();
        // The grid must cover the widest row, counted in spanned columns. Example: a two-column
        // grid whose rows span three columns gets a third column. Its width is the third cell
        // width of the first row, or else the text width divided by 3.
        for (const Fila& f : t->filas) {
            int n = 0;
            for (const Celda& c : f.celdas)
                n += c.columnas;
            columnas = std::max(columnas, n);
        }
        for (int c = t->Columnas(); c < columnas; ++c) {
            double ancho = c < int(anchosCeldasPrimeraFila.size()) ? anchosCeldasPrimeraFila[size_t(c)] : 0;
            if (ancho <= 0) ancho = m_doc.AnchoTexto() / columnas;
            t->anchos.push_back(ancho);
        }
        // Any column left with no positive width gets an even share of the text width.
        for (double& a : t->anchos)
            if (a <= 0) a = m_doc.AnchoTexto() / std::max(1, columnas);
        // The layout makes a cell for every row and grid column, merged or not.
        m_celdas += qint64(t->filas.size()) * columnas;
        if (m_celdas > DocumentoOoxml::CeldasMaximas) throw DemasiadasCeldas();
        return t;
    }

    static Rechazo DemasiadasCeldas()
    {
        return Rechazo{QStringLiteral("Las tablas del documento suman más de %1 celdas (filas por columnas)")
                           .arg(DocumentoOoxml::CeldasMaximas)};
    }

    static Rechazo DemasiadasColumnas()
    {
        return Rechazo{QStringLiteral("El documento tiene una tabla de más de %1 columnas")
                           .arg(DocumentoOoxml::ColumnasMaximas)};
    }

    void LeeFilas(const pugi::xml_node& contenedor, Tabla& t, std::vector<double>& anchosPrimera)
    {
        // Rows inside content controls are looked through. Bookmarks between rows wait for the
        // next paragraph. Any other element is skipped.
        for (pugi::xml_node tr = contenedor.first_child(); tr; tr = tr.next_sibling()) {
            if (Es(tr, "sdt")) {
                Nivel nivel(*this);
                LeeFilas(Hijo(tr, "sdtContent"), t, anchosPrimera);
                continue;
            }
            if (Es(tr, "bookmarkStart") || Es(tr, "bookmarkEnd")) {
                LeeMarcador(tr, m_pendientes);
                continue;
            }
            if (!Es(tr, "tr")) continue;
            Fila fila;
            if (pugi::xml_node alto = Hijo(Hijo(tr, "trPr"), "trHeight")) {
                fila.alto = Acota(DeTwips(Valor(alto).toDouble()), DocumentoOoxml::LadoMaximo);
                // Height is read in twips. hRule "exact" gives Exacta, otherwise a positive height
                // gives Minima, and anything else gives Automatica.
                fila.regla = Valor(alto, "hRule") == "exact" ? Fila::Regla::Exacta
                             : fila.alto > 0                 ? Fila::Regla::Minima
                                                             : Fila::Regla::Automatica;
            }
            int columnas = 0;
            // Only the first row passes a list, so only its cell widths are used to fill out a
            // short grid.
            LeeCeldas(tr, fila, t.filas.empty() ? &anchosPrimera : nullptr, columnas);
            t.filas.push_back(std::move(fila));
            // The grid grows with the rows: a long table of wide spans is stopped as it grows.
            m_columnasTabla = std::max({m_columnasTabla, columnas, t.Columnas()});
            // Cells are checked as rows are added, counting rows times the widest row so far. A
            // table of huge spans is stopped before it has been read to the end.
            if (m_celdas + qint64(t.filas.size()) * m_columnasTabla > DocumentoOoxml::CeldasMaximas)
                throw DemasiadasCeldas();
        }
    }

    // `columnas`: the grid columns the row's cells span so far.
    void LeeCeldas(const pugi::xml_node& contenedor, Fila& fila, std::vector<double>* anchos, int& columnas)
    {
        for (pugi::xml_node tc = contenedor.first_child(); tc; tc = tc.next_sibling()) {
            if (Es(tc, "sdt")) {
                Nivel nivel(*this);
                LeeCeldas(Hijo(tc, "sdtContent"), fila, anchos, columnas);
                continue;
            }
            if (Es(tc, "customXml")) {
                Nivel nivel(*this);
                LeeCeldas(tc, fila, anchos, columnas);
                continue;
            }
            if (Es(tc, "bookmarkStart") || Es(tc, "bookmarkEnd")) {
                LeeMarcador(tc, m_pendientes);
                continue;
            }
            if (!Es(tc, "tc")) continue;
            CuentaPieza();
            Celda c;
            const pugi::xml_node tcPr = Hijo(tc, "tcPr");
            if (pugi::xml_node span = Hijo(tcPr, "gridSpan"))
                c.columnas = std::clamp(Valor(span).toInt(), 1, DocumentoOoxml::ColumnasMaximas);
            columnas += c.columnas;
            if (columnas > DocumentoOoxml::ColumnasMaximas) throw DemasiadasColumnas();
            if (pugi::xml_node v = Hijo(tcPr, "vMerge"))
                c.fusion = Valor(v) == "restart" ? Celda::Fusion::Inicio : Celda::Fusion::Continua;
            if (anchos) {
                const pugi::xml_node w = Hijo(tcPr, "tcW");
                // A width is used only when its type is twips ("dxa") or not given. It is split
                // evenly over the spanned columns: 2880 twips over 2 columns gives 72 pt each.
                // Percentage or automatic widths give 0, which is filled in later.
                const double ancho =
                    Valor(w, "type") == "dxa" || Valor(w, "type").isEmpty()
                        ? Acota(DeTwips(Valor(w, "w").toDouble()), DocumentoOoxml::LadoMaximo)
                        : 0;
                for (int i = 0; i < c.columnas; ++i)
                    anchos->push_back(ancho / c.columnas);
            }
            LeeBloques(tc, c.bloques);
            // Like the body, a cell always ends with a paragraph.
            if (c.bloques.empty() || c.bloques.back().EsTabla()) c.bloques.emplace_back(NuevoParrafo());
            fila.celdas.push_back(std::move(c));
        }
    }
};

// --- Writing ------------------------------------------------------------------------------------

class Compositor
{
public:
    // Its members fill up during Compone (bookmark ids, wrapped names, media names), so each
    // Compositor serves a single call.
    explicit Compositor(const Documento& doc) : m_doc(doc) {}

    bool Compone(QByteArray& paquete, QString* error)
    {
        pugi::xml_document dom;
        pugi::xml_node raiz = dom.append_child("w:document");
        raiz.append_attribute("xmlns:w") = NsW;
        raiz.append_attribute("xmlns:r") = NsR;
        raiz.append_attribute("xmlns:wp") = NsWp;
        raiz.append_attribute("xmlns:a") = NsA;
        raiz.append_attribute("xmlns:pic") = NsPic;
        pugi::xml_node cuerpo = raiz.append_child("w:body");
        // The model's own bookmark names are gathered before anything is written, so that
        // EscribeCampo does not wrap a field in a bookmark whose name the model already uses.
        RecogeNombresMarcadores(m_doc.cuerpo);
        EscribeBloques(m_doc.cuerpo, cuerpo);
        // A bookmark whose end went missing ends with the document.
        if (!m_abiertos.empty()) {
            // Ends are added to the last paragraph that is a direct child of the body, even if
            // tables follow it. A body with no paragraph gets a new one.
            pugi::xml_node ultimo = cuerpo.last_child();
            while (ultimo && !Es(ultimo, "p"))
                ultimo = ultimo.previous_sibling();
            if (!ultimo) ultimo = cuerpo.append_child("w:p");
            for (const auto& [nombre, id] : m_abiertos)
                ultimo.append_child("w:bookmarkEnd").append_attribute("w:id") = id;
        }
        // The sectPr goes after every block, as the body's last child.
        pugi::xml_node sect = cuerpo.append_child("w:sectPr");
        pugi::xml_node tam = sect.append_child("w:pgSz");
        tam.append_attribute("w:w") = ATwips(m_doc.pagina.width());
        tam.append_attribute("w:h") = ATwips(m_doc.pagina.height());
        pugi::xml_node m = sect.append_child("w:pgMar");
        m.append_attribute("w:top") = ATwips(m_doc.margenes.top());
        m.append_attribute("w:right") = ATwips(m_doc.margenes.right());
        m.append_attribute("w:bottom") = ATwips(m_doc.margenes.bottom());
        m.append_attribute("w:left") = ATwips(m_doc.margenes.left());
        // Fixed header and footer distances of 709 twips (about 35.5 pt) and no gutter, whatever
        // the model holds.
        m.append_attribute("w:header") = 709;
        m.append_attribute("w:footer") = 709;
        m.append_attribute("w:gutter") = 0;

        std::vector<Parte> partes;
        // The parts are built after the body because TiposContenido, RelacionesDocumento and the
        // media loop all use m_medios, which EscribeImagen fills while the body is written.
        partes.push_back({QStringLiteral("[Content_Types].xml"), TiposContenido()});
        partes.push_back({QStringLiteral("_rels/.rels"), RelacionesPaquete()});
        partes.push_back({QStringLiteral("word/document.xml"), Serializa(dom)});
        partes.push_back({QStringLiteral("word/_rels/document.xml.rels"), RelacionesDocumento()});
        partes.push_back({QStringLiteral("word/styles.xml"), Estilos()});
        if (!m_doc.propiedades.empty())
            partes.push_back({QStringLiteral("docProps/custom.xml"), PropiedadesPersonalizadas()});
        for (const auto& [indice, nombre] : m_medios)
            partes.push_back(
                {QStringLiteral("word/media/") + nombre, m_doc.imagenes[size_t(indice)].datos, false});
        return ComponeZip(partes, paquete, error);
    }

private:
    const Documento& m_doc;
    QSet<QString> m_nombresMarcadores; // upper-cased names of the model's own bookmarks
    QSet<QString> m_envueltos;         // fields already given a bookmark of their name
    std::map<QString, int> m_abiertos; // bookmark name -> id, until its end is written
    // One counter gives ids both to the model's bookmarks and to the bookmarks that wrap fields,
    // so no two share an id.
    int m_siguienteId = 0;
    // Numbers the drawings from 1, for their docPr id and their "Imagen n" name.
    int m_dibujos = 0;
    std::map<int, QString> m_medios; // picture index -> media file name

    // Walks every paragraph, including those in table cells, recursively. Names are stored
    // upper-cased because fields are matched to them without regard to case.
    void RecogeNombresMarcadores(const std::vector<Bloque>& bloques)
    {
        for (const Bloque& b : bloques) {
            if (b.EsTabla()) {
                for (const Fila& f : b.tabla->filas)
                    for (const Celda& c : f.celdas)
                        RecogeNombresMarcadores(c.bloques);
                continue;
            }
            for (const Tramo& t : b.parrafo.tramos)
                if (t.tipo == Tramo::Tipo::InicioMarcador) m_nombresMarcadores.insert(t.texto.toUpper());
        }
    }

    void EscribeBloques(const std::vector<Bloque>& bloques, pugi::xml_node destino)
    {
        for (const Bloque& b : bloques) {
            if (b.EsTabla())
                EscribeTabla(*b.tabla, destino);
            else
                EscribeParrafo(b.parrafo, destino);
        }
    }

    void EscribeFormato(const Formato& f, pugi::xml_node rPr) const
    {
        // Font and size are written only where they differ from the document default, which the
        // styles part writes once. A run in the default font inherits it from there. Bold is
        // written whenever it is set.
        if (!f.fuente.isEmpty() && f.fuente != m_doc.predeterminado.fuente) {
            pugi::xml_node fu = rPr.append_child("w:rFonts");
            const std::string n = S(f.fuente);
            fu.append_attribute("w:ascii") = n.c_str();
            fu.append_attribute("w:hAnsi") = n.c_str();
            fu.append_attribute("w:cs") = n.c_str();
        }
        if (f.negrita) {
            rPr.append_child("w:b");
            rPr.append_child("w:bCs");
        }
        if (f.tamano > 0 && f.tamano != m_doc.predeterminado.tamano) {
            // Half points: 10.5 pt is written as w:sz 21.
            const long medios = std::lround(f.tamano * 2);
            rPr.append_child("w:sz").append_attribute("w:val") = medios;
            rPr.append_child("w:szCs").append_attribute("w:val") = medios;
        }
    }

    pugi::xml_node NuevoRun(pugi::xml_node p, const Formato& f) const
    {
        pugi::xml_node r = p.append_child("w:r");
        pugi::xml_node rPr = r.append_child("w:rPr");
        EscribeFormato(f, rPr);
        // A run with nothing to set gets no rPr at all.
        if (!rPr.first_child()) r.remove_child(rPr);
        return r;
    }

    // Text into a run: tabs, line and page breaks become their elements. Inside a field's result
    // every line end is a line break.
    static void EscribeTexto(pugi::xml_node r, const QString& texto, bool resultado)
    {
        QString tramo;
        const auto vuelca = [&] {
            if (tramo.isEmpty()) return;
            pugi::xml_node t = r.append_child("w:t");
            // xml:space="preserve" keeps spaces at the start and end of the text, which readers
            // would otherwise trim.
            t.append_attribute("xml:space") = "preserve";
            t.text() = S(tramo).c_str();
            tramo.clear();
        };
        for (qsizetype i = 0; i < texto.size(); ++i) {
            const QChar c = texto[i];
            if (c == u'\t') {
                vuelca();
                r.append_child("w:tab");
            } else if (c == u'\v' || (resultado && (c == u'\n' || c == u'\r'))) {
                if (c == u'\r' && i + 1 < texto.size() && texto[i + 1] == u'\n') ++i;
                vuelca();
                r.append_child("w:br");
            } else if (c == u'\f') {
                vuelca();
                r.append_child("w:br").append_attribute("w:type") = "page";
            } else if (c == u'\n' || c == u'\r') {
                vuelca();
                r.append_child("w:br");
            } else if (AdmitidoEnXml(c.unicode())) {
                tramo += c;
            }
        }
        vuelca();
    }

    void EscribeParrafo(const Parrafo& p, pugi::xml_node destino)
    {
        pugi::xml_node wp = destino.append_child("w:p");
        pugi::xml_node pPr = wp.append_child("w:pPr");
        // Left alignment is the default, so it writes no jc.
        switch (p.alineacion) {
        case Alineacion::Centro:
            pPr.append_child("w:jc").append_attribute("w:val") = "center";
            break;
        case Alineacion::Derecha:
            pPr.append_child("w:jc").append_attribute("w:val") = "right";
            break;
        case Alineacion::Justificada:
            pPr.append_child("w:jc").append_attribute("w:val") = "both";
            break;
        case Alineacion::Izquierda:
            break;
        }
        pugi::xml_node rPr = pPr.append_child("w:rPr");
        EscribeFormato(p.formatoMarca, rPr);
        // Empty property elements are removed, so a plain left-aligned paragraph is a bare w:p.
        if (!rPr.first_child()) pPr.remove_child(rPr);
        if (!pPr.first_child()) wp.remove_child(pPr);

        for (const Tramo& t : p.tramos) {
            switch (t.tipo) {
            case Tramo::Tipo::Texto:
                EscribeTexto(NuevoRun(wp, t.formato), t.texto, false);
                break;
            case Tramo::Tipo::Campo:
                EscribeCampo(t, wp);
                break;
            case Tramo::Tipo::Imagen:
                EscribeImagen(t, wp);
                break;
            case Tramo::Tipo::InicioMarcador: {
                // Bookmark names stay unique among open bookmarks. A second start of a name that
                // is still open is skipped, and so is an end with no open start.
                if (m_abiertos.count(t.texto)) break; // a second start of one name
                const int id = m_siguienteId++;
                m_abiertos[t.texto] = id;
                pugi::xml_node b = wp.append_child("w:bookmarkStart");
                b.append_attribute("w:id") = id;
                b.append_attribute("w:name") = S(t.texto).c_str();
                break;
            }
            case Tramo::Tipo::FinMarcador: {
                auto i = m_abiertos.find(t.texto);
                if (i == m_abiertos.end()) break;
                wp.append_child("w:bookmarkEnd").append_attribute("w:id") = i->second;
                m_abiertos.erase(i);
                break;
            }
            }
        }
    }

    void EscribeCampo(const Tramo& t, pugi::xml_node wp)
    {
        const CampoFormulario& c = t.campo;
        // Writes, in order: an optional bookmarkStart, a begin run with ffData, the instruction
        // run, then (for text fields only) a separate run and the result, an end run, and the
        // matching bookmarkEnd.
        const bool casilla = c.tipo == CampoFormulario::Tipo::Casilla;
        // The bookmark of the field's name: the one place some word processors keep the name of a
        // check box when they save.
        const QString clave = c.nombre.toUpper();
        // A named field is wrapped in a bookmark of its name only once, and only when the model
        // has no bookmark of that name. The reader later removes exactly such a wrapper and gets
        // the field's name back from it.
        const bool envolver =
            !c.nombre.isEmpty() && !m_nombresMarcadores.contains(clave) && !m_envueltos.contains(clave);
        int id = -1;
        if (envolver) {
            m_envueltos.insert(clave);
            id = m_siguienteId++;
            pugi::xml_node b = wp.append_child("w:bookmarkStart");
            b.append_attribute("w:id") = id;
            b.append_attribute("w:name") = S(c.nombre).c_str();
        }
        pugi::xml_node inicio = NuevoRun(wp, t.formato).append_child("w:fldChar");
        inicio.append_attribute("w:fldCharType") = "begin";
        pugi::xml_node ff = inicio.append_child("w:ffData");
        ff.append_child("w:name").append_attribute("w:val") = S(c.nombre).c_str();
        ff.append_child("w:enabled");
        ff.append_child("w:calcOnExit").append_attribute("w:val") = 0;
        if (casilla) {
            pugi::xml_node cb = ff.append_child("w:checkBox");
            cb.append_child("w:sizeAuto");
            cb.append_child("w:default").append_attribute("w:val") = 0;
            // The check box's default is always written as unchecked. Its current state goes to
            // w:checked, which the reader prefers.
            cb.append_child("w:checked").append_attribute("w:val") = c.marcada ? 1 : 0;
        } else {
            ff.append_child("w:textInput");
        }
        pugi::xml_node instr = NuevoRun(wp, t.formato).append_child("w:instrText");
        instr.append_attribute("xml:space") = "preserve";
        instr.text() = casilla ? " FORMCHECKBOX " : " FORMTEXT ";
        if (!casilla) {
            NuevoRun(wp, t.formato).append_child("w:fldChar").append_attribute("w:fldCharType") = "separate";
            // An empty result is written as Word's blank of five en spaces, which the reader
            // clears back to "".
            EscribeTexto(NuevoRun(wp, t.formato), c.resultado.isEmpty() ? ResultadoVacioWord : c.resultado,
                         true);
        }
        NuevoRun(wp, t.formato).append_child("w:fldChar").append_attribute("w:fldCharType") = "end";
        if (envolver) wp.append_child("w:bookmarkEnd").append_attribute("w:id") = id;
    }

    void EscribeImagen(const Tramo& t, pugi::xml_node wp)
    {
        // A picture index outside the document's pictures writes nothing.
        if (t.imagen < 0 || t.imagen >= int(m_doc.imagenes.size())) return;
        // Each picture gets one media file however many drawings show it: index 0 with extension
        // "png" becomes "imagen1.png".
        if (!m_medios.count(t.imagen))
            m_medios[t.imagen] = QStringLiteral("imagen%1.%2")
                                     .arg(t.imagen + 1)
                                     .arg(m_doc.imagenes[size_t(t.imagen)].extension);
        // The relationship id follows from the index, so it matches what RelacionesDocumento
        // writes for the same picture.
        const std::string rel = S(QStringLiteral("rIdImagen%1").arg(t.imagen + 1));
        // Points to EMU: 72 pt gives 914400.
        const long cx = std::lround(t.tamanoImagen.width() * 12700),
                   cy = std::lround(t.tamanoImagen.height() * 12700);
        const int n = ++m_dibujos;
        const std::string nombre = S(QStringLiteral("Imagen %1").arg(n));

        pugi::xml_node in = NuevoRun(wp, t.formato).append_child("w:drawing").append_child("wp:inline");
        for (const char* d : {"distT", "distB", "distL", "distR"})
            in.append_attribute(d) = 0;
        pugi::xml_node ext = in.append_child("wp:extent");
        ext.append_attribute("cx") = cx;
        ext.append_attribute("cy") = cy;
        pugi::xml_node docPr = in.append_child("wp:docPr");
        docPr.append_attribute("id") = n;
        docPr.append_attribute("name") = nombre.c_str();
        in.append_child("wp:cNvGraphicFramePr")
            .append_child("a:graphicFrameLocks")
            .append_attribute("noChangeAspect") = 1;
        pugi::xml_node datos = in.append_child("a:graphic").append_child("a:graphicData");
        datos.append_attribute("uri") = "http://schemas.openxmlformats.org/drawingml/2006/picture";
        pugi::xml_node pic = datos.append_child("pic:pic");
        pugi::xml_node nv = pic.append_child("pic:nvPicPr");
        pugi::xml_node cNvPr = nv.append_child("pic:cNvPr");
        cNvPr.append_attribute("id") = 0;
        cNvPr.append_attribute("name") = nombre.c_str();
        nv.append_child("pic:cNvPicPr");
        pugi::xml_node relleno = pic.append_child("pic:blipFill");
        relleno.append_child("a:blip").append_attribute("r:embed") = rel.c_str();
        relleno.append_child("a:stretch").append_child("a:fillRect");
        pugi::xml_node sp = pic.append_child("pic:spPr");
        pugi::xml_node xfrm = sp.append_child("a:xfrm");
        pugi::xml_node off = xfrm.append_child("a:off");
        off.append_attribute("x") = 0;
        off.append_attribute("y") = 0;
        pugi::xml_node e2 = xfrm.append_child("a:ext");
        e2.append_attribute("cx") = cx;
        e2.append_attribute("cy") = cy;
        pugi::xml_node geom = sp.append_child("a:prstGeom");
        geom.append_attribute("prst") = "rect";
        geom.append_child("a:avLst");
    }

    static void Borde(pugi::xml_node bordes, const char* lado, bool visible)
    {
        // A visible border is a single black line with w:sz 4, in eighths of a point, so half a
        // point wide. A hidden border is "nil".
        pugi::xml_node b = bordes.append_child(lado);
        b.append_attribute("w:val") = visible ? "single" : "nil";
        if (!visible) return;
        b.append_attribute("w:sz") = 4;
        b.append_attribute("w:space") = 0;
        b.append_attribute("w:color") = "000000";
    }

    void EscribeTabla(const Tabla& t, pugi::xml_node destino)
    {
        pugi::xml_node tbl = destino.append_child("w:tbl");
        pugi::xml_node tblPr = tbl.append_child("w:tblPr");
        // The table width is the sum of the column widths, written in twips.
        double total = 0;
        for (double a : t.anchos)
            total += a;
        pugi::xml_node w = tblPr.append_child("w:tblW");
        w.append_attribute("w:w") = ATwips(total);
        w.append_attribute("w:type") = "dxa";
        pugi::xml_node bordes = tblPr.append_child("w:tblBorders");
        // All six borders follow the table's single flag.
        for (const char* lado : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
            Borde(bordes, lado, t.bordes);
        tblPr.append_child("w:tblLayout").append_attribute("w:type") = "fixed";
        pugi::xml_node margen = tblPr.append_child("w:tblCellMar");
        for (const char* lado : {"w:left", "w:right"}) {
            pugi::xml_node m = margen.append_child(lado);
            // Left and right cell margins are fixed at 108 twips (5.4 pt).
            m.append_attribute("w:w") = 108;
            m.append_attribute("w:type") = "dxa";
        }
        tblPr.append_child("w:tblLook").append_attribute("w:val") = "0000";
        pugi::xml_node grid = tbl.append_child("w:tblGrid");
        for (double a : t.anchos)
            grid.append_child("w:gridCol").append_attribute("w:w") = ATwips(a);

        for (const Fila& f : t.filas) {
            pugi::xml_node tr = tbl.append_child("w:tr");
            if (f.regla != Fila::Regla::Automatica && f.alto > 0) {
                pugi::xml_node alto = tr.append_child("w:trPr").append_child("w:trHeight");
                alto.append_attribute("w:val") = ATwips(f.alto);
                alto.append_attribute("w:hRule") = f.regla == Fila::Regla::Exacta ? "exact" : "atLeast";
            }
            int columna = 0;
            for (const Celda& c : f.celdas) {
                pugi::xml_node tc = tr.append_child("w:tc");
                pugi::xml_node tcPr = tc.append_child("w:tcPr");
                double ancho = 0;
                // A cell's width is the sum of the grid columns it spans, counted only as far as
                // the grid goes. With widths [100, 200], a cell spanning both columns from column
                // 0 gives 300 pt, written as 6000.
                for (int i = columna; i < columna + c.columnas && i < t.Columnas(); ++i)
                    ancho += t.anchos[size_t(i)];
                columna += c.columnas;
                pugi::xml_node tcW = tcPr.append_child("w:tcW");
                tcW.append_attribute("w:w") = ATwips(ancho);
                tcW.append_attribute("w:type") = "dxa";
                if (c.columnas > 1) tcPr.append_child("w:gridSpan").append_attribute("w:val") = c.columnas;
                if (c.fusion == Celda::Fusion::Inicio)
                    tcPr.append_child("w:vMerge").append_attribute("w:val") = "restart";
                else if (c.fusion == Celda::Fusion::Continua)
                    tcPr.append_child("w:vMerge");
                EscribeBloques(c.bloques, tc);
                // A cell ends with a paragraph.
                if (!Es(tc.last_child(), "p")) tc.append_child("w:p");
            }
        }
    }

    QByteArray TiposContenido() const
    {
        pugi::xml_document dom;
        pugi::xml_node t = dom.append_child("Types");
        t.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/content-types";
        const auto por = [&](const char* ext, const char* tipo) {
            pugi::xml_node d = t.append_child("Default");
            d.append_attribute("Extension") = ext;
            d.append_attribute("ContentType") = tipo;
        };
        // Default content types by extension for relationships, XML and each image extension once:
        // "png" gives image/png and "jpeg" gives image/jpeg.
        por("rels", "application/vnd.openxmlformats-package.relationships+xml");
        por("xml", "application/xml");
        QSet<QString> extensiones;
        for (const auto& [indice, nombre] : m_medios)
            extensiones.insert(m_doc.imagenes[size_t(indice)].extension);
        for (const QString& e : extensiones)
            por(S(e).c_str(), S(QStringLiteral("image/") + e).c_str());
        const auto parte = [&](const char* nombre, const char* tipo) {
            pugi::xml_node o = t.append_child("Override");
            o.append_attribute("PartName") = nombre;
            o.append_attribute("ContentType") = tipo;
        };
        parte("/word/document.xml",
              "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
        parte("/word/styles.xml",
              "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
        // The override for custom properties is written only when the part itself is, matching
        // Compone.
        if (!m_doc.propiedades.empty())
            parte("/docProps/custom.xml",
                  "application/vnd.openxmlformats-officedocument.custom-properties+xml");
        return Serializa(dom);
    }

    QByteArray RelacionesPaquete() const
    {
        pugi::xml_document dom;
        pugi::xml_node rs = dom.append_child("Relationships");
        rs.append_attribute("xmlns") = NsRelPaquete;
        pugi::xml_node r = rs.append_child("Relationship");
        // rId1 points to the main part, which is where PartePrincipal looks for it on reading.
        r.append_attribute("Id") = "rId1";
        r.append_attribute("Type") = RelDocumento;
        r.append_attribute("Target") = "word/document.xml";
        if (!m_doc.propiedades.empty()) {
            pugi::xml_node c = rs.append_child("Relationship");
            c.append_attribute("Id") = "rId2";
            c.append_attribute("Type") =
                "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties";
            c.append_attribute("Target") = "docProps/custom.xml";
        }
        return Serializa(dom);
    }

    QByteArray PropiedadesPersonalizadas() const
    {
        pugi::xml_document dom;
        pugi::xml_node ps = dom.append_child("Properties");
        ps.append_attribute("xmlns") =
            "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
        ps.append_attribute("xmlns:vt") =
            "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
        // Each property gets the next number, counting up from 2.
        int pid = 2; // the first number word processors give a custom property
        for (const auto& [nombre, valor] : m_doc.propiedades) {
            pugi::xml_node p = ps.append_child("property");
            // The identifier every custom property shares.
            p.append_attribute("fmtid") = "{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";
            p.append_attribute("pid") = pid++;
            p.append_attribute("name") = S(nombre).c_str();
            p.append_child("vt:lpwstr").text().set(S(valor).c_str());
        }
        return Serializa(dom);
    }

    QByteArray RelacionesDocumento() const
    {
        pugi::xml_document dom;
        pugi::xml_node rs = dom.append_child("Relationships");
        rs.append_attribute("xmlns") = NsRelPaquete;
        pugi::xml_node r = rs.append_child("Relationship");
        // The styles relationship has a fixed id. One image relationship follows per media file,
        // with the same ids that EscribeImagen wrote into the drawings.
        r.append_attribute("Id") = "rIdEstilos";
        r.append_attribute("Type") = RelEstilos;
        r.append_attribute("Target") = "styles.xml";
        for (const auto& [indice, nombre] : m_medios) {
            pugi::xml_node i = rs.append_child("Relationship");
            i.append_attribute("Id") = S(QStringLiteral("rIdImagen%1").arg(indice + 1)).c_str();
            i.append_attribute("Type") = RelImagen;
            i.append_attribute("Target") = S(QStringLiteral("media/") + nombre).c_str();
        }
        return Serializa(dom);
    }

    QByteArray Estilos() const
    {
        pugi::xml_document dom;
        pugi::xml_node s = dom.append_child("w:styles");
        s.append_attribute("xmlns:w") = NsW;
        pugi::xml_node rPr =
            s.append_child("w:docDefaults").append_child("w:rPrDefault").append_child("w:rPr");
        const std::string fuente = S(m_doc.predeterminado.fuente);
        pugi::xml_node f = rPr.append_child("w:rFonts");
        // The default font fills all four script slots, so text in any script starts from the same
        // font.
        for (const char* a : {"w:ascii", "w:hAnsi", "w:cs", "w:eastAsia"})
            f.append_attribute(a) = fuente.c_str();
        // Half points again: a 12 pt default is written as 24. Reading it back through LeeEstilos
        // gives the same default, since the Normal style adds no run properties.
        const long medios = std::lround(m_doc.predeterminado.tamano * 2);
        rPr.append_child("w:sz").append_attribute("w:val") = medios;
        rPr.append_child("w:szCs").append_attribute("w:val") = medios;
        rPr.append_child("w:lang").append_attribute("w:val") = "es-ES";
        // Finds the docDefaults element created just above by its full name, and adds the
        // paragraph defaults beside the run defaults.
        pugi::xml_node espacio = s.child("w:docDefaults")
                                     .append_child("w:pPrDefault")
                                     .append_child("w:pPr")
                                     .append_child("w:spacing");
        // No space after paragraphs, and single line spacing: 240 with lineRule "auto" means one
        // line.
        espacio.append_attribute("w:after") = 0;
        espacio.append_attribute("w:line") = 240;
        espacio.append_attribute("w:lineRule") = "auto";
        pugi::xml_node normal = s.append_child("w:style");
        normal.append_attribute("w:type") = "paragraph";
        normal.append_attribute("w:default") = 1;
        normal.append_attribute("w:styleId") = "Normal";
        normal.append_child("w:name").append_attribute("w:val") = "Normal";
        return Serializa(dom);
    }
};

} // namespace

bool DocumentoOoxml::Lee(const QByteArray& paquete, Documento& doc, QString* error)
{
    const auto falla = [&](const QString& motivo) {
        if (error) *error = motivo;
        return false;
    };
    // An oversized package is refused before opening it, by its raw size alone.
    if (paquete.size() > TamanoMaximoPaquete)
        return falla(QStringLiteral("El fichero ocupa %1, más de los %2 que se admiten en un documento")
                         .arg(Megas(paquete.size()), Megas(TamanoMaximoPaquete)));
    // Nothing the file holds may end the program: whatever goes wrong while reading it is told.
    try {
        ZipLectura zip;
        QString motivo;
        if (!zip.Abre(paquete, &motivo))
            return falla(QStringLiteral("El fichero no es un documento Office Open XML (%1)").arg(motivo));
        // The document is built into `nuevo` and moved into `doc` only once reading has succeeded,
        // so any failure leaves the caller's document as it was.
        Documento nuevo;
        Lector lector(zip, nuevo);
        // A structural failure has already filled `error` inside Lector::Lee.
        if (!lector.Lee(error)) return false;
        doc = std::move(nuevo);
    } catch (const Rechazo& r) {
        return falla(r.motivo);
    } catch (const std::bad_alloc&) {
        return falla(QStringLiteral("No hay memoria bastante para leer el documento"));
    } catch (const Fallo& f) {
        return falla(f.Descripcion());
    } catch (const std::exception& e) {
        return falla(
            QStringLiteral("No se ha podido leer el documento: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    // On success any earlier error text is cleared.
    if (error) error->clear();
    return true;
}

bool DocumentoOoxml::Escribe(const Documento& doc, QByteArray& paquete, QString* error)
{
    // A fresh Compositor for each call, since it builds up bookmark and media state as it writes.
    Compositor c(doc);
    return c.Compone(paquete, error);
}

} // namespace marbel
