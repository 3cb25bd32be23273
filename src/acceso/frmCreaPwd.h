#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace marbel {

class Sesion;

// The password form ("Contraseña"): sets or replaces the password of `strDNI`, which the caller
// fills (upper case, 9 characters) before showing it. The password is typed twice; on "Aceptar"
// with two equal texts of at least 6 characters, all in ISO-8859-1, the user's entries are replaced
// in usuarios.xml (FijaPwdUsuario: one save, under the file's lock) and the form closes with
// Accepted. "Salir" changes nothing.
class frmCreaPwd : public QDialog
{
    Q_OBJECT

public:
    explicit frmCreaPwd(Sesion& sesion, QWidget* parent = nullptr);

    QString strDNI;

private:
    void Aceptar();
    void Vacia();

    Sesion& m_sesion;
    // The two password fields are one pair: object names "txtPwd" and "txtPwd_1".
    QLineEdit* txtPwd[2];
    QPushButton* cmdAceptar;
    QPushButton* cmdSalir;
};

} // namespace marbel
