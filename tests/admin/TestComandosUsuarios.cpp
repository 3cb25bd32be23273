// The support tool's "usuarios" and "solicitudes" commands, run as support staff run them.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/wait.h>
#include <optional>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

#include "FicheroCifrado.h"
#include "FicherosPrueba.h"
#include "PaginasCodigo.h"
#include "TestMain.h"
#include "UsuariosPrueba.h"
#include "XmlDocumento.h"

using namespace marbel;

namespace {

// SHA-256 of the text's Latin-1 bytes as 64 upper-case hexadecimal digits. Expected entries are
// built from the DNI and the password in capitals, e.g. Digesto("SECRETO") for a typed "Secreto".
QString Digesto(const QString& texto)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(texto.toLatin1(), QCryptographicHash::Sha256).toHex().toUpper());
}

// codigo is -1 when the tool crashed or was killed rather than exiting.
struct Salida
{
    int codigo = -1;
    QString salida;
    QString errores;
};

// Runs marbel-admin with exactly these words.
Salida EjecutaHerramienta(const QStringList& argumentos, const QByteArray& entrada = {})
{
    QProcess p;
    p.start(QStringLiteral(MARBEL_ADMIN), argumentos);
    // The input is written and the channel closed, so a tool reading its standard input reaches
    // its end; waitForFinished(-1) then waits with no time limit.
    p.write(entrada);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Runs marbel-admin with these words and `entrada` on its standard input, its output thrown away;
// its exit code and the most memory it took (KB).
std::pair<int, qint64> EjecutaMidiendo(const QStringList& argumentos, const QByteArray& entrada = {})
{
    // The input goes through a file rather than a pipe. fichero stays open, and so keeps its file,
    // until this function returns, which is after the child has ended.
    QTemporaryFile fichero;
    if (!fichero.open() || fichero.write(entrada) != entrada.size() || !fichero.flush()) return {-1, 0};
    // All that the child needs is made before it exists: after fork only system calls are safe.
    const QByteArray rutaEntrada = QFile::encodeName(fichero.fileName());
    std::vector<QByteArray> palabras{QByteArray(MARBEL_ADMIN)};
    for (const QString& a : argumentos)
        palabras.push_back(a.toLocal8Bit());
    // argv points into the buffers of palabras, so palabras must outlive the exec; both are built
    // before the fork.
    std::vector<char*> argv;
    for (QByteArray& p : palabras)
        argv.push_back(p.data());
    argv.push_back(nullptr);
    const pid_t hijo = ::fork();
    // In the child: the input file becomes standard input, output and errors are discarded, and
    // 127 is the exit code if exec fails.
    if (hijo == 0) {
        ::dup2(::open(rutaEntrada.constData(), O_RDONLY), 0);
        const int nulo = ::open("/dev/null", O_WRONLY);
        ::dup2(nulo, 1);
        ::dup2(nulo, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int estado = 0;
    rusage uso{};
    // wait4 reaps the child and fills uso; ru_maxrss is the peak resident memory, in kilobytes on
    // Linux.
    if (hijo < 0 || ::wait4(hijo, &estado, 0, &uso) != hijo) return {-1, 0};
    // A child ended by a signal gives -1.
    return {WIFEXITED(estado) ? WEXITSTATUS(estado) : -1, qint64(uso.ru_maxrss)};
}

// A missing or unreadable file gives an empty array, which cannot be told apart from an empty
// file.
QByteArray Lee(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Escribe(const QString& ruta, const QString& texto)
{
    QFile f(ruta);
    // WriteOnly truncates the file. The result is true once the UTF-8 bytes are written.
    return f.open(QIODevice::WriteOnly) && f.write(texto.toUtf8()) >= 0;
}

// A program folder; each command runs marbel-admin on it.
struct Carpeta
{
    QTemporaryDir dir;

    QString Usuarios() const { return dir.path() + "/usuarios.xml"; }
    Salida Ejecuta(const QStringList& argumentos, const QByteArray& entrada = {}) const
    {
        QProcess p;
        p.setProgram(QStringLiteral(MARBEL_ADMIN));
        // --carpeta DIR is inserted after the first word, so {"usuarios", "listar"} runs "usuarios
        // --carpeta DIR listar". Every test using this also checks that the option is taken after
        // the command. An empty list gets the option at the front.
        const int orden = argumentos.isEmpty() ? 0 : 1;
        QStringList a = argumentos;
        a.insert(orden, "--carpeta");
        a.insert(orden + 1, dir.path());
        p.setArguments(a);
        p.start();
        p.write(entrada);
        p.closeWriteChannel();
        p.waitForFinished(-1);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Each user as "DNI:Pwd", both digests as stored and in file order, so the tests check both
    // content and order.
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

    void alta_data()
    {
        QTest::addColumn<QString>("dni");
        QTest::addColumn<QByteArray>("entrada");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("guardado"); // the DNI as stored, "" when nothing is
        // The form's "1234567l" is stored as "01234567L", padded to eight digits with a capital
        // letter, and then hashed.
        QTest::newRow("como lo deja el formulario") << "1234567l" << QByteArray("Secreto\n") << 0 << ""
                                                    << "01234567L";
        // The line end, Windows or none, is not part of the password: all three rows store
        // Digesto("SECRETO").
        QTest::newRow("fin de linea de Windows") << "12345678Z" << QByteArray("Secreto\r\n") << 0 << ""
                                                 << "12345678Z";
        QTest::newRow("sin fin de linea") << "12345678Z" << QByteArray("Secreto") << 0 << ""
                                          << "12345678Z";
        QTest::newRow("letra equivocada") << "12345678A" << QByteArray("Secreto\n") << 1 << "DNI no válido"
                                          << "";
        QTest::newRow("5 caracteres")
            << "12345678Z" << QByteArray("Secre\n") << 1 << "El password debe tener al menos 6 caracteres"
            << "";
        // Empty input means no password at all, which counts as too short.
        QTest::newRow("sin contraseña")
            << "12345678Z" << QByteArray() << 1 << "El password debe tener al menos 6 caracteres"
            << "";
    }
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
        // The password never shows in either output, in any letter case.
        QVERIFY(!s.salida.contains("ecreto", Qt::CaseInsensitive));
        QVERIFY(!s.errores.contains("ecreto", Qt::CaseInsensitive));
        if (guardado.isEmpty()) {
            // A refused alta does not create the file.
            QVERIFY(!QFile::exists(c.Usuarios()));
        } else {
            QCOMPARE(c.Entradas(), QStringList{Digesto(guardado) + ":" + Digesto("SECRETO")});
        }
    }

    void altaDosVecesBajaYListar()
    {
        Carpeta c;
        QCOMPARE(c.Ejecuta({"usuarios", "alta", "12345678Z"}, "primera\n").codigo, 0);
        QCOMPARE(c.Ejecuta({"usuarios", "alta", "00000000T"}, "otraclave\n").codigo, 0);
        QCOMPARE(c.Ejecuta({"usuarios", "alta", "12345678Z"}, "segunda\n").codigo, 0);
        // The replaced DNI ends up after the other one and keeps only the newer password.
        QCOMPARE(c.Entradas(), (QStringList{Digesto("00000000T") + ":" + Digesto("OTRACLAVE"),
                                            Digesto("12345678Z") + ":" + Digesto("SEGUNDA")}));
        // listar prints only the number of users.
        QCOMPARE(c.Ejecuta({"usuarios", "listar"}).salida.trimmed(), QString("2"));

        // A lower-case letter in the DNI is accepted.
        QCOMPARE(c.Ejecuta({"usuarios", "baja", "12345678z"}).codigo, 0);
        QCOMPARE(c.Entradas(), QStringList{Digesto("00000000T") + ":" + Digesto("OTRACLAVE")});
        // A DNI without an entry changes nothing and says so.
        const Salida s = c.Ejecuta({"usuarios", "baja", "12345678Z"});
        QVERIFY(s.codigo != 0);
        QCOMPARE(c.Ejecuta({"usuarios", "listar"}).salida.trimmed(), QString("1"));
    }

    void unFicheroDanadoNoSeToca()
    {
        Carpeta c;
        // Cut off after the first DNI, so it is not well-formed XML.
        const QByteArray danado = "<Usuarios><Usuario><DNI>" + Digesto("12345678Z").toLatin1() + "</DNI>";
        QFile f(c.Usuarios());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(danado);
        f.close();
        // Support is told the file is damaged, not that there is nobody in it.
        for (const QStringList& orden :
             {QStringList{"usuarios", "alta", "00000000T"}, QStringList{"usuarios", "baja", "12345678Z"},
              QStringList{"usuarios", "listar"}}) {
            // All three commands get the same input; only alta reads it.
            const Salida s = c.Ejecuta(orden, "Secreto\n");
            QCOMPARE(s.codigo, 1);
            QCOMPARE(s.salida, QString());
            QVERIFY2(s.errores.contains("El fichero de usuarios está dañado y no se ha modificado: "),
                     qPrintable(s.errores));
            QFile leido(c.Usuarios());
            QVERIFY(leido.open(QIODevice::ReadOnly));
            // The file is unchanged, byte for byte, after each command.
            QCOMPARE(leido.readAll(), danado);
        }
    }

    // Any damage, also what once read as "nobody has a password", is said by each order, which
    // ends in error naming the file and the damage, and leaves it as it is.
    void danosQueSeDicen_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<QString>("motivo");
        const QByteArray dni = Digesto("12345678Z").toLatin1(), pwd = Digesto("SECRETO").toLatin1();
        // An empty file is damage, not an empty list of users.
        QTest::newRow("vacío") << QByteArray("") << "está vacío";
        QTest::newRow("otra raíz") << "<Personas><Usuario><DNI>" + dni + "</DNI><Pwd>" + pwd + "</Pwd></Usuario></Personas>"
                                   << "su elemento raíz es <Personas>, no <Usuarios> (línea 1, columna 1)";
        QTest::newRow("<Dni> en lugar de <DNI>")
            << "<Usuarios>\n<Usuario><Dni>" + dni + "</Dni><Pwd>" + pwd + "</Pwd></Usuario>\n</Usuarios>"
            << "la entrada <Usuario> número 1 tiene un elemento <Dni>; solo puede tener <DNI> y <Pwd> (en mayúsculas "
               "y minúsculas así) (línea 2, columna 10)";
        QTest::newRow("digesto que no lo es")
            << "<Usuarios><Usuario><DNI>12345678Z</DNI><Pwd>" + pwd + "</Pwd></Usuario></Usuarios>"
            << "el <DNI> de la entrada <Usuario> número 1 no es un resumen SHA-256 (64 cifras hexadecimales): "
               "«12345678Z» (línea 1, columna 20)";
    }
    void danosQueSeDicen()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(QString, motivo);
        Carpeta c;
        QFile f(c.Usuarios());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contenido);
        f.close();
        for (const QStringList& orden :
             {QStringList{"usuarios", "listar"}, QStringList{"usuarios", "alta", "00000000T"},
              QStringList{"usuarios", "baja", "12345678Z"}}) {
            const Salida s = c.Ejecuta(orden, "Secreto\n");
            QCOMPARE(s.codigo, 1);
            QCOMPARE(s.salida, QString());
            // The whole of standard error is compared: the reason on one line and the file's path
            // on the next.
            QCOMPARE(s.errores, "El fichero de usuarios está dañado y no se ha modificado: " + motivo + "\n" +
                                    c.Usuarios() + "\n");
            QCOMPARE(Lee(c.Usuarios()), contenido);
        }
    }

    void digestosEnMinusculas()
    {
        // As support writes them with sha256sum: one user with a password, replaced as any other.
        Carpeta c;
        QVERIFY(Escribe(c.Usuarios(), "<Usuarios><Usuario><DNI>" + Digesto("12345678Z").toLower() + "</DNI><Pwd>" +
                                          Digesto("ANTIGUA").toLower() + "</Pwd></Usuario></Usuarios>"));
        // Lower-case digests are read, and the one user is counted.
        QCOMPARE(c.Ejecuta({"usuarios", "listar"}).salida, QString("1\n"));
        const Salida s = c.Ejecuta({"usuarios", "alta", "12345678Z"}, "Nueva12\n");
        QCOMPARE(s.codigo, 0);
        QCOMPARE(s.salida, QString("Se ha sustituido la contraseña del DNI 12345678Z\n"));
        // After the replacement the entry is written in upper case, as Digesto produces it.
        QCOMPARE(c.Entradas(), QStringList{Digesto("12345678Z") + ":" + Digesto("NUEVA12")});
    }

    void muchosUsuariosEnPocaMemoria()
    {
        // 100,000 users, the most a file may hold: reading and changing it costs memory in
        // proportion to the file (some 18 MB), not many times it.
        Carpeta c;
        const int usuarios = 100000;
        const QByteArray pwd = Digesto("CLAVE").toLatin1();
        const auto escribe = [&](const QByteArray& primerDni) {
            // Each entry is 179 bytes (11 + 7 + 64 + 7 + 7 + 64 + 7 + 12), so reserving 180 per
            // user holds the whole file in one allocation.
            QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Usuarios>\n";
            xml.reserve(usuarios * 180);
            // DNIs 1 to 99,999 are their hexadecimal number padded with zeros to 64 digits, so
            // they are distinct and shaped like digests. The caller chooses the first entry.
            for (int i = 0; i < usuarios; ++i)
                xml += "\t<Usuario>\n\t\t<DNI>" +
                       (i == 0 ? primerDni : QByteArray::number(i, 16).rightJustified(64, '0')) + "</DNI>\n\t\t<Pwd>" +
                       pwd + "</Pwd>\n\t</Usuario>\n";
            xml += "</Usuarios>\n";
            QFile f(c.Usuarios());
            if (f.open(QIODevice::WriteOnly)) f.write(xml);
            // Size in KB: about 17,480 for 100,000 entries of 179 bytes.
            return xml.size() / 1024;
        };
        // The first entry is 64 zeros, which the baja below does not name.
        const qint64 fichero = escribe(QByteArray(64, '0'));
        const auto base = EjecutaMidiendo({"--carpeta", c.dir.path(), "usuarios", "listar"});
        QCOMPARE(base.first, 0);
        // Full: one more is refused, saying why.
        const auto lleno = EjecutaMidiendo({"--carpeta", c.dir.path(), "usuarios", "alta", "12345678Z"}, "Secreto\n");
        QCOMPARE(lleno.first, 1);
        // EjecutaMidiendo throws the output away, so the refused alta is run again to read its
        // message.
        const Salida s = c.Ejecuta({"usuarios", "alta", "12345678Z"}, "Secreto\n");
        QVERIFY2(s.errores.startsWith("El fichero de usuarios ya tiene 100.000 usuarios, el máximo que admite Marbel"),
                 qPrintable(s.errores));
        // Room made by removing one, then the new one goes in.
        escribe(Digesto("00000000T").toLatin1());
        // The file was rewritten with 00000000T as its first entry, so this baja makes room for
        // one more.
        const auto quitada = EjecutaMidiendo({"--carpeta", c.dir.path(), "usuarios", "baja", "00000000T"});
        QCOMPARE(quitada.first, 0);
        const auto alta = EjecutaMidiendo({"--carpeta", c.dir.path(), "usuarios", "alta", "12345678Z"}, "Secreto\n");
        QCOMPARE(alta.first, 0);
        // One removed and one added, so still 100,000.
        QCOMPARE(c.Ejecuta({"usuarios", "listar"}).salida, QString("100000\n"));
        QVERIFY(c.Entradas().contains(Digesto("12345678Z") + ":" + Digesto("SECRETO")));

        // Against what the tool takes without a file at all.
        Carpeta vacia;
        const auto minimo = EjecutaMidiendo({"--carpeta", vacia.dir.path(), "usuarios", "listar"});
        QCOMPARE(minimo.first, 0);
        // Each run's peak above the fileless run must stay under four times the file's size, about
        // 70 MB for the file written here.
        for (const auto& [codigo, pico] : {base, lleno, quitada, alta})
            QVERIFY2(pico - minimo.second < 4 * fichero,
                     qPrintable(QString("%1 KB más que sin fichero, con un fichero de %2 KB")
                                    .arg(pico - minimo.second)
                                    .arg(fichero)));
    }

    void laContrasenaNoVaEnLaLineaDeOrdenes()
    {
        Carpeta c;
        const Salida s = c.Ejecuta({"usuarios", "alta", "12345678Z", "Secreto"}, "Secreto\n");
        // A password on the command line is a usage error (exit code 2), and nothing is written.
        QCOMPARE(s.codigo, 2);
        QVERIFY(!QFile::exists(c.Usuarios()));
    }

    // ---- Changes that must not lose users

    void altaSinSitioDejaElFicheroComoEstaba_data()
    {
        QTest::addColumn<bool>("discoLleno"); // a small tmpfs (root only), or a write that fails
        QTest::newRow("escritura que falla") << false;
        QTest::newRow("disco lleno") << true;
    }
    void altaSinSitioDejaElFicheroComoEstaba()
    {
        QFETCH(bool, discoLleno);
        // Made in both cases but used only in the disk-full case, which is skipped when it could
        // not be mounted.
        pruebas::DiscoPequeno disco(64 * 1024);
        if (discoLleno && !disco.Montada()) QSKIP("montar un tmpfs pequeño requiere ser root");
        Carpeta c;
        const QString carpeta = discoLleno ? disco.Ruta() : c.dir.path();
        const QString ruta = carpeta + "/usuarios.xml";
        // Some 40 KB of users: the new file cannot be written beside the old one.
        QString xml = "<Usuarios>";
        for (int i = 0; i < 200; ++i)
            xml += pruebas::Entrada(QString::number(i).rightJustified(8, '0') + "T", "CLAVE");
        xml += "</Usuarios>";
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xml.toUtf8());
        f.close();
        const QByteArray antes = Lee(ruta);

        Salida s;
        {
            // The limit exists only in the failing-write case, and only while the tool runs: the
            // braces end it before the file is read back.
            std::optional<pruebas::LimiteTamano> limite;
            if (!discoLleno) limite.emplace(4096);
            s = EjecutaHerramienta({"--carpeta", carpeta, "usuarios", "alta", "12345678Z"}, "Secreto\n");
        }
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.errores.startsWith("No se ha podido guardar el fichero\n" + ruta + "\n"),
                 qPrintable(s.errores));
        QVERIFY2(s.errores.contains(discoLleno ? "no queda espacio en el disco" : "Error al escribir"),
                 qPrintable(s.errores));
        QCOMPARE(s.salida, QString());
        QCOMPARE(Lee(ruta), antes);
        // No side file named "usuarios.xml." followed by anything, hidden or not, is left behind.
        QVERIFY(!QDir(carpeta).entryList(QDir::Files | QDir::Hidden).join(' ').contains("usuarios.xml."));
    }

    void esperaMientrasOtroTieneElFichero()
    {
        // Another run holds the user file: this one waits, then reads the file as the other left it.
        Carpeta c;
        QVERIFY(
            Escribe(c.Usuarios(), "<Usuarios>" + pruebas::Entrada("00000000T", "OTRACLAVE") + "</Usuarios>"));
        // Holding this lock file stands for another run having the users file, so the tool is
        // expected to wait for it.
        QLockFile otro(c.Usuarios() + ".lock");
        QVERIFY(otro.tryLock(0));
        QProcess p;
        p.start(QStringLiteral(MARBEL_ADMIN), {"--carpeta", c.dir.path(), "usuarios", "alta", "12345678Z"});
        p.write("Secreto\n");
        p.closeWriteChannel();
        // Still running after 700 ms, so it is waiting rather than writing.
        QVERIFY(!p.waitForFinished(700));
        // What the other run writes meanwhile is kept.
        QVERIFY(Escribe(c.Usuarios(), "<Usuarios>" + pruebas::Entrada("00000000T", "OTRACLAVE") +
                                          pruebas::Entrada("11111111H", "TERCERA") + "</Usuarios>"));
        otro.unlock();
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(c.Entradas(), (QStringList{Digesto("00000000T") + ":" + Digesto("OTRACLAVE"),
                                            Digesto("11111111H") + ":" + Digesto("TERCERA"),
                                            Digesto("12345678Z") + ":" + Digesto("SECRETO")}));
        // The tool's lock file is gone once it has finished.
        QVERIFY(!QFileInfo::exists(c.Usuarios() + ".lock"));
    }

    void altasALaVezNoSePierden()
    {
        Carpeta c;
        QString xml = "<Usuarios>";
        for (int i = 0; i < 500; ++i)
            xml += pruebas::Entrada(QString::number(i).rightJustified(8, '0') + "T", "CLAVE");
        QVERIFY(Escribe(c.Usuarios(), (xml + "</Usuarios>").toUtf8()));
        const QStringList dnis = {"12345678Z", "11111111H", "22222222J", "33333333P",
                                  "44444444A", "55555555K", "66666666Q", "77777777B"};
        // All eight start before any of them is awaited, so their runs overlap on one file of 500
        // entries.
        std::vector<std::unique_ptr<QProcess>> procesos;
        for (const QString& dni : dnis) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(MARBEL_ADMIN), {"--carpeta", c.dir.path(), "usuarios", "alta", dni});
            p->write("Secreto\n");
            p->closeWriteChannel();
            procesos.push_back(std::move(p));
        }
        for (auto& p : procesos) {
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitCode(), 0);
        }
        const QStringList entradas = c.Entradas();
        // 508 entries: no alta was lost to another written at the same time.
        QCOMPARE(entradas.size(), 500 + dnis.size());
        for (const QString& dni : dnis)
            QVERIFY2(entradas.contains(Digesto(dni) + ":" + Digesto("SECRETO")), qPrintable(dni));
    }

    void unDNIConDosEntradas()
    {
        // A hand-edited file with two entries for one DNI: replacing the password replaces both, or
        // the old password would still sign in; removing removes both.
        Carpeta c;
        QVERIFY(Escribe(c.Usuarios(), "<Usuarios>" + pruebas::Entrada("12345678Z", "ANTIGUA") +
                                          pruebas::Entrada("00000000T", "OTRACLAVE") +
                                          pruebas::Entrada("12345678Z", "VIEJA") + "</Usuarios>"));
        const Salida alta = c.Ejecuta({"usuarios", "alta", "12345678Z"}, "Nueva1\n");
        QCOMPARE(alta.codigo, 0);
        QCOMPARE(alta.salida, QString("Se ha sustituido la contraseña del DNI 12345678Z\n"));
        QCOMPARE(c.Entradas(), (QStringList{Digesto("00000000T") + ":" + Digesto("OTRACLAVE"),
                                            Digesto("12345678Z") + ":" + Digesto("NUEVA1")}));

        QVERIFY(Escribe(c.Usuarios(), "<Usuarios>" + pruebas::Entrada("12345678Z", "ANTIGUA") +
                                          pruebas::Entrada("00000000T", "OTRACLAVE") +
                                          pruebas::Entrada("12345678Z", "VIEJA") + "</Usuarios>"));
        QCOMPARE(c.Ejecuta({"usuarios", "baja", "12345678Z"}).codigo, 0);
        QCOMPARE(c.Entradas(), QStringList{Digesto("00000000T") + ":" + Digesto("OTRACLAVE")});
    }

    void contrasenaFueraDeLatin1()
    {
        // "€" and "¬" would hash alike: such a password is refused, the file is not touched.
        Carpeta c;
        const Salida s = c.Ejecuta({"usuarios", "alta", "12345678Z"}, "clave€€\n");
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.errores.contains("no puede llevar el carácter «€»"), qPrintable(s.errores));
        QVERIFY(!QFile::exists(c.Usuarios()));
        // "¬" is a Latin-1 character, so the same password with it is accepted.
        QCOMPARE(c.Ejecuta({"usuarios", "alta", "12345678Z"}, "clave¬¬\n").codigo, 0);
    }

    void altaDiceSiSustituye()
    {
        Carpeta c;
        QCOMPARE(c.Ejecuta({"usuarios", "alta", "12345678Z"}, "primera\n").salida,
                 QString("Se ha creado la contraseña del DNI 12345678Z\n"));
        QCOMPARE(c.Ejecuta({"usuarios", "alta", "12345678Z"}, "segunda\n").salida,
                 QString("Se ha sustituido la contraseña del DNI 12345678Z\n"));
    }

    void contrasenasDistintasEnElTerminal()
    {
        // At a terminal the password is typed twice; two that differ give one message, in the
        // words of a terminal, and change nothing.
        const int maestro = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(maestro >= 0);
        QVERIFY(grantpt(maestro) == 0 && unlockpt(maestro) == 0);
        const QString esclavo = QString::fromLocal8Bit(ptsname(maestro));
        Carpeta c;
        QProcess p;
        p.setStandardInputFile(esclavo);
        p.start(QStringLiteral(MARBEL_ADMIN), {"--carpeta", c.dir.path(), "usuarios", "alta", "12345678Z"});
        QString errores;
        const auto espera = [&](const QString& texto) {
            // Polls up to 100 times for 100 ms each, about ten seconds, collecting standard error
            // until the text appears.
            for (int i = 0; i < 100 && !errores.contains(texto); ++i) {
                p.waitForReadyRead(100);
                errores += QString::fromUtf8(p.readAllStandardError());
            }
            return errores.contains(texto);
        };
        QVERIFY2(espera("Contraseña: "), qPrintable(errores));
        // Nine bytes: eight characters and the newline. Both passwords are long enough, so only
        // their difference can be refused.
        QVERIFY(write(maestro, "primera1\n", 9) == 9);
        QVERIFY2(espera("Repita la contraseña: "), qPrintable(errores));
        QVERIFY(write(maestro, "segunda2\n", 9) == 9);
        QVERIFY(p.waitForFinished(30000));
        errores += QString::fromUtf8(p.readAllStandardError());
        ::close(maestro);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(errores.endsWith("Las dos contraseñas escritas no coinciden; no se ha cambiado nada.\n"),
                 qPrintable(errores));
        // Only the mismatch is reported, with no other rule's message.
        QVERIFY2(!errores.contains("casillas") && !errores.contains("al menos 6"), qPrintable(errores));
        QVERIFY(!QFile::exists(c.Usuarios()));
    }

    // ---- Conventions of the tool

    void ayudaYVersion_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("-h") << QStringList{"-h"};
        QTest::newRow("help") << QStringList{"help"};
    }
    void ayudaYVersion()
    {
        QFETCH(QStringList, argumentos);
        const Salida s = EjecutaHerramienta(argumentos);
        QCOMPARE(s.codigo, 0);
        QCOMPARE(s.errores, QString());
        QVERIFY2(s.salida.startsWith("Uso: marbel-admin [--carpeta DIR] ORDEN"), qPrintable(s.salida));
        // Every form of every command, each written the same way.
        for (const QString forma : {"catalogo cifrar ", "catalogo descifrar ", "catalogo generar ",
                                    "catalogo volcar ", "catalogo plazas ", "usuarios alta DNI",
                                    "usuarios baja DNI", "usuarios listar", "solicitudes DNI"})
            QVERIFY2(s.salida.contains("\n  marbel-admin [--carpeta DIR] " + forma), qPrintable(forma));
        // Every usage line except the one for --help and --version puts the folder option in the
        // same place.
        for (const QString& linea : s.salida.split('\n'))
            if (linea.contains("marbel-admin ") && !linea.contains("--help | --version"))
                QVERIFY2(linea.contains("marbel-admin [--carpeta DIR] "), qPrintable(linea));

        const Salida v = EjecutaHerramienta({"--version"});
        QCOMPARE(v.codigo, 0);
        // MARBEL_VERSION is joined to the literal at compile time, so the output must be exactly
        // that line.
        QCOMPARE(v.salida, QString("marbel-admin " MARBEL_VERSION "\n"));
    }

    void ordenDesconocida()
    {
        // "usuario" lacks its final s, so it is an unknown command (exit code 2), and the usage
        // shows the right form.
        const Salida s = EjecutaHerramienta({"usuario", "listar"});
        QCOMPARE(s.codigo, 2);
        QCOMPARE(s.salida, QString());
        QVERIFY2(s.errores.startsWith("Orden desconocida: usuario\n"), qPrintable(s.errores));
        QVERIFY2(s.errores.contains("marbel-admin [--carpeta DIR] usuarios listar"), qPrintable(s.errores));
        // A command's own usage is written the same way.
        const Salida u = EjecutaHerramienta({"usuarios"});
        QCOMPARE(u.codigo, 2);
        QVERIFY2(u.errores.contains("  marbel-admin [--carpeta DIR] usuarios alta DNI"),
                 qPrintable(u.errores));
    }

    void carpetaQueNoSirve_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("mensaje");
        const QString falta = "Falta la carpeta tras --carpeta.";
        const QString noExiste = "No existe la carpeta /no/existe";
        QTest::newRow("sin valor, al final") << QStringList{"usuarios", "listar", "--carpeta"} << falta;
        QTest::newRow("valor vacío") << QStringList{"--carpeta=", "usuarios", "listar"} << falta;
        QTest::newRow("usuarios listar")
            << QStringList{"--carpeta", "/no/existe", "usuarios", "listar"} << noExiste;
        QTest::newRow("solicitudes") << QStringList{"--carpeta", "/no/existe", "solicitudes", "12345678Z"}
                                     << noExiste;
        QTest::newRow("usuarios alta")
            << QStringList{"--carpeta=/no/existe", "usuarios", "alta", "12345678Z"} << noExiste;
        QTest::newRow("catalogo volcar")
            << QStringList{"--carpeta", "/no/existe", "catalogo", "volcar", "rsCuerpos"} << noExiste;
        // The command's name taken for the folder.
        QTest::newRow("orden tras --carpeta")
            << QStringList{"--carpeta", "usuarios", "listar"} << "No existe la carpeta usuarios";
    }
    void carpetaQueNoSirve()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, mensaje);
        // Input is supplied in case alta reads a password; each case must fail on the folder
        // first, with exit code 2.
        const Salida s = EjecutaHerramienta(argumentos, "Secreto\n");
        QCOMPARE(s.codigo, 2);
        QCOMPARE(s.salida, QString());
        QVERIFY2(s.errores.startsWith(mensaje + "\n"), qPrintable(s.errores));
        // The tool must not have created the folder it was told does not exist.
        QVERIFY(!QFileInfo::exists("/no/existe"));
    }

    void solicitudes()
    {
        Carpeta c;
        const QString ficheros = c.dir.path() + "/ficheros/";
        QVERIFY(QDir().mkpath(ficheros + "temp"));
        // The catalog of bodies: each line is ciphered with CifraLinea, converted to Windows-1252
        // and ended with CRLF. Its entries supply the names in the listing.
        QFile cuerpos(ficheros + "F0004.enc");
        QVERIFY(cuerpos.open(QIODevice::WriteOnly));
        for (const QString l : {"A11001Médicos de Familia", "B20002Enfermería"})
            cuerpos.write(marbel::pagina_codigo::AWindows1252(marbel::CifraLinea(l)) + "\r\n");
        cuerpos.close();
        // Empty files named like saved applications; only their names matter to the listing.
        for (const QString f : {"12345678ZA110010A.doc", "12345678ZA110010A.xml", "12345678Z__30400B.DOC",
                                "87654321XB200020B.doc"}) {
            QFile g(ficheros + "temp/" + f);
            QVERIFY(g.open(QIODevice::WriteOnly));
        }
        // The DNI is asked for with a lower-case letter.
        const Salida s = c.Ejecuta({"solicitudes", "12345678z"});
        QCOMPARE(s.codigo, 0);
        QStringList lineas = s.salida.split('\n', Qt::SkipEmptyParts);
        // Both sides are sorted, so the order in which the tool lists the files does not matter.
        lineas.sort();
        // "12345678ZA110010A.doc" lists DNI 12345678Z, code A11001, the catalog's name and group
        // A. "__3040" has no catalog entry, so its name is empty. The ".xml" beside it and the
        // other DNI's file are left out, while ".DOC" in capitals is listed.
        QStringList esperadas = {"12345678Z__30400B.DOC\t12345678Z\t__3040\t\tB",
                                 "12345678ZA110010A.doc\t12345678Z\tA11001\tMédicos de Familia\tA"};
        esperadas.sort();
        QCOMPARE(lineas, esperadas);
    }
};

MARBEL_TEST_MAIN(TestComandosUsuarios)
#include "TestComandosUsuarios.moc"
