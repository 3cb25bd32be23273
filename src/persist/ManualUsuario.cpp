/*
 * Turns the manual's Markdown-like text into a Word document. ComponeManual reads the source file
 * and hands its UTF-8 text to a Compositor bound to the document and to the source's folder.
 * Compone walks the text line by line, gathering paragraph text and writing it out at blank lines,
 * headings, pictures and new list items. Parrafo writes each paragraph with its bold stretches,
 * Sigue ends it with a small blank line, and Imagen inserts pictures from the folder with their
 * captions.
 */
#include "ManualUsuario.h"

#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include "FicheroSeguro.h"

namespace marbel {

namespace {

using documento::Alineacion;

class Compositor
{
public:
    Compositor(DocumentoWord& doc, QString carpeta) : m_doc(doc), m_carpeta(std::move(carpeta)) {}

    bool Compone(const QString& fuente, QString* error)
    {
        m_doc.Cierra();
        const QStringList lineas = fuente.split(u'\n');
        QString parrafo;
        enum class Tipo
        {
            Texto,
            Vineta,
            Numero
        } tipo = Tipo::Texto;
        QString numero;
        // Writes the pending text, if any: plain text justified, a list item left-aligned after a
        // bullet or its number and a tab; the kind then goes back to plain text.
        const auto cierra = [&] {
            if (parrafo.trimmed().isEmpty()) return;
            if (tipo == Tipo::Texto)
                Parrafo(parrafo.trimmed(), 10, false, Alineacion::Justificada);
            else
                Parrafo((tipo == Tipo::Vineta ? QStringLiteral("•\t") : numero + u'\t') + parrafo.trimmed(), 10,
                        false, Alineacion::Izquierda);
            parrafo.clear();
            tipo = Tipo::Texto;
        };
        // The whole trimmed line must be a picture: the caption may be empty, the file name may
        // not.
        static const QRegularExpression imagen(QStringLiteral("^!\\[(.*)\\]\\((.+)\\)$"));
        // "12. Texto" gives the number "12." and the item's text.
        static const QRegularExpression numerada(QStringLiteral("^(\\d+\\.)\\s+(.*)$"));
        for (int i = 0; i < lineas.size(); ++i) {
            // Carriage returns are dropped so that files with CRLF line ends read the same.
            const QString linea = QString(lineas[i]).remove(u'\r');
            const QString recortada = linea.trimmed();
            if (recortada.isEmpty()) {
                cierra();
                continue;
            }
            if (recortada.startsWith(QLatin1String("#"))) {
                cierra();
                // The position of the first blank is the number of '#': "## Uso" gives 2. A
                // heading with no blank gives -1, keeps its '#' in the text and is written as a
                // section heading.
                const int nivel = int(recortada.indexOf(u' '));
                const QString texto = recortada.mid(nivel + 1).trimmed();
                if (nivel == 1)
                    Parrafo(texto, 18, true, Alineacion::Centro);
                else if (nivel == 2)
                    Parrafo(texto, 13, true, Alineacion::Izquierda, m_capitulos++ > 0);
                else
                    Parrafo(texto, 11, true, Alineacion::Izquierda);
                continue;
            }
            if (const auto m = imagen.match(recortada); m.hasMatch()) {
                cierra();
                if (!Imagen(m.captured(2), m.captured(1), error)) return false;
                continue;
            }
            // An indented line continues an open list item even when it looks like a new item; any
            // other line that is not a heading, a picture or a marker joins the pending paragraph.
            const bool continua = linea.startsWith(u' ') && tipo != Tipo::Texto && !parrafo.isEmpty();
            if (recortada.startsWith(QLatin1String("- ")) && !continua) {
                cierra();
                tipo = Tipo::Vineta;
                parrafo = recortada.mid(2);
                continue;
            }
            if (const auto m = numerada.match(recortada); m.hasMatch() && !continua) {
                cierra();
                tipo = Tipo::Numero;
                numero = m.captured(1);
                parrafo = m.captured(2);
                continue;
            }
            // Lines of a paragraph are joined with a single blank.
            parrafo += (parrafo.isEmpty() ? QString() : QStringLiteral(" ")) + recortada;
        }
        cierra();
        return true;
    }

private:
    DocumentoWord& m_doc;
    QString m_carpeta;
    int m_capitulos = 0;

    // One paragraph; "**" opens and closes bold stretches.
    void Parrafo(const QString& texto, double tamano, bool negrita, Alineacion alineacion, bool nuevaPagina = false)
    {
        if (nuevaPagina) m_doc.InsertaSaltoPagina();
        m_doc.FijaAlineacion(alineacion);
        // Odd pieces are the bold stretches: "a **b** c" splits into "a ", "b", " c", with "b"
        // bold. An unclosed "**" leaves the rest of the paragraph bold.
        const QStringList trozos = texto.split(QStringLiteral("**"));
        for (int i = 0; i < trozos.size(); ++i) {
            if (trozos[i].isEmpty()) continue;
            m_doc.FijaNegrita(negrita || i % 2 == 1);
            m_doc.FijaTamano(tamano);
            m_doc.EscribeTexto(trozos[i]);
        }
        Sigue();
    }

    // A new paragraph with a small blank line before it.
    void Sigue()
    {
        // The first line end closes the paragraph; the second, at 5 points and not bold, makes the
        // short empty paragraph that spaces it from the next.
        m_doc.EscribeTexto(QStringLiteral("\n"));
        m_doc.FijaNegrita(false);
        m_doc.FijaTamano(5);
        m_doc.EscribeTexto(QStringLiteral("\n"));
    }

    bool Imagen(const QString& fichero, const QString& pie, QString* error)
    {
        const QString ruta = m_carpeta + QLatin1Char('/') + fichero;
        // A missing or unreadable picture gives an invalid size, which stops the whole manual with
        // an error.
        QImageReader lector(ruta);
        const QSize pixeles = lector.size();
        if (!pixeles.isValid()) {
            if (error) *error = QStringLiteral("No se puede leer la imagen del manual\n%1").arg(ruta);
            return false;
        }
        // As wide as the text at most, at 96 pixels per inch otherwise.
        const double ancho = std::min(m_doc.Modelo().AnchoTexto(), pixeles.width() * 0.75);
        // The height keeps the picture's proportions: 800 × 400 pixels at 600 wide become 300
        // high.
        const QSizeF tamano(ancho, ancho * pixeles.height() / pixeles.width());
        m_doc.FijaAlineacion(Alineacion::Centro);
        if (!m_doc.AnadeImagen(ruta, tamano, error)) return false;
        m_doc.EscribeTexto(QStringLiteral("\n"));
        if (!pie.isEmpty()) {
            m_doc.FijaAlineacion(Alineacion::Centro);
            m_doc.FijaNegrita(false);
            m_doc.FijaTamano(8.5);
            m_doc.EscribeTexto(pie);
            Sigue();
        }
        return true;
    }
};

} // namespace

// A source that cannot be read is reported with its path and reason; pictures are then looked for
// in the source's folder.
bool ComponeManual(const QString& rutaFuente, DocumentoWord& doc, QString* error)
{
    QByteArray bytes;
    QString motivo;
    if (LeeFicheroRegular(rutaFuente, bytes, &motivo) != FalloLectura::Ninguno) {
        if (error) *error = QStringLiteral("No se puede leer el texto del manual\n%1\n%2").arg(rutaFuente, motivo);
        return false;
    }
    Compositor c(doc, QFileInfo(rutaFuente).absolutePath());
    return c.Compone(QString::fromUtf8(bytes), error);
}

} // namespace marbel
