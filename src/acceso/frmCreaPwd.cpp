#include "frmCreaPwd.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Sesion.h"
#include "Validacion.h"

namespace marbel {

frmCreaPwd::frmCreaPwd(Sesion& sesion, QWidget* parent) : QDialog(parent), m_sesion(sesion)
{
    setObjectName(QStringLiteral("frmCreaPwd"));
    setWindowTitle(QStringLiteral("Contraseña"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* formulario = new QFormLayout;
    const QString etiquetas[2] = {QStringLiteral("Contraseña"), QStringLiteral("Repita la Contraseña")};
    for (int i = 0; i < 2; ++i) {
        txtPwd[i] = new QLineEdit(this);
        txtPwd[i]->setObjectName(i == 0 ? QStringLiteral("txtPwd") : QStringLiteral("txtPwd_1"));
        txtPwd[i]->setEchoMode(QLineEdit::Password);
        txtPwd[i]->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
        txtPwd[i]->setMinimumWidth(txtPwd[i]->fontMetrics().horizontalAdvance(QLatin1Char('*')) * 24);
        auto* etiqueta = new QLabel(etiquetas[i], this);
        etiqueta->setBuddy(txtPwd[i]);
        formulario->addRow(etiqueta, txtPwd[i]);
    }

    cmdAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    cmdAceptar->setDefault(true);
    cmdSalir = new QPushButton(QStringLiteral("Salir"), this);
    cmdSalir->setObjectName(QStringLiteral("cmdSalir"));
    auto* botones = new QDialogButtonBox(this);
    botones->addButton(cmdAceptar, QDialogButtonBox::AcceptRole);
    botones->addButton(cmdSalir, QDialogButtonBox::RejectRole);

    auto* capa = new QVBoxLayout(this);
    capa->addLayout(formulario);
    capa->addSpacing(8);
    capa->addWidget(botones);

    setTabOrder(txtPwd[0], txtPwd[1]);
    setTabOrder(txtPwd[1], cmdAceptar);
    setTabOrder(cmdAceptar, cmdSalir);
    txtPwd[0]->setFocus();

    // The buttons are wired by hand: the box's own accepted() would close the form unchecked.
    connect(cmdAceptar, &QPushButton::clicked, this, &frmCreaPwd::Aceptar);
    connect(cmdSalir, &QPushButton::clicked, this, &frmCreaPwd::reject);
}

void frmCreaPwd::Vacia()
{
    for (QLineEdit* campo : txtPwd)
        campo->clear();
    txtPwd[0]->setFocus(Qt::OtherFocusReason);
}

void frmCreaPwd::Aceptar()
{
    ServicioMensajes& mensajes = m_sesion.Mensajes();
    const QString primera = txtPwd[0]->text();
    if (primera.size() < 6 || txtPwd[1]->text().size() < 6) {
        mensajes.Muestra(QStringLiteral("El password debe tener al menos 6 caracteres"));
        Vacia();
        return;
    }
    if (primera != txtPwd[1]->text()) {
        mensajes.Muestra(QStringLiteral("Escriba la misma contraseña en las dos casillas"));
        Vacia();
        return;
    }
    const QString noAdmitido = CaracterNoAdmitidoEnPwd(primera);
    if (!noAdmitido.isEmpty()) {
        mensajes.Muestra(MensajePwdNoAdmitida(noAdmitido));
        Vacia();
        return;
    }
    // The entry (every entry, should a hand-edited file hold two) is replaced in one save, on the
    // file as it is now: other users may have been added since this run read it.
    QString error;
    if (!FijaPwdUsuario(m_sesion, strDNI, primera.toUpper(), &error)) {
        // Without this the user would believe a password is set that the next sign-in ignores.
        mensajes.Muestra(error, ServicioMensajes::TituloPrograma, ServicioMensajes::Icono::Critico);
        return;
    }
    accept();
}

} // namespace marbel
