// The checks a reloaded application's lists go through: order numbers and row ids mended, and
// every mend said.
#include <QTest>

#include "RevisionListas.h"
#include "TablasCatalogo.h"
#include "TestMain.h"

using namespace marbel;

namespace {

// One post per entry of `ordenes` ("" for an empty number), in that order, code "0000N" after its
// place and id 10 + its place unless `ids` says otherwise.
RecordsetPtr Plazas(const QStringList& ordenes, const QStringList& ids = {})
{
    // CreaRsSolicitud starts the table empty, so the rows built here are the only ones. Codes are
    // "0000" followed by place + 1, so the tenth row would get "000010".
    RecordsetPtr t;
    CreaRsSolicitud(t);
    for (int i = 0; i < ordenes.size(); ++i) {
        t->AddNew();
        t->SetValue("CodConvocatoria", QStringLiteral("0000%1").arg(i + 1));
        t->SetValue("Orden", ordenes[i]);
        // When `ids` is given it is indexed for every entry of `ordenes`, so it must be at least
        // as long. An empty `ids` gives 10, 11, 12… instead.
        t->SetValue("IdSolicitud", ids.isEmpty() ? QString::number(10 + i) : ids[i]);
        t->Update();
    }
    return t;
}

// "code:order:id" of each row, in the table's order.
QStringList Filas(const RecordsetPtr& t)
{
    QStringList filas;
    // Rows are read by position with TextAt, so they come out in the order the table currently
    // shows. The expected lists below rely on that order.
    for (int p = 0; p < t->RecordCount(); ++p)
        filas << t->TextAt(p, t->FieldIndex("CodConvocatoria")) + ':' + t->TextAt(p, t->FieldIndex("Orden")) + ':' +
                     t->TextAt(p, t->FieldIndex("IdSolicitud"));
    return filas;
}

} // namespace

class TestRevisionListas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the stored order numbers and ids, the rows expected after the revision, and a
    // fragment that the single notice must contain.
    void ordenesDePlazas_data()
    {
        QTest::addColumn<QStringList>("ordenes");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("esperado");
        QTest::addColumn<QString>("aviso"); // a part of the one notice; "" for none
        QTest::newRow("bien") << QStringList{"1", "2", "3"} << QStringList{}
                              << QStringList{"00001:1:10", "00002:2:11", "00003:3:12"} << "";
        // Orders 2, 3, 1 are already 1 to 3, so no number changes and no notice is given. The
        // table is nonetheless shown by Orden: the third post (code 00003, id 12) comes first.
        QTest::newRow("desordenadas en el fichero, números bien")
            << QStringList{"2", "3", "1"} << QStringList{} << QStringList{"00003:1:12", "00001:2:10", "00002:3:11"}
            << "";
        // Gaps are closed by rank. The orders 5, 9, 20 become 1, 2, 3, so post 00003 (stored 9)
        // gets 2 and post 00002 (stored 20) gets 3.
        QTest::newRow("huecos") << QStringList{"5", "20", "9"} << QStringList{}
                                << QStringList{"00001:1:10", "00003:2:12", "00002:3:11"} << "no seguían de uno en uno";
        // Every post at 30 would end a printed sheet each.
        QTest::newRow("todas iguales") << QStringList{"30", "30", "30"} << QStringList{}
                                       << QStringList{"00001:1:10", "00002:2:11", "00003:3:12"}
                                       << "en el orden en que estaban guardadas";
        // Zero and a negative number are not valid orders. Here all three posts are numbered 1 to
        // 3 in the order they were stored.
        QTest::newRow("cero y negativo") << QStringList{"0", "-4", "2"} << QStringList{}
                                         << QStringList{"00001:1:10", "00002:2:11", "00003:3:12"}
                                         << "no era válido o estaba repetido";
        QTest::newRow("vacío") << QStringList{"1", "", "2"} << QStringList{}
                               << QStringList{"00001:1:10", "00002:2:11", "00003:3:12"} << "faltaba";
        // The first id 4 is kept. The repeated 4 and the empty id become 5 and 6, and the notice
        // counts those two posts.
        QTest::newRow("ids repetidos y vacíos") << QStringList{"1", "2", "3"} << QStringList{"4", "4", ""}
                                                << QStringList{"00001:1:4", "00002:2:5", "00003:3:6"}
                                                << "2 plazas de Vacantes no tenían";
        QTest::newRow("sin plazas") << QStringList{} << QStringList{} << QStringList{} << "";
    }
    // Only Vacantes is filled; the other three lists stay empty. A single notice must name
    // Vacantes. Running the revision again must find nothing left to mend, so a mend never creates
    // a new fault.
    void ordenesDePlazas()
    {
        QFETCH(QStringList, ordenes);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, esperado);
        QFETCH(QString, aviso);
        const RecordsetPtr vacantes = Plazas(ordenes, ids);
        RecordsetPtr resultas, cursos, documentos;
        CreaRsSolicitud(resultas);
        CreaRsCursos(cursos);
        CreaRsDocumentos(documentos);
        // Argument order is Vacantes, Resultas, Cursos, Documentos. The tables are mended in place
        // and the notices are returned.
        const QStringList avisos = RevisaListasSolicitud(vacantes, resultas, cursos, documentos);
        QCOMPARE(Filas(vacantes), esperado);
        if (aviso.isEmpty()) {
            QVERIFY2(avisos.isEmpty(), qPrintable(avisos.join('\n')));
        } else {
            QCOMPARE(avisos.size(), 1);
            QVERIFY2(avisos[0].contains(aviso), qPrintable(avisos[0]));
            QVERIFY(avisos[0].contains("Vacantes"));
        }
        // A second look finds nothing more to mend.
        QVERIFY(RevisaListasSolicitud(vacantes, resultas, cursos, documentos).isEmpty());
    }

    // Two Resultas rows end up with the same code. The revision names that code but removes
    // neither row, which the count of 2 checks.
    void plazaRepetidaSeNombraSinQuitarla()
    {
        RecordsetPtr resultas = Plazas({"1", "2"}), vacantes, cursos, documentos;
        // MoveLast followed by SetValue and Update edits the existing last row; it does not add
        // one.
        resultas->MoveLast();
        resultas->SetValue("CodConvocatoria", QStringLiteral("00001"));
        resultas->Update();
        CreaRsSolicitud(vacantes);
        CreaRsCursos(cursos);
        CreaRsDocumentos(documentos);
        const QStringList avisos = RevisaListasSolicitud(vacantes, resultas, cursos, documentos);
        QCOMPARE(avisos, QStringList({"En Resultas aparece más de una vez la plaza 00001: elimine la que sobre."}));
        QCOMPARE(resultas->RecordCount(), 2);
    }

    // Course ids 3, 3, 1 become 3, 4, 1: only the second 3 changes. The document with no id at all
    // gets 1. Each list yields its own notice, with Cursos before Documentos.
    void idsDeCursosYDocumentos()
    {
        RecordsetPtr vacantes, resultas, cursos, documentos;
        CreaRsSolicitud(vacantes);
        CreaRsSolicitud(resultas);
        CreaRsCursos(cursos);
        CreaRsDocumentos(documentos);
        for (const char* id : {"3", "3", "1"}) {
            cursos->AddNew();
            cursos->SetValue("Curso", QStringLiteral("Curso"));
            cursos->SetValue("IdCurso", QString(id));
            cursos->Update();
        }
        documentos->AddNew();
        documentos->SetValue("Documento", QStringLiteral("Título"));
        documentos->Update(); // no id at all
        const QStringList avisos = RevisaListasSolicitud(vacantes, resultas, cursos, documentos);
        QCOMPARE(avisos.size(), 2);
        QVERIFY(avisos[0].startsWith("1 curso de Cursos"));
        QVERIFY(avisos[1].startsWith("1 documento de Documentos"));
        QStringList ids;
        for (int p = 0; p < 3; ++p)
            ids << cursos->TextAt(p, cursos->FieldIndex("IdCurso"));
        QCOMPARE(ids, QStringList({"3", "4", "1"}));
        QCOMPARE(documentos->TextAt(0, documentos->FieldIndex("IdDocumento")), QString("1"));
    }
};

MARBEL_TEST_MAIN(TestRevisionListas)
#include "TestRevisionListas.moc"
