// The Vacantes page, driven offscreen as the user drives it: the filter cascade, the entry area and
// the buttons.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "ListaDatos.h"
#include "PaginaLista.h"
#include "PaginaResultas.h"
#include "PaginaVacantes.h"
#include "PlazasPrueba.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::pruebas;
using Respuesta = ServicioMensajes::Respuesta;

namespace {

// Fixture for the Vacantes page. The 2 is the same index that cadaPaginaGuardaSuOrdenAnterior
// gives tabPrincipal to come back to this page.
struct Vacantes : FormularioPlazas
{
    explicit Vacantes(PlazasPrueba& p) : FormularioPlazas(p, 2), v(*form.pagVacantes) {}

    // The posts the Vacantes filters let through, in recordset order.
    QStringList Plazas() const { return Columna(prueba.sesion.tablas.rsPuestosVacantes, "CodConvocatoria"); }
    // The posts in the Vacantes request, in row order, which is the request's order.
    QStringList Elegidas() const { return Columna(prueba.sesion.cat.rsSolVacantes, "CodConvocatoria"); }
    // The user chooses a post and presses "Aceptar", with an order typed or not.
    void Acepta(const QString& codigo, const QString& orden = {})
    {
        // An empty order appends at the end. An order past the end also lands last, as
        // modificarCambiaOrdenYDemarcacion shows with 40.
        Elige(v.cboPuestoVacante, codigo);
        v.txtOrdenVacante->setText(orden);
        v.cmdAceptarVacante->click();
    }
    // A new province, typed as the user does (the first one too).
    void CambiaProvincia(const QString& nombre) { Escribe(v.cboProvinciaVacantes, nombre); }

    // The form's own Vacantes page, driven directly by every test.
    PaginaVacantes& v;
};

} // namespace

class TestPaginaVacantes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the cascade lets through, for the filter lists as the user leaves them.
    void filtroDeLaCascada_data()
    {
        // An empty string leaves that list untouched, except the province, which is always chosen.
        QTest::addColumn<QString>("provincia");
        QTest::addColumn<QString>("institucion");
        QTest::addColumn<QString>("localidad");
        QTest::addColumn<QString>("area");
        QTest::addColumn<QString>("zona");
        QTest::addColumn<QStringList>("plazas");
        // The province alone stands for its areas: a post of the province without an area is not one.
        QTest::newRow("provincia sola") << "04"
                                        << ""
                                        << ""
                                        << ""
                                        << "" << QStringList{"41001", "41002", "41003"};
        // Province 18 holds 41004 and 41005.
        QTest::newRow("otra provincia") << "18"
                                        << ""
                                        << ""
                                        << ""
                                        << "" << QStringList{"41004", "41005"};
        // A zone alone is paired with each area of the province.
        QTest::newRow("provincia y zona") << "04"
                                          << ""
                                          << ""
                                          << ""
                                          << "02" << QStringList{"41002"};
        // Area 02 keeps only 41003 of province 04's three posts.
        QTest::newRow("provincia y área") << "04"
                                          << ""
                                          << ""
                                          << "02"
                                          << "" << QStringList{"41003"};
        // A locality stands in for the area criterion. 41006 has no area and is left out by the
        // province alone, yet it appears here.
        QTest::newRow("localidad") << "04"
                                   << ""
                                   << "04013"
                                   << ""
                                   << "" << QStringList{"41001", "41002", "41006"};
        // An institution, like a locality, also lets 41006 through.
        QTest::newRow("institución") << "04"
                                     << "010"
                                     << ""
                                     << ""
                                     << "" << QStringList{"41001", "41002", "41006"};
        // Institution 010 with zone 01 keeps only 41001 of the three posts that 010 alone gives.
        QTest::newRow("institución y zona") << "04"
                                            << "010"
                                            << ""
                                            << ""
                                            << "01" << QStringList{"41001"};
        // The institutions are not narrowed by the province: one chosen counts on its own.
        QTest::newRow("institución de otra provincia") << "04"
                                                       << "050"
                                                       << ""
                                                       << ""
                                                       << "" << QStringList{"41004", "41005"};
    }
    void filtroDeLaCascada()
    {
        QFETCH(QString, provincia);
        QFETCH(QString, institucion);
        QFETCH(QString, localidad);
        QFETCH(QString, area);
        QFETCH(QString, zona);
        QFETCH(QStringList, plazas);
        PlazasPrueba p;
        Vacantes f(p);
        // The province is always chosen, so the cascade is enabled, as
        // sinProvinciaSoloLaProvinciaSeUsa shows.
        Elige(f.v.cboProvinciaVacantes, provincia);
        if (!institucion.isEmpty()) Elige(f.v.cboConsejeriaVacantes, institucion);
        if (!area.isEmpty()) Elige(f.v.cboAreasVacantes, area);
        // The locality and zone values are set directly, and then the signal the page listens for
        // is raised by hand. Cerrado is raised for the locality and Abandonado for the zone, which
        // is how the page hears each list.
        if (!localidad.isEmpty()) {
            f.v.cboLocalidadVacantes->FijaValor(localidad);
            Q_EMIT f.v.cboLocalidadVacantes->Cerrado();
        }
        if (!zona.isEmpty()) {
            f.v.cboZonasVacantes->FijaValor(zona);
            Q_EMIT f.v.cboZonasVacantes->Abandonado();
        }
        QCOMPARE(f.Plazas(), plazas);
        // The count label follows the filtered posts, for example "Códigos Localizados: 3" for
        // province 04 alone.
        QCOMPARE(f.v.lblPlazas->text(), QStringLiteral("Códigos Localizados: %1").arg(plazas.size()));
        // The post list offers what the filters let through.
        QCOMPARE(f.v.cboPuestoVacante->count(), plazas.size());
        // No row of the cascade may show a message.
        QVERIFY(p.mensajes.Mensajes().empty());
    }

    void sinProvinciaNadaFiltraNiElCodigo()
    {
        PlazasPrueba p;
        Vacantes f(p);
        f.v.txtCodVacante->setFocus();
        QTest::qWait(0); // the reactions to leaving the previous field, before the keys
        QTest::keyClicks(f.v.txtCodVacante, "41004");
        f.v.cboPuestoVacante->setFocus();
        // Leaving the code box: no filter applies, and the typed post is chosen among all of them.
        QTRY_COMPARE(f.v.cboPuestoVacante->Valor(), QStringLiteral("41004"));
        QCOMPARE(f.Plazas().size(), 6);
        // Once the code picks a post, the focus moves on to Aceptar.
        QTRY_VERIFY(f.v.cmdAceptarVacante->hasFocus());
        QCOMPARE(f.v.txtCodVacante->text(), QStringLiteral("41004"));
        // With a province, the code is one more criterion.
        Elige(f.v.cboProvinciaVacantes, "04");
        f.v.txtCodVacante->setText("41003");
        // With a code typed, the built filter is the code clause alone. Refiltra then applies it.
        QCOMPARE(f.v.ConstruyeFiltroPlazas(), QStringLiteral("CodConvocatoria='41003'"));
        f.v.Refiltra();
        QCOMPARE(f.Plazas(), QStringList{"41003"});
    }

    // A province whose areas are not in the catalog offers no post (rather than every post).
    void provinciaSinAreasNoMuestraNinguna()
    {
        PlazasPrueba p;
        Catalogo& c = p.sesion.cat;
        // Province 11 is added to the catalog before the form is built, so the province list
        // offers it while no area belongs to it.
        Fila(c.rsProvincias, {"11", "Cádiz"});
        Vacantes f(p);
        Elige(f.v.cboProvinciaVacantes, "11");
        QVERIFY(f.Plazas().isEmpty());
        f.v.cboZonasVacantes->FijaTexto("Almería Centro"); // a zone typed although none is offered
        f.v.Refiltra();
        QVERIFY(f.Plazas().isEmpty());
        f.v.cboZonasVacantes->FijaTexto(QString());
        // Clearing the typed zone and choosing province 04 brings back its three posts.
        Elige(f.v.cboProvinciaVacantes, "04");
        QCOMPARE(f.Plazas().size(), 3);
    }

    void localidadYZonaSeExcluyen()
    {
        PlazasPrueba p;
        Vacantes f(p);
        Elige(f.v.cboProvinciaVacantes, "04");
        // The zone is set first, and choosing a locality then clears it and disables the zone
        // list.
        f.v.cboZonasVacantes->FijaValor("03");
        f.v.cboLocalidadVacantes->FijaValor("04079");
        Q_EMIT f.v.cboLocalidadVacantes->Cerrado();
        QVERIFY(!f.v.cboZonasVacantes->isEnabled());
        QCOMPARE(f.v.cboZonasVacantes->Valor(), QString());
        QCOMPARE(f.Plazas(), QStringList{"41003"});
        // Emptying the locality gives the zones back.
        f.v.cboLocalidadVacantes->FijaTexto(QString());
        // Leaving an emptied locality list enables the zones again and restores province 04's
        // three posts.
        Q_EMIT f.v.cboLocalidadVacantes->Abandonado();
        QVERIFY(f.v.cboZonasVacantes->isEnabled());
        QCOMPARE(f.Plazas().size(), 3);
        // And the reverse.
        f.v.cboZonasVacantes->FijaValor("01");
        // A zone chosen and its popup closed disable the localities, and emptying the zone enables
        // them again.
        Q_EMIT f.v.cboZonasVacantes->Cerrado();
        QVERIFY(!f.v.cboLocalidadVacantes->isEnabled());
        f.v.cboZonasVacantes->FijaTexto(QString());
        Q_EMIT f.v.cboZonasVacantes->Cerrado();
        QVERIFY(f.v.cboLocalidadVacantes->isEnabled());
    }

    void institucionLimitaLocalidadesYZonas()
    {
        PlazasPrueba p;
        Vacantes f(p);
        Elige(f.v.cboProvinciaVacantes, "04");
        // Province 04 offers two localities and three zones before any institution is chosen.
        QCOMPARE(f.v.cboLocalidadVacantes->count(), 2);
        QCOMPARE(f.v.cboZonasVacantes->count(), 3);
        Elige(f.v.cboConsejeriaVacantes, "020");
        // Only where the institution has centres, and only its zones.
        QCOMPARE(Columna(p.sesion.cat.rsLocalidadesVac, "CodLocalidad"), QStringList{"04079"});
        QCOMPARE(Columna(p.sesion.cat.rsZonas, "CodZona"), QStringList{"03"});
        QCOMPARE(f.v.cboLocalidadVacantes->count(), 1);
        QCOMPARE(f.v.cboZonasVacantes->count(), 1);
        // Chosen again and again, the zones keep one filter of the same length.
        const QString filtro = p.sesion.cat.rsZonas->Filter().toString();
        // Abandonado is raised three times, and the filter string must stay the same. Repeating
        // the reaction must not pile up criteria.
        for (int i = 0; i < 3; ++i)
            Q_EMIT f.v.cboZonasVacantes->Abandonado();
        QCOMPARE(p.sesion.cat.rsZonas->Filter().toString(), filtro);
    }

    void sinProvinciaSoloLaProvinciaSeUsa()
    {
        PlazasPrueba p;
        Vacantes f(p);
        // Before any province, only the province list is enabled. Choosing one enables the four
        // lists that depend on it.
        for (ListaDatos* l : {f.v.cboConsejeriaVacantes, f.v.cboLocalidadVacantes, f.v.cboAreasVacantes,
                              f.v.cboZonasVacantes})
            QVERIFY(!l->isEnabled());
        QVERIFY(f.v.cboProvinciaVacantes->isEnabled());
        Elige(f.v.cboProvinciaVacantes, "18");
        for (ListaDatos* l : {f.v.cboConsejeriaVacantes, f.v.cboLocalidadVacantes, f.v.cboAreasVacantes,
                              f.v.cboZonasVacantes})
            QVERIFY(l->isEnabled());
    }

    void nuevaProvinciaLimpiaLaEntradaYSeQueda()
    {
        PlazasPrueba p;
        Vacantes f(p);
        // Typing a province records its name as the previous Vacantes province.
        f.CambiaProvincia("Almería");
        QCOMPARE(p.sesion.solicitud.ProvinciaVacantesAnterior, QStringLiteral("Almería"));
        Elige(f.v.cboConsejeriaVacantes, "010");
        Elige(f.v.cboAreasVacantes, "01");
        f.v.txtCodVacante->setText("41001");
        Elige(f.v.cboPuestoVacante, "41001");
        f.CambiaProvincia("Granada");
        // Typing "Granada" resolves to value 18, with the name kept as the text.
        QCOMPARE(f.v.cboProvinciaVacantes->Valor(), QStringLiteral("18"));
        QCOMPARE(f.v.cboProvinciaVacantes->Texto(), QStringLiteral("Granada"));
        // A new province empties every entry list and the code box, leaving only its own posts.
        for (ListaDatos* l : {f.v.cboConsejeriaVacantes, f.v.cboLocalidadVacantes, f.v.cboAreasVacantes,
                              f.v.cboZonasVacantes, f.v.cboPuestoVacante})
            QCOMPARE(l->Texto(), QString());
        QCOMPARE(f.v.txtCodVacante->text(), QString());
        QCOMPARE(f.Plazas(), QStringList({"41004", "41005"}));
        QCOMPARE(f.v.cboAreasVacantes->count(), 1);
        // The same province typed again changes nothing.
        Elige(f.v.cboAreasVacantes, "05");
        f.CambiaProvincia("Granada");
        QCOMPARE(f.v.cboAreasVacantes->Valor(), QStringLiteral("05"));
    }

    // Picked from the popup, a new province clears the rest once the list is left.
    void nuevaProvinciaElegidaAlSalir()
    {
        PlazasPrueba p;
        Vacantes f(p);
        Elige(f.v.cboProvinciaVacantes, "04");
        // Abandonado is raised as if the list were left. QTRY_COMPARE waits until the province
        // name has been recorded.
        Q_EMIT f.v.cboProvinciaVacantes->Abandonado();
        QTRY_COMPARE(p.sesion.solicitud.ProvinciaVacantesAnterior, QStringLiteral("Almería"));
        Elige(f.v.cboAreasVacantes, "02");
        // The focus is put in the code box before the second province, and the end of the test
        // checks that it is still there.
        f.v.txtCodVacante->setFocus();
        Elige(f.v.cboProvinciaVacantes, "18");
        Q_EMIT f.v.cboProvinciaVacantes->Abandonado();
        QTRY_COMPARE(p.sesion.solicitud.ProvinciaVacantesAnterior, QStringLiteral("Granada"));
        // The change of province clears the area chosen under province 04.
        QCOMPARE(f.v.cboAreasVacantes->Valor(), QString());
        QCOMPARE(f.v.cboProvinciaVacantes->Valor(), QStringLiteral("18"));
        QCOMPARE(f.Plazas(), QStringList({"41004", "41005"}));
        QVERIFY(f.v.txtCodVacante->hasFocus()); // the focus stays where the user put it
    }

    void aceptarAnadeEnOrden()
    {
        PlazasPrueba p;
        Vacantes f(p);
        // Into an empty request, order 7 lands first, because it is past the end. 41001 is
        // appended, and 41004 with order 1 goes first.
        f.Acepta("41003", "7");
        f.Acepta("41001");
        f.Acepta("41004", "1");
        QVERIFY(p.mensajes.Mensajes().empty());
        QCOMPARE(f.Elegidas(), QStringList({"41004", "41003", "41001"}));
        const RecordsetPtr rs = p.sesion.cat.rsSolVacantes;
        // Ids follow insertion order: 41003 is 0, 41001 is 1 and 41004 is 2.
        QCOMPARE(Columna(rs, "IdSolicitud"), QStringList({"2", "0", "1"}));
        QCOMPARE(Columna(rs, "Area"), QStringList({"Granada", "Poniente de Almería", "Almería"}));
        QCOMPARE(Columna(rs, "Zona"), QStringList({"Granada Norte", "Roquetas", "Almería Centro"}));
        // Vacantes rows get a Demarcacion from their post, unlike Resultas.
        QCOMPARE(Columna(rs, "Demarcacion"), QStringList({"GR", "PO", "AL"}));
        QCOMPARE(f.v.grdVacantes->model()->rowCount(), 3);
        // Column 1 of the grid holds the post code, and row 0 must be the first in order.
        QCOMPARE(f.v.grdVacantes->model()->index(0, 1).data().toString(), QStringLiteral("41004"));
        // Once a post is chosen, body and group stay; the entry area is clear and in add mode.
        QVERIFY(!f.form.pagDatos->cboCuerpo->isEnabled());
        QVERIFY(!f.form.pagDatos->cboGrupo->isEnabled());
        QCOMPARE(f.v.cboPuestoVacante->Valor(), QString());
        QCOMPARE(f.form.pagVacantes->Modo(), ModoEntrada::Alta);
    }

    void aceptarRechaza_data()
    {
        // Two ways the post list text can fail. "Medicina A1" is the description of 41001, which
        // the test accepts first.
        QTest::addColumn<QString>("texto"); // what the post list holds
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("no es una plaza") << "Medicina Z9"
                                         << "El puesto elegido no es válido";
        QTest::newRow("ya elegida") << "Medicina A1"
                                    << "Este puesto ya ha sido agregado a la solicitud";
    }
    void aceptarRechaza()
    {
        QFETCH(QString, texto);
        QFETCH(QString, mensaje);
        PlazasPrueba p;
        Vacantes f(p);
        // 41001 goes in first, so the second row's text names a post already in the request.
        f.Acepta("41001");
        f.v.cboPuestoVacante->FijaTexto(texto);
        f.v.txtOrdenVacante->setText("1");
        f.v.cmdAceptarVacante->click();
        QCOMPARE(f.Textos(), QStringList{mensaje});
        QCOMPARE(p.mensajes.Mensajes().front().titulo, QStringLiteral("Solicitud Vacantes"));
        QCOMPARE(f.Elegidas(), QStringList{"41001"});
        // After a refusal, the post text and the order box are both cleared.
        QCOMPARE(f.v.cboPuestoVacante->Texto(), QString());
        QCOMPARE(f.v.txtOrdenVacante->text(), QString());
    }

    // The post list takes no made-up text: typing finds a post by its name or its code, and what
    // finds none leaves the list as it was. "Aceptar" with no post says so and marks the list.
    void laListaDePlazasNoAdmiteTextoLibre_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("valor");
        // The search ignores case: the lowercase "medicina g" still finds a post.
        QTest::newRow("por el nombre") << "medicina g" << "41004";
        QTest::newRow("por el código") << "41003" << "41003";
        // The search matches inside the name and ignores the accent the name carries.
        QTest::newRow("dentro del nombre, sin acento") << "sin are" << "41006";
        // Text that matches nothing leaves the value empty.
        QTest::newRow("nada") << "xyz" << "";
    }
    void laListaDePlazasNoAdmiteTextoLibre()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, valor);
        // The interval is application-wide, so it is saved here and set back at the end. A long
        // interval makes every key one incremental search.
        const int intervalo = QApplication::keyboardInputInterval();
        QApplication::setKeyboardInputInterval(60000); // the keys count as typed in a row
        PlazasPrueba p;
        Vacantes f(p);
        ListaDatos* puesto = f.v.cboPuestoVacante;
        puesto->setFocus();
        QTest::keyClicks(puesto, tecleado);
        QCOMPARE(puesto->Valor(), valor);
        // After typing, the list text is either empty or exactly one of its items.
        QVERIFY(puesto->Texto().isEmpty() || puesto->EsElemento());
        QTest::keyClick(puesto, Qt::Key_Return);
        // With no post chosen, Aceptar shows the message, marks the list, puts the focus back on
        // it and writes a hint in the status bar.
        if (valor.isEmpty()) {
            f.v.cmdAceptarVacante->click();
            QCOMPARE(f.Textos(), QStringList{"El puesto elegido no es válido"});
            QTRY_VERIFY(TieneAviso(puesto));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(puesto));
            QCOMPARE(f.form.statusBar()->currentMessage(), QString("Elija una plaza de la lista"));
            // Choosing one takes the mark off.
            QTest::keyClicks(puesto, "41002");
            QVERIFY(!TieneAviso(puesto));
        } else {
            // Enter picks it: the focus is on "Aceptar", which Enter presses.
            QTRY_VERIFY(f.v.cmdAceptarVacante->hasFocus());
            QTest::keyClick(f.v.cmdAceptarVacante, Qt::Key_Return);
            QVERIFY(f.Textos().isEmpty());
            QCOMPARE(f.Elegidas(), QStringList{valor});
        }
        QApplication::setKeyboardInputInterval(intervalo);
    }

    void laCajaDeOrdenSoloAdmite1a32000_data()
    {
        QTest::addColumn<QString>("escrito");
        QTest::addColumn<QString>("queda");
        // Zero, values above 32000, decimals and negatives are emptied. 1 to 32000 are kept as
        // typed.
        QTest::newRow("0") << "0"
                           << "";
        QTest::newRow("32001") << "32001"
                               << "";
        QTest::newRow("32000") << "32000"
                               << "32000";
        QTest::newRow("7") << "7"
                           << "7";
        QTest::newRow("con coma") << "3.5"
                                  << "";
        QTest::newRow("negativo") << "-3"
                                  << "";
    }
    void laCajaDeOrdenSoloAdmite1a32000()
    {
        QFETCH(QString, escrito);
        QFETCH(QString, queda);
        PlazasPrueba p;
        Vacantes f(p);
        f.v.txtOrdenVacante->setFocus();
        QTest::keyClicks(f.v.txtOrdenVacante, escrito);
        // The check runs when the box is left, so the focus is moved away and QTRY_COMPARE waits
        // for the result.
        f.v.txtCodVacante->setFocus();
        QTRY_COMPARE(f.v.txtOrdenVacante->text(), queda);
    }

    // Each post page keeps the order of the row it took: a row taken on Resultas meanwhile does not
    // change what "Aceptar" on Vacantes moves.
    void cadaPaginaGuardaSuOrdenAnterior()
    {
        PlazasPrueba p;
        Vacantes f(p);
        for (const char* c : {"41001", "41002", "41003", "41004", "41005"})
            f.Acepta(c);
        // Row 4 is 41005. Update records its order, 5, as the previous order of this page.
        Selecciona(f.v.grdVacantes, {4});
        f.v.cmdUpdateVacante->click();

        PaginaResultas& r = *f.form.pagResultas;
        // On Resultas, two posts are added and row 1 is updated, which records order 2 on that
        // page only.
        f.form.tabPrincipal->setCurrentIndex(3);
        for (const char* c : {"41001", "41002"}) {
            Elige(r.cboPuestoResultas, c);
            r.txtOrdenResultas->setText({});
            r.cmdAceptarResultas->click();
        }
        Selecciona(r.grdResultas, {1});
        r.cmdUpdateResultas->click();
        QCOMPARE(r.OrdenAnterior(), int16_t(2));

        f.form.tabPrincipal->setCurrentIndex(2);
        // Back on Vacantes, the previous order is still 5, so Aceptar with order 1 moves 41005 to
        // the front.
        QCOMPARE(f.form.pagVacantes->OrdenAnterior(), int16_t(5));
        f.v.txtOrdenVacante->setText("1");
        f.v.cmdAceptarVacante->click();
        QCOMPARE(f.Elegidas(), QStringList({"41005", "41001", "41002", "41003", "41004"}));
        // The orders are renumbered 1 to 5 after the move.
        QCOMPARE(Columna(p.sesion.cat.rsSolVacantes, "Orden"), QStringList({"1", "2", "3", "4", "5"}));
    }

    void modificarCambiaOrdenYDemarcacion()
    {
        PlazasPrueba p;
        Vacantes f(p);
        for (const char* c : {"41001", "41002", "41003", "41004", "41005"})
            f.Acepta(c);
        Selecciona(f.v.grdVacantes, {4});
        f.v.cmdUpdateVacante->click();
        QCOMPARE(f.form.pagVacantes->Modo(), ModoEntrada::Modificacion);
        QCOMPARE(f.form.pagVacantes->OrdenAnterior(), int16_t(5));
        // Modify mode fills the entry from the row: order 5, description and demarcation GR.
        QCOMPARE(f.v.txtOrdenVacante->text(), QStringLiteral("5"));
        QCOMPARE(f.v.txtDescVacantes->text(), QStringLiteral("Medicina G2"));
        QCOMPARE(f.v.txtDemPlaza->text(), QStringLiteral("GR"));
        QVERIFY(f.v.txtDescVacantes->isVisible());
        QVERIFY(!f.v.lblPlazas->isVisible());
        // In modify mode, the province and the code box are disabled, so only order and
        // demarcation can change.
        QVERIFY(!f.v.cboProvinciaVacantes->isEnabled()); // the post is locked meanwhile
        QVERIFY(!f.v.txtCodVacante->isEnabled());
        f.v.txtOrdenVacante->setText("2");
        f.v.txtDemPlaza->setText("XX");
        f.v.cmdAceptarVacante->click();
        // Order 2 moves 41005 to second place. Its id stays 4, and its demarcation becomes XX.
        QCOMPARE(f.Elegidas(), QStringList({"41001", "41005", "41002", "41003", "41004"}));
        QCOMPARE(Columna(p.sesion.cat.rsSolVacantes, "IdSolicitud"), QStringList({"0", "4", "1", "2", "3"}));
        QCOMPARE(Columna(p.sesion.cat.rsSolVacantes, "Demarcacion"),
                 QStringList({"AL", "XX", "AL", "PO", "GR"}));
        QCOMPARE(f.form.pagVacantes->Modo(), ModoEntrada::Alta);
        // Back in add mode, the count label shows again in place of the description.
        QVERIFY(f.v.lblPlazas->isVisible());
        QVERIFY(!f.v.txtDescVacantes->isVisible());

        // An order past the end is the last place.
        Selecciona(f.v.grdVacantes, {0});
        f.v.cmdUpdateVacante->click();
        f.v.txtOrdenVacante->setText("40");
        f.v.cmdAceptarVacante->click();
        // 41001 asked for order 40 among five rows goes last, with no message.
        QCOMPARE(f.Elegidas(), QStringList({"41005", "41002", "41003", "41004", "41001"}));
        QVERIFY(p.mensajes.Mensajes().empty());
    }

    void modificarSinOrdenOSinUnaFila()
    {
        PlazasPrueba p;
        Vacantes f(p);
        f.Acepta("41001");
        f.Acepta("41002");
        Selecciona(f.v.grdVacantes, {0, 1});
        // Update with two rows selected only informs, with the information icon, and stays in add
        // mode.
        f.v.cmdUpdateVacante->click();
        QCOMPARE(f.Textos(), QStringList{"Debe seleccionar una unica plaza para modificar"});
        QCOMPARE(p.mensajes.Mensajes().front().icono, ServicioMensajes::Icono::Informacion);
        QCOMPARE(f.form.pagVacantes->Modo(), ModoEntrada::Alta);
        // Limpia empties the recorded messages so that the next check sees only new ones.
        p.mensajes.Limpia();
        Selecciona(f.v.grdVacantes, {1});
        f.v.cmdUpdateVacante->click();
        f.v.txtOrdenVacante->clear();
        // An empty order in modify mode is refused with an Error title, and the page stays in
        // modify mode.
        f.v.cmdAceptarVacante->click();
        QCOMPARE(f.Textos(), QStringList{"Debe asignar un orden a esta plaza"});
        QCOMPARE(p.mensajes.Mensajes().front().titulo, QStringLiteral("Error"));
        QCOMPARE(f.form.pagVacantes->Modo(), ModoEntrada::Modificacion); // still modifying
        QCOMPARE(f.Elegidas(), QStringList({"41001", "41002"}));
    }

    void borrarUnaOVarias()
    {
        PlazasPrueba p;
        Vacantes f(p);
        for (const char* c : {"41001", "41002", "41003", "41004", "41005"})
            f.Acepta(c);
        // Rows 2 and 4: asked with the count; the rest renumbered, their ids kept.
        Selecciona(f.v.grdVacantes, {1, 3});
        p.mensajes.Responde(Respuesta::Si);
        f.v.cmdDelVacante->click();
        QCOMPARE(f.Textos(), QStringList{"Se van a eliminar 2 entradas. ¿Desea Continuar?"});
        QCOMPARE(f.Elegidas(), QStringList({"41001", "41003", "41005"}));
        QCOMPARE(Columna(p.sesion.cat.rsSolVacantes, "Orden"), QStringList({"1", "2", "3"}));
        // The ids of 41001, 41003 and 41005 remain 0, 2 and 4 while the orders become 1 to 3.
        QCOMPARE(Columna(p.sesion.cat.rsSolVacantes, "IdSolicitud"), QStringList({"0", "2", "4"}));
        QCOMPARE(f.v.grdVacantes->model()->rowCount(), 3);
        // One row: the other question; No deletes nothing.
        p.mensajes.Limpia();
        Selecciona(f.v.grdVacantes, {0});
        // With one row, the question differs, and the No answer leaves all three rows.
        p.mensajes.Responde(Respuesta::No);
        f.v.cmdDelVacante->click();
        QCOMPARE(f.Textos(), QStringList{"¿Desea borrar la fila seleccionada?"});
        QCOMPARE(f.Elegidas().size(), 3);
        QVERIFY(!f.form.pagDatos->cboCuerpo->isEnabled());
        // Emptied, the list lets the body be chosen again.
        Selecciona(f.v.grdVacantes, {0, 1, 2});
        p.mensajes.Responde(Respuesta::Si);
        // Deleting every row empties the request, and the body list on the data page is enabled
        // again.
        f.v.cmdDelVacante->click();
        QVERIFY(f.Elegidas().isEmpty());
        QVERIFY(f.form.pagDatos->cboCuerpo->isEnabled());
    }

    void insertarTodasYLuegoUnaRepetida()
    {
        PlazasPrueba p;
        Vacantes f(p);
        f.Acepta("41004");
        // 41004 is already chosen, so inserting all for province 18 adds only 41005.
        Elige(f.v.cboProvinciaVacantes, "18");
        f.v.cmdTodasVacantes->click();
        QCOMPARE(f.Elegidas(), QStringList({"41004", "41005"}));
        QCOMPARE(f.v.grdVacantes->model()->rowCount(), 2);
        // Province 04 then adds its three posts after the existing ones.
        Elige(f.v.cboProvinciaVacantes, "04");
        f.v.cmdTodasVacantes->click(); // the button works again on this page
        QCOMPARE(f.Elegidas(), QStringList({"41004", "41005", "41001", "41002", "41003"}));
        QVERIFY(f.v.cmdTodasVacantes->isEnabled());
        Elige(f.v.cboProvinciaVacantes, "18");
        // Back on province 18, accepting 41005 again is refused and the count stays 5.
        f.Acepta("41005");
        QCOMPARE(f.Textos(), QStringList{"Este puesto ya ha sido agregado a la solicitud"});
        QCOMPARE(f.Elegidas().size(), 5);
    }

    void elMenuVuelveAlModoDeAlta()
    {
        PlazasPrueba p;
        Vacantes f(p);
        f.Acepta("41001");
        Selecciona(f.v.grdVacantes, {0});
        f.v.cmdUpdateVacante->click();
        QCOMPARE(f.form.pagVacantes->Modo(), ModoEntrada::Modificacion);
        // Running a menu command leaves modify mode. It also clears the order, enables the post
        // list again and clears the grid selection.
        f.form.EjecutaMenu(frmSolicitudes::Ayuda);
        QCOMPARE(f.form.pagVacantes->Modo(), ModoEntrada::Alta);
        QCOMPARE(f.v.txtOrdenVacante->text(), QString());
        QVERIFY(f.v.cboPuestoVacante->isEnabled());
        QCOMPARE(f.v.grdVacantes->NumSeleccionadas(), 0);
    }
};

MARBEL_TEST_MAIN(TestPaginaVacantes)
#include "TestPaginaVacantes.moc"
