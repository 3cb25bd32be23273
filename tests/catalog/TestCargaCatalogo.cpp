/*
 * Tests for CargaCatalogo and CargaCuerposInicio, which load a catalog folder into the tables of a
 * Catalogo. Each test builds a fresh CatalogoPrueba fixture, loads the bodies with
 * CargaCuerposInicio and only then runs CargaCatalogo. A ServicioMensajesGuion collects the
 * messages, and ProgresoGrabado records what the progress display was told. The tests then compare
 * the result's state and step, the exact message texts, the tables each step left behind and the
 * progress values. Data-driven cases alter the fixture first by removing a file, rewriting
 * conf.xml or swapping a file's content.
 */
#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>

#include "CargaCatalogo.h"
#include "CatalogoPrueba.h"
#include "FicherosPrueba.h"
#include "ServicioMensajes.h"
#include "TestMain.h"
#include "ValoresConfiguracion.h"

using namespace marbel;
using pruebas::CatalogoPrueba;

namespace {

// Records what the sequence shows.
class ProgresoGrabado : public ProgresoCarga
{
public:
    QString texto;
    QString titulo;
    QList<bool> punteros;
    QList<int> valores;
    // Counts Refresca calls; cargaCompleta expects one per refreshing step.
    int refrescos = 0;

    void MuestraTexto(const QString& t) override { texto = t; }
    void MuestraTitulo(const QString& t) override { titulo = t; }
    void PunteroEspera(bool espera) override { punteros << espera; }
    void Refresca() override { ++refrescos; }

protected:
    // Hook called when the bar changes; appending Valor() here keeps every intermediate value, so
    // valores.last() is the final position and the entries before it show the bar never got there
    // early.
    void BarraCambiada() override { valores << Valor(); }
};

// "name=rows" for each table, "name=-" for one never created.
QString Estado(const Catalogo& c, const QString& nombre)
{
    // TablasPorNombre maps each table name to its pointer, so one helper covers every table. A
    // null pointer means that table was never created.
    const QMap<QString, RecordsetPtr> tablas = TablasPorNombre(c);
    Q_ASSERT(tablas.contains(nombre));
    const RecordsetPtr rs = tablas.value(nombre);
    // A table created but left empty gives "name=0", so the tests can tell an empty table from one
    // that was never made.
    return nombre + u'=' + (rs ? QString::number(rs->RecordCount()) : QStringLiteral("-"));
}

QStringList Estados(const Catalogo& c, const QStringList& nombres)
{
    // Keeps the order of the names, so a QCOMPARE against a literal list also checks which table
    // has which count.
    QStringList e;
    for (const QString& n : nombres)
        e << Estado(c, n);
    return e;
}

// In the expected messages "{f}" stands for the catalog folder (with its "/") and "{c}" for the
// program folder: every message that concerns a file names it on a line of its own.
QString Mensaje53(const QString& fichero)
{
    // The expected text for a missing file: the fixed prefix, then the file name on its own line
    // after the "{f}" placeholder.
    return QStringLiteral("Se ha producido el siguiente error 53-No se ha encontrado el archivo\n{f}") +
           fichero;
}
QString MensajeLinea(int paso, const QString& descripcion, int numero, const QString& lineas)
{
    // Builds "Error en línea <step>.<description> <number>" followed by a line holding the file or
    // the reason. For example MensajeLinea(7, kAcceso, 75, "{f}F0013.enc") gives the access error
    // of step 7 for that file.
    return QStringLiteral("Error en línea %1.%2 %3\n%4").arg(paso).arg(descripcion).arg(numero).arg(lineas);
}
QStringList Sustituye(QStringList textos, const CatalogoPrueba& cat)
{
    // Replaces the placeholders only after the data rows are built, because the fixture folders
    // exist only inside each test run.
    textos.replaceInStrings("{f}", cat.RutaFicheros());
    textos.replaceInStrings("{c}", cat.Carpeta());
    return textos;
}
// Shared descriptions that several expected messages repeat word for word.
const QString kAcceso = QStringLiteral("Error de acceso a la ruta o al archivo");
const QString kNoValido = QStringLiteral("Llamada a procedimiento o argumento no válido");

// conf.xml with numPlazasPorPag (none when null) and one <Tab> per <Visibilidad> given.
QString ConfCon(const QString& plazas, const QStringList& visibilidades)
{
    QString xml = QStringLiteral("<Configuracion Nombre=\"Concurso\"");
    // Only a null QString leaves the attribute out. valoresAdmitidos passes QString() for that,
    // while an empty but non-null value still writes numPlazasPorPag="".
    if (!plazas.isNull()) xml += QStringLiteral(" numPlazasPorPag=\"%1\"").arg(plazas);
    xml += QStringLiteral("><Gaceta><Texto>x</Texto></Gaceta>");
    for (int i = 0; i < visibilidades.size(); ++i)
        xml += QStringLiteral("<Tab><NombreTab>%1</NombreTab><Visibilidad>%2</Visibilidad></Tab>")
                   .arg(i < kPaginasFormulario ? kNombresTab[i] : QStringLiteral("Otra"), visibilidades[i]);
    return xml + QStringLiteral("</Configuracion>");
}
QString MensajeValor(const QString& motivo)
{
    // Every value rejected in conf.xml is reported at step 3 with number 5, followed by the file
    // and the reason. valorFueraDeSuConjunto also checks r.numero == 5.
    return MensajeLinea(3, kNoValido, 5, "{c}/conf.xml\n" + motivo);
}

} // namespace

// Every slot owns its fixture and Catalogo, so no test depends on another's files or tables.
// CargaCuerposInicio must succeed before CargaCatalogo is called.
class TestCargaCatalogo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Loads the unmodified fixture end to end and checks every table's row count, the link lists,
    // the sorting, the progress display and that no working file is left.
    void cargaCompleta()
    {
        CatalogoPrueba cat;
        ServicioMensajesGuion mensajes;
        Catalogo c;
        QVERIFY(CargaCuerposInicio(cat.RutaFicheros(), c, mensajes).Terminada());
        ProgresoGrabado progreso;
        const ResultadoCarga r = CargaCatalogo(cat.Carpeta(), cat.RutaFicheros(), c, mensajes, progreso);
        QVERIFY(r.Terminada());
        QCOMPARE(mensajes.Textos(), QStringList());

        // The expected counts are those of the fixture files. Tables such as rsPlazasCuerpos are
        // created but hold no rows once the load ends.
        QCOMPARE(Estados(c, {"rsCuerpos",        "rsGrupos",          "rsLocalidades",    "rsLocalidadesVac",
                             "rsLocalidadesRes", "rsLocalidadesClon", "rsProvincias",     "rsProvincias2",
                             "rsConsejerias",    "rsConsejerias2",    "rsAreas",          "rsAreas2",
                             "rsZonas",          "rsZonas2",          "rsSituaciones",    "rsInstituciones",
                             "rsPlazasCuerpos",  "rsPlazasGrupos",    "rsOfertaVacantes", "rsOfertaResultas",
                             "rsConvocatorias9", "rsConvocatorias10", "rsSolVacantes",    "rsSolResultas",
                             "rsSolCursos",      "rsSolDocumentos"}),
                 (QStringList{
                     "rsCuerpos=5",        "rsGrupos=3",          "rsLocalidades=4",    "rsLocalidadesVac=4",
                     "rsLocalidadesRes=4", "rsLocalidadesClon=4", "rsProvincias=2",     "rsProvincias2=3",
                     "rsConsejerias=2",    "rsConsejerias2=2",    "rsAreas=2",          "rsAreas2=2",
                     "rsZonas=2",          "rsZonas2=2",          "rsSituaciones=2",    "rsInstituciones=2",
                     "rsPlazasCuerpos=0",  "rsPlazasGrupos=0",    "rsOfertaVacantes=3", "rsOfertaResultas=1",
                     "rsConvocatorias9=4", "rsConvocatorias10=2", "rsSolVacantes=0",    "rsSolResultas=0",
                     "rsSolCursos=0",      "rsSolDocumentos=0"}));
        // The link tables keep the filter of the last body and group, which have no links.
        QCOMPARE(c.rsPlazasCuerpos->Filter().toString(), QStringLiteral("CodCuerpo='C30005'"));
        QCOMPARE(c.rsPlazasGrupos->Filter().toString(), QStringLiteral("CodGrupo='C'"));
        QCOMPARE(c.aPlazasCuerpo.size(), size_t(10));
        QCOMPARE(c.aPlazasGrupo.size(), size_t(3));
        // The three locality tables come sorted; the clone is a second cursor over the first.
        for (const auto& rs : {c.rsLocalidadesVac, c.rsLocalidadesRes}) {
            rs->MoveFirst();
            QCOMPARE(rs->Text("Localidad"), QStringLiteral("Abla"));
        }
        // Adding a row through rsLocalidades makes the clone count go from 4 to 5, which shows
        // both see the same data.
        c.rsLocalidades->AddNew();
        QCOMPARE(c.rsLocalidadesClon->RecordCount(), 5);

        QCOMPARE(progreso.texto, QStringLiteral("\r\nConvocatoria 2024\r\nSanitarios Locales"));
        QCOMPARE(progreso.titulo, QStringLiteral("Concurso de Sanitarios Locales 1.0.0"));
        QCOMPARE(progreso.punteros, (QList<bool>{true, false}));
        QCOMPARE(progreso.refrescos, 4); // after steps 9, 10, 12 and 15
        // 5 bodies (one of group "X") and 3 groups.
        QCOMPARE(progreso.Maximo(), 660 + 120 * 5 + 30 * 3);
        QCOMPARE(progreso.Valor(), progreso.Maximo());
        // Before the end: 18 steps of 30, two of 1, four per body not of group "X", one per group.
        QCOMPARE(progreso.valores.at(progreso.valores.size() - 2), 18 * 30 + 2 + 4 * 30 * 4 + 30 * 3);

        // Every working file was removed once read: no plain catalog is left in the folder.
        QCOMPARE(QDir(cat.RutaFicheros()).entryList({"temp.*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void codigosConComillaSeCarganYSeEncuentran()
    {
        // A body, a group and an area whose codes hold "'": the criteria built from them must
        // compare the codes as they are instead of breaking the whole load.
        CatalogoPrueba cat;
        // Appends lines to the fixture's own file instead of replacing it, so the rest of the
        // catalog still loads.
        const auto anade = [&](const QString& fichero, const QStringList& lineas) {
            cat.Escribe(fichero, cat.Lineas(fichero) + lineas);
        };
        anade("F0004.enc", {"D'0007Cuerpo con comilla", "'X0008Cuerpo del grupo comilla"});
        anade("F0005.enc", {"'"});
        anade("F0007.enc", {"00001'"});
        anade("F0008.enc", {"00005D'0007"});
        anade("F0014.enc", {pruebas::Linea({{1, "0'"}, {3, "04"}, {5, "Área de la comilla"}})});
        for (const QString f : {"F0009.enc", "F0010.enc"})
            anade(f, {pruebas::LineaConvocatoria("00005D'", "Plaza con comilla", "Abla", "0400100", "0'")});
        ServicioMensajesGuion mensajes;
        Catalogo c;
        QVERIFY(CargaCuerposInicio(cat.RutaFicheros(), c, mensajes).Terminada());
        ProgresoGrabado progreso;
        const ResultadoCarga r = CargaCatalogo(cat.Carpeta(), cat.RutaFicheros(), c, mensajes, progreso);
        // On failure the collected messages are printed, which shows the step where the quote
        // broke the load.
        QVERIFY2(r.Terminada(), qPrintable(mensajes.Textos().join(" | ")));
        QCOMPARE(mensajes.Textos(), QStringList());

        // The area is found by its code.
        c.rsConvocatorias9->MoveFirst();
        // The code 00005D' is written with its quote doubled, '00005D''', to keep the criterion's
        // grammar. The search finding it shows the stored code kept its single quote.
        c.rsConvocatorias9->Find("CodConvocatoria='00005D'''");
        QVERIFY(!c.rsConvocatorias9->Eof());
        QCOMPARE(c.rsConvocatorias9->Text("Area"), QStringLiteral("Área de la comilla"));
        // The body's post lists hold its post, cut to five characters.
        const auto cuerpo = std::find_if(c.aPlazasCuerpo.begin(), c.aPlazasCuerpo.end(),
                                         [](const PlazasCuerpo& e) { return e.Codigo == u"D'0007"; });
        QVERIFY(cuerpo != c.aPlazasCuerpo.end());
        QVERIFY(cuerpo->DeConvocatorias);
        QCOMPARE(cuerpo->rsVacantes->RecordCount(), 1);
        cuerpo->rsVacantes->MoveFirst();
        QCOMPARE(cuerpo->rsVacantes->Text("CodConvocatoria"), QStringLiteral("00005"));
        QCOMPARE(cuerpo->rsResultas->RecordCount(), 1);
        // The group's lists come from the offers: post 00001 is offered as a Vacante only.
        const auto grupo = std::find_if(c.aPlazasGrupo.begin(), c.aPlazasGrupo.end(),
                                        [](const PlazasGrupo& e) { return e.Codigo == u"'"; });
        QVERIFY(grupo != c.aPlazasGrupo.end());
        QCOMPARE(grupo->rsVacantes->RecordCount(), 1);
        QCOMPARE(grupo->rsResultas->RecordCount(), 0);
        // A criterion written by hand keeps the grammar: an unbalanced quote still fails.
        QVERIFY_THROWS_EXCEPTION(Fallo, c.rsPlazasGrupos->SetFilter("CodGrupo='''"));
    }

    void maximoDeLaBarra_data()
    {
        // Each row replaces F0004.enc with the listed bodies and F0005.enc with the listed groups.
        QTest::addColumn<QStringList>("cuerpos");
        QTest::addColumn<QStringList>("grupos");
        QTest::newRow("sin grupo X") << QStringList{"A10001Uno", "B20002Dos"} << QStringList{"A"};
        QTest::newRow("todos del grupo X")
            << QStringList{"X00001Uno", "X00002Dos", "X00003Tres"} << QStringList{"A", "B"};
        // Mixes bodies of group X with others. The maximum still counts all 4 bodies: 660 + 480 +
        // 150 = 1290.
        QTest::newRow("mezcla") << QStringList{"X00001Uno", "A10001Uno", "X00003Tres", "C30004Cuatro"}
                                << QStringList{"A", "B", "C", "D", "E"};
    }
    void maximoDeLaBarra()
    {
        QFETCH(QStringList, cuerpos);
        QFETCH(QStringList, grupos);
        CatalogoPrueba cat;
        cat.Escribe("F0004.enc", cuerpos);
        cat.Escribe("F0005.enc", grupos);
        ServicioMensajesGuion mensajes;
        Catalogo c;
        QVERIFY(CargaCuerposInicio(cat.RutaFicheros(), c, mensajes).Terminada());
        ProgresoGrabado progreso;
        QVERIFY(CargaCatalogo(cat.Carpeta(), cat.RutaFicheros(), c, mensajes, progreso).Terminada());
        // The maximum grows by 120 per body and 30 per group, whatever group the bodies belong to.
        const int maximo = 660 + 120 * int(cuerpos.size()) + 30 * int(grupos.size());
        QCOMPARE(progreso.Maximo(), maximo);
        QCOMPARE(progreso.valores.last(), maximo);
        // Stops before the last entry: every value but the final one must stay below the maximum.
        for (int i = 0; i + 1 < progreso.valores.size(); ++i)
            QVERIFY(progreso.valores[i] < maximo);
    }

    void unFalloDetieneLaCargaEnSuPaso_data()
    {
        // The file is removed after the start-up body load, so only CargaCatalogo meets its
        // absence.
        QTest::addColumn<QString>("fichero"); // removed
        QTest::addColumn<QString>("conf");    // replaces conf.xml when not empty
        QTest::addColumn<int>("estado");
        QTest::addColumn<int>("paso");
        QTest::addColumn<QStringList>("textos");
        // Expected "name=count" states: tables of earlier steps keep their rows, those of the
        // failing step exist empty, and later ones were never created ("-").
        QTest::addColumn<QStringList>("tablas");
        const int fallida = int(ResultadoCarga::Estado::Fallida);
        const QString sinNodo = QStringLiteral("Variable de objeto o bloque With no establecida");

        // Losing a catalog file gives two messages: the missing-file error, then the step's access
        // error naming the same file.
        QTest::newRow("falta F0013.enc")
            << "F0013.enc"
            << "" << fallida << 7
            << QStringList{Mensaje53("F0013.enc"), MensajeLinea(7, kAcceso, 75, "{f}F0013.enc")}
            << QStringList{"rsSituaciones=2", "rsGrupos=3", "rsZonas=0",       "rsAreas=0",
                           "rsAreas2=0",      "rsZonas2=0", "rsLocalidades=-", "rsConvocatorias9=-"};
        QTest::newRow("falta F0015.enc")
            << "F0015.enc"
            << "" << fallida << 6
            << QStringList{Mensaje53("F0015.enc"), MensajeLinea(6, kAcceso, 75, "{f}F0015.enc")}
            << QStringList{"rsAreas=0", "rsSituaciones=0", "rsZonas=-", "rsGrupos=-"};
        QTest::newRow("falta F0003.enc")
            << "F0003.enc"
            << "" << fallida << 9
            << QStringList{Mensaje53("F0003.enc"), MensajeLinea(9, kAcceso, 75, "{f}F0003.enc")}
            << QStringList{"rsZonas=2", "rsAreas2=2", "rsLocalidades=0", "rsLocalidadesClon=-",
                           "rsSolCursos=-"};
        QTest::newRow("falta F0012.enc")
            << "F0012.enc"
            << "" << fallida << 16
            << QStringList{Mensaje53("F0012.enc"), MensajeLinea(16, kAcceso, 75, "{f}F0012.enc")}
            << QStringList{"rsConvocatorias9=4", "rsPlazasGrupos=3", "rsOfertaResultas=0",
                           "rsOfertaVacantes=-"};
        // A missing F0009.enc ends the program instead of only failing, and its second message is
        // a plain text rather than an "Error en línea" one.
        QTest::newRow("falta F0009.enc: fin del programa")
            << "F0009.enc"
            << "" << int(ResultadoCarga::Estado::FinPrograma) << 14
            << QStringList{Mensaje53("F0009.enc"), "error al cargar plazas"}
            << QStringList{"rsConvocatorias10=2", "rsConvocatorias9=0", "rsPlazasCuerpos=-"};
        // The text file and conf.xml report one message, the step line itself, with no separate
        // missing-file message.
        QTest::newRow("falta FicheroTexto.txt")
            << "FicheroTexto.txt"
            << "" << fallida << 2
            << QStringList{MensajeLinea(2, "No se ha encontrado el archivo", 53, "{f}FicheroTexto.txt")}
            << QStringList{"rsAreas=-"};
        // Goes up from the catalog folder to conf.xml, which the messages name under the program
        // folder "{c}".
        QTest::newRow("falta conf.xml")
            << "../conf.xml"
            << "" << fallida << 3
            << QStringList{MensajeLinea(3, "No se ha encontrado el archivo", 53, "{c}/conf.xml")}
            << QStringList{"rsAreas=-"};
        // The parser's reason and position, not a missing node.
        QTest::newRow("conf.xml que no es XML")
            << ""
            << "<Configuracion Nombre=\"Concurso\">\n<Gaceta><Texto>x</Texto>\n</Configuracion>" << fallida
            << 3
            << QStringList{MensajeLinea(3, "No es un XML válido", 1000,
                                        "{c}/conf.xml\nLa etiqueta de cierre no corresponde a la de apertura "
                                        "(línea 3, columna 3)")}
            << QStringList{"rsAreas=-"};
        // A conf.xml without <Gaceta> names the first node it cannot find, <Texto> inside
        // <Gaceta>, with number 91.
        QTest::newRow("conf.xml sin Gaceta")
            << ""
            << "<Configuracion Nombre=\"Concurso\"/>" << fallida << 3
            << QStringList{MensajeLinea(3, sinNodo, 91, "{c}/conf.xml\nFalta el elemento <Texto> del elemento <Gaceta> de <Configuracion>.")}
            << QStringList{"rsAreas=-"};
        QTest::newRow("conf.xml sin Nombre")
            << ""
            << "<Configuracion><Gaceta><Texto>x</Texto></Gaceta></Configuracion>" << fallida << 3
            << QStringList{MensajeLinea(3, sinNodo, 91, "{c}/conf.xml\nFalta el atributo Nombre del elemento <Configuracion>.")}
            << QStringList{"rsAreas=-"};
    }
    // The values the form reads later, checked by the same rule at loading: a wrong one stops the
    // load at the step that reads conf.xml, naming the file and the node.
    void valorFueraDeSuConjunto_data()
    {
        QTest::addColumn<QString>("conf");
        QTest::addColumn<QString>("motivo");
        // Five valid visibilities, so each row in the loop differs from a valid file only in the
        // attribute.
        const QStringList todas{"S", "S", "S", "S", "S"};
        const QString tab2 =
            QStringLiteral("El elemento <Visibilidad> del elemento <Tab> número 2 vale «%1»: "
                           "debe ser S o N");
        // Every rejected visibility is reported with its tab number and its raw value, an empty
        // one included as «».
        QTest::newRow("Visibilidad x") << ConfCon("30", {"S", "x", "S", "S", "S"}) << tab2.arg("x");
        QTest::newRow("Visibilidad vacía") << ConfCon("30", {"S", "", "S", "S", "S"}) << tab2.arg("");
        QTest::newRow("Visibilidad Sí") << ConfCon("30", {"S", "Sí", "N", "S", "S"}) << tab2.arg("Sí");
        QTest::newRow("Visibilidad SN") << ConfCon("30", {"S", "SN", "S", "S", "S"}) << tab2.arg("SN");
        QTest::newRow("Visibilidad del quinto")
            << ConfCon("30", {"S", "N", "S", "S", "1"})
            << "El elemento <Visibilidad> del elemento <Tab> número 5 vale «1»: debe ser S o N";
        const QString plazas = QStringLiteral("El atributo numPlazasPorPag del elemento <Configuracion> vale "
                                              "«%1»: debe ser un número entero de 1 a 500");
        // Only plain whole numbers from 1 to 500 pass. Signs, decimals, exponents, words, empty
        // text and a value beyond the int range all get the same range message, quoted as written.
        for (const char* v : {"0", "501", "-5", "+30", "30.5", "3e1", "treinta", "", "99999999999999"})
            QTest::addRow("numPlazasPorPag «%s»", v) << ConfCon(v, todas) << plazas.arg(v);
        // One <Tab> per page, each naming its own, before their values are looked at.
        QString repetida = ConfCon("30", todas);
        // The fourth tab is given the third tab's name, so the duplicate is reported with both tab
        // numbers.
        repetida.replace("<NombreTab>Plazas Resultas<", "<NombreTab>Plazas Vacantes<");
        QTest::newRow("NombreTab repetido")
            << repetida
            << "El elemento <NombreTab> del elemento <Tab> número 4 vale «Plazas Vacantes», como el del elemento <Tab> "
               "número 3: cada página va una sola vez";
        // The "x" in tab 2 stays, so this row also shows the unknown name is reported rather than
        // the bad visibility.
        QString desconocida = ConfCon("30", {"S", "x", "S", "S", "S"});
        desconocida.replace("<NombreTab>Cursos<", "<NombreTab>Formación<");
        QTest::newRow("NombreTab desconocido")
            << desconocida
            << "El elemento <NombreTab> del elemento <Tab> número 2 vale «Formación», que no es el nombre de ninguna "
               "página: debe ser uno de «Datos Personales», «Cursos», «Plazas Vacantes», «Plazas Resultas», «Cursos "
               "Realizados»";
        // With more tabs than pages, the extra one is reported by its number together with the
        // total expected.
        QTest::newRow("sexto Tab") << ConfCon("30", {"S", "S", "S", "S", "S", "S"})
                                   << "Sobra el elemento <Tab> número 6: hay 6, y debe haber uno por página del "
                                      "formulario, 5 en total";
        // The attribute is looked at before the pages.
        QTest::newRow("los dos mal") << ConfCon("0", {"x", "S", "S", "S", "S"}) << plazas.arg("0");
    }
    void valorFueraDeSuConjunto()
    {
        QFETCH(QString, conf);
        QFETCH(QString, motivo);
        CatalogoPrueba cat;
        // Rewrites conf.xml in the program folder before either load runs.
        cat.EscribeConf(conf);
        ServicioMensajesGuion mensajes;
        Catalogo c;
        QVERIFY(CargaCuerposInicio(cat.RutaFicheros(), c, mensajes).Terminada());
        ProgresoGrabado progreso;
        const ResultadoCarga r = CargaCatalogo(cat.Carpeta(), cat.RutaFicheros(), c, mensajes, progreso);
        QCOMPARE(r.estado, ResultadoCarga::Estado::Fallida);
        QCOMPARE(r.paso, 3);
        QCOMPARE(r.numero, 5);
        QCOMPARE(mensajes.Textos(), Sustituye({MensajeValor(motivo)}, cat));
        // Step 3 fails before step 6 creates rsAreas, so the pointer must still be null.
        QVERIFY(!c.rsAreas);
    }

    // What the rule lets through: S and N in either case with blanks around, any whole number of
    // posts from 1 to 500, and settings that are not there (the form asks for those itself).
    void valoresAdmitidos_data()
    {
        QTest::addColumn<QString>("conf");
        // Case and surrounding blanks, newlines and tabs included, do not matter for S and N.
        QTest::newRow("minúsculas y blancos") << ConfCon("30", {"s", " N ", "\n  S\t", "n", "S"});
        QTest::newRow("1 plaza") << ConfCon(" 1 ", {"S", "S", "S", "S", "S"});
        QTest::newRow("500 plazas") << ConfCon("500", {"S", "S", "S", "S", "S"});
        // A leading zero is accepted, unlike a leading "+", which valorFueraDeSuConjunto rejects.
        QTest::newRow("con cero delante") << ConfCon("030", {"S", "S", "S", "S", "S"});
        // No attribute and no <Tab> at all: settings left out are not errors at load time.
        QTest::newRow("sin los ajustes del formulario") << ConfCon(QString(), {});
    }
    void valoresAdmitidos()
    {
        QFETCH(QString, conf);
        CatalogoPrueba cat;
        cat.EscribeConf(conf);
        ServicioMensajesGuion mensajes;
        Catalogo c;
        QVERIFY(CargaCuerposInicio(cat.RutaFicheros(), c, mensajes).Terminada());
        ProgresoGrabado progreso;
        QVERIFY(CargaCatalogo(cat.Carpeta(), cat.RutaFicheros(), c, mensajes, progreso).Terminada());
        QCOMPARE(mensajes.Textos(), QStringList());
    }

    void unFalloDetieneLaCargaEnSuPaso()
    {
        QFETCH(QString, fichero);
        QFETCH(QString, conf);
        QFETCH(int, estado);
        QFETCH(int, paso);
        QFETCH(QStringList, textos);
        QFETCH(QStringList, tablas);
        CatalogoPrueba cat;
        ServicioMensajesGuion mensajes;
        Catalogo c;
        QVERIFY(CargaCuerposInicio(cat.RutaFicheros(), c, mensajes).Terminada());
        // Removing after CargaCuerposInicio keeps the start-up load out of the case; only
        // CargaCatalogo meets the missing file.
        if (!fichero.isEmpty()) cat.Borra(fichero);
        // An empty conf column leaves the fixture's own conf.xml in place.
        if (!conf.isEmpty()) cat.EscribeConf(conf);

        ProgresoGrabado progreso;
        const ResultadoCarga r = CargaCatalogo(cat.Carpeta(), cat.RutaFicheros(), c, mensajes, progreso);
        QCOMPARE(int(r.estado), estado);
        QCOMPARE(r.paso, paso);
        QCOMPARE(mensajes.Textos(), Sustituye(textos, cat));
        // Every step-failure line must be shown without an icon, whatever the rest of the messages
        // use.
        for (const auto& m : mensajes.Mensajes())
            if (m.texto.startsWith("Error en línea")) QCOMPARE(m.icono, ServicioMensajes::Icono::Ninguno);
        QStringList nombres;
        for (const QString& t : tablas)
            nombres << t.section('=', 0, 0);
        QCOMPARE(Estados(c, nombres), tablas);
        // The pointer is never left busy, and the bar never reaches its end.
        QCOMPARE(progreso.punteros, (QList<bool>{true, false}));
        // A maximum of 0 is allowed for failures that stop before the bar's size has been set.
        QVERIFY(progreso.Valor() < progreso.Maximo() || progreso.Maximo() == 0);
    }

    // A catalog file swapped for another, emptied or grown past any catalog's size stops the
    // loading at its step, naming it, and leaves no working file. Swapped, F0008 and F0009 loaded
    // into tables of empty fields and the application printed.
    void ficheroCambiadoDetieneLaCarga_data()
    {
        QTest::addColumn<QString>("fichero");
        // "vacío" writes a file with no lines, "8 GB" a sparse file of that size, and any other
        // value copies that fixture file's lines.
        QTest::addColumn<QString>("contenido"); // another file's lines, "vacío" or "8 GB"
        QTest::addColumn<int>("estado");
        QTest::addColumn<int>("paso");
        QTest::addColumn<QStringList>("textos");
        const int fallida = int(ResultadoCarga::Estado::Fallida);
        const QString formato = QStringLiteral("Formato de archivo no válido");
        QTest::newRow("F0009 con las líneas de F0008: fin del programa")
            << "F0009.enc"
            << "F0008.enc" << int(ResultadoCarga::Estado::FinPrograma) << 14
            << QStringList{"error al cargar plazas\n{f}F0009.enc\nSu línea 1 («00001A10001») no tiene CodLocalidad "
                           "(columnas 163 a 169). No es el fichero de las plazas de una convocatoria del catálogo, o "
                           "está dañado."};
        QTest::newRow("F0008 con las líneas de F0009")
            << "F0008.enc"
            << "F0009.enc" << fallida << 15
            << QStringList{MensajeLinea(15, formato, 321,
                                        "{f}F0008.enc\nSu línea 1 («00001A1Médico de EBAP Consejería de Salu…») "
                                        "tiene 188 caracteres, y las de este fichero tienen como mucho 11. No es el "
                                        "fichero de las plazas de cada cuerpo del catálogo, o está dañado.")};
        QTest::newRow("F0016 con las líneas de F0015")
            << "F0016.enc"
            << "F0015.enc" << fallida << 10
            << QStringList{MensajeLinea(10, formato, 321,
                                        "{f}F0016.enc\nSu línea 1 («01NServicio activo») tiene 18 caracteres, y las "
                                        "de este fichero tienen como mucho 9. No es el fichero de las localidades de "
                                        "cada institución del catálogo, o está dañado.")};
        QTest::newRow("F0013 vacío")
            << "F0013.enc"
            << "vacío" << fallida << 7
            << QStringList{MensajeLinea(7, formato, 321,
                                        "{f}F0013.enc\nNo tiene ninguna línea. No es el fichero de las zonas básicas "
                                        "de salud del catálogo, o está dañado.")};
        QTest::newRow("F0013 de 8 GB")
            << "F0013.enc"
            << "8 GB" << fallida << 7
            << QStringList{"Se ha producido el siguiente error 321-Formato de archivo no válido\n{f}F0013.enc\nOcupa "
                           "8,0 GB y como mucho se admiten 64,0 MB: no es un fichero del catálogo, o está dañado.",
                           MensajeLinea(7, kAcceso, 75, "{f}F0013.enc")};
    }
    void ficheroCambiadoDetieneLaCarga()
    {
        QFETCH(QString, fichero);
        QFETCH(QString, contenido);
        QFETCH(int, estado);
        QFETCH(int, paso);
        QFETCH(QStringList, textos);
        CatalogoPrueba cat;
        if (contenido == "8 GB")
            QVERIFY(pruebas::CreaFicheroDisperso(cat.RutaFicheros() + fichero, qint64(8) << 30));
        else
            cat.Escribe(fichero, contenido == "vacío" ? QStringList() : cat.Lineas(contenido));
        ServicioMensajesGuion mensajes;
        Catalogo c;
        QVERIFY(CargaCuerposInicio(cat.RutaFicheros(), c, mensajes).Terminada());
        ProgresoGrabado progreso;
        const ResultadoCarga r = CargaCatalogo(cat.Carpeta(), cat.RutaFicheros(), c, mensajes, progreso);
        QCOMPARE(int(r.estado), estado);
        QCOMPARE(r.paso, paso);
        QCOMPARE(mensajes.Textos(), Sustituye(textos, cat));
        QCOMPARE(progreso.punteros, (QList<bool>{true, false}));
        // Even a failed load must not leave its working copy of the file in the folder.
        QCOMPARE(QDir(cat.RutaFicheros()).entryList({"temp.*"}, QDir::Files | QDir::Hidden), QStringList());
    }

    void cargaDeCuerposAlInicio()
    {
        CatalogoPrueba cat;
        ServicioMensajesGuion mensajes;
        Catalogo c;
        // The start-up load fills only rsCuerpos, and rsGrupos stays unset until CargaCatalogo
        // runs.
        QVERIFY(CargaCuerposInicio(cat.RutaFicheros(), c, mensajes).Terminada());
        QCOMPARE(c.rsCuerpos->RecordCount(), 5);
        QVERIFY(!c.rsGrupos);

        cat.Borra("F0004.enc");
        // A fresh Catalogo, so the tables of the first load cannot hide what the failing load
        // leaves.
        Catalogo sin;
        const ResultadoCarga r = CargaCuerposInicio(cat.RutaFicheros(), sin, mensajes);
        QCOMPARE(r.estado, ResultadoCarga::Estado::Fallida);
        QCOMPARE(r.numero, 75);
        // The file line starts with a newline, ready to go under the message's first line.
        QCOMPARE(r.lineasFichero, "\n" + cat.RutaFicheros() + "F0004.enc");
        QCOMPARE(mensajes.Textos(), Sustituye({Mensaje53("F0004.enc")}, cat));
        // On failure rsCuerpos is still created, empty, rather than left null.
        QCOMPARE(sin.rsCuerpos->RecordCount(), 0);
    }
};

// The moc output included after this line is needed because the Q_OBJECT class is declared in this
// .cpp file.
MARBEL_TEST_MAIN(TestCargaCatalogo)
#include "TestCargaCatalogo.moc"
