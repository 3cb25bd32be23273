/*
 * Tests drive the sign-in form (frmUsuario) and the password form (frmCreaPwd) through their child
 * controls, found by object name. Each test runs against a usuarios.xml written in a temporary
 * folder. An Entorno provides the folder, the file and a session with a scripted message service.
 * Usuario adds a sign-in form to that. Each test sets text, clicks or types keys, then checks the
 * session's user flags, the messages recorded and the file's bytes. The file is checked against
 * digests from Digesto, never against the plain DNI or password.
 */
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "ServicioMensajes.h"
#include "Sesion.h"
#include "TestMain.h"
#include "Validacion.h"
#include "XmlDocumento.h"
#include "frmCreaPwd.h"
#include "frmUsuario.h"

#include "UsuariosPrueba.h"

using namespace marbel;
using Icono = ServicioMensajes::Icono;
using Botones = ServicioMensajes::Botones;

namespace {

using pruebas::Digesto;
using pruebas::Entrada;

// 12345678Z set the password "Secreto" (stored upper-cased); 00000000T has a password too.
const QString Usuarios =
    "<Usuarios>" + Entrada("12345678Z", "SECRETO") + Entrada("00000000T", "OTRACLAVE") + "</Usuarios>";

// A program folder with usuarios.xml and a session whose messages are scripted.
struct Entorno
{
    // The temporary folder plays the program folder. QTemporaryDir deletes it, with the file, when
    // the Entorno is destroyed.
    QTemporaryDir dir;
    // Mensajes() lists each message the session raised, with its text, title, icon and buttons.
    // Textos() gives only the texts, and Limpia() empties the list.
    ServicioMensajesGuion mensajes;
    // It is held by pointer so that it is built in the constructor body, after usuarios.xml is
    // written. It is declared last, so it is destroyed before the mensajes and dir it was given.
    std::unique_ptr<Sesion> sesion;

    Entorno()
    {
        QFile f(RutaUsuarios());
        if (f.open(QIODevice::WriteOnly)) f.write(Usuarios.toUtf8());
        // Built from the folder alone, the session's RutaUsuarios is this folder's usuarios.xml,
        // which inicio checks.
        sesion = std::make_unique<Sesion>(dir.path(), mensajes);
    }
    QString RutaUsuarios() const { return dir.path() + "/usuarios.xml"; }
    // Reads the file from disk on each call and returns an empty array when the file cannot be
    // opened, so a comparison with an earlier copy shows any write.
    QByteArray Fichero() const
    {
        QFile f(RutaUsuarios());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Reads the file again and returns the DNI digests in file order. The tests compare the whole
    // list, so where an entry lands matters.
    QStringList DNIsEnFichero() const
    {
        XmlDocumento xml;
        xml.Carga(RutaUsuarios());
        QStringList dnis;
        for (const XmlNodo& n : xml.SeleccionaNodos("/Usuarios/Usuario/DNI"))
            dnis << n.Texto();
        return dnis;
    }
};

// Returns the descendant of that type with that object name. If it is missing, qFatal stops the
// whole run, not just the current test.
template <class T> T* Hijo(QObject& padre, const char* nombre)
{
    T* w = padre.findChild<T*>(QString::fromLatin1(nombre));
    if (!w) qFatal("no control %s", nombre);
    return w;
}

// The sign-in form, shown and active, with its controls by name.
struct Usuario
{
    // Members are built in declaration order: the environment first, then the form on its session,
    // then the lookups in the constructed form.
    Entorno e;
    frmUsuario f{*e.sesion};
    QLineEdit* txtDNI = Hijo<QLineEdit>(f, "txtDNI");
    QPushButton* cmdAceptarDNI = Hijo<QPushButton>(f, "cmdAceptarDNI");
    QLineEdit* txtPwd = Hijo<QLineEdit>(f, "txtPwd");
    QLabel* lblPwd = Hijo<QLabel>(f, "lblPwd");
    QPushButton* cmdAceptarPwd = Hijo<QPushButton>(f, "cmdAceptarPwd");
    QPushButton* cmdSalir = Hijo<QPushButton>(f, "cmdSalir");

    // This is true only when the window became active and the DNI field holds the focus. The focus
    // and keyboard tests depend on it, so each one checks it first.
    bool Muestra()
    {
        f.show();
        f.activateWindow();
        txtDNI->setFocus();
        return QTest::qWaitForWindowActive(&f) && txtDNI->hasFocus();
    }
    // Accepting or rejecting a QDialog hides it, so "not visible" counts as closed.
    bool Cerrado() const { return !f.isVisible(); }
};

// A failed QCOMPARE here returns only from this helper, not from the calling test, so the test's
// later checks still run. Every message it checks has only the Aceptar button.
void CompruebaMensaje(const ServicioMensajesGuion::Mensaje& m, const QString& texto, const QString& titulo,
                      Icono icono)
{
    QCOMPARE(m.texto, texto);
    QCOMPARE(m.titulo, titulo);
    QCOMPARE(int(m.icono), int(icono));
    QCOMPARE(int(m.botones), int(Botones::Aceptar));
}

} // namespace

class TestFormulariosUsuario : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inicio()
    {
        Usuario u;
        QVERIFY(u.f.Cargado());
        QCOMPARE(u.f.windowTitle(), QString("Validación de usuario"));
        // The label reads "Contraseña", with a letter for Alt, and leads to the password field.
        QCOMPARE(u.lblPwd->text().remove('&'), QString("Contraseña"));
        QCOMPARE(u.lblPwd->buddy(), static_cast<QWidget*>(u.txtPwd));
        QCOMPARE(u.cmdSalir->text(), QString("Salir"));
        QCOMPARE(u.txtPwd->echoMode(), QLineEdit::Password);
        QVERIFY(u.Muestra());
        // Until a DNI with a password is accepted, the password row stays hidden.
        QVERIFY(!u.txtPwd->isVisible());
        QVERIFY(!u.lblPwd->isVisible());
        QVERIFY(!u.cmdAceptarPwd->isVisible());
        // The button that set a password for any DNI without asking for the current one is gone.
        QVERIFY(!u.f.findChild<QWidget*>("Command1"));
        QCOMPARE(u.e.sesion->rutas.RutaUsuarios, u.e.RutaUsuarios());
    }

    void ficheroDanadoNoDejaEntrar_data()
    {
        QTest::addColumn<QByteArray>("contenido"); // null: a folder in its place
        QTest::addColumn<QString>("motivo");
        const QByteArray usuarios = Usuarios.toUtf8();
        // Dropping 12 bytes removes the 11-byte closing tag "</Usuarios>" and one byte before it,
        // so the XML is left unterminated.
        QTest::newRow("cortado") << usuarios.left(usuarios.size() - 12) << "no es un XML válido: ";
        QTest::newRow("bytes que no son UTF-8")
            << QByteArray("<Usuarios>\x80\xFF</Usuarios>") << "no es un XML válido: ";
        // QByteArray() is null while QByteArray("") is only empty. The test branches on isNull, so
        // this row makes a folder and "vacío" writes a zero-byte file.
        QTest::newRow("una carpeta") << QByteArray() << "no se puede leer: es una carpeta";
        // Read as "nobody has a password", these let anybody in as anybody.
        QTest::newRow("vacío") << QByteArray("") << "está vacío";
        QTest::newRow("otra raíz") << ("<Personas>" + Entrada("12345678Z", "SECRETO") + "</Personas>").toUtf8()
                                   << "su elemento raíz es <Personas>, no <Usuarios>";
        QTest::newRow("<Dni> en lugar de <DNI>")
            << ("<Usuarios><Usuario><Dni>" + Digesto("12345678Z") + "</Dni><Pwd>" + Digesto("SECRETO") +
                "</Pwd></Usuario></Usuarios>")
                   .toUtf8()
            << "la entrada <Usuario> número 1 tiene un elemento <Dni>";
    }
    void ficheroDanadoNoDejaEntrar()
    {
        // The entries are there but cannot be read: letting every DNI in without a password would
        // open every user's saved applications. Nobody signs in, and the user is told why.
        QFETCH(QByteArray, contenido);
        QFETCH(QString, motivo);
        Entorno e;
        // Entorno always writes the good file first. Removing it lets each row put its own
        // content, or a folder, in its place.
        QVERIFY(QFile::remove(e.RutaUsuarios()));
        if (contenido.isNull()) {
            QVERIFY(QDir(e.dir.path()).mkdir("usuarios.xml"));
        } else {
            QFile f(e.RutaUsuarios());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contenido);
        }
        frmUsuario f(*e.sesion);
        QVERIFY(!f.Cargado());
        // exec() returns with no input at all: a form that could not load its users rejects itself
        // straight away.
        QCOMPARE(f.exec(), int(QDialog::Rejected));
        QVERIFY(!f.isVisible());
        QVERIFY(!e.sesion->usuario.UsuarioValidado);
        QCOMPARE(e.mensajes.Mensajes().size(), size_t(1));
        const auto& m = e.mensajes.Mensajes()[0];
        // The message opens with a fixed phrase and the reason, and ends with the file's path on
        // its own line.
        QVERIFY2(m.texto.startsWith("El fichero de usuarios está dañado: " + motivo), qPrintable(m.texto));
        QVERIFY2(
            m.texto.endsWith("Nadie puede entrar en el programa hasta que el servicio de soporte lo repare "
                             "o lo retire.\n" +
                             e.RutaUsuarios()),
            qPrintable(m.texto));
        QCOMPARE(int(m.icono), int(Icono::Critico));
        QCOMPARE(m.titulo, QString("Marbel"));
    }

    void ficheroSinUsuariosDejaEntrarSinContrasena_data()
    {
        QTest::addColumn<QByteArray>("contenido"); // null: no file
        // The null row removes the file and writes nothing back. The other row is an empty root
        // element.
        QTest::newRow("no existe") << QByteArray();
        QTest::newRow("el que trae el programa")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Usuarios/>\n");
    }
    void ficheroSinUsuariosDejaEntrarSinContrasena()
    {
        // No user has a password yet: nothing to protect.
        QFETCH(QByteArray, contenido);
        Entorno e;
        QVERIFY(QFile::remove(e.RutaUsuarios()));
        if (!contenido.isNull()) {
            QFile f(e.RutaUsuarios());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(contenido);
        }
        frmUsuario f(*e.sesion);
        QVERIFY(f.Cargado());
        f.show();
        Hijo<QLineEdit>(f, "txtDNI")->setText("12345678Z");
        Hijo<QPushButton>(f, "cmdAceptarDNI")->click();
        // With no user entries, clicking Aceptar on a DNI accepts the form directly.
        // UsuarioRegistrado stays false because that DNI has no password entry.
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QVERIFY(e.sesion->usuario.UsuarioValidado);
        QVERIFY(!e.sesion->usuario.UsuarioRegistrado);
    }

    void dniSinEntradaEntraEnseguida_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("dni");
        QTest::newRow("completo") << "87654321X"
                                  << "87654321X";
        // Seven digits get a leading zero and the letter is upper-cased: "1234567l" becomes
        // "01234567L".
        QTest::newRow("letra minuscula, siete cifras") << "1234567l"
                                                       << "01234567L";
    }
    void dniSinEntradaEntraEnseguida()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, dni);
        Usuario u;
        QVERIFY(u.Muestra());
        u.txtDNI->setText(tecleado);
        u.cmdAceptarDNI->click();
        // A valid DNI with no entry raises no message and closes the form.
        QVERIFY(u.e.mensajes.Mensajes().empty());
        QCOMPARE(u.f.result(), int(QDialog::Accepted));
        QVERIFY(u.Cerrado());
        QVERIFY(u.e.sesion->usuario.UsuarioValidado);
        QVERIFY(!u.e.sesion->usuario.UsuarioRegistrado);
        QCOMPARE(u.e.sesion->usuario.DNIUsuario, dni);
    }

    void dniRegistradoPideContrasena_data()
    {
        QTest::addColumn<QString>("dni");
        QTest::addColumn<QString>("pwd");
        QTest::newRow("como se creo") << "12345678Z"
                                      << "Secreto";
        QTest::newRow("en mayusculas") << "12345678Z"
                                       << "SECRETO";
        // The password is stored upper-cased, so any case of it matches. The DNI letter's case
        // does not matter either: DNIUsuario is stored as "12345678Z".
        QTest::newRow("en minusculas, letra del DNI minuscula") << "12345678z"
                                                                << "secreto";
    }
    void dniRegistradoPideContrasena()
    {
        QFETCH(QString, dni);
        QFETCH(QString, pwd);
        Usuario u;
        QVERIFY(u.Muestra());
        u.txtDNI->setText(dni);
        u.cmdAceptarDNI->click();
        QVERIFY(!u.Cerrado());
        QVERIFY(u.txtPwd->isVisible() && u.lblPwd->isVisible() && u.cmdAceptarPwd->isVisible());
        // Once a DNI is accepted, its field and button are disabled. The focus moves to the
        // password.
        QVERIFY(!u.txtDNI->isEnabled());
        // Only the password's "Aceptar" is left to press.
        QVERIFY(!u.cmdAceptarDNI->isEnabled());
        QVERIFY(u.txtPwd->hasFocus());
        QVERIFY(u.e.sesion->usuario.UsuarioRegistrado);
        QVERIFY(!u.e.sesion->usuario.UsuarioValidado);

        QTest::keyClicks(u.txtPwd, pwd);
        QTest::keyClick(u.txtPwd, Qt::Key_Return); // the password's button is the default one now
        QVERIFY(u.e.mensajes.Mensajes().empty());
        QVERIFY(u.Cerrado());
        QCOMPARE(u.f.result(), int(QDialog::Accepted));
        QVERIFY(u.e.sesion->usuario.UsuarioValidado);
        QCOMPARE(u.e.sesion->usuario.DNIUsuario, QString("12345678Z"));
    }

    void digestosEnMinusculasPidenContrasena()
    {
        // Written by hand as sha256sum prints them: the user has a password all the same.
        Entorno e;
        QFile f(e.RutaUsuarios());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // toLower turns the digests into lower-case hex. The form still finds the entry and checks
        // the password, so case in the stored digests does not count.
        f.write(("<Usuarios><Usuario><DNI>" + Digesto("12345678Z").toLower() + "</DNI><Pwd>" +
                 Digesto("SECRETO").toLower() + "</Pwd></Usuario></Usuarios>")
                    .toUtf8());
        f.close();
        frmUsuario u(*e.sesion);
        QVERIFY(u.Cargado());
        u.show();
        QLineEdit* txtDNI = Hijo<QLineEdit>(u, "txtDNI");
        QLineEdit* txtPwd = Hijo<QLineEdit>(u, "txtPwd");
        txtDNI->setText("12345678Z");
        Hijo<QPushButton>(u, "cmdAceptarDNI")->click();
        QVERIFY(u.isVisible());
        QVERIFY(e.sesion->usuario.UsuarioRegistrado);
        QVERIFY(!e.sesion->usuario.UsuarioValidado);
        txtPwd->setText("otra");
        Hijo<QPushButton>(u, "cmdAceptarPwd")->click();
        QVERIFY(!e.sesion->usuario.UsuarioValidado);
        QCOMPARE(e.mensajes.Mensajes().size(), size_t(1));
        // A wrong password leaves the form open with one message. The right one, typed in lower
        // case, then gets in.
        QCOMPARE(e.mensajes.Mensajes()[0].texto, QString("Usuario no válido"));
        txtPwd->setText("secreto");
        Hijo<QPushButton>(u, "cmdAceptarPwd")->click();
        QVERIFY(e.sesion->usuario.UsuarioValidado);
        QCOMPARE(u.result(), int(QDialog::Accepted));
    }

    void contrasenaRechazada_data()
    {
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("equivocada") << "Secreta"
                                    << "Usuario no válido";
        QTest::newRow("la de otro usuario") << "otraclave"
                                            << "Usuario no válido";
        // An empty password is refused with a different message than a wrong one.
        QTest::newRow("vacia") << ""
                               << "Es obligatorio rellenar Usuario y Password";
    }
    void contrasenaRechazada()
    {
        QFETCH(QString, pwd);
        QFETCH(QString, mensaje);
        Usuario u;
        QVERIFY(u.Muestra());
        u.txtDNI->setText("12345678Z");
        u.cmdAceptarDNI->click();
        u.txtPwd->setText(pwd);
        u.cmdAceptarPwd->click();
        QCOMPARE(u.e.mensajes.Mensajes().size(), size_t(1));
        CompruebaMensaje(u.e.mensajes.Mensajes()[0], mensaje, "Marbel", Icono::Exclamacion);
        QVERIFY(!u.Cerrado());
        QVERIFY(!u.e.sesion->usuario.UsuarioValidado);
        // A refused attempt leaves both fields' text as typed, so the user can correct it.
        QCOMPARE(u.txtDNI->text(), QString("12345678Z"));
        QCOMPARE(u.txtPwd->text(), pwd);

        // The right password still gets in afterwards.
        u.txtPwd->setText("secreto");
        u.cmdAceptarPwd->click();
        QVERIFY(u.e.sesion->usuario.UsuarioValidado);
    }

    // After a refused password the person types the right one over it, with the keyboard alone.
    void reintentoTecleadoSustituyeLaContrasena_data()
    {
        QTest::addColumn<QString>("equivocada");
        QTest::addColumn<QString>("buena");
        QTest::newRow("otra palabra") << "Secreta" << "secreto";
        QTest::newRow("la buena con una letra de mas") << "secretoo" << "SECRETO";
        QTest::newRow("la buena empezada") << "secr" << "Secreto";
    }
    void reintentoTecleadoSustituyeLaContrasena()
    {
        QFETCH(QString, equivocada);
        QFETCH(QString, buena);
        Usuario u;
        QVERIFY(u.Muestra());
        QTest::keyClicks(u.txtDNI, "12345678Z");
        // The ninth character moves on to "Aceptar", which Enter presses.
        QVERIFY(u.cmdAceptarDNI->hasFocus());
        QTest::keyClick(u.cmdAceptarDNI, Qt::Key_Return);
        QVERIFY(u.txtPwd->hasFocus());
        QTest::keyClicks(u.txtPwd, equivocada);
        QTest::keyClick(u.txtPwd, Qt::Key_Return);
        // Textos() holds only the texts, so this also proves exactly one message was raised.
        QCOMPARE(u.e.mensajes.Textos(), QStringList{"Usuario no válido"});
        QVERIFY(!u.Cerrado());
        // The text stays, all of it selected, in the field with the focus.
        QCOMPARE(u.txtPwd->text(), equivocada);
        QVERIFY(u.txtPwd->hasFocus());
        // The whole text is selected, so typing replaces it. For "secretoo" followed by "SECRETO",
        // appending would give "secretooSECRETO" and be refused.
        QCOMPARE(u.txtPwd->selectedText(), equivocada);

        QTest::keyClicks(QApplication::focusWidget(), buena);
        QCOMPARE(u.txtPwd->text(), buena);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(u.e.mensajes.Textos(), QStringList{"Usuario no válido"});
        QVERIFY(u.Cerrado());
        QVERIFY(u.e.sesion->usuario.UsuarioValidado);
        QCOMPARE(u.e.sesion->usuario.DNIUsuario, QString("12345678Z"));
    }

    void dniNoValidoAlAceptar()
    {
        Usuario u;
        QVERIFY(u.Muestra());
        u.txtDNI->setText("12345678a");
        u.cmdAceptarDNI->click();
        const auto& m = u.e.mensajes.Mensajes();
        // A bad DNI on Aceptar raises two messages: the check's own, titled "Error en DNI", and
        // then the form's.
        QCOMPARE(m.size(), size_t(2));
        CompruebaMensaje(m[0], "DNI no válido", "Error en DNI", Icono::Exclamacion);
        CompruebaMensaje(m[1], "El DNI introducido no es válido", "Marbel", Icono::Exclamacion);
        QVERIFY(!u.Cerrado());
        QVERIFY(!u.e.sesion->usuario.UsuarioValidado);
        QVERIFY(!u.txtPwd->isVisible());

        // An empty field does nothing at all.
        u.e.mensajes.Limpia();
        // Clearing the field and clicking again shows that an empty DNI on Aceptar raises nothing.
        u.txtDNI->clear();
        u.cmdAceptarDNI->click();
        QVERIFY(u.e.mensajes.Mensajes().empty());
        QVERIFY(!u.Cerrado());
    }

    void salirTerminaSinExito_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<bool>("registrado");
        QTest::newRow("sin escribir") << "" << false;
        QTest::newRow("DNI a medias") << "1234" << false;
        // In this row the DNI is accepted and a partial password is typed before pressing Salir.
        QTest::newRow("pidiendo contraseña") << "12345678Z" << true;
    }
    void salirTerminaSinExito()
    {
        QFETCH(QString, tecleado);
        QFETCH(bool, registrado);
        Usuario u;
        QVERIFY(u.Muestra());
        if (registrado) {
            u.txtDNI->setText(tecleado);
            u.cmdAceptarDNI->click();
            u.txtPwd->setText("secre");
        } else {
            QTest::keyClicks(u.txtDNI, tecleado);
        }
        // A real click, with the events that arrive between pressing and releasing: the focus
        // leaves the DNI field for the button before the click.
        QTest::mousePress(u.cmdSalir, Qt::LeftButton);
        // The events between press and release move the focus to Salir. A check on leaving the DNI
        // field would run here, and no message must come from it.
        QCoreApplication::processEvents();
        QTest::mouseRelease(u.cmdSalir, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(u.e.mensajes.Mensajes().empty());
        QVERIFY(u.Cerrado());
        QCOMPARE(u.f.result(), int(QDialog::Rejected));
        QVERIFY(!u.e.sesion->usuario.UsuarioValidado);
        // DNIUsuario stays empty even after the DNI was accepted in the "pidiendo contraseña" row:
        // it is set only when the user gets in.
        QVERIFY(u.e.sesion->usuario.DNIUsuario.isEmpty());
    }

    void teclasDelDNI()
    {
        Usuario u;
        QVERIFY(u.Muestra());
        // Dots and dashes are not accepted as typed, so "12.345-6" leaves "123456". The comma of
        // "7,8" is dropped the same way.
        QTest::keyClicks(u.txtDNI, "12.345-6");
        QCOMPARE(u.txtDNI->text(), QString("123456"));
        QVERIFY(u.txtDNI->hasFocus());
        QTest::keyClicks(u.txtDNI, "7,8");
        QVERIFY(u.txtDNI->hasFocus());
        // The ninth character moves on.
        QTest::keyClicks(u.txtDNI, "z");
        QCOMPARE(u.txtDNI->text(), QString("12345678z"));
        QVERIFY(u.cmdAceptarDNI->hasFocus());
        // The check on leaving upper-cases a valid DNI and says nothing.
        QCoreApplication::processEvents();
        QVERIFY(u.e.mensajes.Mensajes().empty());
        // The upper-casing appears only after the pending events run: the check on leaving is
        // queued, not run inside the focus change.
        QCOMPARE(u.txtDNI->text(), QString("12345678Z"));
        QVERIFY(u.cmdAceptarDNI->hasFocus());
        QVERIFY(!u.Cerrado());
    }

    void soloTeclearAvanza()
    {
        Usuario u;
        QVERIFY(u.Muestra());
        u.txtDNI->setText("12345678Z");
        // Coming back to a full field and moving in it keeps the focus there.
        QTest::keyClick(u.txtDNI, Qt::Key_Left);
        QTest::keyClick(u.txtDNI, Qt::Key_Home);
        QVERIFY(u.txtDNI->hasFocus());
        QTest::keyClick(u.txtDNI, Qt::Key_End);
        QTest::keyClick(u.txtDNI, Qt::Key_Backspace);
        QVERIFY(u.txtDNI->hasFocus());
        QTest::keyClick(u.txtDNI, 'Z');
        QVERIFY(u.cmdAceptarDNI->hasFocus());
    }

    void dniNoValidoAlSalirDelCampo_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::newRow("letra equivocada") << "12345678A";
        QTest::newRow("corto") << "1234";
        QTest::newRow("vacio") << "";
    }
    void dniNoValidoAlSalirDelCampo()
    {
        QFETCH(QString, tecleado);
        Usuario u;
        QVERIFY(u.Muestra());
        u.txtDNI->setText(tecleado);
        // Tab moves the focus to the button. The queued check then raises one message, empties the
        // field and returns the focus to it.
        QTest::keyClick(u.txtDNI, Qt::Key_Tab);
        QVERIFY(u.cmdAceptarDNI->hasFocus());
        QCoreApplication::processEvents();
        QCOMPARE(u.e.mensajes.Textos(), QStringList{"DNI no válido"});
        QVERIFY(u.txtDNI->text().isEmpty());
        QVERIFY(u.txtDNI->hasFocus());
        // Back in the field, nothing more is owed: no second message.
        QCoreApplication::processEvents();
        QCOMPARE(u.e.mensajes.Mensajes().size(), size_t(1));
    }

    void dniNoValidoAlPulsarAceptarConElRaton()
    {
        // Pressing the button takes the focus from the field, which is checked (and emptied) before
        // the button is released; the click then finds the field empty.
        Usuario u;
        QVERIFY(u.Muestra());
        QTest::keyClicks(u.txtDNI, "1234567");
        // Pressing takes the focus from the field. The events processed before the release run the
        // check, which empties the field.
        QTest::mousePress(u.cmdAceptarDNI, Qt::LeftButton);
        QCoreApplication::processEvents();
        QTest::mouseRelease(u.cmdAceptarDNI, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(u.e.mensajes.Textos(), QStringList{"DNI no válido"});
        QVERIFY(u.txtDNI->text().isEmpty());
        QVERIFY(u.txtDNI->hasFocus());
        QVERIFY(!u.e.sesion->usuario.UsuarioValidado);
        QVERIFY(!u.Cerrado());
    }

    void dniNoValidoSeAvisaUnaVez_data()
    {
        QTest::addColumn<bool>("raton");
        QTest::newRow("clic rapido") << true;
        QTest::newRow("Intro en el campo") << false;
    }
    void dniNoValidoSeAvisaUnaVez()
    {
        // When the button runs before the check owed by the focus change, its own check replaces it.
        QFETCH(bool, raton);
        Usuario u;
        QVERIFY(u.Muestra());
        u.txtDNI->setText("12345678A");
        QVERIFY(u.txtDNI->hasFocus());
        // mouseClick presses and releases with no events in between, and Enter clicks in the field
        // itself. Either way the button's check runs before the queued one, and the expected list
        // has two messages, not three.
        if (raton)
            QTest::mouseClick(u.cmdAceptarDNI, Qt::LeftButton);
        else
            QTest::keyClick(u.txtDNI, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(u.e.mensajes.Textos(), (QStringList{"DNI no válido", "El DNI introducido no es válido"}));
        QVERIFY(!u.Cerrado());
    }

    void seleccionaTodoAlEntrar()
    {
        Usuario u;
        QVERIFY(u.Muestra());
        u.txtDNI->setText("12345678Z");
        u.cmdSalir->setFocus();
        // Clicking at x = 5 would normally just place the cursor there. Entering the field selects
        // the whole DNI instead.
        QTest::mouseClick(u.txtDNI, Qt::LeftButton, {}, QPoint(5, u.txtDNI->height() / 2));
        QCoreApplication::processEvents();
        QVERIFY(u.txtDNI->hasFocus());
        QCOMPARE(u.txtDNI->selectedText(), QString("12345678Z"));
    }

    void cerrarNoCompruebaElDNI()
    {
        Usuario u;
        QVERIFY(u.Muestra());
        QTest::keyClicks(u.txtDNI, "99");
        // Escape rejects the dialog. The check owed by the half-typed DNI does not run afterwards,
        // so no message appears.
        QTest::keyClick(&u.f, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(u.Cerrado());
        QVERIFY(u.e.mensajes.Mensajes().empty());
        QVERIFY(!u.e.sesion->usuario.UsuarioValidado);
    }

    // ---- frmCreaPwd

    void crearContrasena_data()
    {
        QTest::addColumn<QString>("primera");
        QTest::addColumn<QString>("segunda");
        QTest::addColumn<QString>("mensaje"); // "" when accepted
        // Length is checked before the two texts are compared. The "primera corta" row differs in
        // both length and text, and is refused as too short.
        const QString corta = "El password debe tener al menos 6 caracteres";
        const QString distintas = "Escriba la misma contraseña en las dos casillas";
        QTest::newRow("5 caracteres") << "abcde"
                                      << "abcde" << corta;
        QTest::newRow("6 caracteres") << "abcdef"
                                      << "abcdef"
                                      << "";
        QTest::newRow("segunda corta") << "abcdef"
                                       << "abcde" << corta;
        QTest::newRow("primera corta") << "abcde"
                                       << "abcdef" << corta;
        QTest::newRow("vacias") << ""
                                << "" << corta;
        QTest::newRow("distintas") << "abcdef"
                                   << "abcdeg" << distintas;
        // The two boxes must match exactly, case included, even though signing in later ignores
        // case.
        QTest::newRow("distinta mayuscula") << "abcdef"
                                            << "ABCDEF" << distintas;
    }
    void crearContrasena()
    {
        QFETCH(QString, primera);
        QFETCH(QString, segunda);
        QFETCH(QString, mensaje);
        Entorno e;
        // The form works on the users the session loaded, so they are loaded from the file first.
        QVERIFY(CargaUsuarios(*e.sesion, e.RutaUsuarios()));
        const QByteArray antes = e.Fichero();
        frmCreaPwd f(*e.sesion);
        QCOMPARE(f.windowTitle(), QString("Contraseña"));
        // strDNI is the DNI whose password the form sets.
        f.strDNI = "87654321X";
        f.show();
        auto* uno = Hijo<QLineEdit>(f, "txtPwd");
        auto* dos = Hijo<QLineEdit>(f, "txtPwd_1");
        QCOMPARE(uno->echoMode(), QLineEdit::Password);
        QCOMPARE(dos->echoMode(), QLineEdit::Password);
        uno->setText(primera);
        dos->setText(segunda);
        Hijo<QPushButton>(f, "cmdAceptar")->click();

        if (mensaje.isEmpty()) {
            QVERIFY(e.mensajes.Mensajes().empty());
            QVERIFY(!f.isVisible());
            QCOMPARE(f.result(), int(QDialog::Accepted));
            // The new DNI's digest is the file's last entry. Neither the password nor its
            // upper-cased form appears in the bytes.
            QCOMPARE(e.DNIsEnFichero().last(), Digesto("87654321X"));
            QVERIFY(!e.Fichero().contains(primera.toUtf8()));
            QVERIFY(!e.Fichero().contains(primera.toUpper().toUtf8()));
            // Any case of the letters signs in afterwards.
            QVERIFY(ValidaUsuario(*e.sesion, "87654321X", primera.toUpper()));
        } else {
            QCOMPARE(e.mensajes.Mensajes().size(), size_t(1));
            CompruebaMensaje(e.mensajes.Mensajes()[0], mensaje, "Marbel", Icono::Ninguno);
            QVERIFY(f.isVisible());
            // A refused password clears both boxes and leaves the file byte for byte as it was.
            QVERIFY(uno->text().isEmpty());
            QVERIFY(dos->text().isEmpty());
            QCOMPARE(e.Fichero(), antes);
        }
    }

    void crearContrasenaDosVecesDejaUnaEntradaAlFinal()
    {
        Entorno e;
        QVERIFY(CargaUsuarios(*e.sesion, e.RutaUsuarios()));
        for (const QString pwd : {"primera1", "Segunda2"}) {
            frmCreaPwd f(*e.sesion);
            f.strDNI = "12345678Z";
            Hijo<QLineEdit>(f, "txtPwd")->setText(pwd);
            Hijo<QLineEdit>(f, "txtPwd_1")->setText(pwd);
            Hijo<QPushButton>(f, "cmdAceptar")->click();
            QCOMPARE(f.result(), int(QDialog::Accepted));
        }
        // Setting a password twice for 12345678Z leaves one entry for it, now at the end. The
        // starting file listed it before 00000000T.
        QCOMPARE(e.DNIsEnFichero(), (QStringList{Digesto("00000000T"), Digesto("12345678Z")}));

        // A new run reads the file again: the last password signs in, the earlier ones do not.
        ServicioMensajesGuion otros;
        Sesion nueva(e.dir.path(), otros);
        QVERIFY(CargaUsuarios(nueva, e.RutaUsuarios()));
        QVERIFY(ValidaUsuario(nueva, "12345678Z", "SEGUNDA2"));
        QVERIFY(!ValidaUsuario(nueva, "12345678Z", "PRIMERA1"));
        // The password from the original file no longer works either, only the last one set.
        QVERIFY(!ValidaUsuario(nueva, "12345678Z", "SECRETO"));
    }

    void crearContrasenaFueraDeLatin1()
    {
        Entorno e;
        QVERIFY(CargaUsuarios(*e.sesion, e.RutaUsuarios()));
        const QByteArray antes = e.Fichero();
        frmCreaPwd f(*e.sesion);
        f.strDNI = "87654321X";
        f.show();
        auto* uno = Hijo<QLineEdit>(f, "txtPwd");
        auto* dos = Hijo<QLineEdit>(f, "txtPwd_1");
        uno->setText("clave€€");
        dos->setText("clave€€");
        Hijo<QPushButton>(f, "cmdAceptar")->click();
        QCOMPARE(e.mensajes.Mensajes().size(), size_t(1));
        // The message is built from the refused character. Nothing is written.
        CompruebaMensaje(e.mensajes.Mensajes()[0], MensajePwdNoAdmitida("€"), "Marbel", Icono::Ninguno);
        QVERIFY(f.isVisible());
        QVERIFY(uno->text().isEmpty() && dos->text().isEmpty());
        QCOMPARE(e.Fichero(), antes);
    }

    void crearContrasenaConservaLosUsuariosDeOtros()
    {
        // The file was read at sign-in; support added a user while the form was open.
        Entorno e;
        QVERIFY(CargaUsuarios(*e.sesion, e.RutaUsuarios()));
        QFile otro(e.RutaUsuarios());
        QVERIFY(otro.open(QIODevice::WriteOnly));
        // This rewrites the file after the session loaded it, adding 11111111H.
        otro.write(("<Usuarios>" + Entrada("12345678Z", "SECRETO") + Entrada("00000000T", "OTRACLAVE") +
                    Entrada("11111111H", "DEOTRO") + "</Usuarios>")
                       .toUtf8());
        otro.close();
        frmCreaPwd f(*e.sesion);
        f.strDNI = "87654321X";
        Hijo<QLineEdit>(f, "txtPwd")->setText("nuevaclave");
        Hijo<QLineEdit>(f, "txtPwd_1")->setText("nuevaclave");
        Hijo<QPushButton>(f, "cmdAceptar")->click();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // The saved file keeps the entry added after loading, with the new DNI appended after it.
        // The save works from the file on disk, not only from what the session loaded.
        QCOMPARE(e.DNIsEnFichero(), (QStringList{Digesto("12345678Z"), Digesto("00000000T"),
                                                 Digesto("11111111H"), Digesto("87654321X")}));
    }

    void salirDeContrasenaNoCambiaNada()
    {
        Entorno e;
        QVERIFY(CargaUsuarios(*e.sesion, e.RutaUsuarios()));
        const QByteArray antes = e.Fichero();
        frmCreaPwd f(*e.sesion);
        f.strDNI = "12345678Z";
        f.show();
        Hijo<QLineEdit>(f, "txtPwd")->setText("nuevaclave");
        Hijo<QLineEdit>(f, "txtPwd_1")->setText("nuevaclave");
        // Salir rejects the form. The file and the old password are both left unchanged.
        Hijo<QPushButton>(f, "cmdSalir")->click();
        QCOMPARE(f.result(), int(QDialog::Rejected));
        QCOMPARE(e.Fichero(), antes);
        QVERIFY(ValidaUsuario(*e.sesion, "12345678Z", "SECRETO"));
    }
};

MARBEL_TEST_MAIN(TestFormulariosUsuario)
#include "TestFormulariosUsuario.moc"
