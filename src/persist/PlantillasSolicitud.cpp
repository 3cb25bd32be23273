/*
 * Builds the application templates from an XML description. Carga reads the description, whose
 * root must be <Plantillas>, and takes the contest's name, the gazette text and the page titles
 * from conf.xml. Compone runs a Compositor that walks <Documento>'s blocks (paragraphs, tables,
 * lists, page breaks, and sections for pages 0 to 4 shown only when the tab key marks them) and
 * types them into a DocumentoWord. GeneraTodas writes both variants for each of the 32 tab keys,
 * then a copy of the description. CompruebaCampos checks the description's fields against the
 * form's, and TextoOrdenConvocatoria reads a body's order text from the description alone.
 */
#include "PlantillasSolicitud.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <pugixml.hpp>

#include "FicheroSeguro.h"
#include "XmlDocumento.h"

namespace marbel {

namespace {

// About 28.35 points a centimetre: a 2 cm column is 56.7 points.
constexpr double PuntosPorCm = 72.0 / 2.54;

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// Only an element of exactly that name matches; text and other nodes never do.
bool Es(const pugi::xml_node& n, const char* nombre)
{
    return n.type() == pugi::node_element && qstrcmp(n.name(), nombre) == 0;
}

// Runs of blanks, tabs and line ends read as one blank, as in any text laid out by hand.
QString Compacta(const QString& texto)
{
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    return QString(texto).replace(blancos, QStringLiteral(" "));
}

QString TextoDe(const pugi::xml_node& n)
{
    return Compacta(Q(n.child_value())).trimmed();
}

// The first <OrdenConvocatoria> under the root whose trimmed cuerpo matches; an empty code or no
// match gives "".
QString OrdenDe(const pugi::xml_node& raiz, const QString& codigo)
{
    if (codigo.isEmpty()) return {};
    for (pugi::xml_node o = raiz.child("OrdenConvocatoria"); o; o = o.next_sibling("OrdenConvocatoria"))
        if (Q(o.attribute("cuerpo").value()).trimmed() == codigo) return TextoDe(o);
    return {};
}

bool CargaDescripcion(const QByteArray& bytes, pugi::xml_document& doc, const QString& ruta, QString* error)
{
    const pugi::xml_parse_result r = doc.load_buffer(bytes.constData(), size_t(bytes.size()));
    if (r) return true;
    if (error) {
        const int linea = int(bytes.left(qsizetype(r.offset)).count('\n')) + 1;
        *error = QStringLiteral("La descripción de las plantillas no es un XML válido\n%1\n%2 (línea %3)")
                     .arg(ruta, Q(r.description()))
                     .arg(linea);
    }
    return false;
}

struct Estilo
{
    bool negrita = false;
    double tamano = 9;
    documento::Alineacion alineacion = documento::Alineacion::Izquierda;
};

// A cell of a described table placed on the grid: row, first grid column, columns and rows it
// spans; `cubierta` for the place a cell of an upper row covers.
struct Colocada
{
    pugi::xml_node nodo;
    int fila = 0, columna = 0, columnas = 1, filas = 1;
    bool cubierta = false;
};

} // namespace

// The raw bytes stay alongside the parsed description: Falla counts their line ends to locate a
// node, and GeneraTodas writes them out as the copy.
struct PlantillasSolicitud::Impl
{
    QByteArray bytes;
    QString ruta;
    pugi::xml_document desc;
    QString convocatoria, gaceta;
    // One title per page 0 to 4, used by <TituloPagina/> inside a section.
    std::array<QString, 5> titulos;
    // The style every block inherits; its size comes from the root's tamano, 9 by default.
    Estilo base;
};

namespace {

// Builds one template: walks the description's blocks and types them into the document.
class Compositor
{
public:
    Compositor(const PlantillasSolicitud::Impl& p, const QString& claveTabs, VarianteWord variante,
               DocumentoWord& doc)
        : m_p(p), m_clave(claveTabs), m_variante(variante), m_doc(doc)
    {
    }

    bool Compone(QString* error)
    {
        const pugi::xml_node documento = m_p.desc.document_element().child("Documento");
        if (!documento) return Falla(m_p.desc.document_element(), QStringLiteral("falta el elemento <Documento>"), error);
        m_doc.Cierra();
        if (!Bloques(documento, m_p.base)) return Falla(m_nodoError, m_error, error);
        return true;
    }

private:
    const PlantillasSolicitud::Impl& m_p;
    QString m_clave;
    VarianteWord m_variante;
    DocumentoWord& m_doc;
    // -1 outside any <Seccion>; <TituloPagina/> needs a page to pick its title.
    int m_pagina = -1;
    // A <SaltoPagina> only sets this; the break is inserted before the next paragraph or table
    // typed, so a break with nothing after it, or followed only by hidden sections, adds no page.
    bool m_saltoPendiente = false;
    // The first failure deep in the recursion is recorded here, and Compone turns it into the
    // message with its line through Falla.
    pugi::xml_node m_nodoError;
    QString m_error;

    bool Falla(const pugi::xml_node& nodo, const QString& motivo, QString* error) const
    {
        if (error) {
            const int linea = int(m_p.bytes.left(qsizetype(nodo.offset_debug())).count('\n')) + 1;
            *error = QStringLiteral("La descripción de las plantillas no es válida\n%1\n%2 (línea %3)")
                         .arg(m_p.ruta, motivo)
                         .arg(linea);
        }
        return false;
    }
    bool Error(const pugi::xml_node& nodo, const QString& motivo)
    {
        m_nodoError = nodo;
        m_error = motivo;
        return false;
    }

    // Without a variante attribute an element is in both variants; any other value than the
    // current variant's "W97" or "WXP" leaves it out.
    bool Incluido(const pugi::xml_node& n) const
    {
        const QString v = Q(n.attribute("variante").value());
        if (v.isEmpty()) return true;
        return v == (m_variante == VarianteWord::W97 ? QLatin1String("W97") : QLatin1String("WXP"));
    }
    bool PaginaVisible(int pagina) const
    {
        // The key is "DOT_" and five flags, page p reading the flag at 4 + p: "DOT_10110" shows
        // pages 0, 2 and 3. A key of another length shows no section.
        return pagina >= 0 && pagina < 5 && m_clave.size() == 9 && m_clave.at(4 + pagina) == QLatin1Char('1');
    }

    // Each attribute present overrides the inherited value; an unknown alineacion or an unreadable
    // tamano keeps what was inherited.
    Estilo EstiloDe(const pugi::xml_node& n, Estilo e) const
    {
        if (pugi::xml_attribute a = n.attribute("negrita")) e.negrita = a.as_bool();
        if (pugi::xml_attribute a = n.attribute("tamano")) e.tamano = a.as_double(e.tamano);
        const QString al = Q(n.attribute("alineacion").value());
        if (al == QLatin1String("centro"))
            e.alineacion = documento::Alineacion::Centro;
        else if (al == QLatin1String("derecha"))
            e.alineacion = documento::Alineacion::Derecha;
        else if (al == QLatin1String("justificada"))
            e.alineacion = documento::Alineacion::Justificada;
        else if (al == QLatin1String("izquierda"))
            e.alineacion = documento::Alineacion::Izquierda;
        return e;
    }

    void Formato(const Estilo& e)
    {
        m_doc.FijaNegrita(e.negrita);
        m_doc.FijaTamano(e.tamano);
    }

    // Leaves the current paragraph for a new, empty one whose own mark is small: it only separates.
    void NuevoParrafo()
    {
        m_doc.EscribeTexto(QStringLiteral("\n"));
        m_doc.FijaAlineacion(documento::Alineacion::Izquierda);
    }
    // A 4-point empty paragraph between blocks.
    void Separador()
    {
        m_doc.FijaNegrita(false);
        m_doc.FijaTamano(4);
        NuevoParrafo();
    }
    void SaltoSiPendiente()
    {
        if (!m_saltoPendiente) return;
        m_doc.InsertaSaltoPagina();
        m_saltoPendiente = false;
    }

    // Text, comments and elements of the other variant are skipped; the first failing block stops
    // the walk.
    bool Bloques(const pugi::xml_node& contenedor, const Estilo& estilo)
    {
        for (pugi::xml_node n = contenedor.first_child(); n; n = n.next_sibling()) {
            if (n.type() != pugi::node_element || !Incluido(n)) continue;
            bool bien = true;
            if (Es(n, "Parrafo")) {
                bien = Parrafo(n, estilo);
            } else if (Es(n, "Tabla")) {
                bien = Tabla(n, estilo, nullptr);
            } else if (Es(n, "Lista")) {
                const QString nombre = Q(n.attribute("nombre").value());
                const ListaSolicitud listas[] = {ListaSolicitud::Cursos, ListaSolicitud::Documentos,
                                                 ListaSolicitud::Vacantes, ListaSolicitud::Resultas};
                const char* nombres[] = {"Cursos", "Documentos", "Vacantes", "Resultas"};
                const ListaSolicitud* lista = nullptr;
                // The name must be one of the four lists exactly; case counts.
                for (int i = 0; i < 4; ++i)
                    if (nombre == QLatin1String(nombres[i])) lista = &listas[i];
                if (!lista) return Error(n, QStringLiteral("<Lista> con un nombre desconocido: \"%1\"").arg(nombre));
                bien = Tabla(n, estilo, lista);
            } else if (Es(n, "SaltoPagina")) {
                m_saltoPendiente = true;
            } else if (Es(n, "Seccion")) {
                const int pagina = n.attribute("pagina").as_int(-1);
                // The page number is checked before visibility, so a wrong one fails even in a
                // hidden section.
                if (pagina < 0 || pagina > 4) return Error(n, QStringLiteral("<Seccion> sin pagina entre 0 y 4"));
                if (!PaginaVisible(pagina)) continue;
                // The enclosing page is restored so that blocks after the section see their own
                // page again.
                const int anterior = m_pagina;
                m_pagina = pagina;
                bien = Bloques(n, estilo);
                m_pagina = anterior;
            } else {
                return Error(n, QStringLiteral("elemento desconocido <%1>").arg(Q(n.name())));
            }
            if (!bien) return false;
        }
        return true;
    }

    bool Parrafo(const pugi::xml_node& n, const Estilo& estilo)
    {
        const Estilo e = EstiloDe(n, estilo);
        // A pending page break goes before the paragraph's alignment is set, so the paragraph
        // starts on the new page.
        SaltoSiPendiente();
        m_doc.FijaAlineacion(e.alineacion);
        if (!EnLinea(n, e)) return false;
        NuevoParrafo();
        return true;
    }

    // What a conf.xml element stands for.
    bool Ajuste(const pugi::xml_node& n, QString& texto)
    {
        // False without an error for any other element, so that the caller can report it as
        // unknown; an error of its own is told apart by m_error being set.
        if (Es(n, "Convocatoria")) {
            texto = m_p.convocatoria;
        } else if (Es(n, "Gaceta")) {
            texto = m_p.gaceta;
        } else if (Es(n, "TituloPagina")) {
            if (m_pagina < 0) return Error(n, QStringLiteral("<TituloPagina/> fuera de una <Seccion>"));
            texto = m_p.titulos[size_t(m_pagina)];
        } else {
            return false;
        }
        return true;
    }

    // Text, fields, check boxes and bookmarks of one paragraph. Blanks at its two ends go.
    bool EnLinea(const pugi::xml_node& contenedor, const Estilo& e)
    {
        // Text and included elements are gathered first so that the first and last are known for
        // trimming.
        std::vector<pugi::xml_node> nodos;
        for (pugi::xml_node n = contenedor.first_child(); n; n = n.next_sibling())
            if ((n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) ||
                (n.type() == pugi::node_element && Incluido(n)))
                nodos.push_back(n);
        for (size_t i = 0; i < nodos.size(); ++i) {
            const pugi::xml_node n = nodos[i];
            if (n.type() != pugi::node_element) {
                QString texto = Compacta(Q(n.value()));
                // Compacta leaves at most one blank, so one is removed at each end of the
                // paragraph: "  Nombre:\n " becomes "Nombre:". Blanks between a field and text
                // stay.
                if (i == 0 && texto.startsWith(u' ')) texto.remove(0, 1);
                if (i + 1 == nodos.size() && texto.endsWith(u' ')) texto.chop(1);
                Escribe(texto, e);
                continue;
            }
            QString texto;
            if (Es(n, "Campo")) {
                const QString clave = Q(n.attribute("clave").value());
                if (clave.isEmpty()) return Error(n, QStringLiteral("<Campo> sin clave"));
                Formato(e);
                m_doc.InsertaCampoTexto(clave);
            } else if (Es(n, "Casilla")) {
                const QString clave = Q(n.attribute("clave").value());
                if (clave.isEmpty()) return Error(n, QStringLiteral("<Casilla> sin clave"));
                Formato(e);
                m_doc.InsertaCasilla(clave);
            } else if (Es(n, "Marcador")) {
                const QString nombre = Q(n.attribute("nombre").value());
                if (nombre.isEmpty()) return Error(n, QStringLiteral("<Marcador> sin nombre"));
                Formato(e);
                m_doc.InsertaMarcador(nombre);
            } else if (Es(n, "Salto")) {
                Escribe(QStringLiteral("\v"), e);
            } else if (Es(n, "Negrita")) {
                // Nested <Negrita> types its content with the same style made bold, at any depth.
                Estilo negrita = e;
                negrita.negrita = true;
                if (!EnLinea(n, negrita)) return false;
            } else if (Ajuste(n, texto)) {
                Escribe(texto, e);
            } else {
                // Set when Ajuste itself failed, as for <TituloPagina/> outside a section; that
                // error is kept.
                if (!m_error.isEmpty()) return false;
                return Error(n, QStringLiteral("elemento desconocido <%1> dentro de un párrafo").arg(Q(n.name())));
            }
        }
        return true;
    }

    void Escribe(const QString& texto, const Estilo& e)
    {
        // Empty text sends nothing, not even its format.
        if (texto.isEmpty()) return;
        Formato(e);
        m_doc.EscribeTexto(texto);
    }

    bool Tabla(const pugi::xml_node& n, const Estilo& estilo, const ListaSolicitud* lista)
    {
        const Estilo e = EstiloDe(n, estilo);
        std::vector<double> anchos;
        // Widths are centimetres separated by blanks, and their count is the number of columns: "3
        // 4.5" gives 85.0 and 127.6 points.
        for (const QString& a : Q(n.attribute("anchos").value()).split(u' ', Qt::SkipEmptyParts)) {
            bool ok = false;
            const double cm = a.toDouble(&ok);
            if (!ok || cm <= 0) return Error(n, QStringLiteral("anchura no válida en anchos: \"%1\"").arg(a));
            anchos.push_back(cm * PuntosPorCm);
        }
        if (anchos.empty()) return Error(n, QStringLiteral("<%1> sin anchos").arg(Q(n.name())));
        const int columnas = int(anchos.size());

        // The rows, and each cell's place on the grid (a cell spanning rows covers those below).
        std::vector<pugi::xml_node> filas;
        for (pugi::xml_node f = n.child("Fila"); f; f = f.next_sibling("Fila"))
            if (Incluido(f)) filas.push_back(f);
        // Any other element among the table's children is an error, whatever its variant.
        for (pugi::xml_node h = n.first_child(); h; h = h.next_sibling())
            if (h.type() == pugi::node_element && !Es(h, "Fila"))
                return Error(h, QStringLiteral("elemento desconocido <%1> en una tabla").arg(Q(h.name())));
        const int filasDescritas = int(filas.size());
        // A list gets one extra row, the list's first row, below the described ones.
        const int total = filasDescritas + (lista ? 1 : 0);
        if (total == 0) return Error(n, QStringLiteral("tabla sin filas"));
        // For each grid place, the index in `celdas` of the cell that covers it, -1 while free.
        std::vector<std::vector<int>> ocupada(size_t(total), std::vector<int>(size_t(columnas), -1));
        std::vector<Colocada> celdas;
        for (int f = 0; f < filasDescritas; ++f) {
            int g = 0;
            for (pugi::xml_node c = filas[size_t(f)].first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element || !Incluido(c)) continue;
                if (!Es(c, "Celda") && !Es(c, "Etiqueta"))
                    return Error(c, QStringLiteral("elemento desconocido <%1> en una fila").arg(Q(c.name())));
                // Places covered by a cell from an upper row are skipped, so the next cell goes to
                // the first free column.
                while (g < columnas && ocupada[size_t(f)][size_t(g)] >= 0)
                    ++g;
                Colocada p{c, f, g, std::max(1, c.attribute("columnas").as_int(1)),
                           std::max(1, c.attribute("filas").as_int(1)), false};
                // Spans must stay within the columns and the described rows; the list's row cannot
                // be covered.
                if (g + p.columnas > columnas || f + p.filas > filasDescritas)
                    return Error(c, QStringLiteral("la celda no cabe en la tabla (%1 columnas)").arg(columnas));
                for (int df = 0; df < p.filas; ++df)
                    for (int dc = 0; dc < p.columnas; ++dc) {
                        if (ocupada[size_t(f + df)][size_t(g + dc)] >= 0)
                            return Error(c, QStringLiteral("la celda se monta sobre otra"));
                        ocupada[size_t(f + df)][size_t(g + dc)] = int(celdas.size());
                    }
                celdas.push_back(p);
                // Placeholders mark the places a cell covers in the rows below; they are counted
                // by `indice` but never merged or typed.
                for (int df = 1; df < p.filas; ++df)
                    celdas.push_back(Colocada{c, f + df, g, p.columnas, 1, true});
                g += p.columnas;
            }
        }
        // The list's row has one plain cell per column and no node.
        if (lista)
            for (int g = 0; g < columnas; ++g)
                celdas.push_back(Colocada{{}, filasDescritas, g, 1, 1, false});

        SaltoSiPendiente();
        const int t = m_doc.AnadeTabla(total, columnas);
        for (int c = 0; c < columnas; ++c)
            m_doc.FijaAnchoColumna(t, c + 1, anchos[size_t(c)]);
        m_doc.FijaBordes(t, n.attribute("bordes").as_bool(true));
        for (int f = 0; f < filasDescritas; ++f)
            if (const double alto = filas[size_t(f)].attribute("alto").as_double(0); alto > 0)
                m_doc.FijaAltoFila(t, f + 1, alto * PuntosPorCm);
        if (lista)
            if (const double alto = n.attribute("altoFila").as_double(0); alto > 0)
                m_doc.FijaAltoFila(t, total, alto * PuntosPorCm);

        // Spans across, right to left in each row so that the cells on the left keep their
        // numbers; then spans down, each row now holding one cell per placed cell.
        for (int f = 0; f < total; ++f) {
            std::vector<const Colocada*> enFila;
            for (const Colocada& c : celdas)
                if (c.fila == f && c.columnas > 1) enFila.push_back(&c);
            std::sort(enFila.begin(), enFila.end(), [](auto a, auto b) { return a->columna > b->columna; });
            for (const Colocada* c : enFila) {
                m_doc.SeleccionaCelda(t, f + 1, c->columna + 1);
                m_doc.MueveDerecha(DocumentoWord::Unidad::Celda, c->columnas - 1, true);
                m_doc.CombinaCeldas();
            }
        }
        // A cell's number in its row after the horizontal merges: 1 + the placed cells to its
        // left, placeholders included. Cells at grid columns 0 (spanning 2) and 2 are cells 1 and
        // 2.
        const auto indice = [&](const Colocada& c) {
            int i = 0;
            for (const Colocada& o : celdas)
                if (o.fila == c.fila && o.columna < c.columna) ++i;
            return i + 1;
        };
        // Vertical merges start from each cell that spans rows, selecting downwards from its own
        // number.
        for (const Colocada& c : celdas) {
            if (c.cubierta || c.filas == 1) continue;
            m_doc.SeleccionaCelda(t, c.fila + 1, indice(c));
            m_doc.MueveAbajo(c.filas - 1, true);
            m_doc.CombinaCeldas();
        }

        // Contents: a label is small and bold; a cell takes the table's letter.
        Estilo etiqueta = e;
        etiqueta.negrita = true;
        // Labels default to the table's size minus 1.5 but never below 6: 9 gives 7.5, and 7 gives
        // 6.
        etiqueta.tamano = n.attribute("tamanoEtiqueta").as_double(std::max(6.0, e.tamano - 1.5));
        for (const Colocada& c : celdas) {
            if (c.cubierta) continue;
            m_doc.SeleccionaCelda(t, c.fila + 1, indice(c));
            // Leaves the table's letter set in the list's row cells.
            if (!c.nodo) {
                // The list's first row: typed in the table's letter, not bold.
                m_doc.FijaNegrita(false);
                m_doc.FijaTamano(e.tamano);
                continue;
            }
            const Estilo ec = EstiloDe(c.nodo, Es(c.nodo, "Etiqueta") ? etiqueta : e);
            m_doc.FijaNegrita(ec.negrita);
            m_doc.FijaTamano(ec.tamano);
            m_doc.Contrae();
            bool primero = true;
            bool conParrafos = false;
            // A cell with <Parrafo> children types only those, separated by line ends and each
            // with its own alignment; other content of such a cell is not typed.
            for (pugi::xml_node p = c.nodo.child("Parrafo"); p; p = p.next_sibling("Parrafo")) {
                if (!Incluido(p)) continue;
                conParrafos = true;
                if (!primero) m_doc.EscribeTexto(QStringLiteral("\n"));
                primero = false;
                const Estilo ep = EstiloDe(p, ec);
                m_doc.FijaAlineacion(ep.alineacion);
                if (!EnLinea(p, ep)) return false;
            }
            if (!conParrafos) {
                m_doc.FijaAlineacion(ec.alineacion);
                if (!EnLinea(c.nodo, ec)) return false;
            }
        }
        // The bookmark is the one DatosLista gives for the list.
        if (lista) {
            // The bookmark by which saving and printing find the table, in its first cell.
            m_doc.SeleccionaCelda(t, 1, 1);
            m_doc.Contrae();
            m_doc.InsertaMarcador(DatosLista(*lista).marcadorTabla);
        }

        // On below the table, into the paragraph that follows it.
        m_doc.SeleccionaCelda(t, total, 1);
        m_doc.Contrae(true);
        m_doc.MueveAbajo();
        if (lista && m_variante == VarianteWord::W97) {
            // Where the older variant starts a continuation table; removed before printing.
            m_doc.FijaAlineacion(documento::Alineacion::Izquierda);
            Escribe(DatosLista(*lista).marca, m_p.base);
            NuevoParrafo();
        } else if (lista) {
            // The newer variant continues below the table: an empty paragraph stays there.
            NuevoParrafo();
        }
        // Every table, list or not, is followed by a small separator paragraph.
        Separador();
        return true;
    }
};

} // namespace

PlantillasSolicitud::PlantillasSolicitud() : p(std::make_unique<Impl>()) {}
PlantillasSolicitud::~PlantillasSolicitud() = default;

bool PlantillasSolicitud::Carga(const QString& rutaDescripcion, const QString& rutaConf, QString* error)
{
    QString motivo;
    // The bytes are kept in Impl even when parsing then fails.
    if (LeeFicheroRegular(rutaDescripcion, p->bytes, &motivo) != FalloLectura::Ninguno) {
        if (error) *error = QStringLiteral("No se puede leer la descripción de las plantillas\n%1\n%2").arg(rutaDescripcion, motivo);
        return false;
    }
    p->ruta = rutaDescripcion;
    if (!CargaDescripcion(p->bytes, p->desc, rutaDescripcion, error)) return false;
    const pugi::xml_node raiz = p->desc.document_element();
    if (!Es(raiz, "Plantillas")) {
        if (error) *error = QStringLiteral("La descripción de las plantillas no empieza por <Plantillas>\n%1").arg(rutaDescripcion);
        return false;
    }
    p->base.tamano = raiz.attribute("tamano").as_double(9);

    XmlDocumento conf;
    if (!conf.Carga(rutaConf)) {
        if (error) *error = conf.Error();
        return false;
    }
    // The contest's name is required; the gazette text and the page titles are taken as found,
    // blanks compacted.
    const XmlNodo nombre = conf.SeleccionaNodo(QStringLiteral("//Configuracion/@Nombre"));
    if (!nombre) {
        if (error) *error = QStringLiteral("Falta el nombre del concurso (//Configuracion/@Nombre)\n%1").arg(rutaConf);
        return false;
    }
    p->convocatoria = Compacta(nombre.Texto()).trimmed();
    p->gaceta = Compacta(conf.SeleccionaNodo(QStringLiteral("//Gaceta/Texto")).Texto()).trimmed();
    for (int i = 0; i < 5; ++i)
        p->titulos[size_t(i)] =
            Compacta(conf.SeleccionaNodo(QStringLiteral("//Tab[%1]/TituloSobreGrid").arg(i)).Texto()).trimmed();
    return true;
}

bool PlantillasSolicitud::Compone(const QString& claveTabs, VarianteWord variante, DocumentoWord& doc,
                                  QString* error) const
{
    Compositor c(*p, claveTabs, variante, doc);
    return c.Compone(error);
}

// Bit 4 of i is page 0 and bit 0 page 4: i = 22 (10110) gives "DOT_10110", 0 gives "DOT_00000", 31
// "DOT_11111". PaginaVisible reads the same flags from character 4 on.
std::array<QString, 32> PlantillasSolicitud::ClavesTabs()
{
    std::array<QString, 32> claves;
    for (int i = 0; i < 32; ++i) {
        QString clave = QStringLiteral("DOT_");
        for (int pagina = 0; pagina < 5; ++pagina)
            clave += (i >> (4 - pagina)) & 1 ? QLatin1Char('1') : QLatin1Char('0');
        claves[size_t(i)] = clave;
    }
    return claves;
}

// One folder per key, both variants in each; the first failure stops, leaving the templates
// written so far.
bool PlantillasSolicitud::GeneraTodas(const QString& carpetaFicheros, QString* error) const
{
    for (const QString& clave : ClavesTabs()) {
        const QString carpeta = carpetaFicheros + QLatin1Char('/') + clave;
        if (!QDir().mkpath(carpeta)) {
            if (error) *error = QStringLiteral("No se puede crear la carpeta\n%1").arg(carpeta);
            return false;
        }
        for (VarianteWord v : {VarianteWord::W97, VarianteWord::WXP}) {
            DocumentoWord doc;
            if (!Compone(clave, v, doc, error)) return false;
            QByteArray bytes;
            if (!doc.Bytes(bytes, error) || !GuardaFicheroSeguro(carpeta + QLatin1Char('/') + NombrePlantilla(v), bytes, error))
                return false;
        }
    }
    // Last: a build that stopped half-way has no copy, and makes the templates again.
    return GuardaFicheroSeguro(carpetaFicheros + QLatin1Char('/') + NombreDescripcionPlantillas, p->bytes, error);
}

QString PlantillasSolicitud::TextoOrden(const QString& codigoCuerpo) const
{
    return OrdenDe(p->desc.document_element(), codigoCuerpo.trimmed());
}

bool PlantillasSolicitud::CompruebaCampos(const std::vector<CampoSolicitud>& campos, QString* error) const
{
    // The fields each template has: key (in capitals) -> whether a check box, and the key as written.
    struct Hallado
    {
        bool casilla;
        QString clave;
    };
    // Collects every <Campo> and <Casilla> under <Documento> for one variant, descending through
    // all elements, by a generic lambda that passes itself for recursion.
    const auto reune = [](const pugi::xml_node& raiz, const char* variante) {
        std::map<QString, std::vector<Hallado>> campos;
        // An element of the other variant leaves out all it holds; sections count as shown.
        const auto recorre = [&](const auto& yo, const pugi::xml_node& n) -> void {
            for (pugi::xml_node h = n.first_child(); h; h = h.next_sibling()) {
                if (h.type() != pugi::node_element) continue;
                const QString v = Q(h.attribute("variante").value());
                if (!v.isEmpty() && v != QLatin1String(variante)) continue;
                if (Es(h, "Campo") || Es(h, "Casilla")) {
                    const QString clave = Q(h.attribute("clave").value());
                    // Grouped by the key in capitals, each occurrence keeping its kind and its
                    // spelling.
                    campos[clave.toUpper()].push_back({Es(h, "Casilla"), clave});
                }
                yo(yo, h);
            }
        };
        recorre(recorre, raiz.child("Documento"));
        return campos;
    };

    // What the form writes: key (in capitals) -> whether a check box, and the key as the form has it.
    std::map<QString, Hallado> esperados;
    for (const CampoSolicitud& c : campos) {
        if (c.clave.isEmpty()) continue;
        // An option of the form must be a check box in the template; every other kind, a text
        // field.
        esperados[c.clave.toUpper()] = {c.tipo == CampoSolicitud::Tipo::Opcion, c.clave};
        // The template repeats a list's text in a second field.
        if (c.tipo == CampoSolicitud::Tipo::Lista)
            esperados[(c.clave + u'1').toUpper()] = {false, c.clave + u'1'};
    }
    const auto clase = [](bool casilla) {
        return casilla ? QStringLiteral("la casilla") : QStringLiteral("el campo");
    };

    // Each key missing, with the templates it is missing from; each field the form does not have.
    std::map<QString, QStringList> sinCampo;
    QStringList sobran;
    for (const char* variante : {"W97", "WXP"}) {
        const std::map<QString, std::vector<Hallado>> hallados = reune(p->desc.document_element(), variante);
        for (const auto& [mayusculas, esperado] : esperados) {
            const auto h = hallados.find(mayusculas);
            // A copy: clang 14 (the fuzz build) cannot capture a structured binding in a lambda.
            const bool casilla = esperado.casilla;
            // A key counts as found in a variant only when one of its occurrences is of the
            // expected kind.
            const bool esta = h != hallados.end() &&
                              std::any_of(h->second.begin(), h->second.end(),
                                          [&](const Hallado& x) { return x.casilla == casilla; });
            if (!esta) sinCampo[mayusculas] << QLatin1String(variante);
        }
        for (const auto& [mayusculas, lista] : hallados)
            for (const Hallado& x : lista) {
                const auto e = esperados.find(mayusculas);
                // Surplus is any occurrence whose key the form lacks or whose kind differs; the
                // same text found in both variants is listed once.
                if (e != esperados.end() && e->second.casilla == x.casilla) continue;
                const QString texto = clase(x.casilla) + QLatin1Char(' ') +
                                      (x.clave.isEmpty() ? QStringLiteral("sin clave") : x.clave);
                if (!sobran.contains(texto)) sobran << texto;
            }
    }
    QStringList faltan;
    for (const auto& [mayusculas, variantes] : sinCampo) {
        const Hallado& e = esperados.at(mayusculas);
        // The variant is named only when the key is missing from one of the two templates.
        faltan << clase(e.casilla) + QLatin1Char(' ') + e.clave +
                      (variantes.size() == 1 ? QStringLiteral(" (en la plantilla %1)").arg(variantes.front())
                                             : QString());
    }
    if (faltan.isEmpty() && sobran.isEmpty()) return true;
    if (error) {
        QString texto =
            QStringLiteral("La descripción de las plantillas no tiene los campos del formulario\n%1")
                .arg(p->ruta);
        if (!faltan.isEmpty())
            texto +=
                QStringLiteral("\nFaltan (el formulario los guarda): ") + faltan.join(QStringLiteral(", "));
        if (!sobran.isEmpty())
            texto +=
                QStringLiteral("\nSobran (el formulario no los tiene): ") + sobran.join(QStringLiteral(", "));
        *error = texto;
    }
    return false;
}

// Parses the description on its own, without Carga; `texto` is emptied first, so it is "" on any
// failure.
bool TextoOrdenConvocatoria(const QString& rutaDescripcion, const QString& codigoCuerpo, QString& texto,
                            QString* error)
{
    texto.clear();
    QByteArray bytes;
    QString motivo;
    if (LeeFicheroRegular(rutaDescripcion, bytes, &motivo) != FalloLectura::Ninguno) {
        if (error)
            *error =
                QStringLiteral(
                    "No se puede leer la descripción de las plantillas, que da el texto de la orden "
                    "de la convocatoria\n%1\n%2")
                    .arg(rutaDescripcion, motivo.isEmpty() ? motivo : motivo.at(0).toUpper() + motivo.mid(1));
        // The reason is given with its first letter in capitals.
        return false;
    }
    pugi::xml_document doc;
    if (!CargaDescripcion(bytes, doc, rutaDescripcion, error)) return false;
    if (!Es(doc.document_element(), "Plantillas")) {
        if (error)
            *error = QStringLiteral("La descripción de las plantillas no empieza por <Plantillas>\n%1")
                         .arg(rutaDescripcion);
        return false;
    }
    const QString cuerpo = codigoCuerpo.trimmed();
    texto = OrdenDe(doc.document_element(), cuerpo);
    // These bodies' applications cite their legal order: printed without it, one would be void.
    if (texto.isEmpty() && (cuerpo == u"A5" || cuerpo == u"B6" || cuerpo == u"B4")) {
        if (error)
            *error = QStringLiteral("La descripción de las plantillas no tiene el texto de la orden de la "
                                    "convocatoria del cuerpo %1 (<OrdenConvocatoria cuerpo=\"%1\">)\n%2")
                         .arg(cuerpo, rutaDescripcion);
        return false;
    }
    return true;
}

} // namespace marbel
