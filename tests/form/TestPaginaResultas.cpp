// The Resultas page, and what sets it apart from the Vacantes page.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "PaginaResultas.h"
#include "PaginaVacantes.h"
#include "PlazasPrueba.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::pruebas;
using Respuesta = ServicioMensajes::Respuesta;

namespace {

// Fixture for the Resultas page. The 3 passed to FormularioPlazas is the same index that
// cadaPaginaGuardaSuOrdenAnterior gives tabPrincipal to reach this page. `r` is bound to the
// form's own Resultas page, so every test drives the widgets the form shows.
struct Resultas : FormularioPlazas
{
    explicit Resultas(PlazasPrueba& p) : FormularioPlazas(p, 3), r(*form.pagResultas) {}

    // Reads the CodConvocatoria column of the posts recordset that the Resultas filters act on.
    // The result is what the filters currently let through, in recordset order.
    QStringList Plazas() const { return Columna(prueba.sesion.tablas.rsPuestosResultas, "CodConvocatoria"); }
    // Reads the posts already in the Resultas request, in row order. The tests take that order as
    // the order of the request.
    QStringList Elegidas() const { return Columna(prueba.sesion.cat.rsSolResultas, "CodConvocatoria"); }
    // Does what the user does: picks a post, types an order and presses Aceptar. An empty order
    // appends the post at the end. For example, 41003 then 41001 with no order, then 41004 with
    // "1", gives 41004, 41003, 41001.
    void Acepta(const QString& codigo, const QString& orden = {})
    {
        Elige(r.cboPuestoResultas, codigo);
        r.txtOrdenResultas->setText(orden);
        r.cmdAceptarResultas->click();
    }

    PaginaResultas& r;
};

} // namespace

class TestPaginaResultas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row names the criteria to set before reading the filtered posts. An empty string leaves
    // that list untouched.
    void filtroDeLasListas_data()
    {
        QTest::addColumn<QString>("provincia");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("localidad");
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QStringList>("plazas");
        // The province is a plain criterion: its posts without an area are among them.
        QTest::newRow("provincia sola") << "04"
                                        << ""
                                        << ""
                                        << "" << QStringList{"41001", "41002", "41003", "41006"};
        // Area 01 narrows the four posts of province 04 to 41001 and 41002, so 41003 and 41006 are
        // not in that area.
        QTest::newRow("provincia y área") << "04"
                                          << "01"
                                          << ""
                                          << "" << QStringList{"41001", "41002"};
        // Locality 04079 keeps only 41003 of the province's four posts.
        QTest::newRow("provincia y localidad") << "04"
                                               << ""
                                               << "04079"
                                               << "" << QStringList{"41003"};
        // A typed code counts without a province.
        QTest::newRow("solo el código") << ""
                                        << ""
                                        << ""
                                        << "41005" << QStringList{"41005"};
        // Province and code both apply. 41005 is not among province 04's posts in the first row,
        // so nothing is left.
        QTest::newRow("código de otra provincia") << "04"
                                                  << ""
                                                  << ""
                                                  << "41005" << QStringList{};
        // With no criterion, all six test posts are listed.
        QTest::newRow("nada") << ""
                              << ""
                              << ""
                              << "" << QStringList{"41001", "41002", "41003", "41004", "41005", "41006"};
    }
    void filtroDeLasListas()
    {
        QFETCH(QString, provincia);
        QFETCH(QString, area);
        QFETCH(QString, localidad);
        QFETCH(QString, codigo);
        QFETCH(QStringList, plazas);
        PlazasPrueba p;
        Resultas f(p);
        // Only non-empty criteria are chosen, so each row exercises just the lists it names.
        if (!provincia.isEmpty()) Elige(f.r.cboProvinciaResultas, provincia);
        if (!area.isEmpty()) Elige(f.r.cboAreasResultas, area);
        if (!localidad.isEmpty()) Elige(f.r.cboLocalidadResultas, localidad);
        if (!codigo.isEmpty()) {
            // The code is typed with real keys, and then focus moves to the order box. The code
            // takes effect on leaving its box, and QTRY_COMPARE below waits for that.
            f.r.txtCodResulta->setFocus();
            QTest::keyClicks(f.r.txtCodResulta, codigo);
            f.r.txtOrdenResultas->setFocus();
        }
        QTRY_COMPARE(f.Plazas(), plazas);
        // The post list must offer exactly the posts the recordset lets through.
        QCOMPARE(f.r.cboPuestoResultas->count(), plazas.size());
        // A typed code that leaves a single post also selects that post in the list.
        if (!codigo.isEmpty() && plazas.size() == 1)
            QTRY_COMPARE(f.r.cboPuestoResultas->Valor(), plazas.front());
    }

    void lasListasSeEstrechan()
    {
        PlazasPrueba p;
        Resultas f(p);
        // Province 18 narrows the locality, area and zone lists to one entry each.
        Elige(f.r.cboProvinciaResultas, "18");
        QCOMPARE(f.r.cboLocalidadResultas->count(), 1);
        QCOMPARE(f.r.cboAreasResultas->count(), 1);
        QCOMPARE(f.r.cboZonasResultas->count(), 1);
        Elige(f.r.cboProvinciaResultas, "04");
        // In province 04, area 02 leaves zone 03 in the zone clone and institution 020 in the
        // second institution recordset.
        Elige(f.r.cboAreasResultas, "02");
        QCOMPARE(Columna(p.sesion.tablas.rsZonasClon, "CodZona"), QStringList{"03"});
        QCOMPARE(Columna(p.sesion.cat.rsConsejerias2, "CodConsejeria"), QStringList{"020"});
        // A locality disables the zones; a text that is no locality gives them back.
        Elige(f.r.cboZonasResultas, "03");
        Elige(f.r.cboLocalidadResultas, "04079");
        QVERIFY(!f.r.cboZonasResultas->isEnabled());
        // The zone chosen just before the locality is cleared, not only disabled.
        QCOMPARE(f.r.cboZonasResultas->Valor(), QString());
        // Escribe types text that matches no locality. The locality value becomes empty and the
        // zones are enabled again.
        Escribe(f.r.cboLocalidadResultas, "Roq");
        QVERIFY(f.r.cboZonasResultas->isEnabled());
        QCOMPARE(f.r.cboLocalidadResultas->Valor(), QString());
        // A zone does not disable the localities.
        Elige(f.r.cboZonasResultas, "03");
        QVERIFY(f.r.cboLocalidadResultas->isEnabled());
        // A province that is not one empties the other lists and their filters.
        Escribe(f.r.cboProvinciaResultas, "Xx");
        QCOMPARE(f.r.cboAreasResultas->Valor(), QString());
        QCOMPARE(f.r.cboZonasResultas->Valor(), QString());
        // The area clone loses its filter. With every criterion gone, all six posts show, as in
        // the "nada" row.
        QVERIFY(!p.sesion.tablas.rsAreasClon->HasFilter());
        QCOMPARE(f.Plazas().size(), 6);
    }

    void noTocaLasListasDeVacantes()
    {
        PlazasPrueba p;
        Resultas f(p);
        // The Vacantes criteria and filters are set and recorded before the Resultas page is
        // touched. The test then checks that they are unchanged afterwards.
        PaginaVacantes& v = *f.form.pagVacantes;
        Elige(v.cboProvinciaVacantes, "04");
        Elige(v.cboAreasVacantes, "01");
        v.txtCodVacante->setText("41001");
        const Catalogo& c = p.sesion.cat;
        const QVariant filtros[] = {c.rsAreas->Filter(),          c.rsZonas->Filter(),
                                    c.rsLocalidadesVac->Filter(), c.rsConsejerias->Filter(),
                                    c.rsProvincias->Filter(),     p.sesion.tablas.rsPuestosVacantes->Filter()};

        Elige(f.r.cboProvinciaResultas, "18");
        Elige(f.r.cboAreasResultas, "05");
        Elige(f.r.cboZonasResultas, "04");
        Elige(f.r.cboConsejeriaResultas, "050");
        Elige(f.r.cboLocalidadResultas, "18087");
        // Cancelar is pressed too, because clearing the Resultas entry must not clear the Vacantes
        // lists either.
        f.r.cmdCancelarResultas->click();

        const QVariant despues[] = {c.rsAreas->Filter(),          c.rsZonas->Filter(),
                                    c.rsLocalidadesVac->Filter(), c.rsConsejerias->Filter(),
                                    c.rsProvincias->Filter(),     p.sesion.tablas.rsPuestosVacantes->Filter()};
        // Each recorded filter is compared with the one read afterwards at the same position.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(despues[i], filtros[i]);
        QCOMPARE(v.cboProvinciaVacantes->Valor(), QStringLiteral("04"));
        QCOMPARE(v.cboAreasVacantes->Valor(), QStringLiteral("01"));
        QCOMPARE(v.txtCodVacante->text(), QStringLiteral("41001"));
        // The count label still shows what the Vacantes filters gave before the Resultas page was
        // used.
        QCOMPARE(v.lblPlazas->text(), QStringLiteral("Códigos Localizados: 2"));
    }

    void aceptarSinDemarcacionYModificar()
    {
        PlazasPrueba p;
        Resultas f(p);
        f.Acepta("41003");
        f.Acepta("41001");
        f.Acepta("41004", "1");
        // 41003 and 41001 are appended in turn, and 41004 with order 1 goes first.
        QCOMPARE(f.Elegidas(), QStringList({"41004", "41003", "41001"}));
        // Resultas rows get an empty Demarcacion, whereas Vacantes fills it from the post.
        QCOMPARE(Columna(p.sesion.cat.rsSolResultas, "Demarcacion"), QStringList({"", "", ""}));
        QCOMPARE(Columna(p.sesion.cat.rsSolResultas, "Area"),
                 QStringList({"Granada", "Poniente de Almería", "Almería"}));
        // Once a post is in the request, the body list on the data page is locked.
        QVERIFY(!f.form.pagDatos->cboCuerpo->isEnabled());
        // The grid has no demarcation column.
        for (int i = 0; i < f.r.grdResultas->model()->columnCount(); ++i)
            QVERIFY(
                !f.r.grdResultas->model()->headerData(i, Qt::Horizontal).toString().startsWith("Demarcaci"));

        // Row 2 is 41001. Giving it order 1 moves it to the front.
        Selecciona(f.r.grdResultas, {2});
        f.r.cmdUpdateResultas->click();
        QCOMPARE(f.form.pagResultas->Modo(), ModoEntrada::Modificacion);
        QCOMPARE(f.r.txtDescResultas->text(), QStringLiteral("Medicina A1"));
        f.r.txtOrdenResultas->setText("1");
        f.r.cmdAceptarResultas->click();
        QCOMPARE(f.Elegidas(), QStringList({"41001", "41004", "41003"}));
        // Ids stay with their rows: 41003 got 0, 41001 got 1 and 41004 got 2, whatever order they
        // now have.
        QCOMPARE(Columna(p.sesion.cat.rsSolResultas, "IdSolicitud"), QStringList({"1", "2", "0"}));
        QCOMPARE(f.form.pagResultas->Modo(), ModoEntrada::Alta);

        // A post already in the request is refused, with a message titled for this page.
        f.Acepta("41003");
        QCOMPARE(f.Textos(), QStringList{"Este puesto ya ha sido agregado a la solicitud"});
        QCOMPARE(p.mensajes.Mensajes().front().titulo, QStringLiteral("Solicitud Resultas"));
    }

    void modificarYBorrarSoloConUnaFila()
    {
        PlazasPrueba p;
        Resultas f(p);
        for (const char* c : {"41001", "41002", "41003", "41004"})
            f.Acepta(c);
        // Three rows: nothing is asked, nothing is deleted, nothing is modified.
        Selecciona(f.r.grdResultas, {0, 1, 2});
        // With three rows selected, neither Delete nor Update asks or warns. On Vacantes, a
        // multi-row delete asks with the count and a multi-row update warns.
        f.r.cmdDelResultas->click();
        f.r.cmdUpdateResultas->click();
        QVERIFY(p.mensajes.Mensajes().empty());
        QCOMPARE(f.Elegidas().size(), 4);
        QCOMPARE(f.form.pagResultas->Modo(), ModoEntrada::Alta);
        // One row: asked, deleted, renumbered.
        Selecciona(f.r.grdResultas, {1});
        // Responde sets the answer the message service gives to the next question, so it goes
        // before the click.
        p.mensajes.Responde(Respuesta::Si);
        f.r.cmdDelResultas->click();
        QCOMPARE(f.Textos(), QStringList{"¿Desea borrar la fila seleccionada?"});
        QCOMPARE(f.Elegidas(), QStringList({"41001", "41003", "41004"}));
        // After 41002 is deleted, the orders are renumbered 1 to 3 while ids 0, 2 and 3 are kept.
        QCOMPARE(Columna(p.sesion.cat.rsSolResultas, "Orden"), QStringList({"1", "2", "3"}));
        QCOMPARE(Columna(p.sesion.cat.rsSolResultas, "IdSolicitud"), QStringList({"0", "2", "3"}));
    }

    void insertarTodasUnaVez()
    {
        PlazasPrueba p;
        Resultas f(p);
        f.Acepta("41005");
        // Province 18 holds 41004 and 41005. 41005 is already chosen, so inserting all adds only
        // 41004.
        Elige(f.r.cboProvinciaResultas, "18");
        QVERIFY(f.r.cmdInsertaTodasResultas->isEnabled());
        f.r.cmdInsertaTodasResultas->click();
        QCOMPARE(f.Elegidas(), QStringList({"41005", "41004"}));
        QCOMPARE(Columna(p.sesion.cat.rsSolResultas, "Demarcacion"), QStringList({"", ""}));
        QCOMPARE(f.r.grdResultas->model()->rowCount(), 2);
        // Insert-all works once on this page and then stays disabled. On Vacantes, it stays
        // enabled.
        QVERIFY(!f.r.cmdInsertaTodasResultas->isEnabled());
        // Nothing on the page brings it back.
        f.r.cmdCancelarResultas->click();
        f.form.EjecutaMenu(frmSolicitudes::Ayuda);
        Selecciona(f.r.grdResultas, {0});
        p.mensajes.Responde(Respuesta::Si);
        f.r.cmdDelResultas->click();
        QVERIFY(!f.r.cmdInsertaTodasResultas->isEnabled());
    }
};

MARBEL_TEST_MAIN(TestPaginaResultas)
#include "TestPaginaResultas.moc"
