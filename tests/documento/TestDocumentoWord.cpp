/*
 * Tests the DocumentoWord engine with Qt Test. Each test builds a document through the engine's
 * cursor-style calls: text, form fields, check boxes, bookmarks, tables and pictures. It then
 * saves and reopens the document as a DOCX package, or opens packages written by hand to look like
 * other programs' output. Results are checked through the engine's query methods, or by comparing
 * the text dumps that Describe makes of two models. EscribeDocumentoCompleto and EscribeTablas
 * each build a fixed document, ImagenBarras makes the same picture on every call, and
 * TextoFormulario writes raw field XML. cleanup unsets the version environment variable after
 * every test so that rows of versionDelMotor do not leak into later tests.
 */
#include <QCryptographicHash>
#include <QFile>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <cmath>

#include "DocumentoOoxml.h"
#include "DocumentoWord.h"
#include "PaqueteDocx.h"
#include "TestMain.h"

using marbel::DocumentoWord;
using namespace marbel::documento;
using namespace marbel::pruebas;

namespace {

// The whole model as text: every paragraph, run, field, bookmark, picture (by its pixels) and
// table property, lengths in twentieths of a point (what the file keeps).
QString Describe(const Documento& d)
{
    QString s;
    QTextStream o(&s);
    // Turns points into whole twentieths, so 80.5 becomes 1610 and 35.45 becomes 709; two lengths
    // closer than half a twentieth print the same.
    const auto l = [](double v) { return QString::number(std::lround(v * 20)); };
    // Prints the bold flag, the size and the font. A zero size or an empty font falls back to the
    // document default, so a run that inherits the default and one that names it describe alike.
    const auto f = [&](const Formato& x) {
        return QStringLiteral("{%1 %2 %3}")
            .arg(x.negrita ? "N" : "n")
            .arg(l(x.tamano > 0 ? x.tamano : d.predeterminado.tamano))
            .arg(x.fuente.isEmpty() ? d.predeterminado.fuente : x.fuente);
    };
    // Held in a std::function so that the lambda can call itself for blocks inside cells; n is the
    // nesting depth, and a cell's blocks are indented two levels deeper than its table.
    std::function<void(const std::vector<Bloque>&, int)> bloques = [&](const std::vector<Bloque>& bs, int n) {
        const QString sangria(n * 2, u' ');
        for (const Bloque& b : bs) {
            if (b.EsTabla()) {
                const Tabla& t = *b.tabla;
                o << sangria << "TABLA bordes=" << t.bordes << " anchos=";
                for (double a : t.anchos)
                    o << l(a) << ",";
                o << "\n";
                for (const Fila& fi : t.filas) {
                    o << sangria << " FILA alto=" << l(fi.alto) << " regla=" << int(fi.regla) << "\n";
                    for (const Celda& c : fi.celdas) {
                        o << sangria << "  CELDA columnas=" << c.columnas << " fusion=" << int(c.fusion)
                          << "\n";
                        bloques(c.bloques, n + 2);
                    }
                }
                continue;
            }
            const Parrafo& p = b.parrafo;
            // Alignment and the paragraph mark's format are printed before the runs, so a change
            // made only to the mark still shows up in the comparison.
            o << sangria << "P alin=" << int(p.alineacion) << " marca=" << f(p.formatoMarca) << ":";
            for (const Tramo& t : p.tramos) {
                switch (t.tipo) {
                case Tramo::Tipo::Texto:
                    // The form feed of a page break becomes a visible <FF>;
                    // idaYVueltaDeCadaElemento checks that it appears.
                    o << " T\"" << QString(t.texto).replace('\f', "<FF>") << "\"" << f(t.formato);
                    break;
                case Tramo::Tipo::Campo:
                    o << " F[" << int(t.campo.tipo) << " " << t.campo.nombre << " \"" << t.campo.resultado
                      << "\" " << t.campo.marcada << "]" << f(t.formato);
                    break;
                case Tramo::Tipo::Imagen: {
                    // A picture is identified by its decoded pixels, converted to one format and
                    // hashed. Two encodings of the same pixels therefore compare equal, while any
                    // changed pixel or displayed size does not.
                    const QImage img = QImage::fromData(d.imagenes[size_t(t.imagen)].datos)
                                           .convertToFormat(QImage::Format_ARGB32);
                    const QByteArray pix(reinterpret_cast<const char*>(img.constBits()), img.sizeInBytes());
                    o << " I[" << img.width() << "x" << img.height() << " "
                      << QCryptographicHash::hash(pix, QCryptographicHash::Md5).toHex() << " "
                      << l(t.tamanoImagen.width()) << "x" << l(t.tamanoImagen.height()) << "]";
                    break;
                }
                case Tramo::Tipo::InicioMarcador:
                    // Bookmark start and end are printed with the bookmark's name, in the order
                    // they sit among the runs, so a bookmark that moves across text changes the
                    // dump.
                    o << " <" << t.texto;
                    break;
                case Tramo::Tipo::FinMarcador:
                    o << " >" << t.texto;
                    break;
                }
            }
            o << "\n";
        }
    };
    // The dump opens with the default font and size, then the page size and the margins in left,
    // top, right, bottom order.
    o << "fuente " << d.predeterminado.fuente << " " << l(d.predeterminado.tamano) << "\n";
    o << "pagina " << l(d.pagina.width()) << "x" << l(d.pagina.height()) << " margenes "
      << l(d.margenes.left()) << "," << l(d.margenes.top()) << "," << l(d.margenes.right()) << ","
      << l(d.margenes.bottom()) << "\n";
    bloques(d.cuerpo, 0);
    return s;
}

// A black-and-white picture like a barcode's: modules of 3 pixels, drawn from a fixed seed.
QImage ImagenBarras(int modulosAncho = 40, int modulosAlto = 12)
{
    // Each module is a 3x3 block, so the default 40x12 modules make a 120x36-pixel image.
    QImage img(modulosAncho * 3, modulosAlto * 3, QImage::Format_RGB32);
    // A linear congruential generator with a fixed seed gives the same pattern on every call. This
    // lets tests compare a picture read back against a fresh ImagenBarras() of the same size.
    quint32 semilla = 12345;
    for (int y = 0; y < modulosAlto; ++y)
        for (int x = 0; x < modulosAncho; ++x) {
            semilla = semilla * 1103515245u + 12345u;
            // Bit 16 of each new state picks black or white for one module.
            const QRgb c = (semilla >> 16) & 1 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx)
                    img.setPixel(x * 3 + dx, y * 3 + dy, c);
        }
    return img;
}

// A document with one of everything the engine keeps.
void EscribeDocumentoCompleto(DocumentoWord& d)
{
    // The page and margins carry fractions, such as 35.45 points, which is 709 twentieths, so that
    // a round trip has to keep them to the twentieth.
    d.FijaPagina(QSizeF(595.3, 841.9), QMarginsF(70.9, 42.5, 56.7, 35.45));
    d.FijaFuentePredeterminada("Times New Roman", 11);
    d.FijaNegrita(true);
    d.FijaTamano(14);
    d.FijaAlineacion(Alineacion::Centro);
    // The bold, the size and the alignment set just before this text apply to it; the later calls
    // to FijaNegrita and FijaTamano change only what is typed after them.
    d.EscribeTexto("SOLICITUD DE PARTICIPACIÓN\n");
    d.FijaNegrita(false);
    d.FijaTamano(10);
    d.FijaAlineacion(Alineacion::Izquierda);
    d.EscribeTexto("Primer apellido: ");
    // The result carries &, < and >, which must be escaped in the XML and come back unchanged.
    d.InsertaCampoTexto("PRIMERAPELLIDO", "Peña & Cía <S.A.>");
    d.EscribeTexto("\tNombre: ");
    d.InsertaCampoTexto("NOMBRE");
    d.EscribeTexto("\nDiscapacidad: Sí ");
    // Two check boxes, one checked and one not, so that both values are read back.
    d.InsertaCasilla("DISCAPACIDADSI", true);
    d.EscribeTexto(" No ");
    d.InsertaCasilla("DISCAPACIDADNO", false);
    d.EscribeTexto("\nDNI: ");
    d.InsertaMarcador("DNICAB");
    d.EscribeTexto(" Fecha: ");
    d.EscribeTexto("01/02/2024");
    // A bookmark around text already there.
    QVERIFY(d.Busca("01/02/2024"));
    d.InsertaMarcador("FECHAIMPR");
    d.Contrae(true);
    d.EscribeTexto("\n");
    d.FijaFuente("Courier New");
    d.FijaTamano(9);
    // The \v becomes a line break inside one paragraph, and the \n starts a new paragraph.
    d.EscribeTexto("línea uno\vlínea dos\n");
    d.FijaFuente("Arial");
    d.FijaTamano(10);
    // AnadeTabla returns the new table's number among the top-level tables: 1 here, 0 for the
    // table nested in a cell below, and 2 for the table after the page break.
    QCOMPARE(d.AnadeTabla(3, 4), 1);
    d.FijaAnchoColumna(1, 1, 50);
    d.FijaAnchoColumna(1, 2, 100);
    d.FijaAnchoColumna(1, 3, 150);
    d.FijaAnchoColumna(1, 4, 80.5);
    // The fourth argument sets the row's rule, which Describe prints as regla; row 3 is given no
    // height and reads back as 0.
    d.FijaAltoFila(1, 1, 20, true);
    d.FijaAltoFila(1, 2, 15.25);
    // Every cell gets a text c<row><column>, so later merges can be checked by the joined texts.
    for (int f = 1; f <= 3; ++f)
        for (int c = 1; c <= 4; ++c) {
            d.SeleccionaCelda(1, f, c);
            d.EscribeTexto(QStringLiteral("c%1%2").arg(f).arg(c));
        }
    // The selection is extended three cells to the right to cover all of row 1, which is then made
    // bold.
    d.SeleccionaCelda(1, 1, 1);
    d.MueveDerecha(DocumentoWord::Unidad::Celda, 3, true);
    d.FijaNegrita(true);
    // Merging row 1's cells 2 and 3 leaves that row with three cells, and the merged cell's text
    // is "c12\nc13".
    d.SeleccionaCelda(1, 1, 2);
    d.MueveDerecha(DocumentoWord::Unidad::Celda, 1, true);
    QVERIFY(d.CombinaCeldas());
    // Extending down from cell (2,1) merges a column vertically. Describe shows the first cell
    // with fusion=1 and the one below it with fusion=2; the lower cell's text moves up, giving
    // "c21\nc31".
    d.SeleccionaCelda(1, 2, 1);
    d.MueveAbajo(1, true);
    QVERIFY(d.CombinaCeldas());
    // A table inside a cell.
    d.SeleccionaCelda(1, 3, 2);
    QCOMPARE(d.AnadeTabla(1, 2), 0);
    d.EscribeTexto("n1");
    d.MueveDerecha(DocumentoWord::Unidad::Celda);
    d.EscribeTexto("n2");
    d.SeleccionaCelda(1, 3, 3);
    // The 120x36-pixel picture is shown at 90x27 points. FijaAlineacion after it aligns the
    // paragraph that holds the picture.
    QVERIFY(d.AnadeImagen(ImagenBarras(), QSizeF(90, 27)));
    d.FijaAlineacion(Alineacion::Derecha);
    d.SeleccionaCelda(1, 3, 3);
    // Moving down from the last row leaves the table for the paragraph after it, where the
    // continuation marker is typed.
    d.MueveAbajo();
    d.EscribeTexto("-&C&-\n");
    d.InsertaSaltoPagina();
    d.EscribeTexto("Segunda página\n");
    // After a page break, a table with its borders switched off; Describe prints it as bordes=0.
    QCOMPARE(d.AnadeTabla(1, 2), 2);
    d.FijaBordes(2, false);
    d.FijaAltoFila(2, 1, 30);
    d.EscribeTexto("sin bordes");
    d.IrAlFinal();
    // Given no size, the 60x15-pixel picture is shown at 45x11.25 points, 0.75 points per pixel.
    QVERIFY(d.AnadeImagen(ImagenBarras(20, 5)));
    d.FijaAlineacion(Alineacion::Centro);
}

// An application's tables before printing: a heading; table 1, whose first cell holds a
// placeholder in a bookmark; table 2, of posts, and below it a paragraph in a letter and an
// alignment of its own that starts with `debajo` (with, when `marcadores`, an empty bookmark and
// one around its first word right at its start), and one more line.
void EscribeTablas(DocumentoWord& d, const QString& debajo, bool marcadores)
{
    // The heading, then a 1x2 table whose first cell holds small text wrapped in the CODIGO
    // bookmark. MueveDerecha by one cell reports one cell moved.
    d.EscribeTexto("Solicitud\n");
    QCOMPARE(d.AnadeTabla(1, 2), 1);
    d.FijaTamano(7);
    d.EscribeTexto("código aquí");
    QVERIFY(d.Busca("código aquí"));
    d.InsertaMarcador("CODIGO");
    QCOMPARE(d.MueveDerecha(DocumentoWord::Unidad::Celda), 1);
    d.EscribeTexto("sello");
    d.IrAlFinal();
    d.EscribeTexto("Vacantes\n");
    // Table 2 gets a text p<row><column> in each cell, so imagenesPorTabla can check that a
    // picture placed below it leaves the last row untouched.
    QCOMPARE(d.AnadeTabla(2, 3), 2);
    for (int f = 1; f <= 2; ++f)
        for (int c = 1; c <= 3; ++c) {
            QVERIFY(d.SeleccionaCelda(2, f, c));
            d.EscribeTexto(QStringLiteral("p%1%2").arg(f).arg(c));
        }
    d.IrAlFinal();
    // This paragraph's own alignment, font and size are set before typing, so the paragraph
    // inserted below table 2 must not take them over.
    d.FijaAlineacion(Alineacion::Derecha);
    d.FijaFuente("Courier New");
    d.FijaTamano(9);
    // VACIO is an empty bookmark at the paragraph's very start. PRIMERA wraps the first word, so
    // for "Resultas y más" the search is for "Resultas".
    if (marcadores) d.InsertaMarcador("VACIO");
    d.EscribeTexto(debajo);
    if (marcadores) {
        QVERIFY(d.Busca(debajo.section(' ', 0, 0)));
        d.InsertaMarcador("PRIMERA");
    }
    d.IrAlFinal();
    d.EscribeTexto("\nfin");
}

// Full path of a file inside the temporary directory, which is removed with the QTemporaryDir.
QString Temporal(const QTemporaryDir& dir, const QString& nombre)
{
    return dir.filePath(nombre);
}

QByteArray LeeFichero(const QString& ruta)
{
    QFile f(ruta);
    // Gives an empty array when the file cannot be opened, so a missing file compares unequal to
    // any saved content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool EscribeFichero(const QString& ruta, const QByteArray& bytes)
{
    QFile f(ruta);
    // True only when the file opens for writing and all the bytes are written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Runs LibreOffice headless on its own profile; false (and a reason) when it fails.
bool Soffice(const QStringList& argumentos, const QTemporaryDir& dir, QString* salida = nullptr)
{
    QProcess proceso;
    // Channels are merged so that LibreOffice's error output ends up in salida when the call
    // fails.
    proceso.setProcessChannelMode(QProcess::MergedChannels);
    proceso.start(QStandardPaths::findExecutable("soffice"),
                  QStringList{"-env:UserInstallation=file://" + dir.filePath("perfil"), "--headless"} +
                      argumentos);
    // A run fails when it does not finish within 180 seconds or when its exit code is not zero.
    const bool bien = proceso.waitForFinished(180000) && proceso.exitCode() == 0;
    if (salida) *salida = QString::fromLocal8Bit(proceso.readAll());
    return bien;
}

const QByteArray TextoFormulario(const QByteArray& nombre, const QByteArray& resultado)
{
    // The runs of a FORMTEXT field: begin with its form data and name, the instruction, the
    // separator, the given result runs, then end. Both arguments are pasted as raw bytes, so they
    // must already be valid, escaped XML.
    return "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"" + nombre +
           "\"/><w:enabled/><w:calcOnExit w:val=\"0\"/><w:textInput/></w:ffData></w:fldChar></w:r>"
           "<w:r><w:instrText xml:space=\"preserve\"> FORMTEXT </w:instrText></w:r>"
           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" +
           resultado + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

} // namespace

class TestDocumentoWord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after every test function, so a version set by one row of versionDelMotor is gone
    // before the next row runs.
    void cleanup() { qunsetenv(DocumentoWord::VariableVersion); }

    // Everything the engine holds comes back from the file as it went in, and the file is one a
    // word processor takes: the parts it needs, under the program's name.
    void idaYVueltaDeCadaElemento()
    {
        QTemporaryDir dir;
        DocumentoWord d;
        EscribeDocumentoCompleto(d);
        // The checks on the dump make sure the features compared after the round trip are really
        // in the model, so an equal comparison is not trivial.
        const QString antes = Describe(d.Modelo());
        QVERIFY2(antes.contains("TABLA bordes=0"), qPrintable(antes));
        QVERIFY(antes.contains("CELDA columnas=2"));
        QVERIFY(antes.contains("fusion=1") && antes.contains("fusion=2"));
        QVERIFY(antes.contains("<FF>"));

        QString error;
        // The name ends in .doc, yet the file is written as a DOCX package, which LeeZip then
        // opens.
        const QString ruta = Temporal(dir, "000000000A5____0A.doc");
        QVERIFY2(d.GuardaComo(ruta, &error), qPrintable(error));
        // GuardaComo makes the new path the document's path.
        QCOMPARE(d.Ruta(), ruta);
        DocumentoWord r;
        QVERIFY2(r.AbrePlantilla(ruta, &error), qPrintable(error));
        QCOMPARE(Describe(r.Modelo()), antes);
        // A second round changes nothing either.
        QVERIFY(r.GuardaComo(Temporal(dir, "otra.doc"), &error));
        DocumentoWord r2;
        QVERIFY(r2.AbrePlantilla(Temporal(dir, "otra.doc")));
        QCOMPARE(Describe(r2.Modelo()), antes);

        const QByteArray paquete = LeeFichero(ruta);
        QStringList partes;
        // LeeZip keeps the order of the entries, and the content-types part has to be the first
        // one.
        for (const auto& [nombre, datos] : LeeZip(paquete))
            partes << nombre;
        for (const char* p : {"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                              "word/_rels/document.xml.rels", "word/styles.xml", "word/media/imagen1.png"})
            QVERIFY2(partes.contains(p), p);
        QCOMPARE(partes.first(), QStringLiteral("[Content_Types].xml"));
    }

    // The engine's read-outs over the same document.
    void lecturasDelDocumento()
    {
        // Field and bookmark names are looked up without regard to case, as the lowercase lookups
        // show. A check box's result reads as "1" or "0".
        DocumentoWord d;
        EscribeDocumentoCompleto(d);
        QCOMPARE(d.NombresCampos(),
                 QStringList({"PRIMERAPELLIDO", "NOMBRE", "DISCAPACIDADSI", "DISCAPACIDADNO"}));
        QCOMPARE(d.ResultadoCampo("primerapellido"), QString("Peña & Cía <S.A.>"));
        QCOMPARE(d.ResultadoCampo("NOMBRE"), QString());
        QCOMPARE(d.ResultadoCampo("DISCAPACIDADSI"), QString("1"));
        QCOMPARE(d.ValorCasilla("DISCAPACIDADNO"), false);
        QCOMPARE(d.ValorCasilla("NOMBRE"), std::nullopt);
        QCOMPARE(d.ResultadoCampo("NOEXISTE"), std::nullopt);
        // Setting a missing field fails, so does giving a check box a text result, and so does
        // giving a text field a check box value.
        QVERIFY(!d.FijaResultadoCampo("NOEXISTE", "x"));
        QVERIFY(!d.FijaResultadoCampo("DISCAPACIDADSI", "x"));
        QVERIFY(!d.FijaValorCasilla("NOMBRE", true));
        QCOMPARE(d.NombresMarcadores(), QStringList({"DNICAB", "FECHAIMPR"}));
        QCOMPARE(d.TextoMarcador("DNICAB"), QString());
        QCOMPARE(d.TextoMarcador("fechaimpr"), QString("01/02/2024"));
        // A bookmark that does not exist gives nullopt, while an empty one gives an empty string.
        QCOMPARE(d.TextoMarcador("ORDENSAN"), std::nullopt);
        QCOMPARE(d.NumeroTablas(), 2);
        QCOMPARE(d.NumeroColumnas(1), 4);
        // Row 1 has 3 cells after the horizontal merge, while row 2 keeps all 4.
        QCOMPARE(d.NumeroCeldas(1, 1), 3);
        QCOMPARE(d.NumeroCeldas(1, 2), 4);
        QCOMPARE(d.TextoCelda(1, 1, 2), QString("c12\nc13"));
        QCOMPARE(d.TextoCelda(1, 2, 1), QString("c21\nc31"));
        QCOMPARE(d.TextoCelda(1, 3, 1), QString());
        QCOMPARE(d.TextoCelda(1, 3, 2).value_or("<nada>"), QString("n1\nn2\nc32"));
        QCOMPARE(d.AnchoColumna(1, 4), 80.5);
        QCOMPARE(d.AltoFila(1, 1), 20.0);
        QCOMPARE(d.AltoFila(1, 3), 0.0);
        QVERIFY(d.Bordes(1));
        QVERIFY(!d.Bordes(2));
        // A cell in a table that does not exist gives nullopt rather than an empty string.
        QCOMPARE(d.TextoCelda(3, 1, 1), std::nullopt);
        QCOMPARE(d.NumeroImagenes(), 2);
        QCOMPARE(d.Imagen(1).convertToFormat(QImage::Format_RGB32), ImagenBarras());
        QCOMPARE(d.TamanoImagen(1), QSizeF(90, 27));
        QCOMPARE(d.TamanoImagen(2), QSizeF(45, 11.25)); // 60 x 15 pixels at 96 dpi
        // Texto ends each paragraph with \n and shows a page break as \f; a field contributes its
        // result.
        const QString texto = d.Texto();
        QVERIFY2(
            texto.startsWith("SOLICITUD DE PARTICIPACIÓN\nPrimer apellido: Peña & Cía <S.A.>\tNombre: \n"),
            qPrintable(texto));
        QVERIFY(texto.contains("-&C&-\n\fSegunda página\n"));
    }

    // The template stays as it is; the new document based on it has no path until it is saved
    // as the application's file, which then reads back with the values written.
    void plantillaRellenadaGuardadaYReleida()
    {
        QTemporaryDir dir;
        // The template is written and closed in its own scope, and its bytes are kept to prove
        // later that filling and saving never change it.
        const QString plantilla = Temporal(dir, "PlantillaWXP.dot");
        {
            DocumentoWord t;
            t.EscribeTexto("Consejería de Salud\nDNI: ");
            t.InsertaMarcador("DNICAB");
            t.EscribeTexto("\n");
            t.InsertaMarcador("BORRADOR");
            t.EscribeTexto("\nApellido: ");
            t.InsertaCampoTexto("PRIMERAPELLIDO");
            t.EscribeTexto(" Provincia: ");
            t.InsertaCampoTexto("PROVINCIA");
            t.EscribeTexto(" (");
            t.InsertaCampoTexto("PROVINCIA1");
            t.EscribeTexto(")\nActivo ");
            t.InsertaCasilla("ACTIVO");
            t.EscribeTexto(" Otras ");
            t.InsertaCasilla("OTRAS");
            QVERIFY(t.GuardaComo(plantilla));
        }
        const QByteArray original = LeeFichero(plantilla);

        DocumentoWord d;
        QVERIFY(d.AbrePlantilla(plantilla));
        // A document opened with AbrePlantilla has no path, so a plain Guarda fails and says why.
        QCOMPARE(d.Ruta(), QString());
        QString error;
        QVERIFY(!d.Guarda(&error));
        QVERIFY(!error.isEmpty());
        // Selecting an empty bookmark and typing puts the text inside the bookmark, as the
        // read-back of DNICAB shows.
        QVERIFY(d.SeleccionaMarcador("DNICAB"));
        d.EscribeTexto("12345678Z");
        QVERIFY(d.SeleccionaMarcador("borrador"));
        d.EscribeTexto("BORRADOR");
        QVERIFY(d.FijaResultadoCampo("PRIMERAPELLIDO", "Núñez"));
        QVERIFY(d.FijaResultadoCampo("PROVINCIA", "Sevilla"));
        QVERIFY(d.FijaResultadoCampo("PROVINCIA1", "Sevilla"));
        QVERIFY(d.FijaValorCasilla("ACTIVO", true));
        const QString ruta = Temporal(dir, "12345678ZA5____0A.doc");
        // After GuardaComo the path is set, so the later check box change is written by Guarda to
        // the same file.
        QVERIFY(d.GuardaComo(ruta));
        QVERIFY(d.FijaValorCasilla("OTRAS", true));
        QVERIFY(d.Guarda());
        // Cierra empties the document, leaving it with no fields.
        d.Cierra();
        QCOMPARE(d.NombresCampos(), QStringList());
        QCOMPARE(LeeFichero(plantilla), original);

        DocumentoWord r;
        QVERIFY(r.AbrePlantilla(ruta));
        QCOMPARE(r.ResultadoCampo("PRIMERAPELLIDO"), QString("Núñez"));
        QCOMPARE(r.ResultadoCampo("PROVINCIA1"), QString("Sevilla"));
        QCOMPARE(r.ValorCasilla("ACTIVO"), true);
        QCOMPARE(r.ValorCasilla("OTRAS"), true);
        // The typed text stays inside its bookmark.
        QCOMPARE(r.TextoMarcador("DNICAB"), QString("12345678Z"));
        QCOMPARE(r.TextoMarcador("BORRADOR"), QString("BORRADOR"));
        QVERIFY(r.Texto().startsWith("Consejería de Salud\nDNI: 12345678Z\nBORRADOR\n"));

        DocumentoWord propio;
        // Abre, unlike AbrePlantilla, keeps the file as the document's path.
        QVERIFY(propio.Abre(ruta));
        QCOMPARE(propio.Ruta(), ruta);
    }

    // Another word processor empties a check box's own name when it saves, keeping the bookmark
    // around it: the name is read from that bookmark, and the engine writes one for each field.
    void casillaSinNombreTomaElDeSuMarcador()
    {
        DocumentoWord d;
        d.InsertaCasilla("REDSA", true);
        d.InsertaCasilla("SSOTROS", false);
        d.InsertaCampoTexto("SSCUALOTROS", "x");
        QByteArray paquete;
        // Bytes writes the package to memory. Each of the three fields gets a bookmark of its own
        // name, the first with id 0.
        QVERIFY(d.Bytes(paquete));
        QByteArray xml = ParteZip(paquete, "word/document.xml");
        QVERIFY(xml.contains("<w:bookmarkStart w:id=\"0\" w:name=\"REDSA\"/>"));
        QCOMPARE(xml.count("w:bookmarkStart"), 3);
        // Only the form-data names of the two check boxes are blanked, as another program would
        // leave them; the bookmarks stay.
        xml.replace("<w:name w:val=\"REDSA\"/>", "<w:name w:val=\"\"/>");
        xml.replace("<w:name w:val=\"SSOTROS\"/>", "<w:name w:val=\"\"/>");
        QCOMPARE(xml.count("<w:name w:val=\"\"/>"), 2);

        DocumentoWord r;
        QString error;
        // CambiaParteZip swaps in the edited document part, and the engine has to recover both
        // names from the bookmarks.
        QVERIFY2(r.AbreBytes(CambiaParteZip(paquete, "word/document.xml", xml), &error), qPrintable(error));
        QCOMPARE(r.NombresCampos(), QStringList({"REDSA", "SSOTROS", "SSCUALOTROS"}));
        QCOMPARE(r.ValorCasilla("REDSA"), true);
        QCOMPARE(r.ValorCasilla("SSOTROS"), false);
        // The bookmarks that only carried the names are not bookmarks of the document.
        QCOMPARE(r.NombresMarcadores(), QStringList());
    }

    // Documents written by other programs, made here by hand.
    void documentoDeOtroPrograma_data()
    {
        QTest::addColumn<QByteArray>("paquete");
        QTest::addColumn<QStringList>("campos");
        QTest::addColumn<QStringList>("valores");

        // As Word leaves it: fields inside bookmarks of their names, an empty text field holding
        // five en spaces, a result split into runs, a check box with only its default.
        const QByteArray enEspacios = QString(5, QChar(0x2002)).toUtf8();
        // The result "García" is split across two runs with different formats and must read back
        // as one string; the check box has only a default, which reads as "1".
        QTest::newRow("Word")
            << DocxMinimo(
                   "<w:p><w:r><w:t xml:space=\"preserve\">Apellido: </w:t></w:r><w:bookmarkStart w:id=\"0\" "
                   "w:name=\"PRIMERAPELLIDO\"/>" +
                   TextoFormulario(
                       "PRIMERAPELLIDO",
                       "<w:r><w:t>Gar</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>cía</w:t></w:r>") +
                   "<w:bookmarkEnd w:id=\"0\"/></w:p><w:p>" +
                   TextoFormulario("NOMBRE", "<w:r><w:t>" + enEspacios + "</w:t></w:r>") +
                   "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name "
                   "w:val=\"ACTIVO\"/><w:enabled/><w:checkBox>"
                   "<w:sizeAuto/><w:default "
                   "w:val=\"1\"/></w:checkBox></w:ffData></w:fldChar></w:r><w:r><w:instrText "
                   "xml:space=\"preserve\"> FORMCHECKBOX </w:instrText></w:r><w:r><w:fldChar "
                   "w:fldCharType=\"end\"/></w:r>"
                   "</w:p><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>")
            << QStringList{"PRIMERAPELLIDO", "NOMBRE", "ACTIVO"} << QStringList{"García", "", "1"};

        // As LibreOffice leaves it: check boxes without names, each bookmark inside its field
        // beside LibreOffice's own marks, and a text field's bookmark renamed.
        QTest::newRow("LibreOffice")
            << DocxMinimo(
                   "<w:p><w:r><w:t>Si</w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name "
                   "w:val=\"\"/>"
                   "<w:enabled/><w:calcOnExit "
                   "w:val=\"0\"/><w:checkBox><w:sizeAuto></w:sizeAuto><w:checked/></w:checkBox>"
                   "</w:ffData></w:fldChar></w:r><w:r><w:instrText xml:space=\"preserve\"> FORMCHECKBOX "
                   "</w:instrText></w:r>"
                   "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:bookmarkStart w:id=\"1\" "
                   "w:name=\"DISCAPACIDADSI\"/>"
                   "<w:bookmarkStart w:id=\"2\" w:name=\"__Fieldmark__13_2592003206\"/><w:bookmarkStart "
                   "w:id=\"3\" "
                   "w:name=\"__Fieldmark__13_2592003206\"/><w:bookmarkEnd "
                   "w:id=\"3\"/><w:r><w:rPr></w:rPr></w:r><w:r>"
                   "<w:fldChar w:fldCharType=\"end\"/></w:r><w:bookmarkEnd "
                   "w:id=\"1\"/><w:r><w:t>No</w:t></w:r><w:r>"
                   "<w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name "
                   "w:val=\"\"/><w:enabled/><w:calcOnExit w:val=\"0\"/>"
                   "<w:checkBox><w:sizeAuto></w:sizeAuto></w:checkBox></w:ffData></w:fldChar></"
                   "w:r><w:r><w:instrText "
                   "xml:space=\"preserve\"> FORMCHECKBOX </w:instrText></w:r><w:r><w:fldChar "
                   "w:fldCharType=\"separate\"/>"
                   "</w:r><w:bookmarkStart w:id=\"4\" w:name=\"DISCAPACIDADNO\"/><w:r></w:r><w:r><w:fldChar "
                   "w:fldCharType=\"end\"/></w:r><w:bookmarkEnd w:id=\"4\"/></w:p><w:p><w:r><w:fldChar "
                   "w:fldCharType=\"begin\"><w:ffData><w:name "
                   "w:val=\"SEACOMPAÑAPETICIONSI\"/><w:enabled/><w:textInput>"
                   "</w:textInput></w:ffData></w:fldChar></w:r><w:r><w:instrText xml:space=\"preserve\"> "
                   "FORMTEXT "
                   "</w:instrText></w:r><w:bookmarkStart w:id=\"8\" "
                   "w:name=\"SEACOMPAÑAPETICIONSI_Copy_1\"/><w:r><w:fldChar "
                   "w:fldCharType=\"separate\"/></w:r><w:r><w:t>x y</w:t></w:r><w:r><w:fldChar "
                   "w:fldCharType=\"end\"/></w:r>"
                   "<w:bookmarkEnd w:id=\"8\"/></w:p>")
            << QStringList{"DISCAPACIDADSI", "DISCAPACIDADNO", "SEACOMPAÑAPETICIONSI"}
            << QStringList{"1", "0", "x y"};

        // Another prefix for the main namespace, a field inside a table and a content control,
        // a line break in a result and a field of another kind (its result is plain text).
        QTest::newRow("otro prefijo")
            << DocxMinimo("<ns0:tbl><ns0:tr><ns0:tc><ns0:p><ns0:sdt><ns0:sdtContent><ns0:r><ns0:fldChar "
                          "ns0:fldCharType=\"begin\">"
                          "<ns0:ffData><ns0:name "
                          "ns0:val=\"DOMICILIO\"/><ns0:textInput/></ns0:ffData></ns0:fldChar></ns0:r>"
                          "<ns0:r><ns0:instrText> FORMTEXT </ns0:instrText></ns0:r><ns0:r><ns0:fldChar "
                          "ns0:fldCharType=\"separate\"/></ns0:r><ns0:r><ns0:t>C/ Real, "
                          "1</ns0:t><ns0:br/><ns0:t>Bajo</ns0:t>"
                          "</ns0:r><ns0:r><ns0:fldChar "
                          "ns0:fldCharType=\"end\"/></ns0:r></ns0:sdtContent></ns0:sdt></ns0:p>"
                          "</ns0:tc></ns0:tr></ns0:tbl><ns0:p><ns0:r><ns0:fldChar "
                          "ns0:fldCharType=\"begin\"/></ns0:r><ns0:r>"
                          "<ns0:instrText> PAGE </ns0:instrText></ns0:r><ns0:r><ns0:fldChar "
                          "ns0:fldCharType=\"separate\"/>"
                          "</ns0:r><ns0:r><ns0:t>7</ns0:t></ns0:r><ns0:r><ns0:fldChar "
                          "ns0:fldCharType=\"end\"/></ns0:r></ns0:p>",
                          "ns0")
            << QStringList{"DOMICILIO"} << QStringList{"C/ Real, 1\nBajo"};
    }
    void documentoDeOtroPrograma()
    {
        // Each row's package is written to disk so that AbrePlantilla reads it from a file, as the
        // application does. The same names and values must come back again after this engine saves
        // it.
        QFETCH(QByteArray, paquete);
        QFETCH(QStringList, campos);
        QFETCH(QStringList, valores);
        QTemporaryDir dir;
        const QString ruta = Temporal(dir, "otro.doc");
        QVERIFY(EscribeFichero(ruta, paquete));
        DocumentoWord d;
        QString error;
        QVERIFY2(d.AbrePlantilla(ruta, &error), qPrintable(error));
        QCOMPARE(d.NombresCampos(), campos);
        for (qsizetype i = 0; i < campos.size(); ++i)
            QCOMPARE(d.ResultadoCampo(campos[i]), valores[i]);
        // Saved again by this engine, it keeps them.
        QVERIFY(d.GuardaComo(ruta));
        DocumentoWord r;
        QVERIFY(r.AbrePlantilla(ruta));
        QCOMPARE(r.NombresCampos(), campos);
        for (qsizetype i = 0; i < campos.size(); ++i)
            QCOMPARE(r.ResultadoCampo(campos[i]), valores[i]);
    }

    void otrosDocumentos()
    {
        // The document is given text before AbreBytes, to show that opening replaces what was
        // there.
        DocumentoWord d;
        d.IrAlFinal();
        d.EscribeTexto("algo");
        QByteArray paquete =
            DocxMinimo("<w:p><w:r><w:t>a</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>");
        // A body that ends with a table gains the paragraph a word processor puts after it.
        QVERIFY(d.AbreBytes(paquete));
        // The body is paragraph, table and an added empty paragraph; the table's width comes back
        // greater than zero even though the XML gave none.
        QCOMPARE(d.Modelo().cuerpo.size(), size_t(3));
        QVERIFY(!d.Modelo().cuerpo.back().EsTabla());
        QCOMPARE(d.NumeroColumnas(1), 1);
        QVERIFY(d.AnchoColumna(1, 1) > 0);

        QTemporaryDir dir;
        QString error;
        // After the failed open, the document's text is a single empty paragraph, and the error
        // names the file.
        QVERIFY(!d.AbrePlantilla(Temporal(dir, "no-existe.dot"), &error));
        QVERIFY(error.contains("no-existe.dot"));
        QCOMPARE(d.Texto(), QString("\n"));
        // A plain-text file, a zip without a document part and malformed XML all fail to open; the
        // last error mentions XML.
        QVERIFY(EscribeFichero(Temporal(dir, "texto.doc"), "esto no es un documento"));
        QVERIFY(!d.AbrePlantilla(Temporal(dir, "texto.doc"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!d.AbreBytes(ComponeZip({{"a.txt", "x"}}), &error));
        QVERIFY(!d.AbreBytes(DocxMinimo("<w:p>"), &error));
        QVERIFY(error.contains("XML"));

        // A failed save says why and leaves the document's path as it was.
        QVERIFY(!d.GuardaComo(Temporal(dir, "no-existe/x.doc"), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(d.Ruta(), QString());
    }

    // A value typed by a user may hold anything: characters XML cannot hold are left out and the
    // file stays readable; XML's own characters are escaped.
    void valoresQueElXmlNoAdmite()
    {
        DocumentoWord d;
        d.InsertaCampoTexto("CUALOTRAS");
        // The literal is split after \x01 because in "\x01b" the escape would swallow the b as a
        // hex digit. \x01 and \x02 are dropped, and \r\n reads back as \n.
        QVERIFY(d.FijaResultadoCampo("CUALOTRAS", QStringLiteral("a\x01"
                                                                 "b & <c> \"d\"\r\ne")));
        d.EscribeTexto(QStringLiteral("\x02texto & más"));
        QByteArray paquete;
        QVERIFY(d.Bytes(paquete));
        DocumentoWord r;
        QVERIFY(r.AbreBytes(paquete));
        QCOMPARE(r.ResultadoCampo("CUALOTRAS"), QString("ab & <c> \"d\"\ne"));
        QVERIFY(r.Texto().endsWith("texto & más\n"));
    }

    // Markers found and replaced, also split over runs of different formats, and the continuation
    // of a full table at its marker: line break before it, up, page break, new table.
    void marcadoresBuscadosYReemplazados()
    {
        DocumentoWord d;
        // A 1x2 table, then a paragraph holding the marker -&C&- with its C typed in bold, so that
        // one marker spans three runs. A second -&C&- comes later.
        d.EscribeTexto("Cursos\n");
        d.AnadeTabla(1, 2);
        d.EscribeTexto("curso 1");
        d.IrAlFinal();
        d.EscribeTexto("-&");
        d.FijaNegrita(true);
        d.EscribeTexto("C");
        d.FijaNegrita(false);
        d.EscribeTexto("&-\nDocumentos -&D&- y -&C&-");

        d.IrAlFinal();
        // The search starts at the end of the document and wraps round to the first match.
        QVERIFY(d.Busca("-&C&-")); // goes round to the first one
        QCOMPARE(d.TextoSeleccion(), QString("-&C&-"));
        // The line break goes before the marker. MueveArriba then steps into the empty paragraph
        // created, where the page break and table 2 are placed.
        d.Contrae();
        d.EscribeTexto("\n");
        QCOMPARE(d.MueveArriba(), 1);
        d.InsertaSaltoPagina();
        QCOMPARE(d.AnadeTabla(1, 2), 2);
        d.EscribeTexto("Curso");
        // TablaSeleccion gives the table number of the selection, or 0 outside every table.
        QCOMPARE(d.TablaSeleccion(), 2);
        QVERIFY(d.Texto().startsWith("Cursos\ncurso 1\n\n\f\nCurso\n\n\n-&C&-\nDocumentos"));
        QVERIFY(d.Busca("-&C&-"));
        QCOMPARE(d.TablaSeleccion(), 0);
        // Repeated searches keep wrapping among the matches. A failed search leaves the last
        // selection as it was.
        QVERIFY(d.Busca("-&C&-"));
        QVERIFY(d.Busca("-&C&-"));
        QVERIFY(!d.Busca("-&V&-"));
        QCOMPARE(d.TextoSeleccion(), QString("-&C&-"));

        // ReemplazaTodo returns the number of replacements. An empty replacement removes the
        // marker, and a replacement that contains the searched text is applied once per match
        // without being searched again.
        QCOMPARE(d.ReemplazaTodo("-&C&-", ""), 2);
        QCOMPARE(d.ReemplazaTodo("-&D&-", ""), 1);
        QCOMPARE(d.ReemplazaTodo("-&R&-", ""), 0);
        QVERIFY(!d.Texto().contains("-&"));
        QVERIFY(d.Texto().endsWith("Documentos  y \n"));
        QCOMPARE(d.ReemplazaTodo("Documentos", "Documentos &"), 1);
        QVERIFY(d.Texto().endsWith("Documentos &  y \n"));
    }

    // The newer continuation: from the last row, down out of the table, a page break there and a
    // new table, which comes before whatever followed the old one.
    void continuacionBajoLaTabla()
    {
        DocumentoWord d;
        // The table takes the first paragraph's place, "Orden" goes in its first cell, and
        // "Resultas" follows it.
        d.AnadeTabla(2, 3);
        d.EscribeTexto("Orden");
        d.IrAlFinal();
        d.EscribeTexto("Resultas");
        QVERIFY(d.SeleccionaCelda(1, 2, 2));
        // Moving down from the last row leaves the table, reporting one step and putting the
        // selection outside every table.
        QCOMPARE(d.MueveAbajo(), 1);
        QCOMPARE(d.TablaSeleccion(), 0);
        d.InsertaSaltoPagina();
        QCOMPARE(d.AnadeTabla(1, 3), 2);
        for (int c = 1; c <= 3; ++c) {
            QVERIFY(d.SeleccionaCelda(2, 1, c));
            d.EscribeTexto(QStringLiteral("h%1").arg(c));
        }
        // Bold is set with the whole of table 2 selected, and AnadeFila copies a row, bold
        // included.
        QVERIFY(d.SeleccionaTabla(2));
        d.FijaNegrita(true);
        QVERIFY(d.AnadeFila(2));
        QCOMPARE(d.NumeroFilas(2), 2);
        QVERIFY(d.SeleccionaCelda(2, 2, 1));
        d.EscribeTexto("fila nueva");
        // The new row is typed in bold, like the row it copies.
        const Tabla& t = *d.Modelo().cuerpo[2].tabla;
        QVERIFY(t.filas[1].celdas[0].bloques[0].parrafo.tramos[0].formato.negrita);
        QCOMPARE(d.Texto(), QString("Orden\n\n\n\n\n\n\f\nh1\nh2\nh3\nfila nueva\n\n\nResultas\n"));

        // Moving by cells goes along the row and on to the next; up and down keep the column.
        QVERIFY(d.SeleccionaCelda(1, 1, 2));
        // Two cells right from (1,1,2) runs past the end of row 1 and lands on (2,1).
        QCOMPARE(d.MueveDerecha(DocumentoWord::Unidad::Celda, 2), 2);
        d.EscribeTexto("x");
        QCOMPARE(d.TextoCelda(1, 2, 1), QString("x"));
        // Moving up keeps the column, so the text goes at the start of (1,1,1) and the cell reads
        // "yOrden".
        QCOMPARE(d.MueveArriba(), 1);
        d.EscribeTexto("y");
        QCOMPARE(d.TextoCelda(1, 1, 1), QString("yOrden"));
        QVERIFY(d.SeleccionaCelda(1, 2, 3));
        // From the table's last cell there is no cell to move to, so the call reports 0 steps.
        QCOMPARE(d.MueveDerecha(DocumentoWord::Unidad::Celda, 5), 0);
        d.IrAlInicio();
        QCOMPARE(d.MueveArriba(), 0);
        // Three characters into "yOrden" lands after "yOr". Extending by four selects only the
        // three left, "den", because the move stops at the end of the cell.
        QCOMPARE(d.MueveDerecha(DocumentoWord::Unidad::Caracter, 3), 3);
        QCOMPARE(d.MueveDerecha(DocumentoWord::Unidad::Caracter, 4, true), 3);
        QCOMPARE(d.TextoSeleccion(), QString("den"));
        // Past the end of a cell's text, by characters, is the next cell of the row.
        QCOMPARE(d.MueveDerecha(DocumentoWord::Unidad::Caracter, 2), 2);
        d.EscribeTexto("z");
        QCOMPARE(d.TextoCelda(1, 1, 2), QString("z"));
        QVERIFY(!d.SeleccionaCelda(1, 3, 1));
        // Row 3 of a two-row table and a table 3 do not exist. With the selection in a single
        // cell, CombinaCeldas fails.
        QVERIFY(!d.SeleccionaCelda(3, 1, 1));
        QVERIFY(!d.CombinaCeldas());
    }

    // A block of cells merged across and down keeps its texts; the merged table survives a save
    // with its grid widths.
    void celdasCombinadasYAnchos()
    {
        DocumentoWord d;
        d.AnadeTabla(3, 3);
        for (int f = 1; f <= 3; ++f)
            for (int c = 1; c <= 3; ++c) {
                d.SeleccionaCelda(1, f, c);
                // The middle cell is left empty; each other cell holds its row and column.
                if (!(f == 2 && c == 2)) d.EscribeTexto(QStringLiteral("%1%2").arg(f).arg(c));
            }
        d.FijaAnchoColumna(1, 1, 40);
        d.FijaAnchoColumna(1, 2, 200);
        d.FijaAnchoColumna(1, 3, 60);
        // The selection covers cells (1,2) to (2,3), a 2x2 block. After the merge, typing leaves
        // the merged cell holding only the typed text.
        QVERIFY(d.SeleccionaCelda(1, 1, 2));
        d.MueveDerecha(DocumentoWord::Unidad::Celda, 1, true);
        d.MueveAbajo(1, true);
        QVERIFY(d.CombinaCeldas());
        d.EscribeTexto("PUESTO DE TRABAJO");
        QByteArray paquete;
        QVERIFY(d.Bytes(paquete));
        DocumentoWord r;
        QVERIFY(r.AbreBytes(paquete));
        // Rows 1 and 2 each lose one cell to the merge, while row 3 keeps all three.
        QCOMPARE(r.NumeroCeldas(1, 1), 2);
        QCOMPARE(r.NumeroCeldas(1, 2), 2);
        QCOMPARE(r.NumeroCeldas(1, 3), 3);
        QCOMPARE(r.TextoCelda(1, 1, 2), QString("PUESTO DE TRABAJO"));
        QCOMPARE(r.TextoCelda(1, 2, 1), QString("21"));
        QCOMPARE(r.TextoCelda(1, 3, 2), QString("32"));
        QCOMPARE(r.AnchoColumna(1, 2), 200.0);
        // The covered cell of row 2 reads back spanning two columns and marked as a continuation
        // of the merge above.
        const Fila& f2 = r.Modelo().cuerpo[0].tabla->filas[1];
        QCOMPARE(f2.celdas[1].columnas, 2);
        QCOMPARE(int(f2.celdas[1].fusion), int(Celda::Fusion::Continua));
        const QByteArray xml = ParteZip(paquete, "word/document.xml");
        // The merge is written as a span of 2 with a vertical restart; 200 points becomes a grid
        // column of 4000 twentieths.
        QVERIFY(xml.contains("<w:gridSpan w:val=\"2\"/><w:vMerge w:val=\"restart\"/>"));
        QVERIFY(xml.contains("<w:gridCol w:w=\"4000\"/>"));
    }

    // Pictures placed by table make the document that printing made by steering the selection:
    // over table 1's first cell a line break typed, the picture after it, centred; below table 2,
    // from its last row's first cell collapsed, down, a line break typed, up, the picture, centred.
    // The selection stays on what it was on.
    void imagenesPorTabla_data()
    {
        // Each row varies what starts the paragraph below table 2. The picture placed below the
        // table must not take on that paragraph's alignment, font or bookmarks, whichever way it
        // is placed.
        QTest::addColumn<QString>("debajo");
        QTest::addColumn<bool>("marcadores");
        QTest::newRow("marca de continuación") << "-&V&-" << false;
        QTest::newRow("salto de página de una continuación") << "\f" << false;
        QTest::newRow("párrafo vacío") << "" << false;
        QTest::newRow("marcadores al inicio del párrafo") << "Resultas y más" << true;
    }
    void imagenesPorTabla()
    {
        QFETCH(QString, debajo);
        QFETCH(bool, marcadores);
        // The first picture is 120x36 pixels and the second 60x15.
        const QImage primera = ImagenBarras(40, 12), plazas = ImagenBarras(20, 5);
        const QSizeF tamanoPrimera(300, 130), tamanoPlazas(300, 58.5);

        // antes builds the expected result by steering the selection step by step, as printing
        // once did.
        DocumentoWord antes;
        EscribeTablas(antes, debajo, marcadores);
        QVERIFY(antes.SeleccionaCelda(1, 1, 1));
        antes.EscribeTexto("\v");
        QVERIFY(antes.AnadeImagen(primera, tamanoPrimera));
        antes.FijaAlineacion(Alineacion::Centro);
        QVERIFY(antes.SeleccionaCelda(2, antes.NumeroFilas(2), 1));
        antes.Contrae(true);
        QCOMPARE(antes.MueveAbajo(), 1);
        antes.EscribeTexto("\n");
        QCOMPARE(antes.MueveArriba(), 1);
        QVERIFY(antes.AnadeImagen(plazas, tamanoPlazas));
        antes.FijaAlineacion(Alineacion::Centro);

        DocumentoWord d;
        EscribeTablas(d, debajo, marcadores);
        // The selection is put on "fin" first, so the direct placements below can be shown not to
        // move it.
        QVERIFY(d.Busca("fin"));
        // The same result comes from the direct calls, which work by table, row and column instead
        // of through the selection.
        QVERIFY(d.FijaTextoCelda(1, 1, 1, "\v"));
        QVERIFY(d.InsertaImagenEnCelda(1, 1, 1, primera, tamanoPrimera));
        QVERIFY(d.FijaAlineacionCelda(1, 1, 1, Alineacion::Centro));
        QVERIFY(d.InsertaImagenTrasTabla(2, plazas, tamanoPlazas, Alineacion::Centro));

        // Describe compares the models, and the loop compares the stored picture bytes themselves,
        // which a pixel hash would not catch.
        QCOMPARE(Describe(d.Modelo()), Describe(antes.Modelo()));
        QCOMPARE(d.Modelo().imagenes.size(), size_t(2));
        for (size_t i = 0; i < 2; ++i)
            QCOMPARE(d.Modelo().imagenes[i].datos, antes.Modelo().imagenes[i].datos);
        QCOMPARE(d.NumeroImagenes(), 2);
        QCOMPARE(d.TamanoImagen(2), tamanoPlazas);
        // The selection was not moved: typing replaces what it held.
        QCOMPARE(d.TextoSeleccion(), QString("fin"));
        d.EscribeTexto("FIN");
        QVERIFY(d.Texto().endsWith("\nFIN\n"));
        QCOMPARE(d.TextoCelda(1, 1, 1), QString("\v"));
        QCOMPARE(d.TextoCelda(2, 2, 3), QString("p23"));
        QCOMPARE(d.NumeroTablas(), 2);
    }

    // What a table, a cell or a picture that is not there gives: false, and the document and the
    // selection as they were. A cell typed over with the selection inside leaves it after the
    // text; a picture after a table that another table follows gets a paragraph between them.
    void imagenesYCeldasQueNoEstan()
    {
        DocumentoWord d;
        // The calls that must fail are given a missing table, column, row, or a null picture. The
        // model dump, the picture list and the selection are all compared afterwards to show
        // nothing changed.
        EscribeTablas(d, "-&V&-", false);
        QVERIFY(d.Busca("sello"));
        const QString modelo = Describe(d.Modelo());
        const QImage imagen = ImagenBarras();
        QVERIFY(!d.InsertaImagenTrasTabla(3, imagen, {}, Alineacion::Centro));
        QVERIFY(!d.InsertaImagenTrasTabla(0, imagen, {}, Alineacion::Centro));
        QVERIFY(!d.InsertaImagenTrasTabla(1, QImage(), {}, Alineacion::Centro));
        QVERIFY(!d.InsertaImagenEnCelda(1, 1, 3, imagen));
        QVERIFY(!d.InsertaImagenEnCelda(2, 3, 1, imagen));
        QVERIFY(!d.InsertaImagenEnCelda(1, 1, 1, QImage()));
        QVERIFY(!d.FijaTextoCelda(3, 1, 1, "x"));
        QVERIFY(!d.FijaTextoCelda(1, 0, 1, "x"));
        QVERIFY(!d.FijaAlineacionCelda(2, 1, 4, Alineacion::Centro));
        QCOMPARE(Describe(d.Modelo()), modelo);
        QVERIFY(d.Modelo().imagenes.empty());
        QCOMPARE(d.TextoSeleccion(), QString("sello"));

        // The selection inside the cell typed over: after the new text, in the cell.
        QVERIFY(d.SeleccionaMarcador("CODIGO"));
        QVERIFY(d.FijaTextoCelda(1, 1, 1, "uno\ndos"));
        d.EscribeTexto("!");
        QCOMPARE(d.TextoCelda(1, 1, 1), QString("uno\ndos!"));
        QCOMPARE(d.TablaSeleccion(), 1);
        // Without a size a picture in memory is as big as at 96 dpi.
        QVERIFY(d.InsertaImagenEnCelda(1, 1, 2, imagen));
        QCOMPARE(d.TamanoImagen(1), QSizeF(imagen.width() * 0.75, imagen.height() * 0.75));
        QCOMPARE(d.TextoCelda(1, 1, 2), QString("sello"));

        DocumentoWord juntas;
        // The second table is added with no paragraph between it and the first, so cuerpo[1] is a
        // table.
        QCOMPARE(juntas.AnadeTabla(1, 1), 1);
        juntas.IrAlFinal();
        QCOMPARE(juntas.AnadeTabla(1, 1), 2);
        QVERIFY(juntas.Modelo().cuerpo[1].EsTabla());
        QVERIFY(juntas.SeleccionaCelda(2, 1, 1));
        // Placing a picture after table 1 creates a paragraph between the two tables, holding only
        // the picture with its own alignment.
        QVERIFY(juntas.InsertaImagenTrasTabla(1, imagen, QSizeF(90, 27), Alineacion::Derecha));
        QCOMPARE(juntas.NumeroTablas(), 2);
        const Bloque& entre = juntas.Modelo().cuerpo[1];
        QVERIFY(!entre.EsTabla());
        QCOMPARE(int(entre.parrafo.alineacion), int(Alineacion::Derecha));
        QCOMPARE(entre.parrafo.tramos.size(), size_t(1));
        QCOMPARE(int(entre.parrafo.tramos[0].tipo), int(Tramo::Tipo::Imagen));
        // The selection, in the second table, is still there.
        juntas.EscribeTexto("en la 2");
        QCOMPARE(juntas.TextoCelda(2, 1, 1), QString("en la 2"));
    }

    void versionDelMotor_data()
    {
        QTest::addColumn<QByteArray>("valor");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("texto");
        // With the variable unset, and when its value is not a number, the version is 16 and reads
        // as "16.0". A value that is read is given back as it was written, so "11" stays "11".
        QTest::newRow("sin fijar") << QByteArray() << 16 << "16.0";
        QTest::newRow("variante antigua") << QByteArray("8.0") << 8 << "8.0";
        QTest::newRow("variante nueva") << QByteArray("9.0") << 9 << "9.0";
        QTest::newRow("solo el número") << QByteArray("11") << 11 << "11";
        QTest::newRow("no es un número") << QByteArray("Word") << 16 << "16.0";
    }
    void versionDelMotor()
    {
        QFETCH(QByteArray, valor);
        QFETCH(int, version);
        QFETCH(QString, texto);
        // A null array marks the row that leaves the variable unset; cleanup removes whatever a
        // row set.
        if (!valor.isNull()) qputenv(DocumentoWord::VariableVersion, valor);
        QCOMPARE(marbel::ObtenVersionWord(), version);
        QCOMPARE(DocumentoWord::Version(), texto);
    }

    // A word processor opens the saved application and shows the values: LibreOffice converts it
    // to PDF, and after saving it again as its own DOCX the engine still reads every field.
    void otroProcesadorLoAbre()
    {
        // Needs LibreOffice and pdftotext on the path, and is skipped otherwise.
        if (QStandardPaths::findExecutable("soffice").isEmpty() ||
            QStandardPaths::findExecutable("pdftotext").isEmpty())
            QSKIP("LibreOffice (soffice) o pdftotext no están instalados");
        QTemporaryDir dir;
        DocumentoWord d;
        EscribeDocumentoCompleto(d);
        // A value filled in after building and two more check boxes, so the read-back covers
        // values changed after creation.
        QVERIFY(d.FijaResultadoCampo("NOMBRE", "Ramón"));
        d.IrAlFinal();
        d.EscribeTexto("\nReingreso: ");
        d.InsertaCasilla("REINGRESOSI", false);
        d.InsertaCasilla("REINGRESONO", true);
        const QString ruta = Temporal(dir, "000000000A5____0A.doc");
        QVERIFY(d.GuardaComo(ruta));

        QString salida;
        // The PDF is written to the temporary directory under the same base name; pdftotext
        // -layout then prints its text to standard output.
        QVERIFY2(Soffice({"--convert-to", "pdf", "--outdir", dir.path(), ruta}, dir, &salida),
                 qPrintable(salida));
        QProcess texto;
        texto.start("pdftotext", {"-layout", Temporal(dir, "000000000A5____0A.pdf"), "-"});
        QVERIFY(texto.waitForFinished(60000));
        const QString pdf = QString::fromUtf8(texto.readAllStandardOutput());
        for (const char* valor :
             {"Peña & Cía <S.A.>", "Ramón", "SOLICITUD DE PARTICIPACIÓN", "c12", "Segunda página"})
            QVERIFY2(pdf.contains(QString::fromUtf8(valor)), valor);

        QDir().mkpath(Temporal(dir, "lo"));
        // LibreOffice saves the document again as DOCX under lo/, with the .docx extension. Every
        // field value, check box state and merged cell text must survive that rewrite.
        QVERIFY2(Soffice({"--convert-to", "docx:MS Word 2007 XML", "--outdir", Temporal(dir, "lo"), ruta},
                         dir, &salida),
                 qPrintable(salida));
        DocumentoWord r;
        QString error;
        QVERIFY2(r.AbrePlantilla(Temporal(dir, "lo/000000000A5____0A.docx"), &error), qPrintable(error));
        QCOMPARE(r.ResultadoCampo("PRIMERAPELLIDO"), QString("Peña & Cía <S.A.>"));
        QCOMPARE(r.ResultadoCampo("NOMBRE"), QString("Ramón"));
        QCOMPARE(r.ValorCasilla("DISCAPACIDADSI"), true);
        QCOMPARE(r.ValorCasilla("DISCAPACIDADNO"), false);
        QCOMPARE(r.ValorCasilla("REINGRESOSI"), false);
        QCOMPARE(r.ValorCasilla("REINGRESONO"), true);
        QCOMPARE(r.NumeroTablas(), 2);
        QCOMPARE(r.TextoCelda(1, 1, 2), QString("c12\nc13"));
    }
};

MARBEL_TEST_MAIN(TestDocumentoWord)
#include "TestDocumentoWord.moc"
