/*
 * These tests cover XmlDocumento and XmlNodo. They load from text and from files, select elements
 * and attributes with paths whose numeric predicates count from 0 (RutaXPath adds one before the
 * XPath engine sees them), then edit, save and reload. They check that the declared single-byte
 * encoding is kept on saving and that nesting is capped at 100 levels. A failed load must leave an
 * empty document whose queries give null nodes, and a failed save must keep the old file.
 */
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include "Fallo.h"
#include "FicherosPrueba.h"
#include "TestMain.h"
#include "XmlDocumento.h"

using marbel::XmlDocumento;
using marbel::XmlNodo;

namespace {

// Sample data with two root attributes, markup inside Texto, and three Tab entries for counting
// from 0.
const char* const kConf = R"(<?xml version="1.0" encoding="UTF-8"?>
<Configuracion Nombre="Concurso 2024" numPlazasPorPag="25">
  <Gaceta><Texto>BOJA <b>núm.</b> 12</Texto></Gaceta>
  <Tabs>
    <Tab><NombreTab>Datos</NombreTab><Visibilidad>S</Visibilidad></Tab>
    <Tab><NombreTab>Cursos</NombreTab><Visibilidad>N</Visibilidad></Tab>
    <Tab><NombreTab>Vacantes</NombreTab><Visibilidad>S</Visibilidad></Tab>
  </Tabs>
</Configuracion>
)";

// The declaration has no encoding. The save test checks that the written file starts with this
// same declaration.
const char* const kUsuarios = R"(<?xml version="1.0"?>
<Usuarios>
  <Usuario><DNI>AAA</DNI><Pwd>PA</Pwd></Usuario>
  <Usuario><DNI>BBB</DNI><Pwd>PB</Pwd></Usuario>
  <Usuario><DNI>CCC</DNI><Pwd>PC</Pwd></Usuario>
</Usuarios>
)";

// Collects Texto of each node in the order they were selected, so a whole selection can be
// compared at once.
QStringList TextosDe(const std::vector<XmlNodo>& nodos)
{
    QStringList textos;
    for (const XmlNodo& n : nodos)
        textos << n.Texto();
    return textos;
}

// Reads and writes raw bytes without XmlDocumento, so tests can check exactly what was saved and
// build files of any shape.
QByteArray LeeBytes(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool EscribeBytes(const QString& ruta, const QByteArray& bytes)
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestXmlDocumento : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rutaXPath_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QString>("esperada");
        // Each bare integer predicate goes up by one. The 9 row shows the number growing to two
        // digits.
        QTest::newRow("primer Tab") << "//Tab[0]/NombreTab"
                                    << "//Tab[1]/NombreTab";
        QTest::newRow("usuario i") << "//Usuarios/Usuario[3]/DNI"
                                   << "//Usuarios/Usuario[4]/DNI";
        QTest::newRow("varias cifras") << "//Vacantes/Plaza[109]"
                                       << "//Vacantes/Plaza[110]";
        QTest::newRow("9 pasa a 10") << "//a[9]"
                                     << "//a[10]";
        QTest::newRow("varios predicados") << "/a[0]/b[2]/c[10]"
                                           << "/a[1]/b[3]/c[11]";
        // A predicate nested inside another is converted too.
        QTest::newRow("anidado") << "//a[b[0]]/c"
                                 << "//a[b[1]]/c";
        // Blanks around the number are dropped.
        QTest::newRow("con blancos") << "//a[ 2 ]"
                                     << "//a[3]";
        // Comparisons are left alone, and so is text between quotes even when it holds brackets.
        // In the double-quoted row the later [0] is still converted.
        QTest::newRow("comparación intacta") << "//Usuarios/Usuario[DNI='X1']"
                                             << "//Usuarios/Usuario[DNI='X1']";
        QTest::newRow("entre comillas simples") << "//Usuarios/Usuario[DNI='AB[0]']"
                                                << "//Usuarios/Usuario[DNI='AB[0]']";
        QTest::newRow("entre comillas dobles") << "//U[DNI=\"a[3]'\"]/P[0]"
                                               << "//U[DNI=\"a[3]'\"]/P[1]";
        // Expressions, negative numbers, attributes, unclosed brackets and the empty path pass
        // through unchanged.
        QTest::newRow("expresión") << "//a[position()=1]"
                                   << "//a[position()=1]";
        QTest::newRow("negativo") << "//a[-1]"
                                  << "//a[-1]";
        QTest::newRow("atributo") << "//Configuracion/@Nombre"
                                  << "//Configuracion/@Nombre";
        QTest::newRow("sin cerrar") << "//a[0"
                                    << "//a[0";
        QTest::newRow("vacía") << ""
                               << "";
    }
    void rutaXPath()
    {
        QFETCH(QString, ruta);
        QFETCH(QString, esperada);
        QCOMPARE(XmlDocumento::RutaXPath(ruta), esperada);
    }

    void seleccionaTabContandoDesdeCero()
    {
        XmlDocumento doc;
        QVERIFY2(doc.CargaTexto(kConf), qPrintable(doc.Error()));
        QCOMPARE(doc.SeleccionaNodo("//Tab[0]/NombreTab").Texto(), QString("Datos"));
        QCOMPARE(doc.SeleccionaNodo("//Tab[1]/Visibilidad").Texto(), QString("N"));
        QCOMPARE(doc.SeleccionaNodo("//Tab[2]/NombreTab").Texto(), QString("Vacantes"));
        // An index past the three Tab entries gives a null node rather than an exception.
        QVERIFY(doc.SeleccionaNodo("//Tab[3]/NombreTab").EsNulo());
        QCOMPARE(TextosDe(doc.SeleccionaNodos("//Tab/NombreTab")),
                 QStringList({"Datos", "Cursos", "Vacantes"}));
        // An element's text gathers the text of every descendant.
        QCOMPARE(doc.SeleccionaNodo("//Configuracion/Gaceta/Texto").Texto(), QString("BOJA núm. 12"));
        // Paths relative to a node count from 0 as well.
        const XmlNodo tabs = doc.SeleccionaNodo("//Tabs");
        QCOMPARE(tabs.SeleccionaNodo("Tab[1]/NombreTab").Texto(), QString("Cursos"));
        // Tabs has 3 children. The blank text between the Tab elements is not counted.
        QCOMPARE(tabs.Hijos().size(), size_t(3));
    }

    void seleccionaAtributos()
    {
        XmlDocumento doc;
        QVERIFY(doc.CargaTexto(kConf));
        const XmlNodo nombre = doc.SeleccionaNodo("//Configuracion/@Nombre");
        QVERIFY(!nombre.EsNulo());
        // An attribute node's Nombre is the attribute name, and its Texto is the value.
        QCOMPARE(nombre.Nombre(), QString("Nombre"));
        QCOMPARE(nombre.Texto(), QString("Concurso 2024"));
        QCOMPARE(doc.SeleccionaNodo("//Configuracion/@numPlazasPorPag").Texto(), QString("25"));
        QVERIFY(doc.SeleccionaNodo("//Configuracion/@NoExiste").EsNulo());

        XmlNodo plazas = doc.SeleccionaNodo("//Configuracion/@numPlazasPorPag");
        // Changing the text of an attribute node changes the document's own serialization.
        plazas.FijaTexto("30");
        QVERIFY(doc.Texto().contains("numPlazasPorPag=\"30\""));
    }

    void rutaNoValidaLanzaFallo()
    {
        XmlDocumento doc;
        QVERIFY(doc.CargaTexto(kConf));
        // A path that does not parse throws marbel::Fallo. A valid path that matches nothing gives
        // a null node instead.
        QVERIFY_THROWS_EXCEPTION(marbel::Fallo, doc.SeleccionaNodo("//Tab[[0]"));
        QVERIFY_THROWS_EXCEPTION(marbel::Fallo, doc.SeleccionaNodos("//Tab/"));
    }

    // What the user file goes through: find by a child's text, drop the i-th entry counted from
    // 0, append a parsed entry at the end, save and read back.
    void cambiaUsuariosYGuarda()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString ruta = dir.filePath("usuarios.xml");
        QVERIFY(EscribeBytes(ruta, kUsuarios));

        XmlDocumento doc;
        QVERIFY2(doc.Carga(ruta), qPrintable(doc.Error()));
        QVERIFY(doc.Error().isEmpty());
        // A predicate on a child's text picks the user with that DNI, and an unknown DNI gives a
        // null node.
        QCOMPARE(doc.SeleccionaNodo("//Usuarios/Usuario[DNI='BBB']/Pwd").Texto(), QString("PB"));
        QVERIFY(doc.SeleccionaNodo("//Usuarios/Usuario[DNI='ZZZ']").EsNulo());
        // * matches every element child, here the 3 users.
        QCOMPARE(doc.SeleccionaNodos("//Usuarios/*").size(), size_t(3));

        XmlNodo usuarios = doc.SeleccionaNodo("//Usuarios");
        const XmlNodo segundo = doc.SeleccionaNodo("//Usuarios/Usuario[1]");
        QCOMPARE(segundo.SeleccionaNodo("DNI").Texto(), QString("BBB"));
        // QuitaHijo returns true only when the node was a direct child and was removed.
        QVERIFY(usuarios.QuitaHijo(segundo));
        // A node that is not a child is not removed.
        QVERIFY(!usuarios.QuitaHijo(doc.SeleccionaNodo("//Usuarios/Usuario[0]/DNI")));

        XmlDocumento fragmento;
        QVERIFY(fragmento.CargaTexto("<Usuario><DNI>BBB</DNI><Pwd>NUEVA</Pwd></Usuario>"));
        // The node comes from another document. AnadeHijo returns the copy now in doc, so it can
        // then be found through doc's own paths.
        const XmlNodo anadido = usuarios.AnadeHijo(fragmento.Raiz());
        QCOMPARE(anadido.Nombre(), QString("Usuario"));
        // The appended user comes last, after the two that remain.
        QCOMPARE(TextosDe(doc.SeleccionaNodos("//Usuarios/Usuario/DNI")), QStringList({"AAA", "CCC", "BBB"}));

        QVERIFY2(doc.Guarda(ruta), qPrintable(doc.Error()));
        // The saved file starts with the original declaration, with no encoding added to it.
        QVERIFY(LeeBytes(ruta).startsWith("<?xml version=\"1.0\"?>"));
        XmlDocumento leido;
        QVERIFY2(leido.Carga(ruta), qPrintable(leido.Error()));
        QCOMPARE(TextosDe(leido.SeleccionaNodos("//Usuarios/Usuario/DNI")),
                 QStringList({"AAA", "CCC", "BBB"}));
        // Index 2 is the third user, the one appended.
        QCOMPARE(leido.SeleccionaNodo("//Usuarios/Usuario[2]/Pwd").Texto(), QString("NUEVA"));
        QCOMPARE(leido.Raiz().Hijos().size(), size_t(3));

        // Saving into a folder that does not exist fails, and the error names the path.
        QVERIFY(!leido.Guarda(dir.filePath("no-esta/usuarios.xml")));
        QVERIFY2(leido.Error().contains("no-esta/usuarios.xml"), qPrintable(leido.Error()));
    }

    void fijaTextoYElementosNuevos()
    {
        XmlDocumento doc;
        QVERIFY(doc.CargaTexto("<Lista><Plaza><Cod>1</Cod></Plaza></Lista>"));
        XmlNodo plaza = doc.SeleccionaNodo("//Plaza[0]");
        // AnadeElemento returns the new child, so text can be set on it at once. The & and < in
        // the text must be escaped on saving for the reload below to parse.
        plaza.AnadeElemento("Nombre").FijaTexto("Rosa & Ángel <1>");
        doc.SeleccionaNodo("//Plaza[0]/Cod").FijaTexto(" ");
        const QString texto = doc.Texto();
        XmlDocumento otra;
        QVERIFY2(otra.CargaTexto(texto), qPrintable(texto));
        QCOMPARE(otra.SeleccionaNodo("//Plaza[0]/Nombre").Texto(), QString("Rosa & Ángel <1>"));
        // A lone blank survives the round trip.
        QCOMPARE(otra.SeleccionaNodo("//Plaza[0]/Cod").Texto(), QString(" "));

        // An empty document takes a root through its document node.
        XmlDocumento nuevo;
        // Documento() is the node above the root, so an empty document gets its root by adding an
        // element there.
        nuevo.Documento().AnadeElemento("Usuarios");
        QCOMPARE(nuevo.Raiz().Nombre(), QString("Usuarios"));
    }

    // The single-byte files are read and written back in their own code page.
    void unByteSeLeeYSeEscribeEnSuCodigo_data()
    {
        QTest::addColumn<QByteArray>("codificacion");
        QTest::addColumn<QByteArray>("euroEscrito");
        // A character Latin-1 lacks goes out as a reference, not as '?'.
        QTest::newRow("ISO-8859-1") << QByteArray("ISO-8859-1") << QByteArray("&#8364;");
        // Windows-1252 has the euro, so it is written as a single byte.
        QTest::newRow("windows-1252") << QByteArray("windows-1252") << QByteArray("\x80");
    }
    void unByteSeLeeYSeEscribeEnSuCodigo()
    {
        QFETCH(QByteArray, codificacion);
        QFETCH(QByteArray, euroEscrito);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString ruta = dir.filePath("conf.xml");
        const QByteArray declaracion = "<?xml version=\"1.0\" encoding=\"" + codificacion + "\"?>";
        // The file's bytes are in the declared single-byte code page, so the reads below show the
        // declaration was honoured.
        QVERIFY(EscribeBytes(ruta, declaracion + "\n<Configuracion Nombre=\"A\xf1o 2024\">"
                                                 "<Provincia>C\xf3rdoba</Provincia><Letra>\xf1</Letra>"
                                                 "</Configuracion>\n"));

        XmlDocumento doc;
        QVERIFY2(doc.Carga(ruta), qPrintable(doc.Error()));
        QCOMPARE(doc.SeleccionaNodo("//Provincia").Texto(), QString::fromUtf8("Córdoba"));
        QCOMPARE(doc.SeleccionaNodo("//Configuracion/@Nombre").Texto(), QString::fromUtf8("Año 2024"));
        QCOMPARE(doc.SeleccionaNodo("//Letra").Texto(), QString::fromUtf8("ñ"));

        doc.SeleccionaNodo("//Letra").FijaTexto(QString::fromUtf8("ñ 5€"));
        QVERIFY2(doc.Guarda(ruta), qPrintable(doc.Error()));
        const QByteArray bytes = LeeBytes(ruta);
        // The declaration is written back byte for byte, with the same encoding name.
        QVERIFY(bytes.startsWith(declaracion));
        QVERIFY(bytes.contains("C\xf3rdoba"));
        QVERIFY(bytes.contains("A\xf1o 2024"));
        QVERIFY(bytes.contains("\xf1 5" + euroEscrito));
        // Byte 0xC3 would open the UTF-8 form of ñ and ó, so its absence shows they were written
        // as single bytes.
        QVERIFY(!bytes.contains("\xc3")); // no UTF-8 sequences

        XmlDocumento leido;
        QVERIFY2(leido.Carga(ruta), qPrintable(leido.Error()));
        QCOMPARE(leido.SeleccionaNodo("//Letra").Texto(), QString::fromUtf8("ñ 5€"));
    }

    void otrasCodificaciones_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("carga");
        const QString texto = QString::fromUtf8("<a>Año</a>");
        // Without a declaration or byte-order mark, UTF-8 is read. A mark, or a lowercase encoding
        // name, is accepted too.
        QTest::newRow("utf-8 sin declaración") << texto.toUtf8() << true;
        QTest::newRow("utf-8 con marca") << QByteArray("\xEF\xBB\xBF") + texto.toUtf8() << true;
        QTest::newRow("latin1 en minúsculas")
            << QByteArray("<?xml version='1.0' encoding='latin1'?><a>A\xf1o</a>") << true;
        // FF FE followed by the string's UTF-16 units.
        QTest::newRow("utf-16 con marca")
            << QByteArray("\xFF\xFE") +
                   QByteArray(reinterpret_cast<const char*>(texto.utf16()), texto.size() * 2)
            << true;
        // Latin-1 bytes with no declaration are not valid UTF-8, so the load is refused.
        QTest::newRow("latin1 sin declarar") << QByteArray("<a>A\xf1o</a>") << false;
        QTest::newRow("codificación desconocida")
            << QByteArray("<?xml version=\"1.0\" encoding=\"EBCDIC-X\"?><a>Año</a>") << false;
        // An instruction whose name only starts with "xml" is no declaration: what it says of an
        // encoding is not the file's (a file saved with it first would no longer load).
        QTest::newRow("instrucción que empieza por xml")
            << QByteArray("<?xmlnota encoding=\"x\"?><a>Año</a>") << true;
        // A declaration after a blank, or a second one, would be written first on saving and the
        // file would then read otherwise: refused from the start.
        QTest::newRow("declaración tras un salto de línea")
            << QByteArray("\n<?xml version=\"1.0\" encoding=\"utf-8\"?><a>Año</a>") << false;
        // A declaration with no attributes still loads, as UTF-8.
        QTest::newRow("declaración vacía") << QByteArray("<?xml?><a>Año</a>") << true;
        // Only an attribute named exactly encoding counts, so the content is read as UTF-8 and
        // \xc3\xb1 is ñ.
        QTest::newRow("otro atributo que acaba en encoding")
            << QByteArray("<?xml version=\"1.0\" xencoding=\"EBCDIC-X\"?><a>A\xc3\xb1o</a>") << true;
        // The second declaration differs only in letter case and is still refused.
        QTest::newRow("dos declaraciones")
            << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><?xmL version=\"1.0\"?><a>Año</a>") << false;
    }
    void otrasCodificaciones()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, carga);
        QTemporaryDir dir;
        const QString ruta = dir.filePath("x.xml");
        QVERIFY(EscribeBytes(ruta, bytes));
        XmlDocumento doc;
        QCOMPARE(doc.Carga(ruta), carga);
        if (carga) {
            QCOMPARE(doc.SeleccionaNodo("/a").Texto(), QString::fromUtf8("Año"));
        } else {
            QVERIFY(!doc.Error().isEmpty());
            // After a refused load there is an error text and no root.
            QVERIFY(doc.Raiz().EsNulo());
        }
    }

    void fallosDeCargaDejanDocumentoVacio_data()
    {
        // A null QString loads a missing file, while the empty "" row loads empty text. Both must
        // fail.
        QTest::addColumn<QString>("texto"); // null: load a missing file
        QTest::addColumn<QString>("enError");
        QTest::newRow("fichero inexistente") << QString() << "No existe el fichero";
        QTest::newRow("etiqueta sin cerrar") << "<a><b></a>"
                                             << "no corresponde";
        QTest::newRow("sin raíz") << "<?xml version=\"1.0\"?>"
                                  << "no hay elemento raíz";
        QTest::newRow("vacío") << ""
                               << "no hay elemento raíz";
        QTest::newRow("dos raíces") << "<a/><b/>"
                                    << "más de un elemento raíz";
        QTest::newRow("texto tras la raíz") << "<a/>basura"
                                            << "texto fuera";
    }
    void fallosDeCargaDejanDocumentoVacio()
    {
        QFETCH(QString, texto);
        QFETCH(QString, enError);
        XmlDocumento doc;
        // A valid document is loaded first, so the checks below prove the failed load threw it
        // away.
        QVERIFY(doc.CargaTexto(kUsuarios)); // what was there before must go
        QTemporaryDir dir;
        const bool ok = texto.isNull() ? doc.Carga(dir.filePath("no-esta.xml")) : doc.CargaTexto(texto);
        QVERIFY(!ok);
        QVERIFY2(doc.Error().contains(enError), qPrintable(doc.Error()));

        // Every query on the emptied document gives a null or empty result.
        QVERIFY(doc.Raiz().EsNulo());
        QVERIFY(doc.SeleccionaNodo("//Usuarios/Usuario[0]").EsNulo());
        QVERIFY(doc.SeleccionaNodos("//Usuarios/*").empty());
        const XmlNodo nulo = doc.SeleccionaNodo("//Usuarios");
        QCOMPARE(nulo.Texto(), QString());
        QVERIFY(nulo.SeleccionaNodo("Usuario").EsNulo());
        QVERIFY(nulo.Hijos().empty());
        // Operations on a null node do nothing. AnadeElemento returns another null node, and
        // QuitaHijo returns false.
        XmlNodo copia = nulo;
        QVERIFY(copia.AnadeElemento("X").EsNulo());
        QVERIFY(!copia.QuitaHijo(nulo));
    }

    void anidamiento_data()
    {
        QTest::addColumn<int>("niveles");
        QTest::addColumn<bool>("admitido");
        // The root counts as level 1 and niveles - 1 levels of <a> follow it. 100 levels is
        // therefore Usuarios plus 99 <a>, and 101 adds one more.
        QTest::newRow("100 niveles") << 100 << true;
        QTest::newRow("101 niveles") << 101 << false;
        // A few hundred KB, enough to exhaust the stack of a recursive walk.
        QTest::newRow("200.000 niveles") << 200000 << false;
    }
    void anidamiento()
    {
        QFETCH(int, niveles);
        QFETCH(bool, admitido);
        QByteArray xml = "<Usuarios>\n";
        for (int i = 1; i < niveles; ++i)
            xml += "<a>";
        xml += "texto";
        for (int i = 1; i < niveles; ++i)
            xml += "</a>";
        xml += "\n</Usuarios>";
        QTemporaryDir dir;
        const QString ruta = dir.filePath("usuarios.xml");
        QVERIFY(EscribeBytes(ruta, xml));

        XmlDocumento doc;
        // The limit holds whether the document is loaded from a file or from text.
        QCOMPARE(doc.Carga(ruta), admitido);
        QCOMPARE(doc.CargaTexto(QString::fromUtf8(xml)), admitido);
        if (admitido) {
            QCOMPARE(doc.Raiz().Texto().trimmed(), QString("texto"));
            // "/" selects the document node, whose text is the same as the root's.
            QCOMPARE(doc.SeleccionaNodo("/").Texto().trimmed(), QString("texto"));
            // The deepest document that is admitted can be saved and loaded back.
            QVERIFY(doc.Guarda(ruta));
            QVERIFY(doc.Carga(ruta));
            return;
        }
        // The text load above was the last one. Loading from the file again makes Error the one
        // that names the path.
        doc.Carga(ruta);
        // Where the 101st level opens: line 2, after the root and 99 levels of <a>.
        const QString donde = niveles == 101 ? "(línea 2, columna 298)" : "(línea 2, columna";
        QVERIFY2(doc.Error().contains("no es un XML válido: los elementos se anidan en más de 100 niveles " +
                                      donde),
                 qPrintable(doc.Error()));
        QVERIFY2(doc.Error().contains(ruta), qPrintable(doc.Error()));
        // Motivo is the reason alone, while Error adds the path.
        QVERIFY(doc.Motivo().startsWith("no es un XML válido: los elementos se anidan"));
        QVERIFY(!doc.Motivo().contains(ruta));
        QVERIFY(doc.Raiz().EsNulo());
    }

    void textoDeDescendientesEnOrden()
    {
        XmlDocumento doc;
        QVERIFY(doc.CargaTexto("<r>1<a>2<b>3</b><c/>4</a><![CDATA[5]]><d><e><f>6</f></e></d>7</r>"));
        // CDATA counts as text, and the parts join in document order at every depth.
        QCOMPARE(doc.Raiz().Texto(), QString("1234567"));
        QCOMPARE(doc.SeleccionaNodo("//a").Texto(), QString("234"));
        // An empty element gives an empty string.
        QCOMPARE(doc.SeleccionaNodo("//c").Texto(), QString());
    }

    void soloSeLeenFicherosRegulares_data()
    {
        QTest::addColumn<QString>("clase");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("no existe") << "nada"
                                   << "no existe";
        QTest::newRow("carpeta") << "carpeta"
                                 << "no se puede leer: es una carpeta";
        QTest::newRow("fifo") << "fifo"
                              << "no se puede leer: es una tubería (FIFO)";
    }
    void soloSeLeenFicherosRegulares()
    {
        QFETCH(QString, clase);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("carpeta"));
        QVERIFY(marbel::pruebas::CreaFifo(dir.filePath("fifo")));
        // Were the FIFO opened, this keeps the test from waiting for ever.
        marbel::pruebas::GuardaFifo guarda(dir.filePath("fifo"));
        XmlDocumento doc;
        QVERIFY(!doc.Carga(dir.filePath(clase)));
        // Motivo begins with the reason for the kind of entry, and Error names the path.
        QVERIFY2(doc.Motivo().startsWith(motivo), qPrintable(doc.Motivo()));
        QVERIFY2(doc.Error().contains(dir.filePath(clase)), qPrintable(doc.Error()));
    }

    void unGuardadoFallidoDejaElFicheroAnterior()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath("usuarios.xml");
        QVERIFY(EscribeBytes(ruta, kUsuarios));
        XmlDocumento doc;
        QVERIFY(doc.Carga(ruta));
        XmlNodo raiz = doc.Raiz();
        // 2000 users, each with a 64-character DNI, make a document far larger than the 4096
        // allowed during the save.
        for (int i = 0; i < 2000; ++i)
            raiz.AnadeElemento("Usuario").AnadeElemento("DNI").FijaTexto(QString(64, 'F'));
        {
            marbel::pruebas::LimiteTamano limite(4096);
            QVERIFY(!doc.Guarda(ruta));
        }
        QVERIFY2(doc.Error().startsWith("No se ha podido guardar el fichero\n" + ruta + "\n"),
                 qPrintable(doc.Error()));
        QVERIFY2(doc.Motivo().startsWith("Error al escribir: "), qPrintable(doc.Motivo()));
        // The file keeps exactly its original bytes after the failed save.
        QCOMPARE(LeeBytes(ruta), QByteArray(kUsuarios));
    }
};

MARBEL_TEST_MAIN(TestXmlDocumento)
#include "TestXmlDocumento.moc"
