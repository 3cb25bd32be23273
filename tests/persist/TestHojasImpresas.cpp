// Printed applications checked sheet by sheet, as the receiving office checks them: the rows of
// posts printed on each sheet against the rows its barcode holds, every row once, no sheet blank,
// no code, date or word split between two lines; and the most posts a page that a sheet takes.
#include <QRegularExpression>
#include <QTest>

#include "ImpresionPrueba.h"
#include "ImpresionSolicitud.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::pruebas;

namespace {

// A post's row as the office reads it: its order and its code.
using Fila = QPair<int, QString>;

// The codes of the two lists differ in their first digit, so a sheet's rows say which list it is.
QString Codigo(bool vacantes, int orden)
{
    return QString::number((vacantes ? 10000 : 20000) + orden);
}

// A text `largo` characters long of capitals in words of up to 12, the widest the catalog's field
// can hold in names made of words ("W" is the widest letter of the font the pages are printed in).
QString Ancho(int largo, QChar letra = u'W')
{
    QString t;
    while (t.size() < largo)
        t += (t.size() % 13 == 12) ? QChar(u' ') : letra;
    return t.trimmed();
}

struct TextosPlaza
{
    QString nombre, consejeria, localidad, area, demarcacion;
};

// The sample's kind of names, and the widest the catalog's field widths admit.
TextosPlaza Textos(bool anchos)
{
    if (anchos) return {Ancho(50), Ancho(50), Ancho(53), Ancho(50), Ancho(50)};
    return {QStringLiteral("Trabajador Social de Zona Básica de Salud"),
            QStringLiteral("Hospital Regional Universitario Metropolitano"),
            QStringLiteral("Roquetas de Mar (Almería)"), QStringLiteral("Poniente de Almería"), QStringLiteral("03")};
}

void AnadePlazasCon(const RecordsetPtr& t, bool vacantes, int n, const TextosPlaza& x)
{
    for (int i = 1; i <= n; ++i) {
        t->AddNew();
        t->SetValue("IdSolicitud", qlonglong(i));
        t->SetValue("Orden", qlonglong(i));
        t->SetValue("CodConvocatoria", Codigo(vacantes, i));
        t->SetValue("NomConvocatoria", x.nombre);
        t->SetValue("Consejeria", x.consejeria);
        t->SetValue("Localidad", x.localidad);
        t->SetValue("Area", x.area);
        t->SetValue("Demarcacion", x.demarcacion);
        t->Update();
    }
}

// The rows of posts a sheet prints: a row's first line starts with its order and its code.
QList<Fila> FilasEnHoja(const QString& texto)
{
    static const QRegularExpression fila(QStringLiteral("^\\s*(\\d{1,4})\\s+([12]\\d{4})(?:\\s|$)"),
                                         QRegularExpression::MultilineOption);
    QList<Fila> r;
    for (auto m = fila.globalMatch(texto); m.hasNext();) {
        const auto c = m.next();
        r << Fila(c.captured(1).toInt(), c.captured(2));
    }
    return r;
}

// The rows a barcode of a page of posts holds (its page data: the order in 4 digits, the code in
// 5), and its list; nothing for the first page's.
QList<Fila> FilasEnCodigo(const QByteArray& codigo, char& lista, int& pagina)
{
    const int clave = int(kClaveImpresa.size());
    QByteArray resto;
    if (codigo.startsWith('W')) {
        lista = 'V';
        resto = codigo.mid(1 + clave + 1);
    } else if (!codigo.startsWith('U')) {
        lista = 'R';
        resto = codigo.mid(clave + 1);
    } else {
        return {};
    }
    pagina = resto.left(3).toInt();
    resto = resto.mid(3);
    QList<Fila> r;
    for (; resto.size() >= 9; resto = resto.mid(9))
        r << Fila(resto.left(4).toInt(), QString::fromLatin1(resto.mid(4, 5)).trimmed());
    return r;
}

// The pages a list of `n` rows is printed in at `porPagina` a page, as the rule cuts them.
QList<int> Cortes(int n, int porPagina)
{
    QList<int> r;
    for (int o = 1; o <= n; ++o)
        if (TerminaPaginaPlazas(o, n, porPagina)) r << o;
    return r;
}

// Whether every word of `texto` is printed whole in `hoja` (a word split between two lines of its
// cell shows as two pieces).
bool PalabrasEnteras(const QString& hoja, const QString& texto, QString* rota)
{
    // A line may break before an opening bracket: "Z.B.S.(Provincia)" is two words.
    static const QRegularExpression entre(QStringLiteral("\\s+|(?=\\()"));
    const QStringList palabras = hoja.split(entre, Qt::SkipEmptyParts);
    for (const QString& p : texto.split(entre, Qt::SkipEmptyParts))
        if (!palabras.contains(p)) {
            *rota = p;
            return false;
        }
    return true;
}

} // namespace

class TestHojasImpresas : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!HayLectorPdf()) QSKIP("poppler-utils (pdftotext, pdftoppm) no está instalado");
    }

    // Every sheet of posts carries exactly the rows its barcode holds, and the barcode is on it;
    // each row is printed once; no sheet is blank. A draft, which has no barcodes, cuts its
    // pages where the final copy would.
    void cadaHojaConSuCodigo_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("porPagina");
        QTest::addColumn<int>("filas");
        QTest::addColumn<bool>("anchos");
        QTest::addColumn<bool>("borrador");
        struct Caso
        {
            const char* version;
            int porPagina, filas;
            bool anchos, borrador;
        };
        const Caso casos[] = {
            {"16.0", 35, 1, false, false},  {"8.0", 35, 31, true, false},   {"16.0", 35, 32, true, false},
            {"8.0", 35, 35, false, false},  {"16.0", 35, 67, true, false},  {"8.0", 35, 70, false, false},
            {"16.0", 35, 100, false, false}, {"8.0", 35, 100, true, false}, {"16.0", 30, 70, false, false},
            {"8.0", 31, 67, true, false},   {"16.0", 1, 3, true, false},    {"8.0", 1, 2, false, false},
            {"16.0", 35, 70, true, true},   {"8.0", 35, 67, true, true},    {"16.0", -1, -1, true, false},
            {"8.0", -1, -1, true, false},   {"8.0", -1, -1, false, true},
        };
        for (const Caso& c : casos) {
            // -1: the most the template allows, with two pages and one row more.
            QTest::addRow("%s %s, %s a la hoja, %s filas%s", c.version, c.anchos ? "anchos" : "muestra",
                          c.porPagina < 0 ? "máx." : qPrintable(QString::number(c.porPagina)),
                          c.filas < 0 ? "2×máx.+1" : qPrintable(QString::number(c.filas)),
                          c.borrador ? ", borrador" : "")
                << QString::fromLatin1(c.version) << c.porPagina << c.filas << c.anchos << c.borrador;
        }
    }
    void cadaHojaConSuCodigo()
    {
        QFETCH(QString, version);
        QFETCH(int, porPagina);
        QFETCH(int, filas);
        QFETCH(bool, anchos);
        QFETCH(bool, borrador);
        ImpresionPrueba p(version);
        if (porPagina < 0) {
            const QString plantilla = p.parametros.rutaFicheros + p.parametros.claveTabs + '/' +
                                      NombrePlantilla(VarianteDe(version));
            QString error;
            porPagina = ImpresionSolicitud::PlazasPorHojaMaximas(plantilla, VarianteDe(version), &error);
            QVERIFY2(porPagina >= 35, qPrintable(QStringLiteral("%1 %2").arg(porPagina).arg(error)));
            filas = 2 * porPagina + 1;
        }
        p.parametros.numPlazasPorPag = QString::number(porPagina);
        p.parametros.borrador = borrador;
        AnadePlazasCon(p.registro.rsSolVacantes, true, filas, Textos(anchos));
        AnadePlazasCon(p.registro.rsSolResultas, false, filas, Textos(anchos));
        const SolicitudImpresa s = p.ImprimeYLee(200);
        // To look at the sheets: MARBEL_PDF_PRUEBAS=DIR keeps each case's PDF there.
        if (const QString dir = qEnvironmentVariable("MARBEL_PDF_PRUEBAS"); !dir.isEmpty())
            QFile::copy(s.pdf, dir + '/' + QString::fromUtf8(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9.]+"), "_") + ".pdf");
        QVERIFY2(s.resultado.impreso, qPrintable(s.resultado.error));
        QCOMPARE(s.codigos.size(), s.paginas.size());

        const QList<int> cortes = Cortes(filas, porPagina);
        QStringList resumen;
        for (bool vacantes : {true, false}) {
            const QString inicial = vacantes ? QStringLiteral("1") : QStringLiteral("2");
            QList<int> finalesImpresos; // the last order of each sheet of this list, in sheet order
            QList<int> vistas;
            for (int h = 0; h < s.paginas.size(); ++h) {
                QList<Fila> impresas;
                for (const Fila& f : FilasEnHoja(s.paginas[h]))
                    if (f.second.startsWith(inicial)) impresas << f;
                QList<Fila> enCodigos;
                int simbolos = 0;
                for (const QByteArray& c : s.codigos[h]) {
                    char lista = 0;
                    int pagina = 0;
                    const QList<Fila> enEste = FilasEnCodigo(c, lista, pagina);
                    if (lista != (vacantes ? 'V' : 'R')) continue;
                    ++simbolos;
                    QCOMPARE(pagina, int(finalesImpresos.size()) + 1);
                    enCodigos << enEste;
                }
                if (impresas.isEmpty() && simbolos == 0) continue;
                const QString donde = QStringLiteral("hoja %1 (%2)").arg(h + 1).arg(vacantes ? "Vacantes" : "Resultas");
                if (borrador) {
                    QVERIFY2(simbolos == 0, qPrintable(donde));
                } else {
                    // One barcode, holding exactly the rows printed on its sheet.
                    QVERIFY2(simbolos == 1, qPrintable(donde + QStringLiteral(": %1 códigos").arg(simbolos)));
                    QVERIFY2(enCodigos == impresas,
                             qPrintable(donde + QStringLiteral(": %1 filas impresas, %2 en su código")
                                                    .arg(impresas.size())
                                                    .arg(enCodigos.size())));
                }
                QVERIFY2(!impresas.isEmpty(), qPrintable(donde + QStringLiteral(": sin filas")));
                for (const Fila& f : impresas) {
                    QCOMPARE(f.second, Codigo(vacantes, f.first));
                    vistas << f.first;
                }
                finalesImpresos << impresas.last().first;
                resumen << QStringLiteral("%1%2:%3").arg(vacantes ? 'V' : 'R').arg(h + 1).arg(impresas.size());
            }
            // Every row once, in order, cut where the rule cuts the pages.
            QList<int> todas;
            for (int o = 1; o <= filas; ++o)
                todas << o;
            QCOMPARE(vistas, todas);
            QCOMPARE(finalesImpresos, cortes);
        }
        for (int h = 0; h < s.paginas.size(); ++h)
            QVERIFY2(!s.paginas[h].trimmed().isEmpty(), qPrintable(QStringLiteral("hoja %1 en blanco").arg(h + 1)));
        // Names and headings wrap between words, never inside one.
        const TextosPlaza x = Textos(anchos);
        const bool nueva = version == "16.0";
        const QString comunes = QStringLiteral("Orden preferencia Código (5 Dígitos) Área");
        const QString vacantes = nueva ? QStringLiteral("Convocatoria DENOMINACIÓN CONSEJERÍA Localidad y Provincia Demarcación")
                                       : QStringLiteral("Convocatoria Denominación Institución Sanitaria Localidad o Z.B.S.(Provincia)");
        const QString resultas = QStringLiteral("PUESTO DE TRABAJO Denominación Institución Sanitaria Z.B.S.") +
                                 (nueva ? QStringLiteral(" Demarcación") : QString());
        QString rota;
        for (const QString& hoja : s.paginas) {
            const QList<Fila> filasHoja = FilasEnHoja(hoja);
            if (filasHoja.isEmpty()) continue;
            const bool deVacantes = filasHoja.first().second.startsWith(u'1');
            for (const QString& t : {x.nombre, x.consejeria, x.localidad, x.area, comunes, deVacantes ? vacantes : resultas})
                QVERIFY2(PalabrasEnteras(hoja, t, &rota), qPrintable(QStringLiteral("«%1» partida").arg(rota)));
        }
        qInfo().noquote() << QStringLiteral("%1 hojas; filas por hoja %2").arg(s.paginas.size()).arg(resumen.join(' '));
    }

    // Courses and documents, 35 to a sheet even with the longest texts their fields hold; their
    // dates, hours and numbers whole on one line.
    void cursosYDocumentosDeTreintaYCinco_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("filas");
        for (const char* v : {"8.0", "16.0"})
            for (int n : {35, 36, 71})
                QTest::addRow("%s: %d", v, n) << v << n;
    }
    void cursosYDocumentosDeTreintaYCinco()
    {
        QFETCH(QString, version);
        QFETCH(int, filas);
        ImpresionPrueba p(version);
        const RegistroSolicitud& r = p.registro;
        for (int i = 1; i <= filas; ++i) {
            const QString marca = QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'));
            r.rsSolCursos->AddNew();
            r.rsSolCursos->SetValue("Curso", marca + ' ' + Ancho(95));
            r.rsSolCursos->SetValue("NHoras", qlonglong(1000 + i));
            r.rsSolCursos->SetValue("Ano", qlonglong(2018));
            r.rsSolCursos->SetValue("Centro", Ancho(100));
            r.rsSolCursos->SetValue("IdCurso", qlonglong(i - 1));
            r.rsSolCursos->Update();
            r.rsSolDocumentos->AddNew();
            r.rsSolDocumentos->SetValue("IdDocumento", qlonglong(i));
            r.rsSolDocumentos->SetValue("Documento", QStringLiteral("D%1 ").arg(i, 3, 10, QLatin1Char('0')) + Ancho(95));
            r.rsSolDocumentos->SetValue("Horas", QStringLiteral("999999"));
            r.rsSolDocumentos->SetValue("Fecha", QStringLiteral("30/06/2018"));
            r.rsSolDocumentos->SetValue("Centro", Ancho(100));
            r.rsSolDocumentos->Update();
        }
        const SolicitudImpresa s = p.ImprimeYLee(100);
        QVERIFY2(s.resultado.impreso, qPrintable(s.resultado.error));
        for (const char* marca : {"C", "D"}) {
            const QRegularExpression fila(QStringLiteral("\\b%1(\\d{3})\\b").arg(QLatin1String(marca)));
            QList<int> porHoja;
            int siguiente = 1;
            for (const QString& hoja : s.paginas) {
                int n = 0;
                for (auto m = fila.globalMatch(hoja); m.hasNext(); ++n)
                    QCOMPARE(m.next().captured(1).toInt(), siguiente++);
                if (n > 0) porHoja << n;
            }
            QList<int> esperadas;
            for (int resto = filas; resto > 0; resto -= 35)
                esperadas << std::min(resto, 35);
            QCOMPARE(porHoja, esperadas);
        }
        const QString todo = s.paginas.join('\n');
        QCOMPARE(todo.count(QStringLiteral("30/06/2018")), filas);
        QCOMPARE(todo.count(QStringLiteral("999999")), filas);
        for (int i = 1; i <= filas; ++i)
            QVERIFY2(todo.contains(QString::number(1000 + i)), qPrintable(QString::number(1000 + i)));
    }

    // The most posts a page that fits: at least 35 in both variants; one more than that makes a
    // page that no sheet holds, and printing it is refused rather than spread over two sheets.
    void masPlazasDeLasQueCabenNoSeImprimen_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("8.0") << "8.0";
        QTest::newRow("16.0") << "16.0";
    }
    void masPlazasDeLasQueCabenNoSeImprimen()
    {
        QFETCH(QString, version);
        ImpresionPrueba p(version);
        const VarianteWord v = VarianteDe(version);
        const QString plantilla = p.parametros.rutaFicheros + p.parametros.claveTabs + '/' + NombrePlantilla(v);
        const int maximo = ImpresionSolicitud::PlazasPorHojaMaximas(plantilla, v);
        QVERIFY2(maximo >= 35, qPrintable(QString::number(maximo)));
        QVERIFY(maximo < ImpresionSolicitud::kMaxPlazasPorHoja);
        qInfo().noquote() << QStringLiteral("%1: %2 plazas por hoja como mucho").arg(version).arg(maximo);

        // Rows at their tallest: in every cell two words, each wider than half its column, take two
        // lines of the row's letter.
        DocumentoWord doc;
        QVERIFY(doc.AbrePlantilla(plantilla));
        DocumentoSolicitud d(doc, v);
        const int tabla = d.Tabla(ListaSolicitud::Vacantes);
        QFont letra(QStringLiteral("DejaVu Sans")); // the rows' letter in the templates
        letra.setPointSizeF(6.5);
        QImage a96(1, 1, QImage::Format_RGB32);
        a96.setDotsPerMeterX(3780);
        a96.setDotsPerMeterY(3780);
        const QFontMetricsF medidas(letra, &a96);
        const auto alta = [&](int columna) {
            const double interior = doc.AnchoColumna(tabla, columna) * 96 / 72 - 9;
            QString palabra;
            while (medidas.horizontalAdvance(palabra) < interior * 0.55)
                palabra += u'n';
            return palabra + u' ' + palabra;
        };
        p.parametros.numPlazasPorPag = QString::number(maximo + 1);
        AnadePlazasCon(p.registro.rsSolVacantes, true, maximo + 1, {alta(3), alta(4), alta(5), alta(6), QStringLiteral("03")});
        const ResultadoGuardado r = p.Imprime();
        QVERIFY2(r.guardado, qPrintable(r.error));
        QVERIFY(!r.impreso);
        QVERIFY2(r.error.contains(QStringLiteral("La hoja 1 de Vacantes no cabe en una hoja de papel")),
                 qPrintable(r.error));
        QVERIFY(!QFileInfo::exists(p.pdf));
    }

    // A text is typed smaller only when its row's letter would take more than two lines or split
    // a word; a word longer than its column is split where it must, still within two lines' height.
    void tamanoQueCabe_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("ancho"); // points
        QTest::addColumn<bool>("menor");
        QTest::newRow("corto") << "Almería" << 60.0 << false;
        QTest::newRow("dos líneas") << "Hospital Regional Universitario" << 90.0 << false;
        QTest::newRow("fecha en su columna") << "30/06/2018" << 57.0 << false;
        QTest::newRow("fecha estrecha") << "30/06/2018" << 35.0 << true;
        QTest::newRow("palabra larga") << "Metropolitano" << 40.0 << true;
        QTest::newRow("cincuenta anchas") << Ancho(50) << 100.0 << true;
        QTest::newRow("una palabra de 53") << QString(53, u'W') << 100.0 << true;
    }
    void tamanoQueCabe()
    {
        QFETCH(QString, texto);
        QFETCH(double, ancho);
        QFETCH(bool, menor);
        documento::Formato f;
        f.tamano = 7;
        const double t = ImpresionDocumento::TamanoQueCabe(texto, f, QStringLiteral("Arial"), ancho, true, 2, 4);
        QCOMPARE(t < 7, menor);
        QVERIFY(t >= 4);
    }
};

MARBEL_TEST_MAIN(TestHojasImpresas)
#include "TestHojasImpresas.moc"
