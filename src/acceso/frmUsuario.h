#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace marbel {

class Sesion;

// The sign-in form ("Validación de usuario"). Loads usuarios.xml when created. A DNI without an
// entry is let in at once; a DNI with one must be followed by its password. On success it sets
// DNIUsuario, UsuarioValidado and UsuarioRegistrado of the session and closes with Accepted;
// "Salir" or closing the window leaves UsuarioValidado false.
//
// There is deliberately no button (`Command1`) that opens the password form for whatever DNI is
// typed: it would let anyone replace a password without knowing the current one.
class frmUsuario : public QDialog
{
    Q_OBJECT

public:
    explicit frmUsuario(Sesion& sesion, QWidget* parent = nullptr);

    // False when the user file could not be loaded, or is damaged (there but unreadable): the form
    // then closes at once (Rejected); exec() first says so when the file is damaged.
    bool Cargado() const { return m_cargado; }
    int exec() override;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void done(int resultado) override;

private:
    void AceptarDNI();
    void AceptarPwd();
    void DNIAbandonado();

    Sesion& m_sesion;
    bool m_cargado = false;
    // A check of the DNI is owed since the field lost the focus.
    bool m_comprobacionPendiente = false;
    // The last keystroke changed the text (only typing moves the focus on after the ninth character).
    bool m_tecleado = false;

    QLineEdit* txtDNI;
    QPushButton* cmdAceptarDNI;
    QLabel* lblPwd;
    QLineEdit* txtPwd;
    QPushButton* cmdAceptarPwd;
    QPushButton* cmdSalir;
};

} // namespace marbel
