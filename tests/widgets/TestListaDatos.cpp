/*
 * Checks ListaDatos, a combo box bound to a Recordset by EnlazaCombo, and its model
 * ModeloRecordset. Provincias gives a ten-row table with a repeated name and an empty one, and
 * Grupos a one-field table. Columna and Cabeceras read the model back, Avisos records the list's
 * signals in order, and Formulario gives a shown window with a second control to move the focus
 * to. The tests cover the model following the table's filter and sort only after Refresca, and a
 * value field and a text field that pick one row. They also check that refreshing or rebinding
 * keeps the value while the row is still shown, that only user actions emit Elegido, Cambiado,
 * Cerrado and Abandonado, and how typing finds rows.
 */
#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QVBoxLayout>

#include "ListaDatos.h"
#include "TestMain.h"

using namespace marbel;

namespace {

// One fixture row: code, name and a population count.
struct Provincia
{
    QString cod;
    QString nombre;
    qlonglong habitantes;
};

// CodProvincia (text 2), Provincia (text 20), Habitantes (64-bit). Two rows share the name
// "Sevilla" and one has no name, as catalog lists can.
RecordsetPtr Provincias()
{
    // The rows go in as written, so positions are: 0 Almería, 3 Granada, 4 Huelva, 5 Jaén, 6
    // Málaga, 7 Sevilla (41), 8 Sevilla (98), 9 the nameless 99.
    const QList<Provincia> filas = {
        {"04", "Almería", 731}, {"11", "Cádiz", 1245}, {"14", "Córdoba", 776}, {"18", "Granada", 921},
        {"21", "Huelva", 525},  {"23", "Jaén", 627},   {"29", "Málaga", 1717}, {"41", "Sevilla", 1947},
        {"98", "Sevilla", 12},  {"99", "", 0},
    };
    auto rs = Recordset::Crea();
    rs->AppendField("CodProvincia", Recordset::adVarChar, 2);
    rs->AppendField("Provincia", Recordset::adVarChar, 20);
    rs->AppendField("Habitantes", Recordset::adBigInt);
    rs->Open();
    for (const auto& f : filas) {
        rs->AddNew();
        rs->SetValue("CodProvincia", f.cod);
        rs->SetValue("Provincia", f.nombre);
        rs->SetValue("Habitantes", f.habitantes);
    }
    rs->Update();
    return rs;
}

// A one-field table, A, B, C, where the value and the text come from the same field.
RecordsetPtr Grupos()
{
    auto rs = Recordset::Crea();
    rs->AppendField("Grupo", Recordset::adVarChar, 1);
    rs->Open();
    for (const char* g : {"A", "B", "C"}) {
        rs->AddNew();
        rs->SetValue("Grupo", QString(g));
    }
    rs->Update();
    return rs;
}

// Reads every row of one column as display text.
QStringList Columna(const QAbstractItemModel& m, int columna)
{
    QStringList r;
    for (int f = 0; f < m.rowCount(); ++f)
        r << m.data(m.index(f, columna)).toString();
    return r;
}

// Reads the horizontal heading of every column.
QStringList Cabeceras(const QAbstractItemModel& m)
{
    QStringList r;
    for (int c = 0; c < m.columnCount(); ++c)
        r << m.headerData(c, Qt::Horizontal).toString();
    return r;
}

// Records the notifications of a list in the order they come.
struct Avisos
{
    explicit Avisos(ListaDatos& l)
    {
        // Each lambda appends to `lista` through `this`, so the order of the strings is the order
        // of emission.
        QObject::connect(&l, &ListaDatos::Elegido, [this] { lista << "Elegido"; });
        QObject::connect(&l, &ListaDatos::Cambiado, [this] { lista << "Cambiado"; });
        QObject::connect(&l, &ListaDatos::Cerrado, [this] { lista << "Cerrado"; });
        QObject::connect(&l, &ListaDatos::Abandonado, [this] { lista << "Abandonado"; });
    }
    QStringList lista;
};

// A form with the list and a second control to take the focus, shown and active.
struct Formulario
{
    Formulario()
    {
        // The layout and both controls are children of `ventana`, which owns and deletes them.
        auto* capa = new QVBoxLayout(&ventana);
        lista = new ListaDatos(&ventana);
        otro = new QLineEdit(&ventana);
        capa->addWidget(lista);
        capa->addWidget(otro);
        ventana.resize(300, 120);
        ventana.show();
        // Focus tests also wait for the window to be active before sending keys.
        ventana.activateWindow();
    }
    QWidget ventana;
    ListaDatos* lista;
    QLineEdit* otro;
};

} // namespace

class TestListaDatos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The model ---------------------------------------------------------------------------------

    void modeloSigueLaVistaDeLaTabla()
    {
        auto rs = Provincias();
        ModeloRecordset m;
        // The tester checks the model's consistency on every change it announces, failing through
        // QtTest.
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.FijaTabla(rs);
        QCOMPARE(m.rowCount(), 10);
        QCOMPARE(Cabeceras(m), QStringList({"CodProvincia", "Provincia", "Habitantes"}));
        QCOMPARE(m.data(m.index(6, 1)).toString(), QString("Málaga"));
        QCOMPARE(m.data(m.index(6, 2)).toString(), QString("1717"));
        // Numeric fields are right-aligned; text fields return no alignment at all.
        QCOMPARE(m.data(m.index(6, 2), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
        QVERIFY(!m.data(m.index(6, 1), Qt::TextAlignmentRole).isValid());

        rs->SetFilter("Habitantes > 1000 OR CodProvincia = '04'");
        QCOMPARE(m.rowCount(), 10); // not told yet
        m.Refresca();
        // Over 1000 are Cádiz, Málaga and Sevilla (41), plus Almería by its code; they keep the
        // table's order.
        QCOMPARE(Columna(m, 0), QStringList({"04", "11", "29", "41"}));

        rs->SetSort("Habitantes DESC");
        m.Refresca();
        // Descending by Habitantes: 1947, 1717, 1245, 731.
        QCOMPARE(Columna(m, 1), QStringList({"Sevilla", "Málaga", "Cádiz", "Almería"}));

        rs->SetFilter("");
        rs->AddNew();
        rs->SetValue("CodProvincia", "06");
        rs->SetValue("Provincia", "Badajoz");
        rs->SetValue("Habitantes", 669);
        rs->Update();
        m.Refresca();
        QCOMPARE(m.rowCount(), 11);
        // The descending sort still holds: 1947, 1717, 1245, 921; Badajoz, with 669, falls further
        // down.
        QCOMPARE(Columna(m, 0).mid(0, 4), QStringList({"41", "29", "11", "18"}));
        QVERIFY(Columna(m, 1).contains("Badajoz"));

        rs->SetFilter("CodProvincia = 'zz'");
        m.Refresca();
        QCOMPARE(m.rowCount(), 0);
    }

    void modeloNoLeeFilasQueLaTablaYaNoMuestra()
    {
        auto rs = Provincias();
        ModeloRecordset m;
        m.FijaTabla(rs);
        // Only Almería passes, but the model still reports 10 rows.
        rs->SetFilter("CodProvincia = '04'");
        // Refiltered without Refresca: rows past the new view read empty instead of failing.
        QCOMPARE(m.data(m.index(0, 1)).toString(), QString("Almería"));
        QCOMPARE(m.data(m.index(7, 1)).toString(), QString());
    }

    void modeloConColumnasElegidas()
    {
        auto rs = Provincias();
        ModeloRecordset m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Names are matched to fields whatever their case; the one heading given replaces the
        // first column's, the rest show the field's name, and an unknown field becomes a column
        // with no field.
        m.FijaColumnas({"provincia", "CODPROVINCIA", "NoExiste"}, {"Nombre"});
        QCOMPARE(m.columnCount(), 3); // before any table: headings and no rows
        QCOMPARE(m.rowCount(), 0);
        m.FijaTabla(rs);
        QCOMPARE(Cabeceras(m), QStringList({"Nombre", "CodProvincia", "NoExiste"}));
        // Column 0 is Provincia, field 1; column 1 is CodProvincia, field 0; the unknown column
        // and any column past the end give -1.
        QCOMPARE(m.CampoDeColumna(0), 1);
        QCOMPARE(m.CampoDeColumna(1), 0);
        QCOMPARE(m.CampoDeColumna(2), -1);
        QCOMPARE(m.CampoDeColumna(3), -1);
        QCOMPARE(m.ColumnaDeCampo(0), 1);
        // Habitantes, field 2, has no column in this list.
        QCOMPARE(m.ColumnaDeCampo(2), -1);
        QCOMPARE(m.data(m.index(3, 0)).toString(), QString("Granada"));
        QCOMPARE(m.data(m.index(3, 2)).toString(), QString());
        // An empty list goes back to every field in table order.
        m.FijaColumnas({});
        QCOMPARE(m.columnCount(), 3);
        QCOMPARE(m.headerData(2, Qt::Horizontal).toString(), QString("Habitantes"));
    }

    void modeloSinTablaOConTablaCerrada()
    {
        ModeloRecordset m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.FijaTabla(nullptr);
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.columnCount(), 0);
        auto rs = Provincias();
        m.FijaTabla(rs);
        QCOMPARE(m.rowCount(), 10);
        rs->Close();
        m.Refresca();
        // A closed table has no rows, but the model keeps its three columns.
        QCOMPARE(m.rowCount(), 0);
        QCOMPARE(m.columnCount(), 3);
    }

    void leerNoMueveLaFilaActual()
    {
        auto rs = Provincias();
        // Position 4 is Huelva; reading cells, setting value or text and reading columns must
        // leave the table there.
        rs->SetAbsolutePosition(4);
        const auto marcador = rs->Bookmark();
        Formulario f;
        EnlazaCombo(f.lista, rs);
        for (int c = 0; c < f.lista->model()->columnCount(); ++c)
            Columna(*f.lista->model(), c);
        f.lista->FijaValor("29");
        f.lista->FijaTexto("Sevilla");
        QVERIFY(f.lista->EsElemento());
        f.lista->Columna(2);
        QCOMPARE(rs->Bookmark(), marcador);
        QCOMPARE(rs->AbsolutePosition(), 4);
        rs->SetFilter("Habitantes > 700"); // the filter moves it to the first visible row
        rs->SetAbsolutePosition(2);
        // Position 2 of the filtered view, whose bookmark must survive refresh, popup and
        // rebinding.
        const auto filtrada = rs->Bookmark();
        f.lista->Refresca();
        f.lista->showPopup();
        f.lista->hidePopup();
        EnlazaCombo(f.lista, rs);
        QCOMPARE(rs->Bookmark(), filtrada);
        QCOMPARE(rs->AbsolutePosition(), 2);
        rs->SetFilter("");
        rs->SetBookmark(marcador);
        f.lista->Refresca();
        QCOMPARE(rs->Bookmark(), marcador);
    }

    // Binding -----------------------------------------------------------------------------------

    void enlazaCombo_data()
    {
        // Each row gives a table, a value from it, the text of the same row and the headings the
        // model must show.
        QTest::addColumn<RecordsetPtr>("tabla");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("cabeceras");
        // One field: value and text are the same string.
        QTest::newRow("un campo") << Grupos() << "B"
                                  << "B" << QStringList({"Grupo"});
        // Several fields: the value is the first field, CodProvincia, and the text the second,
        // Provincia.
        QTest::newRow("varios campos")
            << Provincias() << "14"
            << "Córdoba" << QStringList({"CodProvincia", "Provincia", "Habitantes"});
    }

    void enlazaCombo()
    {
        QFETCH(RecordsetPtr, tabla);
        QFETCH(QString, valor);
        QFETCH(QString, texto);
        QFETCH(QStringList, cabeceras);
        ListaDatos lista;
        QAbstractItemModelTester tester(lista.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        EnlazaCombo(&lista, tabla);
        QCOMPARE(lista.Tabla(), tabla);
        QCOMPARE(Cabeceras(*lista.model()), cabeceras);
        QCOMPARE(lista.count(), tabla->RecordCount());
        QCOMPARE(lista.Valor(), QString()); // binding chooses nothing
        QCOMPARE(lista.Texto(), QString());
        lista.FijaValor(valor);
        QCOMPARE(lista.Valor(), valor);
        QCOMPARE(lista.Texto(), texto);
        QCOMPARE(lista.currentText(), texto);
        // Setting the text of the chosen row keeps its value.
        lista.FijaTexto(texto);
        QCOMPARE(lista.Valor(), valor);
    }

    void enlazaComboConservaLasColumnasPropias()
    {
        // Like a list with columns of its own: another order, headings, a field left out.
        ListaDatos lista;
        // Only the first two headings are given; the third column shows its field's name.
        lista.FijaColumnas({"Provincia", "Habitantes", "CodProvincia"}, {"Nombre", "Hab."});
        EnlazaCombo(&lista, Provincias());
        QCOMPARE(Cabeceras(*lista.model()), QStringList({"Nombre", "Hab.", "CodProvincia"}));
        lista.FijaValor("23");
        QCOMPARE(lista.Texto(), QString("Jaén"));
        // Columna counts the list's columns, not the table's fields: 0 is Provincia here.
        QCOMPARE(lista.Columna(0), QString("Jaén"));
        QCOMPARE(lista.Columna(1), QString("627"));
        QCOMPARE(lista.Columna(2), QString("23"));
        // Rebinding keeps the list's own columns and headings and the value chosen.
        EnlazaCombo(&lista, Provincias());
        QCOMPARE(Cabeceras(*lista.model()), QStringList({"Nombre", "Hab.", "CodProvincia"}));
        QCOMPARE(lista.Valor(), QString("23"));
    }

    void elCampoMostradoSiempreTieneColumna()
    {
        Formulario f;
        ListaDatos& lista = *f.lista;
        // Provincia, the text field, is left out of the columns, yet the text still comes from it.
        lista.FijaColumnas({"CodProvincia", "Habitantes"});
        EnlazaCombo(&lista, Provincias());
        lista.FijaValor("18");
        QCOMPARE(lista.Texto(), QString("Granada"));
        QCOMPARE(lista.itemText(3), QString("Granada")); // what the completion looks through
        QCOMPARE(lista.Columna(1), QString("921"));
        lista.showPopup();
        auto* vista = qobject_cast<QTableView*>(lista.view());
        QVERIFY(!vista->isColumnHidden(0) && !vista->isColumnHidden(1));
        // The model keeps a column for the text field, but the popup hides it.
        QVERIFY(vista->isColumnHidden(2)); // not one of the list's columns
        lista.hidePopup();

        // Changing the text field keeps the row, so Granada's count becomes the text.
        lista.FijaCampoTexto("Habitantes");
        QCOMPARE(lista.Texto(), QString("921"));
        QCOMPARE(lista.itemText(3), QString("921"));
        QCOMPARE(lista.Valor(), QString("18"));
        // Changing the value field also keeps the row: Granada's name becomes its value.
        lista.FijaCampoValor("Provincia");
        QCOMPARE(lista.Valor(), QString("Granada"));
    }

    // Value, text and items ---------------------------------------------------------------------

    void fijaValorEligeYLimpia()
    {
        ListaDatos lista;
        EnlazaCombo(&lista, Provincias());
        lista.FijaValor("29");
        QCOMPARE(lista.Valor(), QString("29"));
        QCOMPARE(lista.Texto(), QString("Málaga"));
        // Málaga is row 6 both for the list and for the combo box.
        QCOMPARE(lista.FilaElegida(), 6);
        QCOMPARE(lista.currentIndex(), 6);
        QVERIFY(lista.EsElemento());

        lista.FijaValor("");
        QCOMPARE(lista.Valor(), QString());
        QCOMPARE(lista.Texto(), QString());
        QCOMPARE(lista.FilaElegida(), -1);
        QCOMPARE(lista.currentIndex(), -1);
        QVERIFY(!lista.EsElemento());

        lista.FijaValor("29");
        // A value no row holds clears the choice instead of keeping 29.
        lista.FijaValor("77"); // no row holds it
        QCOMPARE(lista.Valor(), QString());
        QCOMPARE(lista.Texto(), QString());
        QCOMPARE(lista.currentIndex(), -1);

        // The same name twice: the value tells which row.
        lista.FijaValor("98");
        QCOMPARE(lista.Texto(), QString("Sevilla"));
        QCOMPARE(lista.Valor(), QString("98"));
        QCOMPARE(lista.Columna(2), QString("12"));
        lista.FijaTexto("Sevilla"); // the text it already shows keeps that row
        QCOMPARE(lista.Valor(), QString("98"));

        // A row without a name can be chosen by its value, but an empty text is no item.
        lista.FijaValor("99");
        QCOMPARE(lista.Valor(), QString("99"));
        QCOMPARE(lista.Texto(), QString());
        QVERIFY(!lista.EsElemento());
    }

    void esElemento_data()
    {
        // Each row sets a text after choosing Almería and gives whether it is an item and the
        // value left.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("esElemento");
        QTest::addColumn<QString>("valor");
        // Only exact text counts: case, a trailing blank, a prefix or the code make no item and
        // clear the value.
        QTest::newRow("texto exacto") << "Córdoba" << true << "14";
        QTest::newRow("parte del texto") << "Córd" << false << "";
        QTest::newRow("otras mayúsculas") << "córdoba" << false << "";
        QTest::newRow("con un blanco detrás") << "Córdoba " << false << "";
        QTest::newRow("el valor, no el texto") << "14" << false << "";
        // Starting from Almería, a repeated name goes to its first row, 41.
        QTest::newRow("nombre repetido: la primera fila") << "Sevilla" << true << "41";
        QTest::newRow("vacío, aunque una fila no tenga nombre") << "" << false << "";
    }

    void esElemento()
    {
        QFETCH(QString, texto);
        QFETCH(bool, esElemento);
        QFETCH(QString, valor);
        ListaDatos lista;
        EnlazaCombo(&lista, Provincias());
        // Choosing 04 first shows that a text that is no item drops the previous value.
        lista.FijaValor("04");
        lista.FijaTexto(texto);
        QCOMPARE(lista.Texto(), texto);
        QCOMPARE(lista.EsElemento(), esElemento);
        QCOMPARE(lista.Valor(), valor);
        // Column 0 is CodProvincia, so it reads the same as the value, or empty when there is
        // none.
        QCOMPARE(lista.Columna(0), valor);
    }

    void columnasDeLaFilaElegida()
    {
        ListaDatos lista;
        QCOMPARE(lista.Columna(0), QString()); // nothing bound
        EnlazaCombo(&lista, Provincias());
        QCOMPARE(lista.Columna(1), QString()); // nothing chosen
        lista.FijaValor("11");
        QCOMPARE(lista.Columna(0), QString("11"));
        QCOMPARE(lista.Columna(1), QString("Cádiz"));
        QCOMPARE(lista.Columna(2), QString("1245"));
        // Columns past the end, negative ones and unknown field names read empty; names ignore
        // case.
        QCOMPARE(lista.Columna(3), QString());
        QCOMPARE(lista.Columna(-1), QString());
        QCOMPARE(lista.Columna("habitantes"), QString("1245"));
        QCOMPARE(lista.Columna("NoExiste"), QString());
    }

    void sinTablaOConTablaCerrada()
    {
        ListaDatos lista;
        // With no table a value finds nothing, but a typed text is kept.
        lista.FijaValor("04");
        QCOMPARE(lista.Valor(), QString());
        lista.FijaTexto("Almería");
        QVERIFY(!lista.EsElemento());
        QCOMPARE(lista.Texto(), QString("Almería"));
        auto rs = Provincias();
        EnlazaCombo(&lista, rs);
        QCOMPARE(lista.Valor(), QString("04")); // the typed text is an item now
        rs->Close();
        lista.Refresca();
        // A closed table empties the list and clears value, text and item alike.
        QCOMPARE(lista.count(), 0);
        QCOMPARE(lista.Valor(), QString());
        QCOMPARE(lista.Texto(), QString());
        QVERIFY(!lista.EsElemento());
        lista.FijaValor("04");
        QCOMPARE(lista.Valor(), QString());
    }

    // Refreshing and rebinding ------------------------------------------------------------------

    void refrescar_data()
    {
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<bool>("reenlazar");
        // Each row gives the filter, whether to rebind instead of refreshing, and the value, text
        // and row expected.
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("fila");
        // Over 1000 the view is 11, 29, 41.
        QTest::newRow("sigue visible") << "Habitantes > 1000" << false << "29"
                                       << "Málaga" << 1;
        // Málaga has 1717, so under 1000 it is gone and everything clears.
        QTest::newRow("ya no está") << "Habitantes < 1000" << false << ""
                                    << "" << -1;
        QTest::newRow("reenlazada, sigue visible") << "Habitantes > 1000" << true << "29"
                                                   << "Málaga" << 1;
        QTest::newRow("reenlazada, ya no está") << "Habitantes < 1000" << true << ""
                                                << "" << -1;
    }

    void refrescar()
    {
        QFETCH(QString, filtro);
        QFETCH(bool, reenlazar);
        QFETCH(QString, valor);
        QFETCH(QString, texto);
        QFETCH(int, fila);
        auto rs = Provincias();
        ListaDatos lista;
        QAbstractItemModelTester tester(lista.model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        EnlazaCombo(&lista, rs);
        lista.FijaValor("29");
        // Watched only from here on: neither Refresca nor EnlazaCombo may emit Cambiado, even when
        // the value is cleared.
        QSignalSpy cambiado(&lista, &ListaDatos::Cambiado);
        rs->SetFilter(filtro);
        if (reenlazar)
            EnlazaCombo(&lista, rs);
        else
            lista.Refresca();
        QCOMPARE(lista.count(), rs->RecordCount());
        QCOMPARE(lista.Valor(), valor);
        QCOMPARE(lista.Texto(), texto);
        QCOMPARE(lista.EsElemento(), !texto.isEmpty());
        QCOMPARE(lista.FilaElegida(), fila);
        QCOMPARE(lista.currentIndex(), fila);
        QCOMPARE(cambiado.count(), 0);
    }

    void refrescarConservaLaFilaElegidaEntreNombresRepetidos()
    {
        auto rs = Provincias();
        ListaDatos lista;
        EnlazaCombo(&lista, rs);
        lista.FijaValor("98");
        // Descending by code, 99 is row 0 and 98 row 1; the value keeps 98 instead of the first
        // Sevilla, 41 at row 2.
        rs->SetSort("CodProvincia DESC");
        lista.Refresca();
        QCOMPARE(lista.Valor(), QString("98"));
        QCOMPARE(lista.FilaElegida(), 1);
        QCOMPARE(lista.currentIndex(), 1);
    }

    void refrescarGuardaElTextoEscrito()
    {
        auto rs = Provincias();
        ListaDatos lista;
        EnlazaCombo(&lista, rs);
        rs->SetFilter("Habitantes < 1000");
        lista.Refresca();
        // The typed text is kept although no shown row has it.
        lista.FijaTexto("Málaga"); // not among the rows shown
        QVERIFY(!lista.EsElemento());
        rs->SetFilter("");
        lista.Refresca();
        QCOMPARE(lista.Texto(), QString("Málaga"));
        // Once the row is shown again, the same text becomes an item with its value.
        QCOMPARE(lista.Valor(), QString("29"));
    }

    void otraTablaConservaElValor()
    {
        auto vacantes = Provincias();
        auto resultas = Provincias();
        resultas->SetSort("CodProvincia DESC");
        ListaDatos lista;
        EnlazaCombo(&lista, vacantes);
        lista.FijaValor("21");
        // The value is looked up in the new table, where 21 sits at another row.
        EnlazaCombo(&lista, resultas);
        QCOMPARE(lista.Tabla(), resultas);
        QCOMPARE(lista.Valor(), QString("21"));
        QCOMPARE(lista.Texto(), QString("Huelva"));
        QCOMPARE(lista.FilaElegida(), 5); // 99, 98, 41, 29, 23, 21...
        // Grupos has no row with value 21, so value and text clear.
        EnlazaCombo(&lista, Grupos());
        QCOMPARE(lista.Valor(), QString());
        QCOMPARE(lista.Texto(), QString());
    }

    void abrirLaListaRefrescaSiLaTablaCambio()
    {
        auto rs = Provincias();
        Formulario f;
        EnlazaCombo(f.lista, rs);
        rs->SetFilter("Habitantes > 1000");
        // Opening the popup refreshes by itself: 3 rows have over 1000.
        f.lista->showPopup();
        QCOMPARE(f.lista->count(), 3);
        f.lista->hidePopup();
        rs->SetFilter("CodProvincia = '04'");
        f.lista->FijaValor("04");
        // FijaValor also sees the changed filter: only Almería is left.
        QCOMPARE(f.lista->count(), 1);
        QCOMPARE(f.lista->Texto(), QString("Almería"));
    }

    // Notifications -----------------------------------------------------------------------------

    void losCambiosDesdeElCodigoNoAvisan()
    {
        // None of FijaValor, FijaTexto, Refresca or EnlazaCombo emits anything.
        auto rs = Provincias();
        ListaDatos lista;
        Avisos avisos(lista);
        EnlazaCombo(&lista, rs);
        lista.FijaValor("29");
        lista.FijaTexto("Huelva");
        lista.FijaValor("");
        rs->SetFilter("Habitantes > 1000");
        lista.Refresca();
        EnlazaCombo(&lista, rs);
        QCOMPARE(avisos.lista, QStringList());
    }

    void elegirEnLaListaAvisaElegidoYLuegoCerrado()
    {
        Formulario f;
        EnlazaCombo(f.lista, Provincias());
        f.lista->FijaValor("18");
        Avisos avisos(*f.lista);
        f.lista->showPopup();
        QVERIFY(f.lista->view()->isVisible());
        // From Granada, row 3, Down goes to Huelva, row 4.
        QTest::keyClick(f.lista->view(), Qt::Key_Down);
        QTest::keyClick(f.lista->view(), Qt::Key_Return);
        QVERIFY(!f.lista->view()->isVisible());
        QCOMPARE(f.lista->Valor(), QString("21"));
        QCOMPARE(f.lista->Texto(), QString("Huelva"));
        // Choosing emits Elegido before Cerrado.
        QCOMPARE(avisos.lista, QStringList({"Elegido", "Cerrado"}));
        QCoreApplication::processEvents();
        // Processing pending events adds no late notice.
        QCOMPARE(avisos.lista, QStringList({"Elegido", "Cerrado"}));
    }

    void elegirEntreNombresRepetidos_data()
    {
        QTest::addColumn<bool>("conPopup");
        QTest::newRow("en la lista abierta") << true;
        QTest::newRow("con la flecha, cerrada") << false;
    }

    void elegirEntreNombresRepetidos()
    {
        QFETCH(bool, conPopup);
        Formulario f;
        // Keys only reach the list once its window is active.
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        EnlazaCombo(f.lista, Provincias());
        f.lista->FijaValor("29");
        f.lista->setFocus();
        // Málaga, Sevilla (41), Sevilla (98): the second Sevilla.
        if (conPopup) {
            f.lista->showPopup();
            QTest::keyClick(f.lista->view(), Qt::Key_Down);
            QTest::keyClick(f.lista->view(), Qt::Key_Down);
            QTest::keyClick(f.lista->view(), Qt::Key_Return);
        } else {
            QTest::keyClick(f.lista, Qt::Key_Down);
            QTest::keyClick(f.lista, Qt::Key_Down);
        }
        QCOMPARE(f.lista->Texto(), QString("Sevilla"));
        QCOMPARE(f.lista->Valor(), QString("98"));
        QCOMPARE(f.lista->Columna(2), QString("12"));
        // Row 8 is the second Sevilla; moving by row keeps it apart from the first.
        QCOMPARE(f.lista->currentIndex(), 8);
    }

    void cerrarSinElegirSoloAvisaCerrado()
    {
        Formulario f;
        f.ventana.resize(120, 120); // narrower than its columns
        EnlazaCombo(f.lista, Provincias());
        Avisos avisos(*f.lista);
        f.lista->showPopup();
        auto* vista = qobject_cast<QTableView*>(f.lista->view());
        // sizeHintForColumn is public on QAbstractItemView but protected on QTableView, so it is
        // called through the base class.
        QAbstractItemView* celdas = vista;
        QVERIFY(vista);
        QVERIFY(vista->horizontalHeader()->isVisible());
        // Every column wide enough for its heading and its texts, and all of them in sight.
        int ancho = 0;
        for (int c = 0; c < vista->model()->columnCount(); ++c) {
            QVERIFY(vista->columnWidth(c) >= celdas->sizeHintForColumn(c));
            QVERIFY(vista->columnWidth(c) >= vista->horizontalHeader()->sectionSizeHint(c));
            ancho += vista->columnWidth(c);
        }
        // The popup is wider than the combo box so that every column fits.
        QVERIFY(vista->viewport()->width() >= ancho);
        QVERIFY(vista->width() > f.lista->width());
        QTest::keyClick(vista, Qt::Key_Escape);
        QVERIFY(!vista->isVisible());
        QCoreApplication::processEvents();
        // Escape closes without choosing: only Cerrado.
        QCOMPARE(avisos.lista, QStringList({"Cerrado"}));
        f.lista->hidePopup(); // already closed: nothing more
        f.lista->showPopup();
        f.lista->hidePopup();
        QCoreApplication::processEvents();
        // Each opening and closing adds one Cerrado, and nothing gets chosen.
        QCOMPARE(avisos.lista, QStringList({"Cerrado", "Cerrado"}));
        QCOMPARE(f.lista->Valor(), QString());
    }

    void anchoFijadoDeUnaColumna()
    {
        Formulario f;
        EnlazaCombo(f.lista, Provincias());
        f.lista->FijaAnchoColumna(0, 30); // narrower than its heading: the width asked for is kept
        // A width of 0 hides the column.
        f.lista->FijaAnchoColumna(1, 0);
        f.lista->FijaAnchoColumna(2, 140);
        f.lista->showPopup();
        auto* vista = qobject_cast<QTableView*>(f.lista->view());
        QCOMPARE(vista->columnWidth(0), 30);
        QVERIFY(vista->isColumnHidden(1));
        QVERIFY(vista->columnWidth(2) >= 140); // the last one fills the popup
        f.lista->FijaAnchoColumna(0, 60);      // also while it is open
        QCOMPARE(vista->columnWidth(0), 60);
        f.lista->hidePopup();
    }

    void escribirAvisaCambiadoYIntroElige_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("completado"); // what each Cambiado finds, completion included
        QTest::addColumn<QString>("valor");
        // With the same case, "G" already completes to Granada, the only name starting with G, so
        // each of the three changes sees Granada and 18.
        QTest::newRow("mismas mayúsculas") << "Gra"
                                           << "Granada"
                                           << "18";
        // In another case the completion keeps the typed letters, so there is no value until
        // Return.
        QTest::newRow("otras mayúsculas: no es un elemento hasta Intro") << "gra"
                                                                         << "granada"
                                                                         << "";
    }

    void escribirAvisaCambiadoYIntroElige()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, completado);
        QFETCH(QString, valor);
        Formulario f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        EnlazaCombo(f.lista, Provincias());
        f.lista->setFocus();
        Avisos avisos(*f.lista);
        QStringList vistos;
        connect(f.lista, &ListaDatos::Cambiado, [&] { vistos << f.lista->Texto() + "|" + f.lista->Valor(); });
        QTest::keyClicks(f.lista, tecleado);
        QCOMPARE(avisos.lista, QStringList({"Cambiado", "Cambiado", "Cambiado"}));
        QCOMPARE(vistos, QStringList(3, completado + "|" + valor));
        QTest::keyClick(f.lista, Qt::Key_Return);
        QCOMPARE(f.lista->Texto(), QString("Granada"));
        QCOMPARE(f.lista->Valor(), QString("18"));
        // Return adds just Elegido.
        QCOMPARE(avisos.lista.mid(3), QStringList({"Elegido"}));
    }

    void introSobreElTextoDeLaFilaElegidaTambienElige()
    {
        Formulario f;
        EnlazaCombo(f.lista, Provincias());
        f.lista->FijaValor("23");
        f.lista->setFocus();
        Avisos avisos(*f.lista);
        // Return on the chosen row's own text is still a choice.
        QTest::keyClick(f.lista, Qt::Key_Return);
        QCOMPARE(avisos.lista, QStringList({"Elegido"}));
        QCOMPARE(f.lista->Valor(), QString("23"));
    }

    void escribirUnTextoQueNoEsElementoDejaSinValor()
    {
        Formulario f;
        EnlazaCombo(f.lista, Provincias());
        f.lista->FijaValor("23");
        f.lista->setFocus();
        // Selecting all lets the typed keys replace "Jaén".
        f.lista->lineEdit()->selectAll();
        Avisos avisos(*f.lista);
        QTest::keyClicks(f.lista, "xy");
        QCOMPARE(f.lista->Texto(), QString("xy"));
        QCOMPARE(f.lista->Valor(), QString());
        QVERIFY(!f.lista->EsElemento());
        QTest::keyClick(f.lista, Qt::Key_Return);
        // One Cambiado for each letter, and Return on a text that is no item chooses nothing.
        QCOMPARE(avisos.lista, QStringList({"Cambiado", "Cambiado"}));
        QCOMPARE(f.lista->Texto(), QString("xy"));
        QCOMPARE(f.lista->Valor(), QString());
    }

    void flechaORuedaConLaListaCerradaAvisanCambiado_data()
    {
        QTest::addColumn<bool>("rueda");
        QTest::newRow("flecha abajo") << false;
        QTest::newRow("rueda") << true;
    }

    void flechaORuedaConLaListaCerradaAvisanCambiado()
    {
        QFETCH(bool, rueda);
        Formulario f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        EnlazaCombo(f.lista, Provincias());
        // Huelva is row 4; one step down is Jaén, row 5.
        f.lista->FijaValor("21");
        f.lista->setFocus();
        Avisos avisos(*f.lista);
        if (rueda) {
            const QPointF centro = f.lista->rect().center();
            // An angle delta of -120 is one wheel notch toward the user, one row down.
            QWheelEvent e(centro, f.lista->mapToGlobal(centro), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(f.lista, &e);
        } else {
            QTest::keyClick(f.lista, Qt::Key_Down);
        }
        QCOMPARE(f.lista->Valor(), QString("23"));
        QCOMPARE(f.lista->Texto(), QString("Jaén"));
        QCOMPARE(avisos.lista, QStringList({"Cambiado"}));
    }

    void perderElFocoAvisaAbandonado()
    {
        Formulario f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        EnlazaCombo(f.lista, Provincias());
        f.lista->setFocus();
        QVERIFY(f.lista->hasFocus());
        Avisos avisos(*f.lista);
        f.otro->setFocus();
        // Moving the focus to the other control emits Abandonado.
        QCOMPARE(avisos.lista, QStringList({"Abandonado"}));

        // Opening the popup takes the focus for a while; that is no leaving.
        avisos.lista.clear();
        QFocusEvent alPopup(QEvent::FocusOut, Qt::PopupFocusReason);
        QApplication::sendEvent(f.lista, &alPopup);
        QCOMPARE(avisos.lista, QStringList());
    }

    void salirConUnElementoEnOtrasMayusculasLoElige()
    {
        Formulario f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        EnlazaCombo(f.lista, Provincias());
        f.lista->setFocus();
        // Text in another case is no item while it stays in the list.
        f.lista->FijaTexto("huelva");
        QCOMPARE(f.lista->Valor(), QString());
        Avisos avisos(*f.lista);
        f.otro->setFocus();
        QCOMPARE(f.lista->Texto(), QString("Huelva"));
        QCOMPARE(f.lista->Valor(), QString("21"));
        // On leaving, the text becomes the item's own spelling: Cambiado, then Abandonado.
        QCOMPARE(avisos.lista, QStringList({"Cambiado", "Abandonado"}));
    }

    // What typing finds: the shown text first (case and accents aside), then the code, then a
    // text that holds it; from the row after a given one, going round.
    void buscaFila_data()
    {
        // Each row gives the text searched, the row the search starts after, and the code of the
        // row expected.
        QTest::addColumn<QString>("buscado");
        QTest::addColumn<int>("despuesDe");
        QTest::addColumn<QString>("valor");
        QTest::newRow("comienzo del texto") << "Gra" << -1 << "18";
        QTest::newRow("en minusculas") << "gra" << -1 << "18";
        QTest::newRow("sin acentos") << "alme" << -1 << "04";
        QTest::newRow("acento y mayusculas") << "CORDOBA" << -1 << "14";
        // No name starts with "2"; among codes, 21 comes first.
        QTest::newRow("comienzo del codigo") << "2" << -1 << "21";
        QTest::newRow("codigo entero") << "29" << -1 << "29";
        QTest::newRow("texto antes que codigo") << "1" << -1 << "11";
        QTest::newRow("dentro del texto") << "evil" << -1 << "41";
        // After row 7 the next name with "s" is row 8, Sevilla (98).
        QTest::newRow("despues de una fila") << "s" << 7 << "98";
        // After row 8, row 9 has no name, so the search goes round to row 7, Sevilla (41).
        QTest::newRow("da la vuelta") << "s" << 8 << "41";
        QTest::newRow("nada") << "xyz" << -1 << "";
    }
    void buscaFila()
    {
        QFETCH(QString, buscado);
        QFETCH(int, despuesDe);
        QFETCH(QString, valor);
        ListaDatos lista;
        const RecordsetPtr rs = Provincias();
        EnlazaCombo(&lista, rs);
        const int fila = lista.BuscaFila(buscado, despuesDe);
        // TextAt reads the code at a position; -1 means nothing found and compares as empty.
        QCOMPARE(fila >= 0 ? rs->TextAt(fila, 0) : QString(), valor);
    }

    // A list of items only: the keys typed find an item and choose it, as the arrows do; the text
    // is always an item's, and deleting or pasting changes nothing.
    void soloElementosBuscaAlTeclear_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("cambios");
        QTest::newRow("nombre") << "gra" << "18" << "Granada" << 1;
        QTest::newRow("nombre sin acento") << "mal" << "29" << "Málaga" << 1;
        QTest::newRow("codigo") << "23" << "23" << "Jaén" << 2; // "2" finds Huelva (21) first
        // The first "s" finds Sevilla (41) and the same key again moves on to Sevilla (98): two
        // changes.
        QTest::newRow("la misma tecla recorre") << "ss" << "98" << "Sevilla" << 2;
        // Nothing found leaves Almería and emits nothing.
        QTest::newRow("nada que encontrar") << "qqq" << "04" << "Almería" << 0;
    }
    void soloElementosBuscaAlTeclear()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, valor);
        QFETCH(QString, texto);
        QFETCH(int, cambios);
        const int intervalo = QApplication::keyboardInputInterval();
        QApplication::setKeyboardInputInterval(60000); // the keys count as typed in a row
        Formulario f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        EnlazaCombo(f.lista, Provincias());
        f.lista->FijaSoloElementos(true);
        f.lista->FijaValor("04");
        f.lista->setFocus();
        Avisos avisos(*f.lista);
        QTest::keyClicks(f.lista, tecleado);
        QCOMPARE(f.lista->Valor(), valor);
        QCOMPARE(f.lista->Texto(), texto);
        QVERIFY(f.lista->EsElemento());
        QCOMPARE(avisos.lista, QStringList(cambios, "Cambiado"));
        // In a list of items only, deleting and pasting leave text and value alone.
        for (const auto tecla : {Qt::Key_Backspace, Qt::Key_Delete})
            QTest::keyClick(f.lista, tecla);
        QApplication::clipboard()->setText("Texto pegado");
        QTest::keyClick(f.lista, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f.lista->Texto(), texto);
        QCOMPARE(f.lista->Valor(), valor);
        QApplication::setKeyboardInputInterval(intervalo);
    }

    // In the open list, typing goes to the row by its name as well as by its code.
    void enLaListaAbiertaSeBuscaPorNombreYCodigo_data()
    {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("valor");
        QTest::newRow("nombre") << "hu" << "21";
        QTest::newRow("nombre con acento") << "jae" << "23";
        QTest::newRow("codigo") << "29" << "29";
    }
    void enLaListaAbiertaSeBuscaPorNombreYCodigo()
    {
        QFETCH(QString, tecleado);
        QFETCH(QString, valor);
        const int intervalo = QApplication::keyboardInputInterval();
        // A long interval keeps all keys in one search string.
        QApplication::setKeyboardInputInterval(60000);
        Formulario f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        EnlazaCombo(f.lista, Provincias());
        f.lista->setFocus();
        f.lista->showPopup();
        QVERIFY(f.lista->view()->isVisible());
        QTest::keyClicks(f.lista->view(), tecleado);
        // Return chooses the row the typed keys reached.
        QTest::keyClick(f.lista->view(), Qt::Key_Return);
        QCOMPARE(f.lista->Valor(), valor);
        QApplication::setKeyboardInputInterval(intervalo);
    }

    // A code typed in place of the name chooses its row on Enter or on leaving the list.
    void codigoTecleadoEligeSuFila_data()
    {
        QTest::addColumn<bool>("conIntro");
        QTest::addColumn<QStringList>("avisos");
        // Each digit emits Cambiado; Return turns the code into its row and emits Elegido.
        QTest::newRow("Intro") << true << QStringList{"Cambiado", "Cambiado", "Elegido"};
        // On leaving, the text is replaced by Granada, one more Cambiado, before Abandonado.
        QTest::newRow("al salir") << false << QStringList{"Cambiado", "Cambiado", "Cambiado", "Abandonado"};
    }
    void codigoTecleadoEligeSuFila()
    {
        QFETCH(bool, conIntro);
        QFETCH(QStringList, avisos);
        Formulario f;
        QVERIFY(QTest::qWaitForWindowActive(&f.ventana));
        EnlazaCombo(f.lista, Provincias());
        f.lista->setFocus();
        Avisos recibidos(*f.lista);
        QTest::keyClicks(f.lista, "18");
        // A code typed as text gives no value until Return or leaving.
        QCOMPARE(f.lista->Valor(), QString());
        if (conIntro)
            QTest::keyClick(f.lista, Qt::Key_Return);
        else
            f.otro->setFocus();
        QCOMPARE(f.lista->Texto(), QString("Granada"));
        QCOMPARE(f.lista->Valor(), QString("18"));
        QCOMPARE(recibidos.lista, avisos);
    }
};

MARBEL_TEST_MAIN(TestListaDatos)
#include "TestListaDatos.moc"
