/*
 * Writes a Documento as a WordprocessingML package. The main part is streamed through Parte, a
 * hand-written XML writer into one growing buffer, while the small parts are built as pugixml
 * trees and serialized. Writing the main part fills state that the other parts then read:
 * m_medios, with the pictures used and their file names, and the bookmark ids from m_siguienteId.
 * For that reason Compone builds the content types and document relationships only after
 * PartePrincipal. Bookmarks are matched from start to end by name across paragraphs and tables,
 * and any left open are closed in the body's last paragraph. Property elements that would be empty
 * are taken back.
 */
#include "ooxml/EscritorOoxml.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ooxml/PaqueteZip.h"
#include "ooxml/XmlOoxml.h"

namespace marbel::ooxml {

using namespace documento;

// The main part is written straight as text, the way pugixml writes a tree without indentation:
// an element without children closes itself ("<w:b/>"), one with a text, even an empty one, does
// not; text escapes "&", "<" and ">", attribute values "&", "<" and the quote; other control
// characters go as two-digit references; a value ends at its first NUL.

// A part being written into one buffer, grown as needed: elements opened and closed in order, the
// last one's start tag left open until it gets content, so that one that gets none closes itself.
class EscritorOoxml::Parte
{
public:
    // Writing starts at the buffer's current size, so whatever is already in it, such as the XML
    // declaration, stays in front.
    explicit Parte(QByteArray& s) : m_s(s), m_usados(s.size()) {}
    Parte(const Parte&) = delete;
    Parte& operator=(const Parte&) = delete;

    // The buffer cut to what was written (until then it holds room beyond it), to be used or worked
    // on directly; Sigue goes on after it.
    void Termina() { m_s.resize(m_usados); }
    // Picks up after a buffer that Termina cut and that was then edited in place, taking its new
    // size as what was written.
    void Sigue() { m_usados = m_s.size(); }
    qsizetype Largo() const { return m_usados; }

    // A start tag still open is first closed with '>', since its element is getting a child; the
    // new start tag stays open for attributes.
    void Abre(const char* nombre)
    {
        CierraInicio();
        Pon('<');
        Pon(nombre);
        m_abierta = true;
    }
    // Must come right after Abre, while the start tag is still open.
    void Atributo(const char* nombre, const char* valor)
    {
        Pon(' ');
        Pon(nombre);
        Pon("=\"", 2);
        Escapado<true>(valor, valor + std::strlen(valor));
        Pon('"');
    }
    void Atributo(const char* nombre, const QString& valor) { Atributo(nombre, valor.toUtf8().constData()); }
    void Atributo(const char* nombre, long valor)
    {
        // As "%ld" writes it, without going through printf for each of the thousands of numbers.
        char cifras[24];
        char* p = cifras + sizeof cifras;
        *--p = '\0';
        // The magnitude is taken as unsigned, so the most negative long converts too. Digits are
        // written backward from the end of the array, which has room for any 64-bit value with
        // sign and NUL: -305 gives 5, 0, 3, then '-', read as "-305".
        unsigned long v = valor < 0 ? 0UL - (unsigned long)valor : (unsigned long)valor;
        do {
            *--p = char('0' + v % 10);
            v /= 10;
        } while (v);
        if (valor < 0) *--p = '-';
        Atributo(nombre, static_cast<const char*>(p));
    }
    void Atributo(const char* nombre, int valor) { Atributo(nombre, long(valor)); }
    // Text of the element last opened (an empty one too: the element then does not close itself).
    void Texto(const char* p, qsizetype largo)
    {
        CierraInicio();
        Escapado<false>(p, p + largo);
    }
    void Cierra(const char* nombre)
    {
        // An element that got no child or text since Abre still has its start tag open, so it
        // closes as "/>" without repeating the name.
        if (m_abierta) {
            Pon("/>", 2);
            m_abierta = false;
            return;
        }
        Pon("</", 2);
        Pon(nombre);
        Pon('>');
    }
    // An element without attributes or content.
    void Vacio(const char* nombre)
    {
        Abre(nombre);
        Cierra(nombre);
    }

    // Writes [p, fin) escaped: "&" and "<" always; in an attribute value the quote and every
    // control character, tabs and line ends included; in text ">", while tabs and line ends stay.
    template <bool EnAtributo> void Escapado(const char* p, const char* fin)
    {
        while (p != fin) {
            const char* llano = p;
            // Plain bytes are scanned as a run and copied at once; bytes from 0x80 up, as in UTF-8
            // sequences, count as plain because the test is unsigned.
            while (p != fin && (unsigned char)*p >= 0x20 && *p != '&' && *p != '<' &&
                   *p != (EnAtributo ? '"' : '>'))
                ++p;
            Pon(llano, p - llano);
            if (p == fin) break;
            switch (*p) {
            case '&':
                Pon("&amp;", 5);
                break;
            case '<':
                Pon("&lt;", 4);
                break;
            case '"':
                Pon("&quot;", 6);
                break;
            case '>':
                Pon("&gt;", 4);
                break;
            case '\t':
            case '\n':
            case '\r':
                // Tab, line feed and carriage return pass through in text, but in an attribute
                // they become references, since XML parsers normalize them there to spaces.
                if (EnAtributo)
                    Referencia(*p);
                else
                    Pon(*p);
                break;
            // Any other byte below 0x20 becomes a numeric reference.
            default:
                Referencia(*p);
            }
            ++p;
        }
    }

    // Where the part stands, to take back what was written after it.
    struct Punto
    {
        qsizetype largo;
        bool abierta;
    };
    // A Punto holds the used length and whether a start tag is open, so Vuelve can drop a
    // just-opened element whole. After Abre("w:p") and Aqui, Abre("w:pPr") writes ">" and
    // "<w:pPr"; Vuelve removes both and reopens the w:p tag, which can still close as "<w:p/>".
    Punto Aqui() const { return {m_usados, m_abierta}; }
    void Vuelve(Punto p)
    {
        m_usados = p.largo;
        m_abierta = p.abierta;
    }
    bool Escrito(Punto p) const { return m_usados != p.largo; }

private:
    char* Sitio(qsizetype n)
    {
        // The buffer either doubles or grows to the request plus 4096 bytes, whichever is more, so
        // thousands of small writes cost few resizes; the bytes past m_usados are unwritten room.
        if (m_usados + n > m_s.size()) m_s.resize(std::max(m_s.size() * 2, m_usados + n + 4096));
        char* d = m_s.data() + m_usados;
        m_usados += n;
        return d;
    }
    void Pon(const char* p, qsizetype n) { std::memcpy(Sitio(n), p, size_t(n)); }
    void Pon(const char* p) { Pon(p, qsizetype(std::strlen(p))); }
    void Pon(char c) { *Sitio(1) = c; }
    void Referencia(char c)
    {
        // Two decimal digits are enough because only bytes below 0x20 reach here: byte 27 becomes
        // "&#27;", and a tab in an attribute "&#09;".
        const char referencia[] = {'&', '#', char('0' + c / 10), char('0' + c % 10), ';'};
        Pon(referencia, 5);
    }
    void CierraInicio()
    {
        if (!m_abierta) return;
        Pon('>');
        m_abierta = false;
    }

    QByteArray& m_s;
    qsizetype m_usados;
    bool m_abierta = false;
};

namespace {

// Text into a run: tabs, line and page breaks become their elements. Inside a field's result
// every line end is a line break. Characters XML does not admit are left out.
void EscribeTexto(EscritorOoxml::Parte& r, const QString& texto, bool resultado)
{
    // The text between two breaks: a piece of `texto` while nothing was left out of it.
    qsizetype desde = 0, hasta = 0;
    QString tramo;
    bool partido = false;
    // Writes the pending text as one w:t with xml:space preserve, so spaces at its ends survive,
    // then clears the pending state. With nothing pending it writes nothing, so breaks in a row
    // make no empty w:t.
    const auto vuelca = [&] {
        if (partido ? tramo.isEmpty() : desde == hasta) return;
        const QByteArray utf8 =
            partido ? tramo.toUtf8() : QStringView(texto).mid(desde, hasta - desde).toUtf8();
        r.Abre("w:t");
        r.Atributo("xml:space", "preserve");
        // pugixml took the text as a C string.
        r.Texto(utf8.constData(), qsizetype(std::strlen(utf8.constData())));
        r.Cierra("w:t");
        tramo.clear();
        partido = false;
    };
    // Flushes the text before a break and starts the next piece right after the break character.
    const auto salto = [&](qsizetype i) {
        vuelca();
        desde = hasta = i + 1;
    };
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c == u'\t') {
            salto(i);
            r.Vacio("w:tab");
        } else if (c == u'\v' || (resultado && (c == u'\n' || c == u'\r'))) {
            // In a field result, a carriage return followed by a line feed makes one line break;
            // outside one, the later branch gives each of them its own.
            if (c == u'\r' && i + 1 < texto.size() && texto[i + 1] == u'\n') ++i;
            salto(i);
            r.Vacio("w:br");
        } else if (c == u'\f') {
            salto(i);
            r.Abre("w:br");
            r.Atributo("w:type", "page");
            r.Cierra("w:br");
        } else if (c == u'\n' || c == u'\r') {
            salto(i);
            r.Vacio("w:br");
        } else if (AdmitidoEnXml(c.unicode())) {
            if (partido)
                tramo += c;
            else
                hasta = i + 1;
        } else if (!partido) {
            // Left out: what follows joins the text before it.
            tramo = texto.mid(desde, hasta - desde);
            partido = true;
        }
    }
    vuelca();
}

void Borde(EscritorOoxml::Parte& x, const char* lado, bool visible)
{
    x.Abre(lado);
    x.Atributo("w:val", visible ? "single" : "nil");
    if (visible) {
        x.Atributo("w:sz", 4);
        x.Atributo("w:space", 0);
        x.Atributo("w:color", "000000");
    }
    x.Cierra(lado);
}

} // namespace

QByteArray EscritorOoxml::PartePrincipal()
{
    QByteArray s;
    // Room for a long application's main part (200 KB) at once.
    s.reserve(256 * 1024);
    s.append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
    Parte x(s);
    x.Abre("w:document");
    x.Atributo("xmlns:w", NsW);
    x.Atributo("xmlns:r", NsR);
    x.Atributo("xmlns:wp", NsWp);
    x.Atributo("xmlns:a", NsA);
    x.Atributo("xmlns:pic", NsPic);
    x.Abre("w:body");
    // Names are gathered before any paragraph is written, so EscribeCampo also knows of bookmarks
    // that come after the field.
    RecogeNombresMarcadores(m_doc.cuerpo);
    // Where the body's last paragraph ends, for bookmarks whose end went missing.
    qsizetype finUltimo = -1;
    for (const Bloque& b : m_doc.cuerpo) {
        if (b.EsTabla()) {
            EscribeTabla(*b.tabla, x);
        } else {
            EscribeParrafo(b.parrafo, x);
            // Only a top-level paragraph sets finUltimo, so in a body ending with a table the
            // missing ends go into the last paragraph before that table.
            finUltimo = x.Largo();
        }
    }
    // A bookmark whose end went missing ends with the document.
    if (!m_abiertos.empty()) {
        // A body with no paragraph of its own gets an empty one to hold the ends.
        if (finUltimo < 0) {
            x.Vacio("w:p");
            finUltimo = x.Largo();
        }
        QByteArray fines;
        {
            // The ends go into a buffer of their own, each with the id its start took.
            Parte f(fines);
            for (const auto& [nombre, id] : m_abiertos) {
                f.Abre("w:bookmarkEnd");
                f.Atributo("w:id", id);
                f.Cierra("w:bookmarkEnd");
            }
            f.Termina();
        }
        // Into the paragraph, before its end tag, or opening it when it closed itself.
        x.Termina();
        // Termina first cuts s to what was written, so s ends where that paragraph ended. A
        // self-closed "<w:p/>" is opened as ">", the ends and "</w:p>"; otherwise the ends go
        // before the six bytes of "</w:p>". Sigue then carries on at the edited buffer's new size.
        if (s.mid(finUltimo - 2, 2) == "/>")
            s.replace(finUltimo - 2, 2, ">" + fines + "</w:p>");
        else
            s.insert(finUltimo - qsizetype(std::strlen("</w:p>")), fines);
        x.Sigue();
    }
    x.Abre("w:sectPr");
    x.Abre("w:pgSz");
    // Page size and margins go in twips through ATwips; the header, footer and gutter values are
    // fixed.
    x.Atributo("w:w", ATwips(m_doc.pagina.width()));
    x.Atributo("w:h", ATwips(m_doc.pagina.height()));
    x.Cierra("w:pgSz");
    x.Abre("w:pgMar");
    x.Atributo("w:top", ATwips(m_doc.margenes.top()));
    x.Atributo("w:right", ATwips(m_doc.margenes.right()));
    x.Atributo("w:bottom", ATwips(m_doc.margenes.bottom()));
    x.Atributo("w:left", ATwips(m_doc.margenes.left()));
    x.Atributo("w:header", 709);
    x.Atributo("w:footer", 709);
    x.Atributo("w:gutter", 0);
    x.Cierra("w:pgMar");
    x.Cierra("w:sectPr");
    x.Cierra("w:body");
    x.Cierra("w:document");
    x.Termina();
    return s;
}

bool EscritorOoxml::Compone(QByteArray& paquete, QString* error)
{
    std::vector<PaqueteZip::Parte> partes;
    // Parts are listed in the order they go into the package; [Content_Types].xml takes the first
    // place with empty data and is filled in once the main part is written.
    partes.push_back({QStringLiteral("[Content_Types].xml"), {}});
    partes.push_back({QStringLiteral("_rels/.rels"), RelacionesPaquete()});
    partes.push_back({QStringLiteral("word/document.xml"), PartePrincipal()});
    // The largest part by far, and repetitive: zlib's fast levels (up to 3, which look for no
    // longer match once one is found) make it about a quarter larger than its usual level 6, in a
    // third of the time, and a tenth of the highest's. A saved application stays about 12 KB.
    partes.back().nivel = 3;
    // The pictures the main part takes are known once it is written.
    partes[0].datos = TiposContenido();
    // The document relationships also read m_medios, so they too wait for the main part.
    partes.push_back({QStringLiteral("word/_rels/document.xml.rels"), RelacionesDocumento()});
    partes.push_back({QStringLiteral("word/styles.xml"), Estilos()});
    if (!m_doc.propiedades.empty())
        partes.push_back({QStringLiteral("docProps/custom.xml"), PropiedadesPersonalizadas()});
    // Each picture used goes in once, under the name EscribeImagen gave it, with its bytes from
    // the document's image list.
    for (const auto& [indice, nombre] : m_medios)
        partes.push_back(
            {QStringLiteral("word/media/") + nombre, m_doc.imagenes[size_t(indice)].datos, false});
    return PaqueteZip::Compone(partes, paquete, error);
}

// Recurses into every cell of every table, and uppercases the names so that EscribeCampo matches
// field names against them regardless of case.
void EscritorOoxml::RecogeNombresMarcadores(const std::vector<Bloque>& bloques)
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

void EscritorOoxml::EscribeBloques(const std::vector<Bloque>& bloques, Parte& x)
{
    for (const Bloque& b : bloques) {
        if (b.EsTabla())
            EscribeTabla(*b.tabla, x);
        else
            EscribeParrafo(b.parrafo, x);
    }
}

void EscritorOoxml::EscribeFormato(const Formato& f, Parte& x) const
{
    // Font and size are written only where they differ from the document default, which Estilos
    // writes once. Bold is written only when set, never as off.
    if (!f.fuente.isEmpty() && f.fuente != m_doc.predeterminado.fuente) {
        const QByteArray n = f.fuente.toUtf8();
        x.Abre("w:rFonts");
        x.Atributo("w:ascii", n.constData());
        x.Atributo("w:hAnsi", n.constData());
        x.Atributo("w:cs", n.constData());
        x.Cierra("w:rFonts");
    }
    if (f.negrita) {
        x.Vacio("w:b");
        x.Vacio("w:bCs");
    }
    if (f.tamano > 0 && f.tamano != m_doc.predeterminado.tamano) {
        // Sizes go in half-points, rounded: 10.5 points gives 21.
        const long medios = std::lround(f.tamano * 2);
        x.Abre("w:sz");
        x.Atributo("w:val", medios);
        x.Cierra("w:sz");
        x.Abre("w:szCs");
        x.Atributo("w:val", medios);
        x.Cierra("w:szCs");
    }
}

// Formatting properties only when there is any to write.
void EscritorOoxml::EscribePropiedades(const Formato& f, Parte& x) const
{
    // Opens w:rPr and takes it back if EscribeFormato wrote nothing into it, so a run in the
    // default format has no property element.
    const Parte::Punto antes = x.Aqui();
    x.Abre("w:rPr");
    const Parte::Punto dentro = x.Aqui();
    EscribeFormato(f, x);
    if (!x.Escrito(dentro))
        x.Vuelve(antes);
    else
        x.Cierra("w:rPr");
}

void EscritorOoxml::AbreRun(Parte& x, const Formato& f) const
{
    x.Abre("w:r");
    EscribePropiedades(f, x);
}

void EscritorOoxml::EscribeParrafo(const Parrafo& p, Parte& x)
{
    x.Abre("w:p");
    // Paragraph properties are taken back when empty, as runs' properties are. A left-aligned
    // paragraph with a default mark format thus writes no w:pPr, and an empty one of them becomes
    // "<w:p/>".
    const Parte::Punto antes = x.Aqui();
    x.Abre("w:pPr");
    const Parte::Punto dentro = x.Aqui();
    const char* alineacion = nullptr;
    switch (p.alineacion) {
    case Alineacion::Centro:
        alineacion = "center";
        break;
    case Alineacion::Derecha:
        alineacion = "right";
        break;
    case Alineacion::Justificada:
        alineacion = "both";
        break;
    case Alineacion::Izquierda:
        break;
    }
    if (alineacion) {
        x.Abre("w:jc");
        x.Atributo("w:val", alineacion);
        x.Cierra("w:jc");
    }
    EscribePropiedades(p.formatoMarca, x);
    if (!x.Escrito(dentro))
        x.Vuelve(antes);
    else
        x.Cierra("w:pPr");

    for (const Tramo& t : p.tramos) {
        switch (t.tipo) {
        case Tramo::Tipo::Texto:
            AbreRun(x, t.formato);
            EscribeTexto(x, t.texto, false);
            x.Cierra("w:r");
            break;
        case Tramo::Tipo::Campo:
            EscribeCampo(t, x);
            break;
        case Tramo::Tipo::Imagen:
            EscribeImagen(t, x);
            break;
        case Tramo::Tipo::InicioMarcador: {
            if (m_abiertos.count(t.texto)) break; // a second start of one name
            // Ids come from one counter shared with field bookmarks, so each start in the part
            // gets its own. Names match starts to ends exactly, case included, and a start stays
            // open across paragraphs and tables until its end comes.
            const int id = m_siguienteId++;
            m_abiertos[t.texto] = id;
            x.Abre("w:bookmarkStart");
            x.Atributo("w:id", id);
            x.Atributo("w:name", t.texto);
            x.Cierra("w:bookmarkStart");
            break;
        }
        case Tramo::Tipo::FinMarcador: {
            auto i = m_abiertos.find(t.texto);
            // An end whose name has no open start is dropped.
            if (i == m_abiertos.end()) break;
            x.Abre("w:bookmarkEnd");
            x.Atributo("w:id", i->second);
            x.Cierra("w:bookmarkEnd");
            m_abiertos.erase(i);
            break;
        }
        }
    }
    x.Cierra("w:p");
}

void EscritorOoxml::EscribeCampo(const Tramo& t, Parte& x)
{
    const CampoFormulario& c = t.campo;
    const bool casilla = c.tipo == CampoFormulario::Tipo::Casilla;
    // The bookmark of the field's name: the one place some word processors keep the name of a
    // check box when they save.
    const QString clave = c.nombre.toUpper();
    // A named field is wrapped in a bookmark of its name only when no bookmark in the document has
    // that name, compared in uppercase, and no earlier field was wrapped with it. Two fields of
    // one name thus get one bookmark.
    const bool envolver =
        !c.nombre.isEmpty() && !m_nombresMarcadores.contains(clave) && !m_envueltos.contains(clave);
    int id = -1;
    if (envolver) {
        m_envueltos.insert(clave);
        id = m_siguienteId++;
        x.Abre("w:bookmarkStart");
        x.Atributo("w:id", id);
        x.Atributo("w:name", c.nombre);
        x.Cierra("w:bookmarkStart");
    }
    const auto marcaCampo = [&](const char* tipo) {
        AbreRun(x, t.formato);
        x.Abre("w:fldChar");
        x.Atributo("w:fldCharType", tipo);
        x.Cierra("w:fldChar");
        x.Cierra("w:r");
    };
    const auto valor = [&](const char* nombre, const auto& v) {
        x.Abre(nombre);
        x.Atributo("w:val", v);
        x.Cierra(nombre);
    };
    // The field is written as a sequence of runs: begin with the form data, then the instruction,
    // then, for a text field, separate and its shown result, then end. A check box has no result
    // runs; its state is in w:checked.
    AbreRun(x, t.formato);
    x.Abre("w:fldChar");
    x.Atributo("w:fldCharType", "begin");
    x.Abre("w:ffData");
    valor("w:name", c.nombre);
    x.Vacio("w:enabled");
    valor("w:calcOnExit", 0);
    if (casilla) {
        x.Abre("w:checkBox");
        x.Vacio("w:sizeAuto");
        valor("w:default", 0);
        valor("w:checked", c.marcada ? 1 : 0);
        x.Cierra("w:checkBox");
    } else {
        x.Vacio("w:textInput");
    }
    x.Cierra("w:ffData");
    x.Cierra("w:fldChar");
    x.Cierra("w:r");
    AbreRun(x, t.formato);
    x.Abre("w:instrText");
    x.Atributo("xml:space", "preserve");
    const char* instruccion = casilla ? " FORMCHECKBOX " : " FORMTEXT ";
    x.Texto(instruccion, qsizetype(std::strlen(instruccion)));
    x.Cierra("w:instrText");
    x.Cierra("w:r");
    if (!casilla) {
        marcaCampo("separate");
        AbreRun(x, t.formato);
        // An empty result is written as ResultadoVacioWord instead.
        EscribeTexto(x, c.resultado.isEmpty() ? ResultadoVacioWord : c.resultado, true);
        x.Cierra("w:r");
    }
    marcaCampo("end");
    if (envolver) {
        x.Abre("w:bookmarkEnd");
        x.Atributo("w:id", id);
        x.Cierra("w:bookmarkEnd");
    }
}

void EscritorOoxml::EscribeImagen(const Tramo& t, Parte& x)
{
    // A run naming an image index outside the document's list writes nothing at all.
    if (t.imagen < 0 || t.imagen >= int(m_doc.imagenes.size())) return;
    // A file name is given once per image index, so an image placed several times shares one file
    // and one relationship, named from index + 1: image 0 becomes imagen1 with its extension, and
    // rIdImagen1.
    if (!m_medios.count(t.imagen))
        m_medios[t.imagen] =
            QStringLiteral("imagen%1.%2").arg(t.imagen + 1).arg(m_doc.imagenes[size_t(t.imagen)].extension);
    const QString rel = QStringLiteral("rIdImagen%1").arg(t.imagen + 1);
    // Sizes in points become DrawingML EMUs, 12700 per point: a picture of 100 by 50 points gives
    // cx 1270000 and cy 635000.
    const long cx = std::lround(t.tamanoImagen.width() * 12700),
               cy = std::lround(t.tamanoImagen.height() * 12700);
    // m_dibujos counts drawings across the part from 1, giving each wp:docPr its own id and name,
    // even for a repeated image.
    const int n = ++m_dibujos;
    const QString nombre = QStringLiteral("Imagen %1").arg(n);

    AbreRun(x, t.formato);
    x.Abre("w:drawing");
    x.Abre("wp:inline");
    for (const char* d : {"distT", "distB", "distL", "distR"})
        x.Atributo(d, 0);
    x.Abre("wp:extent");
    x.Atributo("cx", cx);
    x.Atributo("cy", cy);
    x.Cierra("wp:extent");
    x.Abre("wp:docPr");
    x.Atributo("id", n);
    x.Atributo("name", nombre);
    x.Cierra("wp:docPr");
    x.Abre("wp:cNvGraphicFramePr");
    x.Abre("a:graphicFrameLocks");
    x.Atributo("noChangeAspect", 1);
    x.Cierra("a:graphicFrameLocks");
    x.Cierra("wp:cNvGraphicFramePr");
    x.Abre("a:graphic");
    x.Abre("a:graphicData");
    x.Atributo("uri", "http://schemas.openxmlformats.org/drawingml/2006/picture");
    x.Abre("pic:pic");
    x.Abre("pic:nvPicPr");
    x.Abre("pic:cNvPr");
    x.Atributo("id", 0);
    x.Atributo("name", nombre);
    x.Cierra("pic:cNvPr");
    x.Vacio("pic:cNvPicPr");
    x.Cierra("pic:nvPicPr");
    x.Abre("pic:blipFill");
    x.Abre("a:blip");
    x.Atributo("r:embed", rel);
    x.Cierra("a:blip");
    x.Abre("a:stretch");
    x.Vacio("a:fillRect");
    x.Cierra("a:stretch");
    x.Cierra("pic:blipFill");
    x.Abre("pic:spPr");
    x.Abre("a:xfrm");
    x.Abre("a:off");
    x.Atributo("x", 0);
    x.Atributo("y", 0);
    x.Cierra("a:off");
    x.Abre("a:ext");
    x.Atributo("cx", cx);
    x.Atributo("cy", cy);
    x.Cierra("a:ext");
    x.Cierra("a:xfrm");
    x.Abre("a:prstGeom");
    x.Atributo("prst", "rect");
    x.Vacio("a:avLst");
    x.Cierra("a:prstGeom");
    x.Cierra("pic:spPr");
    x.Cierra("pic:pic");
    x.Cierra("a:graphicData");
    x.Cierra("a:graphic");
    x.Cierra("wp:inline");
    x.Cierra("w:drawing");
    x.Cierra("w:r");
}

void EscritorOoxml::EscribeTabla(const Tabla& t, Parte& x)
{
    x.Abre("w:tbl");
    x.Abre("w:tblPr");
    // The table width is the sum of the grid widths, written in twips.
    double total = 0;
    for (double a : t.anchos)
        total += a;
    x.Abre("w:tblW");
    x.Atributo("w:w", ATwips(total));
    x.Atributo("w:type", "dxa");
    x.Cierra("w:tblW");
    x.Abre("w:tblBorders");
    for (const char* lado : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
        Borde(x, lado, t.bordes);
    x.Cierra("w:tblBorders");
    x.Abre("w:tblLayout");
    x.Atributo("w:type", "fixed");
    x.Cierra("w:tblLayout");
    x.Abre("w:tblCellMar");
    for (const char* lado : {"w:left", "w:right"}) {
        x.Abre(lado);
        x.Atributo("w:w", 108);
        x.Atributo("w:type", "dxa");
        x.Cierra(lado);
    }
    x.Cierra("w:tblCellMar");
    x.Abre("w:tblLook");
    x.Atributo("w:val", "0000");
    x.Cierra("w:tblLook");
    x.Cierra("w:tblPr");
    x.Abre("w:tblGrid");
    for (double a : t.anchos) {
        x.Abre("w:gridCol");
        x.Atributo("w:w", ATwips(a));
        x.Cierra("w:gridCol");
    }
    x.Cierra("w:tblGrid");

    for (const Fila& f : t.filas) {
        x.Abre("w:tr");
        // A row that is automatic, or that has no height, writes no w:trPr and is as high as its
        // content.
        if (f.regla != Fila::Regla::Automatica && f.alto > 0) {
            x.Abre("w:trPr");
            x.Abre("w:trHeight");
            x.Atributo("w:val", ATwips(f.alto));
            x.Atributo("w:hRule", f.regla == Fila::Regla::Exacta ? "exact" : "atLeast");
            x.Cierra("w:trHeight");
            x.Cierra("w:trPr");
        }
        int columna = 0;
        for (const Celda& c : f.celdas) {
            x.Abre("w:tc");
            x.Abre("w:tcPr");
            double ancho = 0;
            // A cell's width sums the grid columns it spans, counting from where the previous cell
            // ended and stopping at the grid's last column: with widths 100, 150 and 200, a cell
            // spanning 2 after a single cell gets 350.
            for (int i = columna; i < columna + c.columnas && i < t.Columnas(); ++i)
                ancho += t.anchos[size_t(i)];
            columna += c.columnas;
            x.Abre("w:tcW");
            x.Atributo("w:w", ATwips(ancho));
            x.Atributo("w:type", "dxa");
            x.Cierra("w:tcW");
            if (c.columnas > 1) {
                x.Abre("w:gridSpan");
                x.Atributo("w:val", c.columnas);
                x.Cierra("w:gridSpan");
            }
            // The top cell of a vertical merge restarts it; the cells below continue it with a
            // bare w:vMerge.
            if (c.fusion == Celda::Fusion::Inicio) {
                x.Abre("w:vMerge");
                x.Atributo("w:val", "restart");
                x.Cierra("w:vMerge");
            } else if (c.fusion == Celda::Fusion::Continua) {
                x.Vacio("w:vMerge");
            }
            x.Cierra("w:tcPr");
            EscribeBloques(c.bloques, x);
            // A cell ends with a paragraph.
            if (c.bloques.empty() || c.bloques.back().EsTabla()) x.Vacio("w:p");
            x.Cierra("w:tc");
        }
        x.Cierra("w:tr");
    }
    x.Cierra("w:tbl");
}

// Must follow the main part: the image extensions come from m_medios, and each extension is
// written once as a Default of type image/ followed by the extension.
QByteArray EscritorOoxml::TiposContenido() const
{
    pugi::xml_document dom;
    pugi::xml_node t = dom.append_child("Types");
    t.append_attribute("xmlns") = "http://schemas.openxmlformats.org/package/2006/content-types";
    const auto por = [&](const char* ext, const char* tipo) {
        pugi::xml_node d = t.append_child("Default");
        d.append_attribute("Extension") = ext;
        d.append_attribute("ContentType") = tipo;
    };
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
    parte("/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    if (!m_doc.propiedades.empty())
        parte("/docProps/custom.xml", "application/vnd.openxmlformats-officedocument.custom-properties+xml");
    return Serializa(dom);
}

QByteArray EscritorOoxml::RelacionesPaquete() const
{
    pugi::xml_document dom;
    pugi::xml_node rs = dom.append_child("Relationships");
    rs.append_attribute("xmlns") = NsRelPaquete;
    pugi::xml_node r = rs.append_child("Relationship");
    r.append_attribute("Id") = "rId1";
    r.append_attribute("Type") = RelDocumento;
    r.append_attribute("Target") = "word/document.xml";
    // The custom properties part is related only when the document has properties, as Compone adds
    // the part only then.
    if (!m_doc.propiedades.empty()) {
        pugi::xml_node c = rs.append_child("Relationship");
        c.append_attribute("Id") = "rId2";
        c.append_attribute("Type") =
            "http://schemas.openxmlformats.org/officeDocument/2006/relationships/custom-properties";
        c.append_attribute("Target") = "docProps/custom.xml";
    }
    return Serializa(dom);
}

QByteArray EscritorOoxml::PropiedadesPersonalizadas() const
{
    pugi::xml_document dom;
    pugi::xml_node ps = dom.append_child("Properties");
    ps.append_attribute("xmlns") = "http://schemas.openxmlformats.org/officeDocument/2006/custom-properties";
    ps.append_attribute("xmlns:vt") = "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes";
    int pid = 2; // the first number word processors give a custom property
    // Properties are numbered from pid 2 up, in the order of m_doc.propiedades.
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

QByteArray EscritorOoxml::RelacionesDocumento() const
{
    pugi::xml_document dom;
    pugi::xml_node rs = dom.append_child("Relationships");
    rs.append_attribute("xmlns") = NsRelPaquete;
    pugi::xml_node r = rs.append_child("Relationship");
    r.append_attribute("Id") = "rIdEstilos";
    r.append_attribute("Type") = RelEstilos;
    r.append_attribute("Target") = "styles.xml";
    // Each picture used gets the same id EscribeImagen wrote in its a:blip, both built from index
    // + 1, so the two must stay built the same way.
    for (const auto& [indice, nombre] : m_medios) {
        pugi::xml_node i = rs.append_child("Relationship");
        i.append_attribute("Id") = S(QStringLiteral("rIdImagen%1").arg(indice + 1)).c_str();
        i.append_attribute("Type") = RelImagen;
        i.append_attribute("Target") = S(QStringLiteral("media/") + nombre).c_str();
    }
    return Serializa(dom);
}

// Writes the defaults that EscribeFormato leaves out of runs: the default font for all four
// scripts and the default size in half-points. A run without rFonts or sz therefore shows in
// these.
QByteArray EscritorOoxml::Estilos() const
{
    pugi::xml_document dom;
    pugi::xml_node s = dom.append_child("w:styles");
    s.append_attribute("xmlns:w") = NsW;
    pugi::xml_node rPr = s.append_child("w:docDefaults").append_child("w:rPrDefault").append_child("w:rPr");
    const std::string fuente = S(m_doc.predeterminado.fuente);
    pugi::xml_node f = rPr.append_child("w:rFonts");
    for (const char* a : {"w:ascii", "w:hAnsi", "w:cs", "w:eastAsia"})
        f.append_attribute(a) = fuente.c_str();
    const long medios = std::lround(m_doc.predeterminado.tamano * 2);
    rPr.append_child("w:sz").append_attribute("w:val") = medios;
    rPr.append_child("w:szCs").append_attribute("w:val") = medios;
    rPr.append_child("w:lang").append_attribute("w:val") = "es-ES";
    pugi::xml_node espacio =
        s.child("w:docDefaults").append_child("w:pPrDefault").append_child("w:pPr").append_child("w:spacing");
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

} // namespace marbel::ooxml
