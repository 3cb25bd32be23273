// The support tool's "usuarios" and "solicitudes" commands, run as support staff run them.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "FicheroCifrado.h"
#include "PaginasCodigo.h"
#include "TestMain.h"
#include "XmlDocumento.h"

namespace {

// Returns the SHA-256 of the text's Latin-1 bytes as 64 uppercase hex characters, which is the
// form the tool stores in usuarios.xml, so expected entries can be built from plain values.
QString Digesto(const QString& texto)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(texto.toLatin1(), QCryptographicHash::Sha256).toHex().toUpper());
}

// What one run of the tool produced: exit code, standard output and standard error, both decoded
// as UTF-8.
struct Salida
{
    // Ejecuta leaves -1 when the process did not exit normally, a value no case expects.
    int codigo = -1;
    QString salida;
    QString errores;
};

// A program folder; each command runs marbel-admin on it.
struct Carpeta
{
    // Each Carpeta gets its own empty folder, removed with it, so no two cases share a user file.
    QTemporaryDir dir;

    QString Usuarios() const { return dir.path() + "/usuarios.xml"; }
    // Puts "--carpeta <folder>" right after the command word, so {"usuarios", "alta", X} runs as
    // "usuarios --carpeta <folder> alta X"; with no arguments the option goes first. The input
    // bytes go to the tool's standard input, which is then closed.
    Salida Ejecuta(const QStringList& argumentos, const QByteArray& entrada = {}) const
    {
        QProcess p;
        p.setProgram(QStringLiteral(MARBEL_ADMIN));
        const int orden = argumentos.isEmpty() ? 0 : 1;
        QStringList a = argumentos;
        a.insert(orden, "--carpeta");
        a.insert(orden + 1, dir.path());
        p.setArguments(a);
        p.start();
        p.write(entrada);
        // Closing standard input gives the tool end of input, which the rows with no final newline
        // or with no input at all depend on.
        p.closeWriteChannel();
        // -1 means no timeout: a tool that never exits holds the test until the runner stops it.
        p.waitForFinished(-1);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Reads usuarios.xml from disk and returns one "DNI digest:Pwd digest" string per Usuario
    // element, in file order, so a comparison also checks order.
    QStringList Entradas() const
    {
        marbel::XmlDocumento xml;
        xml.Carga(Usuarios());
        QStringList e;
        for (const marbel::XmlNodo& u : xml.SeleccionaNodos("/Usuarios/Usuario"))
            e << u.SeleccionaNodo("DNI").Texto() + ":" + u.SeleccionaNodo("Pwd").Texto();
        return e;
    }
};

} // namespace

class TestComandosUsuarios : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The build makes the tool before this test: without it every case would fail obscurely.
        QVERIFY2(QFileInfo(QStringLiteral(MARBEL_ADMIN)).isExecutable(), MARBEL_ADMIN " is missing");
    }

    // In the stored form the DNI is padded to eight digits and its letter uppercased ("1234567l"
    // becomes "01234567L"), and the password is uppercased before hashing. "\r\n", "\n" and no
    // line end all give the same password. Five characters and empty input both fail the length
    // check.
    void alta_data()
    {
        QTest::addColumn<QString>("dni");
        QTest::addColumn<QByteArray>("entrada");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("guardado"); // the DNI as stored, "" when nothing is
        QTest::newRow("como lo deja el formulario") << "1234567l" << QByteArray("Secreto\n") << 0 << ""
                                                    << "01234567L";
        QTest::newRow("fin de linea de Windows") << "12345678Z" << QByteArray("Secreto\r\n") << 0 << ""
                                                 << "12345678Z";
        QTest::newRow("sin fin de linea") << "12345678Z" << QByteArray("Secreto") << 0 << ""
                                          << "12345678Z";
        QTest::newRow("letra equivocada") << "12345678A" << QByteArray("Secreto\n") << 1 << "DNI no válido"
                                          << "";
        QTest::newRow("5 caracteres")
            << "12345678Z" << QByteArray("Secre\n") << 1 << "El password debe tener al menos 6 caracteres"
            << "";
        QTest::newRow("sin contraseña")
            << "12345678Z" << QByteArray() << 1 << "El password debe tener al menos 6 caracteres"
            << "";
    }
    // Each row runs one alta in a fresh folder. A rejected alta must leave no usuarios.xml at all,
    // and an accepted one exactly one entry.
    void alta()
    {
        QFETCH(QString, dni);
        QFETCH(QByteArray, entrada);
        QFETCH(int, codigo);
        QFETCH(QString, error);
        QFETCH(QString, guardado);
        Carpeta c;
        const Salida s = c.Ejecuta({"usuarios", "alta", dni}, entrada);
        QCOMPARE(s.codigo, codigo);
        if (!error.isEmpty()) QVERIFY2(s.errores.contains(error), qPrintable(s.errores));
        // A case-insensitive "ecreto" catches the password echoed in any case, whether as typed or
        // uppercased.
        QVERIFY(!s.salida.contains("ecreto", Qt::CaseInsensitive));
        QVERIFY(!s.errores.contains("ecreto", Qt::CaseInsensitive));
        if (guardado.isEmpty()) {
            QVERIFY(!QFile::exists(c.Usuarios()));
        } else {
            QCOMPARE(c.Entradas(), QStringList{Digesto(guardado) + ":" + Digesto("SECRETO")});
        }
    }

    // A second alta for a DNI already present replaces its entry and moves it to the end, which is
    // why 12345678Z comes after 00000000T with the SEGUNDA digest. "listar" prints only the count.
    void altaDosVecesBajaYListar()
    {
        Carpeta c;
        QCOMPARE(c.Ejecuta({"usuarios", "alta", "12345678Z"}, "primera\n").codigo, 0);
        QCOMPARE(c.Ejecuta({"usuarios", "alta", "00000000T"}, "otraclave\n").codigo, 0);
        QCOMPARE(c.Ejecuta({"usuarios", "alta", "12345678Z"}, "segunda\n").codigo, 0);
        QCOMPARE(c.Entradas(), (QStringList{Digesto("00000000T") + ":" + Digesto("OTRACLAVE"),
                                            Digesto("12345678Z") + ":" + Digesto("SEGUNDA")}));
        QCOMPARE(c.Ejecuta({"usuarios", "listar"}).salida.trimmed(), QString("2"));

        // The lowercase letter is accepted here because the tool normalises the DNI before looking
        // it up.
        QCOMPARE(c.Ejecuta({"usuarios", "baja", "12345678z"}).codigo, 0);
        QCOMPARE(c.Entradas(), QStringList{Digesto("00000000T") + ":" + Digesto("OTRACLAVE")});
        // A DNI without an entry changes nothing and says so.
        const Salida s = c.Ejecuta({"usuarios", "baja", "12345678Z"});
        // The nonzero code is all that is checked here; the "1" printed by the following listar
        // shows that the file was not changed.
        QVERIFY(s.codigo != 0);
        QCOMPARE(c.Ejecuta({"usuarios", "listar"}).salida.trimmed(), QString("1"));
    }

    // Every command, including the read-only listar, must exit 1, print nothing on standard
    // output, report the damage on standard error and leave the bytes as they were. All three get
    // the same input, though only alta reads a password.
    void unFicheroDanadoNoSeToca()
    {
        Carpeta c;
        // Usuario and Usuarios are opened but never closed, so the XML cannot be parsed.
        const QByteArray danado = "<Usuarios><Usuario><DNI>" + Digesto("12345678Z").toLatin1() + "</DNI>";
        QFile f(c.Usuarios());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(danado);
        f.close();
        // Support is told the file is damaged, not that there is nobody in it.
        for (const QStringList& orden :
             {QStringList{"usuarios", "alta", "00000000T"}, QStringList{"usuarios", "baja", "12345678Z"},
              QStringList{"usuarios", "listar"}}) {
            const Salida s = c.Ejecuta(orden, "Secreto\n");
            QCOMPARE(s.codigo, 1);
            QCOMPARE(s.salida, QString());
            QVERIFY2(s.errores.contains("El fichero de usuarios está dañado y no se ha modificado: "),
                     qPrintable(s.errores));
            // The file is read back after each command, so a write by any one of the three is
            // caught.
            QFile leido(c.Usuarios());
            QVERIFY(leido.open(QIODevice::ReadOnly));
            QCOMPARE(leido.readAll(), danado);
        }
    }

    // The password is still on standard input, so the refusal (exit 2 and no file created) comes
    // from the extra argument alone.
    void laContrasenaNoVaEnLaLineaDeOrdenes()
    {
        Carpeta c;
        const Salida s = c.Ejecuta({"usuarios", "alta", "12345678Z", "Secreto"}, "Secreto\n");
        QCOMPARE(s.codigo, 2);
        QVERIFY(!QFile::exists(c.Usuarios()));
    }

    // F0004.enc holds one encrypted line per code: six characters of code, then the name. Request
    // files in ficheros/temp are named DNI (9) + code (6) + two more characters + extension. Only
    // .doc files of the given DNI are listed (the extension in any case), so the .xml file and
    // 87654321X's file are left out. Each output line is: file name, DNI, code, the name from
    // F0004 (empty when the code is absent, as "__3040" is), and the character before the
    // extension.
    void solicitudes()
    {
        Carpeta c;
        const QString ficheros = c.dir.path() + "/ficheros/";
        QVERIFY(QDir().mkpath(ficheros + "temp"));
        QFile cuerpos(ficheros + "F0004.enc");
        QVERIFY(cuerpos.open(QIODevice::WriteOnly));
        // Each line is encrypted and then encoded as Windows-1252 with a CRLF ending; the "é"
        // checks that the name is decoded back correctly.
        for (const QString l : {"A11001Médicos de Familia", "B20002Enfermería"})
            cuerpos.write(marbel::pagina_codigo::AWindows1252(marbel::CifraLinea(l)) + "\r\n");
        cuerpos.close();
        for (const QString f : {"12345678ZA110010A.doc", "12345678ZA110010A.xml", "12345678Z__30400B.DOC",
                                "87654321XB200020B.doc"}) {
            // Opening for writing creates an empty file; only the names matter.
            QFile g(ficheros + "temp/" + f);
            QVERIFY(g.open(QIODevice::WriteOnly));
        }
        const Salida s = c.Ejecuta({"solicitudes", "12345678z"});
        QCOMPARE(s.codigo, 0);
        // Both lists are sorted because the order of the tool's output is not checked.
        QStringList lineas = s.salida.split('\n', Qt::SkipEmptyParts);
        lineas.sort();
        QStringList esperadas = {"12345678Z__30400B.DOC\t12345678Z\t__3040\t\tB",
                                 "12345678ZA110010A.doc\t12345678Z\tA11001\tMédicos de Familia\tA"};
        esperadas.sort();
        QCOMPARE(lineas, esperadas);
    }
};

MARBEL_TEST_MAIN(TestComandosUsuarios)
#include "TestComandosUsuarios.moc"
