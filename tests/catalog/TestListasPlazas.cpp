/*
 * Tests the building of post lists for each body and each group from catalog tables loaded out of
 * the fixture. CargaTablas loads those tables in dependency order: areas before calls, because
 * calls look up area names, and both calls before the two offers, because CreaRsOferta reads them
 * from the same Catalogo. Each test then runs CargaPlazasPorCuerpo, CargaPlazasPorGrupo or
 * AnadePlazasCuerpo and flattens the entries with Entrada, so a whole array can be compared at
 * once. A ProgresoCarga counts the progress steps, which the tests check against worked totals.
 */
#include <QTest>

#include "CatalogoPrueba.h"
#include "LectorCatalogo.h"
#include "ListasPlazas.h"
#include "ServicioMensajes.h"
#include "TablasCatalogo.h"
#include "TestMain.h"

using namespace marbel;
using pruebas::CatalogoPrueba;

namespace {

QStringList Codigos(const RecordsetPtr& rs)
{
    // A null list prints as "-", so it can be told apart from a created but empty list, which
    // joins to "".
    if (!rs) return {QStringLiteral("-")};
    QStringList c;
    auto clon = rs->Clone();
    if (clon->RecordCount() > 0) clon->MoveFirst();
    for (; !clon->Eof(); clon->MoveNext())
        c << clon->Text("CodConvocatoria");
    return c;
}

// "Codigo|flag|Resultas|Vacantes", each list as comma-separated codes ("-" when there is none).
QString Entrada(const PlazasCuerpo& e)
{
    // For example, "A10001|1|00001|00001,00002" is body A10001 built from calls, with resultas
    // 00001 and vacantes 00001 and 00002.
    return QStringList{e.Codigo, e.DeConvocatorias ? "1" : "0", Codigos(e.rsResultas).join(','),
                       Codigos(e.rsVacantes).join(',')}
        .join('|');
}

QString Entrada(const PlazasGrupo& e)
{
    return QStringList{e.Codigo, Codigos(e.rsResultas).join(','), Codigos(e.rsVacantes).join(',')}.join('|');
}

// A row of a post list as "Campo=valor".
QStringList Plaza(const RecordsetPtr& rs, const QString& codigo)
{
    // Filters a clone by code so the list's own cursor and filter are left alone; no match gives
    // an empty list.
    auto c = rs->Clone();
    c->SetFilter("CodConvocatoria='" + codigo + "'");
    QStringList fila;
    if (c->Eof()) return fila;
    for (int i = 0; i < c->FieldCount(); ++i)
        fila << c->FieldName(i) + u'=' + c->Text(i);
    return fila;
}

// The tables the post lists are built from, read from the fixture with the loaders.
Catalogo CargaTablas(const CatalogoPrueba& cat)
{
    // The return values and messages are not asserted. Any recorded message is printed as a
    // warning, so a broken fixture shows up in the log.
    ServicioMensajesGuion mensajes;
    LectorCatalogo lector(cat.RutaFicheros(), mensajes);
    Catalogo c;
    lector.CargaCuerpos(c.rsCuerpos);
    lector.CargaGrupos(c.rsGrupos);
    CreaRsAreas(c.rsAreas);
    lector.RellenaAreas("F0014.enc", c.rsAreas);
    lector.CargaConvocatorias("F0010.enc", c.rsConvocatorias10, c.rsAreas);
    lector.CargaConvocatorias("F0009.enc", c.rsConvocatorias9, c.rsAreas);
    lector.CargaPlazasCuerpos(c.rsPlazasCuerpos);
    lector.CargaPlazasGrupos(c.rsPlazasGrupos);
    lector.CreaRsOferta("R", c.rsOfertaResultas, c);
    lector.CreaRsOferta("V", c.rsOfertaVacantes, c);
    if (!mensajes.Mensajes().empty()) qWarning() << mensajes.Textos();
    return c;
}

} // namespace

class TestListasPlazas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each body gets two entries: one from calls (flag 1) and one from offers (flag 0).
    void dosEntradasPorCuerpoYNingunaParaElGrupoX()
    {
        CatalogoPrueba cat;
        Catalogo c = CargaTablas(cat);
        ProgresoCarga barra;
        CargaPlazasPorCuerpo(c.rsCuerpos, c.aPlazasCuerpo, c, barra, 30);
        QStringList entradas;
        for (const auto& e : c.aPlazasCuerpo)
            entradas << Entrada(e);
        QCOMPARE(entradas,
                 (QStringList{
                     // Keys of seven characters match the calls only; post codes are their first five.
                     "A10001|1|00001|00001,00002",
                     "A10001|0||",
                     "B20002|1||00003",
                     "B20002|0||",
                     // Keys of five characters also match the offers.
                     "A100|1|00009|00009",
                     "A100|0|00009|00009",
                     // No links: empty lists.
                     "C30005|1||",
                     "C30005|0||",
                     // X00003: its two entries stay empty, at the end.
                     "|0|-|-",
                     "|0|-|-",
                 }));
        // Eight entries have a code, with two steps of 30 each: 8 × 2 × 30 = 480, which is 4 * 30
        // * 4.
        QCOMPARE(barra.Valor(), 4 * 30 * 4);
    }

    void cuerposDelGrupoX_data()
    {
        QTest::addColumn<QStringList>("cuerpos");
        QTest::addColumn<QStringList>("codigos"); // Codigo of each entry
        // Each row rewrites F0004 with the given bodies and expects the entry codes: non-X bodies
        // in file order, then two empty entries for each X body.
        QTest::newRow("ninguno") << QStringList{"A10001Uno", "B20002Dos"}
                                 << QStringList{"A10001", "A10001", "B20002", "B20002"};
        QTest::newRow("el primero") << QStringList{"X00001Uno", "B20002Dos"}
                                    << QStringList{"B20002", "B20002", "", ""};
        QTest::newRow("dos entre otros")
            << QStringList{"A10001Uno", "X00002Dos", "X00003Tres", "C30004Cuatro"}
            << QStringList{"A10001", "A10001", "C30004", "C30004", "", "", "", ""};
        // When every body is in group X, only the empty pair is left.
        QTest::newRow("todos") << QStringList{"X00001Uno"} << QStringList{"", ""};
        // The comparison is exact: a lowercase "x" is another group.
        QTest::newRow("x minúscula") << QStringList{"x00001Uno"} << QStringList{"x00001", "x00001"};
    }
    void cuerposDelGrupoX()
    {
        QFETCH(QStringList, cuerpos);
        QFETCH(QStringList, codigos);
        CatalogoPrueba cat;
        cat.Escribe("F0004.enc", cuerpos);
        Catalogo c = CargaTablas(cat);
        ProgresoCarga barra;
        CargaPlazasPorCuerpo(c.rsCuerpos, c.aPlazasCuerpo, c, barra, 30);
        QStringList obtenidos;
        int conListas = 0;
        for (const auto& e : c.aPlazasCuerpo) {
            obtenidos << e.Codigo;
            // Both lists exist only for entries with a code. The entries of X bodies keep null
            // lists.
            if (e.rsResultas && e.rsVacantes) ++conListas;
        }
        QCOMPARE(obtenidos, codigos);
        // sinX is the number of entries that have a code.
        const int sinX = int(codigos.size() - codigos.count(QString()));
        QCOMPARE(conListas, sinX);
        // Entries with a code come in pairs: the call entry first, then the offer entry.
        for (int i = 0; i + 1 < sinX; i += 2) {
            QVERIFY(c.aPlazasCuerpo[size_t(i)].DeConvocatorias);
            QVERIFY(!c.aPlazasCuerpo[size_t(i + 1)].DeConvocatorias);
        }
        // Two steps per entry, none for the bodies of group "X".
        QCOMPARE(barra.Valor(), sinX * 2 * 30);
    }

    void plazaDeCuerpoCopiaSuConvocatoria()
    {
        CatalogoPrueba cat;
        Catalogo c = CargaTablas(cat);
        ProgresoCarga barra;
        CargaPlazasPorCuerpo(c.rsCuerpos, c.aPlazasCuerpo, c, barra, 30);
        // Entry 0 is A10001 built from calls. Its post 00002 copies the whole call row,
        // Demarcacion included.
        QCOMPARE(Plaza(c.aPlazasCuerpo[0].rsVacantes, "00002"),
                 (QStringList{"CodConvocatoria=00002", "NomConvocatoria=Médico de EBAP",
                              "Consejeria=Consejería de Salud", "Localidad=Almería", "CodConsejeria=010",
                              "CodLocalidad=0401300", "CodProvincia=04", "CodArea=02", "CodZona=0201",
                              "Area=Área Sur de Granada", "Demarcacion=D1"}));
        // From an offer table, which has no Demarcacion.
        QCOMPARE(Plaza(c.aPlazasCuerpo[5].rsResultas, "00009"),
                 (QStringList{"CodConvocatoria=00009", "NomConvocatoria=Farmacéutico A4 (R)",
                              "Consejeria=Consejería de Salud", "Localidad=Abrucena", "CodConsejeria=010",
                              "CodLocalidad=0400200", "CodProvincia=04", "CodArea=02", "CodZona=0201",
                              "Area=Área Sur de Granada", "Demarcacion="}));
    }

    // AnadePlazasCuerpo reads keys from the current row onward, not from the first. After moving
    // past 00001A1 only 00002 is added, and the key table ends at Eof.
    void anadePlazasCuerpoEmpiezaEnLaFilaActualDeLasClaves()
    {
        CatalogoPrueba cat;
        Catalogo c = CargaTablas(cat);
        c.rsPlazasCuerpos->SetFilter("CodCuerpo='A10001'");
        c.rsPlazasCuerpos->MoveNext(); // past 00001A1
        RecordsetPtr lista;
        CreaRsPlazas(lista);
        AnadePlazasCuerpo(*c.rsPlazasCuerpos, *lista, *c.rsConvocatorias9);
        QCOMPARE(Codigos(lista), QStringList{"00002"});
        QVERIFY(c.rsPlazasCuerpos->Eof());
    }

    void unaEntradaPorGrupoConLasPlazasOfertadas()
    {
        CatalogoPrueba cat;
        Catalogo c = CargaTablas(cat);
        ProgresoCarga barra;
        // One entry per group, and one progress step of 30 per group: 3 groups give 90.
        CargaPlazasPorGrupo(c.rsGrupos, c.aPlazasGrupo, c, barra, 30);
        QStringList entradas;
        for (const auto& e : c.aPlazasGrupo)
            entradas << Entrada(e);
        // 00002 of group B is not offered.
        QCOMPARE(entradas, (QStringList{"A|00009|00001,00009", "B||", "C||"}));
        QCOMPARE(barra.Valor(), 3 * 30);
        // The offer's own code, no Area, no Demarcacion.
        QCOMPARE(Plaza(c.aPlazasGrupo[0].rsVacantes, "00009"),
                 (QStringList{"CodConvocatoria=00009", "NomConvocatoria=Farmacéutico A4",
                              "Consejeria=Consejería de Salud", "Localidad=Abrucena", "CodConsejeria=010",
                              "CodLocalidad=0400200", "CodProvincia=04", "CodArea=01", "CodZona=0101",
                              "Area=", "Demarcacion="}));
        // An offer not found among the calls has only its code, and so has its post.
        QCOMPARE(Plaza(c.aPlazasGrupo[0].rsVacantes, "00001").mid(0, 2),
                 (QStringList{"CodConvocatoria=00001", "NomConvocatoria="}));
    }
};

MARBEL_TEST_MAIN(TestListasPlazas)
#include "TestListasPlazas.moc"
