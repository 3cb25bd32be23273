// Printing an application, checked on the printed PDF as its reader sees it: the text of each
// sheet (pdftotext), the pictures the PDF holds (pdfimages) and the barcodes read from each sheet
// rendered at 300 dpi.
#include <QRegularExpression>
#include <QTest>

#include "DocumentoWord.h"
#include "ImpresionDocumento.h"
#include "ImpresionPrueba.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::pruebas;

namespace {

QList<QByteArray> Todos(const QList<QList<QByteArray>>& porPagina)
{
    QList<QByteArray> todos;
    for (const auto& p : porPagina)
        todos << p;
    return todos;
}

// The sheets (from 1) whose text holds `texto`.
QList<int> HojasCon(const QStringList& hojas, const QString& texto)
{
    QList<int> r;
    for (int i = 0; i < hojas.size(); ++i)
        if (hojas[i].contains(texto)) r << i + 1;
    return r;
}

int Apariciones(const QStringList& hojas, const QString& texto)
{
    int n = 0;
    for (const QString& h : hojas)
        n += int(h.count(texto));
    return n;
}

// The pictures the PDF holds, each as its height on the page in twips (pdfimages -list: two
// heading lines, then one line a picture with its pixels and its resolution on the page).
QList<int> AltosImagenesPdf(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {-1};
    QList<int> altos;
    const QStringList lineas =
        QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < lineas.size(); ++i) {
        const QStringList c = lineas[i].simplified().split(QLatin1Char(' '));
        altos << qRound(c.value(4).toDouble() / c.value(13).toDouble() * 1440);
    }
    return altos;
}

int ImagenesPdf(const QString& pdf)
{
    return int(AltosImagenesPdf(pdf).size());
}

QStringList FicherosDe(const QString& carpeta)
{
    return QDir(carpeta).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestImpresionSolicitud : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!HayLectorPdf()) QSKIP("poppler-utils (pdftotext, pdftoppm, pdfimages) no está instalado");
    }

    // Pages of posts end after every 35th order, or after the 31st row of a remainder of more than
    // 31; each page's barcode holds that page's rows and is printed right below the last of them.
    // Continuations carry the variant's headings.
    void paginasDePlazas_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("filas");
        QTest::addColumn<QList<int>>("finales");
        for (const char* v : {"8.0", "16.0"}) {
            QTest::addRow("%s: 70 acaban en 35 y 70", v) << v << 70 << QList<int>{35, 70};
            QTest::addRow("%s: 67 acaban en 35, 66 y 67", v) << v << 67 << QList<int>{35, 66, 67};
            QTest::addRow("%s: 31 en una hoja", v) << v << 31 << QList<int>{31};
            QTest::addRow("%s: 1 sola", v) << v << 1 << QList<int>{1};
        }
    }
    void paginasDePlazas()
    {
        QFETCH(QString, version);
        QFETCH(int, filas);
        QFETCH(QList<int>, finales);
        ImpresionPrueba p(version);
        AnadePlazas(p.registro.rsSolVacantes, filas, true);
        AnadePlazas(p.registro.rsSolResultas, filas);
        const SolicitudImpresa s = p.ImprimeYLee();
        QVERIFY2(s.resultado.impreso, qPrintable(s.resultado.error));

        QList<QByteArray> esperados{"U" + kClaveImpresa + "P001" + kRegistroImpreso};
        for (bool vacantes : {true, false}) {
            int desde = 1;
            for (int i = 0; i < finales.size(); ++i) {
                esperados << TextoPaginaPlazas(vacantes, i + 1, desde, finales[i]);
                desde = finales[i] + 1;
            }
        }
        QCOMPARE(Todos(s.codigos), esperados);

        // A page's barcode is on the sheet of the last row it holds, and below it.
        for (int hoja = 0; hoja < s.codigos.size(); ++hoja) {
            for (const QByteArray& c : s.codigos[hoja]) {
                if (c.startsWith('U')) continue;
                const QString ultima = QString::fromLatin1(c.right(6).left(5));
                QVERIFY2(s.paginas[hoja].contains(ultima),
                         qPrintable(QStringLiteral("hoja %1, %2").arg(hoja + 1).arg(ultima)));
            }
        }
        // Every page of posts has its headings: the template's table, then its continuations.
        const int paginas = int(finales.size());
        QCOMPARE(Apariciones(s.paginas, "PUESTO DE TRABAJO") -
                     Apariciones(s.paginas, "PUESTO DE TRABAJO ACTUAL"),
                 paginas);
        if (version == "16.0")
            QCOMPARE(Apariciones(s.paginas, QStringLiteral("CONSEJERÍA")) -
                         Apariciones(s.paginas, QStringLiteral("CONSEJERÍA DE SALUD")),
                     paginas);
        // Nothing of the continuation markers is printed.
        QCOMPARE(Apariciones(s.paginas, "-&"), 0);
    }

    // 35 courses or documents fill the first table; the 36th starts a continuation on a new page,
    // under the heading row of its list.
    void cursosYDocumentosPorPaginas_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("filas");
        for (const char* v : {"8.0", "16.0"})
            for (int n : {35, 36, 71})
                QTest::addRow("%s: %d", v, n) << v << n;
    }
    void cursosYDocumentosPorPaginas()
    {
        QFETCH(QString, version);
        QFETCH(int, filas);
        ImpresionPrueba p(version);
        AnadeCursosYDocumentos(p.registro, filas, filas);
        const SolicitudImpresa s = p.ImprimeYLee();
        QVERIFY2(s.resultado.impreso, qPrintable(s.resultado.error));
        const int tablas = (filas + 34) / 35;
        // Headings: the template's plus one per continuation.
        QCOMPARE(Apariciones(s.paginas, "N Horas"), tablas);
        QCOMPARE(Apariciones(s.paginas, QStringLiteral("Créditos")), tablas);
        for (const char* lista : {"Curso %1 de urgencias", "Diploma %1 "}) {
            const auto hoja = [&](int n) {
                const QList<int> h = HojasCon(s.paginas, QString::fromLatin1(lista).arg(n));
                return h.size() == 1 ? h.first() : -1;
            };
            QVERIFY(hoja(1) > 0 && hoja(35) >= hoja(1));
            if (filas > 35) {
                // The continuation starts the next sheet, under its heading.
                QCOMPARE(hoja(36), hoja(35) + 1);
                QVERIFY(s.paginas[hoja(36) - 1].contains(lista[0] == 'C' ? QStringLiteral("N Horas")
                                                                         : QStringLiteral("Créditos")));
            }
            if (filas > 70) QVERIFY(hoja(71) > hoja(70));
        }
        // Documents are numbered in the list's order.
        const QRegularExpression numerado(QStringLiteral("\\b%1\\s+Diploma %1 ").arg(filas));
        QVERIFY(s.paginas.join("").contains(numerado));
    }

    // A character the barcode cannot carry (a file saved by an older version kept it) stops the
    // final copy, naming the datum, rather than print one thing and encode another; a draft,
    // which has no barcode, still prints.
    void caracterQueElCodigoNoLleva()
    {
        ImpresionPrueba p;
        p.registro.Control("txtApellido1")->texto = QStringLiteral("O\u2019Connor");
        p.registro.Control("txtApellido1")->valor = QStringLiteral("O\u2019Connor");
        const ResultadoGuardado r = p.Imprime();
        QVERIFY(r.guardado);
        QVERIFY(!r.impreso);
        QVERIFY2(r.error.contains(QStringLiteral("«O\u2019Connor» tiene el carácter «\u2019» (U+2019)")),
                 qPrintable(r.error));
        QVERIFY(!QFileInfo::exists(p.pdf));
        p.parametros.borrador = true;
        const ResultadoGuardado b = p.Imprime();
        QVERIFY2(b.impreso, qPrintable(b.error));
    }

    // A draft: "BORRADOR" under the heading, no barcode anywhere (the pictures are made and
    // deleted, none inserted), the placeholder of the first barcode gone all the same.
    void borrador_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("W97") << "8.0";
        QTest::newRow("WXP") << "16.0";
    }
    void borrador()
    {
        QFETCH(QString, version);
        ImpresionPrueba p(version);
        AnadePlazas(p.registro.rsSolVacantes, 40, true);
        AnadePlazas(p.registro.rsSolResultas, 3);
        p.parametros.borrador = true;
        const SolicitudImpresa s = p.ImprimeYLee();
        QVERIFY2(s.resultado.impreso, qPrintable(s.resultado.error));
        QVERIFY(s.paginas.value(0).contains("BORRADOR"));
        QCOMPARE(ImagenesPdf(s.pdf), 0);
        QCOMPARE(Todos(s.codigos), QList<QByteArray>());
        QVERIFY(!s.paginas.join("").contains("Espacio reservado"));
        QCOMPARE(FicherosDe(p.carpeta.RutaTemp()),
                 (QStringList{"12345678ZA5____0A.doc", "12345678ZA5____0A.xml"}));

        // A copy that is not a draft: no "BORRADOR", one picture for the first page and one per
        // page of posts, their files deleted.
        ImpresionPrueba q(version);
        AnadePlazas(q.registro.rsSolVacantes, 40, true);
        AnadePlazas(q.registro.rsSolResultas, 3);
        const SolicitudImpresa t = q.ImprimeYLee();
        QVERIFY2(t.resultado.impreso, qPrintable(t.resultado.error));
        QVERIFY(!t.paginas.join("").contains("BORRADOR"));
        // Their heights on the page: the first page's 2000 twips and the posts' 900, times 1.3.
        const QList<int> altos = AltosImagenesPdf(t.pdf);
        QCOMPARE(altos.size(), 1 + 2 + 1);
        QVERIFY2(qAbs(altos[0] - 2600) <= 10, qPrintable(QString::number(altos[0])));
        for (int i = 1; i < altos.size(); ++i)
            QVERIFY2(qAbs(altos[i] - 1170) <= 10, qPrintable(QString::number(altos[i])));
        QCOMPARE(Todos(t.codigos).size(), 4);
        QCOMPARE(FicherosDe(q.carpeta.RutaTemp()),
                 (QStringList{"12345678ZA5____0A.doc", "12345678ZA5____0A.xml"}));
    }

    // The legal-order text is printed for the bodies A5, B6 and B4 only.
    void ordenDelCuerpo_data()
    {
        QTest::addColumn<QString>("cuerpo");
        QTest::addColumn<QString>("orden");
        QTest::newRow("A5") << "A5" << QStringLiteral("Cuerpo de Médicos Titulares (A5)");
        QTest::newRow("B6") << "B6" << QStringLiteral("Técnicos Sanitarios (B6)");
        QTest::newRow("B4") << "B4" << QStringLiteral("Cuerpo de Matronas Titulares (B4)");
        QTest::newRow("A111") << "A111" << QString();
        QTest::newRow("B211") << "B211" << QString();
    }
    void ordenDelCuerpo()
    {
        QFETCH(QString, cuerpo);
        QFETCH(QString, orden);
        ImpresionPrueba p;
        p.registro.Control("cboCuerpo")->valor = cuerpo;
        const SolicitudImpresa s = p.ImprimeYLee();
        QVERIFY2(s.resultado.impreso, qPrintable(s.resultado.error));
        // pdftotext lays the justified paragraph out on lines: compared without them.
        const QString primera = s.paginas.value(0).simplified();
        if (orden.isEmpty())
            QVERIFY(!primera.contains(
                QStringLiteral("por la que se convoca concurso de traslados para la provisión")));
        else
            QVERIFY2(primera.contains(orden), qPrintable(primera.left(800)));
        // The key takes the body's second character.
        const QByteArray clave = "12345678Z0000" + cuerpo.mid(1, 1).toLatin1() + "A";
        QVERIFY(s.codigos.value(0).value(0).startsWith("U" + clave));
    }

    // A "|" typed in a name cannot add a field: the record read from the printed barcode has 38.
    void barraEnUnNombre()
    {
        ImpresionPrueba p;
        p.registro.Control("txtApellido2")->texto = QStringLiteral("Gil|Ruiz");
        const SolicitudImpresa s = p.ImprimeYLee();
        QVERIFY2(s.resultado.impreso, qPrintable(s.resultado.error));
        const QByteArray leido = s.codigos.value(0).value(0);
        const QByteArray registro = leido.mid(1 + kClaveImpresa.size() + 4);
        QCOMPARE(registro.count('|'), 38);
        QCOMPARE(registro.split('|').value(2), QByteArray("Gil Ruiz"));
    }

    // Without a printer the copy goes to a PDF beside the application, and the user is told where;
    // with one, the pages go to it and no PDF is written.
    void impresoraDelSistema_data()
    {
        QTest::addColumn<bool>("hayImpresora");
        QTest::newRow("sin impresora") << false;
        QTest::newRow("con impresora") << true;
    }
    void impresoraDelSistema()
    {
        QFETCH(bool, hayImpresora);
        struct ImpresoraFalsa : ImpresoraSistema
        {
            bool hay = false;
            int paginas = -1;
            bool HayImpresora() const override { return hay; }
            bool Imprime(const ImpresionDocumento& impresion, QString*) override
            {
                paginas = impresion.NumeroPaginas();
                return true;
            }
        } impresora;
        impresora.hay = hayImpresora;
        ImpresionPrueba p;
        p.guardado.FijaSalidaPdf(QString());
        p.guardado.FijaImpresora(&impresora);
        const ResultadoGuardado r = p.Imprime();
        QVERIFY(r.guardado);
        QVERIFY(r.impreso);
        const QString pdf = p.carpeta.RutaTemp() + "12345678ZA5____0A.pdf";
        if (hayImpresora) {
            QVERIFY2(impresora.paginas >= 1, qPrintable(QString::number(impresora.paginas)));
            QVERIFY(!QFile::exists(pdf));
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            QCOMPARE(p.guardado.Impresion().UltimoPdf(), QString());
            return;
        }
        QCOMPARE(impresora.paginas, -1);
        QVERIFY(QFile::exists(pdf));
        QVERIFY2(r.error.startsWith("No hay ninguna impresora instalada"), qPrintable(r.error));
        QVERIFY(r.error.contains(QDir::toNativeSeparators(pdf)));
        QCOMPARE(p.guardado.Impresion().UltimoPdf(), pdf);
    }

    // The printed document stays open until the form's timer closes it; the saved document holds
    // neither pictures nor the lists that only printing adds.
    void abiertaHastaQueSeCierraYGuardadoSinImpresion()
    {
        ImpresionPrueba p;
        AnadePlazas(p.registro.rsSolVacantes, 3, true);
        AnadeCursosYDocumentos(p.registro, 2, 2);
        QVERIFY(!p.guardado.HayImpresionAbierta());
        const ResultadoGuardado r = p.Imprime();
        QVERIFY(r.impreso);
        QVERIFY(p.guardado.HayImpresionAbierta());
        p.guardado.CierraImpresion();
        QVERIFY(!p.guardado.HayImpresionAbierta());

        DocumentoWord guardado;
        QVERIFY(guardado.Abre(p.carpeta.RutaTemp() + ImpresionPrueba::Fichero));
        QCOMPARE(guardado.NumeroImagenes(), 0);
        QVERIFY(!guardado.Texto().contains("Diploma 1"));
        QVERIFY(guardado.Texto().contains("Curso 1 de urgencias"));

        // Saving without printing leaves the open print alone.
        const ResultadoGuardado s = p.Imprime();
        QVERIFY(s.impreso);
        p.parametros.imprimir = false;
        QVERIFY(p.Imprime().guardado);
        QVERIFY(p.guardado.HayImpresionAbierta());
    }
};

MARBEL_TEST_MAIN(TestImpresionSolicitud)
#include "TestImpresionSolicitud.moc"
