// Documents made to hurt the reader: nested beyond reason, ZIP parts that lie about their sizes or
// inflate without end, small numbers in the XML that would make the model or the layout huge,
// bytes that are not what they claim. Each must fail with a message, without a crash and within a
// bounded amount of memory; real documents, large ones included, must still open.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QObject>
#include <QRegularExpression>
#include <QTest>
#include <sys/resource.h>

#include "DocumentoOoxml.h"
#include "DocumentoWord.h"
#include "Fallo.h"
#include "ImpresionDocumento.h"
#include "PaqueteDocx.h"
#include "TestMain.h"
#include "XmlDocumento.h"

using marbel::DocumentoOoxml;
using marbel::DocumentoWord;
using marbel::XmlDocumento;
using namespace marbel::documento;
using namespace marbel::pruebas;

namespace {

// What reading one hostile document may take beyond what the process held before.
constexpr qint64 MemoriaMaximaMB = 300;

QByteArray Repite(const QByteArray& trozo, qsizetype veces)
{
    QByteArray r;
    r.reserve(trozo.size() * veces);
    for (qsizetype i = 0; i < veces; ++i)
        r += trozo;
    return r;
}

// `veces` openings, the innermost content, and as many closings.
QByteArray Anidado(const QByteArray& abre, const QByteArray& cierra, int veces, const QByteArray& dentro)
{
    return Repite(abre, veces) + dentro + Repite(cierra, veces);
}

// The same nesting with an id of its own at each level, so that it compresses as real XML does
// and what stops it is its depth.
QByteArray AnidadoDistinto(const char* abre, const QByteArray& cierra, int veces, const QByteArray& dentro)
{
    QByteArray r;
    for (int i = 0; i < veces; ++i)
        r += QByteArray(abre).replace("%1", QByteArray::number(i * 7919 % 100003));
    return r + dentro + Repite(cierra, veces);
}

// Letters that deflate some two hundred times, short of a bomb: a block of 512 pseudo-random
// letters, over and over. Byte `i` of the stream, so a generated part can be made piece by piece.
char LetraRepetida(quint64 i)
{
    quint64 x = (i % 512 + 1) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    return char('a' + x % 26);
}

ParteGenerada Relleno(const QString& nombre, quint64 tamano)
{
    return {nombre, tamano, [](zip_uint64_t desde, char* destino, size_t largo) {
                for (size_t k = 0; k < largo; ++k)
                    destino[k] = LetraRepetida(desde + k);
            }};
}

// A main document of `tamano` bytes whose body is blanks: about a thousand times smaller packed.
QByteArray BombaDesinflado(quint64 tamano)
{
    const QByteArray inicio = InicioDocumento(), fin = FinDocumento();
    ParteGenerada documento{"word/document.xml", tamano,
                            [=](zip_uint64_t desde, char* destino, size_t largo) {
                                for (size_t k = 0; k < largo; ++k) {
                                    const quint64 i = desde + k;
                                    destino[k] = i < quint64(inicio.size()) ? inicio[qsizetype(i)]
                                                 : i >= tamano - quint64(fin.size())
                                                     ? fin[qsizetype(i - (tamano - quint64(fin.size())))]
                                                     : ' ';
                                }
                            }};
    return ComponeZipGenerado(PartesFijasDocx(), {documento});
}

// A package whose main part says in its headers it is `declarado` bytes long.
QByteArray ConTamanoDeclarado(const QByteArray& cuerpo, quint64 declarado)
{
    std::vector<EntradaCruda> entradas;
    for (const auto& [nombre, datos] : PartesFijasDocx())
        entradas.push_back(Desinflable(nombre.toUtf8(), datos));
    EntradaCruda documento = Desinflable("word/document.xml", InicioDocumento() + cuerpo + FinDocumento());
    documento.tamanoDeclarado = declarado;
    entradas.push_back(documento);
    return ZipCrudo(entradas);
}

// A PNG file that claims its size and holds no pixels: enough for a reader to learn the size.
QByteArray CabeceraPng(quint32 ancho, quint32 alto)
{
    const auto crc = [](const QByteArray& b) {
        quint32 c = 0xFFFFFFFFu;
        for (const char ch : b) {
            c ^= quint8(ch);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    const auto grande32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToBigEndian(v, b.data());
        return b;
    };
    const auto trozo = [&](const QByteArray& tipoYDatos) {
        return grande32(quint32(tipoYDatos.size() - 4)) + tipoYDatos + grande32(crc(tipoYDatos));
    };
    return QByteArray("\x89PNG\r\n\x1a\n", 8) +
           trozo("IHDR" + grande32(ancho) + grande32(alto) + QByteArray("\x08\x06\x00\x00\x00", 5)) +
           trozo(QByteArray("IDAT\x78\x9c\x03\x00\x00\x00\x00\x01", 12)) + trozo("IEND");
}

// A package whose body shows the picture `imagen` (a media part) `veces` times.
QByteArray ConImagen(const QByteArray& imagen, const QByteArray& extension, int veces,
                     const QByteArray& extent = "cx=\"952500\" cy=\"952500\"")
{
    const QByteArray dibujo =
        "<w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/"
        "wordprocessingDrawing\"><wp:extent " +
        extent +
        "/><a:graphic "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData><pic:pic "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:blipFill><a:blip "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "r:embed=\"rIdImg\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></"
        "w:r>";
    const QByteArray rels =
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rIdImg\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
        "Target=\"media/i." +
        extension + "\"/></Relationships>";
    PartesZip partes = PartesFijasDocx();
    partes.emplace_back("word/document.xml",
                        InicioDocumento() + "<w:p>" + Repite(dibujo, veces) + "</w:p>" + FinDocumento());
    partes.emplace_back("word/_rels/document.xml.rels", rels);
    partes.emplace_back("word/media/i." + QString::fromUtf8(extension), imagen);
    return ComponeZip(partes);
}

// Hex digits that do not repeat, so that a long run of elements packs as real documents do.
QByteArray Marca(int i)
{
    return QByteArray::number(quint32(i) * 2654435761u, 16);
}

// The peak of this process's resident memory since the last reset, and its current size, in MB,
// as the kernel keeps them. Writing 5 to clear_refs resets the peak to the current size.
bool ReiniciaPico()
{
    QFile f("/proc/self/clear_refs");
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}
qint64 MemoriaMB(const QByteArray& campo)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (linea.startsWith(campo + ':'))
            return linea.mid(campo.size() + 1).trimmed().split(' ')[0].toLongLong() / 1024;
    return -1;
}

// A big real document: the application's list of 2,000 posts, six columns, as the engine makes it.
QByteArray DocumentoGrande()
{
    DocumentoWord d;
    const int t = d.AnadeTabla(1, 6);
    for (int f = 0; f < 2000; ++f) {
        d.AnadeFila(t);
        d.SeleccionaCelda(t, f + 2, 1);
        d.EscribeTexto(QString::number(f + 1));
        for (const QString& texto :
             {QStringLiteral("%1").arg(f * 37 % 100000, 5, 10, QChar('0')),
              QStringLiteral("Médico de Familia EBAP"), QStringLiteral("Distrito Sierra %1").arg(f % 40),
              QStringLiteral("Localidad %1").arg(f % 700), QStringLiteral("Área %1").arg(f % 30)}) {
            d.MueveDerecha(DocumentoWord::Unidad::Celda);
            d.EscribeTexto(texto);
        }
    }
    QByteArray bytes;
    d.Bytes(bytes);
    return bytes;
}

} // namespace

class TestDocumentoHostil : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Memory running out while reading is a failure the reader tells, not an exception. First, while
    // the process has little memory freed and kept that the reading could use instead.
    void sinMemoriaEsUnError()
    {
        // A document that reads into some hundred megabytes, within the limits.
        QByteArray parrafos;
        for (int i = 0; i < 490000; ++i)
            parrafos += "<w:p w:rsidR=\"" + Marca(i) + "\"/>";
        const QByteArray paquete = DocxMinimo(parrafos);
        const QString texto = QString(100'000'000, u'x');

        rlimit limite;
        QVERIFY(getrlimit(RLIMIT_AS, &limite) == 0);
        const qint64 enUso = MemoriaMB("VmSize");
        QVERIFY(enUso > 0);
        rlimit estrecho = limite;
        estrecho.rlim_cur = rlim_t(enUso + 16) << 20;
        if (limite.rlim_cur != RLIM_INFINITY && limite.rlim_cur < estrecho.rlim_cur)
            QSKIP("the address space is already limited");
        QVERIFY(setrlimit(RLIMIT_AS, &estrecho) == 0);
        DocumentoWord d;
        QString error;
        const bool abierto = d.AbreBytes(paquete, &error);
        XmlDocumento x;
        const bool cargado = x.CargaTexto(texto);
        setrlimit(RLIMIT_AS, &limite);

        QVERIFY(!abierto);
        QVERIFY2(error.contains("memoria", Qt::CaseInsensitive), qPrintable(error));
        QVERIFY(!cargado);
        QVERIFY2(x.Error().contains("memoria"), qPrintable(x.Error()));
        QVERIFY(x.Raiz().EsNulo());
    }

    void documentoHostilFallaConMensaje_data()
    {
        QTest::addColumn<QByteArray>("paquete");
        QTest::addColumn<QString>("mensaje"); // a pattern the reason must match

        const QString anidado = QStringLiteral("anidado a más de 32 niveles");
        const QByteArray p = "<w:p/>";
        // Nesting of each kind the reader looks through, a little past the limit and far past it.
        QTest::newRow("sdt en el cuerpo")
            << DocxMinimo(AnidadoDistinto("<w:sdt><w:sdtPr><w:id w:val=\"%1\"/></w:sdtPr><w:sdtContent>",
                                          "</w:sdtContent></w:sdt>", 40, p))
            << anidado;
        QTest::newRow("sdt, 100.000 niveles")
            << DocxMinimo(AnidadoDistinto("<w:sdt><w:sdtPr><w:id w:val=\"%1\"/></w:sdtPr><w:sdtContent>",
                                          "</w:sdtContent></w:sdt>", 100000, p))
            << anidado;
        QTest::newRow("customXml en el cuerpo")
            << DocxMinimo(AnidadoDistinto("<w:customXml w:element=\"e%1\">", "</w:customXml>", 40, p))
            << anidado;
        QTest::newRow("customXml, 100.000 niveles")
            << DocxMinimo(AnidadoDistinto("<w:customXml w:element=\"e%1\">", "</w:customXml>", 100000, p))
            << anidado;
        QTest::newRow("smartTag en el párrafo")
            << DocxMinimo("<w:p>" +
                          AnidadoDistinto("<w:smartTag w:element=\"e%1\">", "</w:smartTag>", 40,
                                          "<w:r><w:t>x</w:t></w:r>") +
                          "</w:p>")
            << anidado;
        QTest::newRow("hyperlink y sdt en el párrafo, 100.000 niveles")
            << DocxMinimo("<w:p>" +
                          AnidadoDistinto("<w:hyperlink w:anchor=\"a%1\"><w:sdt><w:sdtContent>",
                                          "</w:sdtContent></w:sdt></w:hyperlink>", 50000,
                                          "<w:r><w:t>x</w:t></w:r>") +
                          "</w:p>")
            << anidado;
        QTest::newRow("sdt entre las filas")
            << DocxMinimo("<w:tbl>" +
                          AnidadoDistinto("<w:sdt><w:sdtPr><w:id w:val=\"%1\"/></w:sdtPr><w:sdtContent>",
                                          "</w:sdtContent></w:sdt>", 40, "<w:tr><w:tc><w:p/></w:tc></w:tr>") +
                          "</w:tbl>")
            << anidado;
        QTest::newRow("customXml entre las celdas")
            << DocxMinimo("<w:tbl><w:tr>" +
                          AnidadoDistinto("<w:customXml w:element=\"e%1\">", "</w:customXml>", 40,
                                          "<w:tc><w:p/></w:tc>") +
                          "</w:tr></w:tbl>")
            << anidado;
        QTest::newRow("tablas, 9 niveles")
            << DocxMinimo(Anidado("<w:tbl><w:tr><w:tc>", "<w:p/></w:tc></w:tr></w:tbl>", 9, p))
            << QStringLiteral("tablas anidadas a más de 8 niveles");
        QTest::newRow("tablas, 100.000 niveles")
            << DocxMinimo(AnidadoDistinto("<w:tbl><w:tblPr><w:tblW w:w=\"%1\"/></w:tblPr><w:tr><w:tc>",
                                          "<w:p/></w:tc></w:tr></w:tbl>", 100000, p))
            << QStringLiteral("tablas anidadas a más de 8 niveles");
        QTest::newRow("campos abiertos sin fin")
            << DocxMinimo("<w:p>" + Repite("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>", 100000) +
                          "</w:p>")
            << QStringLiteral("campos anidados a más de 32 niveles");

        // The ZIP.
        QTest::newRow("ZIP64 que declara 2^62 bytes")
            << ConTamanoDeclarado("<w:p/>", quint64(1) << 62)
            << QStringLiteral("«word/document.xml».*declara .* sin comprimir, más de los 64 MB");
        QTest::newRow("parte que declara 70 MB")
            << ComponeZipGenerado(PartesFijasDocx(), {Relleno("word/document.xml", quint64(70) << 20)})
            << QStringLiteral("«word/document.xml».*declara 70 MB");
        {
            // The same 70 MB with headers that say 1 KB: reading stops at the limit all the same.
            std::vector<EntradaCruda> entradas;
            QByteArray relleno(qsizetype(70) << 20, Qt::Uninitialized);
            for (qsizetype i = 0; i < relleno.size(); ++i)
                relleno[i] = LetraRepetida(quint64(i));
            EntradaCruda e = Desinflable("word/document.xml", relleno);
            e.tamanoDeclarado = 1024;
            entradas.push_back(e);
            QTest::newRow("parte que declara 1 KB y tiene 70 MB")
                << ZipCrudo(entradas) << QStringLiteral("«word/document.xml».*(pasa de los 64 MB|dañada)");
        }
        QTest::newRow("bomba de desinflado")
            << BombaDesinflado(quint64(30) << 20)
            << QStringLiteral("«word/document.xml».*se infla más de 500 veces");
        QTest::newRow("partes que suman 150 MB")
            << ComponeZipGenerado({}, {Relleno("_rels/.rels", quint64(50) << 20),
                                       Relleno("word/document.xml", quint64(50) << 20),
                                       Relleno("word/styles.xml", quint64(50) << 20)})
            << QStringLiteral("«word/styles.xml».*pase de los 128 MB que se admiten en total");
        {
            const QByteArray bueno = DocxMinimo("<w:p><w:r><w:t>Hola</w:t></w:r></w:p>");
            QTest::newRow("ZIP cortado") << bueno.left(bueno.size() / 2)
                                         << QStringLiteral("no es un documento Office Open XML \\(no es un archivo "
                                                           "ZIP: puede estar cortado o no ser un documento\\)");
            QTest::newRow("bytes que no son un ZIP") << Repite("PK\x03\x04 no es un zip ", 50)
                                                     << QStringLiteral("no es un documento Office Open XML \\(no es "
                                                                       "un archivo ZIP");
            QByteArray danado = ConTamanoDeclarado("<w:p><w:r><w:t>Hola</w:t></w:r></w:p>", 0);
            QTest::newRow("CRC y tamaño que no cuadran")
                << danado << QStringLiteral("«word/document.xml».*dañada");
        }
        {
            PartesZip partes = PartesFijasDocx();
            partes.emplace_back("word/document.xml", Repite(QByteArray("\x01\xff\x00<<&", 6), 1000));
            QTest::newRow("parte principal que no es XML")
                << ComponeZip(partes) << QStringLiteral("XML del documento no es válido");
        }

        // Small numbers, large models.
        QTest::newRow("filas de celdas que abarcan mil columnas")
            << DocxMinimo(
                   "<w:tbl>" +
                   Repite("<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"1000\"/></w:tcPr><w:p/></w:tc></w:tr>",
                          300) +
                   "</w:tbl>")
            << QStringLiteral("más de 250000 celdas");
        QTest::newRow("una fila de más de mil columnas")
            << DocxMinimo("<w:tbl><w:tr>" +
                          Repite("<w:tc><w:tcPr><w:gridSpan w:val=\"999\"/></w:tcPr></w:tc>", 3) +
                          "</w:tr></w:tbl>")
            << QStringLiteral("tabla de más de 1000 columnas");
        QTest::newRow("rejilla de más de mil columnas")
            << DocxMinimo("<w:tbl><w:tblGrid>" + Repite("<w:gridCol w:w=\"100\"/>", 1001) +
                          "</w:tblGrid><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>")
            << QStringLiteral("tabla de más de 1000 columnas");
        {
            // Runs of plain elements with a mark now and then pack some ten times, as documents do.
            QByteArray parrafos;
            for (int i = 0; i < 51000; ++i)
                parrafos += "<w:p w:rsidR=\"" + Marca(i) +
                            "\"/><w:p/><w:p/><w:p/><w:p/><w:p/><w:p/><w:p/><w:p/><w:p/>";
            QTest::newRow("medio millón de párrafos")
                << DocxMinimo(parrafos) << QStringLiteral("más de 500000 párrafos");
            QByteArray texto;
            const QByteArray frase = Repite("Texto de la solicitud que se repite. ", 5);
            for (int i = 0; i < 45000; ++i)
                texto += Marca(i) + frase;
            QTest::newRow("ocho millones de caracteres")
                << DocxMinimo("<w:p><w:r><w:t>" + texto + "</w:t></w:r></w:p>")
                << QStringLiteral("más de 8000000 caracteres");
            QByteArray elementos;
            for (int i = 0; i < 2100000; ++i)
                elementos += QByteArray("<") + char('a' + (quint32(i) * 2654435761u >> 7) % 26) + "/>";
            QTest::newRow("dos millones de elementos XML")
                << DocxMinimo(elementos)
                << QStringLiteral("«word/document.xml».*más de 2000000 elementos XML");
        }
        QTest::newRow("imagen de 100 millones de píxeles") << ConImagen(CabeceraPng(10000, 10000), "png", 1)
                                                           << QStringLiteral("más de 64 millones de píxeles");
        QTest::newRow("imagen en otro formato de 100 millones de píxeles")
            << ConImagen(CabeceraPng(10000, 10000), "gif", 1)
            << QStringLiteral("más de 64 millones de píxeles");
    }

    void documentoHostilFallaConMensaje()
    {
        QFETCH(QByteArray, paquete);
        QFETCH(QString, mensaje);
        QVERIFY2(paquete.size() < (qsizetype(1) << 20), "the hostile document itself stays under 1 MB");

        const bool medible = ReiniciaPico();
        const qint64 antes = MemoriaMB("VmRSS");
        DocumentoWord d;
        d.EscribeTexto(QStringLiteral("lo que había"));
        QString error;
        QVERIFY(!d.AbreBytes(paquete, &error));
        const qint64 pico = MemoriaMB("VmHWM");

        QVERIFY2(error.contains(QRegularExpression(mensaje)), qPrintable(error));
        // The ZIP library's own English never reaches the user.
        for (const char* ingles : {"Not a zip", "inconsistent", "CRC error", "Premature", "Zlib", "Read error"})
            QVERIFY2(!error.contains(QLatin1String(ingles)), qPrintable(error));
        // Left empty, as after any failed opening.
        QCOMPARE(d.Texto(), QStringLiteral("\n"));
        if (medible)
            QVERIFY2(pico - antes < MemoriaMaximaMB,
                     qPrintable(QStringLiteral("%1 MB leyendo el documento").arg(pico - antes)));
    }

    // Opening a file names it and says why.
    void documentoHostilEnFichero()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath("hondo.dot");
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(DocxMinimo(Anidado("<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>", 33, "<w:p/>")));
        f.close();
        DocumentoWord d;
        QString error;
        QVERIFY(!d.AbrePlantilla(ruta, &error));
        QVERIFY2(error.contains(ruta) && error.contains("anidado a más de 32 niveles"), qPrintable(error));
        // 32 levels are still a document.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(DocxMinimo(Anidado("<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>", 32,
                                   "<w:p><w:r><w:t>dentro</w:t></w:r></w:p>")));
        f.close();
        QVERIFY2(d.AbrePlantilla(ruta, &error), qPrintable(error));
        QCOMPARE(d.Texto(), QStringLiteral("dentro\n"));
    }

    // Numbers in the XML that the model takes are kept within what word processors make.
    void numerosDelXmlAcotados()
    {
        Documento doc;
        QString error;
        QVERIFY2(DocumentoOoxml::Lee(
                     DocxMinimo(
                         "<w:tbl><w:tr><w:trPr><w:trHeight w:val=\"99999999999\"/></w:trPr>"
                         "<w:tc><w:tcPr><w:gridSpan w:val=\"2000000000\"/></w:tcPr><w:p/></w:tc></w:tr>"
                         "<w:tr><w:tc><w:tcPr><w:gridSpan w:val=\"-5\"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>"
                         "<w:p><w:r><w:rPr><w:sz w:val=\"1e300\"/></w:rPr><w:t>x</w:t></w:r></w:p>"
                         "<w:sectPr><w:pgSz w:w=\"1e300\" w:h=\"nan\"/>"
                         "<w:pgMar w:left=\"-1e9\" w:right=\"0\" w:top=\"0\" w:bottom=\"0\"/></w:sectPr>"),
                     doc, &error),
                 qPrintable(error));
        const Tabla& t = *doc.cuerpo[0].tabla;
        QCOMPARE(t.filas[0].celdas[0].columnas, DocumentoOoxml::ColumnasMaximas);
        QCOMPARE(t.filas[1].celdas[0].columnas, 1);
        QCOMPARE(t.Columnas(), DocumentoOoxml::ColumnasMaximas);
        QCOMPARE(t.filas[0].alto, DocumentoOoxml::LadoMaximo);
        QCOMPARE(doc.cuerpo[1].parrafo.tramos[0].formato.tamano, DocumentoOoxml::LetraMaxima);
        // A page whose height is not a number keeps the default; margins that do not fit go.
        QCOMPARE(doc.pagina, QSizeF(595.3, 841.9));
        QCOMPARE(doc.margenes, QMarginsF(56.7, 56.7, 56.7, 56.7));

        QVERIFY(DocumentoOoxml::Lee(
            DocxMinimo("<w:sectPr><w:pgSz w:w=\"9999999\" w:h=\"16838\"/></w:sectPr>"), doc, &error));
        QCOMPARE(doc.pagina, QSizeF(DocumentoOoxml::LadoMaximo, 841.9));

        // A picture's size on the page: none larger than a page can be, none negative.
        QImage imagen(4, 4, QImage::Format_RGB32);
        imagen.fill(Qt::red);
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        imagen.save(&b, "PNG");
        QVERIFY2(DocumentoOoxml::Lee(ConImagen(png, "png", 1, "cx=\"1e300\" cy=\"-5000\""), doc, &error),
                 qPrintable(error));
        QCOMPARE(doc.cuerpo[0].parrafo.tramos[0].tamanoImagen, QSizeF(DocumentoOoxml::LadoMaximo, 0));
    }

    // A picture shown many times is read and kept once.
    void imagenRepetidaSeGuardaUnaVez()
    {
        QImage imagen(200, 100, QImage::Format_RGB32);
        imagen.fill(Qt::blue);
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        imagen.save(&b, "PNG");
        DocumentoWord d;
        QString error;
        QVERIFY2(d.AbreBytes(ConImagen(png, "png", 5000), &error), qPrintable(error));
        QCOMPARE(d.NumeroImagenes(), 5000);
        QCOMPARE(d.Modelo().imagenes.size(), size_t(1));
        QCOMPARE(d.Imagen(5000).size(), QSize(200, 100));
        // Written back, it is still one file.
        QByteArray bytes;
        QVERIFY(d.Bytes(bytes));
        int medios = 0;
        for (const auto& [nombre, datos] : LeeZip(bytes))
            if (nombre.startsWith("word/media/")) ++medios;
        QCOMPARE(medios, 1);
    }

    // Many bookmarks and fields in one paragraph are read in time proportional to them (the way
    // a field without a name takes the name of the bookmark around it used to be cubic).
    void muchosCamposYMarcadoresEnUnParrafo()
    {
        QByteArray cuerpo = "<w:p>";
        for (int i = 0; i < 20000; ++i)
            cuerpo += "<w:bookmarkStart w:id=\"" + QByteArray::number(i) + "\" w:name=\"M" +
                      QByteArray::number(i) + "\"/>";
        for (int i = 0; i < 20000; ++i)
            cuerpo += "<w:r><w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"\"/><w:textInput/>"
                      "</w:ffData></w:fldChar></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
        for (int i = 0; i < 20000; ++i)
            cuerpo += "<w:bookmarkEnd w:id=\"" + QByteArray::number(i) + "\"/>";
        cuerpo += "</w:p>";
        DocumentoWord d;
        QString error;
        QVERIFY2(d.AbreBytes(DocxMinimo(cuerpo), &error), qPrintable(error));
        // Each field takes the innermost bookmark still open around it.
        int campos = 0;
        for (const Tramo& t : d.Modelo().cuerpo[0].parrafo.tramos)
            if (t.tipo == Tramo::Tipo::Campo) {
                QCOMPARE(t.campo.nombre, QStringLiteral("M19999"));
                ++campos;
            }
        QCOMPARE(campos, 20000);
    }

    // The engine does not nest tables deeper than the reader takes.
    void anadeTablaNoAnidaMasDelLimite()
    {
        DocumentoWord d;
        for (int nivel = 1; nivel <= TablasAnidadasMaximas; ++nivel)
            QVERIFY(d.AnadeTabla(1, 1) >= 0);
        QByteArray antes;
        QVERIFY(d.Bytes(antes));
        QCOMPARE(d.AnadeTabla(2, 2), -1);
        QByteArray despues;
        QVERIFY(d.Bytes(despues));
        QCOMPARE(despues, antes);
        // What the engine makes, the reader opens.
        DocumentoWord otro;
        QString error;
        QVERIFY2(otro.AbreBytes(antes, &error), qPrintable(error));
    }

    // A model built by hand deeper than any file or the engine can make is destroyed without
    // recursing, and laid out without its tables past the limit.
    void modeloHondoHechoAMano()
    {
        const auto hondo = [](int niveles) {
            Documento doc;
            std::vector<Bloque>* bloques = &doc.cuerpo;
            for (int i = 0; i < niveles; ++i) {
                auto t = std::make_unique<Tabla>();
                t->anchos = {100};
                t->filas.resize(1);
                t->filas[0].celdas.resize(1);
                Tabla* tabla = t.get();
                bloques->emplace_back(std::move(t));
                Parrafo p;
                Tramo tr;
                tr.texto = QStringLiteral("nivel %1").arg(i + 1);
                p.tramos.push_back(tr);
                bloques->emplace_back(std::move(p));
                bloques = &tabla->filas[0].celdas[0].bloques;
            }
            bloques->emplace_back(Parrafo{});
            return doc;
        };
        {
            Documento doc = hondo(200000);
        } // destroyed here
        const Documento doc = hondo(20);
        marbel::ImpresionDocumento impresion(doc);
        QVERIFY(impresion.NumeroPaginas() >= 1);
    }

    // Real documents are far from every limit: the program's templates, and the list of 2,000
    // posts of a large application, open and print.
    void documentosRealesSeAbren()
    {
        const QDir ficheros(QStringLiteral(MARBEL_PROGRAM_DIR "/ficheros"));
        const QStringList carpetas = ficheros.entryList({"DOT_*"}, QDir::Dirs);
        int plantillas = 0;
        for (const QString& carpeta : carpetas)
            for (const QString& nombre : QDir(ficheros.filePath(carpeta)).entryList({"*.dot"}, QDir::Files)) {
                DocumentoWord d;
                QString error;
                QVERIFY2(d.AbrePlantilla(ficheros.filePath(carpeta + "/" + nombre), &error),
                         qPrintable(error));
                QVERIFY(d.NumeroTablas() > 0);
                ++plantillas;
            }
        if (carpetas.isEmpty()) qWarning("No templates under %s: not built yet", qPrintable(ficheros.path()));

        const QByteArray grande = DocumentoGrande();
        DocumentoWord d;
        QString error;
        QVERIFY2(d.AbreBytes(grande, &error), qPrintable(error));
        QCOMPARE(d.NumeroFilas(1), 2001);
        QCOMPARE(d.TextoCelda(1, 2001, 3), QStringLiteral("Médico de Familia EBAP"));
        marbel::ImpresionDocumento impresion(d.Modelo());
        QVERIFY(impresion.NumeroPaginas() > 30);
        if (carpetas.isEmpty()) QSKIP("the big document opens; no templates to try");
        QVERIFY(plantillas >= 2 * carpetas.size());
    }

    // A path from outside that pugixml cannot take is a Fallo, whatever the reason.
    void rutaXmlHostilEsUnFallo()
    {
        XmlDocumento x;
        QVERIFY(x.CargaTexto("<a><b>1</b></a>"));
        const QString hondo = QString(100000, u'(') + "1" + QString(100000, u')');
        QVERIFY_THROWS_EXCEPTION(marbel::Fallo, x.SeleccionaNodo(hondo));
        QVERIFY_THROWS_EXCEPTION(marbel::Fallo, x.Raiz().SeleccionaNodos(hondo));
        QCOMPARE(x.SeleccionaNodo("/a/b").Texto(), QStringLiteral("1"));
    }
};

MARBEL_TEST_MAIN(TestDocumentoHostil)
#include "TestDocumentoHostil.moc"
