// Saving from the application form and opening the saved application again, with the program's
// own saving (GuardadoWord) and templates made from the description the build uses.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <optional>

#include "ImpresionPrueba.h"
#include "PlantillasPrueba.h"
#include "BloqueoFichero.h"
#include "CamposSolicitud.h"
#include "GrillaDatos.h"
#include "GuardadoWord.h"
#include "ListaDatos.h"
#include "PaginaCursos.h"
#include "PaginaDatosPersonales.h"
#include "PaginaDocumentos.h"
#include "PaginaResultas.h"
#include "PaginaVacantes.h"
#include "Principal.h"
#include "SolicitudPrueba.h"
#include "TestMain.h"
#include "frmSolicitudes.h"

using namespace marbel;
using namespace marbel::pruebas;
using Respuesta = ServicioMensajes::Respuesta;

namespace {

// Passed as the third argument to every form this file builds. It returns QDialog::Rejected
// without showing or running the dialog, so any dialog the form hands it ends as if cancelled and
// the test never blocks.
int SinEsperar(QDialog&)
{
    return QDialog::Rejected;
}

// A session with its templates and the program's saving.
struct Entorno
{
    // The order of the fields matters. prueba is declared before guardado, so it is built first
    // and guardado can read prueba.sesion.CarpetaPrograma(). The templates are then generated into
    // RutaFicheros, so the form saves with real templates.
    Entorno() : guardado(prueba.sesion.CarpetaPrograma()) { GeneraPlantillasEn(prueba.sesion.rutas.RutaFicheros); }
    SolicitudPrueba prueba;
    GuardadoWord guardado;
};

// A new application form as AbreSolicitud leaves it.
struct Formulario
{
    // Builds the form on the session and the program's own GuardadoWord. It fills the DNI from the
    // session user and locks it before showing the form.
    explicit Formulario(Entorno& e) : form(e.prueba.sesion, e.guardado, SinEsperar)
    {
        form.pagDatos->txtDNI->setText(e.prueba.sesion.usuario.DNIUsuario);
        form.pagDatos->txtDNI->setEnabled(false);
        form.show();
    }
    PaginaDatosPersonales& pag() { return *form.pagDatos; }
    // Emitting Elegido after FijaValor lets the form's handlers for a user choice run, as a real
    // pick in the list would.
    void Elige(ListaDatos* lista, const QString& valor)
    {
        lista->FijaValor(valor);
        Q_EMIT lista->Elegido();
    }
    frmSolicitudes form;
};

// Every control as one line: its name, text, code, row and option state.
QStringList Describe(const RegistroSolicitud& r)
{
    // The lines follow the order of r.campos, so comparing two results checks the control order as
    // well as the values.
    QStringList s;
    for (const CampoSolicitud& c : r.campos)
        s << QStringLiteral("%1|%2|%3|%4|%5").arg(c.control, c.texto, c.valor, c.columnas.join(','),
                                                 c.marcado ? "x" : "");
    return s;
}

// Each row becomes its fields in field order, joined by '|'. Comparing two of these lists checks
// every column, ids and order numbers included, and the row order.
QStringList Filas(const RecordsetPtr& t)
{
    QStringList filas;
    for (int i = 0; i < t->RecordCount(); ++i) {
        QStringList campos;
        for (int c = 0; c < t->FieldCount(); ++c)
            campos << t->TextAt(i, c);
        filas << campos.join('|');
    }
    return filas;
}

// Adds one post row with a fixed destination. Only the id, order number, code, name and
// demarcation vary per call. The "&" in Consejeria must survive being escaped when saved.
void Plaza(const RecordsetPtr& t, int id, int orden, const QString& codigo, const QString& nombre,
           const QString& demarcacion)
{
    t->AddNew();
    t->SetValue("IdSolicitud", qlonglong(id));
    t->SetValue("Orden", qlonglong(orden));
    t->SetValue("CodConvocatoria", codigo);
    t->SetValue("NomConvocatoria", nombre);
    // The "&" in this fixed centre name is what the saving has to escape and restore.
    t->SetValue("Consejeria", QStringLiteral("Distrito Sanitario A&B"));
    t->SetValue("Localidad", QStringLiteral("Almería (Almería)"));
    t->SetValue("CodArea", "01");
    t->SetValue("CodZona", "02");
    t->SetValue("Area", QStringLiteral("Almería"));
    t->SetValue("Zona", "Los Molinos");
    t->SetValue("Demarcacion", demarcacion);
    t->Update();
}

// The four lists of an application: posts with their order numbers and ids, more courses than fit
// one printed table, documents whose centre holds an "&".
void LlenaListas(Catalogo& c)
{
    // The ids do not follow the order numbers (4, 0, 7), the first name holds "<" and ">", and one
    // demarcation is empty. A1003, with order 3, is the row the "desconocida" and "ordenes" cases
    // of alAbrirlaConProblemas rewrite.
    Plaza(c.rsSolVacantes, 4, 1, "A1001", QStringLiteral("Médico <urgencias>"), "Poniente");
    Plaza(c.rsSolVacantes, 0, 2, "A1000", "Plaza A1000", "");
    Plaza(c.rsSolVacantes, 7, 3, "A1003", "Plaza A1003", "Levante");
    // A1000 is listed both as a Vacante and as a Resulta.
    Plaza(c.rsSolResultas, 1, 1, "A1000", "Plaza A1000", "");
    Plaza(c.rsSolResultas, 3, 2, "A1002", "Plaza A1002", "");
    for (int i = 0; i < 37; ++i) {
        c.rsSolCursos->AddNew();
        c.rsSolCursos->SetValue("Curso", QStringLiteral("Curso %1").arg(i + 1));
        c.rsSolCursos->SetValue("NHoras", qlonglong(10 + i));
        c.rsSolCursos->SetValue("Ano", qlonglong(1990 + i));
        c.rsSolCursos->SetValue("Centro", QStringLiteral("Escuela de Salud"));
        c.rsSolCursos->SetValue("IdCurso", qlonglong(i));
        c.rsSolCursos->Update();
    }
    // Two documents with ids 1 and 2, both from a centre whose name holds "&".
    for (int i = 1; i <= 2; ++i) {
        c.rsSolDocumentos->AddNew();
        c.rsSolDocumentos->SetValue("IdDocumento", qlonglong(i));
        c.rsSolDocumentos->SetValue("Documento", QStringLiteral("Certificado %1").arg(i));
        c.rsSolDocumentos->SetValue("Horas", "20");
        c.rsSolDocumentos->SetValue("Fecha", "01/06/2019");
        c.rsSolDocumentos->SetValue("Centro", QStringLiteral("Hospital A & B"));
        c.rsSolDocumentos->Update();
    }
}

// Every text of the personal page that the profile leaves typed: names, an address with the
// characters XML escapes, dates, numbers.
void EscribeTextos(PaginaDatosPersonales& p, bool destino, bool conyuge)
{
    // Ampersands, angle brackets and quotes in these texts check escaping in the saved file.
    p.txtApellido1->setText(QStringLiteral("Peña & Cía"));
    p.txtApellido2->setText(QStringLiteral("Ibáñez <Ruiz>"));
    p.txtNombre->setText(QStringLiteral("Lucía"));
    p.txtFecNacimiento->setText("03/04/1975");
    p.txtTelefono->setText("958000111");
    p.txtDomicilio->setText(QStringLiteral("C/ Real, 5 \"bajo\""));
    p.txtLocalidad->setText("Granada");
    p.txtCP->setText("18001");
    p.txtNRP->setText("1234567890");
    p.txtFechaIngreso->setText("01/02/2000");
    p.txtFechaSit->setText("05/06/2010");
    // The disability texts are typed only when optDiscSi is checked. Callers must set the options
    // before calling this.
    if (p.optDiscSi->isChecked()) {
        p.txtTipoDisc->setText("Visual");
        p.txtAdaptaciones->setText(QStringLiteral("Ampliación de letra"));
    }
    if (destino) {
        // The possession date and the other health service are typed only under their options, as
        // with the disability texts.
        if (p.optDefinitivo->isChecked()) p.txtFecPosesion->setText("07/08/2015");
        if (p.optSSOtros->isChecked()) p.txtSS->setText(QStringLiteral("Servicio Canario de Salud"));
        p.txtDemarDest->setText("Poniente");
        p.txtLocaDest->setText("Roquetas de Mar");
        p.txtPuesto->setText(QStringLiteral("Centro de Salud Roquetas"));
        p.txtLocalidadPuesto->setText("Roquetas de Mar");
        p.txtProvinciaPuesto->setText(QStringLiteral("Almería"));
    }
    // The spouse fields are filled only when asked, matching the test that also checks
    // optPetConyugeSi.
    if (conyuge) {
        p.txtConyuApellido1->setText(QStringLiteral("Martín"));
        p.txtCOnyuApellido2->setText("Soler");
        p.txtConyuNombre->setText("Pablo");
        p.txtDNIConyuge->setText("87654321X");
    }
}

} // namespace

class TestGuardadoFormulario : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { qunsetenv(DocumentoWord::VariableVersion); }

    // Every control and every list survive saving and opening the application again, in both
    // variants and with two kinds of applicant: one with a current post, a disability, a spouse
    // and a listed situation; one "Forzoso", without a post, with a situation typed by hand
    // (not in the list: it comes back as "08" "Otra", the typed text shown).
    void todoVuelveAlAbrirla_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("conDestino");
        // Four rows: versions 8.0 and 16.0, each with and without a current post.
        for (const char* v : {"8.0", "16.0"}) {
            QTest::addRow("%s con destino", v) << v << true;
            QTest::addRow("%s sin destino", v) << v << false;
        }
    }
    void todoVuelveAlAbrirla()
    {
        QFETCH(QString, version);
        QFETCH(bool, conDestino);
        // Set before the environment and form are built, and left in place for the whole test
        // function.
        qputenv(DocumentoWord::VariableVersion, version.toLatin1());

        Entorno e;
        QString fichero;
        QStringList esperado, vacantes, resultas, cursos, documentos;
        {
            Formulario f(e);
            PaginaDatosPersonales& p = f.pag();
            // A11000 is used for the applicant with a post and B20000 for the one without. The
            // later checks of lblCat and of the located-codes count depend on this choice.
            f.Elige(p.cboCuerpo, conDestino ? "A11000" : "B20000");
            p.optOtras->setChecked(true);
            if (conDestino) {
                p.optDiscSi->setChecked(true);
                p.OptSi->setChecked(true);
                p.optDefinitivo->setChecked(true);
                p.optSSOtros->setChecked(true);
                p.optReingesoSi->setChecked(true);
                p.optPetConyugeSi->setChecked(true);
                // Situation "01" comes back with txtSitAdm holding "Excedencia voluntaria" but
                // hidden, as the checks at the end expect.
                f.Elige(p.cboSituaciones, "01");
                // The region lists are given province 04, area 02, zone 03 and locality 04079 with
                // FijaValor only.
                p.cboProvinciasReg->FijaValor("04");
                p.cboAreaReg->FijaValor("02");
                p.cboZBSReg->FijaValor("03");
                p.cboLocalidadesReg->FijaValor("04079");
            } else {
                p.optForzoso->setChecked(true);
                // "08" plus a typed text: on reload the code stays "08" and txtSitAdm shows the
                // typed text.
                f.Elige(p.cboSituaciones, "08");
                p.txtSitAdm->setText(QStringLiteral("Comisión de servicios"));
            }
            p.cboProvincia->FijaValor("18");
            p.cboPrefArea->FijaValor("05");
            p.cboPrefProvincia->FijaValor("04");
            p.cboPrefLocalidad->FijaValor("18087");
            // Called after the options are set, since it types some texts only under checked
            // options.
            EscribeTextos(p, conDestino, conDestino);
            LlenaListas(e.prueba.sesion.cat);

            // Cleared so that the empty comparison after saving proves that saving showed no
            // message at all.
            e.prueba.mensajes.Limpia();
            f.form.GuardarSolicitud(false, false);
            QCOMPARE(e.prueba.mensajes.Textos(), QStringList());
            fichero = f.form.NombreFichero();
            // Saving writes two files into RutaTemp: the application and its lists file, whose
            // name NombreFicheroListas derives from it.
            QVERIFY(QFile::exists(e.prueba.sesion.rutas.RutaTemp + fichero));
            QVERIFY(QFile::exists(e.prueba.sesion.rutas.RutaTemp + GuardadoWord::NombreFicheroListas(fichero)));
            // The expected controls and rows are taken after saving, from the form and catalogue
            // that saved them.
            esperado = Describe(f.form.Registro());
            const Catalogo& c = e.prueba.sesion.cat;
            vacantes = Filas(c.rsSolVacantes);
            resultas = Filas(c.rsSolResultas);
            cursos = Filas(c.rsSolCursos);
            documentos = Filas(c.rsSolDocumentos);
            // Turned on before the form is destroyed, so its closing question is not raised from
            // the test.
            f.form.NoPreguntarAlCerrar = true;
        }

        // Another session opens it, as "Cargar Solicitud" does.
        Entorno otro;
        // Both files are copied into the second session's RutaTemp. A failed copy stops the test.
        for (const QString& nombre : {fichero, GuardadoWord::NombreFicheroListas(fichero)})
            QVERIFY(QFile::copy(e.prueba.sesion.rutas.RutaTemp + nombre, otro.prueba.sesion.rutas.RutaTemp + nombre));
        // The second session gets its own GuardadoWord and the non-waiting dialog function before
        // AbreSolicitud opens FicheroSolicitud.
        InstalaFormularioSolicitud(otro.prueba.sesion, otro.guardado, SinEsperar);
        otro.prueba.sesion.solicitud.FicheroSolicitud = fichero;
        AbreSolicitud(otro.prueba.sesion);
        frmSolicitudes* form = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<frmSolicitudes*>(w); f && f->isVisible()) form = f;
        QVERIFY(form);
        // Closes the reopened form on every exit from the test, including an early return from a
        // failed QCOMPARE, without asking.
        const auto cierra = qScopeGuard([form] {
            form->NoPreguntarAlCerrar = true;
            form->close();
        });
        QCOMPARE(Describe(form->Registro()), esperado);
        const Catalogo& c = otro.prueba.sesion.cat;
        QCOMPARE(Filas(c.rsSolVacantes), vacantes);
        QCOMPARE(Filas(c.rsSolResultas), resultas);
        QCOMPARE(Filas(c.rsSolCursos), cursos);
        QCOMPARE(Filas(c.rsSolDocumentos), documentos);
        // The grids must show as many rows as their tables hold: 3 Vacantes and 37 courses.
        QCOMPARE(form->pagVacantes->grdVacantes->Modelo()->rowCount(), 3);
        QCOMPARE(form->pagCursos->grdCursos->Modelo()->rowCount(), 37);

        // What the reload sets besides the values.
        PaginaDatosPersonales& p = *form->pagDatos;
        // After a reload the DNI, body and group are locked, and printing, saving and loading
        // another stay available.
        QVERIFY(!p.txtDNI->isEnabled() && !p.cboCuerpo->isEnabled() && !p.cboGrupo->isEnabled());
        for (int i : {frmSolicitudes::Imprimir, frmSolicitudes::Guardar, frmSolicitudes::CargarOtra})
            QVERIFY(form->ElementoMenu(i)->isEnabled());
        QCOMPARE(p.lblCat->text(), conDestino ? QStringLiteral("Médicos de Familia") : QStringLiteral("Enfermería"));
        QCOMPARE(form->pagVacantes->lblPlazas->text(),
                 QStringLiteral("Códigos Localizados: %1").arg(conDestino ? 2 : 3));
        // These panels follow the reloaded options: shown only for the applicant with a post, a
        // disability and a spouse.
        QCOMPARE(p.Frame7->isVisibleTo(form), conDestino);
        QCOMPARE(p.txtFecPosesion->isVisibleTo(form), conDestino);
        QCOMPARE(p.fraDNIConyuge->isVisibleTo(form), conDestino);
        QCOMPARE(p.txtTipoDisc->isVisibleTo(form), conDestino);
        QCOMPARE(p.cboSituaciones->Valor(), conDestino ? QString("01") : QString("08"));
        // The typed situation field shows only for "08". Under "01" it keeps the list's text while
        // hidden.
        QCOMPARE(p.txtSitAdm->isVisibleTo(form), !conDestino);
        QCOMPARE(p.txtSitAdm->text(),
                 conDestino ? QStringLiteral("Excedencia voluntaria") : QStringLiteral("Comisión de servicios"));
    }

    // What opening tells, and what it does with the files, when the saved pair has a problem.
    void alAbrirlaConProblemas_data()
    {
        QTest::addColumn<QString>("caso");
        // With No, a damaged lists file is not opened and stays untouched.
        QTest::addColumn<bool>("acepta"); // the answer to the question, when there is one
        QTest::addColumn<bool>("abierta");
        QTest::addColumn<QString>("mensaje");
        // Five rows: damaged lists accepted or refused, an unknown post code, repeated order
        // numbers, and a lock held by another window.
        QTest::newRow("listas dañadas, se abre sin ellas")
            << "dañadas" << true << true << "El fichero de listas dañado se ha guardado aparte como";
        QTest::newRow("listas dañadas, no se abre") << "dañadas" << false << false << "su fichero de listas está dañado";
        QTest::newRow("plaza que el catálogo no tiene")
            << "desconocida" << true << true << "En Vacantes hay una plaza que no está en el catálogo de este cuerpo: ZZ999";
        QTest::newRow("números de orden repetidos") << "ordenes" << true << true << "se han numerado del 1 al 3";
        QTest::newRow("abierta en otra ventana") << "bloqueada" << true << false << "está abierta en otra ventana";
    }
    void alAbrirlaConProblemas()
    {
        QFETCH(QString, caso);
        QFETCH(bool, acepta);
        QFETCH(bool, abierta);
        QFETCH(QString, mensaje);
        Entorno e;
        QString fichero;
        {
            // Saves a plain A11000 application with the four lists filled, which the cases below
            // then alter on disk.
            Formulario f(e);
            f.Elige(f.pag().cboCuerpo, "A11000");
            EscribeTextos(f.pag(), false, false);
            LlenaListas(e.prueba.sesion.cat);
            f.form.GuardarSolicitud(false, false);
            fichero = f.form.NombreFichero();
            f.form.NoPreguntarAlCerrar = true;
            f.form.close(); // lets the application go, as closing the window does
        }
        // The lists file is read whole, altered per case, and written back in every case. The
        // "bloqueada" case writes it back unchanged.
        const QString listas = e.prueba.sesion.rutas.RutaTemp + GuardadoWord::NombreFicheroListas(fichero);
        QFile f(listas);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        std::optional<BloqueoFichero> otraVentana;
        // Dropping the last seven bytes leaves the lists file truncated.
        if (caso == "dañadas")
            bytes.chop(7);
        else if (caso == "desconocida")
            bytes.replace("<CodConvocatoria>A1003</CodConvocatoria>", "<CodConvocatoria>ZZ999</CodConvocatoria>");
        else if (caso == "ordenes")
            bytes.replace("<Orden>3</Orden>", "<Orden>1</Orden>");
        else if (caso == "bloqueada") {
            // Takes the lock named by NombreBloqueo, as another window holding the application
            // would. The optional keeps it until the test function ends.
            otraVentana.emplace(e.prueba.sesion.rutas.RutaTemp + GuardadoWord::NombreBloqueo(fichero));
            QCOMPARE(otraVentana->Toma(), BloqueoFichero::Resultado::Tomado);
        }
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();

        Entorno otro;
        // The second session shares the first one's RutaTemp, so it sees the altered files and the
        // held lock directly, with no copy.
        otro.prueba.sesion.rutas.RutaTemp = e.prueba.sesion.rutas.RutaTemp;
        e.prueba.mensajes.Limpia();
        // The canned answer given to the question opening may ask.
        otro.prueba.mensajes.Responde(acepta ? Respuesta::Si : Respuesta::No);
        InstalaFormularioSolicitud(otro.prueba.sesion, otro.guardado, SinEsperar);
        otro.prueba.sesion.solicitud.FicheroSolicitud = fichero;
        AbreSolicitud(otro.prueba.sesion);
        // Runs pending events before the windows are inspected.
        QCoreApplication::processEvents();
        frmSolicitudes* form = nullptr;
        bool seleccion = false;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* f = qobject_cast<frmSolicitudes*>(w); f && f->isVisible()) form = f;
            // A visible selection window means opening went back to choosing an application. It is
            // closed here so it does not outlive the test.
            if (w->objectName() == "frmSeleccion" && w->isVisible()) {
                seleccion = true;
                w->close();
            }
        }
        // The guard skips the close when no form opened.
        const auto cierra = qScopeGuard([form] {
            if (!form) return;
            form->NoPreguntarAlCerrar = true;
            form->close();
        });
        QCOMPARE(bool(form), abierta);
        // Not opened: back to the choice of application, not an empty form to save over it.
        QCOMPARE(seleccion, !abierta);
        // All messages are joined, so the wanted text may appear in any of them. On failure
        // VERIFY2 prints them all.
        const QString textos = otro.prueba.mensajes.Textos().join("\n---\n");
        QVERIFY2(textos.contains(mensaje), qPrintable(textos));
        if (caso == "dañadas") {
            // The damaged file is kept byte for byte, moved aside only when the applicant goes on.
            QCOMPARE(QFile::exists(listas), !acepta);
            // When accepted, the damaged copy sits beside the original name with ".dañado" added,
            // holding exactly the altered bytes.
            QFile apartado(acepta ? listas + QStringLiteral(".dañado") : listas);
            QVERIFY(apartado.open(QIODevice::ReadOnly));
            QCOMPARE(apartado.readAll(), bytes);
            // Opened without its lists, the application has no Vacantes.
            if (acepta) QCOMPARE(otro.prueba.sesion.cat.rsSolVacantes->RecordCount(), 0);
        }
        if (caso == "ordenes") {
            QStringList ordenes;
            const RecordsetPtr& v = otro.prueba.sesion.cat.rsSolVacantes;
            for (int i = 0; i < v->RecordCount(); ++i)
                ordenes << v->TextAt(i, v->FieldIndex("CodConvocatoria")) + ':' + v->TextAt(i, v->FieldIndex("Orden"));
            // Rows keep their saved order (A1001, A1000, A1003) and get orders 1, 2 and 3.
            QCOMPARE(ordenes, QStringList({"A1001:1", "A1000:2", "A1003:3"}));
        }
    }

    // "Sí" to the closing question and to "¿Guardar la solicitud actual?" save for real.
    void lasPreguntasGuardan_data()
    {
        QTest::addColumn<bool>("alCerrar");
        // Two rows: the closing question, and the question of "cargar otra".
        QTest::newRow("al cerrar") << true;
        QTest::newRow("cargar otra") << false;
    }
    void lasPreguntasGuardan()
    {
        QFETCH(bool, alCerrar);
        Entorno e;
        Formulario f(e);
        f.Elige(f.pag().cboCuerpo, "A11000");
        f.pag().txtNombre->setText(QStringLiteral("Lucía"));
        // The path is taken from the open form before any question is answered.
        const QString ruta = e.prueba.sesion.rutas.RutaTemp + f.form.NombreFichero();
        e.prueba.mensajes.Limpia();
        // Yes to the single question that follows.
        e.prueba.mensajes.Responde(Respuesta::Si);
        if (alCerrar) {
            // close() returns true only when the form lets itself be closed after answering.
            QVERIFY(f.form.close());
        } else {
            // After "cargar otra" the same form stays visible. NoPreguntarAlCerrar is then set so
            // destroying it at the end of the test asks nothing.
            f.form.EjecutaMenu(frmSolicitudes::CargarOtra);
            QVERIFY(f.form.isVisible());
            f.form.NoPreguntarAlCerrar = true;
        }
        QCOMPARE(e.prueba.mensajes.Mensajes().size(), size_t(1)); // the question, nothing after it
        // The saved file is opened as a Word document to read field results. NOMBRE holds the
        // typed name and CUERPOOESCALA the name of body A11000.
        DocumentoWord doc;
        QVERIFY(doc.AbrePlantilla(ruta));
        QCOMPARE(doc.ResultadoCampo("NOMBRE"), QStringLiteral("Lucía"));
        QCOMPARE(doc.ResultadoCampo("CUERPOOESCALA"), QStringLiteral("Médicos de Familia"));
    }

    // Saving and printing type the body's legal-order text from the description beside the
    // templates: without a readable one nothing is saved or printed, and the message names the
    // file. (A body the description gives no text is no failure: ordenDelCuerpo, A111.)
    void sinDescripcionDePlantillasNoSeGuarda_data()
    {
        QTest::addColumn<QString>("clase");
        QTest::addColumn<bool>("imprimir");
        QTest::addColumn<QString>("motivo");
        // Eight rows: four ways the description can be unusable, each for saving and for printing.
        for (bool imprimir : {false, true}) {
            const char* que = imprimir ? "al imprimir" : "al guardar";
            QTest::addRow("falta, %s", que) << "falta" << imprimir << "No existe el fichero o la carpeta";
            QTest::addRow("no es XML, %s", que) << "xml" << imprimir << "no es un XML válido";
            QTest::addRow("es una carpeta, %s", que) << "carpeta" << imprimir << "Es una carpeta";
            QTest::addRow("otra raíz, %s", que) << "raiz" << imprimir << "no empieza por <Plantillas>";
        }
    }
    void sinDescripcionDePlantillasNoSeGuarda()
    {
        QFETCH(QString, clase);
        QFETCH(bool, imprimir);
        QFETCH(QString, motivo);
        ImpresionPrueba p;
        p.parametros.imprimir = imprimir;
        AnadePlazas(p.registro.rsSolVacantes, 3, true);
        const QString ruta = p.carpeta.RutaFicheros() + NombreDescripcionPlantillas;
        // The description is removed first. "falta" leaves it missing, "xml" writes an unclosed
        // document, "raiz" a different root element, and "carpeta" a folder at its path.
        QVERIFY(QFile::remove(ruta));
        QFile f(ruta);
        if (clase == "xml" || clase == "raiz") {
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(clase == "xml" ? "<Plantillas><OrdenConvocatoria cuerpo=\"A5\">" : "<Otra/>");
            f.close();
        } else if (clase == "carpeta") {
            QVERIFY(QDir().mkdir(ruta));
        }
        const ResultadoGuardado r = p.Imprime();
        QVERIFY(!r.guardado);
        QVERIFY(!r.impreso);
        // The error starts with a fixed first line, names the description's path, and holds the
        // reason, compared without case.
        QVERIFY2(r.error.startsWith("No se ha guardado la solicitud.\n") && r.error.contains(ruta) &&
                     r.error.contains(motivo, Qt::CaseInsensitive),
                 qPrintable(r.error));
        // No file at all is left in RutaTemp and no PDF is made.
        QCOMPARE(QDir(p.carpeta.RutaTemp()).entryList(QDir::Files), QStringList());
        QVERIFY(!QFile::exists(p.pdf));
    }

    // The posts per printed page are read at printing by the rule conf.xml was read with: a value
    // outside it is not printed in some other layout. The saved files are already written then.
    void plazasPorPaginaFueraDeSuConjuntoNoSeImprime_data()
    {
        QTest::addColumn<QString>("plazas");
        // 0 and 501 lie just outside 1 to 500. The others are a word, a decimal and an empty
        // value.
        for (const char* v : {"0", "501", "treinta", "35.5", ""})
            QTest::addRow("«%s»", v) << v;
    }
    void plazasPorPaginaFueraDeSuConjuntoNoSeImprime()
    {
        QFETCH(QString, plazas);
        ImpresionPrueba p;
        p.parametros.numPlazasPorPag = plazas;
        AnadePlazas(p.registro.rsSolVacantes, 3, true);
        const ResultadoGuardado r = p.Imprime();
        // The saved files exist, but printing stops with a message naming conf.xml, the attribute
        // and the value exactly as given.
        QVERIFY(r.guardado);
        QVERIFY(!r.impreso);
        QVERIFY2(r.error.contains("conf.xml") &&
                     r.error.contains("el atributo numPlazasPorPag del elemento <Configuracion> vale «" +
                                      plazas + "»: debe ser un número entero de 1 a 500"),
                 qPrintable(r.error));
        QVERIFY(!QFile::exists(p.pdf));
    }

    // The description the build makes the templates from has exactly the form's fields, which is
    // what "plantillas generar" asks of it; a field the form stopped saving would be refused.
    void laDescripcionTieneLosCamposDelFormulario()
    {
        PlantillasSolicitud plantillas;
        QString error;
        // Loads the description the build uses with a sample conf.
        QVERIFY2(plantillas.Carga(DescripcionPlantillas(), ConfMuestra(), &error), qPrintable(error));
        std::vector<CampoSolicitud> campos = CamposSinValores();
        // With every field the form has, the check passes.
        QVERIFY2(plantillas.CompruebaCampos(campos, &error), qPrintable(error));

        const auto telefono = std::find_if(campos.begin(), campos.end(), [](const CampoSolicitud& c) {
            return c.clave == QLatin1String("TELEFONO");
        });
        QVERIFY(telefono != campos.end());
        // Removing TELEFONO from the form's fields leaves the description with one field too many,
        // reported under "Sobran".
        campos.erase(telefono);
        QVERIFY(!plantillas.CompruebaCampos(campos, &error));
        QVERIFY2(error.endsWith("Sobran (el formulario no los tiene): el campo TELEFONO"), qPrintable(error));
    }

    // The template lists a field for every control that has a field key, and for every list its
    // copy ending in "1".
    void laPlantillaTieneCadaClave()
    {
        Entorno e;
        // The same check is made on the template of each Word variant in DOT_11111.
        for (VarianteWord v : {VarianteWord::W97, VarianteWord::WXP}) {
            DocumentoWord doc;
            QVERIFY(doc.AbrePlantilla(e.prueba.sesion.rutas.RutaFicheros + "DOT_11111/" + NombrePlantilla(v)));
            QStringList esperados;
            for (const DefinicionCampo& d : CamposDatosPersonales()) {
                const QString clave = QString::fromUtf8(d.clave);
                // Controls without a field key have no field in the template.
                if (clave.isEmpty()) continue;
                esperados << clave;
                if (d.tipo == CampoSolicitud::Tipo::Lista) esperados << clave + '1';
                // An option must be a checkbox in the template. Any other control must be a text
                // field with a result and no checkbox.
                if (d.tipo == CampoSolicitud::Tipo::Opcion)
                    QVERIFY2(doc.ValorCasilla(clave).has_value(), qPrintable(clave));
                else
                    QVERIFY2(doc.ResultadoCampo(clave).has_value() && !doc.ValorCasilla(clave).has_value(),
                             qPrintable(clave));
            }
            QStringList nombres = doc.NombresCampos();
            nombres.sort();
            esperados.sort();
            // Comparing sorted lists also fails on a field the template has beyond the expected
            // keys.
            QCOMPARE(nombres, esperados);
        }
    }
};

// Runs the test class through the project's test main.
MARBEL_TEST_MAIN(TestGuardadoFormulario)
#include "TestGuardadoFormulario.moc"
