/*
 * Shared helpers for the form pages. Factories create controls under given object names. Grid
 * column widths are kept fitted to the grid's room. Validators refuse too-long or wrong-kind input
 * whole and mark the field. Accessible names and mnemonic letters are given out from the labels,
 * and a filter makes Enter move on or press a button. A field's mark lives in dynamic properties:
 * kAviso holds the text while marked, and kPaletaSinAviso the palette it had before the first
 * mark, which QuitaAviso puts back.
 */
#include "PaginaLista.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>
#include <QValidator>
#include <functional>

#include "CamposEntrada.h"
#include "ComprobacionesEntrada.h"
#include "GrillaDatos.h"
#include "ListaDatos.h"
#include "ServicioMensajes.h"

namespace marbel {

QLabel* CreaCabecera(QWidget* pagina, int indice)
{
    auto* l = new QLabel(pagina);
    // The headings are one control array: lblGrid, lblGrid_1 ... lblGrid_4.
    l->setObjectName(indice == 0 ? QStringLiteral("lblGrid") : QStringLiteral("lblGrid_%1").arg(indice));
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

GrillaDatos* CreaGrilla(QWidget* pagina, const char* nombre, const QStringList& campos,
                        const QStringList& titulos)
{
    auto* g = new GrillaDatos(pagina);
    g->setObjectName(QString::fromLatin1(nombre));
    g->FijaColumnas(campos, titulos);
    return g;
}

ListaDatos* CreaLista(QWidget* pagina, const char* nombre)
{
    auto* l = new ListaDatos(pagina);
    l->setObjectName(QString::fromLatin1(nombre));
    return l;
}

QLineEdit* CreaTexto(QWidget* pagina, const char* nombre, int caracteres)
{
    auto* t = new QLineEdit(pagina);
    t->setObjectName(QString::fromLatin1(nombre));
    if (caracteres > 0)
        t->setFixedWidth(t->fontMetrics().horizontalAdvance(QString(caracteres + 1, QLatin1Char('0'))) + 14);
    return t;
}

QPushButton* CreaBoton(QWidget* pagina, const char* nombre, const QString& texto)
{
    auto* b = new QPushButton(texto, pagina);
    b->setObjectName(QString::fromLatin1(nombre));
    // Enter presses the button that has the focus (on the fields it moves on to the next field).
    b->setAutoDefault(true);
    return b;
}

namespace {

// Runs `accion` each time the watched widget changes size.
class AlRedimensionar : public QObject
{
public:
    // Parented to the watched widget, the filter is deleted with it.
    AlRedimensionar(QWidget* vigilado, std::function<void()> accion) : QObject(vigilado), m_accion(std::move(accion)) {}

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // The event is never consumed; it always continues to the widget.
        if (evento->type() == QEvent::Resize) m_accion();
        return QObject::eventFilter(objeto, evento);
    }

private:
    std::function<void()> m_accion;
};

} // namespace

void FijaAnchos(GrillaDatos* grilla, const QList<int>& caracteres)
{
    // The list is captured by value, so the lambda stays usable after this call returns, on every
    // reset and resize.
    const auto aplica = [grilla, caracteres] {
        const int letra = grilla->fontMetrics().averageCharWidth();
        // The widths asked for are the least; where the grid has more room, every column takes its
        // share, so that long names show whole (the last column, at least 20 characters, stretches).
        int pedido = 20 * letra;
        for (int c : caracteres)
            pedido += c * letra + 12;
        const int hay = grilla->viewport()->width();
        // The factor never drops below 1, so a narrow grid keeps the asked-for widths and scrolls.
        const double factor = hay > pedido ? double(hay) / pedido : 1.0;
        for (int c = 0; c < caracteres.size(); ++c)
            grilla->setColumnWidth(c, int((caracteres[c] * letra + 12) * factor));
    };
    aplica();
    // Refreshing the grid resets its model, and with it the widths of the columns.
    QObject::connect(grilla->Modelo(), &QAbstractItemModel::modelReset, grilla, aplica);
    // Resizing the viewport recomputes the widths too.
    grilla->viewport()->installEventFilter(new AlRedimensionar(grilla->viewport(), aplica));
}

QLabel* CreaEtiqueta(const QString& texto, QWidget* campo)
{
    // The label shares the field's parent, and its buddy is the field, which NombraControles
    // relies on.
    auto* l = new QLabel(texto, campo->parentWidget());
    l->setBuddy(campo);
    return l;
}

namespace {

const char* const kAviso = "marbelAviso";
const char* const kPaletaSinAviso = "marbelPaletaSinAviso";

// Refuses, whole, any text longer than the field's limit (or that is not of the kind the field
// takes), and says so at the field.
class ValidadorCampo : public QValidator
{
public:
    ValidadorCampo(QLineEdit* campo, int maximo, const QRegularExpression& admitido, const QString& aviso)
        : QValidator(campo), m_campo(campo), m_maximo(maximo), m_admitido(admitido), m_aviso(aviso)
    {
    }

    State validate(QString& texto, int&) const override
    {
        QString aviso;
        // Length is checked first: with a maximum of 6, "1234567" gets the length message even
        // when it is all digits.
        if (texto.size() > m_maximo)
            aviso = QStringLiteral("Como máximo %1 caracteres").arg(m_maximo);
        else if (!texto.isEmpty() && m_admitido.isValid() && !m_admitido.pattern().isEmpty() &&
                 !m_admitido.match(texto).hasMatch())
            aviso = m_aviso;
        if (aviso.isEmpty()) return Acceptable;
        // Said once the refused input is undone, not while the field is being changed.
        QTimer::singleShot(0, m_campo, [campo = m_campo, aviso] {
            if (campo) AvisaEnCampo(campo, aviso);
        });
        // Invalid makes the line edit reject the whole edit, so the field keeps its previous text.
        return Invalid;
    }

private:
    QPointer<QLineEdit> m_campo;
    int m_maximo;
    QRegularExpression m_admitido;
    QString m_aviso;
};

} // namespace

void AvisaEnCampo(QWidget* campo, const QString& texto)
{
    if (!campo) return;
    // The palette is saved only at the first mark, so a second mark cannot store the red palette
    // as the normal one.
    if (!TieneAviso(campo)) campo->setProperty(kPaletaSinAviso, QVariant::fromValue(campo->palette()));
    campo->setProperty(kAviso, texto);
    QPalette paleta = campo->palette();
    paleta.setColor(QPalette::Base, QColor(255, 226, 226));
    campo->setPalette(paleta);
    campo->setAccessibleDescription(texto);
    // The status bar is used only when the field's window is a QMainWindow; the tooltip appears
    // below the field only while the field is visible.
    if (auto* ventana = qobject_cast<QMainWindow*>(campo->window())) ventana->statusBar()->showMessage(texto);
    if (campo->isVisible()) QToolTip::showText(campo->mapToGlobal(QPoint(0, campo->height())), texto, campo);
    // The mark goes as soon as the person changes what is there.
    if (campo->property("marbelAvisoConectado").toBool()) return;
    // The property guards the connection, so repeated marks on one field do not stack handlers.
    campo->setProperty("marbelAvisoConectado", true);
    // Lists are tested first and cleared on any text change. Plain line edits clear only on
    // textEdited, so a setText from code leaves the mark in place.
    if (auto* lista = qobject_cast<ListaDatos*>(campo))
        QObject::connect(lista->lineEdit(), &QLineEdit::textChanged, lista, [lista] { QuitaAviso(lista); });
    else if (auto* linea = qobject_cast<QLineEdit*>(campo))
        QObject::connect(linea, &QLineEdit::textEdited, linea, [linea] { QuitaAviso(linea); });
}

void QuitaAviso(QWidget* campo)
{
    if (!campo || !TieneAviso(campo)) return;
    // The text is read before the property is cleared, so it can be compared with what the status
    // bar and tooltip show.
    const QString texto = campo->property(kAviso).toString();
    campo->setPalette(campo->property(kPaletaSinAviso).value<QPalette>());
    campo->setProperty(kAviso, QVariant());
    campo->setAccessibleDescription(QString());
    // The status bar and tooltip are cleared only if they still show this mark's text, not a later
    // message.
    if (auto* ventana = qobject_cast<QMainWindow*>(campo->window());
        ventana && ventana->statusBar()->currentMessage() == texto)
        ventana->statusBar()->clearMessage();
    if (QToolTip::isVisible() && QToolTip::text() == texto) QToolTip::hideText();
}

bool TieneAviso(const QWidget* campo)
{
    return campo && campo->property(kAviso).isValid();
}

void LimitaLongitud(QLineEdit* campo, int maximo)
{
    // An empty pattern makes the validator check length only.
    campo->setValidator(new ValidadorCampo(campo, maximo, {}, {}));
}

void AdmiteSolo(QLineEdit* campo, int maximo, const QRegularExpression& admitido, const QString& aviso)
{
    campo->setValidator(new ValidadorCampo(campo, maximo, admitido, aviso));
}

void AdmiteSoloCifras(QLineEdit* campo, int maximo)
{
    static const QRegularExpression cifras(QStringLiteral("^[0-9]*$"));
    AdmiteSolo(campo, maximo, cifras, QStringLiteral("Sólo se admiten cifras"));
}

namespace {

// The text a label shows, without its mnemonic marks.
QString SinAtajo(QString texto)
{
    // A doubled "&&" is a literal ampersand. It is parked as \x01 while single marks are removed,
    // so "&Nombre && apellidos" becomes "Nombre & apellidos".
    texto.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    texto.remove(u'&');
    texto.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return texto;
}

} // namespace

void NombraControles(QWidget* raiz, QString& usadas)
{
    const QList<QLabel*> etiquetas = raiz->findChildren<QLabel*>();
    for (QLabel* l : etiquetas) {
        QWidget* campo = l->buddy();
        if (!campo) continue;
        const QString texto = SinAtajo(l->text());
        // Radio buttons are skipped here; the second loop names them as question plus answer.
        if (campo->accessibleName().isEmpty() && !qobject_cast<QRadioButton*>(campo))
            campo->setAccessibleName(texto);
        // A label whose text has any '&' keeps its text and adds no letter to usadas.
        if (l->text().contains(u'&')) continue;
        // The first letter of a word if one is free, otherwise any free letter.
        qsizetype elegida = -1;
        // The first pass accepts only letters that start a word, the second any letter. Only a–z
        // qualify, so accented letters are never chosen. Example: "Fecha Fin." with "f" already
        // used gets "F&echa Fin.".
        for (int pasada = 0; pasada < 2 && elegida < 0; ++pasada)
            for (qsizetype i = 0; i < texto.size() && elegida < 0; ++i) {
                const QChar c = texto[i].toLower();
                const bool inicio = i == 0 || !texto[i - 1].isLetter();
                if (c >= u'a' && c <= u'z' && (pasada == 1 || inicio) && !usadas.contains(c)) elegida = i;
            }
        if (elegida < 0) continue;
        // The letter is recorded in the caller's string, so calls that share usadas never repeat a
        // letter.
        usadas += texto[elegida].toLower();
        QString conAtajo = texto;
        conAtajo.replace(u'&', QStringLiteral("&&"));
        conAtajo.insert(elegida + texto.left(elegida).count(u'&'), u'&');
        l->setText(conAtajo);
    }
    // Options read as their question and their answer ("Discapacidad: Sí").
    for (QRadioButton* o : raiz->findChildren<QRadioButton*>()) {
        if (!o->accessibleName().isEmpty()) continue;
        QString pregunta;
        // Every button of the option's group is matched against the label buddies; if several
        // labels match, the last one found is the question.
        const QList<QAbstractButton*> par = o->group() ? o->group()->buttons() : QList<QAbstractButton*>{o};
        for (QLabel* l : etiquetas)
            if (par.contains(qobject_cast<QAbstractButton*>(l->buddy()))) pregunta = SinAtajo(l->text());
        // Without a label, the nearest enclosing group box up to raiz's parent supplies its title,
        // or its accessible name when the title is empty.
        for (QWidget* w = o->parentWidget(); pregunta.isEmpty() && w && w != raiz->parentWidget(); w = w->parentWidget())
            if (auto* marco = qobject_cast<QGroupBox*>(w)) pregunta = marco->title().isEmpty() ? marco->accessibleName() : marco->title();
        o->setAccessibleName(pregunta.isEmpty() ? o->text() : pregunta + QStringLiteral(": ") + o->text());
    }
    // A grid without a name takes the title of the group box it sits in directly.
    for (GrillaDatos* g : raiz->findChildren<GrillaDatos*>())
        if (g->accessibleName().isEmpty())
            if (auto* marco = qobject_cast<QGroupBox*>(g->parentWidget())) g->setAccessibleName(marco->title());
}

AvanzaConIntro::AvanzaConIntro(QLineEdit* campo, QPushButton* boton)
    : QObject(campo), m_campo(campo), m_boton(boton)
{
}

bool AvanzaConIntro::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto != m_campo || evento->type() != QEvent::KeyPress) return QObject::eventFilter(objeto, evento);
    const auto* tecla = static_cast<QKeyEvent*>(evento);
    // Only plain Return or Enter (the keypad flag allowed) is handled. Shift+Enter and other keys
    // return false and reach the field as usual.
    if ((tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter) ||
        (tecla->modifiers() & ~Qt::KeypadModifier))
        return false;
    // With no button, or a disabled one, the key moves the focus on instead.
    if (m_boton && m_boton->isEnabled())
        m_boton->click();
    else
        PulsaTab(m_campo);
    return true;
}

bool VaASeleccionada(GrillaDatos* grilla)
{
    const std::vector<Recordset::Marcador> filas = grilla->MarcadoresSeleccionados();
    const RecordsetPtr tabla = grilla->Tabla();
    // The table is moved only for exactly one selected row; otherwise it stays where it was and
    // false is returned.
    if (filas.size() != 1 || !tabla) return false;
    tabla->SetBookmark(filas.front());
    return true;
}

void TerminaEdicion(GrillaDatos* grilla)
{
    const RecordsetPtr tabla = grilla->Tabla();
    try {
        // Only an open table with rows is saved; afterwards it stands on its last row.
        if (tabla && tabla->State() == Recordset::adStateOpen && tabla->RecordCount() > 0) {
            tabla->MoveFirst();
            tabla->Update();
            tabla->MoveLast();
        }
    } catch (const Fallo&) {
        // The row is saved already; only where the grid stands is at stake.
    }
    // The grid is refreshed even when the table is empty, closed or the move failed.
    grilla->Refresca();
}

bool PreguntaBorrado(ServicioMensajes& mensajes, const QString& texto)
{
    // True only for the Yes answer; the dialog has the Exclamacion icon, Yes/No buttons and the
    // caption "Solicitudes".
    return mensajes.Muestra(texto, QStringLiteral("Solicitudes"), ServicioMensajes::Icono::Exclamacion,
                            ServicioMensajes::Botones::SiNo) == ServicioMensajes::Respuesta::Si;
}

} // namespace marbel
