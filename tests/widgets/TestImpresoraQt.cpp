/*
 * Prints a two-page DocumentoWord through ImpresoraQt onto a QPrinter that writes a PDF. It then
 * checks the page count with pdfinfo and the second page's text with pdftotext, both run through
 * Salida. It also checks the error text for a null printer and, on a machine with no printer, for
 * the default one. It skips when the poppler tools are missing or when a real printer exists, so
 * nothing is sent to it.
 */
#include <QObject>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "DocumentoWord.h"
#include "ImpresionDocumento.h"
#include "ImpresoraQt.h"
#include "TestMain.h"

using namespace marbel;

namespace {

// Runs a program and returns what it wrote to standard output, decoded as UTF-8, waiting at most
// 120 seconds; standard error is not read, and a failed run gives whatever output was read, so the
// checks after it fail.
QString Salida(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestImpresoraQt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A printer set up by the caller gets every page; without one, the system's printer when
    // there is none is an error the caller can act on.
    void impresoras()
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty() || QStandardPaths::findExecutable("pdfinfo").isEmpty())
            QSKIP("Faltan pdftotext y pdfinfo (poppler-utils)");
        QTemporaryDir dir;
        DocumentoWord d;
        d.EscribeTexto("Hoja uno");
        d.InsertaSaltoPagina();
        d.EscribeTexto("Hoja dos");
        QPrinter qprinter(QPrinter::HighResolution);
        // PDF output turns the printer into a file the tools can read back.
        qprinter.setOutputFormat(QPrinter::PdfFormat);
        qprinter.setOutputFileName(dir.filePath("impresora.pdf"));
        ImpresoraQt impresora(&qprinter);
        QVERIFY(impresora.HayImpresora());
        QString error;
        QVERIFY2(d.Imprime(DestinoImpresion::Impresora(&impresora), &error), qPrintable(error));
        // pdfinfo prints a "Pages:" line; the number after it is captured.
        const QRegularExpressionMatch m =
            QRegularExpression("Pages:\\s+(\\d+)").match(Salida("pdfinfo", {dir.filePath("impresora.pdf")}));
        QCOMPARE(m.captured(1), QString("2"));
        // -f 2 -l 2 limits the text to page 2, and "-" sends it to standard output, so the page
        // break is checked too.
        QVERIFY(Salida("pdftotext", {"-f", "2", "-l", "2", dir.filePath("impresora.pdf"), "-"}).contains("Hoja dos"));

        QVERIFY(!d.Imprime(DestinoImpresion::Impresora(nullptr), &error));
        QCOMPARE(error, QString("No se ha indicado ninguna impresora"));
        ImpresoraQt predeterminada;
        // The rest runs only where the system reports no printer.
        if (predeterminada.HayImpresora()) QSKIP("Este equipo tiene impresora: no se envía nada a ella");
        QVERIFY(ImpresoraQt::Predeterminada().isEmpty());
        QVERIFY(!d.Imprime(DestinoImpresion::Impresora(&predeterminada), &error));
        QCOMPARE(error, QString("No hay ninguna impresora instalada"));
    }
};

MARBEL_TEST_MAIN(TestImpresoraQt)
#include "TestImpresoraQt.moc"
