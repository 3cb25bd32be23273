#pragma once
#include <QChar>
#include <QObject>
#include <QString>

class QLineEdit;
class QWidget;

namespace marbel {

class ServicioMensajes;

// Pads `cadena` with copies of `caracter` up to `longitud` characters, in front when `izquierda`,
// behind otherwise; a longer text comes back unchanged, never cut. `caracter` must be exactly one
// character: otherwise the error is shown through `avisos` (when given) and the result is "".
QString Rellena(const QString& cadena, int longitud, bool izquierda, const QString& caracter,
                ServicioMensajes* avisos = nullptr);

// The DNI check without a field: `texto` is the text padded with "0" to 9 characters, in upper case
// when valid.
struct ResultadoDNI
{
    QString texto;
    bool valido = false;
};
ResultadoDNI CompruebaDNI(const QString& texto);

// Checks the DNI typed in `campo`: rewrites its text (padded; upper case when valid), paints it
// black when valid and red when not, and reports an invalid one. Returns whether it is valid.
bool ValidaDNI(QLineEdit* campo, ServicioMensajes& mensajes);

// The keystroke rule of the text fields. `tecla` is the typed character (13 Enter, 8 backspace);
// the result is the character to type, possibly changed, or QChar(0) to discard the keystroke.
// `pulsaTab` (when given) is set when a Tab must be simulated first, which is on Enter.
QChar FiltraTecla(QChar tecla, const QString& textoActual, bool numerico, bool* pulsaTab = nullptr);

// The equivalent of pressing Tab: a Tab key press and release sent to the widget with the focus
// (or to `desde` when given), which moves the focus to the next field of the window.
void PulsaTab(QWidget* desde = nullptr);

// Applies FiltraTecla to the keystrokes of a QLineEdit: install it with
// campo->installEventFilter(new FiltroTeclas(campo, true)). Only typed characters, Enter and
// backspace are filtered; cursor keys, deletion and shortcuts pass untouched.
class FiltroTeclas : public QObject
{
    Q_OBJECT

public:
    explicit FiltroTeclas(QLineEdit* campo, bool numerico = true);

    bool Numerico() const { return m_numerico; }
    void PonNumerico(bool numerico) { m_numerico = numerico; }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QLineEdit* m_campo;
    bool m_numerico;
};

} // namespace marbel
