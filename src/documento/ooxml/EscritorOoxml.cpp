#include "ooxml/EscritorOoxml.h"

#include <cmath>

#include "ooxml/PaqueteZip.h"
#include "ooxml/XmlOoxml.h"

namespace marbel::ooxml {

using namespace documento;

namespace {

// Text into a run: tabs, line and page breaks become their elements. Inside a field's result
// every line end is a line break.
void EscribeTexto(pugi::xml_node r, const QString& texto, bool resultado)
{
    QString tramo;
    const auto vuelca = [&] {
        if (tramo.isEmpty()) return;
        pugi::xml_node t = r.append_child("w:t");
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

void Borde(pugi::xml_node bordes, const char* lado, bool visible)
{
    pugi::xml_node b = bordes.append_child(lado);
    b.append_attribute("w:val") = visible ? "single" : "nil";
    if (!visible) return;
    b.append_attribute("w:sz") = 4;
    b.append_attribute("w:space") = 0;
    b.append_attribute("w:color") = "000000";
}

} // namespace

bool EscritorOoxml::Compone(QByteArray& paquete, QString* error)
{
    pugi::xml_document dom;
    pugi::xml_node raiz = dom.append_child("w:document");
    raiz.append_attribute("xmlns:w") = NsW;
    raiz.append_attribute("xmlns:r") = NsR;
    raiz.append_attribute("xmlns:wp") = NsWp;
    raiz.append_attribute("xmlns:a") = NsA;
    raiz.append_attribute("xmlns:pic") = NsPic;
    pugi::xml_node cuerpo = raiz.append_child("w:body");
    RecogeNombresMarcadores(m_doc.cuerpo);
    EscribeBloques(m_doc.cuerpo, cuerpo);
    // A bookmark whose end went missing ends with the document.
    if (!m_abiertos.empty()) {
        pugi::xml_node ultimo = cuerpo.last_child();
        while (ultimo && !Es(ultimo, "p"))
            ultimo = ultimo.previous_sibling();
        if (!ultimo) ultimo = cuerpo.append_child("w:p");
        for (const auto& [nombre, id] : m_abiertos)
            ultimo.append_child("w:bookmarkEnd").append_attribute("w:id") = id;
    }
    pugi::xml_node sect = cuerpo.append_child("w:sectPr");
    pugi::xml_node tam = sect.append_child("w:pgSz");
    tam.append_attribute("w:w") = ATwips(m_doc.pagina.width());
    tam.append_attribute("w:h") = ATwips(m_doc.pagina.height());
    pugi::xml_node m = sect.append_child("w:pgMar");
    m.append_attribute("w:top") = ATwips(m_doc.margenes.top());
    m.append_attribute("w:right") = ATwips(m_doc.margenes.right());
    m.append_attribute("w:bottom") = ATwips(m_doc.margenes.bottom());
    m.append_attribute("w:left") = ATwips(m_doc.margenes.left());
    m.append_attribute("w:header") = 709;
    m.append_attribute("w:footer") = 709;
    m.append_attribute("w:gutter") = 0;

    std::vector<PaqueteZip::Parte> partes;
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
    return PaqueteZip::Compone(partes, paquete, error);
}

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

void EscritorOoxml::EscribeBloques(const std::vector<Bloque>& bloques, pugi::xml_node destino)
{
    for (const Bloque& b : bloques) {
        if (b.EsTabla())
            EscribeTabla(*b.tabla, destino);
        else
            EscribeParrafo(b.parrafo, destino);
    }
}

void EscritorOoxml::EscribeFormato(const Formato& f, pugi::xml_node rPr) const
{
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
        const long medios = std::lround(f.tamano * 2);
        rPr.append_child("w:sz").append_attribute("w:val") = medios;
        rPr.append_child("w:szCs").append_attribute("w:val") = medios;
    }
}

pugi::xml_node EscritorOoxml::NuevoRun(pugi::xml_node p, const Formato& f) const
{
    pugi::xml_node r = p.append_child("w:r");
    pugi::xml_node rPr = r.append_child("w:rPr");
    EscribeFormato(f, rPr);
    if (!rPr.first_child()) r.remove_child(rPr);
    return r;
}

void EscritorOoxml::EscribeParrafo(const Parrafo& p, pugi::xml_node destino)
{
    pugi::xml_node wp = destino.append_child("w:p");
    pugi::xml_node pPr = wp.append_child("w:pPr");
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

void EscritorOoxml::EscribeCampo(const Tramo& t, pugi::xml_node wp)
{
    const CampoFormulario& c = t.campo;
    const bool casilla = c.tipo == CampoFormulario::Tipo::Casilla;
    // The bookmark of the field's name: the one place some word processors keep the name of a
    // check box when they save.
    const QString clave = c.nombre.toUpper();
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
        cb.append_child("w:checked").append_attribute("w:val") = c.marcada ? 1 : 0;
    } else {
        ff.append_child("w:textInput");
    }
    pugi::xml_node instr = NuevoRun(wp, t.formato).append_child("w:instrText");
    instr.append_attribute("xml:space") = "preserve";
    instr.text() = casilla ? " FORMCHECKBOX " : " FORMTEXT ";
    if (!casilla) {
        NuevoRun(wp, t.formato).append_child("w:fldChar").append_attribute("w:fldCharType") = "separate";
        EscribeTexto(NuevoRun(wp, t.formato), c.resultado.isEmpty() ? ResultadoVacioWord : c.resultado, true);
    }
    NuevoRun(wp, t.formato).append_child("w:fldChar").append_attribute("w:fldCharType") = "end";
    if (envolver) wp.append_child("w:bookmarkEnd").append_attribute("w:id") = id;
}

void EscritorOoxml::EscribeImagen(const Tramo& t, pugi::xml_node wp)
{
    if (t.imagen < 0 || t.imagen >= int(m_doc.imagenes.size())) return;
    if (!m_medios.count(t.imagen))
        m_medios[t.imagen] =
            QStringLiteral("imagen%1.%2").arg(t.imagen + 1).arg(m_doc.imagenes[size_t(t.imagen)].extension);
    const std::string rel = S(QStringLiteral("rIdImagen%1").arg(t.imagen + 1));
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

void EscritorOoxml::EscribeTabla(const Tabla& t, pugi::xml_node destino)
{
    pugi::xml_node tbl = destino.append_child("w:tbl");
    pugi::xml_node tblPr = tbl.append_child("w:tblPr");
    double total = 0;
    for (double a : t.anchos)
        total += a;
    pugi::xml_node w = tblPr.append_child("w:tblW");
    w.append_attribute("w:w") = ATwips(total);
    w.append_attribute("w:type") = "dxa";
    pugi::xml_node bordes = tblPr.append_child("w:tblBorders");
    for (const char* lado : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"})
        Borde(bordes, lado, t.bordes);
    tblPr.append_child("w:tblLayout").append_attribute("w:type") = "fixed";
    pugi::xml_node margen = tblPr.append_child("w:tblCellMar");
    for (const char* lado : {"w:left", "w:right"}) {
        pugi::xml_node m = margen.append_child(lado);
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
    for (const auto& [indice, nombre] : m_medios) {
        pugi::xml_node i = rs.append_child("Relationship");
        i.append_attribute("Id") = S(QStringLiteral("rIdImagen%1").arg(indice + 1)).c_str();
        i.append_attribute("Type") = RelImagen;
        i.append_attribute("Target") = S(QStringLiteral("media/") + nombre).c_str();
    }
    return Serializa(dom);
}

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
