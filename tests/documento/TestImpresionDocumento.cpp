#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <array>

#include "DocumentoWord.h"
#include "ImpresionDocumento.h"
#include "TestMain.h"

using marbel::DestinoImpresion;
using marbel::DocumentoWord;
using marbel::ImpresionDocumento;
using namespace marbel::documento;

namespace {

// The program's standard output; nothing when it fails.
std::optional<QString> Ejecuta(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool HayPoppler()
{
    for (const char* h : {"pdftotext", "pdfinfo", "pdfimages", "pdftoppm"})
        if (QStandardPaths::findExecutable(h).isEmpty()) return false;
    return true;
}

int PaginasPdf(const QString& pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression("Pages:\\s+(\\d+)").match(Ejecuta("pdfinfo", {pdf}).value_or(""));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString TextoPagina(const QString& pdf, int pagina)
{
    return Ejecuta("pdftotext",
                   {"-f", QString::number(pagina), "-l", QString::number(pagina), "-layout", pdf, "-"})
        .value_or("");
}

// A black-and-white picture like a barcode's: modules of `modulo` pixels from a fixed seed.
QImage ImagenBarras(int modulosAncho, int modulosAlto, int modulo)
{
    QImage img(modulosAncho * modulo, modulosAlto * modulo, QImage::Format_Grayscale8);
    quint32 semilla = 987654321;
    for (int y = 0; y < modulosAlto; ++y)
        for (int x = 0; x < modulosAncho; ++x) {
            semilla = semilla * 1103515245u + 12345u;
            const uchar c = (semilla >> 16) & 1 ? 0 : 255;
            for (int dy = 0; dy < modulo; ++dy)
                for (int dx = 0; dx < modulo; ++dx)
                    img.scanLine(y * modulo + dy)[x * modulo + dx] = c;
        }
    return img;
}

// A table of `filas` rows of posts, as the printed application lists them.
void EscribeTablaPlazas(DocumentoWord& d, int filas)
{
    d.AnadeTabla(1, 6);
    const int t = d.TablaSeleccion();
    for (int c = 1; c <= 6; ++c) {
        d.SeleccionaCelda(t, 1, c);
        d.EscribeTexto(
            QStringList{"Orden", "Código", "Denominación", "Institución", "Localidad", "Área"}[c - 1]);
    }
    for (int f = 2; f <= filas; ++f) {
        d.AnadeFila(t);
        d.SeleccionaCelda(t, f, 1);
        d.EscribeTexto(QStringLiteral("P%1").arg(f - 1, 4, 10, QChar('0')));
        d.MueveDerecha(DocumentoWord::Unidad::Celda);
        d.EscribeTexto(QStringLiteral("%1").arg(f * 7 % 100000, 5, 10, QChar('0')));
        d.MueveDerecha(DocumentoWord::Unidad::Celda);
        d.EscribeTexto("Médico de Familia de Equipo Básico");
        d.MueveDerecha(DocumentoWord::Unidad::Celda);
        d.EscribeTexto("Distrito Sanitario Sierra");
        d.MueveDerecha(DocumentoWord::Unidad::Celda);
        d.EscribeTexto("Villanueva del Río (Sevilla)");
        d.MueveDerecha(DocumentoWord::Unidad::Celda);
        d.EscribeTexto("Área Norte");
    }
}

// Documents of lists built from the model, for comparing the pages the engine draws.
Parrafo ParrafoDe(const QString& texto, const Formato& f = {}, Alineacion a = Alineacion::Izquierda)
{
    Parrafo p;
    p.alineacion = a;
    p.formatoMarca = f;
    if (!texto.isEmpty()) {
        Tramo t;
        t.texto = texto;
        t.formato = f;
        p.tramos.push_back(t);
    }
    return p;
}

Parrafo ParrafoImagen(int imagen, QSizeF tamano)
{
    Parrafo p;
    p.alineacion = Alineacion::Centro;
    Tramo t;
    t.tipo = Tramo::Tipo::Imagen;
    t.imagen = imagen;
    t.tamanoImagen = tamano;
    p.tramos.push_back(t);
    return p;
}

// A list of posts as the printed application has it: a header and `filas` rows of wrapped text.
// `alto`: each row's minimum height (points), none when 0.
std::unique_ptr<Tabla> TablaLista(int filas, int primera, bool bordes, double alto)
{
    auto t = std::make_unique<Tabla>();
    t->anchos = {45, 50, 98, 92, 87, 53, 50};
    t->bordes = bordes;
    const Formato cabecera{true, 6, {}};
    const Formato letra{false, 7.5, {}};
    Fila c;
    for (const char* titulo : {"Orden preferencia", "Código (5 Dígitos) Convocatoria", "DENOMINACIÓN",
                               "CONSEJERÍA", "Localidad y Provincia", "Área", "Demarcación"}) {
        Celda celda;
        celda.bloques.emplace_back(ParrafoDe(QString::fromUtf8(titulo), cabecera));
        c.celdas.push_back(std::move(celda));
    }
    t->filas.push_back(std::move(c));
    for (int f = 0; f < filas; ++f) {
        Fila fila;
        if (alto > 0) {
            fila.alto = alto;
            fila.regla = Fila::Regla::Minima;
        }
        const int n = primera + f;
        const QStringList textos{
            QString::number(n),
            QStringLiteral("%1").arg(4000 + n, 5, 10, QChar('0')),
            n % 3 ? QStringLiteral("Médico de Familia de E.B.A.P.") : QStringLiteral("Enfermero/a"),
            QStringLiteral("Distrito Sanitario Poniente de Almería"),
            n % 4 ? QStringLiteral("Roquetas de Mar (Almería)")
                  : QStringLiteral("Santa María del Águila y Las Norias de Daza (Almería)"),
            QStringLiteral("Poniente de Almería"),
            QStringLiteral("%1").arg(n % 7)};
        for (const QString& texto : textos) {
            Celda celda;
            celda.bloques.emplace_back(ParrafoDe(texto, letra));
            fila.celdas.push_back(std::move(celda));
        }
        t->filas.push_back(std::move(fila));
    }
    return t;
}

// The same document with each run of text in a table split in two, the second half in the same
// format named otherwise (the default font by its name rather than by none): the text document
// gives both halves one format and lays and draws them as one run, but the engine leaves tables
// in more than one format to it. Its pages are the text document's own.
void PartePorFormato(std::vector<Bloque>& bloques, const QString& fuente, bool enTabla = false)
{
    for (Bloque& b : bloques) {
        if (b.EsTabla()) {
            for (Fila& f : b.tabla->filas)
                for (Celda& c : f.celdas)
                    PartePorFormato(c.bloques, fuente, true);
            continue;
        }
        if (!enTabla) continue;
        std::vector<Tramo> partidos;
        for (const Tramo& t : b.parrafo.tramos) {
            if (t.tipo != Tramo::Tipo::Texto || t.texto.isEmpty()) {
                partidos.push_back(t);
                continue;
            }
            if (t.texto.size() == 1) {
                // One letter goes as a field's result in the other format, which shows alike.
                Tramo campo = t;
                campo.tipo = Tramo::Tipo::Campo;
                campo.campo.resultado = t.texto;
                campo.texto.clear();
                campo.formato.fuente = t.formato.fuente.isEmpty() ? fuente : QString();
                partidos.push_back(campo);
                continue;
            }
            Tramo a = t, z = t;
            a.texto = t.texto.left(t.texto.size() / 2);
            z.texto = t.texto.mid(t.texto.size() / 2);
            z.formato.fuente = t.formato.fuente.isEmpty() ? fuente : QString();
            partidos.push_back(a);
            partidos.push_back(z);
        }
        b.parrafo.tramos = std::move(partidos);
    }
}

// Every page drawn at 150 dots an inch.
std::vector<QImage> Paginas(const ImpresionDocumento& impresion)
{
    std::vector<QImage> paginas;
    for (int i = 0; i < impresion.NumeroPaginas(); ++i) {
        QImage img(1240, 1754, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(150.0 / 72, 150.0 / 72);
        impresion.DibujaPagina(painter, i);
        painter.end();
        paginas.push_back(std::move(img));
    }
    return paginas;
}

// `doc` printed as it is and as PartePorFormato's copy, which the text document lays out whole:
// how many tables each laid out itself, and the first page that differs ("" when none does).
struct Comparacion
{
    int propias = 0;
    int propiasDelDocumento = 0;
    QString diferencia;
};
Comparacion ComparaConElDelDocumento(const Documento& doc)
{
    Documento partido = doc;
    PartePorFormato(partido.cuerpo, doc.predeterminado.fuente);
    const ImpresionDocumento propia(doc);
    const ImpresionDocumento delDocumento(partido);
    Comparacion c{propia.TablasPropias(), delDocumento.TablasPropias(), {}};
    if (propia.NumeroPaginas() != delDocumento.NumeroPaginas()) {
        c.diferencia = QStringLiteral("%1 páginas, y %2 del documento")
                           .arg(propia.NumeroPaginas())
                           .arg(delDocumento.NumeroPaginas());
        return c;
    }
    const std::vector<QImage> a = Paginas(propia);
    const std::vector<QImage> b = Paginas(delDocumento);
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            c.diferencia =
                QStringLiteral("la página %1 difiere (%2 tablas propias)").arg(i + 1).arg(c.propias);
            break;
        }
    return c;
}
} // namespace

class TestImpresionDocumento : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (!HayPoppler()) QSKIP("poppler-utils (pdftotext, pdfinfo, pdfimages, pdftoppm) no está instalado");
    }

    // What the document says is in the PDF as text: paragraphs, fields' values, check boxes,
    // merged table cells.
    void elTextoLlegaAlPdf()
    {
        QTemporaryDir dir;
        DocumentoWord d;
        d.FijaNegrita(true);
        d.FijaTamano(14);
        d.FijaAlineacion(Alineacion::Centro);
        d.EscribeTexto("SOLICITUD DE PARTICIPACIÓN\n");
        d.FijaNegrita(false);
        d.FijaTamano(10);
        d.FijaAlineacion(Alineacion::Izquierda);
        d.EscribeTexto("Primer apellido: ");
        d.InsertaCampoTexto("PRIMERAPELLIDO", "Peña & Cía");
        d.EscribeTexto("\nDomicilio: ");
        d.InsertaCampoTexto("DOMICILIO", "C/ Real, 1\nBajo");
        d.EscribeTexto("\nActivo ");
        d.InsertaCasilla("ACTIVO", true);
        d.EscribeTexto(" Otras ");
        d.InsertaCasilla("OTRAS", false);
        d.EscribeTexto("\n");
        d.AnadeTabla(2, 3);
        d.EscribeTexto("Orden");
        d.SeleccionaCelda(1, 1, 2);
        d.MueveDerecha(DocumentoWord::Unidad::Celda, 1, true);
        d.CombinaCeldas();
        d.EscribeTexto("PUESTO DE TRABAJO");
        d.SeleccionaCelda(1, 2, 3);
        d.EscribeTexto("Área Sur");
        d.SeleccionaCelda(1, 2, 2);
        d.AnadeTabla(1, 2);
        d.EscribeTexto("anidada");

        const QString pdf = dir.filePath("solicitud.pdf");
        QString error;
        QVERIFY2(d.Imprime(DestinoImpresion::Pdf(pdf), &error), qPrintable(error));
        QCOMPARE(PaginasPdf(pdf), 1);
        const QString texto = TextoPagina(pdf, 1);
        for (const char* s : {"SOLICITUD DE PARTICIPACIÓN", "Primer apellido: Peña & Cía", "C/ Real, 1",
                              "Bajo", "Orden", "PUESTO DE TRABAJO", "Área Sur", "☒", "☐"})
            QVERIFY2(texto.contains(QString::fromUtf8(s)), s);

        // The PDF goes through the safe writer: a folder that is not there is an error.
        QVERIFY(!d.Imprime(DestinoImpresion::Pdf(dir.filePath("no/existe.pdf")), &error));
        QVERIFY(!error.isEmpty());
    }

    // An unbroken word longer than a line (a course name, a legal text without blanks) is split
    // over full lines and printed whole, in text as in a table cell; a word of ordinary length is
    // printed as it is, on one line.
    void palabrasLargasEnterasEnVariasLineas_data()
    {
        QTest::addColumn<int>("largo");
        QTest::addColumn<bool>("enTabla");
        QTest::newRow("40, en el texto") << 40 << false;
        QTest::newRow("41, en el texto") << 41 << false;
        QTest::newRow("2.500, en el texto") << 2500 << false;
        QTest::newRow("600, en una celda") << 600 << true;
    }
    void palabrasLargasEnterasEnVariasLineas()
    {
        QFETCH(int, largo);
        QFETCH(bool, enTabla);
        QTemporaryDir dir;
        DocumentoWord d;
        d.FijaTamano(10);
        // Letters in a cycle, so that a piece printed twice or left out shows.
        QString palabra;
        for (int i = 0; i < largo; ++i)
            palabra += QChar(u'a' + i % 26);
        if (enTabla) {
            d.AnadeTabla(1, 2);
            d.FijaAnchoColumna(1, 1, 100);
            d.FijaAnchoColumna(1, 2, 100);
        }
        d.EscribeTexto(QStringLiteral("antes ") + palabra + QStringLiteral(" después"));
        const QString pdf = dir.filePath("palabra.pdf");
        QString error;
        QVERIFY2(d.Imprime(DestinoImpresion::Pdf(pdf), &error), qPrintable(error));
        // One page: pdftotext also gives the lines a page's edge clips.
        QCOMPARE(PaginasPdf(pdf), 1);
        const QString texto = TextoPagina(pdf, 1);
        const QStringList lineas = texto.split(u'\n', Qt::SkipEmptyParts);
        QString junta;
        int conPalabra = 0;
        for (QString l : lineas) {
            l.remove(QChar(0x200B));
            l = l.trimmed();
            if (l.startsWith(QLatin1String("antes "))) l = l.mid(6);
            if (l.endsWith(QStringLiteral(" después"))) l.chop(8);
            if (l == QLatin1String("antes") || l == QStringLiteral("después") || l.isEmpty()) continue;
            junta += l;
            ++conPalabra;
        }
        QCOMPARE(junta, palabra);
        if (largo <= 40 && !enTabla) QCOMPARE(conPalabra, 1);
        // A long one fills its lines: no more of them than its length over a line's few dozen letters.
        if (largo > 1000) QVERIFY2(conPalabra < largo / 60, qPrintable(QString::number(conPalabra)));
    }

    // Page breaks start pages; a long table flows over pages row by row, every row printed once
    // and in order, and nothing is drawn in the bottom margin.
    void paginas()
    {
        QTemporaryDir dir;
        DocumentoWord d;
        d.EscribeTexto("Primera");
        d.InsertaSaltoPagina();
        d.EscribeTexto("Segunda\n");
        d.InsertaSaltoPagina();
        d.EscribeTexto("Tercera\n");
        EscribeTablaPlazas(d, 301);
        const ImpresionDocumento impresion(d.Modelo());
        const int paginas = impresion.NumeroPaginas();
        QVERIFY2(paginas > 5, qPrintable(QString::number(paginas)));

        const QString pdf = dir.filePath("paginas.pdf");
        QVERIFY(impresion.EscribePdf(pdf));
        QCOMPARE(PaginasPdf(pdf), paginas);
        QVERIFY(TextoPagina(pdf, 1).contains("Primera"));
        QVERIFY(!TextoPagina(pdf, 1).contains("Segunda"));
        QVERIFY(TextoPagina(pdf, 2).contains("Segunda"));
        QVERIFY(TextoPagina(pdf, 3).startsWith("Tercera") ||
                TextoPagina(pdf, 3).trimmed().startsWith("Tercera"));
        QString filas;
        for (int i = 3; i <= paginas; ++i)
            filas += TextoPagina(pdf, i);
        const QRegularExpression orden("P(\\d{4})");
        int esperado = 1;
        for (auto m = orden.globalMatch(filas); m.hasNext();) {
            const int n = m.next().captured(1).toInt();
            QCOMPARE(n, esperado);
            ++esperado;
        }
        QCOMPARE(esperado, 301);

        // Rendered, each page is white below its text area (2 cm on A4 = 30 of 1,169 rows of
        // pixels at 100 dpi).
        QVERIFY(Ejecuta("pdftoppm", {"-r", "100", "-gray", "-png", pdf, dir.filePath("p")}));
        for (const QString& f : QDir(dir.path()).entryList({"p-*.png"})) {
            const QImage img = QImage(dir.filePath(f)).convertToFormat(QImage::Format_Grayscale8);
            QVERIFY(!img.isNull());
            const int margen = int(img.height() * 56.7 / 841.9) - 2;
            for (int y = img.height() - margen; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    QVERIFY2(img.constScanLine(y)[x] > 200,
                             qPrintable(QStringLiteral("%1: (%2, %3)").arg(f).arg(x).arg(y)));
        }
    }

    // A barcode-like picture reaches the PDF without loss: not as a JPEG, and the picture taken
    // back out of the PDF is the same, pixel for pixel.
    void imagenSinPerdida()
    {
        QTemporaryDir dir;
        const QImage barras = ImagenBarras(69 + 17 * 10, 20, 2);
        const QString bmp = dir.filePath("barras.bmp");
        QVERIFY(barras.convertToFormat(QImage::Format_Mono).save(bmp, "BMP"));

        DocumentoWord d;
        d.EscribeTexto("Código de barras:\n");
        d.AnadeTabla(1, 1);
        d.FijaAltoFila(1, 1, 120);
        d.EscribeTexto("\v");
        QVERIFY(d.AnadeImagen(bmp, QSizeF(300.75, 30)));
        d.FijaAlineacion(Alineacion::Centro);
        QVERIFY(QFile::remove(bmp));

        const QString pdf = dir.filePath("barras.pdf");
        QString error;
        QVERIFY2(d.Imprime(DestinoImpresion::Pdf(pdf), &error), qPrintable(error));
        const QString lista = Ejecuta("pdfimages", {"-list", pdf}).value_or("");
        QVERIFY2(!lista.contains("jpeg") && !lista.contains("jpx"), qPrintable(lista));
        QVERIFY(Ejecuta("pdfimages", {"-png", pdf, dir.filePath("sacada")}));
        const QStringList sacadas = QDir(dir.path()).entryList({"sacada-*.png"});
        QCOMPARE(sacadas.size(), 1);
        const QImage sacada = QImage(dir.filePath(sacadas[0])).convertToFormat(QImage::Format_Grayscale8);
        QCOMPARE(sacada.size(), barras.size());
        for (int y = 0; y < barras.height(); ++y)
            QVERIFY2(memcmp(sacada.constScanLine(y), barras.constScanLine(y), size_t(barras.width())) == 0,
                     qPrintable(QStringLiteral("fila %1").arg(y)));
    }

    // A table drawn as its model says: as wide as its columns, with no line inside merged cells
    // and the lines between the others. Drawn at one pixel a point: 3 columns of 100 points and
    // 2 rows of 40 from the top left margin (56.7, 56.7).
    void tablaDibujada()
    {
        DocumentoWord d;
        d.AnadeTabla(2, 3);
        for (int c = 1; c <= 3; ++c)
            d.FijaAnchoColumna(1, c, 100);
        d.FijaAltoFila(1, 1, 40);
        d.FijaAltoFila(1, 2, 40);
        d.SeleccionaCelda(1, 1, 1);
        d.MueveDerecha(DocumentoWord::Unidad::Celda, 1, true);
        QVERIFY(d.CombinaCeldas());
        d.EscribeTexto("AB");
        d.SeleccionaCelda(1, 1, 2);
        d.MueveAbajo(1, true);
        QVERIFY(d.CombinaCeldas());
        d.SeleccionaCelda(1, 2, 1);
        d.EscribeTexto("a");
        const ImpresionDocumento impresion(d.Modelo());
        QImage img(596, 842, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        impresion.DibujaPagina(painter, 0);
        painter.end();
        const auto tinta = [&](int x0, int x1, int y0, int y1) {
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    if (qGray(img.pixel(x, y)) < 160) return true;
            return false;
        };
        QVERIFY2(!tinta(153, 160, 64, 90), "línea dentro de la celda combinada a lo ancho");
        QVERIFY2(tinta(153, 160, 106, 130), "falta la línea entre columnas de la segunda fila");
        QVERIFY2(!tinta(262, 350, 92, 104), "línea dentro de la celda combinada a lo alto");
        QVERIFY2(tinta(100, 150, 92, 104), "falta la línea entre filas de la primera columna");
        QVERIFY2(tinta(354, 361, 64, 130), "falta el borde derecho");
        QVERIFY2(!tinta(363, 400, 50, 140), "la tabla es más ancha que sus columnas");
    }

    // A row's height is a minimum: rows whose text wraps to more lines than the minimum holds
    // take the height of their text, no more, and short rows are padded up to it. The printed
    // lists of posts rely on this to fit their rows on a page.
    void altoMinimoDeFilas_data()
    {
        // 8-point lines are some 9.3 points apart.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<double>("alto"); // the rows' minimum, points
        QTest::addColumn<bool>("rellena");
        QTest::newRow("dos líneas, mínimo menor")
            << "Médico de Urgencias de Atención Primaria" << 16.0 << false;
        QTest::newRow("salto de línea, mínimo menor") << "Distrito Sanitario\vAlmería" << 16.0 << false;
        QTest::newRow("una línea, mínimo de tres") << "Médico" << 28.0 << true;
    }
    void altoMinimoDeFilas()
    {
        QFETCH(QString, texto);
        QFETCH(double, alto);
        QFETCH(bool, rellena);
        const auto paginas = [&](bool conMinimo) {
            DocumentoWord d;
            d.FijaTamano(8);
            d.AnadeTabla(1, 2);
            d.FijaAnchoColumna(1, 1, 30);
            d.FijaAnchoColumna(1, 2, 110);
            for (int f = 1; f <= 150; ++f) {
                if (f > 1) d.AnadeFila(1);
                if (conMinimo) d.FijaAltoFila(1, f, alto);
                d.SeleccionaCelda(1, f, 1);
                d.EscribeTexto(QString::number(f));
                d.SeleccionaCelda(1, f, 2);
                d.EscribeTexto(texto);
            }
            return ImpresionDocumento(d.Modelo()).NumeroPaginas();
        };
        const int sinMinimo = paginas(false);
        const int conMinimo = paginas(true);
        QVERIFY2(sinMinimo >= 2, qPrintable(QString::number(sinMinimo)));
        if (rellena)
            QVERIFY2(conMinimo > sinMinimo,
                     qPrintable(QStringLiteral("%1 %2").arg(conMinimo).arg(sinMinimo)));
        else
            QCOMPARE(conMinimo, sinMinimo);
    }

    // A picture right after a table (a list's barcode) is printed on the sheet of the table's last
    // row: when the rows fill the sheet but leave no room for the picture, the last of them goes
    // over with it; when the picture fits, or the rows themselves run over, nothing moves. No row
    // is lost or printed twice either way.
    void imagenConLaUltimaFila_data()
    {
        QTest::addColumn<int>("caso");
        QTest::newRow("todo cabe") << 0;
        QTest::newRow("filas justas para la hoja") << 1;
        QTest::newRow("una fila más que la hoja") << 2;
    }
    void imagenConLaUltimaFila()
    {
        QFETCH(int, caso);
        // `separada`: an empty paragraph between the table and the picture, which then does not
        // close the table and goes where it falls.
        const auto escribe = [](DocumentoWord& d, int filas, bool imagen, bool separada = false) {
            d.AnadeTabla(1, 2);
            for (int f = 1; f <= filas; ++f) {
                if (f > 1) d.AnadeFila(1);
                d.SeleccionaCelda(1, f, 1);
                d.EscribeTexto(QStringLiteral("Fila%1").arg(f));
                d.SeleccionaCelda(1, f, 2);
                d.EscribeTexto("Médico Titular");
            }
            if (!imagen) return;
            d.SeleccionaCelda(1, filas, 1);
            d.Contrae(true);
            d.MueveAbajo();
            if (separada) d.EscribeTexto("\n");
            QVERIFY(d.AnadeImagen(ImagenBarras(60, 20, 2), QSizeF(300, 60)));
        };
        const auto paginas = [&](int filas, bool imagen, bool separada = false) {
            DocumentoWord d;
            escribe(d, filas, imagen, separada);
            return ImpresionDocumento(d.Modelo()).NumeroPaginas();
        };
        // The most rows one sheet holds, and the most that leave room for more than the picture.
        int hoja = 10;
        while (paginas(hoja + 1, false) == 1)
            ++hoja;
        int conImagen = hoja;
        while (conImagen > 2 && paginas(conImagen, true, true) > 1)
            --conImagen;
        QVERIFY(conImagen > 2 && conImagen < hoja);
        const int filas = std::array{conImagen, hoja, hoja + 1}[size_t(caso)];

        DocumentoWord d;
        escribe(d, filas, true);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("pie.pdf");
        QString error;
        QVERIFY2(d.Imprime(DestinoImpresion::Pdf(pdf), &error), qPrintable(error));
        // Where the rows go: all on the first sheet; all but the last; all that fit.
        const int enLaPrimera = caso == 0 ? filas : caso == 2 ? hoja : filas - 1;
        const int hojas = caso == 0 ? 1 : 2;
        QCOMPARE(PaginasPdf(pdf), hojas);
        QString texto;
        for (int pagina = 1; pagina <= hojas; ++pagina)
            texto += TextoPagina(pdf, pagina);
        for (int f = 1; f <= filas; ++f) {
            const QString fila = QStringLiteral("Fila%1 ").arg(f);
            QCOMPARE(texto.count(fila), 1);
            QVERIFY2(TextoPagina(pdf, f <= enLaPrimera ? 1 : 2).contains(fila), qPrintable(fila));
        }
        // The picture, on the last sheet.
        const QString imagenes = Ejecuta("pdfimages", {"-list", pdf}).value_or("");
        QVERIFY2(QRegularExpression(QStringLiteral("\\n\\s*%1\\s+0\\s+image").arg(hojas))
                     .match(imagenes)
                     .hasMatch(),
                 qPrintable(imagenes));
    }

    // Plain lists are laid out and drawn by the engine itself, several times faster than by the
    // text document; their pages must be exactly the text document's. Each case is printed as it
    // is and with its tables' runs split so that the text document lays them out (see
    // PartePorFormato), and every page of both is compared pixel for pixel. `propias`: whether the
    // engine keeps any of the case's tables (a list whose rows come near a page's end goes back to
    // the text document). Lists that about fill a sheet are tried with as many rows as come: the
    // code, then the last row, go over to the next sheet.
    void listasPropiasComoLasDelDocumento_data()
    {
        QTest::addColumn<int>("caso");
        QTest::addColumn<int>("propias"); // 1: some, 0: none, -1: as it comes
        QTest::newRow("listas con su código, una por hoja") << 0 << 1;
        QTest::newRow("filas con alto mínimo, sin bordes") << 1 << 1;
        QTest::newRow("lista que pasa de hoja") << 2 << 0;
        QTest::newRow("celdas vacías, palabra más ancha que su columna, tabulador") << 3 << 1;
        QTest::newRow("código justo encima de una lista, lista al principio de hoja") << 4 << 1;
        for (int filas = 27; filas <= 33; ++filas)
            QTest::newRow(
                qPrintable(QStringLiteral("lista de %1 filas que llena la hoja, y su código").arg(filas)))
                << 100 + filas << -1;
    }
    void listasPropiasComoLasDelDocumento()
    {
        QFETCH(int, caso);
        QFETCH(int, propias);
        Documento doc;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ImagenBarras(60, 12, 3).save(&buffer, "PNG");
        doc.imagenes.push_back({buffer.data(), QStringLiteral("png")});
        const QSizeF codigo(270, 54);
        const auto salto = [&] { doc.cuerpo.emplace_back(ParrafoDe(QStringLiteral("\f"))); };
        const auto titulo = [&](const QString& t) {
            doc.cuerpo.emplace_back(ParrafoDe(t, Formato{true, 10, {}}));
        };
        switch (caso) {
        case 0:
            for (int hoja = 0; hoja < 3; ++hoja) {
                if (hoja > 0) salto();
                titulo(QStringLiteral("PLAZAS VACANTES SOLICITADAS POR ORDEN DE PREFERENCIA"));
                doc.cuerpo.emplace_back(TablaLista(24, 1 + 24 * hoja, true, 0));
                doc.cuerpo.emplace_back(ParrafoImagen(0, codigo));
            }
            break;
        case 1:
            titulo(QStringLiteral("Resultas"));
            doc.cuerpo.emplace_back(TablaLista(12, 1, false, 22));
            titulo(QStringLiteral("Vacantes"));
            doc.cuerpo.emplace_back(TablaLista(9, 13, true, 16));
            break;
        case 2:
            titulo(QStringLiteral("Lista larga"));
            doc.cuerpo.emplace_back(TablaLista(90, 1, true, 0));
            doc.cuerpo.emplace_back(ParrafoImagen(0, codigo));
            break;
        case 3: {
            auto t = TablaLista(6, 1, true, 0);
            t->filas[2].celdas[3].bloques[0].parrafo.tramos.clear();
            t->filas[3].celdas[2].bloques[0].parrafo.tramos[0].texto =
                QStringLiteral("Otorrinolaringológicamente");
            doc.cuerpo.emplace_back(std::move(t));
            auto tabulador = TablaLista(4, 7, true, 0);
            tabulador->filas[1].celdas[2].bloques[0].parrafo.tramos[0].texto =
                QStringLiteral("Médico\tde Familia");
            doc.cuerpo.emplace_back(ParrafoDe({}));
            doc.cuerpo.emplace_back(std::move(tabulador));
            auto vacias = TablaLista(5, 11, true, 0);
            for (Fila& f : vacias->filas)
                f.celdas[6].bloques[0].parrafo.tramos.clear();
            doc.cuerpo.emplace_back(ParrafoDe({}));
            doc.cuerpo.emplace_back(std::move(vacias));
            break;
        }
        case 4:
            titulo(QStringLiteral("Plazas"));
            doc.cuerpo.emplace_back(ParrafoImagen(0, codigo));
            doc.cuerpo.emplace_back(TablaLista(8, 1, true, 0));
            doc.cuerpo.emplace_back(ParrafoImagen(0, codigo));
            salto();
            doc.cuerpo.emplace_back(TablaLista(10, 9, true, 0));
            doc.cuerpo.emplace_back(ParrafoImagen(0, codigo));
            break;
        default:
            // Around the rows a sheet holds: the code, and then the last row, go over to the next.
            titulo(QStringLiteral("PLAZAS VACANTES SOLICITADAS POR ORDEN DE PREFERENCIA"));
            doc.cuerpo.emplace_back(TablaLista(caso - 100, 1, true, 0));
            doc.cuerpo.emplace_back(ParrafoImagen(0, codigo));
            salto();
            titulo(QStringLiteral("PLAZAS VACANTES SOLICITADAS POR ORDEN DE PREFERENCIA"));
            doc.cuerpo.emplace_back(TablaLista(caso - 100, caso - 99, true, 0));
            doc.cuerpo.emplace_back(ParrafoImagen(0, codigo));
            break;
        }
        doc.cuerpo.emplace_back(ParrafoDe({}));

        const Comparacion c = ComparaConElDelDocumento(doc);
        QCOMPARE(c.propiasDelDocumento, 0);
        if (propias >= 0) QCOMPARE(c.propias > 0, propias == 1);
        QVERIFY2(c.diferencia.isEmpty(), qPrintable(c.diferencia));
    }

    // Lists of every shape from a fixed seed: column widths from a sliver to the page, one to four
    // lines in a cell, letters from 5 to 14 points, bold, row heights, borders or none, empty
    // cells, page breaks and pictures between lists. The engine's pages must be the text
    // document's, whichever lays each list out.
    void listasAlAzarComoLasDelDocumento_data()
    {
        QTest::addColumn<quint32>("semilla");
        for (quint32 semilla = 1; semilla <= 20; ++semilla)
            QTest::newRow(qPrintable(QStringLiteral("semilla %1").arg(semilla))) << semilla;
    }
    void listasAlAzarComoLasDelDocumento()
    {
        QFETCH(quint32, semilla);
        QRandomGenerator azar(semilla);
        Documento doc;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ImagenBarras(40, 10, 3).save(&buffer, "PNG");
        doc.imagenes.push_back({buffer.data(), QStringLiteral("png")});
        const QStringList palabras{"Médico",        "de",       "Familia", "E.B.A.P.", "Distrito",
                                   "Sanitario",     "Poniente", "Almería", "Área",     "Hospital",
                                   "Universitario", "Virgen",   "del",     "Rocío",    "Otorrinolaringología",
                                   "(Sevilla)",     "04001",    "Ñ",       "ÁÉÍÓÚ",    "gjpqy"};
        const auto texto = [&] {
            QStringList t;
            const int n = int(azar.bounded(8));
            for (int i = 0; i < n; ++i)
                t << palabras[int(azar.bounded(palabras.size()))];
            return t.join(u' ');
        };
        const int listas = 2 + int(azar.bounded(4));
        for (int l = 0; l < listas; ++l) {
            switch (azar.bounded(4)) {
            case 0:
                doc.cuerpo.emplace_back(ParrafoDe(QStringLiteral("\f")));
                break;
            case 1:
                doc.cuerpo.emplace_back(ParrafoDe(texto(), Formato{true, 9, {}}));
                break;
            case 2:
                doc.cuerpo.emplace_back(
                    ParrafoImagen(0, QSizeF(120 + azar.bounded(200), 20 + azar.bounded(60))));
                break;
            default:
                break;
            }
            auto t = std::make_unique<Tabla>();
            const int columnas = 1 + int(azar.bounded(7));
            double resto = 481;
            for (int c = 0; c < columnas; ++c) {
                const double ancho = c + 1 == columnas ? std::max(8.0, resto) : 8 + azar.bounded(resto / 2);
                t->anchos.push_back(ancho);
                resto = std::max(8.0, resto - ancho);
            }
            t->bordes = azar.bounded(4) != 0;
            const Formato letra{azar.bounded(3) == 0, 5.0 + azar.bounded(10), {}};
            const int filas = 1 + int(azar.bounded(40));
            for (int f = 0; f < filas; ++f) {
                Fila fila;
                if (azar.bounded(3) == 0) {
                    fila.alto = 8 + azar.bounded(40);
                    fila.regla = azar.bounded(2) ? Fila::Regla::Minima : Fila::Regla::Exacta;
                }
                for (int c = 0; c < columnas; ++c) {
                    // (A row's first cell has text, which the copy laid out by the text document
                    // splits.)
                    Celda celda;
                    celda.bloques.emplace_back(
                        ParrafoDe(c == 0            ? QStringLiteral("%1").arg(f + 1, 2, 10, QChar(u'0'))
                                  : azar.bounded(6) ? texto()
                                                    : QString(),
                                  letra, Alineacion(azar.bounded(4))));
                    fila.celdas.push_back(std::move(celda));
                }
                t->filas.push_back(std::move(fila));
            }
            doc.cuerpo.emplace_back(std::move(t));
            if (azar.bounded(2)) doc.cuerpo.emplace_back(ParrafoImagen(0, QSizeF(200, 40)));
        }
        doc.cuerpo.emplace_back(ParrafoDe({}));

        const Comparacion c = ComparaConElDelDocumento(doc);
        QCOMPARE(c.propiasDelDocumento, 0);
        QVERIFY2(c.diferencia.isEmpty(), qPrintable(c.diferencia));
    }

    // Drawing a page by hand: the first page's text lies inside the margins.
    void dibujaPagina()
    {
        DocumentoWord d;
        d.FijaTamano(40);
        d.EscribeTexto("XXXX");
        const ImpresionDocumento impresion(d.Modelo());
        QCOMPARE(impresion.NumeroPaginas(), 1);
        QImage img(596, 842, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        impresion.DibujaPagina(painter, 0);
        painter.end();
        QRect tinta;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) tinta |= QRect(x, y, 1, 1);
        QVERIFY(!tinta.isEmpty());
        QVERIFY2(tinta.left() >= 56 && tinta.top() >= 56 && tinta.bottom() < 56 + 60,
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(tinta.x())
                                .arg(tinta.y())
                                .arg(tinta.width())
                                .arg(tinta.height())));
    }
};

MARBEL_TEST_MAIN(TestImpresionDocumento)
#include "TestImpresionDocumento.moc"
