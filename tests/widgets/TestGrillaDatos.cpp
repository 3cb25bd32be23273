/*
 * Checks GrillaDatos, a grid that shows a Recordset through its item model. Each test builds a
 * table with Tabla, binds it with FijaTabla and checks four things: the row count after filters,
 * sorts and deletes followed by Refresca; the table's current row following clicks and keys while
 * the grid follows code moves through SigueATabla; bookmarks of a multi-row selection; and a
 * 20000-row table read by position. The item model is watched by QAbstractItemModelTester where it
 * can change.
 */
#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "GrillaDatos.h"
#include "Recordset.h"
#include "TestMain.h"

using namespace marbel;

namespace {

// Builds an open table of `filas` rows in insertion order, committing each row with Update. Row i,
// counting from 0, holds Orden i+1 and Codigo 10000+i, so with 5 rows the last row holds 5 and
// "10004".
RecordsetPtr Tabla(int filas)
{
    RecordsetPtr rs = Recordset::Crea();
    rs->AppendField("Orden", Recordset::adBigInt);
    rs->AppendField("Codigo", Recordset::adVarChar, 5);
    rs->Open();
    for (int i = 0; i < filas; ++i) {
        rs->AddNew();
        rs->SetValue("Orden", qlonglong(i + 1));
        rs->SetValue("Codigo", QString::number(10000 + i));
        rs->Update();
    }
    return rs;
}

} // namespace

class TestGrillaDatos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modeloConTablaQueCambia()
    {
        GrillaDatos grilla;
        // The tester checks the model's consistency on every change it announces and fails the
        // test through QtTest.
        QAbstractItemModelTester tester(grilla.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        RecordsetPtr rs = Tabla(5);
        grilla.FijaTabla(rs);
        QCOMPARE(grilla.model()->rowCount(), 5);
        // Of Orden 1..5 the filter keeps 3, 4 and 5; the grid only shows that after Refresca.
        rs->SetFilter("Orden > 2");
        grilla.Refresca();
        QCOMPARE(grilla.model()->rowCount(), 3);
        rs->SetFilter(0);
        // Unfiltered and descending, row 0 is Orden 5, whose Codigo is "10004".
        rs->SetSort("Orden DESC");
        grilla.Refresca();
        QCOMPARE(grilla.model()->index(0, 1).data().toString(), QStringLiteral("10004"));
        // In that order the first record is Orden 5; deleting it leaves 4 of the 5 rows.
        rs->MoveFirst();
        rs->Delete();
        grilla.Refresca();
        QCOMPARE(grilla.model()->rowCount(), 4);
        // A null table leaves an empty model rather than stale rows.
        grilla.FijaTabla(nullptr);
        QCOMPARE(grilla.model()->rowCount(), 0);
    }

    void laTablaSigueALaGrillaYAlReves()
    {
        GrillaDatos grilla;
        RecordsetPtr rs = Tabla(10);
        grilla.FijaTabla(rs);
        grilla.show();
        QSignalSpy cambios(&grilla, &GrillaDatos::FilaCambiada);
        // A click moves the table.
        QTest::mouseClick(grilla.viewport(), Qt::LeftButton, {},
                          grilla.visualRect(grilla.model()->index(3, 0)).center());
        // Grid row 3 is the table's position 3, Codigo "10003": positions count from 0 like grid
        // rows.
        QCOMPARE(rs->AbsolutePosition(), 3);
        QCOMPARE(rs->Text("Codigo"), QStringLiteral("10003"));
        QCOMPARE(cambios.size(), 1);
        QTest::keyClick(&grilla, Qt::Key_Down);
        QCOMPARE(rs->Text("Codigo"), QStringLiteral("10004"));
        // Code moves the table: the grid follows without announcing a user's move.
        rs->MoveLast();
        grilla.SigueATabla();
        QCOMPARE(grilla.currentIndex().row(), 9);
        // The two counted changes are the click and the Down key; SigueATabla adds none.
        QCOMPARE(cambios.size(), 2);
        // After a refresh the grid stands where the table stands.
        rs->SetAbsolutePosition(6);
        grilla.Refresca();
        QCOMPARE(grilla.currentIndex().row(), 6);
    }

    void seleccionDeVariasFilas()
    {
        GrillaDatos grilla;
        RecordsetPtr rs = Tabla(8);
        // With 8 rows sorted descending, grid row r holds Codigo 10007-r, so the rows clicked, 5,
        // 1 and 3, hold "10002", "10006" and "10004".
        rs->SetSort("Orden DESC"); // bookmarks are not positions
        grilla.FijaTabla(rs);
        grilla.show();
        const auto punto = [&](int fila) { return grilla.visualRect(grilla.model()->index(fila, 0)).center(); };
        QTest::mouseClick(grilla.viewport(), Qt::LeftButton, {}, punto(5));
        QTest::mouseClick(grilla.viewport(), Qt::LeftButton, Qt::ControlModifier, punto(1));
        QTest::mouseClick(grilla.viewport(), Qt::LeftButton, Qt::ControlModifier, punto(3));
        QCOMPARE(grilla.NumSeleccionadas(), 3);
        const std::vector<Recordset::Marcador> marcadores = grilla.MarcadoresSeleccionados();
        QCOMPARE(marcadores.size(), size_t(3));
        // From the top of the grid down, whatever the order of the clicks.
        QStringList codigos;
        for (Recordset::Marcador m : marcadores) {
            // Each bookmark is turned back into a record to read its Codigo.
            rs->SetBookmark(m);
            codigos << rs->Text("Codigo");
        }
        QCOMPARE(codigos, (QStringList{"10006", "10004", "10002"}));
        grilla.LimpiaSeleccion();
        QCOMPARE(grilla.NumSeleccionadas(), 0);
        QVERIFY(grilla.MarcadoresSeleccionados().empty());
    }

    void veinteMilFilasSeLeenPorPosicion()
    {
        GrillaDatos grilla;
        // Large enough that reading rows one by one from the table, not a copy, is what gets
        // tested.
        RecordsetPtr rs = Tabla(20000);
        grilla.FijaTabla(rs);
        grilla.resize(400, 300);
        grilla.show();
        QCOMPARE(grilla.model()->rowCount(), 20000);
        // The last page is read straight from the table, in its order.
        grilla.verticalScrollBar()->setValue(grilla.verticalScrollBar()->maximum());
        // Takes the row under the bottom edge of the viewport: the last one, 19999, whose Codigo
        // is 10000+19999.
        const QModelIndex ultima = grilla.indexAt(QPoint(5, grilla.viewport()->height() - 3));
        QCOMPARE(ultima.row(), 19999);
        QCOMPARE(ultima.sibling(ultima.row(), 1).data().toString(), QStringLiteral("29999"));
        // The table is shown, not copied: a change is there after a refresh.
        rs->MoveLast();
        rs->SetValue("Codigo", QStringLiteral("99999"));
        grilla.Refresca();
        QCOMPARE(grilla.model()->index(19999, 1).data().toString(), QStringLiteral("99999"));
    }
};

MARBEL_TEST_MAIN(TestGrillaDatos)
#include "TestGrillaDatos.moc"
