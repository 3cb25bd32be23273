// "marbel-admin solicitud volcar": a saved application of the sample program folder, reloaded
// by the tool as the form does and printed field by field and list by list.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "CamposSolicitud.h"
#include "GuardadoWord.h"
#include "Sesion.h"
#include "TablasCatalogo.h"
#include "TestMain.h"

using namespace marbel;
using Tipo = CampoSolicitud::Tipo;

namespace {

struct Resultado
{
    int codigo = -1;
    QStringList lineas;
    QString errores;
};

Resultado Ejecuta(const QStringList& argumentos)
{
    QProcess p;
    p.start(QStringLiteral(MARBEL_ADMIN), argumentos);
    Resultado r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) return r;
    r.codigo = p.exitCode();
    r.lineas = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    r.errores = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A copy of the program folder the build lays out: the sample catalog, conf.xml, the templates.
bool CopiaCarpeta(const QString& origen, const QString& destino)
{
    QDir d(origen);
    for (const QFileInfo& f : d.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString a = destino + '/' + f.fileName();
        if (f.isDir()) {
            if (!QDir().mkpath(a) || !CopiaCarpeta(f.filePath(), a)) return false;
        } else if (!QFile::copy(f.filePath(), a)) {
            return false;
        }
    }
    return true;
}

} // namespace

class TestComandosSolicitud : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_fichero;

private Q_SLOTS:
    // An application of the sample body "A5" saved by the program's own saving, with the
    // form's controls in their order.
    void initTestCase()
    {
        QVERIFY(CopiaCarpeta(QStringLiteral(MARBEL_PROGRAM_DIR), m_dir.path()));
        QDir(m_dir.path()).mkpath("ficheros/temp");
        for (const QString& f : QDir(m_dir.filePath("ficheros/temp")).entryList(QDir::Files))
            QFile::remove(m_dir.filePath("ficheros/temp/" + f));

        RegistroSolicitud r;
        for (const DefinicionCampo& d : CamposDatosPersonales()) {
            CampoSolicitud c;
            c.control = QString::fromLatin1(d.control);
            c.clave = QString::fromUtf8(d.clave);
            c.tipo = d.tipo;
            r.campos.push_back(c);
        }
        const auto texto = [&](const char* control, const QString& t) { r.Control(control)->texto = t; };
        texto("txtApellido1", QStringLiteral("Peña & Cía"));
        texto("txtNombre", QStringLiteral("Lucía"));
        texto("txtDNI", "12345678Z");
        texto("cboCuerpo", QStringLiteral("Médicos Titulares"));
        r.Control("cboCuerpo")->valor = "A5";
        texto("cboGrupo", "A");
        for (const char* o : {"optDiscNo", "optActivo", "OptNo", "optVoluntario", "optPetConyugeNo", "optReingresoNo"})
            r.Control(o)->marcado = true;
        CreaRsSolicitud(r.rsSolVacantes);
        CreaRsSolicitud(r.rsSolResultas);
        CreaRsCursos(r.rsSolCursos);
        CreaRsDocumentos(r.rsSolDocumentos);
        r.rsSolVacantes->AddNew();
        r.rsSolVacantes->SetValue("IdSolicitud", QVariant(qlonglong(0)));
        r.rsSolVacantes->SetValue("Orden", qlonglong(1));
        r.rsSolVacantes->SetValue("CodConvocatoria", "04004");
        r.rsSolVacantes->SetValue("NomConvocatoria", QStringLiteral("Médico de Familia de E.B.A.P."));
        r.rsSolCursos->AddNew();
        r.rsSolCursos->SetValue("Curso", QStringLiteral("Urgencias & Emergencias"));
        r.rsSolCursos->SetValue("NHoras", qlonglong(20));
        r.rsSolCursos->SetValue("Ano", qlonglong(2019));
        r.rsSolCursos->SetValue("IdCurso", QVariant(qlonglong(0)));

        ParametrosGuardado p;
        p.fichero = m_fichero = NombreFicheroSolicitud("12345678Z", "A5", "A");
        p.ruta = m_dir.path() + "/ficheros/temp/";
        p.rutaFicheros = m_dir.path() + "/ficheros/";
        p.claveTabs = "DOT_11111";
        p.versionWord = "16.0";
        GuardadoWord g(m_dir.path());
        ProgresoGeneralMudo progreso;
        const ResultadoGuardado hecho = g.Guarda(r, p, progreso);
        QVERIFY2(hecho.guardado, qPrintable(hecho.error));
    }

    // Each field with a key, in the form's order, "key <tab> value" (a check box as 1 or 0); then
    // each list under its heading, a row a line, its fields tab-separated.
    void vuelcaCamposYListas()
    {
        const Resultado r = Ejecuta({"--carpeta", m_dir.path(), "solicitud", "volcar", m_fichero});
        QVERIFY2(r.codigo == 0, qPrintable(r.errores));
        QStringList claves;
        for (const DefinicionCampo& d : CamposDatosPersonales())
            if (*d.clave) claves << QString::fromUtf8(d.clave);
        QVERIFY(r.lineas.size() > claves.size());
        for (int i = 0; i < claves.size(); ++i)
            QCOMPARE(r.lineas[i].section('\t', 0, 0), claves[i]);
        for (const char* linea : {"PRIMERAPELLIDO\tPeña & Cía", "NOMBRE\tLucía", "NDNI\t12345678Z",
                                  "CUERPOOESCALA\tMédicos Titulares", "GRUPO\tA", "DISCAPACIDADNO\t1",
                                  "DISCAPACIDADSI\t0", "REDSA\t0", "PROVINCIA\t"})
            QVERIFY2(r.lineas.contains(QString::fromUtf8(linea)), linea);
        QCOMPARE(r.lineas.mid(claves.size()),
                 QStringList({"[Vacantes]",
                              QStringLiteral("0\t1\t04004\tMédico de Familia de E.B.A.P.\t\t\t\t\t\t\t"),
                              "[Resultas]", "[Cursos]", QStringLiteral("Urgencias & Emergencias\t20\t2019\t\t0"),
                              "[Documentos]"}));
    }

    void errores_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("no existe") << QStringList{"volcar", "00000000T______0A.doc"} << 1
                                   << "No existe la solicitud";
        QTest::newRow("fuera de temp") << QStringList{"volcar", "../conf.xml"} << 1 << "No existe la solicitud";
        QTest::newRow("sin fichero") << QStringList{"volcar"} << 2 << "solicitud volcar FICHERO";
    }
    void errores()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, codigo);
        QFETCH(QString, mensaje);
        const Resultado r = Ejecuta(QStringList{"--carpeta", m_dir.path(), "solicitud"} + argumentos);
        QCOMPARE(r.codigo, codigo);
        QVERIFY2(r.errores.contains(mensaje), qPrintable(r.errores));
        QVERIFY(r.lineas.isEmpty());
    }

    // A damaged list file is said, with its path, and the tool ends with 1: it never prints an
    // application without the lists it has, and leaves the file as it was.
    void listasDanadas()
    {
        const QString ruta = m_dir.filePath("ficheros/temp/") + m_fichero.chopped(4) + ".xml";
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray buena = f.readAll();
        f.close();
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(buena.left(buena.size() / 2));
        f.close();
        const Resultado r = Ejecuta({"--carpeta", m_dir.path(), "solicitud", "volcar", m_fichero});
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray despues = f.readAll();
        f.seek(0);
        f.write(buena); // for the other tests
        f.close();
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.errores.contains("fichero de listas está dañado") && r.errores.contains(ruta), qPrintable(r.errores));
        QVERIFY(r.lineas.isEmpty());
        QCOMPARE(despues, buena.left(buena.size() / 2));
    }
};

MARBEL_TEST_MAIN(TestComandosSolicitud)
#include "TestComandosSolicitud.moc"
