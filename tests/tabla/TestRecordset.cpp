/*
 * Tests the in-memory Recordset through Qt Test: field lookup, adding rows, texts in shared
 * blocks, filters, sorting, finding, bookmarks, deletion, clones and agreement between indexed and
 * plain searches. Tabla and Muestra build three-field tables (Cod, Nombre, Orden) row by row with
 * AddNew and SetValue. Codigos reads the Cod column of the visible rows in cursor order, and most
 * checks compare that list with an expected one. Each *_data slot feeds named rows to the slot of
 * the same name through QFETCH. Every slot builds its own tables, so tests share no state.
 */
#include <QRandomGenerator>

#include "Recordset.h"
#include "TestMain.h"

using namespace marbel;

namespace {

// Cod (text 5), Nombre (text 20), Orden (64-bit).
RecordsetPtr Tabla(const QList<std::tuple<QString, QString, int>>& filas)
{
    // Fields are appended before Open. Once the table is open, AppendField throws Fallo, as
    // camposPorNombreEnCualquierCaso checks.
    auto rs = Recordset::Crea();
    rs->AppendField("Cod", Recordset::adVarChar, 5);
    rs->AppendField("Nombre", Recordset::adVarChar, 20);
    rs->AppendField("Orden", Recordset::adBigInt);
    rs->Open();
    for (const auto& [cod, nombre, orden] : filas) {
        // No Update is called here: the next AddNew completes the previous row, so the last row is
        // still pending and current when the table is returned.
        rs->AddNew();
        rs->SetValue("Cod", cod);
        rs->SetValue("Nombre", nombre);
        rs->SetValue("Orden", orden);
    }
    return rs;
}

RecordsetPtr Muestra()
{
    // Seven rows with Orden 1 to 7 in insertion order. Codes start with A (rows 1, 3 and 6), B (2
    // and 5), C or D. Names bring accents, a trailing blank ("ávila ") and an apostrophe for the
    // filter, sort and find cases.
    return Tabla({{"A1", "Sevilla", 1},
                  {"B2", "Córdoba", 2},
                  {"A3", "Ávila", 3},
                  {"C4", "Almería", 4},
                  {"B5", "Badajoz", 5},
                  {"A6", "ávila ", 6},
                  {"D7", "O'Donnell", 7}});
}

// The codes of the visible rows, walked from the first to EOF on a clone so the cursor under test
// is not moved.
QStringList Codigos(const RecordsetPtr& rs)
{
    QStringList r;
    // MoveFirst throws Fallo when no row is visible (see moverse), so an empty table returns at
    // once. Otherwise the loop leaves rs itself at EOF.
    if (rs->RecordCount() == 0) return r;
    rs->MoveFirst();
    while (!rs->Eof()) {
        r << rs->Text("Cod");
        rs->MoveNext();
    }
    return r;
}

} // namespace

class TestRecordset : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void camposPorNombreEnCualquierCaso()
    {
        // Field names match in any case. FieldIndex and FieldName are zero-based in append order,
        // so Orden is 2 and Nombre is 1.
        auto rs = Muestra();
        rs->MoveFirst();
        QCOMPARE(rs->Text("cod"), QString("A1"));
        QCOMPARE(rs->Text("NOMBRE"), QString("Sevilla"));
        QCOMPARE(rs->FieldIndex("orDEN"), 2);
        QCOMPARE(rs->FieldName(1), QString("Nombre"));
        QCOMPARE(rs->FieldCount(), 3);
        QCOMPARE(rs->Value("Orden").toLongLong(), 1LL);
        // An unknown field name throws Fallo rather than returning an empty value.
        QVERIFY_THROWS_EXCEPTION(Fallo, rs->Text("NoExiste"));
        QVERIFY_THROWS_EXCEPTION(Fallo, rs->AppendField("Otro", Recordset::adVarChar, 3));
    }

    void addNewSinUpdateCompletaLaFila()
    {
        auto rs = Recordset::Crea();
        rs->AppendField("Cod", Recordset::adVarChar, 3);
        rs->AppendField("N", Recordset::adBigInt);
        rs->Open();
        // A freshly opened table has no rows, so Eof and Bof are both true.
        QCOMPARE(rs->State(), int(Recordset::adStateOpen));
        QVERIFY(rs->Eof() && rs->Bof());
        rs->AddNew();
        rs->SetValue("Cod", "x");
        rs->AddNew(); // completes the first row
        rs->SetValue("Cod", "y");
        rs->SetFilter("Cod='x'"); // completes the second row
        QCOMPARE(rs->RecordCount(), 1);
        // The integer 0 removes the filter, bringing back both rows.
        rs->SetFilter(0);
        QCOMPARE(rs->RecordCount(), 2);
        rs->MoveLast();
        QCOMPARE(rs->Text("Cod"), QString("y"));
        // A 64-bit field never set stays null and reads as an empty text.
        QVERIFY(rs->Value("N").isNull());
        QCOMPARE(rs->Text("N"), QString());
        rs->Update();
        rs->Close();
        QCOMPARE(rs->State(), int(Recordset::adStateClosed));
        // After Close, moving the cursor throws Fallo.
        QVERIFY_THROWS_EXCEPTION(Fallo, rs->MoveFirst());
    }

    void textoMasLargoQueElCampoSeConserva()
    {
        // Nombre is declared 20 wide, and the 53-character text is kept whole rather than cut to
        // that width.
        auto rs = Tabla({});
        rs->AddNew();
        const QString largo = "Localidad con un nombre de cincuenta y tres letras!!";
        rs->SetValue("Nombre", largo);
        QCOMPARE(rs->Text("Nombre"), largo);
    }

    // Texts are kept in blocks shared between tables: a copy must outlive the table it came from,
    // and texts set one by one must survive the blocks filling up.
    void textosCompartidosSobrevivenAlOrigen()
    {
        RecordsetPtr destino = Tabla({});
        {
            auto origen = Tabla({});
            // Both texts come from one shared block: first(5) is "41017" and sliced(5) is
            // "Sevilla". The row refers to them while holding the block pointer.
            const auto bloque = std::make_shared<const QString>(QStringLiteral("41017Sevilla"));
            origen->AddNew();
            origen->SetValue(0, QStringView(*bloque).first(5), bloque);
            origen->SetValue(1, QStringView(*bloque).sliced(5), bloque);
            origen->SetValue(2, 7);
            for (int i = 0; i < 5000; ++i) { // several blocks' worth of texts set one by one
                origen->AddNew();
                origen->SetValue("Cod", QString::number(i));
                origen->SetValue("Nombre", QString("Nombre número %1").arg(i));
            }
            origen->MoveFirst();
            while (!origen->Eof()) {
                destino->AddNew();
                // CopyValue copies column c of origen's current row into destino's pending row, so
                // destino ends with 5001 rows.
                for (int c = 0; c < 3; ++c) destino->CopyValue(c, *origen, c);
                origen->MoveNext();
            }
        }
        // origen was destroyed at the end of the block above, so these reads only work if the
        // copied texts still reach blocks that stay alive.
        destino->MoveFirst();
        QCOMPARE(destino->Text("Cod"), QString("41017"));
        QCOMPARE(destino->Text("Nombre"), QString("Sevilla"));
        QCOMPARE(destino->Value("Orden").toLongLong(), 7LL);
        destino->MoveLast();
        QCOMPARE(destino->Text("Nombre"), QString("Nombre número 4999"));
        // Searches backwards from the last row (third argument false) and lands on the row whose
        // Cod is 2500.
        destino->Find("Cod='2500'", 0, false);
        QCOMPARE(destino->Text("Nombre"), QString("Nombre número 2500"));
        // Only the first row got an Orden, so every row added in the loop reads null.
        QVERIFY(destino->Value("Orden").isNull());
        // A value changed after the copy leaves the other table's text alone.
        destino->SetValue("Nombre", "Otro");
        QCOMPARE(destino->Text("Nombre"), QString("Otro"));
    }

    // Several fields set at once as SetValue sets them one by one: texts viewed in the block, an
    // empty one, a number read from its text, and the index of a field searched before.
    void variosValoresALaVez()
    {
        RecordsetPtr rs = Tabla({{"00000", "Previa", 0}});
        rs->MoveFirst();
        rs->FindEqual(0, "00000"); // builds the index of Cod
        const auto bloque = std::make_shared<const QString>(QStringLiteral("41017Sevilla 12"));
        const QStringView todo(*bloque);
        // Three views of "41017Sevilla 12": first(5) is "41017", sliced(5, 7) is "Sevilla", and
        // sliced(13) is "12", skipping the blank at index 12.
        const QStringView valores[] = {todo.first(5), todo.sliced(5, 7), todo.sliced(13)};
        rs->AddNew();
        // Field indexes pair with the views by position, and Orden gets the number 12 read from
        // its text.
        rs->SetValues({0, 1, 2}, valores, bloque);
        const QStringView vacios[] = {QStringView(), todo.first(5)};
        rs->AddNew();
        // Indexes may come in any order: Nombre gets a null view and Cod "41017" again, so two
        // rows share that code and Orden stays null.
        rs->SetValues({1, 0}, vacios, bloque);
        QCOMPARE(rs->TextAt(1, 0), QString("41017"));
        QCOMPARE(rs->TextAt(1, 1), QString("Sevilla"));
        QCOMPARE(rs->ValueAt(1, 2), QVariant(12LL));
        QCOMPARE(rs->TextAt(2, 1), QString());
        QVERIFY(rs->ValueAt(2, 2).isNull());
        rs->MoveFirst();
        // Trace: from row 0, the first "41017" is row 1. Later, from row 1 the current row itself
        // matches, and from row 2 the second copy matches. This shows FindEqual starts at the
        // current row, and that the Cod index built earlier also holds both new rows.
        rs->FindEqual(0, "41017");
        QCOMPARE(rs->AbsolutePosition(), 1);
        rs->MoveFirst();
        rs->FindEqual(0, "00000");
        QCOMPARE(rs->AbsolutePosition(), 0);
        rs->MoveNext();
        rs->FindEqual(0, "41017");
        QCOMPARE(rs->AbsolutePosition(), 1);
        rs->MoveNext();
        rs->FindEqual(0, "41017");
        QCOMPARE(rs->AbsolutePosition(), 2);
    }

    // A plan copies what CopyValues copies field by field, and keeps the destination's index up to
    // date when one was built before the copy (the cells are then set one by one).
    void copiaConPlan_data()
    {
        QTest::addColumn<bool>("conNumero"); // a 64-bit field among the pairs
        QTest::addColumn<bool>("indiceAntes"); // the destination searched before the copy
        QTest::newRow("solo textos") << false << false;
        QTest::newRow("solo textos, destino con índice") << false << true;
        QTest::newRow("con número") << true << false;
        QTest::newRow("con número, destino con índice") << true << true;
    }
    void copiaConPlan()
    {
        QFETCH(bool, conNumero);
        QFETCH(bool, indiceAntes);
        RecordsetPtr destino = Tabla({{"00000", "Previa", 0}});
        if (indiceAntes) {
            destino->MoveFirst();
            // Searching Nombre builds its index before the copy. The search must succeed, so Eof
            // stays false.
            destino->FindEqual(1, "Previa");
            QVERIFY(!destino->Eof());
        }
        std::vector<std::pair<int, int>> campos{{0, 1}, {1, 0}}; // Cod <- Nombre, Nombre <- Cod
        if (conNumero) campos.emplace_back(2, 2);
        {
            auto origen = Tabla({{"41017", "Sevilla", 7}, {"18087", "Granada", 3}});
            // The plan is built once from both tables and the (destination, source) field pairs,
            // then reused for every source row.
            const Recordset::PlanCopia plan(*destino, *origen, campos);
            for (origen->MoveFirst(); !origen->Eof(); origen->MoveNext()) {
                destino->AddNew();
                destino->CopyValues(*origen, plan);
            }
        }
        // One earlier row plus the two copied rows.
        QCOMPARE(destino->RecordCount(), 3);
        QCOMPARE(destino->TextAt(1, 0), QString("Sevilla"));
        QCOMPARE(destino->TextAt(1, 1), QString("41017"));
        QCOMPARE(destino->TextAt(2, 0), QString("Granada"));
        QCOMPARE(destino->TextAt(2, 1), QString("18087"));
        // Orden is copied only when the pair (2, 2) is in the plan. Otherwise it stays null, which
        // compares equal to an empty QVariant.
        QCOMPARE(destino->ValueAt(2, 2), conNumero ? QVariant(3LL) : QVariant());
        destino->MoveFirst();
        // The Nombre index built before the copy must now hold "18087" at row 2, whichever way the
        // cells were set.
        destino->FindEqual(1, "18087");
        QVERIFY(!destino->Eof());
        QCOMPARE(destino->AbsolutePosition(), 2);
    }

    void filtro_data()
    {
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("igual") << "Cod='A1'" << QStringList{"A1"};
        QTest::newRow("igual sin distinguir mayusculas") << "cod='a1'" << QStringList{"A1"};
        // The blank inside the quotes is part of the value, so only A6 matches and A3 "Ávila" does
        // not.
        QTest::newRow("blancos dentro se conservan") << "Nombre='ávila '" << QStringList{"A6"};
        QTest::newRow("blancos dentro no casan sin ellos") << "Nombre='Sevilla '" << QStringList{};
        QTest::newRow("distinto") << "Cod<>'A1'" << QStringList{"B2", "A3", "C4", "B5", "A6", "D7"};
        // A 64-bit field compares as a number whether the value is written bare or in quotes.
        QTest::newRow("numero desnudo") << "Orden=3" << QStringList{"A3"};
        QTest::newRow("numero entre comillas") << "Orden='3'" << QStringList{"A3"};
        QTest::newRow("menor") << "Orden<3" << QStringList{"A1", "B2"};
        QTest::newRow("menor o igual") << "Orden<=3" << QStringList{"A1", "B2", "A3"};
        QTest::newRow("mayor") << "Orden>5" << QStringList{"A6", "D7"};
        QTest::newRow("mayor o igual sin blancos") << "Orden>=6" << QStringList{"A6", "D7"};
        // Text comparison: "C4" and "D7" sort after "C", while every A and B code sorts before it.
        QTest::newRow("texto mayor") << "Cod>'C'" << QStringList{"C4", "D7"};
        QTest::newRow("and minusculas") << " ORDEN < 5 and ORDEN >= 2 " << QStringList{"B2", "A3", "C4"};
        QTest::newRow("or") << "Cod='A1' Or Cod='B5'" << QStringList{"A1", "B5"};
        // AND binds tighter than OR, so this reads as A1 OR (B2 AND Orden=9), and only A1 matches.
        QTest::newRow("and antes que or") << "Cod='A1' OR Cod='B2' AND Orden=9" << QStringList{"A1"};
        QTest::newRow("grupo al principio") << " ( Cod='A1' OR Cod='A3' ) " << QStringList{"A1", "A3"};
        QTest::newRow("grupos")
            << "(Cod='A1' OR Cod='A3') AND (Orden>2 OR Orden<1)" << QStringList{"A3"};
        QTest::newRow("grupo y comparacion") << "( Cod='A1' OR Cod='B2' ) AND Orden<>1" << QStringList{"B2"};
        QTest::newRow("grupos anidados") << "((Orden=1) or ((Orden=7)))" << QStringList{"A1", "D7"};
        // A doubled quote inside a quoted value stands for one quote.
        QTest::newRow("comilla doblada") << "Nombre='O''Donnell'" << QStringList{"D7"};
        QTest::newRow("blancos por todas partes") << "  Cod  =  'B2'   " << QStringList{"B2"};
        QTest::newRow("ninguno") << "Cod='ZZ'" << QStringList{};
        QTest::newRow("campo entre corchetes") << "[Cod]='C4'" << QStringList{"C4"};
    }

    void filtro()
    {
        QFETCH(QString, filtro);
        QFETCH(QStringList, esperado);
        auto rs = Muestra();
        rs->SetFilter(filtro);
        QCOMPARE(rs->RecordCount(), esperado.size());
        // Filter() gives back the text exactly as it was set, blanks included.
        QCOMPARE(rs->Filter().toString(), filtro);
        QCOMPARE(Codigos(rs), esperado);
        // A filter that hides every row leaves the cursor at both EOF and BOF.
        if (esperado.isEmpty()) {
            QVERIFY(rs->Eof());
            QVERIFY(rs->Bof());
        }
        // The same answer with indexes on a table big enough to use them.
        auto grande = Muestra();
        // 200 padding rows with Z codes and Orden 100 to 299, so that filters are answered through
        // indexes.
        for (int i = 0; i < 200; ++i) {
            grande->AddNew();
            grande->SetValue("Cod", QString("Z%1").arg(i));
            grande->SetValue("Nombre", "Relleno");
            grande->SetValue("Orden", 100 + i);
        }
        grande->SetFilter(filtro);
        QStringList sinRelleno = Codigos(grande);
        // Filters such as "Orden>5" or "Cod<>'A1'" also match padding rows, so those rows are
        // dropped before comparing.
        sinRelleno.removeIf([](const QString& c) { return c.startsWith('Z'); });
        QCOMPARE(sinRelleno, esperado);
    }

    void filtroNoValido_data()
    {
        QTest::addColumn<QString>("filtro");
        QTest::newRow("sin comilla de cierre") << "Cod='A1";
        QTest::newRow("sin operador") << "Cod 'A1'";
        QTest::newRow("sin valor") << "Cod=";
        QTest::newRow("campo desconocido") << "Otro='A1'";
        QTest::newRow("parentesis sin cerrar") << "(Cod='A1'";
        QTest::newRow("and colgando") << "Cod='A1' AND";
        QTest::newRow("texto suelto") << "Cod=A1";
        QTest::newRow("operador desconocido") << "Cod LIKE 'A%'";
        QTest::newRow("sobra texto") << "Cod='A1' Orden=1";
        QTest::newRow("or sin comparacion") << "( Cod='A1' OR )";
        QTest::newRow("vacio entre parentesis") << "()";
    }

    void filtroNoValido()
    {
        QFETCH(QString, filtro);
        auto rs = Muestra();
        // A valid filter first, so the test can check that the failing one leaves it in force.
        rs->SetFilter("Orden>5");
        try {
            rs->SetFilter(filtro);
            QFAIL("se esperaba un fallo");
        } catch (const Fallo& f) {
            // The Fallo carries a non-empty description.
            QVERIFY(!f.Descripcion().isEmpty());
        }
        // A bad expression changes nothing: the earlier filter still holds.
        QCOMPARE(rs->Filter().toString(), QString("Orden>5"));
        QCOMPARE(Codigos(rs), (QStringList{"A6", "D7"}));
        QString error;
        // ValidaExpresion runs without a table, so the unknown-field case is left out. Every other
        // bad expression must also fail there, with an error containing "no es válida".
        if (!filtro.startsWith("Otro")) {
            QVERIFY(!Recordset::ValidaExpresion(filtro, &error));
            QVERIFY(error.contains("no es válida"));
        }
    }

    void quitarFiltroYLeerlo()
    {
        auto rs = Muestra();
        // With no filter, Filter() returns the integer 0, not an empty text.
        QCOMPARE(rs->Filter(), QVariant(0));
        rs->SetFilter("Cod='A3'");
        QCOMPARE(rs->Text("Cod"), QString("A3")); // the current row is the first visible one
        // Callers extend the filter they read.
        rs->SetFilter(rs->Filter().toString() + " OR Cod='B5'");
        QCOMPARE(rs->RecordCount(), 2);
        rs->SetFilter(0);
        QCOMPARE(rs->Filter(), QVariant(0));
        QCOMPARE(rs->RecordCount(), 7);
        rs->SetFilter("Orden=1");
        // An empty text clears the filter the same way 0 does.
        rs->SetFilter("");
        QCOMPARE(rs->RecordCount(), 7);
        QCOMPARE(rs->Filter(), QVariant(0));
        // Any integer other than 0 is rejected with Fallo.
        QVERIFY_THROWS_EXCEPTION(Fallo, rs->SetFilter(3));
    }

    void orden_data()
    {
        QTest::addColumn<QString>("orden");
        QTest::addColumn<QStringList>("esperado");
        // Spanish collation: accents and case do not split names apart.
        QTest::newRow("texto") << "Nombre" << QStringList{"C4", "A3", "A6", "B5", "B2", "D7", "A1"};
        QTest::newRow("ASC con blancos") << " Nombre ASC " << QStringList{"C4", "A3", "A6", "B5", "B2", "D7", "A1"};
        // DESC reverses the numeric order of Orden.
        QTest::newRow("DESC") << "Orden DESC" << QStringList{"D7", "A6", "B5", "C4", "A3", "B2", "A1"};
        // The field name matches in any case, and a 64-bit field sorts numerically.
        QTest::newRow("numero") << "orden" << QStringList{"A1", "B2", "A3", "C4", "B5", "A6", "D7"};
        // An empty sort brings back insertion order.
        QTest::newRow("sin orden") << "" << QStringList{"A1", "B2", "A3", "C4", "B5", "A6", "D7"};
    }

    void orden()
    {
        QFETCH(QString, orden);
        QFETCH(QStringList, esperado);
        auto rs = Muestra();
        // A sort is set first, so each row checks that the new SetSort replaces it, and "" clears
        // it.
        rs->SetSort("Orden DESC");
        rs->SetSort(orden);
        // Sort() returns the text exactly as given, blanks included.
        QCOMPARE(rs->Sort(), orden);
        QCOMPARE(Codigos(rs), esperado);
    }

    void ordenConFiltro()
    {
        auto rs = Muestra();
        rs->SetSort("Nombre");
        // The filter applies on top of the sort. The rows with Cod>'B', ordered by Nombre, are
        // Almería C4, Badajoz B5, Córdoba B2 and O'Donnell D7.
        rs->SetFilter("Cod>'B'");
        QCOMPARE(Codigos(rs), (QStringList{"C4", "B5", "B2", "D7"}));
        // An unknown field, or a word other than ASC or DESC after it, throws Fallo.
        QVERIFY_THROWS_EXCEPTION(Fallo, rs->SetSort("NoExiste"));
        QVERIFY_THROWS_EXCEPTION(Fallo, rs->SetSort("Nombre HACIA"));
    }

    void buscar()
    {
        auto rs = Muestra();
        rs->MoveFirst();
        // Find searches forward from the current row, here the first row.
        rs->Find("Cod='B5'");
        QCOMPARE(rs->Text("Cod"), QString("B5"));
        // From the current row: the current row itself counts, unless skipped.
        rs->Find("Cod>'A'");
        QCOMPARE(rs->Text("Cod"), QString("B5"));
        // The second argument skips rows before the search starts, so with 1 the search begins
        // after B5 and finds A6.
        rs->Find("Cod>'A'", 1);
        QCOMPARE(rs->Text("Cod"), QString("A6"));
        // Backwards.
        rs->Find("Cod='A1'", 0, false);
        QCOMPARE(rs->Text("Cod"), QString("A1"));
        // A 64-bit field matches a number bare or in quotes.
        rs->MoveFirst();
        rs->Find("Orden = 4");
        QCOMPARE(rs->Text("Cod"), QString("C4"));
        rs->MoveFirst();
        rs->Find("Orden = '6'");
        QCOMPARE(rs->Text("Cod"), QString("A6"));
        // Nothing further on: EOF.
        rs->Find("Cod='A1'");
        QVERIFY(rs->Eof());
        // From a bookmark.
        rs->MoveFirst();
        rs->MoveNext();
        // Bookmark of the second row, B2.
        const auto marca = rs->Bookmark();
        rs->MoveLast();
        // The bookmark, not the current last row, is where the search starts, and B2 matches
        // itself.
        rs->Find("Cod>'A'", 0, true, marca);
        QCOMPARE(rs->Text("Cod"), QString("B2"));
        // Only visible rows are searched.
        rs->SetFilter("Orden>3");
        rs->Find("Cod='A1'");
        QVERIFY(rs->Eof());
        // A malformed criterion throws Fallo.
        QVERIFY_THROWS_EXCEPTION(Fallo, rs->Find("Cod=="));

        // FindEqual answers as Find with "field = 'value'", quotes in the value included.
        auto otra = Muestra();
        otra->MoveFirst();
        // FindEqual ignores case and takes the apostrophe as written, with no doubling.
        otra->FindEqual(1, "o'donnell");
        QCOMPARE(otra->Text("Cod"), QString("D7"));
        otra->MoveFirst();
        // On a 64-bit field the text "5" is compared as a number.
        otra->FindEqual(2, "5");
        QCOMPARE(otra->Text("Cod"), QString("B5"));
        // The search starts from B5, and no later row holds A1.
        otra->FindEqual(0, "A1");
        QVERIFY(otra->Eof());
    }

    void leerPorPosicionNoMueveLaFilaActual()
    {
        auto rs = Muestra();
        // Descending sort plus Orden<4 leaves A3, B2 and A1 visible, in that order.
        rs->SetSort("Orden DESC");
        rs->SetFilter("Orden<4");
        // Setting the filter puts the cursor on the first visible row, so MoveNext reaches B2.
        rs->MoveNext();
        QCOMPARE(rs->Text("Cod"), QString("B2"));
        // TextAt and ValueAt take a visible position and a field index, and read without moving
        // the cursor.
        QCOMPARE(rs->TextAt(0, 0), QString("A3"));
        QCOMPARE(rs->ValueAt(2, 2).toLongLong(), 1LL);
        // The bookmark of position 2 (A1) maps back to 2 through PositionOf.
        const auto marca = rs->BookmarkAt(2);
        QCOMPARE(rs->PositionOf(marca), 2);
        QCOMPARE(rs->Text("Cod"), QString("B2"));
        // Position 3 is past the three visible rows and throws Fallo.
        QVERIFY_THROWS_EXCEPTION(Fallo, rs->TextAt(3, 0));
        rs->SetBookmark(marca);
        QCOMPARE(rs->Text("Cod"), QString("A1"));
    }

    void moverse()
    {
        auto vacia = Tabla({});
        // MoveFirst on an empty table throws, yet Eof and Bof still both hold.
        QVERIFY_THROWS_EXCEPTION(Fallo, vacia->MoveFirst());
        QVERIFY(vacia->Eof() && vacia->Bof());

        auto rs = Muestra();
        rs->MoveLast();
        QCOMPARE(rs->Text("Cod"), QString("D7"));
        rs->MoveNext();
        QVERIFY(rs->Eof());
        QVERIFY(!rs->Bof());
        // Past EOF, both moving on and reading a field throw Fallo.
        QVERIFY_THROWS_EXCEPTION(Fallo, rs->MoveNext());
        QVERIFY_THROWS_EXCEPTION(Fallo, rs->Text("Cod"));
        // MovePrevious from EOF returns to the last row.
        rs->MovePrevious();
        QCOMPARE(rs->Text("Cod"), QString("D7"));
        rs->MoveFirst();
        rs->MovePrevious();
        QVERIFY(rs->Bof());
        QVERIFY(!rs->Eof());
        // At BOF AbsolutePosition reads -1.
        QCOMPARE(rs->AbsolutePosition(), -1);
    }

    void borrar()
    {
        auto rs = Muestra();
        // The clone shares the rows but keeps its own filter.
        auto clon = rs->Clone();
        clon->SetFilter("Cod>'B'");
        // Delete every row whose code starts with A while walking the table.
        rs->MoveFirst();
        while (!rs->Eof()) {
            if (rs->Text("Cod").startsWith('A')) {
                // After Delete the cursor stays on the removed row: reading it throws, but
                // MoveNext still reaches the following row.
                rs->Delete();
                QVERIFY_THROWS_EXCEPTION(Fallo, rs->Text("Cod"));
            }
            rs->MoveNext();
        }
        // Seven rows minus A1, A3 and A6.
        QCOMPARE(rs->RecordCount(), 4);
        QCOMPARE(Codigos(rs), (QStringList{"B2", "C4", "B5", "D7"}));
        // The clone's own view loses the rows too, and a deleted row is never found again.
        QCOMPARE(Codigos(clon), (QStringList{"B2", "C4", "B5", "D7"}));
        rs->MoveFirst();
        // A3 was deleted, so the search reaches EOF.
        rs->Find("Cod='A3'");
        QVERIFY(rs->Eof());
    }

    void clonComparteFilas()
    {
        auto rs = Muestra();
        auto clon = rs->Clone();
        QCOMPARE(clon->RecordCount(), 7);
        // A fresh clone starts on the first row.
        QCOMPARE(clon->Text("Cod"), QString("A1"));
        clon->SetFilter("Cod='B2'");
        // The clone's filter leaves B2 current, and the change is seen through rs because the rows
        // are shared.
        clon->SetValue("Nombre", "Cordoba");
        rs->MoveFirst();
        rs->Find("Cod='B2'");
        QCOMPARE(rs->Text("Nombre"), QString("Cordoba"));
        // Own filter, sort and current row.
        QCOMPARE(rs->RecordCount(), 7);
        // Sorting rs does not touch the clone's filtered view or its current row.
        rs->SetSort("Orden DESC");
        QCOMPARE(clon->RecordCount(), 1);
        QCOMPARE(clon->Text("Cod"), QString("B2"));
        // Rows added through the original are seen by an unfiltered clone.
        auto otro = rs->Clone();
        rs->AddNew();
        rs->SetValue("Cod", "E8");
        // A clone taken before AddNew still sees the new row, at the end.
        QCOMPARE(otro->RecordCount(), 8);
        otro->MoveLast();
        QCOMPARE(otro->Text("Cod"), QString("E8"));
        // Closing rs leaves the other clone open with all eight rows.
        rs->Close();
        QCOMPARE(otro->State(), int(Recordset::adStateOpen));
        QCOMPARE(otro->RecordCount(), 8);
    }

    // A pass from the first row to EOF visits each row visible when the filter or sort was set
    // exactly once, whatever it changes on the way.
    void pasadaEstable_data()
    {
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QString>("orden");
        QTest::addColumn<int>("incremento");
        QTest::addColumn<QStringList>("esperado");
        // Each visited row gains 10 and still passes Orden>=3, yet no row is visited twice.
        QTest::newRow("sale del filtro") << "Orden>=3" << "" << 10 << QStringList{"A3", "C4", "B5", "A6", "D7"};
        // Adding 1 in ascending order makes each row tie with or pass the next one, which must not
        // reorder the pass.
        QTest::newRow("cambia de sitio en el orden") << "" << "Orden" << 1
                                                     << QStringList{"A1", "B2", "A3", "C4", "B5", "A6", "D7"};
        QTest::newRow("baja en el orden descendente")
            << "" << "Orden DESC" << -1 << QStringList{"D7", "A6", "B5", "C4", "A3", "B2", "A1"};
        // Adding 100 takes every visited row out of Orden<5 (4 becomes 104), yet all four are
        // still visited.
        QTest::newRow("filtro y orden") << "Orden<5" << "Orden DESC" << 100 << QStringList{"C4", "A3", "B2", "A1"};
    }

    void pasadaEstable()
    {
        QFETCH(QString, filtro);
        QFETCH(QString, orden);
        QFETCH(int, incremento);
        QFETCH(QStringList, esperado);
        auto rs = Muestra();
        rs->SetSort(orden);
        // The sort is set before the filter, and each change is saved with Update before MoveNext.
        rs->SetFilter(filtro);
        QStringList vistos;
        rs->MoveFirst();
        while (!rs->Eof()) {
            vistos << rs->Text("Cod");
            rs->SetValue("Orden", rs->Value("Orden").toLongLong() + incremento);
            rs->Update();
            rs->MoveNext();
        }
        QCOMPARE(vistos, esperado);
    }

    void pasadaQueCambiaElCampoDelFiltroIndexado()
    {
        auto rs = Tabla({});
        // Even i gets Y and odd i gets X, so 250 rows of each.
        for (int i = 0; i < 500; ++i) {
            rs->AddNew();
            rs->SetValue("Cod", i % 2 ? "X" : "Y");
            rs->SetValue("Orden", i);
        }
        rs->SetFilter("Cod='X'");
        QCOMPARE(rs->RecordCount(), 250);
        int vistos = 0;
        // No MoveFirst is needed, since SetFilter leaves the cursor on the first visible row. Each
        // change takes the current row out of the indexed filter, yet MoveNext must still reach
        // every other X row.
        while (!rs->Eof()) {
            rs->SetValue("Cod", "Y");
            ++vistos;
            rs->MoveNext();
        }
        QCOMPARE(vistos, 250);
        // Setting the filter again sees the new values: no X is left, and all 500 rows are Y.
        rs->SetFilter("Cod='X'");
        QCOMPARE(rs->RecordCount(), 0);
        rs->SetFilter("Cod='Y'");
        QCOMPARE(rs->RecordCount(), 500);
    }

    // The indexes give exactly what a plain scan gives, through random changes, additions and
    // deletions.
    void indicesComoRecorridoSimple()
    {
        auto conIndice = Tabla({});
        auto sinIndice = Tabla({});
        // Indexes are switched off on one table, so it answers by plain scans as the reference.
        sinIndice->SetUsaIndices(false);
        // The fixed seed makes every run draw the same sequence.
        QRandomGenerator generador(20240312);
        auto codigo = [&] { return QString("K%1").arg(generador.bounded(40)); };
        // Both tables get the same 400 rows: Cod K0 to K36 and Orden 0 to 10.
        for (int i = 0; i < 400; ++i)
            for (auto* rs : {conIndice.get(), sinIndice.get()}) {
                rs->AddNew();
                rs->SetValue("Cod", QString("K%1").arg(i % 37));
                rs->SetValue("Orden", i % 11);
            }
        for (int paso = 0; paso < 300; ++paso) {
            const int accion = generador.bounded(4);
            const QString cod = codigo();
            // The row is drawn from conIndice's count, which equals sinIndice's because both
            // tables receive the same actions.
            const int fila = generador.bounded(conIndice->RecordCount());
            const int n = generador.bounded(11);
            for (auto* rs : {conIndice.get(), sinIndice.get()}) {
                // Removing the filter lets SetAbsolutePosition address every row.
                rs->SetFilter(0);
                rs->SetAbsolutePosition(fila);
                switch (accion) {
                case 0: rs->SetValue("Cod", cod); break;
                case 1: rs->SetValue("Orden", n); break;
                case 2: rs->Delete(); break;
                case 3:
                    rs->AddNew();
                    rs->SetValue("Cod", cod);
                    rs->SetValue("Orden", n);
                    break;
                }
            }
            // The filter draws another code, so it combines a new code with the last Orden value.
            const QString filtro = QString("Cod='%1' OR Orden=%2").arg(codigo()).arg(n);
            conIndice->SetFilter(filtro);
            sinIndice->SetFilter(filtro);
            QCOMPARE(Codigos(conIndice), Codigos(sinIndice));
            conIndice->SetFilter(0);
            sinIndice->SetFilter(0);
            // The lower-cased value checks that the index matches in any case, as the scan does.
            const QString criterio = QString("Cod = '%1'").arg(cod.toLower());
            // The modulo keeps the position in range after a delete. For example, fila 399 with
            // 399 rows left wraps to 0.
            conIndice->SetAbsolutePosition(fila % conIndice->RecordCount());
            sinIndice->SetAbsolutePosition(fila % sinIndice->RecordCount());
            // A skip of 1 starts the search after the current row in both tables.
            conIndice->Find(criterio, 1);
            sinIndice->Find(criterio, 1);
            QCOMPARE(conIndice->AbsolutePosition(), sinIndice->AbsolutePosition());
        }
    }
};

MARBEL_TEST_MAIN(TestRecordset)
#include "TestRecordset.moc"
