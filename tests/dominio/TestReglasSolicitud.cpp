/*
 * Tests the request's rule functions with fixed inputs: date parsing against a given today, the
 * key and data checks that return the first missing item's message, the lookup of a body's places,
 * the quoting of an equality criterion, and the reading of conf.xml. The configuration tests write
 * their own file through EscribeConf into a temporary folder and read it with
 * LeeConfiguracionSolicitud. On refusal they check a three-part error: a fixed header line, the
 * file's native path, and a last line with the reason. They also check that a refused read leaves
 * the target configuration as it was.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ConfiguracionSolicitud.h"
#include "ReglasSolicitud.h"
#include "SolicitudPrueba.h"
#include "ValoresConfiguracion.h"
#include "XmlDocumento.h"
#include "TestMain.h"

using namespace marbel;
using Estado = ComprobacionFecha::Estado;

namespace {

// conf.xml in `carpeta`: `plazas` posts a page, and one <Tab> per name with its visibility.
bool EscribeConf(const QString& carpeta, const QString& plazas, const QStringList& nombres,
                 const QStringList& visibilidades)
{
    // plazas goes in verbatim, blanks and signs included, so the strict tests can feed values the
    // reader must trim or refuse.
    QString xml = QStringLiteral("<Configuracion Nombre=\"Concurso\" numPlazasPorPag=\"%1\">").arg(plazas);
    // The multi-argument arg fills %1 with the index, %2 with the visibility and %3 with the name
    // in one pass, so text inside a name is not substituted again; value(i) gives an empty
    // visibility when the list is shorter than the names.
    for (qsizetype i = 0; i < nombres.size(); ++i)
        xml += QStringLiteral("<Tab><NombreTab>%3</NombreTab><Visibilidad>%2</Visibilidad>"
                              "<TituloTab>t%1</TituloTab><TituloSobreGrid>g%1</TituloSobreGrid></Tab>")
                   .arg(QString::number(i), visibilidades.value(i), nombres[i]);
    xml += QStringLiteral("</Configuracion>");
    QFile f(carpeta + QStringLiteral("/conf.xml"));
    // Fails when the file can't be opened or nothing was written; QFile closes on destruction, so
    // the data is on disk before the reader opens it.
    return f.open(QIODevice::WriteOnly) && f.write(xml.toUtf8()) > 0;
}

} // namespace

class TestReglasSolicitud : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Today is fixed at 12 March 2024 in fecha(), so the "hoy" and "mañana" rows stay stable.
    // Valid dates come back as dd/MM/yyyy with zeros added; refused ones come back unchanged.
    void fecha_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QString>("reescrita");
        QTest::newRow("vacía") << "" << int(Estado::Vacia) << "";
        QTest::newRow("sin ceros") << "3/4/2001" << int(Estado::Valida) << "03/04/2001";
        QTest::newRow("puntos") << "3.4.2001" << int(Estado::Valida) << "03/04/2001";
        // Two-digit years are widened: 01 becomes 2001 and 75 becomes 1975.
        QTest::newRow("año corto") << "3/4/01" << int(Estado::Valida) << "03/04/2001";
        QTest::newRow("año corto del siglo pasado") << "3/4/75" << int(Estado::Valida) << "03/04/1975";
        QTest::newRow("bisiesto") << "29/02/2000" << int(Estado::Valida) << "29/02/2000";
        QTest::newRow("no bisiesto") << "29/02/1900" << int(Estado::NoEsFecha) << "29/02/1900";
        QTest::newRow("31 de febrero") << "31/02/2001" << int(Estado::NoEsFecha) << "31/02/2001";
        QTest::newRow("mes 13") << "01/13/2001" << int(Estado::NoEsFecha) << "01/13/2001";
        QTest::newRow("separadores mezclados") << "01/02-2001" << int(Estado::NoEsFecha) << "01/02-2001";
        QTest::newRow("texto") << "hoy" << int(Estado::NoEsFecha) << "hoy";
        // The accepted range runs from 1/1/1900 to today inclusive: the day before and the day
        // after are FueraDeRango, yet their text is still padded.
        QTest::newRow("primer día") << "1/1/1900" << int(Estado::Valida) << "01/01/1900";
        QTest::newRow("víspera") << "31/12/1899" << int(Estado::FueraDeRango) << "31/12/1899";
        QTest::newRow("hoy") << "12/03/2024" << int(Estado::Valida) << "12/03/2024";
        QTest::newRow("mañana") << "13/3/2024" << int(Estado::FueraDeRango) << "13/03/2024";
    }
    void fecha()
    {
        QFETCH(QString, texto);
        QFETCH(int, estado);
        QFETCH(QString, reescrita);
        const ComprobacionFecha r = CompruebaFecha(texto, QDate(2024, 3, 12));
        QCOMPARE(int(r.estado), estado);
        QCOMPARE(r.texto, reescrita);
    }

    // The rows fix the order of checks: DNI first, then body, then group, and the spouse's DNI
    // only when the request depends on the spouse; an empty message means the key is complete.
    void clave_data()
    {
        QTest::addColumn<QString>("dni");
        QTest::addColumn<bool>("cuerpo");
        QTest::addColumn<bool>("grupo");
        QTest::addColumn<bool>("conyuge");
        QTest::addColumn<QString>("dniConyuge");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("completa") << "12345678Z" << true << true << false << "" << "";
        QTest::newRow("sin DNI") << "" << true << true << false << ""
                                 << "Es necesario rellenar el DNI para grabar los datos o imprimir el informe";
        // With DNI, body and group all missing, only the DNI message is returned.
        QTest::newRow("sin cuerpo, primero el DNI") << "" << false << false << false << ""
                                 << "Es necesario rellenar el DNI para grabar los datos o imprimir el informe";
        QTest::newRow("sin cuerpo") << "12345678Z" << false << true << false << ""
            << "Es necesario seleccionar un cuerpo o escala para grabar los datos o imprimir el informe";
        QTest::newRow("sin grupo") << "12345678Z" << true << false << false << ""
            << "Es necesario seleccionar un grupo para grabar los datos o imprimir el informe";
        QTest::newRow("cónyuge sin DNI") << "12345678Z" << true << true << true << ""
                                         << "El DNI de su cónyuge no es válido";
        QTest::newRow("cónyuge con DNI") << "12345678Z" << true << true << true << "11111111H" << "";
    }
    void clave()
    {
        QFETCH(QString, dni);
        QFETCH(bool, cuerpo);
        QFETCH(bool, grupo);
        QFETCH(bool, conyuge);
        QFETCH(QString, dniConyuge);
        QFETCH(QString, mensaje);
        // The braces fill the checked struct positionally, so the column order has to follow its
        // fields.
        QCOMPARE(CompruebaClave({dni, cuerpo, grupo, conyuge, dniConyuge}), mensaje);
    }

    // Checked in order name, first surname, birth date, then places: one vacancy or one remaining
    // post is enough, and both at zero fails.
    void datos_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("apellido");
        QTest::addColumn<QString>("nacimiento");
        QTest::addColumn<int>("vacantes");
        QTest::addColumn<int>("resultas");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("completa con vacantes") << "Ana" << "Gil" << "01/01/1980" << 1 << 0 << "";
        QTest::newRow("completa con resultas") << "Ana" << "Gil" << "01/01/1980" << 0 << 2 << "";
        QTest::newRow("sin nombre") << "" << "" << "" << 0 << 0 << "El campo Nombre es obligatorio";
        QTest::newRow("sin apellido") << "Ana" << "" << "" << 1 << 0 << "El campo Primer Apellido es obligatorio";
        QTest::newRow("sin nacimiento") << "Ana" << "Gil" << "" << 1 << 0
                                        << "El campo Fecha de nacimiento es obligatorio";
        QTest::newRow("sin plazas") << "Ana" << "Gil" << "01/01/1980" << 0 << 0 << "No hay ninguna plaza seleccionada";
    }
    void datos()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, apellido);
        QFETCH(QString, nacimiento);
        QFETCH(int, vacantes);
        QFETCH(int, resultas);
        QFETCH(QString, mensaje);
        QCOMPARE(CompruebaDatos({nombre, apellido, nacimiento, vacantes, resultas}), mensaje);
    }

    void buscaPlazasEnCuerpo()
    {
        // Five entries with repeated codes and mixed origins; the function returns the index of
        // the first entry whose code equals the searched one and whose DeConvocatorias flag
        // matches, or -1.
        std::vector<PlazasCuerpo> lista(5);
        const QString codigos[] = {"A1", "A1", "B2", "B2", "A10"};
        const bool origen[] = {true, false, false, true, true};
        for (size_t i = 0; i < lista.size(); ++i) {
            lista[i].Codigo = codigos[i];
            lista[i].DeConvocatorias = origen[i];
        }
        QCOMPARE(BuscaPlazasEnCuerpo(lista, "A1", true), int16_t(0));
        QCOMPARE(BuscaPlazasEnCuerpo(lista, "A1", false), int16_t(1));
        // B2 with true skips index 2, whose flag is false, and lands on 3.
        QCOMPARE(BuscaPlazasEnCuerpo(lista, "B2", true), int16_t(3));
        QCOMPARE(BuscaPlazasEnCuerpo(lista, "a1", true), int16_t(-1)); // exactly
        // Codes match whole: "A" finds neither "A1" nor "A10".
        QCOMPARE(BuscaPlazasEnCuerpo(lista, "A", true), int16_t(-1));
        QCOMPARE(BuscaPlazasEnCuerpo({}, "A1", true), int16_t(-1));
    }

    void configuracion()
    {
        // Reads a conf.xml built by the shared test helper with visibilities SNSSN: each S becomes
        // 1 after DOT_, giving DOT_10110, and Visible takes a zero-based index, so tab 1 (N) is
        // hidden and tab 2 (S) shown.
        QTemporaryDir dir;
        QFile f(dir.filePath("conf.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pruebas::ConfXml("SNSSN"));
        f.close();
        ConfiguracionSolicitud conf;
        QString error;
        QVERIFY2(LeeConfiguracionSolicitud(dir.path(), conf, &error), qPrintable(error));
        QCOMPARE(conf.ClaveTabs, QStringLiteral("DOT_10110"));
        QCOMPARE(conf.NumPlazasPorPag, QStringLiteral("35"));
        QCOMPARE(conf.Titulo("2.1.3"), QStringLiteral("Concurso de Prueba 2.1.3"));
        QCOMPARE(conf.aTabs[4].NombreTab, QStringLiteral("Cursos Realizados"));
        QCOMPARE(conf.aTabs[4].Indice, int16_t(4));
        QVERIFY(!conf.Visible(1) && conf.Visible(2));

        // A folder without conf.xml fails with an error that names the file.
        QVERIFY(!LeeConfiguracionSolicitud(dir.filePath("no-existe"), conf, &error));
        QVERIFY(error.contains("conf.xml"));
        QCOMPARE(conf.ClaveTabs, QStringLiteral("DOT_10110")); // what was read stays
    }

    // Each value outside its set is refused naming the file and the node, never read as some
    // default: "s" hid the personal page, and the next save lost the name and the birth date.
    void configuracionEstricta_data()
    {
        QTest::addColumn<QString>("plazas");
        QTest::addColumn<QStringList>("visibilidades");
        QTest::addColumn<QString>("clave");  // ClaveTabs when it is read
        QTest::addColumn<QString>("numero"); // NumPlazasPorPag when it is read
        QTest::addColumn<QString>("motivo"); // the error's last line otherwise
        const QStringList todas{"S", "S", "S", "S", "S"};
        // Visibility is trimmed and case-insensitive: s, " N ", "\n S\t", n, S give DOT_10101.
        QTest::newRow("en minúsculas y con blancos")
            << "30" << QStringList{"s", " N ", "\n S\t", "n", "S"} << "DOT_10101"
            << "30"
            << "";
        // The page size is trimmed and read as a decimal integer, so " 035 " is stored as "35"; 1
        // and 500 are the inclusive limits.
        QTest::newRow("plazas con blancos y cero delante") << " 035 " << todas << "DOT_11111"
                                                           << "35"
                                                           << "";
        QTest::newRow("1 plaza") << "1" << todas << "DOT_11111"
                                 << "1"
                                 << "";
        QTest::newRow("500 plazas") << "500" << todas << "DOT_11111"
                                    << "500"
                                    << "";
        // The Tab number in messages counts from 1, so the x in the second entry reports número 2.
        const QString tab =
            QStringLiteral("El elemento <Visibilidad> del elemento <Tab> número %1 vale «%2»: "
                           "debe ser S o N.");
        QTest::newRow("x en la segunda") << "30" << QStringList{"S", "x", "S", "S", "S"} << ""
                                         << "" << tab.arg(2).arg("x");
        QTest::newRow("vacía en la primera") << "30" << QStringList{"", "S", "S", "S", "S"} << ""
                                             << "" << tab.arg(1).arg("");
        QTest::newRow("Sí en la quinta") << "30" << QStringList{"S", "S", "S", "S", "Sí"} << ""
                                         << "" << tab.arg(5).arg("Sí");
        QTest::newRow("No en la cuarta") << "30" << QStringList{"S", "S", "S", "No", "S"} << ""
                                         << "" << tab.arg(4).arg("No");
        const QString plazas =
            QStringLiteral("El atributo numPlazasPorPag del elemento <Configuracion> vale «%1»: "
                           "debe ser un número entero de 1 a 500.");
        // Out-of-range, signed, decimal, word and empty values each get a row, named by addRow
        // after the value itself.
        for (const char* v : {"0", "501", "-1", "+30", "30.0", "treinta", ""})
            QTest::addRow("numPlazasPorPag «%s»", v) << v << todas << ""
                                                     << "" << plazas.arg(v);
    }
    void configuracionEstricta()
    {
        QFETCH(QString, plazas);
        QFETCH(QStringList, visibilidades);
        QFETCH(QString, clave);
        QFETCH(QString, numero);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        QStringList nombres;
        // Tab names come from kNombresTab in order, one per visibility, so only the visibility
        // decides each row's outcome.
        for (int i = 0; i < visibilidades.size(); ++i)
            nombres << kNombresTab[i];
        QVERIFY(EscribeConf(dir.path(), plazas, nombres, visibilidades));

        ConfiguracionSolicitud conf;
        // A sentinel value shows whether a refused read touched the target.
        conf.ClaveTabs = "antes";
        QString error;
        const bool leida = LeeConfiguracionSolicitud(dir.path(), conf, &error);
        if (motivo.isEmpty()) {
            QVERIFY2(leida, qPrintable(error));
            QCOMPARE(conf.ClaveTabs, clave);
            QCOMPARE(conf.NumPlazasPorPag, numero);
            // Digit i after the DOT_ prefix, at position 4 + i, drives both the stored Visibilidad
            // and Visible(i).
            for (int i = 0; i < 5; ++i) {
                // One spelling for what the form and saving compare.
                QCOMPARE(conf.aTabs[size_t(i)].Visibilidad,
                         clave.at(4 + i) == '1' ? QString("S") : QString("N"));
                QCOMPARE(conf.Visible(i), clave.at(4 + i) == '1');
            }
        } else {
            QVERIFY(!leida);
            QCOMPARE(error.section('\n', 1, 1), QDir::toNativeSeparators(dir.filePath("conf.xml")));
            QCOMPARE(error.section('\n', -1), motivo);
            QCOMPARE(conf.ClaveTabs, QStringLiteral("antes")); // nothing half read
        }
    }

    // One <Tab> per page, each naming the page of its place: the form takes each <Tab> by its
    // place, so a renamed, repeated or extra one would set another page's caption and visibility.
    void paginasDeConf_data()
    {
        QTest::addColumn<QStringList>("nombres"); // one <Tab> each
        QTest::addColumn<QString>("motivo");      // the error's last line; "" when read
        // The five page names in form order; a row passes only when each <Tab> names the page of
        // its place.
        const QStringList bien{"Datos Personales", "Cursos", "Plazas Vacantes", "Plazas Resultas", "Cursos Realizados"};
        const QString nodo = QStringLiteral("El elemento <NombreTab> del elemento <Tab> número %1 vale «%2»");
        QTest::newRow("los del programa") << bien << "";
        QStringList otraForma = bien;
        otraForma[2] = " plazas VACANTES\n";
        // Names are matched trimmed and ignoring case, so " plazas VACANTES\n" still names the
        // third page.
        QTest::newRow("en otra caja y con blancos") << otraForma << "";
        QStringList desconocido = bien;
        desconocido[1] = "Formación";
        QTest::newRow("desconocido")
            << desconocido
            << nodo.arg(2).arg("Formación") +
                   ", que no es el nombre de ninguna página: debe ser uno de «Datos Personales», «Cursos», «Plazas "
                   "Vacantes», «Plazas Resultas», «Cursos Realizados».";
        QStringList repetido = bien;
        repetido[3] = "Plazas Vacantes";
        QTest::newRow("repetido")
            << repetido
            << nodo.arg(4).arg("Plazas Vacantes") + ", como el del elemento <Tab> número 3: cada página va una sola vez.";
        QStringList cambiados = bien;
        // Swapping the vacancy and remaining-post pages is reported at the first wrong place, Tab
        // número 3, with the page expected there.
        cambiados.swapItemsAt(2, 3);
        QTest::newRow("dos cambiados de sitio")
            << cambiados
            << nodo.arg(3).arg("Plazas Resultas") +
                   ": en ese lugar va la página «Plazas Vacantes» (las páginas van en el orden del formulario).";
        // A sixth <Tab> is refused by count, even though its name is a known page.
        QTest::newRow("un sexto <Tab>")
            << bien + QStringList{"Cursos"}
            << "Sobra el elemento <Tab> número 6: hay 6, y debe haber uno por página del formulario, 5 en total.";
    }
    void paginasDeConf()
    {
        QFETCH(QStringList, nombres);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        // Every Tab gets S, so only the names can fail.
        QVERIFY(EscribeConf(dir.path(), QStringLiteral("30"), nombres, QStringList(nombres.size(), QStringLiteral("S"))));
        ConfiguracionSolicitud conf;
        conf.ClaveTabs = "antes";
        QString error;
        const bool leida = LeeConfiguracionSolicitud(dir.path(), conf, &error);
        QCOMPARE(leida, motivo.isEmpty());
        if (leida) {
            QCOMPARE(conf.ClaveTabs, QString("DOT_11111"));
            return;
        }
        QCOMPARE(error.section('\n', 0, 0),
                 QString("No se puede abrir la solicitud: el fichero de configuración no es válido."));
        QCOMPARE(error.section('\n', 1, 1), QDir::toNativeSeparators(dir.filePath("conf.xml")));
        QCOMPARE(error.section('\n', -1), motivo);
        QCOMPARE(conf.ClaveTabs, QStringLiteral("antes"));
        // The loading sequence refuses it by the same rule.
        XmlDocumento doc;
        QVERIFY(doc.Carga(dir.filePath("conf.xml")));
        // CompruebaValoresConf works on an already loaded document and returns the bare reason;
        // the test uppercases its first letter and adds the final period before comparing with the
        // reader's last line.
        const QString alCargar = CompruebaValoresConf(doc);
        QCOMPARE(alCargar.at(0).toUpper() + alCargar.mid(1) + '.', motivo);
    }

    void confQueNoEsXml()
    {
        // The reason once, after the path; not the path again inside it.
        QTemporaryDir dir;
        QFile f(dir.filePath("conf.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<Configuracion>\n<Tab>\n</Configuracion>");
        f.close();
        ConfiguracionSolicitud conf;
        QString error;
        QVERIFY(!LeeConfiguracionSolicitud(dir.path(), conf, &error));
        QCOMPARE(error, "No se puede abrir la solicitud: el fichero de configuración no es válido.\n" +
                            QDir::toNativeSeparators(dir.filePath("conf.xml")) +
                            "\nNo es un XML válido: la etiqueta de cierre no corresponde a la de apertura (línea 3, "
                            "columna 3).");
    }

    void criterioIgualDoblaLasComillas()
    {
        QCOMPARE(CriterioIgual("CodArea", "01"), QStringLiteral("CodArea='01'"));
        // A quote in the value is doubled and the whole value wrapped in single quotes: O'B
        // becomes 'O''B'.
        QCOMPARE(CriterioIgual("Codigo", "O'B"), QStringLiteral("Codigo='O''B'"));
    }
};

MARBEL_TEST_MAIN(TestReglasSolicitud)
#include "TestReglasSolicitud.moc"
