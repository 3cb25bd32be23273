#pragma once
#include <QObject>

class QLineEdit;
class QWidget;

namespace marbel {

class ServicioMensajes;

// Checks the DNI typed in `campo`: rewrites its text (padded; upper case when valid), paints it
// black when valid and red when not, and reports an invalid one. Returns whether it is valid.
bool ValidaDNI(QLineEdit* campo, ServicioMensajes& mensajes);

// The equivalent of pressing Tab: a Tab key press and release sent to the widget with the focus
// (or to `desde` when given), which moves the focus to the next field of the window.
void PulsaTab(QWidget* desde = nullptr);

// Keeps what is typed or pasted into `campo` to what the printed application and its barcode can
// both carry (TextoImprimible): a typographic quote becomes a plain one as it is typed, an emoji
// never gets in; the cursor stays where it was in the text.
void AjustaAImprimible(QLineEdit* campo);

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
