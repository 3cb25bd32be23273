#include <QImage>
#include <QTest>

#include "CodigoBarrasEscaneado.h"
#include "TestMain.h"

using namespace marbel;

// Pages of the sample application printed by the support tool and rendered at 200 dpi, on which
// the reader read every symbol and yet counted one more that it "saw" across the one it read (a
// strip of finer module inside or beside it): the batch then reported an unreadable barcode that
// was not on the page. It depends on the printed text (its time): a few printings in fifty.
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
        QCOMPARE(lectura.sinLeer, 0);
    }
};

MARBEL_TEST_MAIN(TestAvistamientos)
#include "TestAvistamientos.moc"
