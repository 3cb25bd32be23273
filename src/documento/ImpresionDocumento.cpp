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
#include <QTextLayout>
#include <QTextObjectInterface>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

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

// A word longer than this is given places to break: Qt looks for a break in an unbroken word from
// its start again for every line, which takes time growing with the square of its length.
constexpr int PalabraLarga = 40;
constexpr int TramoPalabraLarga = 16;

// `texto` with an invisible break opportunity (zero width space) after every 16 characters of each
// word longer than PalabraLarga: a word that long is split across lines anyway, and the layout
// then takes time in proportion to it. Shorter words are left alone, so ordinary text lays out as
// it always has.
QString PartePalabrasLargas(const QString& texto)
{
    int seguidos = 0;
    bool larga = false;
    for (const QChar c : texto) {
        seguidos = c.isSpace() ? 0 : seguidos + 1;
        if (seguidos > PalabraLarga) {
            larga = true;
            break;
        }
    }
    if (!larga) return texto;
    // The runs of each word, found again: a word's pieces are marked only once it proves long.
    QString r;
    r.reserve(texto.size() + texto.size() / TramoPalabraLarga);
    qsizetype inicio = 0;
    const auto vuelca = [&](qsizetype fin) {
        const qsizetype largo = fin - inicio;
        if (largo <= PalabraLarga) {
            r += QStringView(texto).mid(inicio, largo);
            return;
        }
        for (qsizetype i = inicio; i < fin; i += TramoPalabraLarga) {
            if (i > inicio) r += QChar(0x200B);
            r += QStringView(texto).mid(i, std::min<qsizetype>(TramoPalabraLarga, fin - i));
        }
    };
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (!texto.at(i).isSpace()) continue;
        vuelca(i);
        r += texto.at(i);
        inicio = i + 1;
    }
    vuelca(texto.size());
    return r;
}

double Px(double puntos)
{
    return puntos * PixelesPorPunto;
}

// A page's height as the layout counts it: in 1/64 of a pixel.
double AltoFijo(double alto)
{
    return std::round(alto * 64) / 64;
}

// Pictures are drawn as they are stored, at the size the document gives them in whole layout
// pixels. Qt's own handler turns each into a screen pixmap (32 bits a pixel) that the PDF writer
// then takes apart and compresses again, and scales the size by the screen's resolution.
class ImagenesImpresion : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& formato) override
    {
        const QTextImageFormat f = formato.toImageFormat();
        return {double(qRound(f.width())), double(qRound(f.height()))};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* texto, int,
                    const QTextFormat& formato) override
    {
        const QImage imagen =
            texto->resource(QTextDocument::ImageResource, QUrl(formato.toImageFormat().name()))
                .value<QImage>();
        if (!imagen.isNull()) painter->drawImage(rect, imagen);
    }
};

// A length as the layout keeps it: in 1/64 of a pixel, a real cut towards zero.
struct Fijo
{
    int v = 0;
    static Fijo DeReal(double r) { return {int(r * 64)}; }
    double Real() const { return v / 64.0; }
    Fijo Redondeado() const { return {(v + 32) & -64}; }
    Fijo Techo() const { return {(v + 63) & -64}; }
    Fijo operator+(Fijo o) const { return {v + o.v}; }
    Fijo operator-(Fijo o) const { return {v - o.v}; }
    bool operator>(Fijo o) const { return v > o.v; }
};

// A list table laid out here rather than by the text document, which lays each cell out twice
// (shaping its text each time) and draws each with a dozen changes of the painter's state. The
// document holds a table of one column in its place, whose rows stand for the list's rows: a
// paragraph each holding the list's object (ObjetoLista), padded below to the height of the row's
// highest cell. The document then places and paginates the rows as it would the list's, as long
// as no row comes near a page's end, where a row of text would break between its lines (checked
// once the section is laid out; the section is then made again with the list in the document).
// Each cell's text is laid out here once, and the rows' borders and text are drawn here, as the
// document would draw them.
struct TextoCelda
{
    int columna = 0;
    std::unique_ptr<QTextLayout> texto;
    QPointF origen; // once the section is laid out
};

struct TablaRapida
{
    int numero = 0; // its stand-in's
    const Tabla* modelo = nullptr;
    QTextTable* tabla = nullptr;                // the stand-in, one row for each row of the list
    std::vector<std::vector<TextoCelda>> filas; // the cells with text, by row
    std::vector<Fijo> contenidos;               // of each row: its highest cell's text and padding
    std::vector<Fijo> columnas, anchos;         // each column's left edge in the table, and width
    double borde = 0;
    QBrush pincelBorde;
    bool saltoAntes = false; // the table starts a page
    // Once the section is laid out: where the table is drawn from, its size, and each row's top
    // and height in it.
    QPointF posicion;
    QSizeF tamano;
    std::vector<double> filasY, altos;

    TablaRapida() = default;
    TablaRapida(TablaRapida&&) noexcept = default;
    TablaRapida& operator=(TablaRapida&&) noexcept = default;
    TablaRapida(const TablaRapida&) = delete;
    TablaRapida& operator=(const TablaRapida&) = delete;
};

// What measuring text has found, kept for the whole document: the same fonts and texts come back
// on every row of a list.
struct Medidas
{
    QHash<QString, QFont> fuentes;    // a run's font, by its format
    QHash<QString, Fijo> altosVacios; // an empty line's height, by its paragraph's format
    QHash<QString, std::shared_ptr<const QFontMetricsF>> metricas; // by font
    QHash<QString, int> lineas; // the lines a line of text wraps into, by font, width and text
    int listas = 0;             // lists laid out here so far, which numbers their stand-ins
};

// The stand-in of a list laid out here: each row's paragraph holds this object, of no width, which
// names the list. When the document draws the first row's, the whole list is drawn, where the
// document would have drawn it.
constexpr int ObjetoLista = QTextFormat::UserObject + 1;
// The object's height, which is its line's: a line of no height at a page's very top would not be
// drawn.
constexpr double AltoObjetoLista = 1;
constexpr int PropiedadLista = QTextFormat::UserProperty + 1;
constexpr int PropiedadFila = QTextFormat::UserProperty + 2;

// A number as a key: its bits, which are quicker to write than its digits.
QString Clave(double n)
{
    return QString::number(std::bit_cast<quint64>(n), 36);
}

QString ClaveFormato(const Formato& f)
{
    return f.fuente + QChar(1) + Clave(f.tamano) + QChar(f.negrita ? u'1' : u'0');
}

// A picture that follows a table as its own paragraph (a list's barcode), and that table.
struct PieDeTabla
{
    const Tabla* modelo;
    QTextTable* tabla;
    const Parrafo* parrafo; // the picture's, in the block right after the table
};

// A run of the body laid out on its own: the body is cut wherever a page break falls between two
// of its blocks, since what follows starts a page whatever came before. A section is laid out
// again alone when a picture of its own would open a sheet alone, and each page is drawn from the
// section it falls in.
//
// A section is laid out where it falls in the whole document: its first block is pushed down to
// the page before its own, and its content follows with the page break that brings it to its
// page. Every position, and so every page drawn, is then the one the whole document would give.
struct Seccion
{
    std::unique_ptr<QTextDocument> texto;
    size_t desde = 0, hasta = 0; // the body's blocks it holds
    std::vector<PieDeTabla> pies;
    // The empty block after its last table, which the next section's first block would have been
    // in one document: it takes no room.
    bool bloqueFinalPrestado = false;
    int primeraPagina = 0; // of the whole document
    int paginas = 0;
    // Tables built with their last row already on the next sheet, on the guess that their closing
    // picture would otherwise open that sheet alone: `parte` holds the other rows.
    struct Anticipada
    {
        const Tabla* modelo;
        QTextTable* parte;
        const Parrafo* parrafo;
    };
    std::vector<Anticipada> anticipadas;
    std::vector<TablaRapida> rapidas;
    // The body's tables as laid out here, each part of one split at a sheet with its model.
    std::vector<std::pair<const Tabla*, QTextTable*>> tablas;
};

// Thrown when a section must be made again from its first block, without guessing for `modelo`.
struct RehazSeccion
{
    size_t desde;
    int pagina;
    const Tabla* modelo;                   // not to be guessed for again, when set
    std::vector<const Tabla*> lentas = {}; // to be laid out with the text in their cells
};

// How far above a page's end a cell's text must end for its row to be sure to lay out alike with
// its text or as its stand-in's row: more than the table's border and padding there, which the
// row's cells keep free.
constexpr double MargenFinPagina = 8;

// Places the list tables laid out here where the document put their stand-ins, and returns those
// (their models) whose rows come near a page's end, or do not stand where their heights put them:
// they must be laid out again by the document.
//
// A table is drawn from its position rounded to whole pixels, its cells from there: the table's
// position is its first cell's less the border and padding before it. That holds unless the
// first row was pushed below a page's top, which leaves it where a table starting that page has
// it: such a table is left to the document unless it does start the page.
std::vector<const Tabla*> ColocaTextos(std::vector<TablaRapida>& rapidas, QTextDocument& texto)
{
    std::vector<const Tabla*> lentas;
    QAbstractTextDocumentLayout* disposicion = texto.documentLayout();
    const double alto = Fijo::DeReal(texto.pageSize().height()).Real();
    for (TablaRapida& t : rapidas) {
        const int filas = int(t.contenidos.size());
        if (filas == 0) continue;
        // The top left of each row's cell, and its paragraph's place in it.
        const auto celda = [&](int f) {
            const QTextBlock b = t.tabla->cellAt(f, 0).firstCursorPosition().block();
            const QPointF dentro = b.layout()->position();
            return std::pair{disposicion->blockBoundingRect(b).topLeft() - dentro, dentro.y()};
        };
        const QPointF posicion =
            celda(0).first - QPointF(2 * t.borde + RellenoCelda, 2 * t.borde + RellenoVertical);
        bool segura = t.saltoAntes || alto <= 0 || std::fmod(posicion.y(), alto) != 0;
        t.posicion = QPointF(posicion.toPoint());
        t.tamano = disposicion->frameBoundingRect(t.tabla).size();
        t.filasY.assign(size_t(filas), 0);
        t.altos.assign(size_t(filas), 0);
        for (int f = 0; f < filas && segura; ++f) {
            const auto [origen, dentro] = celda(f);
            const double y = origen.y() - posicion.y() - RellenoVertical;
            const Fijo contenido = Fijo::DeReal(dentro) + t.contenidos[size_t(f)];
            t.filasY[size_t(f)] = y;
            t.altos[size_t(f)] = (contenido + Fijo::DeReal(RellenoVertical)).Redondeado().Real();
            const double arriba = origen.y() + dentro;
            if (f > 0 && y != t.filasY[size_t(f - 1)] + t.altos[size_t(f - 1)] + 2 * t.borde) segura = false;
            if (alto > 0 && arriba + t.contenidos[size_t(f)].Real() + MargenFinPagina >
                                (std::floor(arriba / alto) + 1) * alto)
                segura = false;
            for (TextoCelda& c : t.filas[size_t(f)])
                c.origen = t.posicion + QPointF(t.columnas[size_t(c.columna)].Real() + RellenoCelda,
                                                y + RellenoVertical + dentro);
        }
        if (segura && t.tamano.height() != t.filasY.back() + t.altos.back() + 2 * t.borde) segura = false;
        if (!segura) lentas.push_back(t.modelo);
    }
    return lentas;
}

// A border as the document draws it around a table or a cell: four edges, each filled on its own,
// clipped to each page the rectangle spans.
void DibujaBorde(QPainter& painter, const QRectF& rect, double margenArriba, double margenAbajo, double borde,
                 double altoPagina)
{
    const int primera = altoPagina > 0 ? int(rect.top() / altoPagina) : 0;
    const int ultima = altoPagina > 0 ? int((rect.bottom() + borde) / altoPagina) : 0;
    for (int i = primera; i <= ultima; ++i) {
        QRectF r = QRectF(rect.toRect());
        if (primera != ultima) {
            r.setTop(std::max(r.top(), i * altoPagina + margenArriba - borde));
            r.setBottom(std::min(r.bottom(), (i + 1) * altoPagina - margenAbajo));
            if (r.bottom() <= r.top()) continue;
        }
        const auto lado = [&](double x1, double y1, double x2, double y2) {
            painter.drawRect(QRectF(x1, y1, x2 - x1, y2 - y1));
        };
        lado(r.left(), r.top(), r.left() + borde, r.bottom() + borde);
        lado(r.left() + borde, r.top(), r.right() + borde, r.top() + borde);
        lado(r.right(), r.top() + borde, r.right() + borde, r.bottom());
        lado(r.left() + borde, r.bottom(), r.right() + borde, r.bottom() + borde);
    }
}

// Draws what of a list table laid out here falls in `clip` (document coordinates): the table's
// border, each cell's, and their text.
void DibujaTabla(QPainter& painter, const TablaRapida& t, const QRectF& clip, const QColor& colorTexto,
                 double altoPagina)
{
    if (t.posicion.y() > clip.bottom() || t.posicion.y() + t.tamano.height() < clip.top()) return;
    if (t.borde > 0) {
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(t.pincelBorde);
        painter.setRenderHint(QPainter::Antialiasing);
        // The table's own border, inside its frame; the page's top and bottom keep a border's
        // width clear of it.
        DibujaBorde(
            painter,
            QRectF(t.posicion.x(), t.posicion.y(), t.tamano.width() - t.borde, t.tamano.height() - t.borde),
            t.borde, t.borde, t.borde, altoPagina);
        for (size_t f = 0; f < t.altos.size(); ++f)
            for (size_t c = 0; c < t.columnas.size(); ++c) {
                const QRectF celda(t.posicion.x() + t.columnas[c].Real(), t.posicion.y() + t.filasY[f],
                                   t.anchos[c].Real(), t.altos[f]);
                if (!celda.adjusted(-t.borde, -t.borde, t.borde, t.borde).intersects(clip)) continue;
                DibujaBorde(painter,
                            QRectF(celda.left() - t.borde, celda.top() - t.borde, celda.width() + t.borde,
                                   celda.height() + t.borde),
                            2 * t.borde, 2 * t.borde, t.borde, altoPagina);
            }
        painter.restore();
    }
    painter.setPen(colorTexto);
    for (const auto& fila : t.filas)
        for (const TextoCelda& c : fila)
            if (c.origen.y() <= clip.bottom() && c.origen.y() >= clip.top() - t.tamano.height())
                c.texto->draw(&painter, c.origen, {}, clip);
}

// Draws each list laid out here when the document draws the object in its stand-in's first row:
// where the document would have drawn the list, among what comes before and after it.
class ListasImpresion : public QObject, public QTextObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    QHash<int, const TablaRapida*> listas; // by number, once the document is laid out
    QRectF clip;                           // of the page being drawn, in document coordinates
    QColor colorTexto;

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat&) override { return {0, AltoObjetoLista}; }

    void drawObject(QPainter* painter, const QRectF&, QTextDocument* texto, int,
                    const QTextFormat& formato) override
    {
        if (formato.intProperty(PropiedadFila) != 0) return;
        const TablaRapida* t = listas.value(formato.intProperty(PropiedadLista));
        if (!t) return;
        painter->save();
        DibujaTabla(*painter, *t, clip, colorTexto, texto->pageSize().height());
        painter->restore();
    }
};

// The alignment a line is laid out with, as the layout turns a paragraph's into it.
Qt::Alignment AlineacionVisual(Qt::LayoutDirection direccion, Qt::Alignment a)
{
    if (!(a & Qt::AlignHorizontal_Mask)) a |= Qt::AlignLeft;
    if (!(a & Qt::AlignAbsolute) && (a & (Qt::AlignLeft | Qt::AlignRight))) {
        if (direccion == Qt::RightToLeft) a ^= (Qt::AlignLeft | Qt::AlignRight);
        a |= Qt::AlignAbsolute;
    }
    return a;
}

// Characters whose lines lay out the same on their own as in a table's cell: no controls (tabs,
// page and line breaks are set apart), nothing written right to left, no bidirectional marks.
bool CaracterLlano(char16_t c)
{
    return (c >= 0x20 && c < 0x0590) || c == 0x2028 || (c >= 0x2010 && c <= 0x2027) ||
           (c >= 0x20A0 && c <= 0x20CF) || c == 0x2610 || c == 0x2612;
}

class Constructor
{
public:
    // Takes a section once it is laid out, to check and keep, and says the page the next one
    // starts on.
    using Cerrada = std::function<int(Seccion&&, bool ultima)>;

    // `preparar` sets up each section's empty document; `partidas`: tables whose last row starts
    // a page, as a table of its own.
    // `lentas`: tables whose text is left in their cells (a row came near a page's end).
    Constructor(const Documento& doc, QPaintDevice& dispositivo,
                const std::function<void(QTextDocument&)>& preparar, const std::set<const Tabla*>& partidas,
                std::set<const Tabla*>& lentas, QHash<int, QImage>& imagenes, Medidas& medidas,
                Cerrada cerrada)
        : m_doc(doc), m_dispositivo(dispositivo), m_preparar(preparar), m_partidas(&partidas),
          m_lentas(&lentas), m_imagenes(imagenes), m_medidas(medidas), m_cerrada(std::move(cerrada))
    {
    }

    // Lays the body's blocks from `desde` up to `hasta` out, from page `pagina` on.
    void Construye(size_t desde, size_t hasta, int pagina)
    {
        m_hasta = hasta;
        for (;;) {
            try {
                bool libre = true; // the document's first block waits for the first paragraph
                m_saltoPendiente = false;
                m_tablas = 0;
                QTextCursor cursor = Abre(desde, pagina, libre);
                QTextTable* anterior = nullptr;
                const Tabla* modelo = nullptr;
                for (size_t i = desde; i < hasta; ++i) {
                    m_bloque = i;
                    m_inicioBloque = true;
                    Bloque_(m_doc.cuerpo[i], cursor, libre, anterior, modelo);
                }
                m_seccion.hasta = hasta;
                GuardaGlifos(*m_texto);
                cursor.endEditBlock();
                m_cerrada(std::move(m_seccion), true);
                return;
            } catch (const RehazSeccion& r) {
                // A guess did not hold: the section is made again as it comes, from its start.
                if (r.modelo) m_sinAnticipar.insert(r.modelo);
                m_lentas->insert(r.lentas.begin(), r.lentas.end());
                desde = r.desde;
                pagina = r.pagina;
            }
        }
    }

    // Leaves every table to the document: a probe of a list the document laid out must lay its
    // rows out as the document did.
    void SinRapidas() { m_sinRapidas = true; }

    // Whether the table of `a` would have closed its sheet with its last row and left its picture
    // to open the next one alone, had it been laid out whole: the last two rows and the picture
    // are laid out on their own where those rows stand in `s`. Returns nothing when that cannot
    // be told for sure (the rows would not stand where they do in `s`, or a page edge is too
    // close to call).
    std::optional<bool> PieSuelto(const Seccion& s, const Seccion::Anticipada& a)
    {
        const int filas = int(a.modelo->filas.size());
        QAbstractTextDocumentLayout* hecha = s.texto->documentLayout();
        const int ultima = a.parte->rows() - 1;
        if (ultima != filas - 2) return std::nullopt;
        const auto bloqueCelda = [](QTextTable* t, int f, int c) {
            return t->cellAt(f, c).firstCursorPosition().block();
        };
        const double objetivo = hecha->blockBoundingRect(bloqueCelda(a.parte, ultima, 0)).top();

        QTextDocument sonda;
        m_preparar(sonda);
        m_texto = &sonda;
        m_seccion.rapidas.clear();
        m_recursos.clear();
        m_tablas = 0;
        m_saltoPendiente = m_inicioBloque = m_alPrincipio = m_espaciador = false;
        QTextCursor cursor(&sonda);
        cursor.beginEditBlock();
        bool libre = true;
        QTextTable* tabla = Tabla_(*a.modelo, cursor, libre, filas - 2, filas);
        Parrafo_(*a.parrafo, cursor, libre);
        cursor.endEditBlock();
        if (!tabla || m_saltoPendiente) return std::nullopt;
        // The empty first block before the table is pushed down by its top margin until the rows
        // stand where they do in the section.
        QAbstractTextDocumentLayout* disposicion = sonda.documentLayout();
        const double arriba = disposicion->blockBoundingRect(bloqueCelda(tabla, 0, 0)).top();
        QTextCursor primero(&sonda);
        QTextBlockFormat empuje = primero.blockFormat();
        empuje.setTopMargin(objetivo - arriba);
        primero.setBlockFormat(empuje);
        if (!ColocaTextos(m_seccion.rapidas, sonda).empty()) return std::nullopt;
        // (A list laid out here stands in the document as a table of one column.)
        if (tabla->columns() != a.parte->columns()) return std::nullopt;
        for (int c = 0; c < a.parte->columns(); ++c) {
            const QTextTableCell celda = a.parte->cellAt(ultima, c);
            if (celda.column() != c) continue;
            if (disposicion->blockBoundingRect(bloqueCelda(tabla, 0, c)) !=
                hecha->blockBoundingRect(celda.firstCursorPosition().block()))
                return std::nullopt;
        }
        const double alto = sonda.pageSize().height();
        const QTextBlock filaFinal = tabla->cellAt(1, 0).lastCursorPosition().block();
        QTextCursor imagen = tabla->lastCursorPosition();
        imagen.movePosition(QTextCursor::NextBlock);
        const double finFila = std::max(0.0, disposicion->blockBoundingRect(filaFinal).bottom() - 1);
        const double finImagen = std::max(0.0, disposicion->blockBoundingRect(imagen.block()).bottom() - 1);
        // Within two pixels of a page's edge, the whole table decides.
        const auto cerca = [alto](double y) {
            const double resto = std::fmod(y, alto);
            return resto < 2 || alto - resto < 2;
        };
        if (alto <= 0 || cerca(finFila) || cerca(finImagen) || cerca(objetivo)) return std::nullopt;
        return int(finImagen / alto) > int(finFila / alto);
    }

    // Moves the last row of the table a picture closes to the next sheet, as a table of its own
    // with the picture after it, in a section already laid out: what building the section with
    // that table among the split ones gives, without making the rest of it again (its text keeps
    // its shaping when laid out again).
    void PartePie(Seccion& s, PieDeTabla& pie)
    {
        const int filas = int(pie.modelo->filas.size());
        if (filas < 2 || pie.tabla->rows() != filas) return;
        m_texto = s.texto.get();
        m_recursos.clear();
        m_tablas = 0;
        m_inicioBloque = m_alPrincipio = m_espaciador = false;
        QTextCursor cursor = pie.tabla->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        bool libre = true;
        m_saltoPendiente = true;
        m_seccion.rapidas.clear();
        QTextTable* fila = Tabla_(*pie.modelo, cursor, libre, filas - 1, filas);
        Parrafo_(*pie.parrafo, cursor, libre);
        pie.tabla->removeRows(filas - 1, 1);
        if (fila) s.tablas.emplace_back(pie.modelo, fila);
        for (TablaRapida& r : s.rapidas)
            if (r.tabla == pie.tabla && int(r.contenidos.size()) == filas) {
                r.filas.pop_back();
                r.contenidos.pop_back();
            }
        for (TablaRapida& r : m_seccion.rapidas)
            s.rapidas.push_back(std::move(r));
        m_seccion.rapidas.clear();
        pie.tabla = fila;
    }

private:
    const Documento& m_doc;
    QTextDocument* m_texto = nullptr; // the current section's
    QPaintDevice& m_dispositivo;
    const std::function<void(QTextDocument&)>& m_preparar;
    Seccion m_seccion;
    bool m_saltoPendiente = false;
    size_t m_bloque = 0;            // of the body, being laid out
    bool m_inicioBloque = false;    // nothing of it is in yet
    bool m_alPrincipio = false;     // nothing of the section is in yet
    bool m_espaciador = false;      // the cursor stands in the block that pushes the section down
    QHash<int, QString> m_recursos; // picture index -> the section's resource name ("" when it did not load)
    const std::set<const Tabla*>* m_partidas = nullptr;
    std::set<const Tabla*>* m_lentas = nullptr;
    bool m_sinRapidas = false; // every table is left to the document

    QHash<int, QImage>& m_imagenes; // pictures read, for every section
    Medidas& m_medidas;
    Cerrada m_cerrada;
    int m_tablas = 0;                      // tables around the cell being filled
    size_t m_hasta = 0;                    // the body's blocks being laid out end here
    std::set<const Tabla*> m_sinAnticipar; // tables whose guess did not hold

    QTextCursor Abre(size_t bloque, int pagina, bool& libre)
    {
        m_seccion = Seccion();
        m_seccion.texto = std::make_unique<QTextDocument>();
        m_seccion.desde = bloque;
        m_seccion.primeraPagina = pagina;
        m_texto = m_seccion.texto.get();
        m_preparar(*m_texto);
        m_recursos.clear();
        m_alPrincipio = true;
        m_espaciador = false;
        QTextCursor cursor(m_texto);
        cursor.beginEditBlock();
        if (pagina > 0) {
            // An empty block on the page before, pushed there by its top margin (the first
            // block's is not laid out); the content comes after it with the page break that
            // started the section.
            QTextBlockFormat f;
            f.setTopMargin((pagina - 1) * AltoFijo(m_texto->pageSize().height()));
            cursor.insertBlock(f);
            m_espaciador = true;
            m_saltoPendiente = true;
            libre = false;
        }
        return cursor;
    }

    // The blocks keep their shaped text once laid out, for drawing: without it each line is
    // shaped again when its page is drawn.
    static void GuardaGlifos(QTextDocument& texto)
    {
        for (QTextBlock b = texto.begin(); b.isValid(); b = b.next())
            if (QTextLayout* l = b.layout()) l->setCacheEnabled(true);
    }

    // A pending page break met at the start of one of the body's blocks, but the section's
    // first: the section is closed and the block starts the next. `libre`: the block it would
    // have taken is left empty at the closed section's end. The break stays pending for the new
    // section's content.
    bool CortaSeccion(QTextCursor& cursor, bool& libre)
    {
        if (!m_saltoPendiente || m_tablas > 0 || !m_inicioBloque || m_alPrincipio) return false;
        m_seccion.hasta = m_bloque;
        m_seccion.bloqueFinalPrestado = libre;
        GuardaGlifos(*m_texto);
        cursor.endEditBlock();
        const int pagina = m_cerrada(std::move(m_seccion), false);
        cursor = Abre(m_bloque, pagina, libre);
        return true;
    }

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
        for (const Bloque& b : bloques)
            Bloque_(b, cursor, libre, anterior, modelo);
    }

    // `anterior`: the table just laid out (`modelo` in the model), or null.
    void Bloque_(const Bloque& b, QTextCursor& cursor, bool& libre, QTextTable*& anterior,
                 const Tabla*& modelo)
    {
        // Neither the reader nor the engine nests tables deeper; one built so by hand is left
        // out rather than recursed into (and laid out in time doubling per level).
        if (b.EsTabla() && m_tablas >= TablasAnidadasMaximas) return;
        if (b.EsTabla()) {
            modelo = b.tabla.get();
            const int filas = int(b.tabla->filas.size());
            const bool anticipa = !m_partidas->count(modelo) && Anticipable(*b.tabla);
            const bool delCuerpo = m_tablas == 0;
            if ((m_partidas->count(modelo) || anticipa) && filas > 1) {
                QTextTable* parte = Tabla_(*b.tabla, cursor, libre, 0, filas - 1);
                m_saltoPendiente = true;
                anterior = Tabla_(*b.tabla, cursor, libre, filas - 1, filas);
                if (anticipa)
                    m_seccion.anticipadas.push_back({modelo, parte, &m_doc.cuerpo[m_bloque + 1].parrafo});
                if (delCuerpo && parte) m_seccion.tablas.emplace_back(modelo, parte);
            } else {
                anterior = Tabla_(*b.tabla, cursor, libre);
            }
            if (delCuerpo && anterior) m_seccion.tablas.emplace_back(modelo, anterior);
            return;
        }
        const bool pie = anterior && !m_saltoPendiente && SoloImagen(b.parrafo);
        Parrafo_(b.parrafo, cursor, libre);
        if (pie) m_seccion.pies.push_back({modelo, anterior, &b.parrafo});
        anterior = nullptr;
    }

    // A long table of the body closed by a picture, laid out from here on: its last row is built
    // on the next sheet on the guess that the picture would open that sheet alone (each page of a
    // long list does so), which is then checked. Not for tables with merged cells, tables inside
    // cells or page breaks in their text, whose last rows do not stand alone.
    bool Anticipable(const Tabla& t) const
    {
        if (m_tablas > 0 || t.filas.size() < 2 || m_sinAnticipar.count(&t)) return false;
        if (m_bloque + 1 >= m_hasta) return false;
        const Bloque& siguiente = m_doc.cuerpo[m_bloque + 1];
        if (siguiente.EsTabla() || !SoloImagen(siguiente.parrafo) || m_doc.cuerpo[m_bloque].tabla.get() != &t)
            return false;
        for (const Fila& f : t.filas)
            for (const Celda& c : f.celdas) {
                if (c.fusion != Celda::Fusion::Ninguna) return false;
                for (const Bloque& b : c.bloques) {
                    if (b.EsTabla()) return false;
                    for (const Tramo& tr : b.parrafo.tramos)
                        if (tr.tipo == Tramo::Tipo::Texto && tr.texto.contains(u'\f')) return false;
                }
            }
        return true;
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
            CortaSeccion(cursor, libre);
            QTextBlockFormat f = formato;
            if (m_saltoPendiente) {
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                m_saltoPendiente = false;
            }
            m_inicioBloque = m_alPrincipio = m_espaciador = false;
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
                    QString s = PartePalabrasLargas(partes[i]);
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
                    s = PartePalabrasLargas(t.campo.resultado).replace(u'\n', QChar::LineSeparator);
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
            auto leida = m_imagenes.constFind(indice);
            if (leida == m_imagenes.cend())
                leida = m_imagenes.insert(indice, QImage::fromData(m_doc.imagenes[size_t(indice)].datos));
            if (!leida->isNull()) {
                nombre = QStringLiteral("marbel-imagen:%1").arg(indice);
                m_texto->addResource(QTextDocument::ImageResource, QUrl(nombre), *leida);
            }
        }
        m_recursos.insert(indice, nombre);
        return nombre;
    }

    // A list table's rows laid out here: each cell's text, and each row's content height.
    struct Plan
    {
        std::vector<std::vector<TextoCelda>> filas;
        std::vector<Fijo> contenidos;
        std::vector<Fijo> columnas, anchos;
    };

    // What a cell's only paragraph shows, and its one format; false when it is not plain text in
    // one format.
    static bool TextoLlano(const Parrafo& p, QString& texto, const Formato*& formato)
    {
        for (const Tramo& t : p.tramos) {
            QString parte;
            switch (t.tipo) {
            case Tramo::Tipo::Texto:
                parte = PartePalabrasLargas(t.texto);
                parte.replace(u'\v', QChar::LineSeparator);
                break;
            case Tramo::Tipo::Campo:
                parte = t.campo.tipo == CampoFormulario::Tipo::Casilla
                            ? QString(QChar(t.campo.marcada ? 0x2612 : 0x2610))
                            : PartePalabrasLargas(t.campo.resultado).replace(u'\n', QChar::LineSeparator);
                break;
            case Tramo::Tipo::Imagen:
                return false;
            case Tramo::Tipo::InicioMarcador:
            case Tramo::Tipo::FinMarcador:
                continue;
            }
            if (parte.isEmpty()) continue;
            for (const QChar c : std::as_const(parte))
                if (!CaracterLlano(c.unicode())) return false;
            if (formato && !(*formato == t.formato)) return false;
            formato = &t.formato;
            texto += parte;
        }
        return true;
    }

    // The font of text in format `f`, as the document resolves it.
    const QFont& Fuente(const Formato& f)
    {
        const QString clave = ClaveFormato(f);
        auto i = m_medidas.fuentes.constFind(clave);
        if (i == m_medidas.fuentes.cend())
            i = m_medidas.fuentes.insert(clave, FormatoCaracter(f).font().resolve(m_texto->defaultFont()));
        return *i;
    }

    // The height of an empty line in the font of `marca`, as the table gives an empty paragraph.
    Fijo AltoVacio(const Formato& marca)
    {
        const QString clave = ClaveFormato(marca);
        if (auto i = m_medidas.altosVacios.constFind(clave); i != m_medidas.altosVacios.cend()) return *i;
        QTextLayout vacia(QString(), Fuente(marca), &m_dispositivo);
        vacia.beginLayout();
        QTextLine linea = vacia.createLine();
        linea.setLeadingIncluded(true);
        linea.setLineWidth(100); // a line is measured as it is given its width
        const Fijo alto = Fijo::DeReal(std::ceil(linea.ascent() + linea.descent() + linea.leading()));
        const Fijo fondo = Fijo::DeReal(linea.height());
        vacia.endLayout();
        const Fijo r = fondo > alto ? fondo : alto;
        m_medidas.altosVacios.insert(clave, r);
        return r;
    }

    // The cells of rows `desde` up to `hasta` of a top-level table, laid out here as the document
    // would lay them out (column widths, padding, wrapping, line heights, the padding a row's
    // height asks for), or nothing when the table is left to the document: merged or missing
    // cells, tables or pictures in cells, more than one paragraph or format in a cell, tabs, page
    // breaks, right-to-left text, a line wider than its column, or a table that had its rows near
    // a page's end before.
    std::optional<Plan> PlanRapido(const Tabla& t, int desde, int hasta, const QList<QTextLength>& anchos)
    {
        if (m_sinRapidas || m_tablas > 0 || m_lentas->count(&t)) return std::nullopt;
        const int columnas = t.Columnas();
        Plan plan;
        // The widths the document gives the columns: each fixed width, rounded to whole pixels with
        // the error carried on to the next; each cell's border lies outside its column.
        const Fijo borde = t.bordes ? Fijo::DeReal(Borde).Redondeado() : Fijo{};
        std::vector<Fijo> fijos;
        Fijo error, x = borde + borde;
        for (const QTextLength& a : anchos) {
            fijos.push_back(Fijo::DeReal(a.rawValue()));
            plan.anchos.push_back((fijos.back() - error).Redondeado());
            error = plan.anchos.back() - fijos.back();
            plan.columnas.push_back(x);
            x = x + plan.anchos.back() + borde + borde;
        }
        // Cells are laid out as the document wraps paragraphs. (A table wider than the page has its
        // columns measured with text wrapped anywhere, but its cells laid out as the document wraps.)
        QTextOption opcion = m_texto->defaultTextOption();
        const Qt::LayoutDirection direccion =
            opcion.textDirection() == Qt::LayoutDirectionAuto ? Qt::LeftToRight : opcion.textDirection();
        opcion.setTextDirection(direccion);
        opcion.setTabs({});
        const Fijo relleno = Fijo::DeReal(RellenoCelda) + Fijo::DeReal(RellenoCelda);
        // A list taller than a page is left to the document (it would come near a page's end), as
        // soon as its rows show it.
        const double altoPagina = m_texto->pageSize().height();
        double altoLista = 0;

        for (int f = desde; f < hasta; ++f) {
            const Fila& modelo = t.filas[size_t(f)];
            if (int(modelo.celdas.size()) != columnas) return std::nullopt;
            std::vector<TextoCelda>& fila = plan.filas.emplace_back();
            Fijo contenido;
            for (int columna = 0; columna < columnas; ++columna) {
                const Celda& c = modelo.celdas[size_t(columna)];
                if (c.columnas != 1 || c.fusion != Celda::Fusion::Ninguna || c.bloques.size() != 1 ||
                    c.bloques[0].EsTabla())
                    return std::nullopt;
                const Parrafo& p = c.bloques[0].parrafo;
                QString texto;
                const Formato* formato = nullptr;
                if (!TextoLlano(p, texto, formato)) return std::nullopt;
                // Padding below that brings the cell to its row's height.
                double bajo = RellenoVertical;
                if (modelo.regla != Fila::Regla::Automatica && modelo.alto > 0)
                    bajo += Relleno(c, Px(modelo.alto), anchos[columna].rawValue() - 2 * RellenoCelda);
                Fijo y;
                if (texto.isEmpty()) {
                    y = AltoVacio(p.formatoMarca);
                } else {
                    auto l = std::make_unique<QTextLayout>(texto, Fuente(*formato), &m_dispositivo);
                    QTextOption o = opcion;
                    o.setAlignment(AlineacionVisual(direccion, AlineacionQt(p.alineacion)));
                    l->setTextOption(o);
                    l->setCacheEnabled(true);
                    const Fijo ancho = plan.anchos[size_t(columna)] - relleno;
                    Fijo fondo;
                    bool cabe = true;
                    l->beginLayout();
                    for (QTextLine linea = l->createLine(); linea.isValid(); linea = l->createLine()) {
                        linea.setLeadingIncluded(true);
                        linea.setLineWidth(ancho.Real());
                        if (Fijo::DeReal(linea.naturalTextWidth()) > ancho) cabe = false;
                        linea.setPosition(QPointF(0, y.Real()));
                        fondo = y + Fijo::DeReal(linea.height());
                        y = y + Fijo::DeReal(std::ceil(linea.ascent() + linea.descent() + linea.leading()));
                    }
                    l->endLayout();
                    if (fondo > y) y = fondo;
                    // The document would widen a column for a word wider than it.
                    if (!cabe || (Fijo::DeReal(l->minimumWidth()) + relleno).Techo() > fijos[size_t(columna)])
                        return std::nullopt;
                    fila.push_back({columna, std::move(l), {}});
                }
                const Fijo altura = y + Fijo::DeReal(bajo);
                if (altura > contenido) contenido = altura;
            }
            plan.contenidos.push_back(contenido);
            altoLista += contenido.Real() + RellenoVertical + 2 * borde.Real();
            if (altoPagina > 0 && altoLista > altoPagina) return std::nullopt;
        }
        return plan;
    }

    // The stand-in for rows `desde` on of `t`, laid out here as `plan`: a table of one column as
    // wide as the list, its rows as high as the list's, with no border of its own to draw.
    QTextTable* Sustituta(const Tabla& t, int desde, QTextTableFormat formato, Plan plan, QTextCursor& cursor,
                          bool& libre)
    {
        const int filas = int(plan.contenidos.size());
        const Fijo ancho = plan.columnas.back() + plan.anchos.back() - plan.columnas.front();
        formato.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, ancho.Real())});
        TablaRapida r;
        r.modelo = &t;
        r.borde = formato.border();
        r.pincelBorde = formato.borderBrush();
        r.saltoAntes = formato.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        formato.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        QTextTable* tabla = cursor.insertTable(filas, 1, formato);
        r.numero = ++m_medidas.listas;
        std::vector<int> posiciones;
        posiciones.reserve(size_t(filas));
        for (int f = 0; f < filas; ++f) {
            QTextTableCell celda = tabla->cellAt(f, 0);
            QTextTableCellFormat cf = celda.format().toTableCellFormat();
            cf.setTopPadding(RellenoVertical);
            // The row's paragraph holds the list's object, whose line is as high as it is: the
            // padding below is the rest of the row's content.
            cf.setBottomPadding((plan.contenidos[size_t(f)] - Fijo::DeReal(AltoObjetoLista)).Real());
            celda.setFormat(cf);
            posiciones.push_back(celda.firstPosition());
        }
        QTextCursor cc(m_texto);
        for (int f = filas - 1; f >= 0; --f) {
            cc.setPosition(posiciones[size_t(f)]);
            QTextCharFormat objeto = FormatoCaracter(
                t.filas[size_t(desde + f)].celdas.front().bloques.front().parrafo.formatoMarca);
            cc.mergeBlockCharFormat(objeto);
            objeto.setObjectType(ObjetoLista);
            objeto.setProperty(PropiedadLista, r.numero);
            objeto.setProperty(PropiedadFila, f);
            cc.insertText(QString(QChar::ObjectReplacementCharacter), objeto);
        }
        r.tabla = tabla;
        r.filas = std::move(plan.filas);
        r.contenidos = std::move(plan.contenidos);
        r.columnas = std::move(plan.columnas);
        r.anchos = std::move(plan.anchos);
        m_seccion.rapidas.push_back(std::move(r));
        cursor = tabla->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        libre = true;
        return tabla;
    }

    // The rows from `desde` up to `hasta` (all when -1) of `t`.
    QTextTable* Tabla_(const Tabla& t, QTextCursor& cursor, bool& libre, int desde = 0, int hasta = -1)
    {
        if (hasta < 0) hasta = int(t.filas.size());
        if (hasta <= desde || t.Columnas() == 0) return nullptr;
        const auto filaDe = [&](int f) -> const Fila& { return t.filas[size_t(desde + f)]; };
        const auto separa = [&] {
            // The block the table goes after would lend its page break to the new one: a heading
            // that starts a page would leave its table alone on the next.
            QTextBlockFormat f = m_espaciador ? QTextBlockFormat() : cursor.blockFormat();
            f.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
            cursor.insertBlock(f);
        };
        if (!libre) separa();
        if (CortaSeccion(cursor, libre)) separa();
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
        m_inicioBloque = m_alPrincipio = m_espaciador = false;
        const int filas = hasta - desde;
        if (std::optional<Plan> plan = PlanRapido(t, desde, hasta, anchos))
            return Sustituta(t, desde, tf, std::move(*plan), cursor, libre);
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
        QTextCursor cc(m_texto);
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
                if (t.Longitud() > 0 && !t.formato.fuente.isEmpty())
                    fuente.setFamilies(FamiliasImpresion(t.formato.fuente));
                negrita = negrita || (t.Longitud() > 0 && t.formato.negrita);
                if (t.tipo == Tramo::Tipo::Imagen) imagen = std::max(imagen, Px(t.tamanoImagen.height()));
                if (t.tipo == Tramo::Tipo::Texto) texto += t.texto;
                if (t.tipo == Tramo::Tipo::Campo)
                    texto += t.campo.tipo == CampoFormulario::Tipo::Casilla
                                 ? QStringLiteral("☒")
                                 : QString(t.campo.resultado).replace(u'\n', u'\v');
            }
            texto = PartePalabrasLargas(texto);
            fuente.setPointSizeF(puntos);
            fuente.setBold(negrita);
            // Fonts and lines are measured once for the document: a list repeats them on every row.
            const QString claveFuente =
                fuente.families().join(QChar(1)) + QChar(2) + Clave(puntos) + QChar(negrita ? u'1' : u'0');
            auto m = m_medidas.metricas.constFind(claveFuente);
            if (m == m_medidas.metricas.cend())
                m = m_medidas.metricas.insert(claveFuente,
                                              std::make_shared<const QFontMetricsF>(fuente, &m_dispositivo));
            const QFontMetricsF& medidas = **m;
            const QString claveAncho = claveFuente + QChar(2) + Clave(anchoTexto) + QChar(2);
            int lineas = 0;
            for (const QString& linea : texto.split(u'\v')) {
                const QString clave = claveAncho + linea;
                if (auto n = m_medidas.lineas.constFind(clave); n != m_medidas.lineas.cend()) {
                    lineas += *n;
                    continue;
                }
                // Most lines fit: measuring them is cheap; only the others are broken into lines.
                int n = 1;
                if (anchoTexto > 0 && medidas.horizontalAdvance(linea) > anchoTexto) {
                    const QRectF caja =
                        medidas.boundingRect(QRectF(0, 0, anchoTexto, 1e6), Qt::TextWordWrap, linea);
                    n = std::max(1, int(std::lround(caja.height() / medidas.lineSpacing())));
                }
                m_medidas.lineas.insert(clave, n);
                lineas += n;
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
        QTextCursor imagen = pie.tabla->lastCursorPosition();
        imagen.movePosition(QTextCursor::NextBlock);
        if (paginaFinal(imagen.block()) > paginaFinal(ultimaFila)) sueltos.insert(pie.modelo);
    }
    return sueltos;
}

} // namespace

struct ImpresionDocumento::Impl
{
    ImagenesImpresion imagenes;
    ListasImpresion listas;
    QImage dispositivo{1, 1, QImage::Format_RGB32}; // 96 dpi: what the layout measures fonts with
    QFont fuente;
    std::vector<Seccion> secciones;
    int paginas = 0;
    QSizeF pagina;      // points
    QMarginsF margenes; // points
    QSizeF area;        // the text area, in layout pixels
    std::unordered_map<const Tabla*, int> numeros; // the body's tables, numbered from 1

    // An empty document, ready to be filled and laid out.
    void Prepara(QTextDocument& t);
    // The section and its page that page `pagina` of the document is.
    std::pair<const Seccion*, int> Pagina(int pagina) const;
};

ImpresionDocumento::ImpresionDocumento(const Documento& doc) : p(std::make_unique<Impl>())
{
    p->dispositivo.setDotsPerMeterX(3780);
    p->dispositivo.setDotsPerMeterY(3780);
    p->pagina = doc.pagina;
    p->margenes = doc.margenes;
    p->area =
        QSizeF(Px(doc.AnchoTexto()), Px(doc.pagina.height() - doc.margenes.top() - doc.margenes.bottom()));
    p->fuente.setFamilies(FamiliasImpresion(doc.predeterminado.fuente));
    p->fuente.setPointSizeF(doc.predeterminado.tamano > 0 ? doc.predeterminado.tamano : 10);

    const std::function<void(QTextDocument&)> preparar = [this](QTextDocument& t) { p->Prepara(t); };
    QHash<int, QImage> imagenes;
    std::set<const Tabla*> partidas;
    std::set<const Tabla*> lentas;
    Medidas medidas;
    const double alto = AltoFijo(p->area.height());
    // The page after a section: where the next one starts, or the document's end.
    const auto siguiente = [alto](const Seccion& s, bool ultima) {
        if (ultima) return s.texto->pageCount();
        // Where the next section's content would have started a page in one document: on the
        // page after the one this one's content ends on.
        // Empty paragraphs at its end (the one a table must be followed by, a marker emptied)
        // print nothing: when they run onto the next sheet, the next section does not wait for
        // them, or that sheet would come out blank.
        QTextBlock ultimo = s.texto->lastBlock();
        bool vacios = false;
        while (ultimo.previous().isValid() && ultimo.text().trimmed().isEmpty() &&
               !QTextCursor(ultimo).currentTable()) {
            ultimo = ultimo.previous();
            vacios = true;
        }
        const QRectF bloque = s.texto->documentLayout()->blockBoundingRect(ultimo);
        const double fin = s.bloqueFinalPrestado && !vacios ? bloque.top() : bloque.bottom();
        return std::max(s.primeraPagina + 1, alto > 0 ? int(std::floor(fin / alto)) + 1 : 1);
    };
    // The lists of a section laid out here whose rows come near a page's end are laid out again by
    // the document.
    const auto colocaTextos = [](Seccion& s) {
        if (std::vector<const Tabla*> lentas = ColocaTextos(s.rapidas, *s.texto); !lentas.empty())
            throw RehazSeccion{s.desde, s.primeraPagina, nullptr, std::move(lentas)};
    };
    const Constructor::Cerrada cerrada = [&](Seccion&& s, bool ultima) {
        colocaTextos(s);
        for (const Seccion::Anticipada& a : s.anticipadas) {
            Constructor sonda(doc, p->dispositivo, preparar, partidas, lentas, imagenes, medidas, {});
            if (std::none_of(s.rapidas.begin(), s.rapidas.end(),
                             [&](const TablaRapida& t) { return t.tabla == a.parte; }))
                sonda.SinRapidas();
            if (sonda.PieSuelto(s, a) != std::optional<bool>(true)) {
                throw RehazSeccion{s.desde, s.primeraPagina, a.modelo};
            }
            partidas.insert(a.modelo);
        }
        // A picture that closes a table stays on the sheet of the table's last row: when it would
        // open the next sheet alone, the section is made again with that row starting the next
        // sheet, as a table of its own. (A page break inside a row moves only its cell.) The list
        // tables this is for each start a page, so one more pass settles them all; a third is
        // there for the rest.
        for (int pasada = 0; pasada < 2; ++pasada) {
            const std::set<const Tabla*> sueltos = PiesSueltos(*s.texto, s.pies);
            if (std::includes(partidas.begin(), partidas.end(), sueltos.begin(), sueltos.end())) break;
            partidas.insert(sueltos.begin(), sueltos.end());
            QTextCursor edicion(s.texto.get());
            edicion.beginEditBlock();
            Constructor partidor(doc, p->dispositivo, preparar, partidas, lentas, imagenes, medidas, {});
            for (PieDeTabla& pie : s.pies)
                if (sueltos.count(pie.modelo)) partidor.PartePie(s, pie);
            edicion.endEditBlock();
        }
        colocaTextos(s);
        const int despues = siguiente(s, ultima);
        s.paginas = std::max(0, despues - s.primeraPagina);
        p->paginas = std::max(p->paginas, despues);
        p->secciones.push_back(std::move(s));
        return despues;
    };
    Constructor(doc, p->dispositivo, preparar, partidas, lentas, imagenes, medidas, cerrada)
        .Construye(0, doc.cuerpo.size(), 0);
    int numero = 0;
    for (const Bloque& b : doc.cuerpo)
        if (b.EsTabla()) p->numeros.emplace(b.tabla.get(), ++numero);
    for (const Seccion& s : p->secciones)
        for (const TablaRapida& t : s.rapidas)
            p->listas.listas.insert(t.numero, &t);
}

std::pair<const Seccion*, int> ImpresionDocumento::Impl::Pagina(int pagina) const
{
    const auto s = std::upper_bound(secciones.begin(), secciones.end(), pagina,
                                    [](int n, const Seccion& s) { return n < s.primeraPagina; });
    if (s == secciones.begin()) return {nullptr, 0};
    return {&*std::prev(s), pagina - std::prev(s)->primeraPagina};
}

void ImpresionDocumento::Impl::Prepara(QTextDocument& t)
{
    t.setUndoRedoEnabled(false);
    // The layout exists, measuring at 96 dpi, before any content: the content then goes in as one
    // edit, laid out once at its end. (Setting the device afterwards would lay it all out twice.)
    t.documentLayout()->setPaintDevice(&dispositivo);
    t.documentLayout()->registerHandler(QTextFormat::ImageObject, &imagenes);
    t.documentLayout()->registerHandler(ObjetoLista, &listas);
    t.setUseDesignMetrics(true);
    t.setDocumentMargin(0);
    t.setDefaultFont(fuente);
    // Word processors' default tab stops: every 1.25 cm.
    QTextOption opciones = t.defaultTextOption();
    opciones.setTabStopDistance(Px(35.4));
    t.setDefaultTextOption(opciones);
    t.setPageSize(area);
}

ImpresionDocumento::~ImpresionDocumento() = default;

int ImpresionDocumento::NumeroPaginas() const
{
    return p->paginas;
}

int ImpresionDocumento::TablasPropias() const
{
    int n = 0;
    for (const Seccion& s : p->secciones)
        n += int(s.rapidas.size());
    return n;
}

void ImpresionDocumento::DibujaPagina(QPainter& painter, int numero) const
{
    const auto [seccion, pagina] = p->Pagina(numero);
    if (!seccion || pagina >= seccion->paginas) return;
    // Sections are laid out where they fall in the document: its page `numero` is theirs.
    painter.save();
    painter.scale(1 / PixelesPorPunto, 1 / PixelesPorPunto);
    painter.translate(Px(p->margenes.left()), Px(p->margenes.top()));
    const QRectF area(0, numero * p->area.height(), p->area.width(), p->area.height());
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
    // The lists laid out here are drawn by their stand-ins' objects, on this page.
    p->listas.clip = contexto.clip;
    p->listas.colorTexto = contexto.palette.color(QPalette::Text);
    seccion->texto->documentLayout()->draw(&painter, contexto);
    painter.restore();
}

std::vector<ImpresionDocumento::HojasTabla> ImpresionDocumento::HojasTablas() const
{
    std::map<int, HojasTabla> hojas;
    for (const Seccion& s : p->secciones) {
        const double alto = s.texto->pageSize().height();
        if (alto <= 0) continue;
        QAbstractTextDocumentLayout* disposicion = s.texto->documentLayout();
        // A line pushed to the next page moves inside its block: a row's sheet is that of its
        // text's bottom edge, a table's first sheet that of its first row.
        const auto hoja = [&](const QTextBlock& b) {
            return int(std::max(0.0, disposicion->blockBoundingRect(b).bottom() - 1) / alto);
        };
        const auto numero = [&](const Tabla* modelo) {
            const auto n = p->numeros.find(modelo);
            return n == p->numeros.end() ? 0 : n->second;
        };
        for (const auto& [modelo, tabla] : s.tablas) {
            const int n = numero(modelo);
            if (n == 0 || tabla->rows() == 0) continue;
            const int primera = hoja(tabla->cellAt(0, 0).firstCursorPosition().block());
            const int ultima = hoja(tabla->cellAt(tabla->rows() - 1, 0).lastCursorPosition().block());
            auto [h, nueva] = hojas.try_emplace(n, HojasTabla{n, primera, ultima, -1});
            if (!nueva) {
                h->second.primeraFila = std::min(h->second.primeraFila, primera);
                h->second.ultimaFila = std::max(h->second.ultimaFila, ultima);
            }
        }
        for (const PieDeTabla& pie : s.pies) {
            const auto h = hojas.find(numero(pie.modelo));
            if (h == hojas.end()) continue;
            QTextCursor imagen = pie.tabla->lastCursorPosition();
            imagen.movePosition(QTextCursor::NextBlock);
            h->second.imagen = hoja(imagen.block());
        }
    }
    std::vector<HojasTabla> r;
    r.reserve(hojas.size());
    for (const auto& [n, h] : hojas)
        r.push_back(h);
    return r;
}

namespace {

// The height of `texto` in `fuente` in lines `ancho` pixels wide, each line rounded up to whole
// pixels as the layout rounds it; -1 when a word is wider than a line and `enteras` asks that no
// word be split.
double AltoEnLineas(const QString& texto, const QFont& fuente, QPaintDevice& dispositivo, double ancho,
                    bool enteras, double tope)
{
    QTextLayout disposicion(PartePalabrasLargas(texto).replace(u'\v', QChar::LineSeparator), fuente, &dispositivo);
    QTextOption opciones;
    opciones.setWrapMode(enteras ? QTextOption::WordWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    opciones.setUseDesignMetrics(true); // as the document lays its text out
    disposicion.setTextOption(opciones);
    disposicion.beginLayout();
    double alto = 0;
    for (QTextLine linea = disposicion.createLine(); linea.isValid(); linea = disposicion.createLine()) {
        linea.setLineWidth(ancho);
        linea.setLeadingIncluded(true);
        alto += std::ceil(linea.height());
        if ((enteras && linea.naturalTextWidth() > ancho) || alto > tope) {
            alto = -1;
            break;
        }
    }
    disposicion.endLayout();
    return alto;
}

} // namespace

double ImpresionDocumento::TamanoQueCabe(const QString& texto, const Formato& formato,
                                         const QString& fuentePorDefecto, double anchoColumna, bool bordes,
                                         int lineas, double minimo)
{
    const double nominal = formato.tamano > 0 ? formato.tamano : 10;
    if (texto.trimmed().isEmpty() || lineas <= 0 || minimo >= nominal) return nominal;
    // Measured as the layout measures, at 96 dpi; one pixel to spare for its rounding.
    static QImage dispositivo = [] {
        QImage d(1, 1, QImage::Format_RGB32);
        d.setDotsPerMeterX(3780);
        d.setDotsPerMeterY(3780);
        return d;
    }();
    const double ancho = Px(anchoColumna) - (bordes ? 2 * Borde : 0) - 2 * RellenoCelda - 1;
    QFont fuente;
    fuente.setFamilies(FamiliasImpresion(formato.fuente.isEmpty() ? fuentePorDefecto : formato.fuente));
    fuente.setBold(formato.negrita);
    fuente.setPointSizeF(nominal);
    // Most texts are much shorter than their line: no need to lay them out. A list asks of every
    // cell in a few letters: their measures are kept.
    static QHash<QString, std::shared_ptr<const QFontMetricsF>> medidas;
    const QString clave = fuente.key();
    auto m = medidas.constFind(clave);
    if (m == medidas.cend()) {
        if (medidas.size() > 64) medidas.clear();
        m = medidas.insert(clave, std::make_shared<const QFontMetricsF>(fuente, &dispositivo));
    }
    const QFontMetricsF& metricas = **m;
    if (!texto.contains(u'\v') && (texto.size() * metricas.maxWidth() < ancho * 0.95 ||
                                     metricas.horizontalAdvance(texto) < ancho * 0.95))
        return nominal;
    // What the text may take: `lineas` lines of its own letter.
    const double tope = lineas * AltoEnLineas(QStringLiteral("M"), fuente, dispositivo, 1e6, false, 1e9);
    // Words kept whole, down to `minimo`, if any size allows it. Otherwise the text is wrapped as
    // the layout wraps it, splitting a word only where it must, in whatever size keeps it within
    // its height: the row must not grow.
    for (double tamano = nominal; tamano >= minimo - 1e-9; tamano -= 0.5) {
        fuente.setPointSizeF(tamano);
        if (AltoEnLineas(texto, fuente, dispositivo, ancho, true, tope) >= 0) return tamano;
    }
    constexpr double menor = 1;
    for (double tamano = nominal; tamano > menor; tamano -= 0.5) {
        fuente.setPointSizeF(tamano);
        if (AltoEnLineas(texto, fuente, dispositivo, ancho, false, tope) >= 0) return tamano;
    }
    return menor;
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

#include "ImpresionDocumento.moc"
