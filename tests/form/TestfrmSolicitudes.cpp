/*
 * Drives frmSolicitudes end to end with Qt Test. Each slot builds a SolicitudPrueba session,
 * sometimes from a conf.xml text of its own, opens the form on it, acts as a user would, and
 * checks widgets, menu items, session tables and the messages recorded in p.mensajes. Most slots
 * go through Formulario, which holds the session by reference and owns a GuardadoPrueba and the
 * form, so the form is destroyed before the object it saves through. Modal dialogs are answered by
 * a callback, and message-box answers are queued with mensajes.Responde before the action that
 * asks. Saving, printing and opening documents are observed through GuardadoPrueba's fields and
 * the form's AbreDocumento hook.
 */
#include <QAbstractButton>
#include <QAction>
#include <QSet>
#include <QDialog>
#include <QGroupBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QFile>
#include <QUrl>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "GrillaDatos.h"
#include "ListaDatos.h"
#include "PaginaDatosPersonales.h"
#include "PaginaVacantes.h"
#include "Principal.h"
#include "SolicitudPrueba.h"
#include "TestMain.h"
#include "frmSolicitudes.h"

using namespace marbel;
using namespace marbel::pruebas;
using Icono = ServicioMensajes::Icono;
using Botones = ServicioMensajes::Botones;
using Respuesta = ServicioMensajes::Respuesta;

namespace {

// Modal forms (the password form) close at once, as if the user had left them.
int SinEsperar(QDialog&)
{
    // Returns without running the dialog, so every modal the form shows through this callback
    // counts as cancelled at once; usuarioSinContrasenaLaCreaAlGuardar passes its own callback
    // instead, to count the password dialog.
    return QDialog::Rejected;
}

// A new application form as AbreSolicitud leaves it: the signed-in DNI in place and locked.
struct Formulario
{
    // Member order matters here: guardado is declared before form, so it already exists when the
    // form's constructor receives it and is destroyed after the form; prueba is only a reference
    // and must outlive the Formulario.
    explicit Formulario(SolicitudPrueba& p) : prueba(p), form(p.sesion, guardado, SinEsperar)
    {
        // The text is set before the field is disabled, the same state abreSolicitudNueva checks
        // after AbreSolicitud: text equal to DNIUsuario and the field not enabled.
        form.pagDatos->txtDNI->setText(p.sesion.usuario.DNIUsuario);
        form.pagDatos->txtDNI->setEnabled(false);
        // Shown so that isVisible checks on child widgets mean something, since a child of a
        // hidden window never reports itself visible.
        form.show();
    }
    PaginaDatosPersonales& pag() { return *form.pagDatos; }
    // The user picks a body from its list.
    void EligeCuerpo(const QString& codigo)
    {
        pag().cboCuerpo->FijaValor(codigo);
        // Setting the value and then emitting Elegido by hand reproduces a pick, so the form's
        // handler for a chosen body runs as it would after a real choice in the list.
        Q_EMIT pag().cboCuerpo->Elegido();
    }
    QStringList Textos() const { return prueba.mensajes.Textos(); }

    SolicitudPrueba& prueba;
    GuardadoPrueba guardado;
    frmSolicitudes form;
};

} // namespace

class TestfrmSolicitudes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // In each row visibles holds one S or N per tab, in tab order, and clave is the expected
    // ClaveTabs: "DOT_" followed by 1 for S and 0 for N, so "SNSSN" gives "DOT_10110".
    void pestanasSegunConf_data()
    {
        QTest::addColumn<QString>("visibles");
        QTest::addColumn<QString>("clave");
        QTest::newRow("todas") << "SSSSS" << "DOT_11111";
        QTest::newRow("sin cursos ni documentos") << "SNSSN" << "DOT_10110";
        QTest::newRow("solo resultas oculta") << "SSSNS" << "DOT_11101";
    }
    void pestanasSegunConf()
    {
        QFETCH(QString, visibles);
        QFETCH(QString, clave);
        SolicitudPrueba p(ConfXml(visibles));
        Formulario f(p);
        QVERIFY(f.form.Cargado());
        QCOMPARE(p.sesion.solicitud.ClaveTabs, clave);
        // The value comes from the numPlazasPorPag attribute of conf.xml;
        // confSinNodosNoAbreElFormulario removes that same attribute, with the value 35, from the
        // default text.
        QCOMPARE(p.sesion.solicitud.NumPlazasPorPag, 35);
        for (int i = 0; i < 5; ++i) {
            // Hidden tabs are checked too: their captions below must still be complete, so a tab
            // made visible later needs no new caption.
            QCOMPARE(f.form.tabPrincipal->isTabVisible(i), visibles[i] == 'S');
            // The caption of conf.xml, with a letter of its own for Alt.
            QString texto = f.form.tabPrincipal->tabText(i);
            // Exactly one '&' means one Alt letter per caption; removing it must leave "Pestaña
            // i", so only the marker is added to the text taken from conf.xml.
            QVERIFY2(texto.count('&') == 1, qPrintable(texto));
            QCOMPARE(texto.remove('&'), QStringLiteral("Pestaña %1").arg(i));
        }
        QSet<QChar> letras;
        for (int i = 0; i < 5; ++i) {
            const QString texto = f.form.tabPrincipal->tabText(i);
            // The character after '&' is the Alt letter, lowercased so that 'P' and 'p' count as
            // one. With five tabs the set reaches size 5 only if no two tabs share a letter.
            letras.insert(texto.at(texto.indexOf('&') + 1).toLower());
        }
        QCOMPARE(letras.size(), 5);
        QCOMPARE(f.form.findChild<QLabel*>("lblGrid_2")->text(), QStringLiteral("CABECERA 2"));
        QCOMPARE(f.form.findChild<QLabel*>("lblGrid")->text(), QStringLiteral("CABECERA 0"));
        // The expected title is joined by literal concatenation, so MARBEL_VERSION must expand to
        // a string literal for this line to compile.
        QCOMPARE(f.form.windowTitle(), QStringLiteral("Concurso de Prueba " MARBEL_VERSION));
    }

    void estadoInicialDelMenu()
    {
        SolicitudPrueba p;
        // A user without a password: the password-change item must stay hidden, and
        // usuarioSinContrasenaLaCreaAlGuardar shows it appearing once the password is created.
        p.sesion.usuario.UsuarioRegistrado = false;
        Formulario f(p);
        // With no body chosen yet, the items that need a complete application key are off, while
        // leaving and help stay on.
        for (int i : {frmSolicitudes::Imprimir, frmSolicitudes::Guardar, frmSolicitudes::CargarOtra})
            QVERIFY(!f.form.ElementoMenu(i)->isEnabled());
        for (int i : {frmSolicitudes::Salir, frmSolicitudes::Ayuda})
            QVERIFY(f.form.ElementoMenu(i)->isEnabled());
        QVERIFY(!f.form.ElementoMenu(frmSolicitudes::CambiarContrasena)->isVisible());
        // Bodies of group "X" are not offered.
        QCOMPARE(p.sesion.cat.rsCuerpos->RecordCount(), 4);
    }

    // Each row is a conf.xml text lacking one required part, paired with a fragment the error
    // message must contain to name what is missing.
    void confSinNodosNoAbreElFormulario_data()
    {
        QTest::addColumn<QByteArray>("conf");
        QTest::addColumn<QString>("falta");
        QTest::newRow("sin Tab") << ConfXml("SSSSS", false) << "<NombreTab> del elemento <Tab> número 1";
        QByteArray sinAtributo = ConfXml();
        sinAtributo.replace(" numPlazasPorPag=\"35\"", "");
        QTest::newRow("sin numPlazasPorPag") << sinAtributo << "numPlazasPorPag";
        QByteArray sinVisibilidad = ConfXml();
        // lastIndexOf finds the fifth tab's <Visibilidad>; the removed length is that of the whole
        // "<Visibilidad>S</Visibilidad>" element, so this depends on the default text marking the
        // fifth tab visible with S.
        const int quinto = sinVisibilidad.lastIndexOf("<Visibilidad>");
        sinVisibilidad.remove(quinto, QByteArray("<Visibilidad>S</Visibilidad>").size());
        QTest::newRow("sin visibilidad del quinto") << sinVisibilidad << "<Visibilidad> del elemento <Tab> número 5";
        // An unterminated tag cannot be parsed at all, so the message only has to name the file.
        QTest::newRow("no es XML") << QByteArray("<Configuracion") << "conf.xml";
    }
    void confSinNodosNoAbreElFormulario()
    {
        QFETCH(QByteArray, conf);
        QFETCH(QString, falta);
        SolicitudPrueba p(conf);
        GuardadoPrueba guardado;
        // The form is opened through AbreSolicitud, not built directly, so the checks cover a
        // conf.xml that fails before any form exists.
        InstalaFormularioSolicitud(p.sesion, guardado, SinEsperar);
        AbreSolicitud(p.sesion);
        QCOMPARE(p.mensajes.Mensajes().size(), size_t(1));
        const auto& m = p.mensajes.Mensajes().front();
        // The path is compared in its native form, so the message must show it with the platform's
        // own separators.
        QVERIFY2(m.texto.contains(QDir::toNativeSeparators(p.dir.filePath("conf.xml"))), qPrintable(m.texto));
        QVERIFY2(m.texto.contains(falta), qPrintable(m.texto));
        QCOMPARE(m.icono, Icono::Critico);
        // An orderly stop: no form left open, the session's tables released.
        for (QWidget* w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<frmSolicitudes*>(w) || !w->isVisible());
        // A null rsCuerpos is how the tests see that the session's catalogue tables were released.
        QVERIFY(!p.sesion.cat.rsCuerpos);
    }

    void abreSolicitudNueva()
    {
        SolicitudPrueba p;
        GuardadoPrueba guardado;
        InstalaFormularioSolicitud(p.sesion, guardado, SinEsperar);
        AbreSolicitud(p.sesion);
        frmSolicitudes* form = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<frmSolicitudes*>(w); f && f->isVisible()) form = f;
        QVERIFY(form);
        QCOMPARE(form->pagDatos->txtDNI->text(), p.sesion.usuario.DNIUsuario);
        QVERIFY(!form->pagDatos->txtDNI->isEnabled());
        QVERIFY(p.mensajes.Mensajes().empty());
        // Skips the closing question, so close() succeeds with no answer queued; the qWait(0) that
        // follows lets queued events run before the next slot.
        form->NoPreguntarAlCerrar = true;
        QVERIFY(form->close());
        QTest::qWait(0);
    }

    void paginasSinClaveVuelvenALaPrimera()
    {
        SolicitudPrueba p;
        Formulario f(p);
        f.form.tabPrincipal->setCurrentIndex(1);
        // Leaving the first page without DNI, body and group is refused: the index returns to 0
        // and one "Datos incompletos" message explains why.
        QCOMPARE(f.form.tabPrincipal->currentIndex(), 0);
        QCOMPARE(f.Textos(), QStringList{"Compruebe que ha rellenado los datos del formulario"});
        QCOMPARE(p.mensajes.Mensajes().front().titulo, QStringLiteral("Datos incompletos"));

        // With DNI, body and group, every page opens and the menu comes alive.
        f.EligeCuerpo("A11000");
        // Limpia drops the messages recorded so far, so the empty check that follows only sees
        // what the page change produces.
        p.mensajes.Limpia();
        f.form.tabPrincipal->setCurrentIndex(2);
        QCOMPARE(f.form.tabPrincipal->currentIndex(), 2);
        QVERIFY(p.mensajes.Mensajes().empty());
        QVERIFY(f.form.ElementoMenu(frmSolicitudes::Imprimir)->isEnabled());
    }

    void cuerpoDeGrupoBFijaElGrupoYLasPlazas()
    {
        SolicitudPrueba p;
        Formulario f(p);
        // B20000 fixes its group to B and locks it, shows its category, and loads three posts, the
        // same count cuerpoTecleadoYDejadoConTab finds in rsPuestosVacantes.
        f.EligeCuerpo("B20000");
        QCOMPARE(f.pag().cboGrupo->Valor(), QStringLiteral("B"));
        QVERIFY(!f.pag().cboGrupo->isEnabled());
        QCOMPARE(f.pag().lblCat->text(), QStringLiteral("Enfermería"));
        QCOMPARE(f.form.pagVacantes->lblPlazas->text(), QStringLiteral("Códigos Localizados: 3"));
        QVERIFY(p.sesion.tablas.rsPuestosVacantes);
        // The session's current post tables are the same RecordsetPtr objects held by entry 2 of
        // cat.aPlazasCuerpo, so choosing a body points at that entry's tables.
        QCOMPARE(p.sesion.tablas.rsPuestosVacantes, p.sesion.cat.aPlazasCuerpo[2].rsVacantes);
        QCOMPARE(p.sesion.tablas.rsPuestosResultas, p.sesion.cat.aPlazasCuerpo[2].rsResultas);
        // Both post lists, on the Vacantes and Resultas pages, are bound to those tables and not
        // to copies of them.
        QCOMPARE(f.form.pagVacantes->cboPuestoVacante->Tabla(), p.sesion.tablas.rsPuestosVacantes);
        QCOMPARE(f.form.findChild<ListaDatos*>("cboPuestoResultas")->Tabla(), p.sesion.tablas.rsPuestosResultas);
        QVERIFY(f.form.pagVacantes->cboProvinciaVacantes->isEnabled());
        QVERIFY(!f.form.pagVacantes->cboLocalidadVacantes->isEnabled()); // no province chosen yet
        QVERIFY(f.form.ElementoMenu(frmSolicitudes::Guardar)->isEnabled());
        QVERIFY(p.mensajes.Mensajes().empty());
    }

    void cuerpoQueEmpiezaPorXDejaElegirElGrupo()
    {
        SolicitudPrueba p;
        Formulario f(p);
        // A B body first, so the group is set and locked; the X body that follows must then unlock
        // the group and empty it again.
        f.EligeCuerpo("B20000");
        f.EligeCuerpo("X30000");
        QCOMPARE(f.pag().cboGrupo->Texto(), QString());
        QVERIFY(f.pag().cboGrupo->isEnabled());

        // Once its group is picked, the body's posts are there.
        f.pag().cboGrupo->FijaValor("C");
        // Picking group C by hand completes the key for the X body, which loads its two posts
        // without any message.
        Q_EMIT f.pag().cboGrupo->Elegido();
        QCOMPARE(f.form.pagVacantes->lblPlazas->text(), QStringLiteral("Códigos Localizados: 2"));
        QVERIFY(p.mensajes.Mensajes().empty());
    }

    void cuerpoSinPlazasNoEsValido()
    {
        SolicitudPrueba p;
        Formulario f(p);
        // A body with no posts is refused with one "Cuerpo no válido" message, and the session is
        // left with no post tables.
        f.EligeCuerpo("C40000");
        QCOMPARE(p.mensajes.Mensajes().size(), size_t(1));
        QCOMPARE(p.mensajes.Mensajes().front().titulo, QStringLiteral("Cuerpo no válido"));
        QVERIFY(p.mensajes.Mensajes().front().texto.startsWith("Error en la carga de datos."));
        QVERIFY(!p.sesion.tablas.rsPuestosVacantes);
        QVERIFY(!p.sesion.tablas.rsPuestosResultas);
    }

    void grupoNoValido()
    {
        SolicitudPrueba p;
        Formulario f(p);
        f.EligeCuerpo("X30000");
        // FijaTexto puts text into the group list that none of its items has; Elegido must then
        // reject it with a "Grupo Erróneo" message and leave the lists that depend on it disabled.
        f.pag().cboGrupo->FijaTexto("Q");
        Q_EMIT f.pag().cboGrupo->Elegido();
        QCOMPARE(f.Textos(), QStringList{"El grupo seleccionado no es válido"});
        QCOMPARE(p.mensajes.Mensajes().front().titulo, QStringLiteral("Grupo Erróneo"));
        QVERIFY(!p.sesion.tablas.rsPuestosVacantes);
        QVERIFY(!f.form.pagVacantes->cboLocalidadVacantes->isEnabled());
        QVERIFY(!f.form.findChild<ListaDatos*>("cboConsejeriaResultas")->isEnabled());
    }

    void fechas_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("escrito");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<QString>("titulo"); // "" when accepted
        QTest::addColumn<int>("icono");
        // Icons travel as int in the data table and are compared as int; rows that are accepted
        // carry 0, as they record no message.
        const int ninguno = int(Icono::Ninguno), exclamacion = int(Icono::Exclamacion);
        // Accepted dates are rewritten to two-digit day and month with '/' separators, whether
        // typed with '/' or '-'.
        QTest::newRow("con ceros") << "txtFecNacimiento" << "3/4/2001" << "03/04/2001" << "" << 0;
        QTest::newRow("guiones") << "txtFechaIngreso" << "3-4-2001" << "03/04/2001" << "" << 0;
        QTest::newRow("primer día") << "txtFecNacimiento" << "01/01/1900" << "01/01/1900" << "" << 0;
        // The rows hoy and mañana only hold if the session's current day is the one written in
        // hoy: that day is accepted, the next one is not.
        QTest::newRow("hoy") << "txtFecNacimiento" << "12/03/2024" << "12/03/2024" << "" << 0;
        QTest::newRow("vacía") << "txtFecNacimiento" << "" << "" << "" << 0;
        // A day that does not exist is kept as typed, but the two fields report it differently:
        // the birth field with title "Marbel" and no icon, the entry field with "Formato de Fecha
        // erróneo" and an exclamation.
        QTest::newRow("no existe, nacimiento") << "txtFecNacimiento" << "31/02/2001" << "31/02/2001" << "Marbel" << ninguno;
        QTest::newRow("no existe, ingreso") << "txtFechaIngreso" << "31/02/2001" << "31/02/2001"
                                            << "Formato de Fecha erróneo" << exclamacion;
        QTest::newRow("texto") << "txtFechaIngreso" << "ayer" << "ayer" << "Formato de Fecha erróneo" << exclamacion;
        // The date is padded before it is judged, so the field holds the rewritten text even
        // though it is then rejected as later than today.
        QTest::newRow("mañana") << "txtFecNacimiento" << "13/3/2024" << "13/03/2024" << "Formato de Fecha erróneo"
                                << exclamacion;
        QTest::newRow("antes de 1900") << "txtFechaIngreso" << "31/12/1899" << "31/12/1899"
                                       << "Formato de Fecha erróneo" << exclamacion;
    }
    void fechas()
    {
        QFETCH(QString, campo);
        QFETCH(QString, escrito);
        QFETCH(QString, queda);
        QFETCH(QString, titulo);
        QFETCH(int, icono);
        SolicitudPrueba p;
        Formulario f(p);
        // Focus and focus-out events only take effect in the active window, and this slot depends
        // on leaving the field to trigger the check.
        QApplication::setActiveWindow(&f.form);
        auto* fecha = f.form.findChild<QLineEdit*>(campo);
        fecha->setFocus();
        QTest::keyClicks(fecha, escrito);
        // Leaving the field runs the check.
        f.pag().txtNombre->setFocus();
        // QTRY because the check runs as the field loses focus, which may take a few turns of the
        // event loop; the qWait(0) after it lets a queued return of focus happen before the check.
        QTRY_COMPARE(fecha->text(), queda);
        QTest::qWait(0);
        if (titulo.isEmpty()) {
            QVERIFY(p.mensajes.Mensajes().empty());
            QVERIFY(f.pag().txtNombre->hasFocus());
        } else {
            QCOMPARE(f.Textos(), QStringList{"Fecha Errónea"});
            QCOMPARE(p.mensajes.Mensajes().front().titulo, titulo);
            QCOMPARE(int(p.mensajes.Mensajes().front().icono), icono);
            QTRY_VERIFY(fecha->hasFocus()); // back to the field
        }
    }

    void forzosoQuitaLosDatosDelConyuge()
    {
        SolicitudPrueba p;
        Formulario f(p);
        PaginaDatosPersonales& d = f.pag();
        // With the spouse question set to Sí, the spouse's fields are shown and filled so that the
        // forced option has something to clear.
        d.optPetConyugeSi->setChecked(true);
        QVERIFY(d.fraDNIConyuge->isVisible());
        d.txtDNIConyuge->setText("11111111H");
        d.txtConyuNombre->setText("Ana");
        d.optForzoso->setChecked(true);
        // Choosing forced participation turns the spouse question to No, empties the spouse's DNI
        // and hides both spouse frames.
        QVERIFY(d.optPetConyugeNo->isChecked());
        QCOMPARE(d.txtDNIConyuge->text(), QString());
        QVERIFY(!d.fraDNIConyuge->isVisible());
        QVERIFY(!d.fraAcopPetConyu->isVisible());
        // Going back to voluntary does not bring the spouse's frames back; the applicant must
        // answer Sí again.
        d.optVoluntario->setChecked(true);
        QVERIFY(!d.fraDNIConyuge->isVisible());
        QVERIFY(!d.fraAcopPetConyu->isVisible());
    }

    void activoTrasOtrasVaciaLaSituacion()
    {
        SolicitudPrueba p;
        Formulario f(p);
        PaginaDatosPersonales& d = f.pag();
        // The reinstatement frame stays disabled until "Otras" is chosen as the situation.
        QVERIFY(!d.fraReingreso->isEnabled());
        d.optOtras->setChecked(true);
        QVERIFY(d.fraReingreso->isEnabled());
        QVERIFY(d.cboSituaciones->isVisible());
        QVERIFY(d.txtFechaSit->isVisible());
        d.cboSituaciones->FijaValor("01");
        Q_EMIT d.cboSituaciones->Elegido();
        // Situation 01 fills txtSitAdm with its description and keeps the field hidden, as the
        // text comes from the list.
        QCOMPARE(d.txtSitAdm->text(), QStringLiteral("Excedencia voluntaria"));
        QVERIFY(!d.txtSitAdm->isVisible());
        d.cboSituaciones->FijaValor("08"); // "Otra": typed by the applicant
        Q_EMIT d.cboSituaciones->Elegido();
        // Situation 08 shows the field and empties it, so the previous description is not left
        // behind for the applicant to edit.
        QVERIFY(d.txtSitAdm->isVisible());
        QCOMPARE(d.txtSitAdm->text(), QString());
        d.txtSitAdm->setText("Comisión de servicios");
        d.txtFechaSit->setText("01/02/2020");
        d.optReingesoSi->setChecked(true);

        // Returning to Activo undoes every situation field: list value, typed text and date
        // emptied, all three hidden, reinstatement reset to No and its frame disabled.
        d.optActivo->setChecked(true);
        QCOMPARE(d.cboSituaciones->Valor(), QString());
        QCOMPARE(d.txtSitAdm->text(), QString());
        QCOMPARE(d.txtFechaSit->text(), QString());
        QVERIFY(!d.cboSituaciones->isVisible());
        QVERIFY(!d.txtSitAdm->isVisible());
        QVERIFY(!d.txtFechaSit->isVisible());
        QVERIFY(d.optReingresoNo->isChecked());
        QVERIFY(!d.fraReingreso->isEnabled());
    }

    void destinoServicioYDiscapacidad()
    {
        SolicitudPrueba p;
        Formulario f(p);
        PaginaDatosPersonales& d = f.pag();
        // Frame3 stays hidden until OptSi is chosen, which also shows Frame7 and fraDefTemp.
        QVERIFY(!d.Frame3->isVisible());
        d.OptSi->setChecked(true);
        for (QWidget* w : {static_cast<QWidget*>(d.Frame3), static_cast<QWidget*>(d.Frame7),
                           static_cast<QWidget*>(d.fraDefTemp)})
            QVERIFY(w->isVisible());
        d.optDefinitivo->setChecked(true);
        QVERIFY(d.txtFecPosesion->isVisible());
        d.txtFecPosesion->setText("01/01/2010");
        // Switching from definitive to temporary hides the possession date and empties it, so no
        // stale date is saved.
        d.optTemporal->setChecked(true);
        QVERIFY(!d.txtFecPosesion->isVisible());
        QCOMPARE(d.txtFecPosesion->text(), QString());
        d.optSSOtros->setChecked(true);
        QVERIFY(d.txtSS->isVisible());
        d.txtSS->setText("SERMAS");
        d.txtPuesto->setText("Centro");
        // Answering No empties the service and post texts typed earlier and hides their frame
        // again.
        d.OptNo->setChecked(true);
        QCOMPARE(d.txtSS->text(), QString());
        QCOMPARE(d.txtPuesto->text(), QString());
        QVERIFY(!d.Frame3->isVisible());

        d.optDiscSi->setChecked(true);
        QVERIFY(d.txtTipoDisc->isVisible() && d.lblAdap->isVisible());
        d.txtTipoDisc->setText("Motora");
        // Answering No to disability hides the type and the adaptations label and empties the type
        // typed earlier.
        d.optDiscNo->setChecked(true);
        QVERIFY(!d.txtTipoDisc->isVisible() && !d.lblAdap->isVisible());
        QCOMPARE(d.txtTipoDisc->text(), QString());
    }

    void cascadasDeDestinoYPreferencia()
    {
        SolicitudPrueba p;
        Formulario f(p);
        PaginaDatosPersonales& d = f.pag();
        d.cboProvinciasReg->FijaValor("18");
        Q_EMIT d.cboProvinciasReg->Elegido();
        // A province choice on the personal page filters rsAreas2 and rsLocalidadesClon, leaving
        // one row in each for province 18.
        QCOMPARE(p.sesion.cat.rsAreas2->RecordCount(), 1);
        QCOMPARE(p.sesion.cat.rsLocalidadesClon->RecordCount(), 1);
        d.cboProvinciasReg->FijaValor("04");
        Q_EMIT d.cboProvinciasReg->Elegido();
        d.cboAreaReg->FijaValor("01");
        // The area then filters rsZonas2; the list's item count equals the filtered record count,
        // here 2.
        Q_EMIT d.cboAreaReg->Elegido();
        // The zones of area 01, and only those.
        QCOMPARE(p.sesion.cat.rsZonas2->RecordCount(), 2);
        QCOMPARE(d.cboZBSReg->count(), 2);

        d.cboPrefArea->FijaValor("05");
        Q_EMIT d.cboPrefArea->Elegido();
        QCOMPARE(p.sesion.cat.rsLocalidades->RecordCount(), 1); // Granada's localities
        QCOMPARE(d.cboPrefProvincia->Tabla()->RecordCount(), 1); // area 05's zones
        // Its own cursor: the Vacantes page's zones and areas are not touched, and the reverse.
        QCOMPARE(p.sesion.cat.rsZonas->RecordCount(), 4);
        // The shared area table is filtered by hand; cboPrefArea's own table still holds its three
        // rows afterwards.
        p.sesion.cat.rsAreas->SetFilter("CodProvincia='04'");
        QCOMPARE(d.cboPrefArea->Tabla()->RecordCount(), 3);
        d.cboPrefProvincia->FijaValor("04");
        // cboPrefProvincia lists zones despite its name: value 04 shows a zone's text.
        QCOMPARE(d.cboPrefProvincia->Texto(), QStringLiteral("Granada Norte"));
        // A value still offered after a new area is emptied.
        d.cboPrefArea->FijaValor("05");
        Q_EMIT d.cboPrefArea->Elegido();
        // Choosing an area again, even the same one, refills the zone list and empties the zone
        // that had been chosen.
        QCOMPARE(d.cboPrefProvincia->Valor(), QString());
    }

    // The lists of items only never hold a typed text: typing finds an item of the list (by its
    // name or its code) and chooses it; what finds none changes nothing.
    void listasSinEscritura_data()
    {
        QTest::addColumn<QString>("lista");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("valor");
        QTest::newRow("cuerpo por nombre") << "cboCuerpo" << "Enf" << "Enfermería" << "B20000";
        // Typing the start of a code finds its item just as typing the start of its name does.
        QTest::newRow("cuerpo por codigo") << "cboCuerpo" << "A1" << "Médicos de Familia" << "A11000";
        QTest::newRow("cuerpo, nada") << "cboCuerpo" << "qwz" << "" << "";
        QTest::newRow("provincia por nombre") << "cboProvincia" << "gra" << "Granada" << "18";
        // Accents are ignored when matching: the typed text has none, yet the accented name is
        // found.
        QTest::newRow("provincia sin acento") << "cboProvincia" << "almeria" << "Almería" << "04";
        QTest::newRow("provincia por codigo") << "cboProvincia" << "18" << "Granada" << "18";
        QTest::newRow("grupo") << "cboGrupo" << "c" << "C" << "C";
    }
    void listasSinEscritura()
    {
        QFETCH(QString, lista);
        QFETCH(QString, tecleado);
        QFETCH(QString, texto);
        QFETCH(QString, valor);
        // The interval is saved so it can be put back at the end of the slot; the 60000 ms that
        // follows keeps the clicks inside one search string.
        const int intervalo = QApplication::keyboardInputInterval();
        QApplication::setKeyboardInputInterval(60000); // the keys count as typed in a row
        SolicitudPrueba p;
        Formulario f(p);
        QApplication::setActiveWindow(&f.form);
        auto* l = f.form.findChild<ListaDatos*>(lista);
        l->setFocus();
        QTest::keyClicks(l, tecleado);
        QCOMPARE(l->Texto(), texto);
        QCOMPARE(l->Valor(), valor);
        // Backspace has no typed text to remove in these lists, so the chosen item stays.
        QTest::keyClick(l, Qt::Key_Backspace);
        QCOMPARE(l->Texto(), texto);
        QTest::keyClicks(f.pag().txtCP, "18a0b1");
        // The postal code field keeps only digits: "18a0b1" becomes "1801".
        QCOMPARE(f.pag().txtCP->text(), QStringLiteral("1801"));
        QApplication::setKeyboardInputInterval(intervalo);
    }

    // A body found by typing counts as picked when the list is left with Tab, as with Enter: the
    // group follows and the post lists are ready for the Vacantes and Resultas pages.
    void cuerpoTecleadoYDejadoConTab_data()
    {
        QTest::addColumn<bool>("conIntro");
        QTest::newRow("Tab") << false;
        QTest::newRow("Intro") << true;
    }
    void cuerpoTecleadoYDejadoConTab()
    {
        QFETCH(bool, conIntro);
        const int intervalo = QApplication::keyboardInputInterval();
        QApplication::setKeyboardInputInterval(60000);
        SolicitudPrueba p;
        Formulario f(p);
        QApplication::setActiveWindow(&f.form);
        // Tab and Enter are handled as focus changes, which need the window to be really active
        // before the keys are sent.
        QVERIFY(QTest::qWaitForWindowActive(&f.form));
        ListaDatos* cuerpo = f.pag().cboCuerpo;
        cuerpo->setFocus();
        QTest::keyClicks(cuerpo, "enf");
        // Finding the body by typing does not count as a pick yet: no post table exists until the
        // list is left.
        QVERIFY(!p.sesion.tablas.rsPuestosVacantes);
        QTest::keyClick(cuerpo, conIntro ? Qt::Key_Return : Qt::Key_Tab);
        // QTRY because the pick made on leaving the list may finish a few turns of the event loop
        // after the key.
        QTRY_VERIFY(p.sesion.tablas.rsPuestosVacantes != nullptr);
        QCOMPARE(p.sesion.tablas.rsPuestosVacantes->RecordCount(), 3);
        QVERIFY(p.sesion.tablas.rsPuestosResultas);
        QCOMPARE(f.pag().cboGrupo->Valor(), QString("B"));
        QVERIFY(!f.pag().cboGrupo->isEnabled());
        // One step on, not two.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.pag().txtNRP));
        QApplication::setKeyboardInputInterval(intervalo);
    }

    // The open lists of the personal page head their columns with words, never a field's name.
    void cabecerasEnPalabras()
    {
        SolicitudPrueba p;
        Formulario f(p);
        QApplication::setActiveWindow(&f.form);
        // OptSi and optOtras make the lists inside their frames visible, so they are counted and
        // checked too.
        f.pag().OptSi->setChecked(true);
        f.pag().optOtras->setChecked(true);
        // Matches field-like headers: "Cod" followed by an uppercase ASCII letter, or exactly
        // Area, Zona, Situacion or DescCuerpo. "CodProvincia" matches; "Código" does not, since ó
        // is outside [A-Z].
        const QRegularExpression nombreDeCampo(QStringLiteral("^Cod[A-Z]|^(Area|Zona|Situacion|DescCuerpo)$"));
        int listas = 0;
        for (ListaDatos* l : f.pag().findChildren<ListaDatos*>()) {
            if (!l->isVisible()) continue;
            ++listas;
            // The popup is opened so the table view is in its shown state; only columns the view
            // does not hide are collected.
            l->showPopup();
            const auto* vista = qobject_cast<QTableView*>(l->view());
            QVERIFY(vista);
            QStringList vistas;
            for (int c = 0; c < l->model()->columnCount(); ++c)
                if (!vista->isColumnHidden(c)) vistas << l->model()->headerData(c, Qt::Horizontal).toString();
            l->hidePopup();
            QVERIFY2(!vistas.isEmpty(), qPrintable(l->objectName()));
            for (const QString& t : vistas)
                QVERIFY2(!nombreDeCampo.match(t).hasMatch() || l == f.pag().cboSituaciones,
                         qPrintable(l->objectName() + ": " + t));
        }
        // At least eleven visible lists must be found, so the check cannot pass by finding none.
        QVERIFY(listas >= 11);
    }

    // With the keyboard alone: the form opens in the first field, Tab and Shift+Tab go through
    // the same controls in opposite orders with no hidden stop, and every one of them has a name
    // a screen reader can say.
    void recorridoConTabulador_data()
    {
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("primero");
        QTest::newRow("datos personales") << 0 << "txtApellido1";
        QTest::newRow("cursos") << 1 << "txtCurso";
        QTest::newRow("vacantes") << 2 << "cboProvinciaVacantes";
        QTest::newRow("resultas") << 3 << "cboProvinciaResultas";
        QTest::newRow("documentos") << 4 << "txtDoc";
    }
    void recorridoConTabulador()
    {
        QFETCH(int, pagina);
        QFETCH(QString, primero);
        SolicitudPrueba p;
        Formulario f(p);
        QApplication::setActiveWindow(&f.form);
        QVERIFY(QTest::qWaitForWindowActive(&f.form));
        // On opening, focus must already be in the first surname field, with no click needed.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.pag().txtApellido1));
        f.pag().optPetConyugeSi->setChecked(true); // the spouse's fields show
        // The spouse question set to Sí and a body chosen, because
        // paginasSinClaveVuelvenALaPrimera shows that pages other than the first refuse to open
        // without a body.
        f.EligeCuerpo("A11000");
        f.pag().txtApellido1->setFocus();
        // The page is reached with Ctrl+Tab, which leaves the focus in its first field.
        for (int i = 0; i < pagina; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(f.form.tabPrincipal->currentIndex(), pagina);
        QWidget* inicio = QApplication::focusWidget();
        QVERIFY(inicio);
        QCOMPARE(inicio->objectName(), primero);

        const auto nombre = [](QWidget* w) {
            // The edit part of a list stands for the list.
            if (auto* l = qobject_cast<ListaDatos*>(w->parentWidget()); l && l->lineEdit() == w) w = l;
            // Widgets without an object name are named by class, such as the tab bar, which
            // findChild by name then does not find.
            return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        };
        QStringList adelante;
        for (int i = 0; i < 120; ++i) {
            QWidget* w = QApplication::focusWidget();
            // The walk stops when focus comes back to where it started; the cap of 120 stops a
            // cycle that never returns, and reaching the cap fails the next check.
            if (i > 0 && w == inicio) break;
            adelante << nombre(w);
            QTest::keyClick(w, Qt::Key_Tab);
        }
        QVERIFY2(adelante.size() < 120, "Tab never comes back to where it started");
        QStringList atras;
        for (int i = 0; i < 120; ++i) {
            QWidget* w = QApplication::focusWidget();
            if (i > 0 && w == inicio) break;
            atras << nombre(w);
            QTest::keyClick(w, Qt::Key_Backtab, Qt::ShiftModifier);
        }
        // The backward list starts with inicio and then visits the rest in reverse, so reversing
        // all but its first entry lines it up with the forward list: forward a,b,c gives backward
        // a,c,b, which becomes a,b,c.
        std::reverse(atras.begin() + 1, atras.end());
        QCOMPARE(atras, adelante);
        // Every stop is a control that shows on the page, with a name.
        QVERIFY(adelante.contains(primero));
        for (const QString& n : adelante) {
            auto* w = f.form.findChild<QWidget*>(n);
            if (!w) continue; // the tab bar
            QVERIFY2(w->isVisible(), qPrintable(n));
            // Buttons without an accessible name fall back to their own text, which is what a
            // screen reader reads for them.
            const QString accesible = w->accessibleName().isEmpty() && qobject_cast<QAbstractButton*>(w)
                                          ? qobject_cast<QAbstractButton*>(w)->text()
                                          : w->accessibleName();
            QVERIFY2(!accesible.isEmpty(), qPrintable(n));
        }
        if (pagina == 0) {
            QVERIFY(adelante.contains("optPetConyugeSi") || adelante.contains("optPetConyugeNo"));
            // The scroll area that holds the page must never take a Tab stop of its own.
            QVERIFY(!adelante.contains("desplazaDatos"));
            QCOMPARE(f.pag().optPetConyugeSi->accessibleName(),
                     QStringLiteral("Condiciona su solicitud por convivencia familiar: Sí"));
            QCOMPARE(f.pag().txtCP->accessibleName(), QStringLiteral("Cº Postal"));
        }
        // Ctrl+PgUp goes back one page, Ctrl+PgDn on again.
        if (pagina > 0) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
            QCOMPARE(f.form.tabPrincipal->currentIndex(), pagina - 1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
            QCOMPARE(f.form.tabPrincipal->currentIndex(), pagina);
        }
    }

    // Labels carry a letter for Alt, each once on its page, and Alt with it reaches the field.
    void atajosDeLasEtiquetas()
    {
        SolicitudPrueba p;
        Formulario f(p);
        QApplication::setActiveWindow(&f.form);
        QVERIFY(QTest::qWaitForWindowActive(&f.form));
        QSet<QChar> letras;
        int conAtajo = 0;
        for (QLabel* l : f.pag().findChildren<QLabel*>()) {
            // Only labels with a buddy and an '&' count; the letter after '&', lowercased, must be
            // unique among those labels on the page.
            if (!l->buddy()) continue;
            const int i = l->text().indexOf('&');
            if (i < 0) continue;
            ++conAtajo;
            const QChar letra = l->text().at(i + 1).toLower();
            QVERIFY2(!letras.contains(letra), qPrintable(l->text()));
            letras.insert(letra);
        }
        // At least fifteen labels must carry a letter, so a page that lost its markers fails here.
        QVERIFY(conAtajo >= 15);
        auto* etiqueta = [&]() -> QLabel* {
            for (QLabel* l : f.pag().findChildren<QLabel*>())
                if (l->buddy() == f.pag().txtDomicilio) return l;
            return nullptr;
        }();
        QVERIFY(etiqueta);
        const int i = etiqueta->text().indexOf('&');
        QVERIFY(i >= 0);
        const QChar letra = etiqueta->text().at(i + 1).toLower();
        // Alt with the label's letter is sent to the form, not to the field, which is how a user
        // reaches a field from anywhere in the window.
        QTest::keyClick(&f.form, letra.toLatin1(), Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(f.pag().txtDomicilio));
        // The menu's items have theirs too.
        for (int indice : {frmSolicitudes::Imprimir, frmSolicitudes::Guardar, frmSolicitudes::CargarOtra,
                           frmSolicitudes::Salir, frmSolicitudes::Ayuda, frmSolicitudes::CambiarContrasena})
            QVERIFY(f.form.ElementoMenu(indice)->text().contains('&'));
    }

    void ordenDeTabulacionDeLectura()
    {
        SolicitudPrueba p;
        Formulario f(p);
        // Checking optDiscSi makes the type and adaptations fields visible, so they appear in the
        // expected order.
        f.pag().optDiscSi->setChecked(true);
        QStringList orden;
        QWidget* w = f.pag().txtApellido1;
        // Follows the focus chain from the first surname for up to 40 widgets, keeping only those
        // that are enabled, visible in the form and focusable, and skipping each ListaDatos' inner
        // edit line, until sixteen names are gathered.
        for (int i = 0; i < 40 && orden.size() < 16; ++i, w = w->nextInFocusChain()) {
            if (!w->isEnabled() || !w->isVisibleTo(&f.form) || w->focusPolicy() == Qt::NoFocus) continue;
            if (qobject_cast<QLineEdit*>(w) && qobject_cast<ListaDatos*>(w->parent())) continue;
            orden << w->objectName();
        }
        QCOMPARE(orden, (QStringList{"txtApellido1", "txtApellido2", "txtNombre", "txtFecNacimiento", "txtTelefono",
                                     "txtDomicilio", "txtLocalidad", "cboProvincia", "txtCP", "optDiscNo", "optDiscSi",
                                     "txtTipoDisc", "txtAdaptaciones", "cboCuerpo", "cboGrupo", "txtNRP"}));
    }

    void reglasDelDNI()
    {
        SolicitudPrueba p;
        Formulario f(p);
        QApplication::setActiveWindow(&f.form);
        PaginaDatosPersonales& d = f.pag();
        // A spouse's DNI that fails its check keeps the focus.
        d.optPetConyugeSi->setChecked(true);
        d.txtDNIConyuge->setFocus();
        QTest::keyClicks(d.txtDNIConyuge, "1.234,5678A");
        // Dots and commas are dropped as they are typed: "1.234,5678A" becomes "12345678A".
        QCOMPARE(d.txtDNIConyuge->text(), QStringLiteral("12345678A"));
        d.txtNombre->setFocus();
        // The nine characters pass the length rule but are still refused with "DNI no válido" when
        // the field is left.
        QTRY_COMPARE(f.Textos(), QStringList{"DNI no válido"});
        QTRY_VERIFY(d.txtDNIConyuge->hasFocus());
        d.txtDNIConyuge->clear();
        d.txtNombre->setFocus();
        QTest::qWait(0);
        // Still only the earlier message: an empty spouse DNI passes without one.
        QCOMPARE(p.mensajes.Mensajes().size(), size_t(1)); // an empty one is accepted

        // Where the applicant's own DNI can be edited, a wrong one is emptied and locks the menu.
        f.EligeCuerpo("A11000");
        QVERIFY(f.form.ElementoMenu(frmSolicitudes::Guardar)->isEnabled());
        // Enabled by hand, since Formulario locks the signed-in DNI.
        d.txtDNI->setEnabled(true);
        d.txtDNI->clear();
        d.txtDNI->setFocus();
        QTest::keyClicks(d.txtDNI, "12-345.678");
        QCOMPARE(d.txtDNI->text(), QStringLiteral("12345678"));
        d.txtNombre->setFocus();
        // Eight digits with no letter are refused by emptying the field, which also turns off
        // saving and printing.
        QTRY_COMPARE(d.txtDNI->text(), QString());
        QVERIFY(!f.form.ElementoMenu(frmSolicitudes::Guardar)->isEnabled());
        QVERIFY(!f.form.ElementoMenu(frmSolicitudes::Imprimir)->isEnabled());
        // Nine characters move on by themselves.
        QTest::keyClicks(d.txtDNI, "12345678Z");
        // Typing the ninth character moves focus on without Tab.
        QTRY_VERIFY(!d.txtDNI->hasFocus());
    }

    void cierre_data()
    {
        QTest::addColumn<int>("respuesta");
        QTest::addColumn<bool>("cierra");
        QTest::addColumn<int>("guardados");
        // Each answer to the closing question: Sí saves once and closes, No closes without saving,
        // Cancelar keeps the form.
        QTest::newRow("Sí guarda y cierra") << int(Respuesta::Si) << true << 1;
        QTest::newRow("No cierra sin guardar") << int(Respuesta::No) << true << 0;
        QTest::newRow("Cancelar sigue abierto") << int(Respuesta::Cancelar) << false << 0;
    }
    void cierre()
    {
        QFETCH(int, respuesta);
        QFETCH(bool, cierra);
        QFETCH(int, guardados);
        SolicitudPrueba p;
        Formulario f(p);
        f.EligeCuerpo("A11000");
        f.pag().txtNombre->setText("Lucía");
        // Captured before closing, since a successful close releases the session tables, and the
        // saved record must carry this same table.
        const RecordsetPtr vacantes = p.sesion.cat.rsSolVacantes;
        p.mensajes.Limpia();
        // Responde queues the answer the next message box will receive.
        p.mensajes.Responde(Respuesta(respuesta));
        QCOMPARE(f.form.close(), cierra);
        const auto& m = p.mensajes.Mensajes().front();
        QCOMPARE(m.texto, QStringLiteral("La aplicación se cerrará, ¿desea guardar los cambios?"));
        QCOMPARE(m.titulo, QStringLiteral("Solicitud"));
        QCOMPARE(m.botones, Botones::SiNoCancelar);
        QCOMPARE(int(f.guardado.registros.size()), guardados);
        // The session's tables go with the form, and only then.
        QCOMPARE(!p.sesion.cat.rsCuerpos, cierra);
        if (guardados) {
            const ParametrosGuardado& g = f.guardado.llamadas.front();
            // The file name begins with the signed-in DNI and carries the chosen body's code.
            QCOMPARE(g.fichero, QStringLiteral("12345678ZA110000A.doc"));
            QVERIFY(!g.imprimir && !g.borrador);
            QCOMPARE(g.versionWord, QStringLiteral("16"));
            QCOMPARE(f.guardado.accion, QStringLiteral("Guardando Datos ..."));
            const RegistroSolicitud& r = f.guardado.registros.front();
            QCOMPARE(r.Clave("NOMBRE")->texto, QStringLiteral("Lucía"));
            QCOMPARE(r.Clave("CUERPOOESCALA")->valor, QStringLiteral("A11000"));
            QCOMPARE(r.rsSolVacantes, vacantes);
        }
    }

    void cierreConClaveIncompletaOGuardadoFallidoSigueAbierto()
    {
        SolicitudPrueba p;
        Formulario f(p);
        f.EligeCuerpo("A11000");
        // Sí to the spouse question with no spouse DNI makes the application key incomplete, so
        // saving on close is refused.
        f.pag().optPetConyugeSi->setChecked(true);
        p.mensajes.Limpia();
        p.mensajes.Responde(Respuesta::Si);
        QVERIFY(!f.form.close());
        // The first message is the closing question; the second explains why nothing was saved.
        QCOMPARE(f.Textos().value(1), QStringLiteral("El DNI de su cónyuge no es válido"));
        QVERIFY(f.guardado.registros.empty());

        f.pag().optPetConyugeNo->setChecked(true);
        // The next save fails with this message, so the form must stay open and keep its tables.
        f.guardado.respuesta = {false, false, "No se ha podido guardar el fichero"};
        p.mensajes.Limpia();
        p.mensajes.Responde(Respuesta::Si);
        QVERIFY(!f.form.close());
        QVERIFY(f.Textos().contains("No se ha podido guardar el fichero"));
        QVERIFY(p.sesion.cat.rsCuerpos);
    }

    void solicitudExistenteCierraSinPreguntar()
    {
        SolicitudPrueba p;
        // A saved file exists under the name the chosen DNI and body would produce.
        p.CreaSolicitudGuardada("12345678ZA110000A.doc");
        Formulario f(p);
        // Sí answers the "Solicitud Existente" question, which closes the form without saving and
        // releases the tables.
        p.mensajes.Responde(Respuesta::Si);
        f.EligeCuerpo("A11000");
        QCOMPARE(p.mensajes.Mensajes().size(), size_t(1));
        QCOMPARE(p.mensajes.Mensajes().front().titulo, QStringLiteral("Solicitud Existente"));
        QCOMPARE(p.mensajes.Mensajes().front().icono, Icono::Critico);
        QVERIFY(!f.form.isVisible());
        QVERIFY(f.guardado.registros.empty());
        QVERIFY(!p.sesion.cat.rsCuerpos);
        // The post lists were never selected for the existing application.
        QVERIFY(!p.sesion.tablas.rsPuestosVacantes);
    }

    void solicitudExistenteNoVaciaCuerpoYGrupo()
    {
        SolicitudPrueba p;
        p.CreaSolicitudGuardada("12345678ZA110000A.doc");
        Formulario f(p);
        // No keeps the form open but empties body and group, so the existing file cannot be
        // overwritten with that key.
        p.mensajes.Responde(Respuesta::No);
        f.EligeCuerpo("A11000");
        QVERIFY(f.form.isVisible());
        QCOMPARE(f.pag().cboCuerpo->Valor(), QString());
        QCOMPARE(f.pag().cboGrupo->Valor(), QString());
        QVERIFY(f.form.SalirSinGuardar == false);
    }

    void imprimir_data()
    {
        QTest::addColumn<bool>("conPlaza");
        QTest::addColumn<int>("borrador"); // answer to the draft question, -1 when not asked
        QTest::addColumn<QString>("aviso");
        QTest::newRow("sin plazas, no") << false << int(Respuesta::No) << "No hay ninguna plaza seleccionada";
        QTest::newRow("sin plazas, borrador") << false << int(Respuesta::Si) << "No hay ninguna plaza seleccionada";
        QTest::newRow("completa") << true << -1 << "";
    }
    void imprimir()
    {
        QFETCH(bool, conPlaza);
        QFETCH(int, borrador);
        QFETCH(QString, aviso);
        SolicitudPrueba p;
        Formulario f(p);
        f.EligeCuerpo("B20000");
        f.pag().txtNombre->setText("Lucía");
        f.pag().txtApellido1->setText("Peña");
        f.pag().txtFecNacimiento->setText("03/04/2001");
        // Fila adds a row to rsSolResultas, so the application has a chosen post.
        if (conPlaza) Fila(p.sesion.cat.rsSolResultas, {"0", "1", "B1000"});
        p.mensajes.Limpia();
        // Two answers in order: Aceptar for the missing-data warning, then the row's answer to the
        // draft question.
        if (borrador >= 0) {
            p.mensajes.Responde(Respuesta::Aceptar); // the missing data
            p.mensajes.Responde(Respuesta(borrador));
        }
        f.form.EjecutaMenu(frmSolicitudes::Imprimir);
        if (!aviso.isEmpty()) {
            QCOMPARE(f.Textos().value(0), aviso);
            QCOMPARE(p.mensajes.Mensajes()[0].titulo, QStringLiteral("Validación"));
            QCOMPARE(p.mensajes.Mensajes()[1].titulo, QStringLiteral("Copia Borrador"));
        }
        // Printing happens when nothing was asked, or when the draft copy was accepted.
        const bool imprime = borrador == -1 || borrador == int(Respuesta::Si);
        QCOMPARE(f.guardado.llamadas.size(), size_t(imprime ? 1 : 0));
        if (imprime) {
            QVERIFY(f.guardado.llamadas.front().imprimir);
            QCOMPARE(f.guardado.llamadas.front().borrador, borrador == int(Respuesta::Si));
            // Saved: the key can no longer change.
            QVERIFY(!f.pag().cboCuerpo->isEnabled());
        }
        if (borrador == -1) {
            // The barcode string is built from the entered data; the birth date is turned into
            // year, month and day digits, so "03/04/2001" appears as "20010403".
            QVERIFY(p.sesion.solicitud.CadenaCodBarras.startsWith("N|Peña||Lucía|12345678Z|20010403||N|"));
            QCOMPARE(f.guardado.llamadas.front().cadenaCodBarras, p.sesion.solicitud.CadenaCodBarras);
        }
    }

    void impresionAbiertaImpideCerrarHastaElTemporizador()
    {
        SolicitudPrueba p;
        Formulario f(p);
        f.EligeCuerpo("B20000");
        f.guardado.respuesta = {true, true, {}};
        // impresionAbierta marks the printed document as still open, which makes the form wait
        // before closing it.
        f.guardado.impresionAbierta = true;
        f.form.GuardarSolicitud(true, true);
        QVERIFY(f.Textos().last().startsWith("IMPORTANTE: Espere unos momentos"));
        QVERIFY(f.form.Timer1->isActive());
        // The timer runs for ten seconds, and during that time saving is turned off.
        QCOMPARE(f.form.Timer1->interval(), 10000);
        QVERIFY(!f.form.ElementoMenu(frmSolicitudes::Guardar)->isEnabled());
        p.mensajes.Limpia();
        QVERIFY(!f.form.close());
        // Closing is refused while the timer runs, without showing any message.
        QVERIFY(p.mensajes.Mensajes().empty()); // refused silently
        // Setting the interval to 1 brings the tick almost at once.
        f.form.Timer1->setInterval(1); // the tick, without the ten seconds
        QTRY_VERIFY(!f.form.Timer1->isActive());
        // The timer's tick closes the document once, stops the timer and turns saving back on.
        QCOMPARE(f.guardado.cierres, 1);
        QVERIFY(f.form.ElementoMenu(frmSolicitudes::Guardar)->isEnabled());
    }

    // Printed to a PDF file (no printer): the person is offered to open it, and is not told to
    // wait for sheets that will never come out.
    void impresoEnPdfSeOfreceAbrirlo_data()
    {
        QTest::addColumn<bool>("abre");
        QTest::addColumn<bool>("puede");
        QTest::newRow("lo abre") << true << true;
        QTest::newRow("no lo abre") << false << true;
        QTest::newRow("nada puede abrirlo") << true << false;
    }
    void impresoEnPdfSeOfreceAbrirlo()
    {
        QFETCH(bool, abre);
        QFETCH(bool, puede);
        SolicitudPrueba p;
        Formulario f(p);
        f.EligeCuerpo("B20000");
        // An empty PDF file is created where the form looks, under RutaTemp, and the save answer
        // names it.
        const QString pdf = p.sesion.rutas.RutaTemp + "12345678ZB200000B.pdf";
        QFile fichero(pdf);
        QVERIFY(fichero.open(QIODevice::WriteOnly));
        fichero.close();
        const QString aviso = "No hay ninguna impresora instalada: la solicitud se ha impreso en el fichero PDF\n" + pdf;
        f.guardado.respuesta = {true, true, aviso};
        f.guardado.impresionAbierta = true;
        QList<QUrl> abiertos;
        f.form.AbreDocumento = [&](const QUrl& url) {
            abiertos << url;
            return puede;
        };
        // The answer to the question whether to open the PDF.
        p.mensajes.Responde(abre ? Respuesta::Si : Respuesta::No);
        f.form.GuardarSolicitud(true, true);
        QVERIFY(!p.mensajes.Mensajes().empty());
        const auto& pregunta = p.mensajes.Mensajes().front();
        QCOMPARE(pregunta.texto, aviso + "\n\n¿Desea abrirlo ahora?");
        QCOMPARE(pregunta.botones, Botones::SiNo);
        QCOMPARE(abiertos, abre ? QList<QUrl>{QUrl::fromLocalFile(pdf)} : QList<QUrl>{});
        for (const QString& t : f.Textos())
            QVERIFY(!t.startsWith("IMPORTANTE"));
        // One extra message when the PDF was to be opened but the hook reports failure.
        QCOMPARE(p.mensajes.Mensajes().size(), size_t(abre && !puede ? 2 : 1));
        // The printed document is still closed by the timer.
        QVERIFY(f.form.Timer1->isActive());
        QVERIFY(f.form.statusBar()->currentMessage().startsWith("Solicitud guardada en "));
    }

    // "Ayuda": while the word processor starts, the pointer is busy and the status bar says what is
    // coming; once the manual's window takes the screen, the pointer is back.
    void ayudaDiceQueSeEstaAbriendo()
    {
        SolicitudPrueba p;
        Formulario f(p);
        QApplication::setActiveWindow(&f.form);
        QVERIFY(QTest::qWaitForWindowActive(&f.form));
        // The manual must exist in CarpetaPrograma for the help item to try to open it.
        QFile manual(p.sesion.CarpetaPrograma() + "/Manual de Usuario.doc");
        QVERIFY(manual.open(QIODevice::WriteOnly));
        manual.close();
        int llamadas = 0;
        // The hook counts its calls and always reports success, since the count is at least 1 once
        // incremented.
        f.form.AbreDocumento = [&](const QUrl&) { return ++llamadas > 0; };
        f.form.EjecutaMenu(frmSolicitudes::Ayuda);
        QCOMPARE(llamadas, 1);
        // While waiting, the cursor is overridden with the busy shape and the status bar says the
        // manual is opening.
        QVERIFY(f.form.Esperando());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        QVERIFY(f.form.statusBar()->currentMessage().startsWith("Abriendo el manual de usuario"));
        QVERIFY(p.mensajes.Mensajes().empty());
        QWidget otra;
        otra.show();
        // Another window becoming active counts as the manual having opened: the wait ends and the
        // override cursor is removed.
        QApplication::setActiveWindow(&otra);
        QTRY_VERIFY(!f.form.Esperando());
        QVERIFY(!QApplication::overrideCursor());

        // Nothing can open it: said at once, and nothing to wait for.
        QApplication::setActiveWindow(&f.form);
        // A hook that always fails: the failure is reported at once and no wait starts.
        f.form.AbreDocumento = [](const QUrl&) { return false; };
        f.form.EjecutaMenu(frmSolicitudes::Ayuda);
        QVERIFY(!f.form.Esperando());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(f.Textos().last().startsWith("No hay ningún programa instalado que pueda abrir el manual"));
    }

    // The personal page uses the room there is: three columns where they fit across, two on a
    // narrow screen, never a page wider than the window; the spouse's name box is as wide as the
    // surnames' boxes.
    void paginaPersonalSeAjustaAlAncho_data()
    {
        QTest::addColumn<int>("ancho");
        QTest::addColumn<int>("columnas");
        // A 1024-pixel window fits two columns, a 1920-pixel one three.
        QTest::newRow("1024") << 1024 << 2;
        QTest::newRow("1920") << 1920 << 3;
    }
    void paginaPersonalSeAjustaAlAncho()
    {
        QFETCH(int, ancho);
        QFETCH(int, columnas);
        SolicitudPrueba p;
        Formulario f(p);
        f.form.showNormal();
        f.form.resize(ancho, 700);
        f.pag().optPetConyugeSi->setChecked(true);
        // QTRY because the column count is recomputed from the new size only after layout events
        // run.
        QTRY_COMPARE(f.pag().Columnas(), columnas);
        auto* desplaza = f.form.findChild<QScrollArea*>("desplazaDatos");
        QVERIFY(desplaza);
        // A horizontal scroll bar with maximum 0 means the page is no wider than its scroll area.
        QTRY_COMPARE(desplaza->horizontalScrollBar()->maximum(), 0);
        // The spouse's name box must reach nine tenths of the surname box: with a 200-pixel
        // surname box, at least 180 pixels.
        QTRY_VERIFY(f.pag().txtConyuNombre->width() >= f.pag().txtConyuApellido1->width() * 9 / 10);
    }

    void usuarioSinContrasenaLaCreaAlGuardar()
    {
        SolicitudPrueba p;
        p.sesion.usuario.UsuarioRegistrado = false;
        int mostrados = 0;
        GuardadoPrueba guardado;
        // Counts dialogs named frmCreaPwd; although the dialog is rejected, the user still ends up
        // registered and the application is saved once.
        frmSolicitudes form(p.sesion, guardado, [&](QDialog& d) {
            mostrados += d.objectName() == QLatin1String("frmCreaPwd");
            return QDialog::Rejected;
        });
        // The form is built directly, so the DNI is set here without being locked.
        form.pagDatos->txtDNI->setText(p.sesion.usuario.DNIUsuario);
        form.pagDatos->cboCuerpo->FijaValor("A11000");
        Q_EMIT form.pagDatos->cboCuerpo->Elegido();
        form.EjecutaMenu(frmSolicitudes::Guardar);
        QCOMPARE(mostrados, 1);
        QVERIFY(form.ElementoMenu(frmSolicitudes::CambiarContrasena)->isVisible());
        QVERIFY(p.sesion.usuario.UsuarioRegistrado);
        QCOMPARE(guardado.llamadas.size(), size_t(1));
        form.NoPreguntarAlCerrar = true;
    }

    void sinGuardadoLoDiceClaramente()
    {
        SolicitudPrueba p;
        GuardadoNoDisponible guardado;
        // GuardadoNoDisponible is passed where the other slots pass GuardadoPrueba.
        frmSolicitudes form(p.sesion, guardado, SinEsperar);
        form.pagDatos->txtDNI->setText(p.sesion.usuario.DNIUsuario);
        form.pagDatos->cboCuerpo->FijaValor("A11000");
        Q_EMIT form.pagDatos->cboCuerpo->Elegido();
        form.EjecutaMenu(frmSolicitudes::Guardar);
        // The only message shown is exactly GuardadoNoDisponible's Motivo.
        QCOMPARE(p.mensajes.Textos(), QStringList{GuardadoNoDisponible::Motivo});
        // Nothing was saved, so nothing is locked.
        QVERIFY(form.pagDatos->cboCuerpo->isEnabled());
        form.NoPreguntarAlCerrar = true;
    }

    void ayuda_data()
    {
        QTest::addColumn<bool>("existe");
        QTest::addColumn<bool>("abre");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("abre") << true << true << "";
        QTest::newRow("sin manual") << false << true << "No se encuentra el manual de usuario";
        QTest::newRow("nada lo abre") << true << false << "No hay ningún programa instalado";
    }
    void ayuda()
    {
        QFETCH(bool, existe);
        QFETCH(bool, abre);
        QFETCH(QString, aviso);
        SolicitudPrueba p;
        Formulario f(p);
        // The manual is looked for in p.dir; when created, the file is closed as m leaves its
        // scope.
        const QString manual = p.dir.filePath("Manual de Usuario.doc");
        if (existe) {
            QFile m(manual);
            QVERIFY(m.open(QIODevice::WriteOnly));
        }
        QList<QUrl> abiertos;
        f.form.AbreDocumento = [&](const QUrl& u) {
            abiertos << u;
            return abre;
        };
        f.form.EjecutaMenu(frmSolicitudes::Ayuda);
        // A missing manual never reaches the hook; the message names the path it looked for.
        QCOMPARE(abiertos.size(), existe ? 1 : 0);
        if (existe) QCOMPARE(abiertos.front().toLocalFile(), manual);
        if (aviso.isEmpty()) {
            QVERIFY(p.mensajes.Mensajes().empty());
        } else {
            QVERIFY(f.Textos().value(0).startsWith(aviso));
            QVERIFY(f.Textos().value(0).contains(manual));
        }
        f.form.NoPreguntarAlCerrar = true;
    }

    void cargarOtraSolicitud()
    {
        SolicitudPrueba p;
        Formulario f(p);
        f.EligeCuerpo("A11000");
        p.mensajes.Limpia();
        p.mensajes.Responde(Respuesta::No);
        f.form.EjecutaMenu(frmSolicitudes::CargarOtra);
        // Leaving for another application first asks "GUARDAR"; with No the form is hidden and no
        // closing question follows.
        QCOMPARE(p.mensajes.Mensajes().front().titulo, QStringLiteral("GUARDAR"));
        QVERIFY(!f.form.isVisible());
        QCOMPARE(p.mensajes.Mensajes().size(), size_t(1)); // no closing question
        QWidget* seleccion = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmSeleccion") && w->isVisible()) seleccion = w;
        QVERIFY(seleccion);
        // The selection window appears without its button for a new application.
        QVERIFY(!seleccion->findChild<QWidget*>("cmdNueva")->isVisible());
        seleccion->close();
        QVERIFY(!f.form.NoPreguntarAlCerrar);
        // The tables stay loaded, unlike when the form is closed.
        QVERIFY(p.sesion.cat.rsCuerpos); // the tables stay for the next application
    }

    void recuperaAplicaLosValoresYSusReglas()
    {
        SolicitudPrueba p;
        Formulario f(p);
        // Registro takes the form's current controls as a record; after the edits below, it is
        // handed back through guardado.recuperado.
        RegistroSolicitud guardada = f.form.Registro();
        guardada.Control("txtNombre")->texto = "Lucía";
        guardada.Control("optDiscNo")->marcado = false;
        guardada.Control("optDiscSi")->marcado = true;
        guardada.Control("txtTipoDisc")->texto = "Visual";
        guardada.Control("cboProvincia")->texto = "Granada";
        f.guardado.recuperado = guardada;
        // Recovery applies each stored value and the rules tied to it: disability Sí shows its
        // type field, and the province text resolves to its value 18.
        QVERIFY(f.form.RecuperaSolicitud("12345678ZA110000A.doc"));
        QCOMPARE(f.pag().txtNombre->text(), QStringLiteral("Lucía"));
        QVERIFY(f.pag().txtTipoDisc->isVisible());
        QCOMPARE(f.pag().txtTipoDisc->text(), QStringLiteral("Visual"));
        QCOMPARE(f.pag().cboProvincia->Valor(), QStringLiteral("18"));
        QVERIFY(f.form.ElementoMenu(frmSolicitudes::Guardar)->isEnabled());
        f.form.NoPreguntarAlCerrar = true;
    }
};

// The class is declared with Q_OBJECT in this .cpp, so the moc output included next must be
// compiled here for its slots to be found.
MARBEL_TEST_MAIN(TestfrmSolicitudes)
#include "TestfrmSolicitudes.moc"
