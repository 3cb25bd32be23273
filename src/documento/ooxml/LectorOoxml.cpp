/*
 * Reads a word-processing package into the document model and rejects any file that goes past the
 * limits set in DocumentoOoxml. The main part is found through the package relationships; its own
 * relationships and styles are loaded next, then its body, section and custom properties. The body
 * is walked recursively: blocks go through LeeBloques, paragraphs through LeeParrafo, LeeContenido
 * and LeeRun, and tables through LeeTabla, LeeFilas and LeeCeldas, with a Nivel guard around each
 * wrapper that is looked through. Fields are kept on a per-paragraph stack of CampoAbierto that
 * fldChar begin, separate and end drive, and only form fields become pieces of the model. Bookmark
 * marks found outside paragraphs wait in m_pendientes, and the counters of pieces, characters,
 * pixels and cells run across the whole read.
 */
#include "ooxml/LectorOoxml.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "DocumentoOoxml.h"
#include "ooxml/PaqueteZip.h"
#include "ooxml/Rechazo.h"
#include "ooxml/XmlOoxml.h"

namespace marbel::ooxml {

using namespace documento;

namespace {

// Parses a part in place (its bytes must outlive `dom`). Markup is counted before parsing, since
// each element costs the parsed tree some 64 bytes whatever its size in the file.
pugi::xml_parse_result AnalizaParte(pugi::xml_document& dom, QByteArray& xml, const QString& parte,
                                    unsigned opciones = pugi::parse_default)
{
    // Every '<' is counted, closing tags and comments included, so the test errs high and costs
    // nothing before the tree is built.
    if (xml.count('<') > DocumentoOoxml::ElementosXmlMaximos)
        throw Rechazo{QStringLiteral("La parte «%1» del paquete tiene más de %2 elementos XML")
                          .arg(parte)
                          .arg(DocumentoOoxml::ElementosXmlMaximos)};
    // The parse works inside the QByteArray's own buffer and writes into it, which is why `xml` is
    // not const and must stay alive while `dom` is used.
    const pugi::xml_parse_result r = dom.load_buffer_inplace(xml.data(), size_t(xml.size()), opciones);
    // Running out of memory is raised as an exception so that it is never reported as a file with
    // invalid XML.
    if (r.status == pugi::status_out_of_memory) throw std::bad_alloc();
    return r;
}

// A length read from the file: what is not a finite number counts as 0, and none goes past
// `maximo`.
double Acota(double valor, double maximo)
{
    // For example, Acota(5000, 2000) gives 2000, Acota(-5000, 2000) gives -2000, and NaN or
    // infinity gives 0.
    return std::isfinite(valor) ? std::clamp(valor, -maximo, maximo) : 0.0;
}

// Starts from `base` and overrides only what the run properties set, so a null `rPr` returns
// `base` unchanged.
Formato LeeFormato(const pugi::xml_node& rPr, const Formato& base)
{
    Formato f = base;
    if (!rPr) return f;
    if (pugi::xml_node b = Hijo(rPr, "b")) f.negrita = Activo(b);
    if (pugi::xml_node sz = Hijo(rPr, "sz")) {
        bool ok = false;
        // The size is given in half-points: a value of 24 gives 12 pt. Zero, negative, infinite or
        // unreadable sizes leave the size of `base` in place.
        const double medios = Valor(sz).toDouble(&ok);
        if (ok && medios > 0 && std::isfinite(medios))
            f.tamano = std::min(medios / 2.0, DocumentoOoxml::LetraMaxima);
    }
    if (pugi::xml_node fuentes = Hijo(rPr, "rFonts")) {
        // The ascii font name wins, and hAnsi is used only when ascii is missing or empty.
        QString nombre = Valor(fuentes, "ascii");
        if (nombre.isEmpty()) nombre = Valor(fuentes, "hAnsi");
        // No font has a name of hundreds of characters; each run would carry its copy.
        if (!nombre.isEmpty() && nombre.size() <= 256) f.fuente = nombre;
    }
    return f;
}

// Any value not listed here, "left", "start" and the empty string included, comes out
// left-aligned.
Alineacion LeeAlineacion(const QString& v)
{
    if (v == "center") return Alineacion::Centro;
    if (v == "right" || v == "end") return Alineacion::Derecha;
    if (v == "both" || v == "distribute" || v == "justify") return Alineacion::Justificada;
    return Alineacion::Izquierda;
}

// One element child with a value other than empty, "nil" or "none" makes the borders visible; text
// and other non-element children are skipped.
bool BordesVisibles(const pugi::xml_node& bordes)
{
    for (pugi::xml_node b = bordes.first_child(); b; b = b.next_sibling()) {
        const QString v = Valor(b);
        if (b.type() == pugi::node_element && !v.isEmpty() && v != "nil" && v != "none") return true;
    }
    return false;
}

// A field without a name of its own takes the name of the innermost bookmark around it; then
// the bookmark that only wraps a field of its own name goes (the writer puts it back).
// Both passes take time in proportion to the paragraph's pieces: a paragraph may hold
// hundreds of thousands of them.
void AjustaNombresCampos(Parrafo& p)
{
    // The naming pass runs only when some field has no name, so paragraphs with only named fields
    // go straight to removing marks.
    auto& ts = p.tramos;
    // The innermost start before the field whose name has an end somewhere after it: the
    // starts are swept in order, each open until the last end of its name.
    if (std::any_of(ts.begin(), ts.end(), [](const Tramo& t) {
            return t.tipo == Tramo::Tipo::Campo && t.campo.nombre.isEmpty();
        })) {
        // When a name has several ends, the later index overwrites the earlier one, so each name
        // keeps the index of its last end.
        QHash<QString, size_t> ultimoFin;
        for (size_t k = 0; k < ts.size(); ++k)
            if (ts[k].tipo == Tramo::Tipo::FinMarcador) ultimoFin[ts[k].texto] = k;
        std::set<size_t> abiertos;             // starts whose name ends further on
        std::multimap<size_t, size_t> cierres; // last end of the name -> start
        for (size_t i = 0; i < ts.size(); ++i) {
            // Starts are closed before the piece at `i` is looked at, so a start whose last end
            // lies at or before `i` no longer encloses it.
            while (!cierres.empty() && cierres.begin()->first <= i) {
                abiertos.erase(cierres.begin()->second);
                cierres.erase(cierres.begin());
            }
            if (ts[i].tipo == Tramo::Tipo::Campo && ts[i].campo.nombre.isEmpty() && !abiertos.empty())
                ts[i].campo.nombre = ts[*abiertos.rbegin()].texto;
            if (ts[i].tipo == Tramo::Tipo::InicioMarcador) {
                const auto fin = ultimoFin.constFind(ts[i].texto);
                // A start whose name has no end after it is never opened, so it can never name a
                // field.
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
        // Walks back only over the unbroken run of marks just before the field and stops at the
        // first piece that is not a mark; `j-- > 0` visits i-1 down to 0.
        for (size_t j = i; j-- > 0 && ts[j].EsMarcador();)
            if (!quitar[j] && ts[j].tipo == Tramo::Tipo::InicioMarcador &&
                ts[j].texto.compare(nombre, Qt::CaseInsensitive) == 0) {
                inicio = j;
                break;
            }
        for (size_t k = i + 1; k < ts.size() && ts[k].EsMarcador(); ++k)
            if (!quitar[k] && ts[k].tipo == Tramo::Tipo::FinMarcador &&
                ts[k].texto.compare(nombre, Qt::CaseInsensitive) == 0) {
                fin = k;
                break;
            }
        // The marks go only in pairs: a field with a matching start but no matching end, or the
        // reverse, keeps both of its marks.
        if (inicio == size_t(-1) || fin == size_t(-1)) continue;
        quitar[inicio] = quitar[fin] = true;
        alguno = true;
    }
    if (!alguno) return;
    // The kept pieces are compacted in place in their order, in one pass over the paragraph.
    size_t destino = 0;
    for (size_t i = 0; i < ts.size(); ++i)
        if (!quitar[i]) {
            if (destino != i) ts[destino] = std::move(ts[i]);
            ++destino;
        }
    ts.erase(ts.begin() + qsizetype(destino), ts.end());
}

Rechazo DemasiadasCeldas()
{
    return Rechazo{QStringLiteral("Las tablas del documento suman más de %1 celdas (filas por columnas)")
                       .arg(DocumentoOoxml::CeldasMaximas)};
}

Rechazo DemasiadasColumnas()
{
    return Rechazo{QStringLiteral("El documento tiene una tabla de más de %1 columnas")
                       .arg(DocumentoOoxml::ColumnasMaximas)};
}

} // namespace

// One more level of nesting for as long as it lives.
class LectorOoxml::Nivel
{
public:
    // On overflow the counter is stepped back before the throw: the destructor never runs for an
    // object that failed to construct, and the count would stay one too high otherwise.
    explicit Nivel(LectorOoxml& l) : m_l(l)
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
    LectorOoxml& m_l;
};

// The state of a field between its begin and its end. `formulario` is set by ffData or by a
// FORMTEXT or FORMCHECKBOX code, `enResultado` by the separate mark, `instruccion` gathers the
// code text, and `elegida` indexes `opciones`.
struct LectorOoxml::CampoAbierto
{
    bool formulario = false;
    bool enResultado = false;
    QString instruccion;
    CampoFormulario campo;
    Formato formato;
    bool conFormato = false;
    QStringList opciones; // drop-down fields
    int elegida = 0;
};

// The paragraph being built, together with the stack of fields open in it, innermost last.
struct LectorOoxml::EstadoParrafo
{
    Parrafo parrafo;
    std::vector<CampoAbierto> campos;
};

// Where text goes: nowhere while a field's code is read, into the innermost form field's
// result while its result is read, and into the paragraph otherwise.
enum class LectorOoxml::Destino
{
    Ninguno,
    Resultado,
    Parrafo
};

// `m_carpeta` must be set before the relationships and styles are read, because both are found
// relative to it. For "word/document.xml" the relationships come from
// "word/_rels/document.xml.rels".
bool LectorOoxml::Lee(QString* error)
{
    const QString principal = PartePrincipal();
    QByteArray xml;
    if (!m_zip.Lee(principal, xml)) {
        if (error) *error = QStringLiteral("El paquete no tiene la parte principal de un documento de texto");
        return false;
    }
    m_carpeta = principal.left(principal.lastIndexOf('/') + 1);
    LeeRelaciones(m_carpeta + "_rels/" + principal.mid(m_carpeta.size()) + ".rels");
    LeeEstilos();

    pugi::xml_document dom;
    // Whitespace-only text nodes are kept, so a text element holding only spaces keeps them.
    const pugi::xml_parse_result r =
        AnalizaParte(dom, xml, principal, pugi::parse_default | pugi::parse_ws_pcdata);
    if (!r) {
        if (error) *error = QStringLiteral("El XML del documento no es válido: %1").arg(Q(r.description()));
        return false;
    }
    pugi::xml_node cuerpo = Hijo(dom.document_element(), "body");
    if (!Es(dom.document_element(), "document") || !cuerpo) {
        if (error) *error = QStringLiteral("La parte principal no es un documento de texto");
        return false;
    }
    LeeBloques(cuerpo, m_doc.cuerpo);
    // The body always ends with a paragraph, both for the model and so that the pending bookmark
    // ends have a paragraph to join.
    if (m_doc.cuerpo.empty() || m_doc.cuerpo.back().EsTabla()) m_doc.cuerpo.emplace_back(NuevoParrafo());
    // Bookmark ends after the last paragraph belong to it.
    for (Tramo& t : m_pendientes)
        m_doc.cuerpo.back().parrafo.tramos.push_back(std::move(t));
    m_pendientes.clear();
    // Page size and margins are read after the body, from the body's own section properties.
    if (pugi::xml_node sect = Hijo(cuerpo, "sectPr")) LeeSeccion(sect);
    LeePropiedades();
    return true;
}

// A missing or invalid custom-properties part adds nothing. Each named property takes the text of
// its first child element as its value, and properties without a name are skipped.
void LectorOoxml::LeePropiedades()
{
    QByteArray xml;
    if (!m_zip.Lee("docProps/custom.xml", xml)) return;
    pugi::xml_document dom;
    if (!AnalizaParte(dom, xml, QStringLiteral("docProps/custom.xml"))) return;
    for (pugi::xml_node p = dom.document_element().first_child(); p; p = p.next_sibling()) {
        if (!Es(p, "property")) continue;
        const QString nombre = Q(p.attribute("name").value());
        if (!nombre.isEmpty()) m_doc.propiedades.emplace_back(nombre, Q(p.first_child().child_value()));
    }
}

// A new paragraph, cell, run, field or bookmark end in the model.
void LectorOoxml::CuentaPieza()
{
    // Counted across the whole document, nested tables and cells included.
    if (++m_piezas > DocumentoOoxml::PiezasMaximas)
        throw Rechazo{
            QStringLiteral("El documento tiene más de %1 párrafos, celdas, campos y tramos de texto")
                .arg(DocumentoOoxml::PiezasMaximas)};
}

// The total runs over the whole read, field codes and field results included.
void LectorOoxml::CuentaCaracteres(qsizetype n)
{
    m_caracteres += n;
    if (m_caracteres > DocumentoOoxml::CaracteresMaximos)
        throw Rechazo{QStringLiteral("El documento tiene más de %1 caracteres de texto")
                          .arg(DocumentoOoxml::CaracteresMaximos)};
}

// The first document relationship with a non-empty target wins, and leading slashes are stripped
// to give a path inside the ZIP. A missing or unreadable rels part, or one without such a
// relationship, falls back to the usual path.
QString LectorOoxml::PartePrincipal()
{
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
    return QStringLiteral("word/document.xml");
}

// A target that starts with a slash is taken from the package root. Any other target is resolved
// against the main part's folder, where ".." above the root is dropped: with "word/",
// "../media/x.png" gives "media/x.png".
QString LectorOoxml::Resuelve(const QString& destino) const
{
    if (destino.startsWith('/')) return destino.mid(1);
    QString ruta = m_carpeta + destino;
    // "../media/x.png" and the like.
    QStringList partes;
    for (const QString& p : ruta.split('/')) {
        if (p == "..") {
            if (!partes.isEmpty()) partes.removeLast();
        } else if (p != "." && !p.isEmpty()) {
            partes << p;
        }
    }
    return partes.join('/');
}

// External targets are skipped, since they are not parts of the package. Every other target is
// stored already resolved to a package path under its Id.
void LectorOoxml::LeeRelaciones(const QString& parte)
{
    QByteArray rels;
    if (!m_zip.Lee(parte, rels)) return;
    pugi::xml_document dom;
    if (!AnalizaParte(dom, rels, parte)) return;
    for (pugi::xml_node r = dom.document_element().first_child(); r; r = r.next_sibling()) {
        if (!Es(r, "Relationship") || Valor(r, "TargetMode") == "External") continue;
        m_relaciones.insert(Valor(r, "Id"), Resuelve(Valor(r, "Target")));
    }
}

// The base format is layered in order: the model's default, then docDefaults, then each default
// paragraph style in the order of the file. Table styles with visible borders are recorded by
// styleId for tables that set no borders of their own.
void LectorOoxml::LeeEstilos()
{
    QByteArray xml;
    QString parte = m_carpeta + "styles.xml";
    if (!m_zip.Lee(parte, xml)) return;
    pugi::xml_document dom;
    if (!AnalizaParte(dom, xml, parte)) return;
    const pugi::xml_node raiz = dom.document_element();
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
    // When no layer set a positive size, 10 pt is used; an empty font name falls back to the
    // model's default font.
    if (base.tamano <= 0) base.tamano = 10;
    if (base.fuente.isEmpty()) base.fuente = m_doc.predeterminado.fuente;
    m_doc.predeterminado = base;
}

void LectorOoxml::LeeSeccion(const pugi::xml_node& sect)
{
    // A page larger than word processors make, or margins that leave less than an inch of it,
    // would only make the layout cut the text into absurd numbers of pages.
    constexpr double LadoMinimo = 72;
    // A page side that is zero or less after clamping leaves the model's page as it was. Otherwise
    // each side is at least LadoMinimo + 1.
    if (pugi::xml_node tam = Hijo(sect, "pgSz")) {
        const double an = Acota(DeTwips(Valor(tam, "w").toDouble()), DocumentoOoxml::LadoMaximo),
                     al = Acota(DeTwips(Valor(tam, "h").toDouble()), DocumentoOoxml::LadoMaximo);
        if (an > 0 && al > 0)
            m_doc.pagina = QSizeF(std::max(an, LadoMinimo + 1), std::max(al, LadoMinimo + 1));
    }
    // Margins fit only when they leave a text area of at least LadoMinimo by LadoMinimo, and no
    // larger than the page, which rules out opposite margins with a negative sum.
    const auto caben = [&](const QMarginsF& m) {
        const double ancho = m_doc.pagina.width() - m.left() - m.right(),
                     alto = m_doc.pagina.height() - m.top() - m.bottom();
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
    // Checked again on its own, since a new page size may leave earlier margins that no longer
    // fit; those fall back to zero margins.
    if (!caben(m_doc.margenes)) m_doc.margenes = QMarginsF();
}

// Paragraphs and tables of a body or a cell; content controls and the like are looked through.
void LectorOoxml::LeeBloques(const pugi::xml_node& contenedor, std::vector<Bloque>& bloques)
{
    for (pugi::xml_node n = contenedor.first_child(); n; n = n.next_sibling()) {
        if (Es(n, "p")) {
            CuentaPieza();
            bloques.emplace_back(LeeParrafo(n));
        } else if (Es(n, "tbl")) {
            CuentaPieza();
            bloques.emplace_back(LeeTabla(n));
        } else if (Es(n, "sdt")) {
            // Each wrapper that is looked through adds one nesting level for as long as its
            // contents are read, so deep nesting is rejected before the stack overflows.
            Nivel nivel(*this);
            LeeBloques(Hijo(n, "sdtContent"), bloques);
        } else if (Es(n, "customXml") || Es(n, "ins")) {
            Nivel nivel(*this);
            LeeBloques(n, bloques);
        } else if (Es(n, "bookmarkStart") || Es(n, "bookmarkEnd")) {
            // Bookmark marks found between blocks wait in m_pendientes until the next paragraph
            // starts, or the end of the body puts them in the last paragraph.
            LeeMarcador(n, m_pendientes);
        }
    }
}

// The name is recorded by id when the start is read, and the end finds it by that id. Unnamed and
// "__Fieldmark__" starts are recorded as empty, so their ends are dropped as well.
void LectorOoxml::LeeMarcador(const pugi::xml_node& n, std::vector<Tramo>& destino)
{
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
        if (i == m_marcadores.end() || i->second.isEmpty()) return;
        t.tipo = Tramo::Tipo::FinMarcador;
        t.texto = i->second;
        // Erasing the id makes a second end with the same id a no-op; a later start with the same
        // id simply replaces the name.
        m_marcadores.erase(i);
    }
    CuentaPieza();
    destino.push_back(std::move(t));
}

// Text with the same format as the previous text piece joins that piece, so only a change of
// format costs a new piece. The characters are counted in both cases.
void LectorOoxml::AnadeTexto(Parrafo& p, const QString& texto, const Formato& f)
{
    if (texto.isEmpty()) return;
    CuentaCaracteres(texto.size());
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

// Bookmarks waiting from before the paragraph are placed ahead of its content. A page break before
// the paragraph becomes a "\f" text piece at its start.
Parrafo LectorOoxml::LeeParrafo(const pugi::xml_node& p)
{
    EstadoParrafo e;
    for (Tramo& t : m_pendientes)
        e.parrafo.tramos.push_back(std::move(t));
    m_pendientes.clear();
    if (pugi::xml_node pPr = Hijo(p, "pPr")) {
        if (pugi::xml_node jc = Hijo(pPr, "jc")) e.parrafo.alineacion = LeeAlineacion(Valor(jc));
        e.parrafo.formatoMarca = LeeFormato(Hijo(pPr, "rPr"), Formato{});
        if (Activo(Hijo(pPr, "pageBreakBefore"))) AnadeTexto(e.parrafo, QStringLiteral("\f"), Formato{});
    }
    LeeContenido(p, e);
    // A field left open at the end of its paragraph ends there.
    while (!e.campos.empty())
        CierraCampo(e);
    // Names are adjusted only after every field is closed, so that each field is already a piece
    // of the paragraph.
    AjustaNombresCampos(e.parrafo);
    return std::move(e.parrafo);
}

void LectorOoxml::LeeContenido(const pugi::xml_node& contenedor, EstadoParrafo& e)
{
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

// Any open field still in its code hides the text, even when an outer field is in its result.
// Otherwise the innermost form field takes the text, and fields that are not form fields let their
// results through to the paragraph.
LectorOoxml::Destino LectorOoxml::DestinoTexto(EstadoParrafo& e, CampoAbierto** campo)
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

// Inside a form field's result, line breaks are stored as "\n", and the first text's format
// becomes the field's format.
void LectorOoxml::Texto(EstadoParrafo& e, const QString& texto, const Formato& f, bool saltoLinea)
{
    CampoAbierto* campo = nullptr;
    switch (DestinoTexto(e, &campo)) {
    case Destino::Ninguno:
        return;
    case Destino::Resultado:
        if (!campo->conFormato) {
            campo->formato = f;
            campo->conFormato = true;
        }
        CuentaCaracteres(texto.size());
        campo->campo.resultado += saltoLinea ? QStringLiteral("\n") : texto;
        return;
    case Destino::Parrafo:
        AnadeTexto(e.parrafo, texto, f);
        return;
    }
}

void LectorOoxml::LeeRun(const pugi::xml_node& r, EstadoParrafo& e)
{
    // Paragraph styles are not kept: what a run does not set comes from the document's default.
    const Formato f = LeeFormato(Hijo(r, "rPr"), Formato{});
    for (pugi::xml_node n = r.first_child(); n; n = n.next_sibling()) {
        if (Es(n, "t")) {
            Texto(e, Q(n.child_value()), f);
        } else if (Es(n, "tab")) {
            Texto(e, QStringLiteral("\t"), f);
        } else if (Es(n, "br")) {
            const bool pagina = Valor(n, "type") == "page";
            // A page break becomes "\f". Any other break becomes "\v" in the paragraph, or "\n" in
            // a form field's result.
            Texto(e, pagina ? QStringLiteral("\f") : QStringLiteral("\v"), f, !pagina);
        } else if (Es(n, "cr")) {
            Texto(e, QStringLiteral("\v"), f, true);
        } else if (Es(n, "noBreakHyphen")) {
            Texto(e, QStringLiteral("-"), f);
        } else if (Es(n, "instrText")) {
            // Code text is kept only for the innermost field, and only while that field is still
            // in its code; any other code text is dropped.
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
                if (!e.campos.empty()) e.campos.back().enResultado = true;
            } else if (tipo == "end") {
                // An end mark with no open field is ignored.
                if (!e.campos.empty()) CierraCampo(e);
            }
        } else if (Es(n, "drawing")) {
            CampoAbierto* campo = nullptr;
            // Pictures go only into the paragraph; those inside a field's code or a form field's
            // result are dropped.
            if (DestinoTexto(e, &campo) == Destino::Parrafo) LeeDibujo(n, f, e.parrafo);
        }
    }
}

void LectorOoxml::AbreCampo(const pugi::xml_node& fldChar, const Formato& f, EstadoParrafo& e)
{
    // Every piece of text looks through the open fields: a paragraph that opens fields without
    // end would make reading it quadratic.
    if (int(e.campos.size()) >= DocumentoOoxml::AnidamientoMaximo)
        throw Rechazo{QStringLiteral("El documento tiene campos anidados a más de %1 niveles")
                          .arg(DocumentoOoxml::AnidamientoMaximo)};
    CampoAbierto c;
    c.formato = f;
    if (pugi::xml_node ff = Hijo(fldChar, "ffData")) {
        c.formulario = true;
        c.campo.nombre = Valor(Hijo(ff, "name"));
        if (pugi::xml_node casilla = Hijo(ff, "checkBox")) {
            c.campo.tipo = CampoFormulario::Tipo::Casilla;
            // A checkbox without a checked element takes its default state.
            if (pugi::xml_node marcada = Hijo(casilla, "checked"))
                c.campo.marcada = Activo(marcada);
            else
                c.campo.marcada = Activo(Hijo(casilla, "default"));
        } else if (pugi::xml_node lista = Hijo(ff, "ddList")) {
            for (pugi::xml_node o = lista.first_child(); o; o = o.next_sibling())
                if (Es(o, "listEntry")) {
                    CuentaPieza();
                    c.opciones << Valor(o);
                }
            pugi::xml_node elegida = Hijo(lista, "result");
            if (!elegida) elegida = Hijo(lista, "default");
            // The chosen index comes from result, or from default when result is missing; neither,
            // or an unreadable value, gives 0.
            c.elegida = elegida ? Valor(elegida).toInt() : 0;
        }
    }
    e.campos.push_back(std::move(c));
}

// Pops the innermost open field. Fields with a form-field code but no ffData become text fields or
// checkboxes, and any other field leaves nothing beyond the result text already placed in the
// paragraph.
void LectorOoxml::CierraCampo(EstadoParrafo& e)
{
    CampoAbierto c = std::move(e.campos.back());
    e.campos.pop_back();
    const QString instruccion = c.instruccion.trimmed().toUpper();
    if (!c.formulario) {
        if (instruccion.startsWith("FORMTEXT"))
            c.formulario = true;
        else if (instruccion.startsWith("FORMCHECKBOX")) {
            c.formulario = true;
            c.campo.tipo = CampoFormulario::Tipo::Casilla;
        } else {
            return; // any other field: its shown result is already in the paragraph
        }
    }
    // A drop-down with no result text shows its chosen option; an index outside the list gives an
    // empty result.
    if (!c.opciones.isEmpty() && c.campo.resultado.isEmpty()) c.campo.resultado = c.opciones.value(c.elegida);
    if (c.campo.resultado == ResultadoVacioWord) c.campo.resultado.clear();
    if (c.campo.tipo == CampoFormulario::Tipo::Casilla) c.campo.resultado.clear();
    CampoAbierto* exterior = nullptr;
    // The closed form field goes into an enclosing form field's result, nowhere while an outer
    // field is still in its code, or into the paragraph as a field piece.
    switch (DestinoTexto(e, &exterior)) {
    case Destino::Ninguno:
        return;
    case Destino::Resultado:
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

// The first blip in the drawing is resolved through the main part's relationships; a missing id,
// an unknown id or an unreadable part adds nothing.
void LectorOoxml::LeeDibujo(const pugi::xml_node& dibujo, const Formato& f, Parrafo& p)
{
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
    // A missing extent reads as 0, so the picture's size comes out 0 by 0; negative sizes are also
    // raised to 0.
    const auto lado = [&](const char* eje) {
        return std::max(0.0,
                        Acota(Valor(extension, eje).toDouble() * PuntosPorEmu, DocumentoOoxml::LadoMaximo));
    };
    t.tamanoImagen = QSizeF(lado("cx"), lado("cy"));
    p.tramos.push_back(std::move(t));
}

// The picture of a media part, read once however many drawings show it; -1 when the part is
// missing. Its pixels count against the limit before anything decodes it.
int LectorOoxml::ImagenDe(const QString& parte)
{
    const auto ya = m_imagenes.constFind(parte);
    if (ya != m_imagenes.cend()) return *ya;
    QByteArray datos;
    if (!m_zip.Lee(parte, datos)) {
        // Missing parts are remembered as -1, so later drawings of the same part do not try to
        // read it again.
        m_imagenes.insert(parte, -1);
        return -1;
    }
    QSize pixeles;
    {
        QBuffer b(&datos);
        b.open(QIODevice::ReadOnly);
        // Only the image header is read for its size, so the pixel limit is checked before any
        // decoding.
        pixeles = QImageReader(&b).size();
    }
    if (pixeles.isValid()) {
        // Each part is counted once, because the cache returns before reaching this point for any
        // part already read.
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
    // The extension is taken from the part's name, in lower case, with "jpg" stored as "jpeg".
    imagen.extension = parte.mid(parte.lastIndexOf('.') + 1).toLower();
    if (imagen.extension == "jpg") imagen.extension = "jpeg";
    imagen.datos = datos;
    // The re-encoding is tried only when the header gave a size. If decoding fails, the original
    // bytes and extension are kept.
    if (imagen.extension != "png" && imagen.extension != "jpeg" && pixeles.isValid()) {
        // Other raster formats are kept as PNG, which every reader takes, without loss.
        QImage q;
        if (q.loadFromData(datos)) {
            QBuffer b(&imagen.datos);
            imagen.datos.clear();
            b.open(QIODevice::WriteOnly);
            q.save(&b, "PNG");
            imagen.extension = "png";
        }
    }
    const int indice = int(m_doc.imagenes.size());
    m_doc.imagenes.push_back(std::move(imagen));
    m_imagenes.insert(parte, indice);
    return indice;
}

std::unique_ptr<Tabla> LectorOoxml::LeeTabla(const pugi::xml_node& tbl)
{
    // Besides the general nesting level, tables keep a depth limit of their own.
    Nivel nivel(*this);
    if (m_tablas >= TablasAnidadasMaximas)
        throw Rechazo{QStringLiteral("El documento tiene tablas anidadas a más de %1 niveles")
                          .arg(TablasAnidadasMaximas)};
    ++m_tablas;
    // A nested table starts its running column count from zero, and the outer table's count is
    // restored afterwards, so the inner grid does not widen the outer table's cell check.
    const int columnasFuera = std::exchange(m_columnasTabla, 0);
    auto t = LeeTablaDentro(tbl);
    m_columnasTabla = columnasFuera;
    --m_tablas;
    return t;
}

std::unique_ptr<Tabla> LectorOoxml::LeeTablaDentro(const pugi::xml_node& tbl)
{
    auto t = std::make_unique<Tabla>();
    const pugi::xml_node tblPr = Hijo(tbl, "tblPr");
    // Borders set on the table itself take precedence; otherwise they come from the table's style.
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
    // The grid is widened to the widest row, where a row's width is the sum of its cells' spans.
    for (const Fila& f : t->filas) {
        int n = 0;
        for (const Celda& c : f.celdas)
            n += c.columnas;
        columnas = std::max(columnas, n);
    }
    // For example, with a grid of 2 columns, a row spanning 4 and first-row widths of 100, 100,
    // 150 and 0, column 2 gets 150 and column 3 gets the text width divided by 4.
    for (int c = t->Columnas(); c < columnas; ++c) {
        double ancho = c < int(anchosCeldasPrimeraFila.size()) ? anchosCeldasPrimeraFila[size_t(c)] : 0;
        if (ancho <= 0) ancho = m_doc.AnchoTexto() / columnas;
        t->anchos.push_back(ancho);
    }
    // Grid columns that still have no positive width get an even share of the text width.
    for (double& a : t->anchos)
        if (a <= 0) a = m_doc.AnchoTexto() / std::max(1, columnas);
    // The layout makes a cell for every row and grid column, merged or not.
    m_celdas += qint64(t->filas.size()) * columnas;
    if (m_celdas > DocumentoOoxml::CeldasMaximas) throw DemasiadasCeldas();
    return t;
}

// Only the first row contributes cell widths, because the width vector is passed only while
// `t.filas` is empty.
void LectorOoxml::LeeFilas(const pugi::xml_node& contenedor, Tabla& t, std::vector<double>& anchosPrimera)
{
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
            // An "exact" rule makes the height exact; otherwise a positive height is a minimum and
            // no height means automatic.
            fila.regla = Valor(alto, "hRule") == "exact" ? Fila::Regla::Exacta
                         : fila.alto > 0                 ? Fila::Regla::Minima
                                                         : Fila::Regla::Automatica;
        }
        int columnas = 0;
        LeeCeldas(tr, fila, t.filas.empty() ? &anchosPrimera : nullptr, columnas);
        t.filas.push_back(std::move(fila));
        // The grid grows with the rows: a long table of wide spans is stopped as it grows.
        m_columnasTabla = std::max({m_columnasTabla, columnas, t.Columnas()});
        // The check runs as each row is added, using a count that does not yet include this table
        // in m_celdas, so a huge table is stopped while it is being read.
        if (m_celdas + qint64(t.filas.size()) * m_columnasTabla > DocumentoOoxml::CeldasMaximas)
            throw DemasiadasCeldas();
    }
}

// `columnas`: the grid columns the row's cells span so far.
void LectorOoxml::LeeCeldas(const pugi::xml_node& contenedor, Fila& fila, std::vector<double>* anchos,
                            int& columnas)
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
        // A vMerge of "restart" starts a vertical merge; any other value, or none at all,
        // continues it.
        if (pugi::xml_node v = Hijo(tcPr, "vMerge"))
            c.fusion = Valor(v) == "restart" ? Celda::Fusion::Inicio : Celda::Fusion::Continua;
        if (anchos) {
            const pugi::xml_node w = Hijo(tcPr, "tcW");
            // Only widths of type dxa, or with no type, are used; other types give 0 and are
            // filled in later. A width spanning 2 columns is split evenly between them.
            const double ancho = Valor(w, "type") == "dxa" || Valor(w, "type").isEmpty()
                                     ? Acota(DeTwips(Valor(w, "w").toDouble()), DocumentoOoxml::LadoMaximo)
                                     : 0;
            for (int i = 0; i < c.columnas; ++i)
                anchos->push_back(ancho / c.columnas);
        }
        LeeBloques(tc, c.bloques);
        // Like the body, each cell ends with a paragraph, even when it is empty or ends in a
        // table.
        if (c.bloques.empty() || c.bloques.back().EsTabla()) c.bloques.emplace_back(NuevoParrafo());
        fila.celdas.push_back(std::move(c));
    }
}

} // namespace marbel::ooxml
