// "marbel-admin leer", run as the office runs it: the sample application printed by
// "marbel-admin imprimir" and read back, whole and as scanned pages with one missing and one of
// another application; inputs that are not printed applications; its usage.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <pugixml.hpp>

#include "CodigoBarrasLectura.h"
#include "LecturaPrueba.h"
#include "HerramientaPrueba.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::pruebas;

namespace {

const QString kEjemplo = QStringLiteral("11111111H____A50A");

using Resultado = ResultadoHerramienta;

Resultado Ejecuta(const QStringList& argumentos)
{
    return EjecutaHerramienta(argumentos, 240000);
}

QStringList Lineas(const QString& texto)
{
    QStringList l = texto.split(u'\n');
    if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
    return l;
}

bool CopiaCarpeta(const QString& origen, const QString& destino)
{
    for (const QFileInfo& f : QDir(origen).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString a = destino + '/' + f.fileName();
        if (f.isDir()) {
            if (!QDir().mkpath(a) || !CopiaCarpeta(f.filePath(), a)) return false;
        } else if (!QFile::copy(f.filePath(), a)) {
            return false;
        }
    }
    return true;
}

// The codes of the sample's chosen posts ("Vacante" or "Resulta"), in the order of its description.
QStringList CodigosDelEjemplo(const char* elemento)
{
    pugi::xml_document doc;
    doc.load_file(MARBEL_SOURCE_DIR "/data/ejemplo/solicitud.xml");
    QStringList codigos;
    for (const pugi::xml_node n : doc.child("SolicitudEjemplo").children(elemento))
        codigos << QString::fromUtf8(n.attribute("codigo").value());
    return codigos;
}

QStringList Codigos(const QJsonArray& plazas)
{
    QStringList c;
    for (const QJsonValue& p : plazas)
        c << p.toObject().value("codigo").toString();
    return c;
}

} // namespace

class TestComandosLeer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_pdf;       // the sample, printed
    QJsonObject m_leida; // and read back
    QString Ruta(const QString& nombre) const { return m_dir.filePath(nombre); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(QStringLiteral(MARBEL_PROGRAM_DIR "/ficheros/temp/") + kEjemplo + ".doc"),
                 "la compilación no ha dejado la solicitud de ejemplo");
        QVERIFY(QDir().mkpath(Ruta("programa")));
        QVERIFY(CopiaCarpeta(QStringLiteral(MARBEL_PROGRAM_DIR), Ruta("programa")));
        m_pdf = Ruta("ejemplo.pdf");
        const Resultado r =
            Ejecuta({"--carpeta", Ruta("programa"), "imprimir", kEjemplo + ".doc", "--pdf", m_pdf});
        QVERIFY2(r.codigo == 0, qPrintable(r.errores));
    }

    // The round trip: the application that "imprimir" printed comes back from its barcodes with
    // its fields and its choices, and nothing to report.
    void idaYVuelta()
    {
        const Resultado r = Ejecuta({"leer", m_pdf});
        QVERIFY2(r.codigo == 0, qPrintable(r.errores));
        QCOMPARE(r.errores, QString());
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.salida.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QJsonArray solicitudes = doc.object().value("solicitudes").toArray();
        QCOMPARE(solicitudes.size(), 1);
        m_leida = solicitudes.at(0).toObject();
        QCOMPARE(m_leida.value("clave").toString(), QStringLiteral("11111111H00005A"));
        QVERIFY(QDate::fromString(m_leida.value("fecha").toString(), "dd/MM/yyyy").isValid());
        QVERIFY(QTime::fromString(m_leida.value("hora").toString(), "HH:mm:ss").isValid());

        // The fields the sample's description fills, as it wrote them: the accents back, the
        // "º" of the address printed as a point.
        const QJsonObject campos = m_leida.value("campos").toObject();
        QCOMPARE(campos.size(), 38);
        const QList<std::pair<const char*, QString>> esperados = {
            {"optForzoso", "N"},
            {"txtApellido1", QStringLiteral("Fernández")},
            {"txtApellido2", QStringLiteral("Núñez")},
            {"txtNombre", QStringLiteral("María del Carmen")},
            {"txtDNI", "11111111H"},
            {"txtFecNacimiento", "19780514"},
            {"txtTelefono", "950123456"},
            {"optPetConyugeSi", "N"},
            {"optDiscSi", "N"},
            {"txtDomicilio", QStringLiteral("C/ Real, 27, 2. B")},
            {"txtLocalidad", QStringLiteral("Roquetas de Mar")},
            {"cboProvincia", "04"},
            {"txtCP", "04740"},
            {"cboCuerpo", "A5"},
            {"cboGrupo", "A"},
            {"txtNRP", "0411111111A5"},
            {"optActivo", "A"},
            {"optSSRedsa", "S"},
            {"optDefinitivo", "D"},
            {"cboProvinciasReg", "04"},
            {"cboAreaReg", "02"},
            {"cboZBSReg", "09"},
            {"txtLocaDest", QStringLiteral("El Ejido")},
            {"optReingesoSi", "N"},
            {"txtFecPosesion", "20160115"},
        };
        for (const auto& [nombre, valor] : esperados)
            QVERIFY2(campos.value(nombre).toString() == valor,
                     qPrintable(QStringLiteral("%1: %2").arg(nombre, campos.value(nombre).toString())));

        QCOMPARE(Codigos(m_leida.value("vacantes").toArray()), CodigosDelEjemplo("Vacante"));
        QCOMPARE(Codigos(m_leida.value("resultas").toArray()), CodigosDelEjemplo("Resulta"));
        const QJsonArray vacantes = m_leida.value("vacantes").toArray();
        for (qsizetype i = 0; i < vacantes.size(); ++i)
            QCOMPARE(vacantes.at(i).toObject().value("orden").toInt(), int(i + 1));
        QStringList hojas;
        for (const QJsonValue& h : m_leida.value("hojas").toArray()) {
            hojas << h.toObject().value("hoja").toString();
            QCOMPARE(h.toObject().value("fichero").toString(), m_pdf);
        }
        QCOMPARE(hojas, QStringList({"P001", "V001", "V002", "R001"}));

        // The same as CSV: a line per field and per choice.
        const Resultado csv = Ejecuta({"leer", "--csv", m_pdf});
        QCOMPARE(csv.codigo, 0);
        const QStringList lineas = csv.salida.split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lineas.size(), 1 + 38 + vacantes.size() + CodigosDelEjemplo("Resulta").size());
        QVERIFY(
            lineas.contains(QStringLiteral("11111111H00005A,%1,%2,P001,campos,3,txtApellido2,Núñez")
                                .arg(m_leida.value("fecha").toString(), m_leida.value("hora").toString())));
    }

    // The printed pages scanned one to a file, the page of V001 left out and a page of another
    // application slipped in: both said, with the file and page, and a non-zero exit; what was
    // read is still given.
    void hojaQueFaltaYHojaAjena()
    {
        QVERIFY2(!m_leida.isEmpty(), "idaYVuelta no ha leído la solicitud");
        int paginaV001 = 0;
        for (const QJsonValue& h : m_leida.value("hojas").toArray())
            if (h.toObject().value("hoja").toString() == QLatin1String("V001"))
                paginaV001 = h.toObject().value("pagina").toInt();
        QVERIFY(paginaV001 > 0);
        QList<QImage> paginas = PaginasDePdf(m_pdf, 200);
        paginas.removeAt(paginaV001 - 1);

        // The page of Resultas of another applicant's application, printed and scanned the same way.
        QString error;
        QVERIFY2(ImprimeSolicitud(Ruta("otra.pdf"), 3, 2, 0, nullptr, &error), qPrintable(error));
        for (const QImage& pagina : PaginasDePdf(Ruta("otra.pdf"), 200)) {
            const QList<QByteArray> codigos = LeeCodigosPDF417(pagina);
            if (!codigos.isEmpty() && codigos[0].mid(33, 4) == "R001") paginas << pagina;
        }
        QStringList rutas = GuardaEscaneo(paginas, "png", Ruta("hoja"));
        QCOMPARE(rutas.size(), paginas.size());

        const Resultado r = Ejecuta(QStringList{"leer"} + rutas);
        QCOMPARE(r.codigo, 1);
        const QStringList errores = Lineas(r.errores);
        QCOMPARE(errores.size(), 2);
        const QString v002 = rutas[paginaV001 - 1]; // the page after the one left out
        QVERIFY2(errores[0].startsWith(v002 + ", página 1: solicitud 11111111H00005A (impresa el ") &&
                     errores[0].endsWith(": falta la hoja V001 (antes de V002)"),
                 qPrintable(errores[0]));
        QCOMPARE(errores[1], rutas.last() +
                                 ", página 1: solicitud 12345678Z00005A (impresa el 12/03/2024 a las "
                                 "10:30:00): falta la primera página (P001); su única hoja leída es "
                                 "R001 (" +
                                 rutas.last() +
                                 ", página 1): ¿falta esa página o es una "
                                 "hoja de otra solicitud?");
        const QJsonArray solicitudes =
            QJsonDocument::fromJson(r.salida.toUtf8()).object().value("solicitudes").toArray();
        QCOMPARE(solicitudes.size(), 2);
        QCOMPARE(Codigos(solicitudes.at(0).toObject().value("resultas").toArray()),
                 CodigosDelEjemplo("Resulta"));
        QCOMPARE(solicitudes.at(0).toObject().value("problemas").toArray().size(), 1);
        QCOMPARE(solicitudes.at(1).toObject().value("campos"), QJsonValue(QJsonValue::Null));
    }

    // Nothing given to it stops it: each input that is not a printed application is named with
    // what is wrong, and the output is still a document.
    void entradasQueNoSirven()
    {
        QFile pdf(m_pdf);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        const QByteArray bytes = pdf.readAll();
        const auto escribe = [this](const QString& nombre, const QByteArray& contenido) {
            QFile f(Ruta(nombre));
            f.open(QIODevice::WriteOnly);
            f.write(contenido);
            return Ruta(nombre);
        };
        const QString vacio = escribe("vacio.pdf", {});
        const QString cortado = escribe("cortado.pdf", bytes.left(bytes.size() / 4));
        QImage foto(640, 480, QImage::Format_RGB32);
        foto.fill(Qt::darkCyan);
        QVERIFY(foto.save(Ruta("foto.jpg")));
        // Pictures cut short, which the image libraries complain about on their own.
        QFile jpeg(Ruta("foto.jpg"));
        QVERIFY(jpeg.open(QIODevice::ReadOnly));
        const QString jpegCortado = escribe("cortada.jpg", jpeg.readAll().left(600));
        const QList<QImage> pagina = PaginasDePdf(m_pdf, 200);
        QVERIFY(!pagina.isEmpty());
        QVERIFY(pagina[0].save(Ruta("pagina.png")));
        QFile png(Ruta("pagina.png"));
        QVERIFY(png.open(QIODevice::ReadOnly));
        const QString pngCortado = escribe("cortada.png", png.readAll().left(5000));
        const QStringList entradas{vacio,     cortado,     Ruta("foto.jpg"), Ruta("no-existe.png"),
                                   Ruta("."), jpegCortado, pngCortado};
        const Resultado r = Ejecuta(QStringList{"leer"} + entradas);
        QCOMPARE(r.codigo, 1);
        const QString todo = r.errores;
        // Every line is the reader's own, naming its input: no library talks over it.
        for (const QString& linea : Lineas(todo))
            QVERIFY2(std::any_of(entradas.begin(), entradas.end(),
                                 [&](const QString& e) {
                                     return linea.startsWith(e + ':') || linea.startsWith(e + ',');
                                 }),
                     qPrintable(linea));
        QVERIFY2(todo.contains(vacio + ": el fichero está vacío"), qPrintable(todo));
        QVERIFY2(todo.contains(cortado), qPrintable(todo));
        QVERIFY2(todo.contains(Ruta("foto.jpg") + ": no hay ningún código de barras en el fichero"),
                 qPrintable(todo));
        QVERIFY2(todo.contains(Ruta("no-existe.png") + ": no existe el fichero o la carpeta"),
                 qPrintable(todo));
        QVERIFY2(todo.contains(Ruta(".") + ": es una carpeta, no un fichero"), qPrintable(todo));
        QCOMPARE(QJsonDocument::fromJson(r.salida.toUtf8()).object().value("solicitudes").toArray().size(),
                 0);
    }

    void uso_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("sin entradas")
            << QStringList{"leer"} << 2 << "Uso: marbel-admin [--carpeta DIR] leer [--csv] [--hilos N] ENTRADA...";
        QTest::newRow("hilos sin número")
            << QStringList{"leer", "--hilos", "todos", "a.pdf"} << 2 << "--hilos necesita un número de 1 a 256";
        QTest::newRow("hilos al final") << QStringList{"leer", "a.pdf", "--hilos"} << 2 << "--hilos necesita";
        QTest::newRow("opción desconocida")
            << QStringList{"leer", "--xml", "a.pdf"} << 2 << "Opción desconocida: --xml";
        // The help says how accents come back.
        QTest::newRow("ayuda") << QStringList{"leer", "--help"} << 0 << "todas vuelven con acento agudo";
        // And how CSV values are kept from running as formulas.
        QTest::newRow("ayuda, CSV") << QStringList{"leer", "--help"} << 0 << "lleva delante un apóstrofo";
        QTest::newRow("en la ayuda general")
            << QStringList{"--help"} << 0 << "marbel-admin [--carpeta DIR] leer [--csv] [--hilos N] ENTRADA...";
    }
    void uso()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, codigo);
        QFETCH(QString, texto);
        const Resultado r = Ejecuta(argumentos);
        QCOMPARE(r.codigo, codigo);
        QVERIFY2((codigo == 0 ? r.salida : r.errores).contains(texto), qPrintable(r.salida + r.errores));
    }
};

MARBEL_TEST_MAIN(TestComandosLeer)
#include "TestComandosLeer.moc"
