// "marbel-admin solicitud volcar": a saved application of the sample program folder, reloaded
// by the tool as the form does and printed field by field and list by list.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "CamposSolicitud.h"
#include "GuardadoWord.h"
#include "Sesion.h"
#include "TablasCatalogo.h"
#include "TestMain.h"

using namespace marbel;
using Tipo = CampoSolicitud::Tipo;

namespace {

// What one run of the tool gave. codigo stays -1 and both outputs stay empty when the run timed
// out or did not end normally, so a hung or crashed tool fails every comparison of the exit code.
struct Resultado
{
    int codigo = -1;
    QStringList lineas;
    QString errores;
};

// Runs the tool with these words and waits up to two minutes. Standard output is split into lines
// with empty ones dropped, so a trailing newline adds no line; standard error is kept whole so
// messages can be searched.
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
    // Copies each file and subfolder of origen into destino, depth first, and stops at the first
    // failure. QFile::copy does not overwrite, so destino must not already hold a file of the same
    // name.
    QDir d(origen);
    for (const QFileInfo& f : d.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString a = destino + '/' + f.fileName();
        if (f.isDir()) {
            // The subfolder is made first, so its contents have somewhere to go.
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
    // Name of the application saved by initTestCase. Every later test reads or restores this file
    // in the shared folder, so the tests that damage it write the original bytes back before they
    // assert anything.
    QString m_fichero;

private Q_SLOTS:
    // An application of the sample body "A5" saved by the program's own saving, with the
    // form's controls in their order.
    void initTestCase()
    {
        // The tool is later run with --carpeta on this copy, so files can be added, damaged and
        // removed without touching the build's folder.
        QVERIFY(CopiaCarpeta(QStringLiteral(MARBEL_PROGRAM_DIR), m_dir.path()));
        QDir(m_dir.path()).mkpath("ficheros/temp");
        // Emptied so the temp folder holds only what this test saves: fifoEntreLasSolicitudes
        // expects a listing of just the saved application and its FIFO.
        for (const QString& f : QDir(m_dir.filePath("ficheros/temp")).entryList(QDir::Files))
            QFile::remove(m_dir.filePath("ficheros/temp/" + f));

        RegistroSolicitud r;
        // One field per definition, in the definitions' order, which is the order
        // vuelcaCamposYListas expects the keys to be printed in.
        for (const DefinicionCampo& d : CamposDatosPersonales()) {
            CampoSolicitud c;
            c.control = QString::fromLatin1(d.control);
            c.clave = QString::fromUtf8(d.clave);
            c.tipo = d.tipo;
            r.campos.push_back(c);
        }
        // Control looks a field up by its control name, so each name used below must be among the
        // definitions above.
        const auto texto = [&](const char* control, const QString& t) { r.Control(control)->texto = t; };
        // "&" and the accented letters check that a value survives saving and reloading unchanged.
        texto("txtApellido1", QStringLiteral("Peña & Cía"));
        texto("txtNombre", QStringLiteral("Lucía"));
        texto("txtDNI", "12345678Z");
        texto("cboCuerpo", QStringLiteral("Médicos Titulares"));
        r.Control("cboCuerpo")->valor = "A5";
        texto("cboGrupo", "A");
        // Option buttons that are set. Their keys print 1 and the unset alternatives print 0, for
        // example DISCAPACIDADNO 1 and DISCAPACIDADSI 0.
        for (const char* o : {"optDiscNo", "optActivo", "OptNo", "optVoluntario", "optPetConyugeNo", "optReingresoNo"})
            r.Control(o)->marcado = true;
        // All four lists exist, but only Vacantes and Cursos get a row. Resultas and Documentos
        // stay empty, so the dump shows their headings with no rows beneath.
        CreaRsSolicitud(r.rsSolVacantes);
        CreaRsSolicitud(r.rsSolResultas);
        CreaRsCursos(r.rsSolCursos);
        CreaRsDocumentos(r.rsSolDocumentos);
        r.rsSolVacantes->AddNew();
        // Columns of this row that are never set print as empty fields, which is why the dump
        // expects seven tabs after the post's name.
        r.rsSolVacantes->SetValue("IdSolicitud", QVariant(qlonglong(0)));
        r.rsSolVacantes->SetValue("Orden", qlonglong(1));
        r.rsSolVacantes->SetValue("CodConvocatoria", "04004");
        r.rsSolVacantes->SetValue("NomConvocatoria", QStringLiteral("Médico de Familia de E.B.A.P."));
        r.rsSolCursos->AddNew();
        r.rsSolCursos->SetValue("Curso", QStringLiteral("Urgencias & Emergencias"));
        r.rsSolCursos->SetValue("NHoras", qlonglong(20));
        r.rsSolCursos->SetValue("Ano", qlonglong(2019));
        // Between the year and this 0 the dump shows one empty field, for the column left unset.
        r.rsSolCursos->SetValue("IdCurso", QVariant(qlonglong(0)));

        ParametrosGuardado p;
        // The same name is kept for the tests, which pass it to the tool as the application to
        // dump.
        p.fichero = m_fichero = NombreFicheroSolicitud("12345678Z", "A5", "A");
        p.ruta = m_dir.path() + "/ficheros/temp/";
        p.rutaFicheros = m_dir.path() + "/ficheros/";
        p.claveTabs = "DOT_11111";
        p.versionWord = "16.0";
        GuardadoWord g(m_dir.path());
        ProgresoGeneralMudo progreso;
        // If saving fails, the whole test case stops here with the saver's own error, since every
        // test needs this file.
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
        // Definitions with an empty key are not printed, so they are left out of the expected
        // order.
        for (const DefinicionCampo& d : CamposDatosPersonales())
            if (*d.clave) claves << QString::fromUtf8(d.clave);
        // Every key needs a line and at least one more line must follow for the lists; this also
        // keeps the indexing below in range.
        QVERIFY(r.lineas.size() > claves.size());
        // The text before the first tab on each line must be the key at the same position: the
        // fields come first, in the definitions' order.
        for (int i = 0; i < claves.size(); ++i)
            QCOMPARE(r.lineas[i].section('\t', 0, 0), claves[i]);
        // Whole lines are checked here. A field never filled, such as PROVINCIA, still prints its
        // key and a tab with nothing after it.
        for (const char* linea : {"PRIMERAPELLIDO\tPeña & Cía", "NOMBRE\tLucía", "NDNI\t12345678Z",
                                  "CUERPOOESCALA\tMédicos Titulares", "GRUPO\tA", "DISCAPACIDADNO\t1",
                                  "DISCAPACIDADSI\t0", "REDSA\t0", "PROVINCIA\t"})
            QVERIFY2(r.lineas.contains(QString::fromUtf8(linea)), linea);
        // Everything after the field lines must be the lists, exactly: each heading followed by
        // its rows, and an empty list gives only its heading.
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
        // A file that does not exist and a name that climbs out of the temp folder get the same
        // message and exit code 1. A missing file name is a usage error, with exit code 2.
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
        // The folder and the "solicitud" command are put before each row's words.
        const Resultado r = Ejecuta(QStringList{"--carpeta", m_dir.path(), "solicitud"} + argumentos);
        QCOMPARE(r.codigo, codigo);
        QVERIFY2(r.errores.contains(mensaje), qPrintable(r.errores));
        // On error nothing is printed on standard output.
        QVERIFY(r.lineas.isEmpty());
    }

    // What stands at the named application's path, when it is not a file that can be read, is
    // said as what it is; "No existe" only when nothing is there.
    void loQueNoEsUnaSolicitud_data()
    {
        QTest::addColumn<QString>("clase");
        QTest::addColumn<QString>("motivo"); // after the path; "" when there is nothing there
        QTest::newRow("nada") << "nada" << "";
        QTest::newRow("carpeta") << "carpeta" << ": es una carpeta, no un fichero";
        QTest::newRow("fifo") << "fifo" << ": es una tubería (FIFO), no un fichero";
        QTest::newRow("dispositivo") << "dispositivo" << ": es un dispositivo, no un fichero";
        QTest::newRow("enlace a un dispositivo") << "enlace-dispositivo"
                                                 << ": es un enlace simbólico a un dispositivo, no un fichero";
        QTest::newRow("enlace a una carpeta") << "enlace-carpeta"
                                              << ": es un enlace simbólico a una carpeta, no un fichero";
        QTest::newRow("enlace roto") << "enlace-roto" << ": es un enlace simbólico que no lleva a ningún fichero";
        QTest::newRow("carpeta de solicitudes sin permiso") << "sin-permiso" << ": no hay permiso para entrar en la carpeta";
        QTest::newRow("sin carpeta de solicitudes") << "sin-carpeta" << ": no existe la carpeta de las solicitudes guardadas";
    }
    void loQueNoEsUnaSolicitud()
    {
        QFETCH(QString, clase);
        QFETCH(QString, motivo);
        // A second, empty folder for the two cases that must not disturb the shared one: a temp
        // folder that cannot be entered, and one that does not exist.
        QTemporaryDir otra;
        QString temp = m_dir.filePath("ficheros/temp/");
        const QString nombre = "00000000T______0A.doc";
        // The path as bytes, for the POSIX calls below.
        const QByteArray ruta = QFile::encodeName(temp + nombre);
        if (clase == "carpeta") {
            QVERIFY(QDir().mkdir(temp + nombre));
        } else if (clase == "fifo") {
            QCOMPARE(::mkfifo(ruta.constData(), 0600), 0);
        } else if (clase == "dispositivo") {
            // mknod needs privileges that most test runs lack, so this case is skipped rather than
            // failed.
            if (::mknod(ruta.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) QSKIP("crear un dispositivo requiere ser root");
        } else if (clase == "enlace-dispositivo") {
            QVERIFY(QFile::link("/dev/null", temp + nombre));
        } else if (clase == "enlace-carpeta") {
            QVERIFY(QFile::link(m_dir.path(), temp + nombre));
        } else if (clase == "enlace-roto") {
            QVERIFY(QFile::link(temp + "no-existe.doc", temp + nombre));
        } else if (clase == "sin-permiso") {
            // Root ignores directory permissions, so the tool could enter the folder and the case
            // would prove nothing.
            if (::geteuid() == 0) QSKIP("root entra en cualquier carpeta");
            temp = otra.filePath("ficheros/temp/");
            QVERIFY(QDir().mkpath(temp));
            // With no permission bits at all, the folder can be neither listed nor entered.
            QVERIFY(QFile::setPermissions(temp, QFileDevice::Permissions()));
        } else if (clase == "sin-carpeta") {
            // Nothing is created, because otra has no ficheros/temp.
            temp = otra.filePath("ficheros/temp/");
        }
        // The folder given to the tool is the one whose ficheros/temp holds what is being tested.
        const QString carpeta = temp == m_dir.filePath("ficheros/temp/") ? m_dir.path() : otra.path();
        const Resultado r = Ejecuta({"--carpeta", carpeta, "solicitud", "volcar", nombre});
        // Cleanup comes before the comparisons because a failing QCOMPARE returns at once.
        // Permissions are given back first so the entry can be removed and QTemporaryDir can
        // delete otra; rmdir handles the folder case, and remove handles files, FIFOs, devices and
        // links, removing the link itself.
        QFile::setPermissions(temp, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().rmdir(temp + nombre);
        QFile::remove(temp + nombre);
        QCOMPARE(r.codigo, 1);
        QVERIFY(r.lineas.isEmpty());
        // For example, the "fifo" row expects "No se puede abrir la solicitud " + temp +
        // "00000000T______0A.doc: es una tubería (FIFO), no un fichero\n", while "nada" expects
        // only "No existe la solicitud " and the path.
        const QString esperado = (motivo.isEmpty() ? "No existe la solicitud " : "No se puede abrir la solicitud ") +
                                 temp + nombre;
        // A missing folder is still reported as "No existe", with the reason after it. A folder
        // without permission adds a space and the folder's own path after the reason.
        if (clase == "sin-carpeta")
            QCOMPARE(r.errores, "No existe la solicitud " + temp + nombre + motivo + "\n");
        else if (clase == "sin-permiso")
            QCOMPARE(r.errores, esperado + motivo + " " + temp + "\n");
        else
            QCOMPARE(r.errores, esperado + motivo + "\n");
    }

    // A FIFO named like a saved application is listed, not read: reading it would wait for ever.
    void fifoEntreLasSolicitudes()
    {
        const QString temp = m_dir.filePath("ficheros/temp/");
        // Named with the DNI of the saved application, so the listing for that DNI picks it up.
        const QString fifo = "12345678Z____B60A.doc";
        QCOMPARE(::mkfifo(QFile::encodeName(temp + fifo).constData(), 0600), 0);
        const Resultado lista = Ejecuta({"--carpeta", m_dir.path(), "solicitudes", "12345678Z"});
        const Resultado volcado = Ejecuta({"--carpeta", m_dir.path(), "solicitud", "volcar", fifo});
        // Removed before the checks, so a failed check does not leave behind a FIFO that a later
        // run could block on.
        QFile::remove(temp + fifo);
        QCOMPARE(lista.codigo, 0);
        // Two lines: the application saved by initTestCase and the FIFO, which is listed once.
        QCOMPARE(lista.lineas.size(), 2);
        QVERIFY2(lista.lineas.filter(fifo).size() == 1, qPrintable(lista.lineas.join('\n')));
        QCOMPARE(volcado.codigo, 1);
        QCOMPARE(volcado.errores,
                 "No se puede abrir la solicitud " + temp + fifo + ": es una tubería (FIFO), no un fichero\n");
    }

    // A document cut short is said in Spanish, not in the words of the ZIP library.
    void documentoCortado()
    {
        const QString temp = m_dir.filePath("ficheros/temp/");
        QFile f(temp + m_fichero);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bueno = f.readAll();
        f.close();
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Half the bytes, cut off partway through the ZIP.
        f.write(bueno.left(bueno.size() / 2));
        f.close();
        const Resultado r = Ejecuta({"--carpeta", m_dir.path(), "solicitud", "volcar", m_fichero});
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bueno); // for the other tests
        f.close();
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.errores.contains("No se puede abrir el documento\n" + temp + m_fichero +
                                    "\nEl fichero no es un documento Office Open XML (no es un archivo ZIP: puede estar "
                                    "cortado o no ser un documento)"),
                 qPrintable(r.errores));
        // The ZIP library's own English message must not reach the person running the tool.
        QVERIFY2(!r.errores.contains("Not a zip"), qPrintable(r.errores));
    }

    // A damaged list file is said, with its path and why, and the tool ends with 1: it never
    // prints an application without the lists it has, and leaves the file as it was. A file
    // that holds what the format does not, or is not in the encoding it declares, or asks for
    // absurd work is damaged too: each of these was printed with posts missing, or «MÃ©dico».
    void listasDanadas_data()
    {
        QTest::addColumn<QString>("dano");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("cortado") << "cortado" << "no es un XML válido";
        QTest::newRow("una plaza <plaza>") << "plaza" << "la lista <Vacantes> tiene un elemento <plaza>";
        QTest::newRow("un documento <doc>") << "doc" << "la lista <Documentos> tiene un elemento <doc>";
        QTest::newRow("UTF-8 que declara ISO-8859-1")
            << "utf8" << "está escrito en UTF-8: se leería «MÃ©dico» donde dice «Médico»";
        // The saved list has one post; the "plazas" damage repeats it 10,000 times after itself,
        // making 10,001.
        QTest::newRow("10.001 plazas") << "plazas" << "tiene 10.001 entradas";
    }
    void listasDanadas()
    {
        QFETCH(QString, dano);
        QFETCH(QString, motivo);
        // The lists are saved beside the document under the same name, with ".xml" in place of
        // ".doc".
        const QString ruta = m_dir.filePath("ficheros/temp/") + m_fichero.chopped(4) + ".xml";
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray buena = f.readAll();
        f.close();
        QByteArray danada = buena;
        if (dano == "cortado") {
            danada = buena.left(buena.size() / 2);
        } else if (dano == "plaza") {
            danada.replace("<Plaza>", "<plaza>").replace("</Plaza>", "</plaza>");
        } else if (dano == "doc") {
            // This replacement only finds its target because the saved Documentos list has no
            // rows; the check below fails the case if nothing was replaced.
            danada.replace("<Documentos></Documentos>",
                           "<Documentos><doc><Documento>T\xedtulo</Documento></doc></Documentos>");
        } else if (dano == "utf8") {
            // Each byte is read as Latin-1 and written back as UTF-8, so every accented letter
            // becomes two bytes while the encoding declaration stays the same.
            danada = QString::fromLatin1(buena).toUtf8();
        } else if (dano == "plazas") {
            // The 8 added is the length of "</Plaza>", so the copied text is the first post
            // element whole, inserted right after it.
            const qsizetype desde = buena.indexOf("<Plaza>"), hasta = buena.indexOf("</Plaza>") + 8;
            danada.insert(hasta, buena.mid(desde, hasta - desde).repeated(10000));
        }
        // Guards against a damage that changed nothing, which would make the case pass or fail for
        // the wrong reason.
        QVERIFY(danada != buena);
        // Opens, writes every byte and closes. The comma operator makes the close part of the
        // expression while the result stays true.
        const auto escribe = [&](const QByteArray& bytes) {
            return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
                   (f.close(), true);
        };
        QVERIFY(escribe(danada));
        const Resultado r = Ejecuta({"--carpeta", m_dir.path(), "solicitud", "volcar", m_fichero});
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Read back to check that the tool left the damaged file exactly as it was.
        const QByteArray despues = f.readAll();
        f.close();
        QVERIFY(escribe(buena)); // for the other cases
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.errores.contains("fichero de listas está dañado") && r.errores.contains(ruta) &&
                     r.errores.contains(motivo),
                 qPrintable(r.errores));
        QVERIFY(r.lineas.isEmpty());
        QVERIFY(despues == danada);
    }
};

MARBEL_TEST_MAIN(TestComandosSolicitud)
#include "TestComandosSolicitud.moc"
