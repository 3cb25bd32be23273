#include <QImage>
#include <QTest>

#include "CodigoBarrasEscaneado.h"
#include "TestMain.h"

using namespace marbel;

// Pages of the sample application printed by the support tool and rendered at 200 dpi, on which
// the reader reads every symbol and yet counts one more that it "sees" and cannot read: the batch
// then reports an unreadable barcode that is not on the page. The false sighting depends on the
// printed text (its time), so it comes with a few printings in fifty. Kept here until it is mended.
class TestAvistamientos : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sinSimbolosFantasma_data()
    {
        QTest::addColumn<QString>("fichero");
        QTest::addColumn<int>("simbolos");
        QTest::newRow("primera página") << "primera-pagina.png" << 1;
        QTest::newRow("página de Vacantes") << "pagina-vacantes.png" << 1;
    }
    void sinSimbolosFantasma()
    {
        QFETCH(QString, fichero);
        QFETCH(int, simbolos);
        const QImage pagina(QStringLiteral(MARBEL_SOURCE_DIR "/tests/lectura/avistamientos/") + fichero);
        QVERIFY(!pagina.isNull());
        const LecturaPaginaPDF417 lectura = LeeCodigosPDF417Escaneados(pagina);
        QCOMPARE(int(lectura.codigos.size()), simbolos);
        QEXPECT_FAIL("", "the reader still counts a symbol it sees and cannot read on these pages", Continue);
        QCOMPARE(lectura.sinLeer, 0);
    }
};

MARBEL_TEST_MAIN(TestAvistamientos)
#include "TestAvistamientos.moc"
