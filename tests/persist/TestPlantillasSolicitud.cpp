/*
 * Checks PlantillasSolicitud, which builds the Word templates of the application form from an XML
 * description and a conf file. The sample description and conf are loaded once into m_p, and the
 * tests that compose or generate templates share it. A template key is "DOT_" followed by five 0/1
 * digits, one per form page from 0 to 4; PaginaDe gives each list's page. The composed documents
 * are checked for the bookmarks, tables, markers and page count that saving and printing rely on.
 * Other tests write their own small descriptions with DescripcionCon, load them into a fresh
 * PlantillasSolicitud, and check the legal-order text, the field check against the form, and error
 * messages that name the file and the line.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "DocumentoSolicitud.h"
#include "FicherosPrueba.h"
#include "ImpresionDocumento.h"
#include "PlantillasPrueba.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::pruebas;

namespace {

// These are the four lists, looped over by loQueElProgramaNecesita.
const ListaSolicitud Listas[] = {ListaSolicitud::Cursos, ListaSolicitud::Documentos, ListaSolicitud::Vacantes,
                                 ListaSolicitud::Resultas};
// The page of the form each list belongs to.
int PaginaDe(ListaSolicitud l)
{
    // The page number is also the position of the list's digit in the key after "DOT_". For
    // example, Vacantes is page 2, so its digit is the character at index 6.
    switch (l) {
    case ListaSolicitud::Cursos:
        return 1;
    case ListaSolicitud::Vacantes:
        return 2;
    case ListaSolicitud::Resultas:
        return 3;
    case ListaSolicitud::Documentos:
        return 4;
    }
    // This is reached only by a value outside the four handled enumerators.
    return -1;
}

// Success gives an empty string, so QCOMPARE against QString() prints the error message when
// composing fails.
QString Compone(const PlantillasSolicitud& p, const QString& clave, VarianteWord v, DocumentoWord& doc)
{
    QString error;
    if (!p.Compone(clave, v, doc, &error)) return error;
    return {};
}

int Paginas(const DocumentoWord& doc)
{
    // Pages are counted by laying out the document's model with ImpresionDocumento, the same
    // layout that printing uses.
    return ImpresionDocumento(doc.Modelo()).NumeroPaginas();
}

// A description with one mistake at a known line, for the messages that must point at it.
QByteArray DescripcionCon(const QByteArray& cuerpo)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Plantillas>\n<Documento>\n" + cuerpo +
           "\n</Documento>\n</Plantillas>\n";
}

} // namespace

class TestPlantillasSolicitud : public QObject
{
    Q_OBJECT

    PlantillasSolicitud m_p;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_p.Carga(DescripcionPlantillas(), ConfMuestra(), &error), qPrintable(error));
    }

    // Every combination of pages gets its folder with both templates, and the description's copy
    // lands beside them.
    void generaLasTreintaYDosCombinaciones()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY2(m_p.GeneraTodas(dir.path(), &error), qPrintable(error));
        const QStringList carpetas = QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // There are 32 folders, 2 to the power of 5: one per key with five 0/1 digits, from
        // DOT_00000 to DOT_11111.
        QCOMPARE(carpetas.size(), 32);
        QVERIFY(carpetas.contains("DOT_00000") && carpetas.contains("DOT_11111") && carpetas.contains("DOT_10110"));
        for (const QString& c : carpetas)
            QCOMPARE(QDir(dir.filePath(c)).entryList(QDir::Files), QStringList({"PlantillaW97.dot", "PlantillaWXP.dot"}));
        // The description is copied under NombreDescripcionPlantillas, beside the folders and not
        // inside any one of them.
        QVERIFY(QFile::exists(dir.filePath(NombreDescripcionPlantillas)));
        // Each template opens as a document and keeps its fields.
        DocumentoWord doc;
        QVERIFY2(doc.AbrePlantilla(dir.filePath("DOT_10110/PlantillaWXP.dot"), &error), qPrintable(error));
        QVERIFY(doc.ExisteCampo("NOMBRE"));
    }

    // What saving and printing rely on, for each kind of combination and both variants: the
    // header bookmarks, the second table for the barcode, a list table exactly for each visible
    // list page, the older variant's markers, the personal fields only with page 0.
    void loQueElProgramaNecesita_data()
    {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<int>("variante");
        // The keys cover all pages, a mix, a mix without the personal page, and no pages at all.
        // Each key is tried in both variants.
        for (const char* clave : {"DOT_11111", "DOT_10110", "DOT_01001", "DOT_00000"})
            for (VarianteWord v : {VarianteWord::W97, VarianteWord::WXP})
                QTest::addRow("%s %s", clave, v == VarianteWord::W97 ? "W97" : "WXP") << QString(clave) << int(v);
    }
    void loQueElProgramaNecesita()
    {
        QFETCH(QString, clave);
        QFETCH(int, variante);
        const VarianteWord v = VarianteWord(variante);
        DocumentoWord doc;
        QCOMPARE(Compone(m_p, clave, v, doc), QString());
        for (const char* m : {"ORDENSAN", "DNICAB", "FECHAIMPR", "BORRADOR"})
            QVERIFY2(doc.ExisteMarcador(m), m);
        // Cell 1 of row 1 of table 2 must hold the barcode placeholder text. It is dereferenced
        // directly, so the cell must exist in every combination.
        QVERIFY(doc.TextoCelda(2, 1, 1)->contains("código de barras"));
        QVERIFY(doc.Texto().contains("Concurso de Sanitarios Locales"));

        DocumentoSolicitud documento(doc, v);
        for (ListaSolicitud l : Listas) {
            // This list's digit in the key decides whether its page is present.
            const bool visible = clave.at(4 + PaginaDe(l)) == '1';
            const int tabla = documento.Tabla(l);
            // A visible list must have a table above index 2. A list without a page must give an
            // index of 2 or less.
            QCOMPARE(tabla > 2, visible);
            if (visible) {
                // Its heading rows, then the one empty row where the list's first row goes.
                QVERIFY(doc.NumeroFilas(tabla) >= 2);
                // The last row of the list table must be empty; filling starts from it.
                QCOMPARE(*doc.TextoCelda(tabla, doc.NumeroFilas(tabla), 1), QString());
            }
            const QString marca = DatosLista(l).marca;
            // The list's marker text appears only in the W97 variant, and only when the list's
            // page is present.
            QCOMPARE(doc.Texto().contains(marca), visible && v == VarianteWord::W97);
        }
        // Digit 0 of the key is page 0. The personal fields and check boxes exist only when that
        // page is included.
        const bool personal = clave.at(4) == '1';
        QCOMPARE(doc.ExisteCampo("PRIMERAPELLIDO"), personal);
        QCOMPARE(doc.ValorCasilla("SEACOMPAÑAPETICIONSI").has_value(), personal);
        QCOMPARE(doc.ValorCasilla("REDSA").has_value(), personal);
        // The copies of the lists are always there.
        QVERIFY(doc.ExisteCampo("CUERPOOESCALA1"));
        // Each section of a visible page opens with the heading conf.xml gives that page.
        QCOMPARE(doc.Texto().contains("PLAZAS VACANTES SOLICITADAS POR ORDEN DE PREFERENCIA"), clave.at(6) == '1');
    }

    // Each visible list starts a page of its own, with its table under its heading, after the
    // first page, which is whole on its sheet (the reference data of the current post go on the
    // last list's page).
    void cadaListaEnSuPagina_data()
    {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<int>("paginas");
        // The expected count is the first page plus one page per visible list. The first page
        // counts even when page 0's personal data is left out, as the third row shows.
        QTest::newRow("todas") << "DOT_11111" << 1 + 4;
        QTest::newRow("dos") << "DOT_10110" << 1 + 2;
        QTest::newRow("sin datos personales") << "DOT_01111" << 1 + 4;
    }
    void cadaListaEnSuPagina()
    {
        QFETCH(QString, clave);
        QFETCH(int, paginas);
        // Both variants must lay out to the same number of pages.
        for (VarianteWord v : {VarianteWord::W97, VarianteWord::WXP}) {
            DocumentoWord doc;
            QCOMPARE(Compone(m_p, clave, v, doc), QString());
            QCOMPARE(Paginas(doc), paginas);
        }
    }

    void textosDeLaOrden()
    {
        QTemporaryDir dir;
        // The description is copied so that TextoOrdenConvocatoria reads it by path. The result
        // must match what m_p gives from its loaded copy.
        QVERIFY(QFile::copy(DescripcionPlantillas(), dir.filePath("plantillas.xml")));
        for (const char* cuerpo : {"A5", "B6", "B4"}) {
            const QString texto = m_p.TextoOrden(cuerpo);
            QVERIFY2(texto.startsWith("Orden de ") && texto.contains(QStringLiteral("(%1)").arg(cuerpo)),
                     qPrintable(texto));
            QString leido;
            // The body is passed with two trailing blanks. It still has to find the same text, so
            // the body is trimmed before matching.
            QVERIFY(TextoOrdenConvocatoria(dir.filePath("plantillas.xml"), QStringLiteral("%1  ").arg(cuerpo),
                                           leido));
            QCOMPARE(leido, texto);
        }
        // A body without a legal order gives an empty text, not a failure.
        QCOMPARE(m_p.TextoOrden("A111"), QString());
    }

    // Only some bodies have a legal-order text; a description that cannot be read is a failure
    // that names it, not a text silently left off the application.
    void textoDeLaOrdenDeUnaDescripcion_data()
    {
        // "buena", "vacia", "xml" and "raiz" write a file. "carpeta" makes a folder and "fifo"
        // makes a pipe at the path. "falta" leaves nothing there.
        QTest::addColumn<QString>("clase"); // what lies at the description's path
        QTest::addColumn<QString>("cuerpo");
        QTest::addColumn<bool>("leida");
        QTest::addColumn<QString>("texto"); // the text, or a part of the error
        // The body " A5 " matches once trimmed. The text " Orden  A5 " comes back with its outer
        // blanks removed and its inner run of blanks made into one.
        QTest::newRow("cuerpo con orden") << "buena"
                                          << " A5 " << true << "Orden A5";
        QTest::newRow("cuerpo sin orden") << "buena"
                                          << "A111" << true << "";
        QTest::newRow("sin cuerpo") << "buena"
                                    << "" << true << "";
        // B6 and B4 have a legal order as A5 has: a description without its text is damaged.
        QTest::newRow("cuerpo con orden sin su texto") << "buena"
                                                       << "B6" << false << "no tiene el texto de la orden";
        // A text made of blanks only counts as no text.
        QTest::newRow("texto vacío") << "vacia"
                                     << "A5" << false << "no tiene el texto de la orden";
        QTest::newRow("falta") << "falta"
                               << "A5" << false << "No existe el fichero o la carpeta";
        // With an empty body, a missing file still fails. The file is read whether or not a body
        // is given.
        QTest::newRow("falta, sin cuerpo") << "falta"
                                           << "" << false << "No existe el fichero o la carpeta";
        QTest::newRow("carpeta") << "carpeta"
                                 << "A5" << false << "Es una carpeta";
        QTest::newRow("fifo") << "fifo"
                              << "A5" << false << "tubería";
        QTest::newRow("no es XML") << "xml"
                                   << "A5" << false << "no es un XML válido";
        QTest::newRow("otra raíz") << "raiz"
                                   << "A5" << false << "no empieza por <Plantillas>";
    }
    void textoDeLaOrdenDeUnaDescripcion()
    {
        QFETCH(QString, clase);
        QFETCH(QString, cuerpo);
        QFETCH(bool, leida);
        QFETCH(QString, texto);
        QTemporaryDir dir;
        const QString ruta = dir.filePath("plantillas.xml");
        const auto escribe = [&](const QByteArray& bytes) {
            QFile f(ruta);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        if (clase == "buena")
            escribe("<Plantillas><OrdenConvocatoria cuerpo=\"A5\"> Orden  A5 </OrdenConvocatoria>"
                    "<Documento/></Plantillas>");
        else if (clase == "vacia")
            escribe("<Plantillas><OrdenConvocatoria cuerpo=\"A5\">  </OrdenConvocatoria><Documento/></Plantillas>");
        else if (clase == "xml")
            escribe("<Plantillas><OrdenConvocatoria cuerpo=\"A5\">");
        else if (clase == "raiz")
            escribe("<Configuracion/>");
        else if (clase == "carpeta")
            QVERIFY(QDir().mkdir(ruta));
        else if (clase == "fifo")
            QVERIFY(pruebas::CreaFifo(ruta));
        pruebas::GuardaFifo guarda(ruta);

        // The output starts with a non-empty value, so the checks below prove it is overwritten:
        // with the text on success, and cleared on failure.
        QString leido = QStringLiteral("antes");
        QString error;
        QCOMPARE(TextoOrdenConvocatoria(ruta, cuerpo, leido, &error), leida);
        if (leida) {
            QCOMPARE(leido, texto);
            QCOMPARE(error, QString());
        } else {
            QCOMPARE(leido, QString());
            // The error must name the path and hold the expected part, compared without regard to
            // letter case.
            QVERIFY2(error.contains(ruta) && error.contains(texto, Qt::CaseInsensitive), qPrintable(error));
        }
    }

    // The description must hold exactly the fields the form saves: one it lacks would be saved
    // nowhere, one the form does not have would never be filled.
    void camposDeLaDescripcion_data()
    {
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QString>("faltan"); // "" when none
        QTest::addColumn<QString>("sobran");
        // Every description in this table needs this copy: PROVINCIA is a list, and its copy is
        // saved under its key plus "1".
        const QByteArray copias = "<Parrafo><Campo clave=\"PROVINCIA1\"/></Parrafo>";
        QTest::newRow("completa") << QByteArray(
                                         "<Parrafo><Campo clave=\"NOMBRE\"/> <Campo clave=\"PROVINCIA\"/> "
                                         "<Casilla clave=\"ACTIVO\"/></Parrafo>") +
                                         copias
                                  << ""
                                  << "";
        // Keys match regardless of letter case, and regardless of whether they sit inside a
        // section.
        QTest::newRow("en una sección y en otra letra")
            << QByteArray(
                   "<Seccion pagina=\"0\"><Parrafo><Campo clave=\"nombre\"/> <Campo clave=\"PROVINCIA\"/> "
                   "<Casilla clave=\"Activo\"/></Parrafo></Seccion>") +
                   copias
            << ""
            << "";
        // A field needs to be in both variants. Here it is a W97-only paragraph plus a WXP-only
        // field, which together cover both.
        QTest::newRow("cada variante el suyo")
            << QByteArray("<Parrafo variante=\"W97\"><Campo clave=\"NOMBRE\"/></Parrafo>"
                          "<Parrafo><Campo clave=\"NOMBRE\" variante=\"WXP\"/><Campo clave=\"PROVINCIA\"/>"
                          "<Casilla clave=\"ACTIVO\"/></Parrafo>") +
                   copias
            << ""
            << "";
        QTest::newRow("falta un campo")
            << QByteArray("<Parrafo><Campo clave=\"PROVINCIA\"/><Casilla clave=\"ACTIVO\"/></Parrafo>") +
                   copias
            << "el campo NOMBRE"
            << "";
        QTest::newRow("falta la copia de una lista")
            << QByteArray("<Parrafo><Campo clave=\"NOMBRE\"/><Campo clave=\"PROVINCIA\"/>"
                          "<Casilla clave=\"ACTIVO\"/></Parrafo>")
            << "el campo PROVINCIA1"
            << "";
        // A field present in one variant only is reported as missing, naming the template that
        // lacks it.
        QTest::newRow("solo en una plantilla")
            << QByteArray("<Parrafo><Campo clave=\"NOMBRE\" variante=\"W97\"/><Campo clave=\"PROVINCIA\"/>"
                          "<Casilla clave=\"ACTIVO\"/></Parrafo>") +
                   copias
            << "el campo NOMBRE (en la plantilla WXP)"
            << "";
        QTest::newRow("una clave que el formulario no tiene")
            << QByteArray(
                   "<Parrafo><Campo clave=\"NOMBRE\"/><Campo clave=\"APODO\"/><Campo clave=\"PROVINCIA\"/>"
                   "<Casilla clave=\"ACTIVO\"/></Parrafo>") +
                   copias
            << ""
            << "el campo APODO";
        // A key under the wrong element counts twice: the expected field is missing, and the check
        // box with that key is extra.
        QTest::newRow("una casilla donde va texto")
            << QByteArray("<Parrafo><Casilla clave=\"NOMBRE\"/><Campo clave=\"PROVINCIA\"/>"
                          "<Casilla clave=\"ACTIVO\"/></Parrafo>") +
                   copias
            << "el campo NOMBRE"
            << "la casilla NOMBRE";
        QTest::newRow("texto donde va una casilla")
            << QByteArray("<Parrafo><Campo clave=\"NOMBRE\"/><Campo clave=\"PROVINCIA\"/>"
                          "<Campo clave=\"ACTIVO\"/></Parrafo>") +
                   copias
            << "la casilla ACTIVO"
            << "el campo ACTIVO";
        // The control OptSi has no key, so a check box with that name is extra even though the
        // control exists.
        QTest::newRow("la clave de un control sin ella")
            << QByteArray("<Parrafo><Campo clave=\"NOMBRE\"/><Campo clave=\"PROVINCIA\"/>"
                          "<Casilla clave=\"ACTIVO\"/><Casilla clave=\"OptSi\"/></Parrafo>") +
                   copias
            << ""
            << "la casilla OptSi";
    }
    void camposDeLaDescripcion()
    {
        QFETCH(QByteArray, cuerpo);
        QFETCH(QString, faltan);
        QFETCH(QString, sobran);
        QTemporaryDir dir;
        QFile f(dir.filePath("d.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(DescripcionCon(cuerpo));
        f.close();
        PlantillasSolicitud p;
        QString error;
        QVERIFY2(p.Carga(dir.filePath("d.xml"), ConfMuestra(), &error), qPrintable(error));
        // A text box, a list (saved also as its copy, key + "1"), an option button, and a control
        // that is not saved at all.
        using Tipo = CampoSolicitud::Tipo;
        // The four entries are a text box, a list (saved also as its copy), an option button, and
        // a control without a key. The fourth is not saved, so it is expected nowhere in the
        // description.
        std::vector<CampoSolicitud> campos(4);
        campos[0].control = "txtNombre", campos[0].clave = "NOMBRE", campos[0].tipo = Tipo::Texto;
        campos[1].control = "cboProvincia", campos[1].clave = "PROVINCIA", campos[1].tipo = Tipo::Lista;
        campos[2].control = "optActivo", campos[2].clave = "ACTIVO", campos[2].tipo = Tipo::Opcion;
        campos[3].control = "OptSi", campos[3].tipo = Tipo::Opcion;
        const bool bien = p.CompruebaCampos(campos, &error);
        // The check passes only when nothing is missing and nothing is extra.
        QCOMPARE(bien, faltan.isEmpty() && sobran.isEmpty());
        if (bien) return;
        QCOMPARE(error.section('\n', 1, 1), dir.filePath("d.xml"));
        const QString lineaFaltan = QStringLiteral("Faltan (el formulario los guarda): ");
        const QString lineaSobran = QStringLiteral("Sobran (el formulario no los tiene): ");
        const QStringList lineas = error.split('\n').mid(2);
        QCOMPARE(lineas, (faltan.isEmpty() ? QStringList() : QStringList{lineaFaltan + faltan}) +
                             (sobran.isEmpty() ? QStringList() : QStringList{lineaSobran + sobran}));
    }

    // Whoever edits the description is told the file, the line and what is wrong.
    void erroresDeLaDescripcion_data()
    {
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("elemento") << QByteArray("<Parrafo>a</Parrafo>\n<Imagen/>") << "elemento desconocido <Imagen>";
        QTest::newRow("campo sin clave") << QByteArray("<Parrafo>\n<Campo/></Parrafo>") << "<Campo> sin clave";
        QTest::newRow("celda que no cabe")
            << QByteArray("<Tabla anchos=\"2 2\">\n<Fila><Celda columnas=\"3\"/></Fila></Tabla>")
            << "la celda no cabe";
        QTest::newRow("lista desconocida") << QByteArray("\n<Lista nombre=\"Otras\" anchos=\"2\"/>") << "<Lista>";
        QTest::newRow("seccion") << QByteArray("\n<Seccion pagina=\"7\"/>") << "<Seccion>";
        QTest::newRow("xml") << QByteArray("<Parrafo>\n<Parrafo a=>") << "no es un XML válido";
    }
    void erroresDeLaDescripcion()
    {
        QFETCH(QByteArray, cuerpo);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        QFile f(dir.filePath("d.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(DescripcionCon(cuerpo));
        f.close();
        PlantillasSolicitud p;
        QString error;
        // Some mistakes may only surface when composing. So when loading succeeds, composing the
        // full key runs too, and one of the two steps must fail.
        bool bien = p.Carga(dir.filePath("d.xml"), ConfMuestra(), &error);
        DocumentoWord doc;
        if (bien) bien = p.Compone("DOT_11111", VarianteWord::W97, doc, &error);
        QVERIFY(!bien);
        QVERIFY2(error.contains(motivo) && error.contains(dir.filePath("d.xml")) && error.contains("(línea 5)"),
                 qPrintable(error));
    }
};

MARBEL_TEST_MAIN(TestPlantillasSolicitud)
#include "TestPlantillasSolicitud.moc"
