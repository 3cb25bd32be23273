// A whole application made with the keyboard alone, as a person who uses no mouse makes it: sign
// in, every page, save (creating the password), and the saved application opened again. Every key
// goes to the control that has the focus; no value is set from here.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include "PlantillasPrueba.h"
#include "GrillaDatos.h"
#include "GuardadoWord.h"
#include "ListaDatos.h"
#include "PaginaCursos.h"
#include "PaginaDatosPersonales.h"
#include "PaginaDocumentos.h"
#include "PaginaResultas.h"
#include "PaginaVacantes.h"
#include "PlazasPrueba.h"
#include "Principal.h"
#include "Solicitudes.h"
#include "TablasCatalogo.h"
#include "TestMain.h"
#include "frmSeleccion.h"
#include "frmSolicitudes.h"
#include "frmUsuario.h"

using namespace marbel;
using namespace marbel::pruebas;
using Respuesta = ServicioMensajes::Respuesta;

namespace {

QWidget* Foco()
{
    return QApplication::focusWidget();
}

// The control that has the focus, the edit part of a list standing for its list.
QWidget* ControlConFoco()
{
    QWidget* w = Foco();
    if (w)
        if (auto* l = qobject_cast<ListaDatos*>(w->parentWidget()); l && l->lineEdit() == w) return l;
    return w;
}

// Keys typed on whatever has the focus; between keys the program reacts, as it does between a
// person's keys.
void Teclea(const QString& texto)
{
    for (QChar c : texto) {
        if (!Foco()) qFatal("No control has the focus to type \"%s\" in", qPrintable(texto));
        QTest::keyClicks(Foco(), QString(c));
        QCoreApplication::processEvents();
    }
}
void Pulsa(Qt::Key tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier)
{
    if (!Foco()) qFatal("No control has the focus for the key %x", int(tecla));
    QTest::keyClick(Foco(), tecla, modificadores);
    QCoreApplication::processEvents();
}

// Tab until `destino` has the focus; false if it never does.
bool TabHasta(QWidget* destino)
{
    QStringList vistos;
    for (int i = 0; i < 80; ++i) {
        if (ControlConFoco() == destino) return true;
        vistos << (ControlConFoco() ? ControlConFoco()->objectName() : QStringLiteral("-"));
        Pulsa(Qt::Key_Tab);
    }
    qWarning() << "Tab pasa por" << vistos.mid(0, 30);
    return ControlConFoco() == destino;
}

// A program folder with the sample catalog of the list pages, templates, an empty user file and
// the program's own saving.
struct Entorno
{
    Entorno() : guardado(prueba.sesion.CarpetaPrograma())
    {
        GeneraPlantillasEn(prueba.sesion.rutas.RutaFicheros);
        QFile usuarios(prueba.sesion.rutas.RutaUsuarios);
        if (usuarios.open(QIODevice::WriteOnly)) usuarios.write("<Usuarios></Usuarios>");
        prueba.sesion.usuario.DNIUsuario.clear();
        prueba.sesion.usuario.UsuarioValidado = false;
    }
    PlazasPrueba prueba;
    GuardadoWord guardado;
};

// Modal forms run as the person uses them: the password is typed twice and Enter accepts it;
// the loading form leaves empty application tables, as the real one does.
MuestraModal Modales(Entorno& e)
{
    return [&e](QDialog& d) {
        if (d.objectName() == QLatin1String("frmCreaPwd")) {
            d.show();
            QApplication::setActiveWindow(&d);
            if (!QTest::qWaitForWindowActive(&d)) return int(QDialog::Rejected);
            Teclea("clave24");
            Pulsa(Qt::Key_Tab);
            Teclea("clave24");
            Pulsa(Qt::Key_Return);
            return d.result();
        }
        if (d.objectName() == QLatin1String("frmProgreso")) {
            Catalogo& c = e.prueba.sesion.cat;
            CreaRsSolicitud(c.rsSolVacantes);
            CreaRsSolicitud(c.rsSolResultas);
            CreaRsCursos(c.rsSolCursos);
            CreaRsDocumentos(c.rsSolDocumentos);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
}

frmSolicitudes* FormularioAbierto()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmSolicitudes*>(w); f && f->isVisible()) return f;
    return nullptr;
}

} // namespace

class TestRecorridoTeclado : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void solicitudEnteraConElTeclado()
    {
        // The keys of a search count as typed in a row, however slow the machine.
        QApplication::setKeyboardInputInterval(60000);
        Entorno e;
        Sesion& sesion = e.prueba.sesion;
        const MuestraModal modales = Modales(e);
        InstalaFormularioSolicitud(sesion, e.guardado, modales);

        // Sign-in: a new user types the NIF; the ninth character moves on to "Aceptar".
        {
            frmUsuario entrada(sesion);
            QVERIFY(entrada.Cargado());
            entrada.show();
            QApplication::setActiveWindow(&entrada);
            QVERIFY(QTest::qWaitForWindowActive(&entrada));
            QCOMPARE(Foco()->objectName(), QString("txtDNI"));
            Teclea("12345678z");
            Pulsa(Qt::Key_Return);
            QVERIFY(!entrada.isVisible());
            QVERIFY(sesion.usuario.UsuarioValidado);
            QCOMPARE(sesion.usuario.DNIUsuario, QString("12345678Z"));
        }

        // No saved application yet: the loading form, then the application form.
        QCOMPARE(CuentaSolicitudes(sesion, sesion.usuario.DNIUsuario), 0);
        QVERIFY(CargaYAbreSolicitud(sesion, modales, nullptr));
        frmSolicitudes* form = FormularioAbierto();
        QVERIFY(form);
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        PaginaDatosPersonales& d = *form->pagDatos;

        // Personal page, in reading order from the first field, which has the focus.
        QCOMPARE(ControlConFoco(), static_cast<QWidget*>(d.txtApellido1));
        Teclea("Garcia");
        Pulsa(Qt::Key_Tab);
        Teclea("Lopez");
        Pulsa(Qt::Key_Tab);
        Teclea("Lucia");
        Pulsa(Qt::Key_Tab);
        QCOMPARE(ControlConFoco(), static_cast<QWidget*>(d.txtFecNacimiento)); // the NIF is locked
        Teclea("3/4/1975");
        Pulsa(Qt::Key_Tab);
        Teclea("950123456");
        Pulsa(Qt::Key_Tab);
        Teclea("Calle Mayor 1");
        Pulsa(Qt::Key_Tab);
        Teclea("Roquetas");
        Pulsa(Qt::Key_Tab);
        QCOMPARE(ControlConFoco(), static_cast<QWidget*>(d.cboProvincia));
        Teclea("alm"); // finds Almería
        Pulsa(Qt::Key_Tab);
        Teclea("04740");
        QVERIFY(TabHasta(d.cboCuerpo));
        Teclea("enf");  // finds Enfermería
        Pulsa(Qt::Key_Return); // picks it: the group follows and the posts of the body are ready
        QCOMPARE(d.cboCuerpo->Valor(), QString("B20000"));
        QCOMPARE(d.cboGrupo->Valor(), QString("B"));
        QVERIFY(TabHasta(d.txtNRP));
        Teclea("NRP123");

        // Courses: Ctrl+Tab, then Enter moves through the fields and accepts on the last one.
        Pulsa(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(form->tabPrincipal->currentIndex(), 1);
        QCOMPARE(ControlConFoco(), static_cast<QWidget*>(form->pagCursos->txtCurso));
        for (const char* valor : {"Urgencias", "20", "2010", "IAAP"}) {
            Teclea(QString::fromLatin1(valor));
            Pulsa(Qt::Key_Return);
        }
        QCOMPARE(Columna(sesion.cat.rsSolCursos, "Curso"), QStringList{"Urgencias"});
        QCOMPARE(ControlConFoco(), static_cast<QWidget*>(form->pagCursos->txtCurso)); // ready for the next

        // Vacantes: the province by name, a post by its code, "Aceptar" with Enter.
        Pulsa(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(form->tabPrincipal->currentIndex(), 2);
        PaginaVacantes& v = *form->pagVacantes;
        QCOMPARE(ControlConFoco(), static_cast<QWidget*>(v.cboProvinciaVacantes));
        Teclea("Alm");
        Pulsa(Qt::Key_Return);
        QCOMPARE(v.cboProvinciaVacantes->Valor(), QString("04"));
        // The focus moved on to the next list, and stays there once leaving the province is handled.
        QCOMPARE(ControlConFoco(), static_cast<QWidget*>(v.cboConsejeriaVacantes));
        QCoreApplication::processEvents();
        QCOMPARE(ControlConFoco(), static_cast<QWidget*>(v.cboConsejeriaVacantes));
        for (const char* codigo : {"41003", "41001"}) {
            QVERIFY(TabHasta(v.txtCodVacante));
            Teclea(QString::fromLatin1(codigo));
            Pulsa(Qt::Key_Tab); // the post is found and "Aceptar" takes the focus
            QCOMPARE(ControlConFoco(), static_cast<QWidget*>(v.cmdAceptarVacante));
            Pulsa(Qt::Key_Return);
        }
        QCOMPARE(Columna(sesion.cat.rsSolVacantes, "CodConvocatoria"), (QStringList{"41003", "41001"}));
        // Delete on the grid removes the selected post, after the question.
        QVERIFY(TabHasta(v.grdVacantes));
        Pulsa(Qt::Key_PageUp); // the first row, selected
        QCOMPARE(v.grdVacantes->NumSeleccionadas(), 1);
        e.prueba.mensajes.Responde(Respuesta::Si);
        Pulsa(Qt::Key_Delete);
        QCOMPARE(e.prueba.mensajes.Textos().last(), QString("¿Desea borrar la fila seleccionada?"));
        QCOMPARE(Columna(sesion.cat.rsSolVacantes, "CodConvocatoria"), QStringList{"41001"});

        // Resultas: the post list found by the post's name, Enter picks it and Enter accepts.
        Pulsa(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(form->tabPrincipal->currentIndex(), 3);
        PaginaResultas& r = *form->pagResultas;
        QVERIFY(TabHasta(r.cboPuestoResultas));
        Teclea("medicina g2");
        QCOMPARE(r.cboPuestoResultas->Valor(), QString("41005"));
        Pulsa(Qt::Key_Return);
        QCOMPARE(ControlConFoco(), static_cast<QWidget*>(r.cmdAceptarResultas));
        Pulsa(Qt::Key_Return);
        QCOMPARE(Columna(sesion.cat.rsSolResultas, "CodConvocatoria"), QStringList{"41005"});

        // Documents.
        Pulsa(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(form->tabPrincipal->currentIndex(), 4);
        QCOMPARE(ControlConFoco(), static_cast<QWidget*>(form->pagDocumentos->txtDoc));
        for (const char* valor : {"Curso de RCP", "3,5", "30/06/2015", "Universidad"}) {
            Teclea(QString::fromLatin1(valor));
            Pulsa(Qt::Key_Return);
        }
        QCOMPARE(Columna(sesion.cat.rsSolDocumentos, "Documento"), QStringList{"Curso de RCP"});

        // Save with Ctrl+S: a new user sets a password first; the status bar tells what was saved.
        const QStringList antes = e.prueba.mensajes.Textos();
        Pulsa(Qt::Key_S, Qt::ControlModifier);
        const QString fichero = "12345678ZB200000B.doc";
        QVERIFY(QFile::exists(sesion.rutas.RutaTemp + fichero));
        QCOMPARE(e.prueba.mensajes.Textos(), antes); // nothing went wrong
        QVERIFY(form->statusBar()->currentMessage().startsWith("Solicitud guardada en "));
        QVERIFY(form->statusBar()->currentMessage().contains(fichero));
        QVERIFY(form->statusBar()->currentMessage().endsWith("10:30:00"));
        QVERIFY(sesion.usuario.UsuarioRegistrado);

        // "Cargar otra solicitud" from the menu with its mnemonic, without saving again.
        e.prueba.mensajes.Responde(Respuesta::No);
        // The window manager gives the window back once the password and progress forms are gone.
        QApplication::setActiveWindow(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QVERIFY(Foco() && form->isAncestorOf(Foco()));
        Pulsa(Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_C);
        QTRY_VERIFY(!FormularioAbierto());
        frmSeleccion* seleccion = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<frmSeleccion*>(w); s && s->isVisible()) seleccion = s;
        QVERIFY(seleccion);
        QApplication::setActiveWindow(seleccion);
        QVERIFY(QTest::qWaitForWindowActive(seleccion));
        // The only application is chosen already: Enter loads it.
        auto* lista = seleccion->findChild<ListaDatos*>("cboSolicitudes");
        QCOMPARE(ControlConFoco(), static_cast<QWidget*>(lista));
        QCOMPARE(lista->Texto(), QString("Enfermería (B20000), grupo B"));
        Pulsa(Qt::Key_Return);

        // Everything typed is back.
        frmSolicitudes* otra = nullptr;
        QTRY_VERIFY((otra = FormularioAbierto()) != nullptr);
        PaginaDatosPersonales& d2 = *otra->pagDatos;
        QCOMPARE(d2.txtApellido1->text(), QString("Garcia"));
        QCOMPARE(d2.txtApellido2->text(), QString("Lopez"));
        QCOMPARE(d2.txtNombre->text(), QString("Lucia"));
        QCOMPARE(d2.txtFecNacimiento->text(), QString("03/04/1975"));
        QCOMPARE(d2.txtTelefono->text(), QString("950123456"));
        QCOMPARE(d2.txtDomicilio->text(), QString("Calle Mayor 1"));
        QCOMPARE(d2.cboProvincia->Texto(), QString("Almería"));
        QCOMPARE(d2.txtCP->text(), QString("04740"));
        QCOMPARE(d2.cboCuerpo->Valor(), QString("B20000"));
        QCOMPARE(d2.txtNRP->text(), QString("NRP123"));
        QCOMPARE(Columna(sesion.cat.rsSolCursos, "Curso"), QStringList{"Urgencias"});
        QCOMPARE(Columna(sesion.cat.rsSolVacantes, "CodConvocatoria"), QStringList{"41001"});
        QCOMPARE(Columna(sesion.cat.rsSolResultas, "CodConvocatoria"), QStringList{"41005"});
        QCOMPARE(Columna(sesion.cat.rsSolDocumentos, "Horas"), QStringList{"3,5"});
        otra->NoPreguntarAlCerrar = true;
        otra->close();
    }
};

MARBEL_TEST_MAIN(TestRecorridoTeclado)
#include "TestRecorridoTeclado.moc"
