/*
 * Checks and shapes what is typed into text fields: it pads text, checks a DNI's letter against
 * its 8-digit number and filters keystrokes. FiltroTeclas catches key presses on one QLineEdit and
 * turns each into a character code. It asks FiltraTecla whether to keep, drop or change that
 * character, and calls PulsaTab first on Enter. ValidaDNI runs CompruebaDNI, writes the padded
 * text back into the field and colours it.
 */
#include "ComprobacionesEntrada.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

#include "ServicioMensajes.h"

namespace marbel {
namespace {

// Indexed by the DNI number modulo 23, so the index always falls from 0 to 22.
const QString TablaLetrasDNI = QStringLiteral("TRWAGMYFPDXBNJZSQVHLCKE");

bool EsDigito(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool SonDigitos(QStringView texto)
{
    if (texto.isEmpty()) return false;
    for (QChar c : texto)
        if (!EsDigito(c)) return false;
    return true;
}

void PintaTexto(QLineEdit* campo, const QColor& color)
{
    QPalette paleta = campo->palette();
    paleta.setColor(QPalette::Text, color);
    campo->setPalette(paleta);
}

} // namespace

QString Rellena(const QString& cadena, int longitud, bool izquierda, const QString& caracter,
                ServicioMensajes* avisos)
{
    if (caracter.size() != 1) {
        if (avisos)
            avisos->Muestra(
                QStringLiteral("Sólo se admiten caracteres, no cadenas en el argumento 'caracter'"),
                QStringLiteral("Error"), ServicioMensajes::Icono::Ninguno,
                ServicioMensajes::Botones::Aceptar);
        return QString();
    }
    // "abc" to 5 characters gives 2 copies of the pad; to 2 gives -1, and the text is returned
    // whole.
    const qsizetype faltan = longitud - cadena.size();
    if (faltan <= 0) return cadena;
    const QString relleno(faltan, caracter[0]);
    return izquierda ? relleno + cadena : cadena + relleno;
}

ResultadoDNI CompruebaDNI(const QString& texto)
{
    // No message service is passed, and "0" is one character, so padding cannot fail here.
    // "1234567Z" becomes "01234567Z"; a text longer than 9 stays longer and fails the size check
    // below.
    ResultadoDNI r{Rellena(texto, 9, true, QStringLiteral("0")), false};
    const QString& t = r.texto;
    // Right shape: 9 characters, 8 digits and something that is not a digit.
    if (t.size() != 9 || EsDigito(t[8]) || !SonDigitos(QStringView(t).left(8))) return r;
    // At most 99999999, which fits in an int.
    const int numero = QStringView(t).left(8).toInt();
    // Compared in upper case, so a lower-case letter is accepted. For example, 12345678 % 23 = 14
    // selects the letter at index 14.
    if (TablaLetrasDNI[numero % 23] == t[8].toUpper()) {
        r.valido = true;
        r.texto = t.toUpper();
    }
    return r;
}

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

QChar FiltraTecla(QChar tecla, const QString& textoActual, bool numerico, bool* pulsaTab)
{
    // Set before any filtering, so Enter asks for a Tab in both kinds of field.
    if (pulsaTab) *pulsaTab = tecla.unicode() == 13;
    if (!numerico) return tecla == u'"' || tecla == u'\'' ? QChar(0) : tecla;

    if (tecla == u'-') return tecla;
    // The full stop of the keypad and the letter n both stand for the decimal comma.
    if (tecla == u'.' || tecla.unicode() == 110) tecla = u',';
    // Enter (13) is neither a digit nor backspace, so in a numeric field it is discarded once the
    // Tab is done.
    if (EsDigito(tecla) || tecla.unicode() == 8) return tecla;
    // Only one comma per field: a second ',' typed into "12,5" is dropped.
    if (tecla == u',' && !textoActual.contains(u',')) return tecla;
    return QChar(0);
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

// The field is the parent, so the filter is deleted together with it.
FiltroTeclas::FiltroTeclas(QLineEdit* campo, bool numerico)
    : QObject(campo), m_campo(campo), m_numerico(numerico)
{
}

bool FiltroTeclas::eventFilter(QObject* objeto, QEvent* evento)
{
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
    const QChar resultado = FiltraTecla(codigo, m_campo->text(), m_numerico, &tab);
    // In a text field Enter comes back unchanged and then also reaches the field.
    if (tab) PulsaTab(m_campo);
    if (resultado.isNull()) return true;
    if (resultado == codigo) return false;

    // A changed character ('.' or 'n' typed as ',') is typed as that character instead.
    QKeyEvent cambiada(QEvent::KeyPress, Qt::Key_Comma, tecla->modifiers() & Qt::KeypadModifier,
                       QString(resultado));
    // The new event passes through this filter again; it is now a ',' that FiltraTecla keeps as it
    // is, so the field receives it.
    QCoreApplication::sendEvent(m_campo, &cambiada);
    return true;
}

} // namespace marbel
