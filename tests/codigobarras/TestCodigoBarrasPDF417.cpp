// The PDF417 control and its reader: what is encoded comes back byte for byte, from the picture
// itself and from an A4 page on which the picture is printed at its size and rendered at 200 and
// 300 dpi; what cannot be encoded is an error.
#include <QPageSize>
#include <QPainter>
#include <QTest>

#include "CodigoBarrasLectura.h"
#include "CodigoBarrasPDF417.h"
#include "TestMain.h"

using namespace marbel;

namespace {

// Picture sizes on the page, in twips: the first page's symbol (its height after the × 1.3) and
// the symbol of a page of posts.
const QSize kPrimeraPagina(6000, 2600);
const QSize kPaginaPlazas(6000, 1170);

// The printing key and time that start every page's text.
const QByteArray kClave = "12345678Z00005A12/03/202410:30:00";

// A page of posts: order padded to 4 with "0", call code padded to 5 with blanks.
QByteArray PaginaPlazas(int filas)
{
    QByteArray t = "W" + kClave + "V001";
    for (int i = 1; i <= filas; ++i)
        t += QByteArray::number(i).rightJustified(4, '0') +
             QByteArray::number(41000 + 3 * i).rightJustified(5);
    return t + "F";
}

// A first page with all 38 fields filled, names of 44 characters and the longer texts of 84,
// more than their boxes on the form show; accents already written as "&" escapes. 1,120 bytes.
QByteArray PrimeraPaginaLarga()
{
    const QByteArray nombre = "Mar&ia de los &Angeles Fern&andez-Casta&neda";
    const QByteArray largo =
        "Calle Nuestra Se&nora de la Consolaci&on Coronada, 123, bloque 4, escalera B, 7.. 21";
    QByteArray t = "U" + kClave + "P001";
    const auto agrega = [&t](std::initializer_list<QByteArray> campos) {
        for (const QByteArray& c : campos)
            t += c + '|';
    };
    agrega({"S", nombre, nombre, nombre, "12345678Z", "19650412", "954123456789"}); // 1-7
    agrega({"S", "87654321X", nombre, nombre, nombre});                             // 8-12
    agrega({"S", largo, largo, largo, largo, "41", "41710"});                       // 13-19
    agrega({"A5", "A", "1234567890123456 A5 0001", "O", largo, "20200101"});        // 20-25
    agrega({"O", largo, "D", "41", "04", "A7", largo, largo});                      // 26-33
    agrega({"S", "41A", "A7", "04", "20190915"});                                   // 34-38
    Q_ASSERT(t.count('|') == 38);
    return t;
}

QByteArray LetrasLatin1()
{
    return QStringLiteral("ñÑáéíóúÁÉÍÓÚàèìòùÀÈÌÒÙäëïöüÄËÏÖÜâêîôûÂÊÎÔÛçÇºª·¿¡ÿßøåæÆØÅ«»°§").toLatin1();
}

QByteArray TodosLosBytes()
{
    QByteArray b(256, '\0');
    for (int i = 0; i < 256; ++i)
        b[i] = char(i);
    return b;
}

// An A4 page at `ppp` points per inch with the picture drawn at its size on the page, at a
// position that falls between pixels, smoothed as a PDF renderer draws a scaled picture.
QImage PaginaImpresa(const QImage& imagen, QSize twips, int ppp)
{
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Inch);
    QImage pagina(qRound(a4.width() * ppp), qRound(a4.height() * ppp), QImage::Format_Grayscale8);
    pagina.fill(255);
    QPainter p(&pagina);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF donde(0.83 * ppp, 3.07 * ppp, twips.width() / 1440.0 * ppp, twips.height() / 1440.0 * ppp);
    p.drawImage(donde, imagen);
    p.end();
    return pagina;
}

// The rectangle of the dark pixels.
QRect Tinta(const QImage& imagen)
{
    const QImage g = imagen.convertToFormat(QImage::Format_Grayscale8);
    int x0 = g.width(), y0 = g.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < g.height(); ++y) {
        const uchar* l = g.constScanLine(y);
        for (int x = 0; x < g.width(); ++x) {
            if (l[x] >= 128) continue;
            x0 = qMin(x0, x), x1 = qMax(x1, x), y0 = qMin(y0, y), y1 = qMax(y1, y);
        }
    }
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

} // namespace

class TestCodigoBarrasPDF417 : public QObject
{
    Q_OBJECT

private:
    void textos()
    {
        QTest::addColumn<QByteArray>("datos");
        QTest::addColumn<QSize>("twips");
        QTest::addColumn<int>("filas"); // 0: as many as the data need
        QTest::newRow("una letra") << QByteArray("U") << kPaginaPlazas << 0;
        QTest::newRow("letras latin-1") << LetrasLatin1() << kPrimeraPagina << 0;
        QTest::newRow("los 256 bytes") << TodosLosBytes() << kPrimeraPagina << 0;
        QTest::newRow("registro vacío")
            << QByteArray("U" + kClave +
                          "P001N|||||00000000||N|||||N||||||||||O||00000000|||||||||N||||00000000|")
            << kPrimeraPagina << 0;
        QTest::newRow("primera página más larga") << PrimeraPaginaLarga() << kPrimeraPagina << 0;
        QTest::newRow("página de 1 plaza") << PaginaPlazas(1) << kPaginaPlazas << 0;
        QTest::newRow("página de 31 plazas") << PaginaPlazas(31) << kPaginaPlazas << 0;
        // Punctuation, digits and letters mixed so that they pack badly, as many as 10 columns
        // hold: the lowest rows the first page ever gets.
        QByteArray mezcla;
        for (int i = 0; CodigoBarrasPDF417(mezcla + char(0x21 + (i * 37) % 94)).EsValido(); ++i)
            mezcla += char(0x21 + (i * 37) % 94);
        QTest::newRow("lleno") << mezcla << kPrimeraPagina << CodigoBarrasPDF417::kFilasMaximas;
    }

private Q_SLOTS:
    void idaYVuelta_data() { textos(); }
    void idaYVuelta()
    {
        QFETCH(QByteArray, datos);
        QFETCH(QSize, twips);
        QFETCH(int, filas);
        const CodigoBarrasPDF417 codigo(datos);
        QVERIFY2(codigo.EsValido(), qPrintable(codigo.Error()));
        QVERIFY(codigo.Filas() >= 3 && codigo.Filas() <= CodigoBarrasPDF417::kFilasMaximas);
        if (filas) QCOMPARE(codigo.Filas(), filas);
        QCOMPARE(codigo.Modulos(), 17 * CodigoBarrasPDF417::kColumnas + 69);
        QString error;
        const QImage imagen = codigo.Imagen(twips.width(), twips.height(), &error);
        QVERIFY2(!imagen.isNull(), qPrintable(error));
        // The picture is as big as the rectangle on the page at its resolution, and says so.
        const double ppp = CodigoBarrasPDF417::kPuntosPorPulgada;
        QCOMPARE(imagen.width(), qRound(twips.width() * ppp / 1440));
        QCOMPARE(imagen.height(), qRound(twips.height() * ppp / 1440));
        QCOMPARE(qRound(imagen.dotsPerMeterX() * 0.0254), int(ppp));
        QCOMPARE(qRound(imagen.dotsPerMeterY() * 0.0254), int(ppp));
        // One bit a pixel, white first: what printing scales down without blurring the bars.
        QCOMPARE(imagen.format(), QImage::Format_Mono);
        QCOMPARE(imagen.colorTable(), (QList<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)}));
        QCOMPARE(LeeCodigosPDF417(imagen), QList<QByteArray>{datos});
    }

    void textoLatin1()
    {
        const QString texto = QStringLiteral("Peña|Muñoz|Ángela|Çà|") + QString(QChar(0xFF));
        const CodigoBarrasPDF417 codigo(texto);
        QVERIFY2(codigo.EsValido(), qPrintable(codigo.Error()));
        QCOMPARE(codigo.Datos(), texto.toLatin1());
        const QList<QByteArray> leidos = LeeCodigosPDF417(codigo.Imagen(6000, 900));
        QCOMPARE(leidos.size(), 1);
        QCOMPARE(QString::fromLatin1(leidos[0]), texto);
    }

    // The symbol fills the width with whole modules, centred, and keeps at least the two modules
    // of quiet zone on every side that readers look for.
    void proporciones_data() { textos(); }
    void proporciones()
    {
        QFETCH(QByteArray, datos);
        QFETCH(QSize, twips);
        const CodigoBarrasPDF417 codigo(datos);
        const QImage imagen = codigo.Imagen(twips.width(), twips.height());
        const QRect tinta = Tinta(imagen);
        // The start pattern's first bar and the stop pattern's last bar are dark on every row.
        QCOMPARE(tinta.width() % codigo.Modulos(), 0);
        const int modulo = tinta.width() / codigo.Modulos();
        QVERIFY(modulo >= 1);
        // One point wider and the symbol with its quiet zone would not fit.
        QVERIFY((modulo + 1) * (codigo.Modulos() + 4) > imagen.width());
        QVERIFY(qAbs(tinta.left() - (imagen.width() - 1 - tinta.right())) <= 1);
        QVERIFY(tinta.left() >= 2 * modulo && tinta.top() >= 2 * modulo);
        QVERIFY(imagen.width() - 1 - tinta.right() >= 2 * modulo);
        QVERIFY(imagen.height() - 1 - tinta.bottom() >= 2 * modulo);
        // Rows of one height share what the quiet zone leaves: one point taller would not fit.
        QCOMPARE(tinta.height() % codigo.Filas(), 0);
        const int fila = tinta.height() / codigo.Filas();
        QVERIFY((fila + 1) * codigo.Filas() + 4 * modulo > imagen.height());
    }

    void impreso_data()
    {
        QTest::addColumn<QByteArray>("datos");
        QTest::addColumn<QSize>("twips");
        QTest::addColumn<int>("ppp");
        const struct
        {
            const char* nombre;
            QByteArray datos;
            QSize twips;
        } casos[] = {
            {"letras latin-1", LetrasLatin1(), kPrimeraPagina},
            {"primera página más larga", PrimeraPaginaLarga(), kPrimeraPagina},
            {"página de 31 plazas", PaginaPlazas(31), kPaginaPlazas},
            {"página de 35 plazas", PaginaPlazas(35), kPaginaPlazas},
            {"texto corto en la primera página", QByteArray("U" + kClave + "P001"), kPrimeraPagina},
        };
        for (const auto& c : casos)
            for (int ppp : {200, 300})
                QTest::addRow("%s a %d ppp", c.nombre, ppp) << c.datos << c.twips << ppp;
    }
    void impreso()
    {
        QFETCH(QByteArray, datos);
        QFETCH(QSize, twips);
        QFETCH(int, ppp);
        const CodigoBarrasPDF417 codigo(datos);
        QVERIFY2(codigo.EsValido(), qPrintable(codigo.Error()));
        const QImage pagina = PaginaImpresa(codigo.Imagen(twips.width(), twips.height()), twips, ppp);
        QCOMPARE(LeeCodigosPDF417(pagina), QList<QByteArray>{datos});
    }

    // A page with two symbols gives both, from the top down, whatever order they were drawn in.
    void variosEnUnaPagina()
    {
        const QByteArray arriba = PaginaPlazas(3), abajo = "Otra|p&agina|";
        QImage pagina(1700, 2400, QImage::Format_Grayscale8);
        pagina.fill(255);
        QPainter p(&pagina);
        p.drawImage(QRectF(100, 1500, 1250, 244), CodigoBarrasPDF417(abajo).Imagen(6000, 1170));
        p.drawImage(QRectF(200, 300, 1250, 244), CodigoBarrasPDF417(arriba).Imagen(6000, 1170));
        p.end();
        QCOMPARE(LeeCodigosPDF417(pagina), (QList<QByteArray>{arriba, abajo}));
        QCOMPARE(LeeCodigosPDF417(QImage()), QList<QByteArray>());
        QImage blanca(800, 600, QImage::Format_RGB32);
        blanca.fill(Qt::white);
        QCOMPARE(LeeCodigosPDF417(blanca), QList<QByteArray>());
    }

    void noSeCodifica_data()
    {
        QTest::addColumn<QByteArray>("datos");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("vacío") << QByteArray() << QStringLiteral("No hay datos");
        // Fits in PDF417 only with more columns, which zint would pick on its own.
        QTest::newRow("más de 90 filas de 10 columnas")
            << QByteArray(1050, '\xE9')
            << QStringLiteral("no cabe en un código de barras de 10 columnas y 90 filas");
        QTest::newRow("más de lo que cabe en PDF417")
            << QByteArray(3000, '7') << QStringLiteral("3000 bytes");
    }
    void noSeCodifica()
    {
        QFETCH(QByteArray, datos);
        QFETCH(QString, mensaje);
        const CodigoBarrasPDF417 codigo(datos);
        QVERIFY(!codigo.EsValido());
        QVERIFY2(codigo.Error().contains(mensaje), qPrintable(codigo.Error()));
        QString error;
        QVERIFY(codigo.Imagen(6000, 2600, &error).isNull());
        QCOMPARE(error, codigo.Error());
    }

    void fueraDeLatin1()
    {
        const CodigoBarrasPDF417 codigo(QStringLiteral("Precio: 10 €"));
        QVERIFY(!codigo.EsValido());
        QVERIFY2(codigo.Error().contains(QStringLiteral("«€» (posición 12)")), qPrintable(codigo.Error()));
        QVERIFY(codigo.Imagen(6000, 2600).isNull());
    }

    // The longest text fits only in a rectangle tall enough for its rows; a small one is refused
    // with an error instead of a picture no reader can read, and one too big to draw likewise.
    void rectanguloImposible()
    {
        const CodigoBarrasPDF417 codigo(PrimeraPaginaLarga());
        QString error;
        QVERIFY(codigo.Imagen(6000, 100, &error).isNull());
        QVERIFY2(error.contains(QStringLiteral("no cabe en 6000×100 twips")), qPrintable(error));
        error.clear();
        QVERIFY(codigo.Imagen(500, 2600, &error).isNull());
        QVERIFY(!error.isEmpty());
        QVERIFY(codigo.Imagen(0, 0).isNull());
        QVERIFY(codigo.Imagen(-6000, 2600).isNull());
        error.clear();
        QVERIFY(codigo.Imagen(INT_MAX, INT_MAX, &error).isNull());
        QVERIFY(!error.isEmpty());
    }
};

MARBEL_TEST_MAIN(TestCodigoBarrasPDF417)
#include "TestCodigoBarrasPDF417.moc"
