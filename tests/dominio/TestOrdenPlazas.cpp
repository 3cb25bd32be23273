// The order of preference of a list of chosen posts, on Recordsets alone.
#include <QTest>

#include "OrdenPlazas.h"
#include "SolicitudPrueba.h"
#include "TablasCatalogo.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::pruebas;

namespace {

// A list of n chosen posts: ids 0..n-1, orders 1..n, codes P1..Pn.
RecordsetPtr Lista(int n)
{
    RecordsetPtr rs;
    CreaRsSolicitud(rs);
    for (int i = 0; i < n; ++i) {
        rs->AddNew();
        rs->SetValue("IdSolicitud", QVariant(qint64(i)));
        rs->SetValue("Orden", QVariant(qint64(i + 1)));
        rs->SetValue("CodConvocatoria", QStringLiteral("P%1").arg(i + 1));
        rs->Update();
    }
    return rs;
}

// "id:orden" of every row, by id: the whole state of a list's numbering in one text.
QString Numeracion(const RecordsetPtr& rs)
{
    const RecordsetPtr c = rs->Clone();
    c->SetSort("IdSolicitud");
    QStringList r;
    for (int p = 0; p < c->RecordCount(); ++p)
        r << c->TextAt(p, c->FieldIndex("IdSolicitud")) + ':' + c->TextAt(p, c->FieldIndex("Orden"));
    return r.join(' ');
}

// The id of the row with an order.
qint64 IdEnOrden(const RecordsetPtr& rs, int orden)
{
    const RecordsetPtr c = rs->Clone();
    c->MoveFirst();
    c->Find(QStringLiteral("Orden=%1").arg(orden));
    return c->Value("IdSolicitud").toLongLong();
}

PlazaElegida Plaza(const QString& codigo, const QString& area = {}, const QString& zona = {})
{
    PlazaElegida p;
    p.CodConvocatoria = codigo;
    p.NomConvocatoria = "Plaza " + codigo;
    p.CodArea = area;
    p.CodZona = zona;
    p.Demarcacion = "DM";
    return p;
}

} // namespace

class TestOrdenPlazas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every change keeps the orders 1..n in the order the user asked for, and never touches an id.
    void numeracion_data()
    {
        QTest::addColumn<int>("filas");
        QTest::addColumn<QString>(
            "operacion"); // anade:<order box> | mueve:<from>:<to> | borra:<order>,<order>
        QTest::addColumn<QString>("esperada");
        QTest::newRow("añadir en 3 de 5") << 5 << "anade:3"
                                          << "0:1 1:2 2:4 3:5 4:6 5:3";
        QTest::newRow("añadir con 9 (pasado el final)") << 5 << "anade:9"
                                                        << "0:1 1:2 2:3 3:4 4:5 5:6";
        QTest::newRow("añadir sin orden") << 5 << "anade:"
                                          << "0:1 1:2 2:3 3:4 4:5 5:6";
        QTest::newRow("añadir en 6, justo al final") << 5 << "anade:6"
                                                     << "0:1 1:2 2:3 3:4 4:5 5:6";
        QTest::newRow("añadir en 1") << 3 << "anade:1"
                                     << "0:2 1:3 2:4 3:1";
        QTest::newRow("añadir con 0 va el primero") << 3 << "anade:0"
                                                    << "0:2 1:3 2:4 3:1";
        QTest::newRow("añadir a una lista vacía con 4") << 0 << "anade:4"
                                                        << "0:1";
        QTest::newRow("mover 5 a 2") << 5 << "mueve:5:2"
                                     << "0:1 1:3 2:4 3:5 4:2";
        QTest::newRow("mover 2 a 5") << 5 << "mueve:2:5"
                                     << "0:1 1:5 2:2 3:3 4:4";
        QTest::newRow("mover 1 a 5") << 5 << "mueve:1:5"
                                     << "0:5 1:1 2:2 3:3 4:4";
        QTest::newRow("mover a su sitio") << 5 << "mueve:3:3"
                                          << "0:1 1:2 2:3 3:4 4:5";
        QTest::newRow("borrar 2 y 4 de 5") << 5 << "borra:2,4"
                                           << "0:1 2:2 4:3";
        QTest::newRow("borrar el primero") << 3 << "borra:1"
                                           << "1:1 2:2";
    }
    void numeracion()
    {
        QFETCH(int, filas);
        QFETCH(QString, operacion);
        QFETCH(QString, esperada);
        const RecordsetPtr rs = Lista(filas);
        const QStringList partes = operacion.split(':');
        if (partes[0] == "anade") {
            const qint64 id = AnadePlaza(rs, Plaza("NUEVA"), partes[1], nullptr, nullptr);
            QCOMPARE(id, qint64(filas)); // ids count on from the greatest
        } else if (partes[0] == "mueve") {
            const int de = partes[1].toInt(), a = partes[2].toInt();
            const qint64 id = IdEnOrden(rs, de);
            QVERIFY(CambiaOrdenPlaza(rs, QStringLiteral("IdSolicitud=%1").arg(id), de, a));
        } else {
            for (const QString& orden : partes[1].split(',')) {
                rs->MoveFirst();
                rs->Find("Orden=" + orden);
                rs->Delete();
            }
            RenumeraOrden(rs, "Orden");
        }
        QCOMPARE(Numeracion(rs), esperada);
        // The table's own cursor shows the list in order, as the grid does.
        QStringList ordenes;
        for (int i = 1; i <= rs->RecordCount(); ++i)
            ordenes << QString::number(i);
        QCOMPARE(Columna(rs, "Orden"), ordenes);
    }

    void siguienteNumero()
    {
        const RecordsetPtr rs = Lista(0);
        QCOMPARE(SiguienteNumero(rs, "Solicitud", true), qint64(0));
        AnadePlaza(rs, Plaza("A"), "", nullptr, nullptr);
        AnadePlaza(rs, Plaza("B"), "", nullptr, nullptr);
        AnadePlaza(rs, Plaza("C"), "", nullptr, nullptr);
        QCOMPARE(Numeracion(rs), "0:1 1:2 2:3");
        QCOMPARE(SiguienteNumero(rs, "Orden", false), qint64(4));
        // Deleting the middle row keeps the ids; deleting the last frees its id for the next row.
        rs->MoveFirst();
        rs->Find("IdSolicitud=1");
        rs->Delete();
        QCOMPARE(SiguienteNumero(rs, "Solicitud", true), qint64(3));
        rs->MoveFirst();
        rs->Find("IdSolicitud=2");
        rs->Delete();
        QCOMPARE(SiguienteNumero(rs, "solicitud", true), qint64(1));
        // A cursor that is filtered still counts every row.
        rs->SetFilter("IdSolicitud=-1");
        QCOMPARE(SiguienteNumero(rs, "Solicitud", true), qint64(1));
    }

    void existePlaza()
    {
        const RecordsetPtr rs = Lista(3);
        QVERIFY(ExistePlaza("P2", rs));
        QVERIFY(!ExistePlaza("P9", rs));
        QVERIFY(ExistePlaza("p2", rs)); // codes compare as the table's filters do, in any case
        // The table's cursor is left where it was, and a filtered cursor hides nothing.
        rs->SetFilter("CodConvocatoria='P1'");
        QVERIFY(ExistePlaza("P3", rs));
        QCOMPARE(rs->RecordCount(), 1);
        QVERIFY(!ExistePlaza("P1", nullptr));
    }

    void anadeCopiaYBuscaNombres()
    {
        PlazasPrueba p;
        Catalogo& c = p.sesion.cat;
        // The page may have left the areas and zones filtered to another province.
        c.rsAreas->SetFilter("CodProvincia='18'");
        c.rsZonas->SetFilter("CodProvincia='18'");
        const RecordsetPtr rs = Lista(0);
        AnadePlaza(rs, Plaza("41003", "02", "03"), "", c.rsAreas, c.rsZonas);
        AnadePlaza(rs, Plaza("41006"), "", c.rsAreas, c.rsZonas);
        AnadePlaza(rs, Plaza("49999", "77", "99"), "", c.rsAreas, c.rsZonas);
        QCOMPARE(Columna(rs, "Area"), QStringList({"Poniente de Almería", "", ""}));
        QCOMPARE(Columna(rs, "Zona"), QStringList({"Roquetas", "", ""}));
        QCOMPARE(Columna(rs, "Demarcacion"), QStringList({"DM", "DM", "DM"}));
        QCOMPARE(c.rsAreas->RecordCount(), 1); // their own filters stay
    }

    // "Insertar Todas": the posts the filter shows, those not chosen yet, after the list.
    void insertaTodas_data()
    {
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<bool>("conDemarcacion");
        QTest::addColumn<QStringList>("codigos");
        QTest::addColumn<QString>("numeracion");
        QTest::newRow("todas, dos ya elegidas")
            << "" << true << QStringList{"41003", "41001", "41002", "41004", "41005", "41006"}
            << "0:1 1:2 2:3 3:4 4:5 5:6";
        QTest::newRow("las de una provincia")
            << "CodProvincia='18'" << false << QStringList{"41003", "41001", "41004", "41005"}
            << "0:1 1:2 2:3 3:4";
        QTest::newRow("ninguna nueva")
            << "CodConvocatoria='41003'" << true << QStringList{"41003", "41001"} << "0:1 1:2";
    }
    void insertaTodas()
    {
        QFETCH(QString, filtro);
        QFETCH(bool, conDemarcacion);
        QFETCH(QStringList, codigos);
        QFETCH(QString, numeracion);
        PlazasPrueba p;
        RecordsetPtr puestos;
        CreaPlazasConDestino(puestos);
        puestos->SetSort("CodConvocatoria");
        const RecordsetPtr rs = Lista(0);
        AnadePlaza(rs, Plaza("41003"), "", nullptr, nullptr);
        AnadePlaza(rs, Plaza("41001"), "", nullptr, nullptr);
        if (!filtro.isEmpty()) puestos->SetFilter(filtro);
        const int antes = rs->RecordCount();
        const int anadidas =
            InsertaTodas(puestos, rs, p.sesion.cat.rsAreas, p.sesion.cat.rsZonas, conDemarcacion);
        QCOMPARE(anadidas, codigos.size() - antes);
        QCOMPARE(Numeracion(rs), numeracion);
        const RecordsetPtr porId = rs->Clone();
        porId->SetSort("IdSolicitud");
        QCOMPARE(Columna(porId, "CodConvocatoria"), codigos);
        // The rows added carry the post's data and the names of its area and zone.
        const QHash<QString, QString> areas{
            {"01", "Almería"}, {"02", "Poniente de Almería"}, {"05", "Granada"}};
        const QHash<QString, QString> zonas{
            {"01", "Almería Centro"}, {"02", "Los Molinos"}, {"03", "Roquetas"}, {"04", "Granada Norte"}};
        for (int i = antes; i < porId->RecordCount(); ++i) {
            porId->SetAbsolutePosition(i);
            QCOMPARE(porId->Text("NomConvocatoria").left(8), QString("Medicina"));
            QCOMPARE(porId->Text("Area"), areas.value(porId->Text("CodArea")));
            QCOMPARE(porId->Text("Zona"), zonas.value(porId->Text("CodZona")));
            QCOMPARE(porId->Text("Demarcacion").isEmpty(), !conDemarcacion);
        }
        // A post inserted this way is chosen: a second insertion adds nothing.
        QCOMPARE(InsertaTodas(puestos, rs, nullptr, nullptr, true), 0);
        for (const QString& codigo : codigos)
            QVERIFY(ExistePlaza(codigo, rs));
    }

    // Codes are compared as the table's filters compare them, in any case, accents too.
    void insertaTodasComparaLosCodigosSinMayusculas()
    {
        const RecordsetPtr rs = Lista(0);
        AnadePlaza(rs, Plaza("ab1"), "", nullptr, nullptr);
        AnadePlaza(rs, Plaza("Ñu9"), "", nullptr, nullptr);
        RecordsetPtr puestos;
        CreaRsPlazas(puestos);
        for (const char* codigo : {"AB1", "ñU9", "AB", "ab10", "Ñu"})
            Fila(puestos, {codigo, "Plaza"});
        QCOMPARE(InsertaTodas(puestos, rs, nullptr, nullptr, true), 3);
        QCOMPARE(Columna(rs, "CodConvocatoria"), QStringList({"ab1", "Ñu9", "AB", "ab10", "Ñu"}));
    }

    void insertaTodasAvisaCada300()
    {
        RecordsetPtr puestos;
        CreaRsPlazas(puestos);
        for (int i = 0; i < 1000; ++i)
            Fila(puestos, {QStringLiteral("%1").arg(10000 + i), "Plaza"});
        // A repeated post goes in once.
        Fila(puestos, {"10000", "Plaza"});
        const RecordsetPtr rs = Lista(50);
        QList<int> avisos;
        const int anadidas = InsertaTodas(puestos, rs, nullptr, nullptr, true, [&](int hechas, int total) {
            QCOMPARE(total, 1001);
            avisos << hechas;
        });
        QCOMPARE(anadidas, 1000);
        // Orders 51... : the next order reaches 300, 600, 900 after 249, 549 and 849 rows.
        QCOMPARE(avisos, QList<int>({249, 549, 849}));
        QCOMPARE(rs->RecordCount(), 1050);
        QCOMPARE(IdEnOrden(rs, 1050), qint64(1049));
    }
};

MARBEL_TEST_MAIN(TestOrdenPlazas)
#include "TestOrdenPlazas.moc"
