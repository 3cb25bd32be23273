#include <QFile>
#include <QTest>

#include "CargaCatalogo.h"
#include "CatalogoPrueba.h"
#include "ServicioMensajes.h"
#include "TestMain.h"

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
    int refrescos = 0;

    void MuestraTexto(const QString& t) override { texto = t; }
    void MuestraTitulo(const QString& t) override { titulo = t; }
    void PunteroEspera(bool espera) override { punteros << espera; }
    void Refresca() override { ++refrescos; }

protected:
    void BarraCambiada() override { valores << Valor(); }
};

// "name=rows" for each table, "name=-" for one never created.
QString Estado(const Catalogo& c, const QString& nombre)
{
    const QMap<QString, RecordsetPtr> tablas = TablasPorNombre(c);
    Q_ASSERT(tablas.contains(nombre));
    const RecordsetPtr rs = tablas.value(nombre);
    return nombre + u'=' + (rs ? QString::number(rs->RecordCount()) : QStringLiteral("-"));
}

QStringList Estados(const Catalogo& c, const QStringList& nombres)
{
    QStringList e;
    for (const QString& n : nombres)
        e << Estado(c, n);
    return e;
}

QString Mensaje53()
{
    return QStringLiteral("Se ha producido el siguiente error 53-No se ha encontrado el archivo");
}
QString MensajeLinea(int paso, const QString& descripcion, int numero)
{
    return QStringLiteral("Error en línea %1.%2 %3").arg(paso).arg(descripcion).arg(numero);
}
const QString kAcceso = QStringLiteral("Error de acceso a la ruta o al archivo");

} // namespace

class TestCargaCatalogo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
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

        // The working file keeps the last catalog read: the localities.
        QFile trabajo(cat.RutaFicheros() + "temp.tmp");
        QVERIFY(trabajo.open(QIODevice::ReadOnly));
        QCOMPARE(trabajo.readAll(),
                 pagina_codigo::AWindows1252(cat.Lineas("F0003.enc").join("\r\n") + "\r\n"));
    }

    void maximoDeLaBarra_data()
    {
        QTest::addColumn<QStringList>("cuerpos");
        QTest::addColumn<QStringList>("grupos");
        QTest::newRow("sin grupo X") << QStringList{"A10001Uno", "B20002Dos"} << QStringList{"A"};
        QTest::newRow("todos del grupo X")
            << QStringList{"X00001Uno", "X00002Dos", "X00003Tres"} << QStringList{"A", "B"};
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
        const int maximo = 660 + 120 * int(cuerpos.size()) + 30 * int(grupos.size());
        QCOMPARE(progreso.Maximo(), maximo);
        QCOMPARE(progreso.valores.last(), maximo);
        for (int i = 0; i + 1 < progreso.valores.size(); ++i)
            QVERIFY(progreso.valores[i] < maximo);
    }

    void unFalloDetieneLaCargaEnSuPaso_data()
    {
        QTest::addColumn<QString>("fichero"); // removed
        QTest::addColumn<QString>("conf");    // replaces conf.xml when not empty
        QTest::addColumn<int>("estado");
        QTest::addColumn<int>("paso");
        QTest::addColumn<QStringList>("textos");
        QTest::addColumn<QStringList>("tablas");
        const int fallida = int(ResultadoCarga::Estado::Fallida);
        const QString sinNodo = QStringLiteral("Variable de objeto o bloque With no establecida");

        QTest::newRow("falta F0013.enc")
            << "F0013.enc"
            << "" << fallida << 7 << QStringList{Mensaje53(), MensajeLinea(7, kAcceso, 75)}
            << QStringList{"rsSituaciones=2", "rsGrupos=3", "rsZonas=0",       "rsAreas=0",
                           "rsAreas2=0",      "rsZonas2=0", "rsLocalidades=-", "rsConvocatorias9=-"};
        QTest::newRow("falta F0015.enc")
            << "F0015.enc"
            << "" << fallida << 6 << QStringList{Mensaje53(), MensajeLinea(6, kAcceso, 75)}
            << QStringList{"rsAreas=0", "rsSituaciones=0", "rsZonas=-", "rsGrupos=-"};
        QTest::newRow("falta F0003.enc")
            << "F0003.enc"
            << "" << fallida << 9 << QStringList{Mensaje53(), MensajeLinea(9, kAcceso, 75)}
            << QStringList{"rsZonas=2", "rsAreas2=2", "rsLocalidades=0", "rsLocalidadesClon=-",
                           "rsSolCursos=-"};
        QTest::newRow("falta F0012.enc")
            << "F0012.enc"
            << "" << fallida << 16 << QStringList{Mensaje53(), MensajeLinea(16, kAcceso, 75)}
            << QStringList{"rsConvocatorias9=4", "rsPlazasGrupos=3", "rsOfertaResultas=0",
                           "rsOfertaVacantes=-"};
        QTest::newRow("falta F0009.enc: fin del programa")
            << "F0009.enc"
            << "" << int(ResultadoCarga::Estado::FinPrograma) << 14
            << QStringList{Mensaje53(), "error al cargar plazas"}
            << QStringList{"rsConvocatorias10=2", "rsConvocatorias9=0", "rsPlazasCuerpos=-"};
        QTest::newRow("falta FicheroTexto.txt")
            << "FicheroTexto.txt"
            << "" << fallida << 2 << QStringList{MensajeLinea(2, "No se ha encontrado el archivo", 53)}
            << QStringList{"rsAreas=-"};
        QTest::newRow("falta conf.xml")
            << "../conf.xml"
            << "" << fallida << 3 << QStringList{MensajeLinea(3, sinNodo, 91)} << QStringList{"rsAreas=-"};
        QTest::newRow("conf.xml sin Gaceta")
            << ""
            << "<Configuracion Nombre=\"Concurso\"/>" << fallida << 3
            << QStringList{MensajeLinea(3, sinNodo, 91)} << QStringList{"rsAreas=-"};
        QTest::newRow("conf.xml sin Nombre")
            << ""
            << "<Configuracion><Gaceta><Texto>x</Texto></Gaceta></Configuracion>" << fallida << 3
            << QStringList{MensajeLinea(3, sinNodo, 91)} << QStringList{"rsAreas=-"};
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
        if (!fichero.isEmpty()) cat.Borra(fichero);
        if (!conf.isEmpty()) cat.EscribeConf(conf);

        ProgresoGrabado progreso;
        const ResultadoCarga r = CargaCatalogo(cat.Carpeta(), cat.RutaFicheros(), c, mensajes, progreso);
        QCOMPARE(int(r.estado), estado);
        QCOMPARE(r.paso, paso);
        QCOMPARE(mensajes.Textos(), textos);
        for (const auto& m : mensajes.Mensajes())
            if (m.texto.startsWith("Error en línea")) QCOMPARE(m.icono, ServicioMensajes::Icono::Ninguno);
        QStringList nombres;
        for (const QString& t : tablas)
            nombres << t.section('=', 0, 0);
        QCOMPARE(Estados(c, nombres), tablas);
        // The pointer is never left busy, and the bar never reaches its end.
        QCOMPARE(progreso.punteros, (QList<bool>{true, false}));
        QVERIFY(progreso.Valor() < progreso.Maximo() || progreso.Maximo() == 0);
    }

    void cargaDeCuerposAlInicio()
    {
        CatalogoPrueba cat;
        ServicioMensajesGuion mensajes;
        Catalogo c;
        QVERIFY(CargaCuerposInicio(cat.RutaFicheros(), c, mensajes).Terminada());
        QCOMPARE(c.rsCuerpos->RecordCount(), 5);
        QVERIFY(!c.rsGrupos);

        cat.Borra("F0004.enc");
        Catalogo sin;
        const ResultadoCarga r = CargaCuerposInicio(cat.RutaFicheros(), sin, mensajes);
        QCOMPARE(r.estado, ResultadoCarga::Estado::Fallida);
        QCOMPARE(r.numero, 75);
        QCOMPARE(mensajes.Textos(), QStringList{Mensaje53()});
        QCOMPARE(sin.rsCuerpos->RecordCount(), 0);
    }
};

MARBEL_TEST_MAIN(TestCargaCatalogo)
#include "TestCargaCatalogo.moc"
