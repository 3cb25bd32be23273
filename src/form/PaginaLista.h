#pragma once
#include <QObject>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QRegularExpression;

namespace marbel {

class GrillaDatos;
class ListaDatos;
class ServicioMensajes;

// What every list page of the application form has: the heading over its content (lblGrid), the
// grid of its list, and the fields, lists and buttons of its entry area under their object names.
QLabel* CreaCabecera(QWidget* pagina, int indice);
GrillaDatos* CreaGrilla(QWidget* pagina, const char* nombre, const QStringList& campos,
                        const QStringList& titulos);
ListaDatos* CreaLista(QWidget* pagina, const char* nombre);
// A text field; with `caracteres` it is as wide as that many digits (codes, numbers, dates).
QLineEdit* CreaTexto(QWidget* pagina, const char* nombre, int caracteres = 0);
QPushButton* CreaBoton(QWidget* pagina, const char* nombre, const QString& texto);
// The widths of a grid's columns, in characters of its font, kept when the grid is refreshed; the
// last column takes what is left.
void FijaAnchos(GrillaDatos* grilla, const QList<int>& caracteres);
// A label that gives `campo` the focus with its mnemonic.
QLabel* CreaEtiqueta(const QString& texto, QWidget* campo);

// Tells the person, at `campo`, what is wrong with what it holds: the field is marked, the text
// shows beside it and in the window's status bar, and the field keeps its accessible description,
// until its text is edited. No box to dismiss: the keys typed next go on into the form.
void AvisaEnCampo(QWidget* campo, const QString& texto);
// Takes the mark and the text off again.
void QuitaAviso(QWidget* campo);
bool TieneAviso(const QWidget* campo);
// At most `maximo` characters in `campo`: an input that would make it longer (a key, a paste) is
// refused whole, never cut, and the field says "Como máximo N caracteres".
void LimitaLongitud(QLineEdit* campo, int maximo);
// The same, and only texts that `admitido` matches whole: anything else typed or pasted is
// refused whole and the field says `aviso`.
void AdmiteSolo(QLineEdit* campo, int maximo, const QRegularExpression& admitido, const QString& aviso);
// Whole numbers: digits only, at most `maximo` of them.
void AdmiteSoloCifras(QLineEdit* campo, int maximo);

// Gives each label of `raiz` that has a buddy a mnemonic (Alt and a letter of its text that
// `usadas` does not hold yet, which it then does) and gives every control without an accessible
// name one: its label's text; an option, its question and its own text; a grid, its frame's title.
void NombraControles(QWidget* raiz, QString& usadas);

// Enter in an entry field: moves the focus on to the next field or, with `boton` given on the
// last field, presses it. Install with campo->installEventFilter(new AvanzaConIntro(campo, boton)).
class AvanzaConIntro : public QObject
{
public:
    AvanzaConIntro(QLineEdit* campo, QPushButton* boton);
    AvanzaConIntro(QLineEdit* campo) : AvanzaConIntro(campo, nullptr) {}

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QLineEdit* m_campo;
    QPushButton* m_boton;
};

// Makes the only selected row of a grid its table's current row; false, moving nothing, unless
// exactly one row is selected.
bool VaASeleccionada(GrillaDatos* grilla);
// The end of an edit on a list page: the pending row completed, the last row current and the grid
// refreshed.
void TerminaEdicion(GrillaDatos* grilla);
// The question before a deletion: `texto` under the title "Solicitudes", exclamation icon, Yes/No.
bool PreguntaBorrado(ServicioMensajes& mensajes, const QString& texto);

} // namespace marbel
