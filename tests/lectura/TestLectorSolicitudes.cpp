// The office's reader of printed applications: barcode texts taken apart, the printing's
// substitutions undone, pages put together by key and printing time and checked, the output
// formats, files that are not what they should be, and the decode rate of printed pages scanned
// badly.
#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "CodigoBarrasLectura.h"
#include "HojaCodigoBarras.h"
#include "LectorSolicitudes.h"
#include "LecturaPrueba.h"
#include "SalidaLectura.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::pruebas;
using Tipo = HojaCodigoBarras::Tipo;

Q_DECLARE_METATYPE(marbel::pruebas::Degradacion)

namespace {

const QByteArray kK = "12345678Z00005A12/03/202410:30:00";

// The application the batches below are made of: a first page, three pages of Vacantes (35, 35
// and 5 posts) and one of Resultas (6).
QList<QByteArray> Textos(const RegistroSolicitud& r = RegistroLectura(),
                         const QDateTime& momento = kMomentoLectura)
{
    QList<QByteArray> t;
    for (const CodigoImpreso& c : CodigosImpresos(r, CodigosPlazas(75), CodigosPlazas(6, 4501), 35, momento))
        t << c.texto;
    return t;
}
enum
{
    P,
    V1,
    V2,
    V3,
    R1
};

// What the form's record says, as the office gets it back: the accents that are not acute come
// back acute, "º" as the point and "&" as the blank it was printed as.
QStringList CamposEsperados(const RegistroSolicitud& r)
{
    QString registro = ComponeCodBarras(r);
    registro.replace(QStringLiteral("ü"), QStringLiteral("ú"))
        .replace(QStringLiteral("ö"), QStringLiteral("ó"));
    registro.replace(QStringLiteral("º"), QStringLiteral(".")).replace(QLatin1Char('&'), QLatin1Char(' '));
    QStringList campos = registro.split(QLatin1Char('|'));
    campos.removeLast();
    return campos;
}

// Every page of the batch as read on page i + 1 of "a.pdf".
LectorSolicitudes Lee(const QList<QByteArray>& lote)
{
    LectorSolicitudes lector;
    for (qsizetype i = 0; i < lote.size(); ++i)
        lector.AgregaCodigo({QStringLiteral("a.pdf"), int(i + 1)}, lote[i]);
    return lector;
}

QStringList Lineas(const LectorSolicitudes& lector)
{
    QStringList l;
    for (const ProblemaLectura& p : lector.Problemas())
        l << p.Linea();
    return l;
}

} // namespace

class TestLectorSolicitudes : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_pdf;                     // an application printed as the form prints it
    RegistroSolicitud m_registro;      // what it was printed from
    QList<CodigoImpreso> m_codigos;    // the barcodes it must carry
    QMap<int, QList<QImage>> m_render; // its pages rendered at 200 and 300 dpi
    QMap<QString, int> m_pagina;       // the page (from 0) of each barcode: "P001", "V001"...
    QList<int> m_sinCodigo;            // pages without a barcode (courses, documents)

private Q_SLOTS:
    void initTestCase()
    {
        // 75 Vacantes make pages of 35, 35 and 5; 31 Resultas, the most a last page holds; 40
        // courses, a page of them more.
        m_pdf = m_dir.filePath(QStringLiteral("impresa.pdf"));
        QString error;
        QVERIFY2(ImprimeSolicitud(m_pdf, 75, 31, 40, &m_registro, &error), qPrintable(error));
        m_codigos = CodigosImpresos(m_registro, CodigosPlazas(75), CodigosPlazas(31));
        for (const int ppp : {200, 300})
            m_render[ppp] = PaginasDePdf(m_pdf, ppp);
        QCOMPARE(m_render[200].size(), m_render[300].size());
        // The printing put on its pages the texts built here, each barcode on a page of its own.
        QList<QByteArray> impresos;
        for (int i = 0; i < m_render[300].size(); ++i) {
            const QList<QByteArray> enPagina = LeeCodigosPDF417(m_render[300][i]);
            QVERIFY(enPagina.size() <= 1);
            HojaCodigoBarras hoja;
            if (enPagina.isEmpty())
                m_sinCodigo << i;
            else if (InterpretaCodigoBarras(enPagina[0], hoja))
                m_pagina[hoja.Nombre()] = i;
            impresos << enPagina;
        }
        QList<QByteArray> esperados;
        for (const CodigoImpreso& c : m_codigos)
            esperados << c.texto;
        QCOMPARE(impresos, esperados);
        QCOMPARE(m_pagina.keys(), QStringList({"P001", "R001", "V001", "V002", "V003"}));
        QVERIFY(!m_sinCodigo.isEmpty());
    }

    void interpreta_data()
    {
        QTest::addColumn<QByteArray>("texto");
        QTest::addColumn<int>("tipo"); // -1: not an application's page
        QTest::addColumn<int>("numero");
        QTest::addColumn<int>("elementos"); // fields or posts read
        QTest::addColumn<QString>("error");

        const QByteArray vacio = "N|||||00000000||N|||||N||||||||||O||00000000|||||||||N||||00000000|";
        QTest::newRow("primera página vacía")
            << "U" + kK + "P001" + vacio << int(Tipo::Primera) << 1 << 38 << "";
        QTest::newRow("Vacantes") << "W" + kK + "V0020001400030002   12F" << int(Tipo::Vacantes) << 2 << 2
                                  << "";
        QTest::newRow("Resultas") << kK + "R0100036 4101F" << int(Tipo::Resultas) << 10 << 1 << "";
        // Printing with the "|" of a value kept would shift every later field.
        QTest::newRow("un campo de más") << "U" + kK + "P001|" + vacio << int(Tipo::Primera) << 1 << 0
                                         << "la primera página tiene 39 campos en lugar de 38";
        QTest::newRow("registro cortado") << "U" + kK + "P001" + vacio.left(40) << int(Tipo::Primera) << 1
                                          << 0 << "campos en lugar de 38 (el último, sin «|»)";
        QTest::newRow("primera página 002") << "U" + kK + "P002" + vacio << int(Tipo::Primera) << 2 << 0
                                            << "la primera página lleva el número 002";
        QTest::newRow("sin F") << "W" + kK + "V0010001040010002040" << int(Tipo::Vacantes) << 1 << 1
                               << "la página no termina en «F»";
        QTest::newRow("plaza corta") << "W" + kK + "V0010001040010002F" << int(Tipo::Vacantes) << 1 << 1
                                     << "que no son plazas de 9";
        QTest::newRow("orden no numérico") << kK + "R0010A0104001F" << int(Tipo::Resultas) << 1 << 0
                                           << "la plaza 1 de la página no se entiende";
        QTest::newRow("página sin plazas")
            << kK + "R001F" << int(Tipo::Resultas) << 1 << 0 << "no tiene ninguna plaza";
        QTest::newRow("fecha imposible")
            << QByteArray("W12345678Z00005A31/02/202410:30:00V0010001040010F") << -1 << 0 << 0
            << "la fecha y hora de impresión «31/02/2024 10:30:00» no son válidas";
        QTest::newRow("número de página") << "W" + kK + "V0A10001040010F" << -1 << 0 << 0
                                          << "el número de página «0A1» no es de tres cifras";
        QTest::newRow("ajeno") << QByteArray("https://example.org/pedido/12345") << -1 << 0 << 0
                               << "no es de una solicitud impresa";
        QTest::newRow("vacío") << QByteArray() << -1 << 0 << 0 << "no es de una solicitud impresa";
    }
    void interpreta()
    {
        QFETCH(QByteArray, texto);
        QFETCH(int, tipo);
        QFETCH(int, numero);
        QFETCH(int, elementos);
        QFETCH(QString, error);
        HojaCodigoBarras hoja;
        QString motivo;
        QCOMPARE(InterpretaCodigoBarras(texto, hoja, &motivo), error.isEmpty());
        QVERIFY2(motivo.contains(error), qPrintable(motivo));
        // A page that says whose it is can be named even when what it carries is damaged.
        QCOMPARE(hoja.clave.isEmpty(), tipo < 0);
        if (tipo < 0) return;
        QCOMPARE(int(hoja.tipo), tipo);
        QCOMPARE(hoja.clave, QStringLiteral("12345678Z00005A"));
        QCOMPARE(hoja.fecha, QStringLiteral("12/03/2024"));
        QCOMPARE(hoja.hora, QStringLiteral("10:30:00"));
        QCOMPARE(hoja.numero, numero);
        QCOMPARE(int(tipo == int(Tipo::Primera) ? hoja.campos.size() : hoja.plazas.size()), elementos);
    }

    // The posts of a page: order and code, blanks before a short code dropped.
    void plazasDeUnaPagina()
    {
        HojaCodigoBarras hoja;
        QVERIFY(InterpretaCodigoBarras("W" + kK + "V0010035 4101003641010F", hoja));
        QCOMPARE(hoja.Nombre(), QStringLiteral("V001"));
        QCOMPARE(hoja.plazas.size(), 2);
        QCOMPARE(hoja.plazas[0].orden, 35);
        QCOMPARE(hoja.plazas[0].codigo, QStringLiteral("4101"));
        QCOMPARE(hoja.plazas[1].orden, 36);
        QCOMPARE(hoja.plazas[1].codigo, QStringLiteral("41010"));
    }

    void deshaceSustituciones_data()
    {
        QTest::addColumn<QString>("escrito");
        QTest::addColumn<QString>("leido");
        // What the form holds, through the printing's substitutions and back.
        QTest::newRow("eñes y agudas")
            << QStringLiteral("Peña Ibáñez, Óscar Núñez") << QStringLiteral("Peña Ibáñez, Óscar Núñez");
        QTest::newRow("otros acentos, agudos")
            << QStringLiteral("Müller Jörg, Èric Ângela") << QStringLiteral("Múller Jórg, Éric Ángela");
        QTest::newRow("& en blanco") << QStringLiteral("Peña & Cía") << QStringLiteral("Peña   Cía");
        QTest::newRow("ordinales y signos") << QStringLiteral("2º B, 1ª ¿sí? ¡no! Barça \"A\"")
                                            << QStringLiteral("2. B, 1.  sí   no  Barca 'A'");
        QTest::newRow("todas las vocales")
            << QStringLiteral("áéíóúÁÉÍÓÚñÑ") << QStringLiteral("áéíóúÁÉÍÓÚñÑ");
    }
    void deshaceSustituciones()
    {
        QFETCH(QString, escrito);
        QFETCH(QString, leido);
        QCOMPARE(DeshaceSustitucionesCodBarras(SustituyeCaracteresCodBarras(escrito)), leido);
    }

    // Escapes that printing never makes are left as they are.
    void escapesDesconocidos()
    {
        QCOMPARE(DeshaceSustitucionesCodBarras(QStringLiteral("&x &1 fin&")), QStringLiteral("&x &1 fin&"));
        QCOMPARE(DeshaceSustitucionesCodBarras(QStringLiteral("&&n")), QStringLiteral("&ñ"));
    }

    // Two applications in one batch, their pages mixed: each comes back whole, told apart by key,
    // with its fields by name and its choices in order.
    void dosSolicitudesMezcladas()
    {
        const RegistroSolicitud una = RegistroLectura();
        const RegistroSolicitud otra = RegistroLectura(QStringLiteral("87654321X"), QStringLiteral("B6"));
        const QList<QByteArray> a = Textos(una), b = Textos(otra);
        const LectorSolicitudes lector =
            Lee({a[V2], b[R1], a[P], b[V1], a[R1], b[P], a[V3], b[V3], a[V1], b[V2]});
        QCOMPARE(Lineas(lector), QStringList());
        const QList<SolicitudLeida> leidas = lector.Solicitudes();
        QCOMPARE(leidas.size(), 2);
        QCOMPARE(leidas[0].clave, QStringLiteral("12345678Z00005A"));
        QCOMPARE(leidas[1].clave, QStringLiteral("87654321X00006B"));
        for (int i = 0; i < 2; ++i) {
            const SolicitudLeida& s = leidas[i];
            QCOMPARE(s.fecha, QStringLiteral("12/03/2024"));
            QCOMPARE(s.hora, QStringLiteral("10:30:00"));
            QCOMPARE(s.campos, CamposEsperados(i == 0 ? una : otra));
            QStringList hojas;
            for (const HojaLeida& h : s.hojas)
                hojas << h.hoja.Nombre();
            QCOMPARE(hojas, QStringList({"P001", "V001", "V002", "V003", "R001"}));
            QCOMPARE(s.vacantes.size(), 75);
            QCOMPARE(s.resultas.size(), 6);
            for (int o = 1; o <= 75; ++o) {
                QCOMPARE(s.vacantes[o - 1].orden, o);
                QCOMPARE(s.vacantes[o - 1].codigo, CodigosPlazas(75)[o - 1]);
                QCOMPARE(s.vacantes[o - 1].hoja, QStringLiteral("V00%1").arg((o - 1) / 35 + 1));
            }
            QCOMPARE(s.resultas.last().codigo, QStringLiteral("04506"));
        }
        QCOMPARE(leidas[0].campos[1], QStringLiteral("Fernández-Castaño"));
        QCOMPARE(leidas[0].campos[15], QStringLiteral("C/ Nuestra Señora del Mar, 27, 2. B"));
        QCOMPARE(leidas[0].campos[19], QStringLiteral("A5"));
        QCOMPARE(leidas[1].campos[19], QStringLiteral("B6"));
        QCOMPARE(leidas[1].campos[20], QStringLiteral("B"));
    }

    // What an office must know before it trusts a batch, each said with the file and page.
    void problemas_data()
    {
        QTest::addColumn<QList<QByteArray>>("lote");
        QTest::addColumn<QStringList>("problemas");
        QTest::addColumn<int>("solicitudes");

        const QList<QByteArray> t = Textos();
        const QString de =
            QStringLiteral("solicitud 12345678Z00005A (impresa el 12/03/2024 a las 10:30:00): ");
        QTest::newRow("completa") << QList<QByteArray>{t[R1], t[V3], t[P], t[V2], t[V1]} << QStringList()
                                  << 1;
        QTest::newRow("falta una hoja")
            << QList<QByteArray>{t[P], t[V1], t[V3], t[R1]}
            << QStringList{"a.pdf, página 3: " + de + "falta la hoja V002 (antes de V003)"} << 1;
        QTest::newRow("faltan dos hojas")
            << QList<QByteArray>{t[P], t[V3], t[R1]}
            << QStringList{"a.pdf, página 2: " + de + "faltan las hojas V001 a V002 (antes de V003)"} << 1;
        QTest::newRow("hoja repetida")
            << QList<QByteArray>{t[P], t[V1], t[V2], t[V1], t[V3], t[R1]}
            << QStringList{"a.pdf, página 4: " + de +
                           "la hoja V001 está repetida (ya leída en a.pdf, página 2)"}
            << 1;

        QList<QByteArray> otraV1 = t;
        otraV1[V1].replace("04001", "04999");
        QTest::newRow("dos hojas distintas con un número")
            << QList<QByteArray>{t[P], t[V1], otraV1[V1], t[V2], t[V3], t[R1]}
            << QStringList{"a.pdf, página 3: " + de +
                           "hay dos hojas V001 distintas (la otra, en a.pdf, página 2); se toma aquella"}
            << 1;

        const QList<QByteArray> ajena = Textos(RegistroLectura(QStringLiteral("87654321X")));
        QTest::newRow("hoja de otra solicitud")
            << QList<QByteArray>{t[P], t[V1], t[V2], t[V3], t[R1], ajena[V2]}
            << QStringList{"a.pdf, página 6: solicitud 87654321X00005A (impresa el 12/03/2024 a las "
                           "10:30:00): "
                           "falta la primera página (P001); su única hoja leída es V002 (a.pdf, página 6): "
                           "¿falta esa página o es una hoja de otra solicitud?"}
            << 2;

        const QList<QByteArray> reimpresa = Textos(RegistroLectura(), kMomentoLectura.addSecs(75));
        QTest::newRow("hoja de otra impresión")
            << QList<QByteArray>{t[P], t[V1], reimpresa[V2], t[V3], t[R1]}
            << QStringList{"a.pdf, página 4: " + de + "falta la hoja V002 (antes de V003)",
                           "a.pdf, página 3: solicitud 12345678Z00005A (impresa el 12/03/2024 a las "
                           "10:31:15): "
                           "falta la primera página (P001); su única hoja leída es V002 (a.pdf, página 3): "
                           "en el lote hay otra impresión de la misma solicitud (impresa el 12/03/2024 a las "
                           "10:30:00); ¿se han mezclado dos impresiones?"}
            << 2;
        QTest::newRow("sin primera página")
            << QList<QByteArray>{t[V1], t[R1]}
            << QStringList{"a.pdf, página 1: " + de +
                           "falta la primera página (P001); sus hojas leídas son V001 (a.pdf, página 1) y "
                           "R001 "
                           "(a.pdf, página 2): ¿falta esa página o son hojas de otra solicitud?"}
            << 1;

        QTest::newRow("sin primera página y con un hueco")
            << QList<QByteArray>{t[V1], t[V3]}
            << QStringList{"a.pdf, página 1: " + de +
                               "falta la primera página (P001); sus hojas leídas son V001 (a.pdf, página 1) "
                               "y V003 "
                               "(a.pdf, página 2): ¿falta esa página o son hojas de otra solicitud?",
                           "a.pdf, página 2: " + de + "falta la hoja V002 (antes de V003)"}
            << 1;

        QByteArray cortada = t[V3];
        cortada.chop(5);
        QTest::newRow("código cortado")
            << QList<QByteArray>{t[P], t[V1], t[V2], cortada, t[R1]}
            << QStringList{"a.pdf, página 4: V003: la página no termina en «F»: el código está incompleto"}
            << 1;

        QByteArray campoDeMas = t[P];
        campoDeMas.replace("Casta&no", "Casta|o");
        QTest::newRow("un campo de más")
            << QList<QByteArray>{campoDeMas, t[V1], t[V2], t[V3], t[R1]}
            << QStringList{"a.pdf, página 1: P001: la primera página tiene 39 campos en lugar de 38"} << 1;

        QByteArray otroDni = t[P];
        otroDni.replace("|12345678Z|", "|11111111H|");
        QTest::newRow("datos que no son de la clave")
            << QList<QByteArray>{otroDni, t[V1], t[V2], t[V3], t[R1]}
            << QStringList{"a.pdf, página 1: " + de +
                           "los datos de la primera página (DNI 11111111H, cuerpo A5, grupo A) no "
                           "corresponden a "
                           "su clave"}
            << 1;

        QByteArray salto = "W" + kK + "V002";
        for (int o = 37; o <= 71; ++o)
            salto += DatosPaginaPlaza(o, CodigosPlazas(75)[o - 1]).toLatin1();
        QTest::newRow("órdenes que saltan")
            << QList<QByteArray>{t[P], t[V1], salto + "F", t[V3], t[R1]}
            << QStringList{"a.pdf, página 3: " + de + "en la hoja V002, tras el orden 35 viene el 37",
                           "a.pdf, página 4: " + de + "en la hoja V003, tras el orden 71 viene el 71"}
            << 1;
        QTest::newRow("código ajeno")
            << QList<QByteArray>{t[P], "https://example.org/", t[V1], t[V2], t[V3], t[R1]}
            << QStringList{"a.pdf, página 2: el código de barras no es de una solicitud impresa "
                           "(«https://example.org/»)"}
            << 1;
    }
    void problemas()
    {
        QFETCH(QList<QByteArray>, lote);
        QFETCH(QStringList, problemas);
        QFETCH(int, solicitudes);
        const LectorSolicitudes lector = Lee(lote);
        QCOMPARE(Lineas(lector), problemas);
        QCOMPARE(lector.Solicitudes().size(), solicitudes);
        // Each application carries its own problems too.
        QStringList suyos;
        for (const SolicitudLeida& s : lector.Solicitudes())
            suyos << s.problemas;
        for (const QString& p : suyos)
            QVERIFY(problemas.contains(p));
    }

    // JSON keeps the record's order of fields and names them; CSV has a line per field and per
    // choice, and quotes what needs it.
    void formatos()
    {
        const QList<QByteArray> t = Textos();
        const QList<SolicitudLeida> leidas = Lee({t[P], t[V1], t[V2], t[V3], t[R1]}).Solicitudes();
        const QString json = FormateaJsonSolicitudes(leidas);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QJsonObject s = doc.object().value("solicitudes").toArray().at(0).toObject();
        QCOMPARE(s.value("clave").toString(), QStringLiteral("12345678Z00005A"));
        const QJsonObject campos = s.value("campos").toObject();
        QCOMPARE(campos.size(), 38);
        QCOMPARE(campos.value("txtConyuApellido1").toString(), QStringLiteral("Múller"));
        QCOMPARE(campos.value("txtFecNacimiento").toString(), QStringLiteral("19780514"));
        QCOMPARE(campos.value("cboSituaciones").toString(), QStringLiteral("Servicio activo"));
        QCOMPARE(campos.value("optSSRedsa").toString(), QStringLiteral("S"));
        QCOMPARE(campos.value("optDefinitivo").toString(), QStringLiteral("D"));
        // In the text, in the record's order (Qt's own objects would sort them).
        qsizetype antes = -1;
        for (const QString& nombre : NombresCamposCodBarras()) {
            const qsizetype aqui = json.indexOf('"' + nombre + "\":");
            QVERIFY2(aqui > antes, qPrintable(nombre));
            antes = aqui;
        }
        const QJsonArray vacantes = s.value("vacantes").toArray();
        QCOMPARE(vacantes.size(), 75);
        QCOMPARE(vacantes.at(74).toObject().value("orden").toInt(), 75);
        QCOMPARE(vacantes.at(74).toObject().value("codigo").toString(), QStringLiteral("04075"));
        QCOMPARE(vacantes.at(74).toObject().value("hoja").toString(), QStringLiteral("V003"));
        QCOMPARE(s.value("hojas").toArray().at(4).toObject().value("pagina").toInt(), 5);
        QCOMPARE(s.value("problemas").toArray().size(), 0);

        const QStringList csv =
            FormateaCsvSolicitudes(leidas).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(csv.size(), 1 + 38 + 75 + 6);
        QCOMPARE(csv[0], QStringLiteral("clave,fecha,hora,hoja,lista,numero,campo,valor"));
        QCOMPARE(csv[16], QStringLiteral("12345678Z00005A,12/03/2024,10:30:00,P001,campos,16,txtDomicilio,"
                                         "\"C/ Nuestra Señora del Mar, 27, 2. B\""));
        QCOMPARE(csv[39], QStringLiteral("12345678Z00005A,12/03/2024,10:30:00,V001,vacantes,1,,04001"));
        QCOMPARE(csv.last(), QStringLiteral("12345678Z00005A,12/03/2024,10:30:00,R001,resultas,6,,04506"));

        // Without a first page: no fields, and an empty batch is still a document.
        const QJsonDocument sinPrimera =
            QJsonDocument::fromJson(FormateaJsonSolicitudes(Lee({t[V1]}).Solicitudes()).toUtf8());
        QVERIFY(sinPrimera.object().value("solicitudes").toArray().at(0).toObject().value("campos").isNull());
        QCOMPARE(QJsonDocument::fromJson(FormateaJsonSolicitudes({}).toUtf8())
                     .object()
                     .value("solicitudes")
                     .toArray()
                     .size(),
                 0);
    }

    // A value a spreadsheet would run as a formula is guarded with an apostrophe in CSV, and only
    // there; quoting follows the guard.
    void csvSeguro_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("csv");
        QTest::newRow("=") << "=1+2" << "'=1+2";
        QTest::newRow("= con coma") << "=SUM(A1,A2)" << "\"'=SUM(A1,A2)\"";
        QTest::newRow("+") << "+34 950 123 456" << "'+34 950 123 456";
        QTest::newRow("-") << "-2" << "'-2";
        QTest::newRow("@") << "@SUMA(A1)" << "'@SUMA(A1)";
        QTest::newRow("tabulador") << "\t=1" << "'\t=1";
        QTest::newRow("retorno") << "\r=1" << "\"'\r=1\"";
        QTest::newRow("comillas") << "=\"x\"" << "\"'=\"\"x\"\"\"";
        QTest::newRow("dentro, no") << "Ana-María = 2" << "Ana-María = 2";
        QTest::newRow("apóstrofo, no") << "'=1" << "'=1";
        QTest::newRow("vacío") << "" << "";
        QTest::newRow("coma") << "a,b" << "\"a,b\"";
    }
    void csvSeguro()
    {
        QFETCH(QString, valor);
        QFETCH(QString, csv);
        QCOMPARE(CampoCsv(valor), csv);
    }

    // Through the reader: a surname typed as a formula and an address beginning with "-".
    void csvSeguroDeUnaSolicitud()
    {
        RegistroSolicitud r = RegistroLectura();
        r.Control("txtApellido1")->texto = QStringLiteral("=HIPERVINCULO(\"x\")");
        r.Control("txtDomicilio")->texto = QStringLiteral("-Calle Mayor");
        const QList<SolicitudLeida> leidas = Lee({Textos(r).first()}).Solicitudes();
        const QStringList csv =
            FormateaCsvSolicitudes(leidas).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(csv[2], QStringLiteral("12345678Z00005A,12/03/2024,10:30:00,P001,campos,2,txtApellido1,"
                                        "'=HIPERVINCULO('x')"));
        QCOMPARE(csv[16], QStringLiteral("12345678Z00005A,12/03/2024,10:30:00,P001,campos,16,txtDomicilio,"
                                         "'-Calle Mayor"));
        // JSON keeps the values as they are.
        const QJsonObject campos = QJsonDocument::fromJson(FormateaJsonSolicitudes(leidas).toUtf8())
                                       .object()
                                       .value("solicitudes")
                                       .toArray()
                                       .at(0)
                                       .toObject()
                                       .value("campos")
                                       .toObject();
        QCOMPARE(campos.value("txtApellido1").toString(), QStringLiteral("=HIPERVINCULO('x')"));
        QCOMPARE(campos.value("txtDomicilio").toString(), QStringLiteral("-Calle Mayor"));
    }

    // Barcode bytes that are control characters stay valid JSON.
    void jsonConControles()
    {
        QByteArray p = Textos()[P];
        p.replace("Roquetas", "Roq\x01\"\\\tetas");
        const QString json = FormateaJsonSolicitudes(Lee({p}).Solicitudes());
        const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
        QCOMPARE(doc.object()
                     .value("solicitudes")
                     .toArray()
                     .at(0)
                     .toObject()
                     .value("campos")
                     .toObject()
                     .value("txtLocalidad")
                     .toString(),
                 QStringLiteral("Roq\x01\"\\\tetas de Mar"));
    }

    // The printed application, as the printing writes it: every page read, the page of courses
    // without a barcode quietly passed over.
    void leeElPdfImpreso()
    {
        LectorSolicitudes lector;
        lector.LeeFichero(m_pdf);
        QCOMPARE(Lineas(lector), QStringList());
        const QList<SolicitudLeida> leidas = lector.Solicitudes();
        QCOMPARE(leidas.size(), 1);
        QCOMPARE(leidas[0].campos, CamposEsperados(m_registro));
        QCOMPARE(leidas[0].campos[1], QStringLiteral("Peña   Cía"));
        QCOMPARE(leidas[0].campos[10], QStringLiteral("Peña"));
        QCOMPARE(leidas[0].vacantes.size(), 75);
        QCOMPARE(leidas[0].resultas.size(), 31);
        for (const HojaLeida& h : leidas[0].hojas)
            QCOMPARE(h.origen.pagina, m_pagina.value(h.hoja.Nombre()) + 1);
    }

    // No input stops the reader: each says what is wrong with it, on the file, and nothing is read.
    void ficherosQueNoSirven_data()
    {
        QTest::addColumn<QByteArray>("contenido"); // "" with `carpeta`: a folder
        QTest::addColumn<QString>("problema");

        QFile f(m_pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        QTest::newRow("vacío") << QByteArray() << "el fichero está vacío";
        QTest::newRow("PDF cortado") << pdf.left(pdf.size() / 3) << "";
        QTest::newRow("PDF sin más que la cabecera") << QByteArray("%PDF-1.4\n") << "el PDF";
        QTest::newRow("texto") << QByteArray("DNI;Nombre\n12345678Z;María\n") << "no es un PDF ni una imagen";
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        QImage foto(800, 600, QImage::Format_RGB32);
        foto.fill(Qt::darkGreen);
        QPainter p(&foto);
        p.setBrush(Qt::yellow);
        p.drawEllipse(200, 100, 400, 400);
        p.drawText(20, 580, QStringLiteral("Vacaciones 2023"));
        p.end();
        foto.save(&b, "PNG");
        QTest::newRow("foto de otra cosa") << png << "no hay ningún código de barras en el fichero";
        QTest::newRow("PNG cortado") << png.left(png.size() / 2) << "";
    }
    void ficherosQueNoSirven()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(QString, problema);
        const QString ruta = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contenido);
        f.close();
        LectorSolicitudes lector;
        lector.LeeFichero(ruta);
        const QStringList lineas = Lineas(lector);
        QVERIFY2(!lineas.isEmpty(), "ningún problema");
        for (const QString& l : lineas)
            QVERIFY2(l.startsWith(ruta), qPrintable(l));
        QVERIFY2(lineas.join('\n').contains(problema), qPrintable(lineas.join('\n')));
        QVERIFY(lector.Solicitudes().isEmpty());
    }

    void ficherosQueNoSon()
    {
        LectorSolicitudes lector;
        lector.LeeFichero(m_dir.filePath("no-existe.pdf"));
        lector.LeeFichero(m_dir.path());
        QCOMPARE(Lineas(lector),
                 QStringList({m_dir.filePath("no-existe.pdf") + ": no existe el fichero o la carpeta",
                              m_dir.path() + ": es una carpeta, no un fichero"}));
    }

    // A symbol that a stain covers is seen and said, on its page; the gap it leaves too.
    void codigoManchado()
    {
        QList<QImage> paginas = m_render[300];
        const int v002 = m_pagina["V002"];
        QPainter p(&paginas[v002]);
        // Ink spilled over the middle of the symbol, top to bottom: its rows are the ones dark
        // over a good part of the page's width, which no line of print is.
        const QImage gris = paginas[v002].convertToFormat(QImage::Format_Grayscale8);
        int arriba = -1, abajo = -1;
        for (int y = 0; y < gris.height(); ++y) {
            const uchar* l = gris.constScanLine(y);
            int oscuros = 0;
            for (int x = 0; x < gris.width(); ++x)
                oscuros += l[x] < 128;
            if (oscuros > gris.width() / 6) {
                if (arriba < 0) arriba = y;
                abajo = y;
            }
        }
        QVERIFY(arriba > 0);
        p.fillRect(QRect(gris.width() / 2 - 150, arriba - 10, 300, abajo - arriba + 20), Qt::black);
        p.end();
        const QStringList rutas = GuardaEscaneo(paginas, "png", m_dir.filePath("manchada"));
        LectorSolicitudes lector;
        for (const QString& r : rutas)
            lector.LeeFichero(r);
        const QString de =
            QStringLiteral("solicitud 12345678Z00005A (impresa el 12/03/2024 a las 10:30:00): ");
        QCOMPARE(Lineas(lector),
                 QStringList(
                     {rutas[v002] + ", página 1: hay un código de barras que no se ha "
                                    "podido leer (¿está borroso, manchado o cortado?)",
                      rutas[m_pagina["V003"]] + ", página 1: " + de + "falta la hoja V002 (antes de V003)"}));
    }

    // A batch read with several threads gives what one thread gives, in the same order: the
    // applications, their pages with file and page, and every problem; progress is told after
    // each page, up to the whole batch.
    void leeEnParalelo()
    {
        // The pages shuffled into files of one page, with the printed PDF, a file that is no
        // picture and a page of another printing in between.
        QList<QImage> sueltas;
        for (int i = int(m_render[200].size()) - 1; i >= 0; --i)
            sueltas << m_render[200][i];
        const QStringList pngs = GuardaEscaneo(sueltas, "png", m_dir.filePath("paralelo"));
        QCOMPARE(pngs.size(), sueltas.size());
        const QString roto = m_dir.filePath("roto.png");
        QFile f(roto);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG\r\n\x1a\nno es una imagen");
        f.close();
        QStringList lote = pngs.mid(0, 3);
        lote << roto << m_pdf << pngs.mid(3);

        QString esperado;
        QStringList problemasEsperados;
        for (const int hilos : {1, 2, 4}) {
            LectorSolicitudes lector;
            QList<ProgresoLectura> avisos;
            lector.LeeFicheros(lote, hilos, [&](const ProgresoLectura& p) { avisos << p; });
            const QString json = FormateaJsonSolicitudes(lector.Solicitudes());
            if (hilos == 1) {
                esperado = json;
                problemasEsperados = Lineas(lector);
                // The PDF's pages and the loose ones: the same application twice, every page repeated.
                QCOMPARE(lector.Solicitudes().size(), 1);
                QVERIFY2(problemasEsperados.first().startsWith(roto + ", página 1: "),
                         qPrintable(problemasEsperados.join('\n')));
            }
            QCOMPARE(json, esperado);
            QCOMPARE(Lineas(lector), problemasEsperados);
            // Every page twice, and the broken picture's one page, which opens but does not decode.
            QCOMPARE(avisos.size(), 2 * m_render[200].size() + 1);
            for (qsizetype i = 0; i < avisos.size(); ++i) {
                QCOMPARE(avisos[i].paginasLeidas, int(i + 1));
                QCOMPARE(avisos[i].paginas, int(avisos.size()));
            }
            QCOMPARE(avisos.last().solicitudes, 1);
            QCOMPARE(avisos.first().solicitudes, 0); // the last page is one of courses
        }
    }

    // A multi-page TIFF, as many scanners write a batch.
    void tiffDeVariasPaginas()
    {
        // The first page, a page without barcode and the first of Vacantes.
        const QList<QImage> tres{m_render[200][m_pagina["P001"]], m_render[200][m_sinCodigo.first()],
                                 m_render[200][m_pagina["V001"]]};
        const QStringList pngs = GuardaEscaneo(tres, "png", m_dir.filePath("varias"));
        QCOMPARE(pngs.size(), 3);
        const QString tiff = m_dir.filePath("varias.tif");
        if (QStandardPaths::findExecutable("convert").isEmpty())
            QSKIP("ImageMagick (convert) no está instalado");
        QProcess convert;
        convert.start("convert", pngs + QStringList{tiff});
        QVERIFY(convert.waitForFinished(120000) && convert.exitCode() == 0);
        LectorSolicitudes lector;
        lector.LeeFichero(tiff);
        const QList<SolicitudLeida> leidas = lector.Solicitudes();
        QCOMPARE(leidas.size(), 1);
        QCOMPARE(leidas[0].hojas.size(), 2);
        QCOMPARE(leidas[0].hojas[1].hoja.Nombre(), QStringLiteral("V001"));
        QCOMPARE(leidas[0].hojas[1].origen.Texto(), tiff + ", página 3");
        QCOMPARE(leidas[0].campos, CamposEsperados(m_registro));
    }

    // The printed application scanned badly: each row a way of scanning it, the rate the share of
    // barcodes that came back exactly as printed. Pages with rotation lean alternately
    // clockwise and anticlockwise; the files are written in the row's format and read from there.
    void degradados_data()
    {
        QTest::addColumn<Degradacion>("degradacion");
        QTest::addColumn<QString>("formato");
        QTest::addColumn<double>("tasaMinima");
        // MARBEL_PARTE_DEGRADADOS="600" takes the rows at 600 dpi alone, "resto" the others: the
        // suite runs the two halves side by side. Unset, every row.
        const QByteArray parte = qgetenv("MARBEL_PARTE_DEGRADADOS");
        const auto fila = [&](const char* nombre, Degradacion d, const char* formato, double minima = 1.0) {
            if (!parte.isEmpty() && (parte == "600") != (d.ppp == 600)) return;
            QTest::newRow(nombre) << d << QString::fromLatin1(formato) << minima;
        };
        fila("300 ppp", {300}, "png");
        fila("200 ppp", {200}, "png");
        fila("300 ppp, girada 1°", {300, 1}, "png");
        fila("300 ppp, girada 2°", {300, 2}, "png");
        fila("200 ppp, girada 2°", {200, 2}, "png");
        fila("300 ppp, desenfocada σ 1,5", {300, 0, 1.5}, "png");
        fila("200 ppp, desenfocada σ 1", {200, 0, 1}, "png");
        fila("300 ppp, ruido σ 25", {300, 0, 0, 25}, "png");
        fila("200 ppp, ruido σ 25", {200, 0, 0, 25}, "png");
        fila("300 ppp, fondo gris", {300, 0, 0, 0, true}, "png");
        fila("200 ppp, fondo gris y ruido σ 15", {200, 0, 0, 15, true}, "png");
        fila("300 ppp, JPEG calidad 60", {300}, "jpeg60");
        fila("200 ppp, JPEG calidad 60", {200}, "jpeg60");
        fila("200 ppp, TIFF, girada 1,5°", {200, 1.5}, "tiff");
        fila("200 ppp, PDF escaneado, girada 1°", {200, 1}, "pdf");
        fila("300 ppp, todo: 2°, σ 1, ruido 20, gris, JPEG 60", {300, 2, 1, 20, true}, "jpeg60");
        fila("200 ppp, todo: 2°, σ 1, ruido 20, gris, JPEG 60", {200, 2, 1, 20, true}, "jpeg60");
        // Past what was asked: where pages of posts still read but the dense first page not
        // always, and a soft focus of three quarters of a module, where nothing reads. What is
        // lost is said.
        fila("200 ppp, girada 4°", {200, 4}, "png");
        fila("200 ppp, desenfocada σ 2", {200, 0, 2}, "png", 0.8);
        fila("300 ppp, 3°, σ 2, ruido 40, gris, JPEG 40", {300, 3, 2, 40, true}, "jpeg40", 0.6);
        fila("200 ppp, desenfocada σ 2,5 (límite)", {200, 0, 2.5}, "png", 0.0);
        // As offices often scan: 600 dpi in colour, each page some 140 MB once decoded.
        fila("600 ppp, color, PNG", {600, 0, 0, 0, false, 0, true}, "png");
        fila("600 ppp, color, JPEG calidad 75", {600, 0, 0, 0, false, 0, true}, "jpeg75");
        fila("600 ppp, color, TIFF, girada 1°", {600, 1, 0, 0, false, 0, true}, "tiff");
        fila("600 ppp, color, todo: 2°, σ 2, ruido 20, gris, JPEG 60", {600, 2, 2, 20, true, 0, true}, "jpeg60");
    }
    void degradados()
    {
        QFETCH(Degradacion, degradacion);
        QFETCH(QString, formato);
        QFETCH(double, tasaMinima);
        QList<QImage> escaneadas;
        // The pages with a barcode, in order, and one of courses without.
        QList<int> paginas = m_pagina.values();
        paginas << m_sinCodigo.first();
        std::sort(paginas.begin(), paginas.end());
        if (!m_render.contains(degradacion.ppp)) {
            // Kept in grey: the scan makes its colour.
            LectorPaginas lector;
            QVERIFY(lector.Abre(m_pdf));
            QList<QImage>& render = m_render[degradacion.ppp];
            for (int i = 0; i < lector.Paginas(); ++i)
                render << (paginas.contains(i)
                               ? lector.Pagina(i, nullptr, degradacion.ppp).convertToFormat(QImage::Format_Grayscale8)
                               : QImage());
        }
        for (qsizetype i = 0; i < paginas.size(); ++i) {
            Degradacion d = degradacion;
            if (i % 2) d.grados = -d.grados;
            escaneadas << Escanea(m_render[d.ppp][paginas[i]], d, quint32(i + 1));
        }
        const bool jpeg = formato.startsWith(QLatin1String("jpeg"));
        static int fila = 0;
        const QStringList rutas = GuardaEscaneo(escaneadas, jpeg ? QStringLiteral("jpeg") : formato,
                                                m_dir.filePath(QStringLiteral("escaneo%1").arg(++fila)),
                                                jpeg ? formato.mid(4).toInt() : -1);
        QVERIFY(!rutas.isEmpty());
        LectorSolicitudes lector;
        for (const QString& r : rutas)
            lector.LeeFichero(r);
        int leidos = 0;
        for (const SolicitudLeida& s : lector.Solicitudes())
            for (const HojaLeida& h : s.hojas)
                for (const CodigoImpreso& c : m_codigos)
                    leidos += h.texto == c.texto;
        const double tasa = double(leidos) / m_codigos.size();
        qInfo("%s: %d de %d códigos leídos (%.0f %%)", QTest::currentDataTag(), leidos, int(m_codigos.size()),
              100 * tasa);
        QVERIFY2(tasa >= tasaMinima, qPrintable(Lineas(lector).join('\n')));
        // What was not read is never passed over in silence.
        QCOMPARE(Lineas(lector).isEmpty(), leidos == m_codigos.size());
        // Nothing is read wrong: whatever is read is what was printed.
        for (const SolicitudLeida& s : lector.Solicitudes())
            for (const HojaLeida& h : s.hojas)
                QVERIFY(std::any_of(m_codigos.begin(), m_codigos.end(),
                                    [&](const CodigoImpreso& c) { return c.texto == h.texto; }));
    }
};

MARBEL_TEST_MAIN(TestLectorSolicitudes)
#include "TestLectorSolicitudes.moc"
