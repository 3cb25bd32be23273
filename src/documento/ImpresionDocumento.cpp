#include "ImpresionDocumento.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <set>

#include "FicheroSeguro.h"

namespace marbel {

using namespace documento;

namespace {

// The text document is laid out in pixels of 1/96 inch, whatever the screen, and scaled to the
// printer or the PDF when drawn.
constexpr double PixelesPorPunto = 96.0 / 72.0;
// Pixels between a cell's text and its borders: none above and below, as in word processors'
// tables, where a page holds a long list of two-line rows.
constexpr double RellenoCelda = 3.0;
constexpr double RellenoVertical = 0.0;
constexpr double Borde = 1.0; // pixels: 3/4 of a point

// The families a document's font is looked for in. When the font it names is not installed
// (Arial, on most Linux machines), pages are laid out in DejaVu Sans, the font the templates'
// pages were measured with, rather than in whatever the system offers for it (with Ghostscript's
// fonts that is Nimbus Sans, whose taller lines push the first page's last lines onto a second
// sheet): the same document prints alike on every machine.
QStringList FamiliasImpresion(const QString& familia)
{
    static const QString sustituta = QStringLiteral("DejaVu Sans");
    if (familia.isEmpty()) return {sustituta};
    return {familia, sustituta};
}

double Px(double puntos)
{
    return puntos * PixelesPorPunto;
}

class Constructor
{
public:
    Constructor(const Documento& doc, QTextDocument& texto, QPaintDevice& dispositivo)
        : m_doc(doc), m_texto(texto), m_dispositivo(dispositivo)
    {
    }

    // A picture that follows a table as its own paragraph (a list's barcode), and that table.
    struct PieDeTabla
    {
        const Tabla* modelo;
        QTextTable* tabla;
        int posicion; // of the picture's block
    };

    // `partidas`: tables whose last row starts a page, as a table of its own.
    Constructor(const Documento& doc, QTextDocument& texto, QPaintDevice& dispositivo,
                const std::set<const Tabla*>& partidas)
        : Constructor(doc, texto, dispositivo)
    {
        m_partidas = &partidas;
    }

    // Fills the document; returns the pictures that close a table.
    std::vector<PieDeTabla> Construye()
    {
        QTextCursor cursor(&m_texto);
        cursor.beginEditBlock();
        bool libre = true; // the document's first block waits for the first paragraph
        Bloques(m_doc.cuerpo, cursor, libre);
        cursor.endEditBlock();
        return std::move(m_pies);
    }

private:
    const Documento& m_doc;
    QTextDocument& m_texto;
    QPaintDevice& m_dispositivo;
    bool m_saltoPendiente = false;
    QHash<int, QString> m_recursos; // picture index -> resource name ("" when it did not load)
    std::vector<PieDeTabla> m_pies;
    const std::set<const Tabla*>* m_partidas = nullptr;
    int m_tablas = 0; // tables around the cell being filled

    QTextCharFormat FormatoCaracter(const Formato& f) const
    {
        QTextCharFormat cf;
        cf.setFontFamilies(FamiliasImpresion(f.fuente.isEmpty() ? m_doc.predeterminado.fuente : f.fuente));
        cf.setFontPointSize(f.tamano > 0 ? f.tamano : m_doc.predeterminado.tamano);
        cf.setFontWeight(f.negrita ? QFont::Bold : QFont::Normal);
        return cf;
    }

    static Qt::Alignment AlineacionQt(Alineacion a)
    {
        switch (a) {
        case Alineacion::Centro:
            return Qt::AlignHCenter;
        case Alineacion::Derecha:
            return Qt::AlignRight;
        case Alineacion::Justificada:
            return Qt::AlignJustify;
        case Alineacion::Izquierda:
            break;
        }
        return Qt::AlignLeft;
    }

    // `libre`: the cursor stands in an empty block nobody has used yet (the document's first, a
    // cell's first, the one after a table), which the next paragraph takes instead of adding one.
    void Bloques(const std::vector<Bloque>& bloques, QTextCursor& cursor, bool& libre)
    {
        QTextTable* anterior = nullptr;
        const Tabla* modelo = nullptr;
        for (const Bloque& b : bloques) {
            // Neither the reader nor the engine nests tables deeper; one built so by hand is left
            // out rather than recursed into (and laid out in time doubling per level).
            if (b.EsTabla() && m_tablas >= TablasAnidadasMaximas) continue;
            if (b.EsTabla()) {
                modelo = b.tabla.get();
                const int filas = int(b.tabla->filas.size());
                if (m_partidas && m_partidas->count(modelo) && filas > 1) {
                    Tabla_(*b.tabla, cursor, libre, 0, filas - 1);
                    m_saltoPendiente = true;
                    anterior = Tabla_(*b.tabla, cursor, libre, filas - 1, filas);
                } else {
                    anterior = Tabla_(*b.tabla, cursor, libre);
                }
                continue;
            }
            const bool pie = anterior && !m_saltoPendiente && SoloImagen(b.parrafo);
            Parrafo_(b.parrafo, cursor, libre);
            if (pie) m_pies.push_back({modelo, anterior, cursor.block().position()});
            anterior = nullptr;
        }
    }

    static bool SoloImagen(const Parrafo& p)
    {
        bool imagen = false;
        for (const Tramo& t : p.tramos) {
            if (t.tipo == Tramo::Tipo::Imagen)
                imagen = true;
            else if (t.tipo == Tramo::Tipo::Campo ||
                     (t.tipo == Tramo::Tipo::Texto && !t.texto.trimmed().isEmpty()))
                return false;
        }
        return imagen;
    }

    void Parrafo_(const Parrafo& p, QTextCursor& cursor, bool& libre)
    {
        QTextBlockFormat formato;
        formato.setAlignment(AlineacionQt(p.alineacion));
        const QTextCharFormat marca = FormatoCaracter(p.formatoMarca);
        bool abierto = false; // a block of this paragraph takes what comes
        bool salto = false;   // the paragraph held a page break
        const auto abre = [&] {
            QTextBlockFormat f = formato;
            if (m_saltoPendiente) {
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                m_saltoPendiente = false;
            }
            if (libre) {
                cursor.setBlockFormat(f);
                // Merged, not set: a cell's first block carries the cell's own format (its spans).
                cursor.mergeBlockCharFormat(marca);
                libre = false;
            } else {
                cursor.insertBlock(f, marca);
            }
            abierto = true;
        };
        for (const Tramo& t : p.tramos) {
            switch (t.tipo) {
            case Tramo::Tipo::Texto: {
                const QStringList partes = t.texto.split(u'\f');
                for (qsizetype i = 0; i < partes.size(); ++i) {
                    if (i > 0) {
                        // What follows a page break starts the next page.
                        abierto = false;
                        salto = true;
                        m_saltoPendiente = true;
                    }
                    if (partes[i].isEmpty()) continue;
                    if (!abierto) abre();
                    QString s = partes[i];
                    s.replace(u'\v', QChar::LineSeparator);
                    cursor.insertText(s, FormatoCaracter(t.formato));
                }
                break;
            }
            case Tramo::Tipo::Campo: {
                if (!abierto) abre();
                QString s;
                if (t.campo.tipo == CampoFormulario::Tipo::Casilla)
                    s = QChar(t.campo.marcada ? 0x2612 : 0x2610); // ballot box, with or without a cross
                else
                    s = QString(t.campo.resultado).replace(u'\n', QChar::LineSeparator);
                if (!s.isEmpty()) cursor.insertText(s, FormatoCaracter(t.formato));
                break;
            }
            case Tramo::Tipo::Imagen: {
                if (!abierto) abre();
                const QString nombre = Recurso(t.imagen);
                if (nombre.isEmpty()) break;
                QTextImageFormat fi;
                fi.setName(nombre);
                fi.setWidth(Px(t.tamanoImagen.width()));
                fi.setHeight(Px(t.tamanoImagen.height()));
                cursor.insertImage(fi);
                break;
            }
            case Tramo::Tipo::InicioMarcador:
            case Tramo::Tipo::FinMarcador:
                break;
            }
        }
        // An empty paragraph is an empty line; one that held only a page break shows nothing.
        if (!abierto && !salto) abre();
    }

    QString Recurso(int indice)
    {
        auto i = m_recursos.constFind(indice);
        if (i != m_recursos.cend()) return *i;
        QString nombre;
        if (indice >= 0 && indice < int(m_doc.imagenes.size())) {
            const QImage imagen = QImage::fromData(m_doc.imagenes[size_t(indice)].datos);
            if (!imagen.isNull()) {
                nombre = QStringLiteral("marbel-imagen:%1").arg(indice);
                m_texto.addResource(QTextDocument::ImageResource, QUrl(nombre), imagen);
            }
        }
        m_recursos.insert(indice, nombre);
        return nombre;
    }

    // The rows from `desde` up to `hasta` (all when -1) of `t`.
    QTextTable* Tabla_(const Tabla& t, QTextCursor& cursor, bool& libre, int desde = 0, int hasta = -1)
    {
        if (hasta < 0) hasta = int(t.filas.size());
        if (hasta <= desde || t.Columnas() == 0) return nullptr;
        const auto filaDe = [&](int f) -> const Fila& { return t.filas[size_t(desde + f)]; };
        if (!libre) {
            // The block the table goes after would lend its page break to the new one: a heading
            // that starts a page would leave its table alone on the next.
            QTextBlockFormat f = cursor.blockFormat();
            f.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
            cursor.insertBlock(f);
        }
        QTextTableFormat tf;
        // A grid column's width includes its cells' margins, as in Qt; each cell's own border is
        // drawn outside that width, so it comes off the column.
        const double bordeCelda = t.bordes ? 2 * Borde : 0;
        QList<QTextLength> anchos;
        for (double a : t.anchos)
            anchos << QTextLength(QTextLength::FixedLength,
                                  std::max(Px(a) - bordeCelda, 2 * RellenoCelda + 1));
        tf.setColumnWidthConstraints(anchos);
        tf.setAlignment(Qt::AlignLeft);
        tf.setCellSpacing(0);
        tf.setCellPadding(RellenoCelda);
        tf.setMargin(0);
        if (t.bordes) {
            // Each cell draws its own thin border: collapsed borders look the same here but cost
            // several times as much to lay out and draw on long tables.
            tf.setBorderCollapse(false);
            tf.setBorder(Borde);
            tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            tf.setBorderBrush(Qt::black);
        } else {
            tf.setBorder(0);
            tf.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        }
        if (m_saltoPendiente) {
            tf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            m_saltoPendiente = false;
        }
        const int filas = hasta - desde;
        QTextTable* tabla = cursor.insertTable(filas, t.Columnas(), tf);

        // Merged cells first, so that each model cell maps onto one cell of the table.
        for (int f = 0; f < filas; ++f) {
            int g = 0;
            for (const Celda& c : filaDe(f).celdas) {
                if (g >= t.Columnas()) break;
                const int columnas = std::min(c.columnas, t.Columnas() - g);
                int altoFilas = 1;
                if (c.fusion == Celda::Fusion::Inicio)
                    while (f + altoFilas < filas && EmpiezaContinuacion(filaDe(f + altoFilas), g))
                        ++altoFilas;
                if (c.fusion != Celda::Fusion::Continua && (columnas > 1 || altoFilas > 1))
                    tabla->mergeCells(f, g, altoFilas, columnas);
                g += c.columnas;
            }
        }
        // The cells are filled from the last to the first: text put into a cell moves only what
        // comes after it, so every cell's position, taken once, stays right. (Asking the table for
        // its cells between insertions rebuilds its grid each time: quadratic on long tables.)
        struct Destino
        {
            int posicion;
            const Celda* celda;
        };
        std::vector<Destino> destinos;
        destinos.reserve(size_t(filas) * size_t(t.Columnas()));
        for (int f = 0; f < filas; ++f) {
            const Fila& fila = filaDe(f);
            int g = 0;
            for (const Celda& c : fila.celdas) {
                if (g >= t.Columnas()) break;
                if (c.fusion != Celda::Fusion::Continua) {
                    QTextTableCell celda = tabla->cellAt(f, g);
                    QTextTableCellFormat cf = celda.format().toTableCellFormat();
                    cf.setTopPadding(RellenoVertical);
                    cf.setBottomPadding(RellenoVertical);
                    if (fila.regla != Fila::Regla::Automatica && fila.alto > 0) {
                        double ancho = 0;
                        for (int k = g; k < std::min(g + c.columnas, t.Columnas()); ++k)
                            ancho += anchos[k].rawValue();
                        cf.setBottomPadding(RellenoVertical +
                                            Relleno(c, Px(fila.alto), ancho - 2 * RellenoCelda));
                    }
                    celda.setFormat(cf);
                    destinos.push_back({celda.firstPosition(), &c});
                }
                g += c.columnas;
            }
        }
        QTextCursor cc(&m_texto);
        ++m_tablas;
        for (auto d = destinos.rbegin(); d != destinos.rend(); ++d) {
            cc.setPosition(d->posicion);
            bool libreCelda = true;
            Bloques(d->celda->bloques, cc, libreCelda);
        }
        --m_tablas;
        cursor = tabla->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        libre = true;
        return tabla;
    }

    static bool EmpiezaContinuacion(const Fila& fila, int columna)
    {
        int g = 0;
        for (const Celda& c : fila.celdas) {
            if (g == columna) return c.fusion == Celda::Fusion::Continua;
            if (g > columna) break;
            g += c.columnas;
        }
        return false;
    }

    // A row height is a minimum: the cell is padded below its content up to it. The content's
    // height is reckoned before layout from its pictures and its lines, counting those that wrap
    // at `anchoTexto` (a name too long for its column takes two lines, and needs no padding below).
    // Returns the padding below the content that brings the cell to `alto`.
    double Relleno(const Celda& c, double alto, double anchoTexto)
    {
        double contenido = 2 * RellenoVertical;
        for (const Bloque& b : c.bloques) {
            if (b.EsTabla()) return 0; // a table inside: leave the row to its content
            QFont fuente;
            fuente.setFamilies(FamiliasImpresion(m_doc.predeterminado.fuente));
            double puntos = m_doc.predeterminado.tamano;
            bool negrita = false;
            double imagen = 0;
            QString texto;
            for (const Tramo& t : b.parrafo.tramos) {
                if (t.Longitud() > 0 && t.formato.tamano > 0) puntos = std::max(puntos, t.formato.tamano);
                if (t.Longitud() > 0 && !t.formato.fuente.isEmpty()) fuente.setFamilies(FamiliasImpresion(t.formato.fuente));
                negrita = negrita || (t.Longitud() > 0 && t.formato.negrita);
                if (t.tipo == Tramo::Tipo::Imagen) imagen = std::max(imagen, Px(t.tamanoImagen.height()));
                if (t.tipo == Tramo::Tipo::Texto) texto += t.texto;
                if (t.tipo == Tramo::Tipo::Campo)
                    texto += t.campo.tipo == CampoFormulario::Tipo::Casilla
                                 ? QStringLiteral("☒")
                                 : QString(t.campo.resultado).replace(u'\n', u'\v');
            }
            fuente.setPointSizeF(puntos);
            fuente.setBold(negrita);
            const QFontMetricsF medidas(fuente, &m_dispositivo);
            int lineas = 0;
            for (const QString& linea : texto.split(u'\v')) {
                // Most lines fit: measuring them is cheap; only the others are broken into lines.
                if (anchoTexto <= 0 || medidas.horizontalAdvance(linea) <= anchoTexto) {
                    ++lineas;
                    continue;
                }
                const QRectF caja =
                    medidas.boundingRect(QRectF(0, 0, anchoTexto, 1e6), Qt::TextWordWrap, linea);
                lineas += std::max(1, int(std::lround(caja.height() / medidas.lineSpacing())));
            }
            contenido += std::max(imagen, 0.0) + medidas.lineSpacing() * lineas;
        }
        return std::max(0.0, alto - contenido);
    }
};

} // namespace

namespace {

// The tables whose closing picture would open the next sheet alone, its table's rows all on the
// sheet before. Tables are taken in the document's order, and the layout is only asked up to the
// one at hand.
template <typename Pies> std::set<const Tabla*> PiesSueltos(QTextDocument& texto, const Pies& pies)
{
    std::set<const Tabla*> sueltos;
    const double alto = texto.pageSize().height();
    if (alto <= 0) return sueltos;
    QAbstractTextDocumentLayout* disposicion = texto.documentLayout();
    // A block's line that does not fit moves to the next page inside the block: the picture's page
    // is that of its bottom edge.
    const auto paginaFinal = [&](const QTextBlock& b) {
        return int(std::max(0.0, disposicion->blockBoundingRect(b).bottom() - 1) / alto);
    };
    for (const auto& pie : pies) {
        const QTextBlock ultimaFila =
            pie.tabla->cellAt(pie.tabla->rows() - 1, 0).lastCursorPosition().block();
        if (paginaFinal(texto.findBlock(pie.posicion)) > paginaFinal(ultimaFila)) sueltos.insert(pie.modelo);
    }
    return sueltos;
}

} // namespace

struct ImpresionDocumento::Impl
{
    QImage dispositivo{1, 1, QImage::Format_RGB32}; // 96 dpi: what the layout measures fonts with
    std::unique_ptr<QTextDocument> texto;
    QSizeF pagina;      // points
    QMarginsF margenes; // points
    QSizeF area;        // the text area, in layout pixels

    // Sets `texto` up and fills it from `doc`; returns the pictures that close a table.
    std::vector<Constructor::PieDeTabla> Prepara(const Documento& doc,
                                                 const std::set<const Tabla*>& partidas);
};

ImpresionDocumento::ImpresionDocumento(const Documento& doc) : p(std::make_unique<Impl>())
{
    p->dispositivo.setDotsPerMeterX(3780);
    p->dispositivo.setDotsPerMeterY(3780);
    p->pagina = doc.pagina;
    p->margenes = doc.margenes;
    p->area =
        QSizeF(Px(doc.AnchoTexto()), Px(doc.pagina.height() - doc.margenes.top() - doc.margenes.bottom()));

    // A picture that closes a table stays on the sheet of the table's last row: when it would open
    // the next sheet alone, the document is made again with that row starting the next sheet, as a
    // table of its own. (A page break inside a row moves only its cell.) The list tables this is
    // for each start a page, so one more pass settles them all; a third is there for the rest.
    std::set<const Tabla*> partidas;
    for (int pasada = 0;; ++pasada) {
        p->texto = std::make_unique<QTextDocument>();
        const auto pies = p->Prepara(doc, partidas);
        if (pasada == 2) break;
        const std::set<const Tabla*> sueltos = PiesSueltos(*p->texto, pies);
        if (std::includes(partidas.begin(), partidas.end(), sueltos.begin(), sueltos.end())) break;
        partidas.insert(sueltos.begin(), sueltos.end());
    }
}

std::vector<Constructor::PieDeTabla> ImpresionDocumento::Impl::Prepara(const Documento& doc,
                                                                       const std::set<const Tabla*>& partidas)
{
    QTextDocument& t = *texto;
    t.setUndoRedoEnabled(false);
    // The layout exists, measuring at 96 dpi, before any content: the content then goes in as one
    // edit, laid out once at its end. (Setting the device afterwards would lay it all out twice.)
    t.documentLayout()->setPaintDevice(&dispositivo);
    t.setUseDesignMetrics(true);
    t.setDocumentMargin(0);
    QFont base;
    base.setFamilies(FamiliasImpresion(doc.predeterminado.fuente));
    base.setPointSizeF(doc.predeterminado.tamano > 0 ? doc.predeterminado.tamano : 10);
    t.setDefaultFont(base);
    // Word processors' default tab stops: every 1.25 cm.
    QTextOption opciones = t.defaultTextOption();
    opciones.setTabStopDistance(Px(35.4));
    t.setDefaultTextOption(opciones);
    t.setPageSize(area);
    return Constructor(doc, t, dispositivo, partidas).Construye();
}

ImpresionDocumento::~ImpresionDocumento() = default;

int ImpresionDocumento::NumeroPaginas() const
{
    return p->texto->pageCount();
}

void ImpresionDocumento::DibujaPagina(QPainter& painter, int pagina) const
{
    painter.save();
    painter.scale(1 / PixelesPorPunto, 1 / PixelesPorPunto);
    painter.translate(Px(p->margenes.left()), Px(p->margenes.top()));
    const QRectF area(0, pagina * p->area.height(), p->area.width(), p->area.height());
    painter.translate(0, -area.top());
    // Without the clip the first line of the next page would show in the bottom margin. Sideways
    // it is the whole page: a table wider than the text may run into the margins, as it does in
    // word processors.
    painter.setClipRect(QRectF(-Px(p->margenes.left()), area.top(), Px(p->pagina.width()), area.height()));
    QAbstractTextDocumentLayout::PaintContext contexto;
    // The layout draws whatever touches the clip, and the next page's first line starts exactly
    // at this page's bottom edge: half a pixel in keeps it (and its text) out of this page.
    contexto.clip = area.adjusted(0, 0.5, 0, -0.5);
    contexto.palette.setColor(QPalette::Text, Qt::black);
    p->texto->documentLayout()->draw(&painter, contexto);
    painter.restore();
}

QSizeF ImpresionDocumento::TamanoPagina() const
{
    return p->pagina;
}

void ImpresionDocumento::DibujaPaginas(QPainter& painter, double resolucion,
                                       const std::function<void()>& nuevaPagina) const
{
    // Qt stores pictures in a PDF as JPEG unless told otherwise: bars would blur.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    const double escala = resolucion / 72.0;
    for (int i = 0; i < NumeroPaginas(); ++i) {
        if (i > 0) nuevaPagina();
        painter.save();
        painter.scale(escala, escala);
        DibujaPagina(painter, i);
        painter.restore();
    }
}

bool ImpresionDocumento::Pdf(QByteArray& pdf, QString* error) const
{
    pdf.clear();
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter escritor(&buffer);
    escritor.setCreator(QStringLiteral("Marbel"));
    escritor.setPageSize(QPageSize(p->pagina, QPageSize::Point));
    escritor.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&escritor)) {
        if (error) *error = QStringLiteral("No se ha podido componer el PDF");
        return false;
    }
    DibujaPaginas(painter, escritor.resolution(), [&] { escritor.newPage(); });
    painter.end();
    return true;
}

bool ImpresionDocumento::EscribePdf(const QString& ruta, QString* error) const
{
    QByteArray pdf;
    return Pdf(pdf, error) && GuardaFicheroSeguro(ruta, pdf, error);
}

bool ImpresionDocumento::Envia(const DestinoImpresion& destino, QString* error) const
{
    switch (destino.tipo) {
    case DestinoImpresion::Tipo::Pdf:
        return EscribePdf(destino.rutaPdf, error);
    case DestinoImpresion::Tipo::Impresora:
        if (!destino.impresora) {
            if (error) *error = QStringLiteral("No se ha indicado ninguna impresora");
            return false;
        }
        if (!destino.impresora->HayImpresora()) {
            if (error) *error = QStringLiteral("No hay ninguna impresora instalada");
            return false;
        }
        return destino.impresora->Imprime(*this, error);
    }
    return false;
}

} // namespace marbel
