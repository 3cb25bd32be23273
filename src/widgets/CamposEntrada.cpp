/*
 * Input helpers for QLineEdit fields: a DNI check that rewrites and colours the field and reports
 * an invalid value, a synthetic Tab press and release, a textEdited hook that rewrites text
 * through TextoImprimible while keeping the cursor in place, and a key filter that runs typed keys
 * through FiltraTecla. The filter can call PulsaTab when FiltraTecla asks for it, and sends a
 * replaced character back to the same field as a new key press.
 */
#include "CamposEntrada.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

#include "ComprobacionesEntrada.h"
#include "ServicioMensajes.h"

namespace marbel {
namespace {

void PintaTexto(QLineEdit* campo, const QColor& color)
{
    // Only the Text role of a copy of the palette changes, so the field's other colours stay as
    // they were.
    QPalette paleta = campo->palette();
    paleta.setColor(QPalette::Text, color);
    campo->setPalette(paleta);
}

} // namespace

bool ValidaDNI(QLineEdit* campo, ServicioMensajes& mensajes)
{
    const ResultadoDNI r = CompruebaDNI(campo->text());
    campo->setText(r.texto);
    PintaTexto(campo, r.valido ? QColor(0, 0, 0) : QColor(254, 0, 0));
    if (!r.valido)
        mensajes.Muestra(QStringLiteral("DNI no válido"), QStringLiteral("Error en DNI"),
                         ServicioMensajes::Icono::Exclamacion, ServicioMensajes::Botones::Aceptar);
    return r.valido;
}

void PulsaTab(QWidget* desde)
{
    QWidget* destino = desde ? desde : QApplication::focusWidget();
    if (!destino) return;
    QKeyEvent pulsa(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCoreApplication::sendEvent(destino, &pulsa);
    // The release goes where the focus now is, as a real key's would.
    QWidget* ahora = QApplication::focusWidget();
    QKeyEvent suelta(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QCoreApplication::sendEvent(ahora ? ahora : destino, &suelta);
}

void AjustaAImprimible(QLineEdit* campo)
{
    // The field is the connection's context, so the lambda goes away with it; textEdited is not
    // emitted by the setText below, so the rewrite does not trigger itself again.
    QObject::connect(campo, &QLineEdit::textEdited, campo, [campo](const QString& texto) {
        if (CaracterNoImprimible(texto).isNull()) return;
        // The cursor keeps its place after what came before it, as that part is changed.
        const int cursor = campo->cursorPosition();
        // The part before the cursor is converted on its own so its new length gives the cursor:
        // if one character before the cursor is dropped, the cursor moves back by one.
        const QString antes = TextoImprimible(texto.left(cursor));
        campo->setText(antes + TextoImprimible(texto.mid(cursor)));
        campo->setCursorPosition(int(antes.size()));
    });
}

FiltroTeclas::FiltroTeclas(QLineEdit* campo, bool numerico)
    : QObject(campo), m_campo(campo), m_numerico(numerico)
{
}

bool FiltroTeclas::eventFilter(QObject* objeto, QEvent* evento)
{
    // Other objects and event types go to the base implementation unfiltered.
    if (objeto != m_campo || evento->type() != QEvent::KeyPress) return QObject::eventFilter(objeto, evento);
    auto* tecla = static_cast<QKeyEvent*>(evento);

    // Only keystrokes that type something go through the rule; shortcuts and cursor keys do not.
    QChar codigo;
    if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter)
        codigo = QChar(13);
    else if (tecla->key() == Qt::Key_Backspace)
        codigo = QChar(8);
    else if (tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    else if (tecla->text().size() == 1 && tecla->text()[0].unicode() >= 32 && tecla->key() != Qt::Key_Delete)
        codigo = tecla->text()[0];
    else
        return false;

    bool tab = false;
    // FiltraTecla sees the text as it was before this key.
    const QChar resultado = FiltraTecla(codigo, m_campo->text(), m_numerico, &tab);
    if (tab) PulsaTab(m_campo);
    // A null result swallows the key; an unchanged one lets QLineEdit handle it as usual.
    if (resultado.isNull()) return true;
    if (resultado == codigo) return false;

    // A changed character ('.' or 'n' typed as ',') is typed as that character instead.
    QKeyEvent cambiada(QEvent::KeyPress, Qt::Key_Comma, tecla->modifiers() & Qt::KeypadModifier,
                       QString(resultado));
    QCoreApplication::sendEvent(m_campo, &cambiada);
    return true;
}

} // namespace marbel
