/*
 * Checks that ComponeManual turns a small Markdown-like text file into a DocumentoWord. Each test
 * writes its own source, and any pictures it needs, into a QTemporaryDir, composes it into a fresh
 * DocumentoWord, then reads the result back: the body's paragraphs and their boldness through
 * Parrafos, and the pictures through NumeroImagenes and TamanoImagen. The tests check that a
 * missing picture or a missing source fails with a message naming its path. They also check that
 * the manual shipped with the build composes, saves as a .doc and reopens with its chapters.
 */
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "DocumentoWord.h"
#include "ManualUsuario.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::documento;

namespace {

// QVERIFY inside this void helper only returns from the helper on failure. The failure is
// recorded, but the calling test goes on and later fails on the missing file.
void Escribe(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

// The paragraphs of the body with text, each as its text and whether its first run is bold.
QList<QPair<QString, bool>> Parrafos(const DocumentoWord& doc)
{
    // Tables are skipped. A paragraph whose text runs add up to nothing, such as one that only
    // holds a picture, is dropped. So a picture shows up here only through its caption.
    QList<QPair<QString, bool>> r;
    for (const Bloque& b : doc.Modelo().cuerpo) {
        if (b.EsTabla()) continue;
        QString texto;
        bool negrita = false, primero = true;
        // Boldness is taken from the first run of type Texto. Runs of any other type are skipped,
        // both for the bold flag and for the text.
        for (const Tramo& t : b.parrafo.tramos) {
            if (t.tipo != Tramo::Tipo::Texto) continue;
            if (primero) negrita = t.formato.negrita;
            primero = false;
            texto += t.texto;
        }
        if (!texto.isEmpty()) r << qMakePair(texto, negrita);
    }
    return r;
}

} // namespace

class TestManualUsuario : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Headings, paragraphs joined across lines, bold stretches, list items (a line that starts
    // with blanks continues one), pictures with their captions, no wider than the text.
    void componeElTexto()
    {
        QTemporaryDir dir;
        // The picture is 2000 by 500 pixels, wider than any text column. This forces the composer
        // to scale it down, and its 4:1 shape is checked after scaling.
        QImage imagen(2000, 500, QImage::Format_RGB32);
        imagen.fill(Qt::blue);
        QVERIFY(imagen.save(dir.filePath("ancha.png")));
        Escribe(dir.filePath("m.md"), "# Manual\n\n## 1. Entrar\n\nUna l\xc3\xadnea\ny su **continuaci\xc3\xb3n**.\n\n"
                                      "- primero\n  sigue\n- segundo\n1. paso\n\n![Pie de foto](ancha.png)\n\n"
                                      "## 2. Salir\n\nFin.\n");
        DocumentoWord doc;
        QString error;
        QVERIFY2(ComponeManual(dir.filePath("m.md"), doc, &error), qPrintable(error));
        const auto p = Parrafos(doc);
        QStringList textos;
        for (const auto& [t, n] : p)
            textos << t;
        // The list item's indented second line is joined to it with a space. Bullets and numbers
        // are followed by a tab. The second chapter heading's text starts with a form feed, while
        // the first chapter's heading does not.
        QCOMPARE(textos, QStringList({"Manual", "1. Entrar", QStringLiteral("Una línea y su continuación."),
                                      QStringLiteral("•\tprimero sigue"), QStringLiteral("•\tsegundo"), "1.\tpaso",
                                      "Pie de foto", "\f2. Salir", "Fin."}));
        QVERIFY(p[0].second && p[1].second && !p[2].second);
        QCOMPARE(doc.NumeroImagenes(), 1);
        // The tolerance of 0.01 allows for rounding when the width is clamped to the text width.
        QVERIFY(doc.TamanoImagen(1).width() <= doc.Modelo().AnchoTexto() + 0.01);
        // The scaled picture must keep its 4:1 ratio: for example, a width of 400 gives a height
        // of 100, within 0.1.
        QVERIFY(qAbs(doc.TamanoImagen(1).height() * 4 - doc.TamanoImagen(1).width()) < 0.1);
        // Bold inside a paragraph only where the asterisks say.
        int negritas = 0;
        // Counting bold runs whose text is exactly "continuación" proves that the bold stretch
        // became a run of its own, rather than making the whole paragraph bold.
        for (const Bloque& b : doc.Modelo().cuerpo)
            for (const Tramo& t : b.parrafo.tramos)
                if (t.tipo == Tramo::Tipo::Texto && t.texto == QStringLiteral("continuación")) negritas += t.formato.negrita;
        QCOMPARE(negritas, 1);
    }

    void imagenQueFalta()
    {
        QTemporaryDir dir;
        Escribe(dir.filePath("m.md"), "# Manual\n\n![Pie](no-existe.png)\n");
        DocumentoWord doc;
        QString error;
        QVERIFY(!ComponeManual(dir.filePath("m.md"), doc, &error));
        QVERIFY2(error.contains(dir.filePath("no-existe.png")), qPrintable(error));
        // The same document is reused after a failed compose, this time with a source that does
        // not exist at all.
        QVERIFY(!ComponeManual(dir.filePath("otro.md"), doc, &error));
        QVERIFY2(error.contains(dir.filePath("otro.md")), qPrintable(error));
    }

    // The manual the build delivers: every picture it names is there, and it opens again from its
    // file with its chapters.
    void elManualDelPrograma()
    {
        DocumentoWord doc;
        QString error;
        QVERIFY2(ComponeManual(QStringLiteral(MARBEL_SOURCE_DIR "/data/manual/manual.md"), doc, &error),
                 qPrintable(error));
        // At least five pictures are expected in the delivered manual.
        QVERIFY(doc.NumeroImagenes() >= 5);
        QTemporaryDir dir;
        QVERIFY(doc.GuardaComo(dir.filePath("Manual de Usuario.doc"), &error));
        DocumentoWord leido;
        // The saved file is reopened through AbrePlantilla, so the check goes through the written
        // file and not the in-memory model.
        QVERIFY(leido.AbrePlantilla(dir.filePath("Manual de Usuario.doc"), &error));
        const QString texto = leido.Texto();
        for (const char* tema : {"Entrar en el programa", "contraseña", "datos personales", "ordenar las plazas",
                                 "Cursos y documentos", "Guardar la solicitud", "Imprimir la solicitud",
                                 "BORRADOR", "ficheros/temp"})
            QVERIFY2(texto.contains(QString::fromUtf8(tema), Qt::CaseInsensitive), tema);
    }
};

MARBEL_TEST_MAIN(TestManualUsuario)
#include "TestManualUsuario.moc"
