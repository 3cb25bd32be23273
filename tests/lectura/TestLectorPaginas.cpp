// The pages of a file as pictures: every page of a PDF rendered at the resolution asked, a picture
// as it is, told apart by their bytes and not their names; a page of absurd size rendered smaller
// rather than exhausting the memory; files that are neither, said in Spanish.
#include <QBuffer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include "LectorPaginas.h"
#include "TestMain.h"

using namespace marbel;

namespace {

// A PDF of `paginas` A4 pages, each with its number written large.
QByteArray Pdf(int paginas)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&pdf);
    QFont letra = p.font();
    letra.setPointSize(72);
    p.setFont(letra);
    for (int i = 1; i <= paginas; ++i) {
        if (i > 1) pdf.newPage();
        p.drawText(QRect(0, 0, pdf.width(), pdf.height()), Qt::AlignCenter, QString::number(i));
    }
    p.end();
    return bytes;
}

} // namespace

class TestLectorPaginas : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Escribe(const QString& nombre, const QByteArray& bytes)
    {
        QFile f(m_dir.filePath(nombre));
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(bytes);
        return f.fileName();
    }

private Q_SLOTS:
    void paginasDeUnPdf()
    {
        LectorPaginas lector;
        QString error;
        // Named as a picture, read as what it is.
        QVERIFY2(lector.Abre(Escribe("tres.png", Pdf(3)), &error), qPrintable(error));
        QVERIFY(lector.EsPdf());
        QCOMPARE(lector.Paginas(), 3);
        for (const int ppp : {100, 300}) {
            const QImage pagina = lector.Pagina(2, &error, ppp);
            QVERIFY2(!pagina.isNull(), qPrintable(error));
            // A4 (Qt writes it as 595 × 842 points) at the resolution asked.
            QVERIFY2(std::abs(pagina.width() - 595.0 / 72 * ppp) <= 1,
                     qPrintable(QString::number(pagina.width())));
            QVERIFY2(std::abs(pagina.height() - 842.0 / 72 * ppp) <= 1,
                     qPrintable(QString::number(pagina.height())));
        }
        QVERIFY(lector.Pagina(3, &error).isNull());
        QCOMPARE(error, QStringLiteral("no existe la página 4"));
    }

    void unaImagen()
    {
        QImage foto(320, 200, QImage::Format_RGB32);
        foto.fill(Qt::red);
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        foto.save(&b, "PNG");
        LectorPaginas lector;
        QString error;
        QVERIFY2(lector.Abre(Escribe("foto.pdf", png), &error), qPrintable(error));
        QVERIFY(!lector.EsPdf());
        QCOMPARE(lector.Paginas(), 1);
        // As it is, whatever resolution is asked.
        QCOMPARE(lector.Pagina(0, &error, 600).size(), QSize(320, 200));
    }

    // A page of 200 × 200 inches, the most a PDF allows: rendered within the limit.
    void paginaEnorme()
    {
        const QByteArray pdf = "%PDF-1.4\n"
                               "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                               "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                               "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 14400] >> endobj\n"
                               "trailer << /Root 1 0 R >>\n%%EOF\n";
        LectorPaginas lector;
        QString error;
        QVERIFY2(lector.Abre(Escribe("enorme.pdf", pdf), &error), qPrintable(error));
        const QImage pagina = lector.Pagina(0, &error);
        QVERIFY2(!pagina.isNull(), qPrintable(error));
        QVERIFY(qint64(pagina.width()) * pagina.height() <= LectorPaginas::kPixelesMaximos);
        QVERIFY(pagina.width() > 5000);
    }

    void ficherosQueNoSirven_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QByteArray pdf = Pdf(2);
        QTest::newRow("vacío") << QByteArray() << "el fichero está vacío";
        QTest::newRow("texto") << QByteArray("hola\n") << "no es un PDF ni una imagen que se pueda leer";
        QTest::newRow("PDF cortado") << pdf.left(pdf.size() / 2) << "el PDF está dañado o incompleto";
        QTest::newRow("cabecera de PDF y nada más")
            << QByteArray("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n") << "el PDF está dañado o incompleto";
    }
    void ficherosQueNoSirven()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        LectorPaginas lector;
        QString motivo;
        QVERIFY(!lector.Abre(Escribe(QTest::currentDataTag(), bytes), &motivo));
        QVERIFY2(motivo.startsWith(error), qPrintable(motivo));
        QCOMPARE(lector.Paginas(), 0);
        QVERIFY(lector.Pagina(0).isNull());
    }

    void noSonFicheros()
    {
        LectorPaginas lector;
        QString motivo;
        QVERIFY(!lector.Abre(m_dir.filePath("no-existe.pdf"), &motivo));
        QCOMPARE(motivo, QStringLiteral("no existe el fichero o la carpeta"));
        QVERIFY(!lector.Abre(m_dir.path(), &motivo));
        QCOMPARE(motivo, QStringLiteral("es una carpeta, no un fichero"));
    }
};

MARBEL_TEST_MAIN(TestLectorPaginas)
#include "TestLectorPaginas.moc"
