// Reading PDF417 symbols on scanned pages: where a symbol stands and how it leans, upright or
// upside down; reading it when the page is leaned, blurred and noisy; a stained symbol seen but
// not read; a page of print with none.
#include <QPainter>
#include <QTest>

#include "CodigoBarrasEscaneado.h"
#include "CodigoBarrasPDF417.h"
#include "EscaneoPrueba.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::pruebas;

Q_DECLARE_METATYPE(marbel::pruebas::Degradacion)

namespace {

const QByteArray kK = "12345678Z00005A12/03/202410:30:00";

// A page of 31 posts, and a first page of some 1,100 bytes: the densest symbols printed.
QByteArray PaginaPlazas()
{
    QByteArray t = "W" + kK + "V001";
    for (int i = 1; i <= 31; ++i)
        t += QByteArray::number(i).rightJustified(4, '0') +
             QByteArray::number(41000 + 3 * i).rightJustified(5);
    return t + "F";
}
QByteArray PrimeraPagina()
{
    QByteArray t = "U" + kK + "P001";
    const QByteArray largo = "Calle Nuestra Se&nora de la Consolaci&on Coronada, 123, bloque 4, escalera B";
    for (int i = 0; i < 38; ++i)
        t += (i % 3 == 0 ? largo.left(20 + i) : QByteArray::number(19650412 + i)) + '|';
    return t;
}

// An A4 page at `ppp` with lines of print and the symbol of `texto` at its printed size
// (`twips`), its top left corner at 1.1 × 4 inches; where the symbol's centre is.
QImage Pagina(const QByteArray& texto, QSize twips, int ppp, QPointF* centro = nullptr)
{
    QImage pagina(qRound(8.27 * ppp), qRound(11.69 * ppp), QImage::Format_Grayscale8);
    pagina.fill(255);
    QPainter p(&pagina);
    QFont letra = p.font();
    letra.setPixelSize(ppp / 8);
    p.setFont(letra);
    for (int i = 0; i < 12; ++i)
        p.drawText(QPointF(ppp, ppp * (1 + 0.2 * i)),
                   QStringLiteral("Línea %1 de la solicitud: Ilmo. Sr. 1111 lll III").arg(i));
    if (!texto.isEmpty()) {
        const QRectF donde(1.1 * ppp, 4.0 * ppp, twips.width() / 1440.0 * ppp, twips.height() / 1440.0 * ppp);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(donde, CodigoBarrasPDF417(texto).Imagen(twips.width(), twips.height()));
        if (centro) *centro = donde.center();
    }
    p.end();
    return pagina;
}

} // namespace

class TestCodigoBarrasEscaneado : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Found by its start and stop patterns: around its place on the page, with its lean and
    // module, upright or upside down.
    void busca_data()
    {
        QTest::addColumn<int>("ppp");
        QTest::addColumn<double>("grados");
        QTest::newRow("200 ppp") << 200 << 0.0;
        QTest::newRow("300 ppp, 2° a la derecha") << 300 << 2.0;
        QTest::newRow("200 ppp, 1,5° a la izquierda") << 200 << -1.5;
        QTest::newRow("300 ppp, del revés y 1°") << 300 << 181.0;
    }
    void busca()
    {
        QFETCH(int, ppp);
        QFETCH(double, grados);
        QPointF centro;
        const QImage pagina =
            Escanea(Pagina(PaginaPlazas(), QSize(6000, 1170), ppp, &centro), {ppp, grados}, 1);
        const QList<SimboloPDF417Visto> vistos = BuscaSimbolosPDF417(pagina);
        QCOMPARE(vistos.size(), 1);
        // Where the centre went when the page turned about its own centre.
        const QPointF medio(pagina.width() / 2.0, pagina.height() / 2.0);
        const QPointF girado = QTransform()
                                   .translate(medio.x(), medio.y())
                                   .rotate(grados)
                                   .translate(-medio.x(), -medio.y())
                                   .map(centro);
        QVERIFY2(vistos[0].zona.contains(girado),
                 qPrintable(QStringLiteral("%1,%2").arg(girado.x()).arg(girado.y())));
        const bool invertido = grados > 90;
        QCOMPARE(vistos[0].invertido, invertido);
        QVERIFY2(std::abs(vistos[0].grados - (invertido ? grados - 180 : grados)) < 0.3,
                 qPrintable(QString::number(vistos[0].grados)));
        // The picture's module is 10 of its 600 dpi points.
        QVERIFY2(std::abs(vistos[0].modulo - 10.0 * ppp / 600) < 0.4,
                 qPrintable(QString::number(vistos[0].modulo)));
    }

    // Read back exactly, on pages a scanner spoilt, upright or not.
    void lee_data()
    {
        QTest::addColumn<QByteArray>("texto");
        QTest::addColumn<QSize>("twips");
        QTest::addColumn<Degradacion>("degradacion");
        const QSize primera(6000, 2600), plazas(6000, 1170);
        QTest::newRow("primera página, 300 ppp, 2°") << PrimeraPagina() << primera << Degradacion{300, 2};
        QTest::newRow("primera página, 200 ppp, -2°, ruido, gris, JPEG 60")
            << PrimeraPagina() << primera << Degradacion{200, -2, 0, 20, true, 60};
        QTest::newRow("plazas, 200 ppp, desenfocada σ 1,5, ruido 25")
            << PaginaPlazas() << plazas << Degradacion{200, 0, 1.5, 25};
        QTest::newRow("plazas, 300 ppp, del revés, 2°, ruido 30")
            << PaginaPlazas() << plazas << Degradacion{300, 182, 1, 30};
    }
    void lee()
    {
        QFETCH(QByteArray, texto);
        QFETCH(QSize, twips);
        QFETCH(Degradacion, degradacion);
        const LecturaPaginaPDF417 l =
            LeeCodigosPDF417Escaneados(Escanea(Pagina(texto, twips, degradacion.ppp), degradacion, 7));
        QCOMPARE(l.codigos, QList<QByteArray>{texto});
        QCOMPARE(l.sinLeer, 0);
    }

    // A stain across the middle of every row: the symbol is seen, said unread, and nothing
    // else is made up.
    void manchado()
    {
        QPointF centro;
        QImage pagina = Pagina(PaginaPlazas(), QSize(6000, 1170), 300, &centro);
        QPainter p(&pagina);
        p.fillRect(QRectF(centro.x() - 120, centro.y() - 200, 240, 400), Qt::black);
        p.end();
        const LecturaPaginaPDF417 l = LeeCodigosPDF417Escaneados(pagina);
        QCOMPARE(l.codigos, QList<QByteArray>());
        QCOMPARE(l.sinLeer, 1);
    }

    // Print, however many strokes it has, is no symbol.
    void sinSimbolo()
    {
        const QImage pagina = Escanea(Pagina({}, {}, 300), {300, 1, 1, 20, true}, 3);
        QCOMPARE(BuscaSimbolosPDF417(pagina).size(), 0);
        const LecturaPaginaPDF417 l = LeeCodigosPDF417Escaneados(pagina);
        QCOMPARE(l.codigos.size(), 0);
        QCOMPARE(l.sinLeer, 0);
        QCOMPARE(LeeCodigosPDF417Escaneados(QImage()).codigos.size(), 0);
    }
};

MARBEL_TEST_MAIN(TestCodigoBarrasEscaneado)
#include "TestCodigoBarrasEscaneado.moc"
