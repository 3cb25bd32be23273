// The course page and the document page: their entry areas, checks, identifiers and deletions.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "PaginaCursos.h"
#include "PaginaDocumentos.h"
#include "PaginaLista.h"
#include "PlazasPrueba.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::pruebas;
using Respuesta = ServicioMensajes::Respuesta;

namespace {

// Fixture for the course page; it passes 1 as the page argument, the same number the length test
// gives for the course fields, so the form starts on the course entry area.
struct Cursos : FormularioPlazas
{
    // The base class is built first, so `form` already exists when the reference `c` is bound to
    // its course page.
    explicit Cursos(PlazasPrueba& p) : FormularioPlazas(p, 1), c(*form.pagCursos) {}
    // Fills the four fields and clicks "Aceptar". The defaults make a course that passes every
    // check, so each test names only the values it varies.
    void Acepta(const QString& curso, const QString& horas = "20", const QString& ano = "2010",
                const QString& centro = "IAAP")
    {
        c.txtCurso->setText(curso);
        c.txtHoras->setText(horas);
        c.txtAno->setText(ano);
        c.txtCentro->setText(centro);
        c.cmdAceptar->click();
    }
    PaginaCursos& c;
};

// Fixture for the document page, opened with page argument 4, the number the length test uses for
// the document fields.
struct Documentos : FormularioPlazas
{
    explicit Documentos(PlazasPrueba& p) : FormularioPlazas(p, 4), d(*form.pagDocumentos) {}
    // The default hours "3,5" use a decimal comma; the length test shows "7,5" is accepted where
    // it is typed.
    void Acepta(const QString& documento, const QString& horas = "3,5", const QString& fecha = "30/06/2015",
                const QString& centro = "Universidad")
    {
        d.txtDoc->setText(documento);
        d.txtNumHoras->setText(horas);
        d.txtFechaFin->setText(fecha);
        d.txtCentroFormacion->setText(centro);
        d.cmdAceptarDoc->click();
    }
    PaginaDocumentos& d;
};

} // namespace

// QtTest runs each private slot as a test, and feeds the rows of each `*_data` slot one by one to
// the slot of the same name.
class TestPaginasCursosDocumentos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Course ids start at 0 and follow the order of entry. After the course with id 1 is deleted,
    // only id 0 is left, and the next course gets 1 again rather than 2.
    void idsDeCursos()
    {
        PlazasPrueba p;
        Cursos f(p);
        const RecordsetPtr rs = p.sesion.cat.rsSolCursos;
        f.Acepta("Urgencias");
        f.Acepta("Pediatría", "30", "2012", "SAS");
        // Column values are compared as strings, so numbers such as the hours are checked as the
        // recordset returns them.
        QCOMPARE(Columna(rs, "IdCurso"), QStringList({"0", "1"}));
        QCOMPARE(Columna(rs, "NHoras"), QStringList({"20", "30"}));
        QCOMPARE(Columna(rs, "Ano"), QStringList({"2010", "2012"}));
        QCOMPARE(f.c.grdCursos->model()->rowCount(), 2);
        QCOMPARE(f.c.txtCurso->text(), QString()); // cleared for the next one
        // Deleting the course with the highest id frees that id for the next course.
        Selecciona(f.c.grdCursos, {1});
        // The answer is queued before the click, because the question is asked during the click
        // and the answer is taken from the queue.
        p.mensajes.Responde(Respuesta::Si);
        f.c.cmdDel->click();
        QCOMPARE(f.Textos(), QStringList{"¿Desea borrar la fila seleccionada?"});
        // A deletion question carries the title "Solicitudes", while validation messages carry the
        // program title (see validaCurso).
        QCOMPARE(p.mensajes.Mensajes().front().titulo, QStringLiteral("Solicitudes"));
        f.Acepta("Cirugía");
        QCOMPARE(Columna(rs, "IdCurso"), QStringList({"0", "1"}));
        QCOMPARE(Columna(rs, "Curso"), QStringList({"Urgencias", "Cirugía"}));
    }

    // Each row leaves one field empty. The first row leaves all four empty and still expects only
    // the name message, so validation stops at the first failure. The expected texts end in a
    // space and are compared exactly.
    void validaCurso_data()
    {
        QTest::addColumn<QString>("curso");
        QTest::addColumn<QString>("horas");
        QTest::addColumn<QString>("ano");
        QTest::addColumn<QString>("centro");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("sin nombre") << ""
                                    << ""
                                    << ""
                                    << ""
                                    << "Es obligatorio rellenar el nombre del curso ";
        QTest::newRow("sin horas") << "Urgencias"
                                   << ""
                                   << "2010"
                                   << "SAS"
                                   << "Es obligatorio rellenar el nº de horas del curso ";
        QTest::newRow("sin año") << "Urgencias"
                                 << "20"
                                 << ""
                                 << "SAS"
                                 << "Es obligatorio rellenar el año de realización del curso ";
        QTest::newRow("sin centro") << "Urgencias"
                                    << "20"
                                    << "2010"
                                    << ""
                                    << "Es obligatorio rellenar el centro que impartió el curso ";
    }
    // A refused course shows a single message with no icon, adds no record and keeps what was
    // typed in the fields.
    void validaCurso()
    {
        QFETCH(QString, curso);
        QFETCH(QString, horas);
        QFETCH(QString, ano);
        QFETCH(QString, centro);
        QFETCH(QString, mensaje);
        PlazasPrueba p;
        Cursos f(p);
        f.Acepta(curso, horas, ano, centro);
        QCOMPARE(f.Textos(), QStringList{mensaje});
        const auto& m = p.mensajes.Mensajes().front();
        QCOMPARE(m.titulo, ServicioMensajes::TituloPrograma);
        QCOMPARE(m.icono, ServicioMensajes::Icono::Ninguno);
        QCOMPARE(p.sesion.cat.rsSolCursos->RecordCount(), 0);
        QCOMPARE(f.c.txtCurso->text(), curso); // nothing typed is lost
    }

    // Hours and year are whole numbers, checked when their field is left. What is wrong is said at
    // the field, with no box to take the keys typed next: the field is marked, the reason shows in
    // the status bar, and the wrong text stays selected in the field, which keeps the focus.
    void horasYAno_data()
    {
        // `campo` is the object name of the field, `escrito` the keys typed, and `queda` the text
        // the field holds once they are typed.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("escrito");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<QString>("aviso"); // "" when accepted
        QTest::newRow("0 horas") << "txtHoras" << "0" << "0" << "El número de horas debe ser mayor de 0";
        // The comma is refused as it is typed and a warning is given, so "2," leaves "2".
        QTest::newRow("horas con coma") << "txtHoras" << "2," << "2" << "Sólo se admiten números enteros";
        // Letters are dropped without a warning: "1a5" leaves "15", and the field stays unmarked.
        QTest::newRow("horas con letras") << "txtHoras" << "1a5" << "15" << "";
        QTest::newRow("20 horas") << "txtHoras" << "20" << "20" << "";
        // The year range runs from 1950 to the year typed by the "este año" row. One below, or one
        // above, is marked when the field is left.
        QTest::newRow("1949") << "txtAno" << "1949" << "1949" << "El año introducido es erróneo (de 1950 a 2024)";
        QTest::newRow("1950") << "txtAno" << "1950" << "1950" << "";
        QTest::newRow("este año") << "txtAno" << "2024" << "2024" << "";
        QTest::newRow("el año que viene") << "txtAno" << "2025" << "2025"
                                          << "El año introducido es erróneo (de 1950 a 2024)";
        // The "n" of the next word typed on does not turn into a comma in the year.
        QTest::newRow("año y la n de lo que sigue") << "txtAno" << "2010n" << "2010" << "Sólo se admiten números enteros";
    }
    // The keys are typed with the focus in the field, and then the focus moves to the centre so
    // that the check run on leaving the field takes place.
    void horasYAno()
    {
        QFETCH(QString, campo);
        QFETCH(QString, escrito);
        QFETCH(QString, queda);
        QFETCH(QString, aviso);
        PlazasPrueba p;
        Cursos f(p);
        auto* t = f.form.findChild<QLineEdit*>(campo);
        t->setFocus();
        QTest::keyClicks(t, escrito);
        QCOMPARE(t->text(), queda);
        f.c.txtCentro->setFocus();
        // Processes pending events, so a check posted when the field lost the focus has run before
        // anything is compared.
        QTest::qWait(0);
        // Whatever the result, no message box is shown: the warning is given only at the field and
        // in the status bar.
        QVERIFY(p.mensajes.Mensajes().empty());
        QCOMPARE(t->text(), queda);
        QCOMPARE(TieneAviso(t), !aviso.isEmpty());
        if (aviso.isEmpty()) return;
        QCOMPARE(t->accessibleDescription(), aviso);
        QCOMPARE(f.form.statusBar()->currentMessage(), aviso);
        // Characters refused while typing have already been handled, and the number left is valid,
        // so the field keeps no focus or selection.
        if (aviso.startsWith("Sólo")) return; // refused as typed; the number itself is fine
        // The focus goes back after an event-loop turn, so this retries until the field has it.
        QTRY_VERIFY(t->hasFocus());
        // The whole wrong value is selected, so the next keys replace it. For example, typing
        // "2001" over a selected "1949" leaves "2001", not "19492001".
        QCOMPARE(t->selectedText(), queda);
        // Typing replaces the wrong value and takes the mark off.
        QTest::keyClicks(t, campo == "txtAno" ? "2001" : "12");
        QCOMPARE(t->text(), campo == "txtAno" ? QString("2001") : QString("12"));
        QVERIFY(!TieneAviso(t));
    }

    // Editing a course in place. "Modificar" works only with exactly one selected row; with two
    // rows it does nothing and the page stays in add mode.
    void modificarCurso()
    {
        PlazasPrueba p;
        Cursos f(p);
        f.Acepta("Urgencias");
        f.Acepta("Pediatría", "30", "2012", "SAS");
        // Two rows selected: nothing happens.
        Selecciona(f.c.grdCursos, {0, 1});
        f.c.cmdUpdate->click();
        QCOMPARE(f.form.pagCursos->Modo(), ModoEntrada::Alta);
        QCOMPARE(f.c.txtCurso->text(), QString());
        // One row: the entry area takes it, "Aceptar" changes it in place.
        Selecciona(f.c.grdCursos, {0});
        f.c.cmdUpdate->click();
        QCOMPARE(f.form.pagCursos->Modo(), ModoEntrada::Modificacion);
        QCOMPARE(f.c.txtCurso->text(), QStringLiteral("Urgencias"));
        QCOMPARE(f.c.txtHoras->text(), QStringLiteral("20"));
        // The id field is filled too, so "Aceptar" updates the row with that id instead of adding
        // a new course.
        QCOMPARE(f.c.txtIdCurso->text(), QStringLiteral("0"));
        f.c.txtHoras->setText("45");
        f.c.cmdAceptar->click();
        const RecordsetPtr rs = p.sesion.cat.rsSolCursos;
        // Row order and ids are unchanged; only the hours of id 0 change from 20 to 45, and the
        // page goes back to add mode.
        QCOMPARE(Columna(rs, "IdCurso"), QStringList({"0", "1"}));
        QCOMPARE(Columna(rs, "NHoras"), QStringList({"45", "30"}));
        QCOMPARE(f.form.pagCursos->Modo(), ModoEntrada::Alta);
        // "Cancelar" and the menu return to add mode too.
        Selecciona(f.c.grdCursos, {1});
        f.c.cmdUpdate->click();
        // Running a menu item during an edit drops it, clears the course fields and returns to add
        // mode. Compare the document page, whose entry area is left as it is.
        f.form.EjecutaMenu(frmSolicitudes::Ayuda);
        QCOMPARE(f.form.pagCursos->Modo(), ModoEntrada::Alta);
        QCOMPARE(f.c.txtCurso->text(), QString());
    }

    // Document ids start at 1, not 0 as courses do.
    void idsDeDocumentos()
    {
        PlazasPrueba p;
        Documentos f(p);
        f.Acepta("Máster", "60", "30/06/2015");
        // "4.5" with a point and the unpadded date "1/2/2020" are stored as typed, and no message
        // is shown.
        f.Acepta("Curso", "4.5", "1/2/2020");
        const RecordsetPtr rs = p.sesion.cat.rsSolDocumentos;
        QCOMPARE(Columna(rs, "IdDocumento"), QStringList({"1", "2"}));
        QCOMPARE(Columna(rs, "Fecha"), QStringList({"30/06/2015", "1/2/2020"}));
        QCOMPARE(Columna(rs, "Horas"), QStringList({"60", "4.5"}));
        QVERIFY(p.mensajes.Mensajes().empty());
        // Modified in place, the id kept.
        Selecciona(f.d.grdDocumentos, {1});
        // After "Modificar" the id field holds 2, so "Aceptar" changes that row and keeps its id
        // and position.
        f.d.cmdModDoc->click();
        QCOMPARE(f.d.txtIdDoc->text(), QStringLiteral("2"));
        f.d.txtDoc->setText("Curso de verano");
        f.d.cmdAceptarDoc->click();
        QCOMPARE(Columna(rs, "Documento"), QStringList({"Máster", "Curso de verano"}));
        QCOMPARE(Columna(rs, "IdDocumento"), QStringList({"1", "2"}));
    }

    // `foco` names the field that should get the focus after the refusal, which is the field the
    // message is about.
    void validaDocumento_data()
    {
        QTest::addColumn<QString>("documento");
        QTest::addColumn<QString>("horas");
        QTest::addColumn<QString>("fecha");
        QTest::addColumn<QString>("centro");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("foco");
        QTest::newRow("sin nombre") << ""
                                    << "3"
                                    << "01/01/2020"
                                    << "C"
                                    << "Es obligatorio rellenar el nombre del documento"
                                    << "txtDoc";
        QTest::newRow("sin horas") << "D"
                                   << ""
                                   << "01/01/2020"
                                   << "C"
                                   << "Es obligatorio rellenar el Nº de Horas"
                                   << "txtNumHoras";
        QTest::newRow("horas no numéricas") << "D"
                                            << "tres"
                                            << "01/01/2020"
                                            << "C"
                                            << "El campo Horas / Créditos debe ser un valor numérico"
                                            << "txtNumHoras";
        QTest::newRow("sin centro") << "D"
                                    << "3"
                                    << "01/01/2020"
                                    << ""
                                    << "Es obligatorio rellenar el nombre del Centro de Formación"
                                    << "txtCentroFormacion";
        QTest::newRow("sin fecha") << "D"
                                   << "3"
                                   << ""
                                   << "C"
                                   << "Es obligatorio rellenar la Fecha de Finalización"
                                   << "txtFechaFin";
        // 31 February does not exist, so a date with a valid form is still refused.
        QTest::newRow("fecha que no existe") << "D"
                                             << "3"
                                             << "31/02/2020"
                                             << "C"
                                             << "El campo Fecha Finalización debe ser un valor tipo fecha"
                                             << "txtFechaFin";
    }
    // Unlike the course check, this one does not compare the message title; it checks that the
    // focus moves to the field at fault and that the reason is kept as that field's accessible
    // description.
    void validaDocumento()
    {
        QFETCH(QString, documento);
        QFETCH(QString, horas);
        QFETCH(QString, fecha);
        QFETCH(QString, centro);
        QFETCH(QString, mensaje);
        QFETCH(QString, foco);
        PlazasPrueba p;
        Documentos f(p);
        f.Acepta(documento, horas, fecha, centro);
        QCOMPARE(f.Textos(), QStringList{mensaje});
        QCOMPARE(p.mensajes.Mensajes().front().icono, ServicioMensajes::Icono::Ninguno);
        QCOMPARE(p.sesion.cat.rsSolDocumentos->RecordCount(), 0);
        // The focus moves after the message, through the event loop, so this is retried until it
        // arrives.
        QTRY_COMPARE(QApplication::focusWidget(), f.form.findChild<QWidget*>(foco));
        // The field stays marked with the reason.
        QCOMPARE(f.form.findChild<QWidget*>(foco)->accessibleDescription(), mensaje);
    }

    // A text longer than its field is refused whole where it is typed or pasted, never cut, and the
    // field says how long it may be.
    void textoDemasiadoLargoSeRechazaEntero_data()
    {
        // `pagina` is the page given to the fixture, `antes` is typed first, `pegado` is pasted
        // with Ctrl+V, and `queda` is the text expected afterwards.
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("pegado");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<QString>("aviso");
        // "60 ECTS" has 7 characters and also contains letters, yet the length message is given,
        // so length is checked before content.
        QTest::newRow("créditos") << 4 << "txtNumHoras" << "" << "60 ECTS" << ""
                                  << "Como máximo 6 caracteres";
        QTest::newRow("créditos que no son cifras") << 4 << "txtNumHoras" << "" << "ECTS" << ""
                                                    << "Sólo se admiten cifras, con una coma si hace falta";
        QTest::newRow("créditos que caben") << 4 << "txtNumHoras" << "" << "7,5" << "7,5" << "";
        QTest::newRow("fecha") << 4 << "txtFechaFin" << "" << "30/06/20155" << "" << "Como máximo 10 caracteres";
        // "1" plus the pasted "23456" would make 6 characters where 5 fit, so the paste is refused
        // whole and "1" stays.
        QTest::newRow("horas") << 1 << "txtHoras" << "1" << "23456" << "1" << "Como máximo 5 caracteres";
        QTest::newRow("año") << 1 << "txtAno" << "" << "2 4" << "" << "Sólo se admiten cifras";
        // "Curso de " has 9 characters; with 92 more it would be 101, over the 100 allowed. With
        // 91 more (next row) it is exactly 100 and accepted.
        QTest::newRow("curso") << 1 << "txtCurso" << "Curso de " << QString(92, 'x') << "Curso de "
                               << "Como máximo 100 caracteres";
        QTest::newRow("curso que cabe") << 1 << "txtCurso" << "Curso de " << QString(91, 'x')
                                        << "Curso de " + QString(91, 'x') << "";
        QTest::newRow("código de plaza") << 2 << "txtCodVacante" << "" << "123456" << ""
                                         << "Como máximo 5 caracteres";
        QTest::newRow("demarcación") << 2 << "txtDemPlaza" << "" << QString(51, 'd') << ""
                                     << "Como máximo 50 caracteres";
    }
    // This test works on any page through the base fixture, and finds the field by its object
    // name.
    void textoDemasiadoLargoSeRechazaEntero()
    {
        QFETCH(int, pagina);
        QFETCH(QString, campo);
        QFETCH(QString, antes);
        QFETCH(QString, pegado);
        QFETCH(QString, queda);
        QFETCH(QString, aviso);
        PlazasPrueba p;
        FormularioPlazas f(p, pagina);
        auto* t = f.form.findChild<QLineEdit*>(campo);
        QVERIFY(t);
        // The field is enabled first, so the keys and the paste reach it whatever state the page
        // starts it in.
        t->setEnabled(true);
        t->setFocus();
        QTest::keyClicks(t, antes);
        // The system clipboard is shared by the whole process, so it is set just before the paste
        // that reads it.
        QApplication::clipboard()->setText(pegado);
        QTest::keyClick(t, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(t->text(), queda);
        // Lets the warning, which is given after the refused edit, reach the field and the status
        // bar before they are checked.
        QTest::qWait(0);
        QCOMPARE(TieneAviso(t), !aviso.isEmpty());
        if (aviso.isEmpty()) return;
        QCOMPARE(t->accessibleDescription(), aviso);
        QCOMPARE(f.form.statusBar()->currentMessage(), aviso);
    }

    // Five documents A to E get ids 1 to 5. Deleting rows 0, 2 and 4 leaves B and D with ids 2 and
    // 4: ids are not renumbered.
    void borrarDocumentos()
    {
        PlazasPrueba p;
        Documentos f(p);
        for (const char* d : {"A", "B", "C", "D", "E"})
            f.Acepta(d);
        // Three rows: asked with the count; exactly those go.
        Selecciona(f.d.grdDocumentos, {0, 2, 4});
        p.mensajes.Responde(Respuesta::Si);
        f.d.cmdDelDoc->click();
        // With more than one row, the question gives the count, here 3.
        QCOMPARE(f.Textos(), QStringList{"Se van a eliminar 3 entradas. ¿Desea Continuar?"});
        const RecordsetPtr rs = p.sesion.cat.rsSolDocumentos;
        QCOMPARE(Columna(rs, "Documento"), QStringList({"B", "D"}));
        QCOMPARE(Columna(rs, "IdDocumento"), QStringList({"2", "4"}));
        QCOMPARE(f.d.grdDocumentos->model()->rowCount(), 2);
        // No: nothing goes.
        p.mensajes.Limpia();
        Selecciona(f.d.grdDocumentos, {0, 1});
        // Answering No leaves both records in place.
        p.mensajes.Responde(Respuesta::No);
        f.d.cmdDelDoc->click();
        QCOMPARE(rs->RecordCount(), 2);
        // One row: the one-row question.
        Selecciona(f.d.grdDocumentos, {1});
        p.mensajes.Responde(Respuesta::Si);
        f.d.cmdDelDoc->click();
        // A single selected row gets the one-row question instead of the count.
        QCOMPARE(f.Textos().last(), QStringLiteral("¿Desea borrar la fila seleccionada?"));
        QCOMPARE(Columna(rs, "Documento"), QStringList{"B"});
        // The menu leaves the document page's entry area as it is.
        f.d.txtDoc->setText("a medias");
        // Running a menu item keeps the half-typed document text. On the course page the same menu
        // item clears the entry area.
        f.form.EjecutaMenu(frmSolicitudes::Ayuda);
        QCOMPARE(f.d.txtDoc->text(), QStringLiteral("a medias"));
    }
};

MARBEL_TEST_MAIN(TestPaginasCursosDocumentos)
#include "TestPaginasCursosDocumentos.moc"
