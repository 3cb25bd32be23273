#include "frmUsuario.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "CamposEntrada.h"
#include "ComprobacionesEntrada.h"
#include "Sesion.h"
#include "Validacion.h"

namespace marbel {

frmUsuario::frmUsuario(Sesion& sesion, QWidget* parent) : QDialog(parent), m_sesion(sesion)
{
    setObjectName(QStringLiteral("frmUsuario"));
    setWindowTitle(QStringLiteral("Validación de usuario"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Alt and the underlined letter reach each field.
    auto* lblDNI = new QLabel(QStringLiteral("&NIF"), this);
    lblDNI->setObjectName(QStringLiteral("lblDNI"));
    txtDNI = new QLineEdit(this);
    txtDNI->setObjectName(QStringLiteral("txtDNI"));
    txtDNI->setMinimumWidth(txtDNI->fontMetrics().horizontalAdvance(QStringLiteral("00000000W")) * 2);
    lblDNI->setBuddy(txtDNI);
    cmdAceptarDNI = new QPushButton(QStringLiteral("Aceptar"), this);
    cmdAceptarDNI->setObjectName(QStringLiteral("cmdAceptarDNI"));

    lblPwd = new QLabel(QStringLiteral("C&ontraseña"), this);
    lblPwd->setObjectName(QStringLiteral("lblPwd"));
    txtPwd = new QLineEdit(this);
    txtPwd->setObjectName(QStringLiteral("txtPwd"));
    txtPwd->setEchoMode(QLineEdit::Password);
    txtPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // "*"
    lblPwd->setBuddy(txtPwd);
    cmdAceptarPwd = new QPushButton(QStringLiteral("Aceptar"), this);
    cmdAceptarPwd->setObjectName(QStringLiteral("cmdAceptarPwd"));

    cmdSalir = new QPushButton(QStringLiteral("Salir"), this);
    cmdSalir->setObjectName(QStringLiteral("cmdSalir"));

    auto* rejilla = new QGridLayout;
    rejilla->addWidget(lblDNI, 0, 0);
    rejilla->addWidget(txtDNI, 0, 1);
    rejilla->addWidget(cmdAceptarDNI, 0, 2);
    rejilla->addWidget(lblPwd, 1, 0);
    rejilla->addWidget(txtPwd, 1, 1);
    rejilla->addWidget(cmdAceptarPwd, 1, 2);
    rejilla->setColumnStretch(1, 1);
    // The password row keeps its place while hidden, so the window does not jump when it appears.
    for (QWidget* w : {static_cast<QWidget*>(lblPwd), static_cast<QWidget*>(txtPwd),
                       static_cast<QWidget*>(cmdAceptarPwd)}) {
        QSizePolicy politica = w->sizePolicy();
        politica.setRetainSizeWhenHidden(true);
        w->setSizePolicy(politica);
    }

    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(cmdSalir);

    auto* capa = new QVBoxLayout(this);
    capa->addLayout(rejilla);
    capa->addSpacing(8);
    capa->addLayout(abajo);

    setTabOrder(txtDNI, cmdAceptarDNI);
    setTabOrder(cmdAceptarDNI, txtPwd);
    setTabOrder(txtPwd, cmdAceptarPwd);
    setTabOrder(cmdAceptarPwd, cmdSalir);

    lblPwd->hide();
    txtPwd->hide();
    cmdAceptarPwd->hide();
    cmdAceptarDNI->setDefault(true);
    txtDNI->setFocus();

    txtDNI->installEventFilter(this);
    connect(txtDNI, &QLineEdit::textEdited, this, [this] { m_tecleado = true; });
    connect(cmdAceptarDNI, &QPushButton::clicked, this, &frmUsuario::AceptarDNI);
    connect(cmdAceptarPwd, &QPushButton::clicked, this, &frmUsuario::AceptarPwd);
    connect(cmdSalir, &QPushButton::clicked, this, &frmUsuario::reject);

    // A damaged user file lets nobody in: its entries are there, unread, and letting every DNI in
    // without a password would open every user's saved applications.
    m_cargado = CargaUsuarios(m_sesion, m_sesion.rutas.RutaUsuarios) && m_sesion.usuario.FalloUsuarios.isEmpty();
}

int frmUsuario::exec()
{
    // Without the user file nobody can sign in: the form closes before it is shown, saying why
    // when the file is damaged.
    if (!m_cargado) {
        if (!m_sesion.usuario.FalloUsuarios.isEmpty())
            m_sesion.Mensajes().Muestra(
                QStringLiteral("El fichero de usuarios está dañado: %1.\nNadie puede entrar en el programa "
                               "hasta que el servicio de soporte lo repare o lo retire.\n%2")
                    .arg(m_sesion.usuario.FalloUsuarios, m_sesion.rutas.RutaUsuarios),
                ServicioMensajes::TituloPrograma, ServicioMensajes::Icono::Critico);
        setResult(Rejected);
        return Rejected;
    }
    return QDialog::exec();
}

void frmUsuario::done(int resultado)
{
    // Leaving the form owes no check of the DNI.
    m_comprobacionPendiente = false;
    QDialog::done(resultado);
}

bool frmUsuario::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto != txtDNI) return QDialog::eventFilter(objeto, evento);

    switch (evento->type()) {
    case QEvent::KeyPress: {
        const QString texto = static_cast<QKeyEvent*>(evento)->text();
        if (texto == u"-" || texto == u"." || texto == u",") return true;
        m_tecleado = false;
        break;
    }
    case QEvent::KeyRelease:
        // Typing the ninth character moves on; other keys (arrows, the Tab that came back here)
        // leave the focus where it is.
        if (m_tecleado && txtDNI->text().size() == 9) {
            m_tecleado = false;
            PulsaTab(txtDNI);
        }
        break;
    case QEvent::FocusIn:
        // After the mouse press has placed the cursor, so that the whole text stays selected.
        QMetaObject::invokeMethod(txtDNI, &QLineEdit::selectAll, Qt::QueuedConnection);
        break;
    case QEvent::FocusOut: {
        const auto razon = static_cast<QFocusEvent*>(evento)->reason();
        QWidget* destino = QApplication::focusWidget();
        // Checked only when the focus moves to another control of this form: not when a message
        // box or another window takes it, and not on the way to "Salir", which must always let
        // the user out.
        const bool otroControl = destino && destino != txtDNI && isAncestorOf(destino) &&
                                 razon != Qt::ActiveWindowFocusReason && razon != Qt::PopupFocusReason;
        if (isVisible() && txtDNI->isEnabled() && otroControl && destino != cmdSalir) {
            m_comprobacionPendiente = true;
            // Run once the focus change is complete, never inside it.
            QMetaObject::invokeMethod(this, &frmUsuario::DNIAbandonado, Qt::QueuedConnection);
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(objeto, evento);
}

void frmUsuario::DNIAbandonado()
{
    if (!m_comprobacionPendiente) return;
    m_comprobacionPendiente = false;
    if (!isVisible() || !txtDNI->isEnabled()) return;
    if (!ValidaDNI(txtDNI, m_sesion.Mensajes())) {
        txtDNI->clear();
        txtDNI->setFocus(Qt::OtherFocusReason);
    }
}

void frmUsuario::AceptarDNI()
{
    // This check replaces the one owed by the focus leaving the field.
    m_comprobacionPendiente = false;
    if (txtDNI->text().isEmpty()) return;
    ServicioMensajes& mensajes = m_sesion.Mensajes();
    txtDNI->setText(txtDNI->text().toUpper());
    if (!ValidaDNI(txtDNI, mensajes)) {
        mensajes.Aviso(QStringLiteral("El DNI introducido no es válido"));
        return;
    }
    const QString dni = txtDNI->text();
    if (ExisteUsuario(m_sesion, dni)) {
        lblPwd->show();
        txtPwd->show();
        cmdAceptarPwd->show();
        cmdAceptarPwd->setDefault(true);
        txtDNI->setEnabled(false);
        // Two live "Aceptar" buttons would leave the user wondering which one to press.
        cmdAceptarDNI->setEnabled(false);
        m_sesion.usuario.UsuarioRegistrado = true;
        txtPwd->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_sesion.usuario.DNIUsuario = dni;
    m_sesion.usuario.UsuarioRegistrado = false;
    m_sesion.usuario.UsuarioValidado = true;
    accept();
}

void frmUsuario::AceptarPwd()
{
    if (txtDNI->text().isEmpty() || txtPwd->text().isEmpty()) {
        m_sesion.Mensajes().Aviso(QStringLiteral("Es obligatorio rellenar Usuario y Password"));
        txtPwd->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!ValidaUsuario(m_sesion, txtDNI->text().toUpper(), txtPwd->text().toUpper())) {
        m_sesion.Mensajes().Aviso(QStringLiteral("Usuario no válido"));
        // The wrong password stays, selected, so that typing the right one replaces it.
        txtPwd->setFocus(Qt::OtherFocusReason);
        txtPwd->selectAll();
        return;
    }
    m_sesion.usuario.DNIUsuario = txtDNI->text();
    m_sesion.usuario.UsuarioValidado = true;
    accept();
}

} // namespace marbel
