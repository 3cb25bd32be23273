#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "FicheroCifrado.h"
#include "PaginasCodigo.h"
#include "Principal.h"
#include "ServicioMensajes.h"
#include "Sesion.h"
#include "TestMain.h"

using namespace marbel;

namespace {

// A program folder with the body catalog, one saved application of 12345678Z and none of
// 00000000T; no usuarios.xml, so nobody needs a password.
struct Entorno
{
    QTemporaryDir dir;
    ServicioMensajesGuion mensajes;
    Sesion sesion{dir.path(), mensajes};
    QStringList modales;  // the forms shown modally, by object name
    QStringList abiertas; // FicheroSolicitud at each AbreSolicitud
    QString dniTecleado;  // what the user types on the sign-in form; "" presses Salir

    explicit Entorno(bool conCuerpos = true, bool conFormulario = true)
    {
        QDir().mkpath(sesion.rutas.RutaTemp);
        if (conCuerpos) {
            QFile f(sesion.rutas.RutaFicheros + "F0004.enc");
            if (f.open(QIODevice::WriteOnly))
                for (const QString l : {"A11001Médicos de Familia", "B20002Enfermería"})
                    f.write(pagina_codigo::AWindows1252(CifraLinea(l)) + "\r\n");
        }
        QFile(sesion.rutas.RutaTemp + "12345678ZA110010A.doc").open(QIODevice::WriteOnly);
        if (conFormulario) sesion.AbreSolicitud = [this](Sesion& s) { abiertas << s.solicitud.FicheroSolicitud; };
    }

    // Plays the user at each modal form: types the DNI on the sign-in form and accepts it (or
    // presses Salir); closes the loading form as if it had finished.
    MuestraModal Usuario()
    {
        return [this](QDialog& d) {
            modales << d.objectName();
            if (d.objectName() == "frmUsuario") {
                if (dniTecleado.isEmpty()) {
                    d.findChild<QPushButton*>("cmdSalir")->click();
                } else {
                    d.findChild<QLineEdit*>("txtDNI")->setText(dniTecleado);
                    d.findChild<QPushButton*>("cmdAceptarDNI")->click();
                }
            } else {
                d.accept();
            }
            return d.result();
        };
    }
};

QList<QWidget*> Visibles()
{
    QList<QWidget*> v;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) v << w;
    return v;
}

} // namespace

class TestPrincipal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recorridos_data()
    {
        QTest::addColumn<QString>("dni");
        QTest::addColumn<bool>("conFormulario");
        QTest::addColumn<QStringList>("modales");
        QTest::addColumn<QStringList>("abiertas");
        QTest::addColumn<bool>("seleccion");
        QTest::newRow("Salir termina sin mas")
            << "" << true << QStringList{"frmUsuario"} << QStringList() << false;
        QTest::newRow("sin solicitudes: carga y solicitud nueva")
            << "00000000T" << true << QStringList{"frmUsuario", "frmProgreso"} << QStringList{QString()}
            << false;
        QTest::newRow("sin formulario de solicitud instalado")
            << "00000000T" << false << QStringList{"frmUsuario", "frmProgreso"} << QStringList() << false;
        QTest::newRow("con solicitudes: seleccion sin esperar")
            << "12345678Z" << true << QStringList{"frmUsuario"} << QStringList() << true;
    }
    void recorridos()
    {
        QFETCH(QString, dni);
        QFETCH(bool, conFormulario);
        QFETCH(QStringList, modales);
        QFETCH(QStringList, abiertas);
        QFETCH(bool, seleccion);
        Entorno e(true, conFormulario);
        e.dniTecleado = dni;
        Main(e.sesion, e.Usuario());

        QVERIFY(e.mensajes.Mensajes().empty());
        QCOMPARE(e.modales, modales);
        QCOMPARE(e.abiertas, abiertas);
        QCOMPARE(e.sesion.usuario.UsuarioValidado, !dni.isEmpty());
        QCOMPARE(e.sesion.usuario.DNIUsuario, dni);
        QVERIFY(e.sesion.cat.rsCuerpos);
        QCOMPARE(e.sesion.cat.rsCuerpos->RecordCount(), 2);

        const QList<QWidget*> visibles = Visibles();
        if (!seleccion) {
            QVERIFY(visibles.isEmpty());
            return;
        }
        // Left open, not modal, listing the user's application with its body's name.
        QCOMPARE(visibles.size(), 1);
        QWidget* f = visibles[0];
        QCOMPARE(f->objectName(), QString("frmSeleccion"));
        QVERIFY(!f->isModal());
        QCOMPARE(e.sesion.tablas.rsSolicitudesUsuario->RecordCount(), 1);
        QCOMPARE(e.sesion.tablas.rsSolicitudesUsuario->TextAt(0, 3), QString("Médicos de Familia"));
        delete f;
    }

    void ficheroDeUsuariosDanadoTermina()
    {
        // Nobody signs in: the program says why and ends without showing a form.
        Entorno e;
        QFile f(e.sesion.rutas.RutaUsuarios);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<Usuarios><Usuario><DNI>");
        f.close();
        e.dniTecleado = "12345678Z";
        Main(e.sesion, e.Usuario());
        QVERIFY(e.modales.isEmpty());
        QVERIFY(!e.sesion.usuario.UsuarioValidado);
        QVERIFY(e.abiertas.isEmpty());
        QVERIFY(Visibles().isEmpty());
        const auto& m = e.mensajes.Mensajes();
        QCOMPARE(m.size(), size_t(1));
        QVERIFY2(m[0].texto.startsWith("El fichero de usuarios está dañado: "), qPrintable(m[0].texto));
        QVERIFY(m[0].texto.endsWith("\n" + e.sesion.rutas.RutaUsuarios));
        QCOMPARE(int(m[0].icono), int(ServicioMensajes::Icono::Critico));
    }

    void sinCatalogoDeCuerposTermina()
    {
        Entorno e(false);
        e.dniTecleado = "00000000T";
        Main(e.sesion, e.Usuario());
        // The reader's own message, then why the program ends; no form is shown.
        const auto& m = e.mensajes.Mensajes();
        QCOMPARE(m.size(), size_t(2));
        QVERIFY(m[0].texto.startsWith("Se ha producido el siguiente error "));
        QVERIFY(m[1].texto.startsWith("Se ha producido el error '"));
        // Both name the catalog file.
        QVERIFY2(m[0].texto.contains("\n" + e.sesion.rutas.RutaFicheros + "F0004.enc"), qPrintable(m[0].texto));
        QVERIFY2(m[1].texto.endsWith("\n" + e.sesion.rutas.RutaFicheros + "F0004.enc"), qPrintable(m[1].texto));
        QCOMPARE(int(m[1].icono), int(ServicioMensajes::Icono::Critico));
        QCOMPARE(m[1].titulo, QString("Marbel"));
        QVERIFY(e.modales.isEmpty());
        QVERIFY(e.abiertas.isEmpty());
        QVERIFY(Visibles().isEmpty());
    }
};

MARBEL_TEST_MAIN(TestPrincipal)
#include "TestPrincipal.moc"
