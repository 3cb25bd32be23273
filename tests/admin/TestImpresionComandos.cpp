// "marbel-admin imprimir" and the sample application, on a copy of the program folder the build
// lays out: the sample prints with its legal-order text and its barcodes; an incomplete
// application is refused, or printed as a draft with --borrador; "ejemplo generar" says where a
// description is wrong.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "ImpresionPrueba.h"
#include "HerramientaPrueba.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::pruebas;

namespace {

const QString kEjemplo = QStringLiteral("11111111H____A50A");

using Resultado = ResultadoHerramienta;

Resultado Ejecuta(const QStringList& argumentos)
{
    return EjecutaHerramienta(argumentos);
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

QList<QByteArray> Todos(const QList<QList<QByteArray>>& porPagina)
{
    QList<QByteArray> todos;
    for (const auto& p : porPagina)
        todos << p;
    return todos;
}

} // namespace

class TestImpresionComandos : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Temp(const QString& nombre) const { return m_dir.filePath("ficheros/temp/" + nombre); }

private Q_SLOTS:
    void initTestCase()
    {
        if (!HayLectorPdf()) QSKIP("poppler-utils (pdftotext, pdftoppm) no está instalado");
        QVERIFY2(QFile::exists(QStringLiteral(MARBEL_PROGRAM_DIR "/ficheros/temp/") + kEjemplo + ".doc"),
                 "la compilación no ha dejado la solicitud de ejemplo");
        QVERIFY(CopiaCarpeta(QStringLiteral(MARBEL_PROGRAM_DIR), m_dir.path()));
    }

    // The sample application, as a newcomer prints it: its first page with the legal-order text of
    // body A5 and the applicant's data, read back from its barcode; two pages of Vacantes (30 and
    // 10, as the sample conf.xml sets) and one of Resultas, each with its barcode on its own sheet.
    void imprimeLaSolicitudDeEjemplo()
    {
        const QString pdf = m_dir.filePath("ejemplo.pdf");
        const Resultado r = Ejecuta({"--carpeta", m_dir.path(), "imprimir", kEjemplo + ".doc", "--pdf", pdf});
        QVERIFY2(r.codigo == 0, qPrintable(r.errores));
        QVERIFY(r.salida.contains(pdf));
        QVERIFY2(r.errores.contains(QStringLiteral("La solicitud se ha impreso en el fichero PDF")),
                 qPrintable(r.errores));

        const QStringList hojas = ImpresionPrueba::TextoPaginas(pdf);
        const QString primera = hojas.value(0).simplified();
        QVERIFY2(primera.contains(
                     QStringLiteral("del Cuerpo de Médicos Titulares (A5) de los Sanitarios Locales")),
                 qPrintable(primera.left(600)));
        QVERIFY(primera.contains(QStringLiteral("Fernández")));
        QVERIFY(!primera.contains("BORRADOR"));

        const QList<QList<QByteArray>> porHoja = ImpresionPrueba::CodigosPorPagina(pdf, 300);
        // The first page, courses, documents, then one sheet per page of posts: each whole on its
        // sheet, with its barcode.
        QCOMPARE(porHoja.size(), 6);
        QCOMPARE(hojas.size(), 6);
        const QList<int> codigosPorHoja = {1, 0, 0, 1, 1, 1};
        for (int h = 0; h < 6; ++h)
            QCOMPARE(porHoja[h].size(), codigosPorHoja[h]);
        QVERIFY2(hojas[0].contains(QStringLiteral("Firma de la persona solicitante")), "la primera hoja no acaba en ella");
        const QList<QByteArray> codigos = Todos(porHoja);
        QCOMPARE(codigos.size(), 4);
        QVERIFY2(codigos[0].startsWith("U11111111H00005A"), codigos[0].constData());
        QVERIFY2(
            codigos[0].contains("P001N|Fern&andez|N&u&nez|Mar&ia del Carmen|11111111H|19780514|950123456|"),
            codigos[0].constData());
        QVERIFY(codigos[1].startsWith("W11111111H00005A"));
        QCOMPARE(codigos[1].mid(34, 4), QByteArray("V001"));
        QCOMPARE(codigos[1].size(), 1 + 33 + 4 + 30 * 9 + 1);
        QCOMPARE(codigos[2].mid(34, 4), QByteArray("V002"));
        QCOMPARE(codigos[2].size(), 1 + 33 + 4 + 10 * 9 + 1);
        QCOMPARE(codigos[3].mid(33, 4), QByteArray("R001"));
        // Printing saved the application again: it is there, whole.
        QVERIFY(QFile::exists(Temp(kEjemplo + ".doc")) && QFile::exists(Temp(kEjemplo + ".xml")));
        QCOMPARE(QDir(m_dir.filePath("ficheros/temp")).entryList({"*.bmp"}, QDir::Files), QStringList());
    }

    // Without any post the application is incomplete: the check's message on standard error and a
    // non-zero exit, nothing printed; with --borrador a draft without barcodes.
    void incompletaSoloComoBorrador()
    {
        // Empty lists of the same save (its mark kept), so that the pair still reads as one.
        QFile listas(Temp(kEjemplo + ".xml"));
        QVERIFY(listas.open(QIODevice::ReadOnly));
        const QByteArray antes = listas.readAll();
        listas.close();
        const qsizetype fin = antes.indexOf("<Vacantes>");
        QVERIFY(antes.contains("<Plazas Guardado=") && fin > 0);
        const QByteArray vacias =
            antes.left(fin) + "<Vacantes></Vacantes><Resultas></Resultas><Cursos></Cursos><Documentos></Documentos></Plazas>";
        QVERIFY(listas.open(QIODevice::WriteOnly));
        listas.write(vacias);
        listas.close();

        const QString pdf = m_dir.filePath("incompleta.pdf");
        const Resultado r = Ejecuta({"--carpeta", m_dir.path(), "imprimir", kEjemplo + ".doc", "--pdf", pdf});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.errores.contains(QStringLiteral("No hay ninguna plaza seleccionada")),
                 qPrintable(r.errores));
        QVERIFY(!QFile::exists(pdf));

        const Resultado b =
            Ejecuta({"--carpeta", m_dir.path(), "imprimir", kEjemplo + ".doc", "--pdf", pdf, "--borrador"});
        QVERIFY2(b.codigo == 0, qPrintable(b.errores));
        QVERIFY(b.errores.contains(QStringLiteral("No hay ninguna plaza seleccionada")));
        QVERIFY(ImpresionPrueba::TextoPaginas(pdf).value(0).contains("BORRADOR"));
        QCOMPARE(Todos(ImpresionPrueba::CodigosPorPagina(pdf, 200)), QList<QByteArray>());
    }

    void errores_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("sin --pdf") << QStringList{"imprimir", kEjemplo + ".doc"} << 2 << "Uso:";
        QTest::newRow("sin solicitud") << QStringList{"imprimir", "--pdf", "x.pdf"} << 2 << "Uso:";
        QTest::newRow("no existe") << QStringList{"imprimir", "00000000T____A50A.doc", "--pdf", "x.pdf"} << 1
                                   << "No existe la solicitud";
        QTest::newRow("fuera de temp")
            << QStringList{"imprimir", "../conf.xml", "--pdf", "x.pdf"} << 1 << "No existe la solicitud";
        QTest::newRow("carpeta del pdf")
            << QStringList{"imprimir", kEjemplo + ".doc", "--pdf", "/no/existe/x.pdf"} << 1
            << "No se puede escribir el PDF";
        // Nothing is written onto a device, nor through a link to one (as root, the rename that
        // replaces a file would replace /dev/full itself).
        QTest::newRow("un dispositivo") << QStringList{"imprimir", kEjemplo + ".doc", "--pdf", "/dev/full"} << 1
                                        << "es un dispositivo, no un fichero";
        QTest::newRow("una carpeta") << QStringList{"imprimir", kEjemplo + ".doc", "--pdf", "/tmp"} << 1
                                     << "es una carpeta, no un fichero";
    }
    void errores()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, codigo);
        QFETCH(QString, mensaje);
        const Resultado r = Ejecuta(QStringList{"--carpeta", m_dir.path()} + argumentos);
        QCOMPARE(r.codigo, codigo);
        QVERIFY2(r.errores.contains(mensaje), qPrintable(r.errores));
        QVERIFY(!QFileInfo("/dev/full").isFile() && QFileInfo("/dev/full").exists());
    }

    // A PDF aimed at one of the program's own files (by its path, a relative one, one through
    // "..", or a link) is refused before anything is saved: the file keeps its bytes.
    void pdfSobreFicherosPropios_data()
    {
        QTest::addColumn<QString>("objetivo"); // the file to aim at, in the program folder
        QTest::addColumn<QString>("como");     // "ruta", "relativa", "puntos" or "enlace"
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("su documento") << "ficheros/temp/" + kEjemplo + ".doc" << "ruta"
                                      << "el documento de una solicitud guardada";
        QTest::newRow("su lista, relativa") << "ficheros/temp/" + kEjemplo + ".xml" << "relativa"
                                            << "la lista de plazas de una solicitud guardada";
        QTest::newRow("su lista, con ..") << "ficheros/temp/" + kEjemplo + ".xml" << "puntos"
                                          << "la lista de plazas de una solicitud guardada";
        QTest::newRow("usuarios.xml") << "usuarios.xml" << "ruta" << "el fichero de usuarios (usuarios.xml)";
        QTest::newRow("usuarios.xml por un enlace")
            << "usuarios.xml" << "enlace" << "es un enlace simbólico, no un fichero";
        QTest::newRow("conf.xml") << "conf.xml" << "relativa" << "la configuración del programa (conf.xml)";
        QTest::newRow("una plantilla") << "ficheros/DOT_11111/PlantillaWXP.dot" << "ruta"
                                       << "un fichero del catálogo o de las plantillas del programa";
        QTest::newRow("el catálogo") << "ficheros/F0009.enc" << "puntos"
                                     << "un fichero del catálogo o de las plantillas del programa";
    }
    void pdfSobreFicherosPropios()
    {
        QFETCH(QString, objetivo);
        QFETCH(QString, como);
        QFETCH(QString, mensaje);
        const QString ruta = m_dir.filePath(objetivo);
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray antes = f.readAll();
        f.close();
        QString pdf = ruta;
        QProcess p;
        if (como == "relativa") {
            p.setWorkingDirectory(m_dir.path());
            pdf = objetivo;
        } else if (como == "puntos") {
            pdf = m_dir.filePath("ficheros/temp/../../" + objetivo);
        } else if (como == "enlace") {
            pdf = m_dir.filePath("enlace.pdf");
            QFile::remove(pdf);
            QVERIFY(QFile::link(ruta, pdf));
        }
        p.start(QStringLiteral(MARBEL_ADMIN),
                {"--carpeta", m_dir.path(), "imprimir", kEjemplo + ".doc", "--pdf", pdf});
        QVERIFY(p.waitForFinished(120000));
        const QString errores = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(errores.contains(mensaje), qPrintable(errores));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), antes);
    }

    // A course or document the form refuses (finished after today, a date that does not exist)
    // stops the sample, naming it,
    // instead of leaving it out of a sample that says it is whole.
    void ejemploConUnCursoQueElFormularioNoAdmite_data()
    {
        QTest::addColumn<QString>("patron");
        QTest::addColumn<QString>("cambio");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("curso") << "ano=\"\\d{4}\"" << "ano=\"2999\"" << "no ha admitido el curso «";
        QTest::newRow("documento") << "fecha=\"[0-9/]+\"" << "fecha=\"31/02/2020\""
                                   << "no ha admitido el documento «";
    }
    void ejemploConUnCursoQueElFormularioNoAdmite()
    {
        QFETCH(QString, patron);
        QFETCH(QString, cambio);
        QFETCH(QString, mensaje);
        QFile f(QStringLiteral(MARBEL_SOURCE_DIR "/data/ejemplo/solicitud.xml"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(f.readAll());
        const QRegularExpression re(patron);
        const auto m = re.match(xml);
        QVERIFY(m.hasMatch());
        xml.replace(m.capturedStart(), m.capturedLength(), cambio);
        const QString fuente = m_dir.filePath("futuro.xml");
        QFile e(fuente);
        QVERIFY(e.open(QIODevice::WriteOnly | QIODevice::Truncate));
        e.write(xml.toUtf8());
        e.close();
        const QByteArray antes = [&] {
            QFile d(Temp(kEjemplo + ".xml"));
            return d.open(QIODevice::ReadOnly) ? d.readAll() : QByteArray();
        }();
        const Resultado r = Ejecuta({"--carpeta", m_dir.path(), "ejemplo", "generar", fuente});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.errores.contains(mensaje), qPrintable(r.errores));
        // The sample saved before stays as it was.
        QFile d(Temp(kEjemplo + ".xml"));
        QVERIFY(d.open(QIODevice::ReadOnly));
        QCOMPARE(d.readAll(), antes);
    }

    // A description that names a post the body does not offer stops the sample, saying where.
    void ejemploConUnaPlazaQueNoExiste()
    {
        QFile f(QStringLiteral(MARBEL_SOURCE_DIR "/data/ejemplo/solicitud.xml"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray xml = f.readAll();
        xml.replace("<Vacante codigo=\"04009\"/>", "<Vacante codigo=\"99999\"/>");
        const QString fuente = m_dir.filePath("mala.xml");
        QFile m(fuente);
        QVERIFY(m.open(QIODevice::WriteOnly));
        m.write(xml);
        m.close();
        const Resultado r = Ejecuta({"--carpeta", m_dir.path(), "ejemplo", "generar", fuente});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(
            r.errores.contains(QStringLiteral("«99999» no está entre los elementos de cboPuestoVacante")),
            qPrintable(r.errores));
    }
};

MARBEL_TEST_MAIN(TestImpresionComandos)
#include "TestImpresionComandos.moc"
