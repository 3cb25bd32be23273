// Writing through a temporary file and a rename, and reading only regular files.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <optional>
#include <thread>

#include "FicheroSeguro.h"
#include "FicherosPrueba.h"
#include "TestMain.h"

using namespace marbel;

namespace {

// Reads a whole file. A path that cannot be opened gives an empty array, and that compares equal
// to the contents of an empty file. Where it matters whether the file exists, the tests check that
// separately with QFileInfo::exists.
QByteArray Lee(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes fixtures directly, without going through GuardaFicheroSeguro, so a test's setup does not
// depend on the code it tests. It returns true only if the open succeeds and every byte is
// written.
bool Escribe(const QString& ruta, const QByteArray& contenido)
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(contenido) == contenido.size();
}

// The names in a folder, hidden ones included: a failed save must leave no temporary file.
QStringList Nombres(const QString& carpeta)
{
    // The list is sorted by name, so a listing taken before a call can be compared with one taken
    // after it using QCOMPARE. Hidden is needed because the temporaries begin with a dot. System
    // makes entries such as FIFOs show up as well.
    return QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

// Words of the system's own English messages that must never reach the user.
void CompruebaEspanol(const QString& texto)
{
    // The check is case-sensitive. The Spanish "Error al escribir" therefore passes, while a
    // lowercase "error" anywhere in the message fails. A failure prints the whole message.
    for (const char* ingles : {"No space", "too large", "denied", "No such", "Is a directory", "error"})
        QVERIFY2(!texto.contains(QLatin1String(ingles)), qPrintable(texto));
}

// A failed save: false, the old file (or none) exactly as before, nothing else left in the folder,
// and a message that names the file and the reason.
void CompruebaFallo(const QString& ruta, const QByteArray& contenido, const QByteArray& antes,
                    const QString& motivo)
{
    // The listing is taken before the call, so the comparison at the end catches any temporary
    // file the failed save left in the folder.
    const QStringList nombres = Nombres(QFileInfo(ruta).absolutePath());
    // The error starts with a non-empty value, so the prefix check below proves the function wrote
    // its own message over it.
    QString error = "sin tocar";
    QVERIFY(!GuardaFicheroSeguro(ruta, contenido, &error));
    // The message is the fixed sentence, then the path on a line of its own, then the reason. The
    // reason only has to appear somewhere after the prefix.
    QVERIFY2(error.startsWith("No se ha podido guardar el fichero\n" + ruta + "\n"), qPrintable(error));
    QVERIFY2(error.contains(motivo), qPrintable(error));
    CompruebaEspanol(error);
    // A null antes means no file existed before. An empty but non-null array would instead require
    // an existing empty file.
    if (antes.isNull())
        QVERIFY(!QFileInfo::exists(ruta));
    else
        QCOMPARE(Lee(ruta), antes);
    QCOMPARE(Nombres(QFileInfo(ruta).absolutePath()), nombres);
}

} // namespace

// QTest runs each private slot as a separate case. Each _data slot supplies the rows for the slot
// of the same name without that suffix.
class TestFicheroSeguro : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Covers the path that succeeds: the first creation, a replacement of a file whose mode was
    // changed in between, and saving empty contents.
    void guardaYSustituyeConservandoPermisos()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath("usuarios.xml");
        // The error starts non-empty, so isEmpty below shows that a save that succeeds clears it.
        QString error = "sin tocar";
        QVERIFY(GuardaFicheroSeguro(ruta, "uno", &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(Lee(ruta), QByteArray("uno"));
        // The mode is set by hand after the first save. The replacement written next must carry
        // 0640 over, and stat below reads it back from the new file.
        QCOMPARE(chmod(QFile::encodeName(ruta).constData(), 0640), 0);
        QVERIFY(GuardaFicheroSeguro(ruta, QByteArray(100000, 'x')));
        QCOMPARE(Lee(ruta), QByteArray(100000, 'x'));
        struct stat st
        {
        };
        QCOMPARE(stat(QFile::encodeName(ruta).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0640));
        // An empty array is saved as an empty file rather than being refused.
        QVERIFY(GuardaFicheroSeguro(ruta, QByteArray()));
        QCOMPARE(Lee(ruta), QByteArray());
        // Only the saved file is left. None of the three saves left a temporary behind.
        QCOMPARE(Nombres(dir.path()), QStringList{"usuarios.xml"});
    }

    void escrituraQueFalla_data()
    {
        // The first row writes a file that the failed save must leave intact. The second uses a
        // null array, so there must still be no file afterwards.
        QTest::addColumn<QByteArray>("antes"); // null: no file before
        QTest::newRow("sobre un fichero") << QByteArray("<Usuarios><Usuario/></Usuarios>");
        QTest::newRow("fichero nuevo") << QByteArray();
    }
    void escrituraQueFalla()
    {
        // The write fails halfway, as on a disk that fills up while writing.
        QFETCH(QByteArray, antes);
        QTemporaryDir dir;
        const QString ruta = dir.filePath("usuarios.xml");
        if (!antes.isNull()) QVERIFY(Escribe(ruta, antes));
        // The limiter lasts until the end of the scope. The 100000-byte save goes far past the
        // 4096 set here, so the write stops partway through and the message must give the size as
        // its reason.
        pruebas::LimiteTamano limite(4096);
        CompruebaFallo(ruta, QByteArray(100000, 'x'), antes,
                       "Error al escribir: el fichero supera el tamaño");
    }

    void discoLleno()
    {
        // On a 64 KB disk, the 20000 bytes already there plus a 60000-byte temporary come to
        // 80000, which cannot fit while the old file still exists. A later 30000-byte save needs
        // 50000 in all and fits.
        pruebas::DiscoPequeno disco(64 * 1024);
        // Without a mounted small disk, the case is skipped rather than failed.
        if (!disco.Montada()) QSKIP("montar un tmpfs pequeño requiere ser root");
        const QString ruta = disco.Ruta() + "/F0001.enc";
        const QByteArray antes(20000, 'a');
        QVERIFY(Escribe(ruta, antes));
        CompruebaFallo(ruta, QByteArray(60000, 'b'), antes, "no queda espacio en el disco");
        // Once there is room again the same call succeeds.
        QVERIFY(GuardaFicheroSeguro(ruta, QByteArray(30000, 'c')));
        QCOMPARE(Lee(ruta), QByteArray(30000, 'c'));
    }

    void rutasQueNoSePuedenEscribir_data()
    {
        QTest::addColumn<QString>("relativa");
        QTest::addColumn<QString>("motivo");
        // The first row's parent folder does not exist. The second row's path is itself a folder,
        // which is created below for every row.
        QTest::newRow("carpeta que no existe") << "falta/usuarios.xml"
                                               << "No se puede crear un fichero en su carpeta: no existe";
        QTest::newRow("una carpeta en su lugar")
            << "carpeta"
            << "No se escribe en esa ruta: es una carpeta, no un fichero";
    }
    void rutasQueNoSePuedenEscribir()
    {
        QFETCH(QString, relativa);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        // The folder is created for every row, so the final listing must be exactly that one entry
        // whichever row runs.
        QVERIFY(QDir(dir.path()).mkdir("carpeta"));
        const QString ruta = dir.filePath(relativa);
        QString error;
        QVERIFY(!GuardaFicheroSeguro(ruta, "x", &error));
        QVERIFY2(error.startsWith("No se ha podido guardar el fichero\n" + ruta + "\n"), qPrintable(error));
        QVERIFY2(error.contains(motivo), qPrintable(error));
        CompruebaEspanol(error);
        QCOMPARE(Nombres(dir.path()), QStringList{"carpeta"});
    }

    void loQueNoEsUnFicheroNoSeToca_data()
    {
        QTest::addColumn<QString>("clase");
        // sustituye chooses SustituyeElEnlace or Rechaza, and guarda is the expected result. With
        // the link option, a link or a FIFO is replaced by a regular file, while a device or a
        // folder is still refused.
        QTest::addColumn<bool>("sustituye");
        QTest::addColumn<bool>("guarda"); // whether the save goes ahead
        QTest::addColumn<QString>("motivo");
        QTest::newRow("enlace") << "enlace" << false << false << "es un enlace simbólico, no un fichero";
        QTest::newRow("enlace a un dispositivo") << "enlace-dispositivo" << false << false
                                                 << "es un enlace simbólico, no un fichero";
        QTest::newRow("enlace roto") << "enlace-roto" << false << false << "es un enlace simbólico, no un fichero";
        QTest::newRow("fifo") << "fifo" << false << false << "es una tubería (FIFO), no un fichero";
        QTest::newRow("dispositivo") << "dispositivo" << false << false << "es un dispositivo, no un fichero";
        QTest::newRow("carpeta") << "carpeta" << false << false << "es una carpeta, no un fichero";
        QTest::newRow("enlace de trabajo") << "enlace" << true << true << "";
        QTest::newRow("fifo de trabajo") << "fifo" << true << true << "";
        QTest::newRow("dispositivo de trabajo") << "dispositivo" << true << false << "es un dispositivo, no un fichero";
        QTest::newRow("carpeta de trabajo") << "carpeta" << true << false << "es una carpeta, no un fichero";
    }
    void loQueNoEsUnFicheroNoSeToca()
    {
        // A link planted where an application is saved must not aim the save at another file, and
        // nothing may be written onto a device (as root a rename would replace /dev/full itself).
        QFETCH(QString, clase);
        QFETCH(bool, sustituye);
        QFETCH(bool, guarda);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        // Every link row points here. Whatever the row, its contents are checked to be unchanged
        // after the call.
        const QString destino = dir.filePath("otro.txt");
        QVERIFY(Escribe(destino, "ajeno"));
        QString ruta = dir.filePath("12345678Z____A50A.xml");
        // Only the FIFO row builds a GuardaFifo, so std::optional leaves the other rows without
        // one.
        std::optional<pruebas::GuardaFifo> guardaFifo;
        if (clase == "enlace")
            QVERIFY(QFile::link("otro.txt", ruta)); // relative, as a hand-made link often is
        else if (clase == "enlace-dispositivo")
            QVERIFY(QFile::link("/dev/full", ruta));
        else if (clase == "enlace-roto")
            QVERIFY(QFile::link("no-existe.txt", ruta));
        else if (clase == "fifo") {
            QVERIFY(pruebas::CreaFifo(ruta));
            guardaFifo.emplace(ruta);
        } else if (clase == "carpeta")
            QVERIFY(QDir(dir.path()).mkdir("12345678Z____A50A.xml"));
        else
            ruta = "/dev/full"; // refused before anything is created beside it
        // Taken before the save, so that a refused save can be shown to have added nothing beside
        // the path.
        const QStringList antes = Nombres(dir.path());
        QString error;
        QCOMPARE(GuardaFicheroSeguro(ruta, "nuevo", &error,
                                     sustituye ? EnlaceAlGuardar::SustituyeElEnlace : EnlaceAlGuardar::Rechaza),
                 guarda);
        // This holds even for the rows that save. With SustituyeElEnlace the link itself is
        // replaced, and the file it pointed at is never written.
        QCOMPARE(Lee(destino), QByteArray("ajeno"));
        if (guarda) {
            // A path that was saved must now be a regular file, no longer a link or a FIFO.
            QVERIFY(QFileInfo(ruta).isFile() && !QFileInfo(ruta).isSymLink());
            QCOMPARE(Lee(ruta), QByteArray("nuevo"));
            return;
        }
        QVERIFY2(error.startsWith("No se ha podido guardar el fichero\n" + ruta + "\n"), qPrintable(error));
        QVERIFY2(error.contains(motivo), qPrintable(error));
        QCOMPARE(Nombres(dir.path()), antes);
        // This ties the message to ClaseNoRegular. For the FIFO row, for example, it must return
        // "es una tubería (FIFO)", and the suffix completes the motivo.
        QCOMPARE(ClaseNoRegular(ruta) + ", no un fichero", motivo);
        // isSymLink is needed for the broken link, because exists() follows the link and is false
        // for it.
        QVERIFY(QFileInfo(ruta).exists() || QFileInfo(ruta).isSymLink());
    }

    // What a killed run left is removed; what a running one (this one) owns stays.
    void restosDeProcesosMuertos()
    {
        // A child that exits at once and is reaped gives a process number that no longer runs, to
        // stand for a killed run.
        const pid_t hijo = ::fork();
        QVERIFY(hijo >= 0);
        // _exit leaves the child without running the Qt and QTest cleanup it copied from the
        // parent.
        if (hijo == 0) ::_exit(0);
        int estado = 0;
        QCOMPARE(::waitpid(hijo, &estado, 0), hijo);
        QTemporaryDir dir;
        const QString muerto = QString::number(hijo), vivo = QString::number(::getpid());
        // Of these files, only the one with the "temp." prefix and the dead process's number is
        // removed. Names without a number, with the live number, or with another prefix stay.
        for (const QString& n : {"temp." + muerto + ".a1.tmp", "temp." + vivo + ".b2.tmp", QString("temp.tmp"),
                                 QString("temp.x1.tmp"), "otro." + muerto + ".tmp"})
            QVERIFY(Escribe(dir.filePath(n), "x"));
        // A dead run's folder goes as a whole, contents included. The live run's folder, made
        // below, stays.
        QVERIFY(QDir(dir.path()).mkpath(".ejemplo-" + muerto + "-AbC/dentro"));
        QVERIFY(QDir(dir.path()).mkpath(".ejemplo-" + vivo + "-DeF"));
        // Each call only looks at names beginning with its own prefix. The "otro." file therefore
        // survives even though it carries the dead number.
        QuitaRestosHuerfanos(dir.path(), "temp.");
        QuitaRestosHuerfanos(dir.path(), ".ejemplo-");
        QCOMPARE(Nombres(dir.path()), QStringList({".ejemplo-" + vivo + "-DeF", "otro." + muerto + ".tmp",
                                                   "temp." + vivo + ".b2.tmp", "temp.tmp", "temp.x1.tmp"}));
    }

    // A write killed half-way leaves its temporary file, named with its process; the next write of
    // the same file removes it, and only what is surely a leftover.
    void temporalesDeEscriturasMatadas()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath("F0001.enc");
        QVERIFY(Escribe(ruta, "anterior"));
        const pid_t hijo = ::fork();
        QVERIFY(hijo >= 0);
        if (hijo == 0) {
            // The kernel ends a process that writes past its limit (SIGXFSZ): killed mid-write.
            rlimit limite{};
            getrlimit(RLIMIT_FSIZE, &limite);
            limite.rlim_cur = 1000;
            setrlimit(RLIMIT_FSIZE, &limite);
            GuardaFicheroSeguro(ruta, QByteArray(5000, 'x'));
            ::_exit(0);
        }
        int estado = 0;
        QCOMPARE(::waitpid(hijo, &estado, 0), hijo);
        // The child must have died from that signal. An exit status would mean the save returned
        // instead of being killed.
        QVERIFY(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGXFSZ);
        const QString muerto = QString::number(hijo), vivo = QString::number(::getpid());
        // The child's temporary holds the target's name after a dot, then the dead process number.
        // Exactly one such file must be left.
        const QStringList restos = Nombres(dir.path()).filter(".F0001.enc." + muerto + ".");
        QCOMPARE(restos.size(), 1);

        // Beside it: a live run's file, another file's, this one's of an earlier version without a
        // process number (new, and two hours old), and things that only look like leftovers.
        const QStringList quedan = {".F0001.enc." + vivo + ".abc",   ".F0001.enc.12.3" + muerto + ".x",
                                    ".F0001.enc.zz9zz9zz9zz9",       ".F0001.enc.anterior",
                                    ".F0002.enc." + muerto + ".abc", ".F0001.enc." + muerto + ".x.y"};
        for (const QString& n : quedan)
            QVERIFY(Escribe(dir.filePath(n), "x"));
        // Like zz9zz9zz9zz9 it has no process number, but it is aged below. It is the only written
        // name missing from the expected list, so it is removed.
        QVERIFY(Escribe(dir.filePath(".F0001.enc.zz8zz8zz8zz8"), "x"));
        // Two hours old: a leftover of an earlier version, and a list file kept aside (which has
        // the time of the file it is a second name of) that is not one.
        for (const char* n : {".F0001.enc.zz8zz8zz8zz8", ".F0001.enc.anterior"}) {
            QFile viejo(dir.filePath(n));
            QVERIFY(viejo.open(QIODevice::ReadWrite));
            // Moves the modification time back 7200 seconds, so these two files are old while
            // zz9zz9zz9zz9 stays new.
            QVERIFY(viejo.setFileTime(QDateTime::currentDateTime().addSecs(-7200), QFileDevice::FileModificationTime));
        }
        // A folder carrying a dead number in the temporary form is expected to stay.
        QVERIFY(QDir(dir.path()).mkdir(".F0001.enc." + muerto + ".carpeta"));

        QVERIFY(GuardaFicheroSeguro(ruta, "nuevo"));
        QCOMPARE(Lee(ruta), QByteArray("nuevo"));
        // Expected: everything in quedan, the folder and the saved file. The child's temporary and
        // the old zz8zz8zz8zz8 are gone.
        QStringList esperados = quedan;
        esperados << ".F0001.enc." + muerto + ".carpeta" << "F0001.enc";
        esperados.sort();
        QCOMPARE(Nombres(dir.path()), esperados);
    }

    void ficheroNuevoConSuModo()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath("privado.doc");
        // The fifth argument gives the mode of a file that did not exist before.
        QVERIFY(GuardaFicheroSeguro(ruta, "x", nullptr, EnlaceAlGuardar::Rechaza, 0600));
        struct stat st
        {
        };
        QCOMPARE(stat(QFile::encodeName(ruta).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        // ClaseNoRegular gives an empty string both for a regular file and for a path that does
        // not exist.
        QVERIFY(ClaseNoRegular(ruta).isEmpty());
        QVERIFY(ClaseNoRegular(dir.filePath("no-existe")).isEmpty());
    }

    void leeSoloFicherosRegulares_data()
    {
        QTest::addColumn<QString>("clase");
        // FalloLectura is stored as an int, so the column needs no metatype for the enum. The
        // values are compared as ints as well.
        QTest::addColumn<int>("fallo");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("fichero") << "fichero" << int(FalloLectura::Ninguno) << "";
        QTest::newRow("enlace a un fichero") << "enlace" << int(FalloLectura::Ninguno) << "";
        QTest::newRow("no existe") << "nada" << int(FalloLectura::NoExiste) << "no existe";
        QTest::newRow("carpeta") << "carpeta" << int(FalloLectura::NoEsFichero) << "es una carpeta";
        QTest::newRow("fifo sin escritor") << "fifo" << int(FalloLectura::NoEsFichero) << "FIFO";
        QTest::newRow("dispositivo") << "dispositivo" << int(FalloLectura::NoEsFichero) << "dispositivo";
    }
    void leeSoloFicherosRegulares()
    {
        QFETCH(QString, clase);
        QFETCH(int, fallo);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        QVERIFY(Escribe(dir.filePath("fichero"), "datos"));
        QVERIFY(QFile::link(dir.filePath("fichero"), dir.filePath("enlace")));
        QVERIFY(QDir(dir.path()).mkdir("carpeta"));
        QVERIFY(pruebas::CreaFifo(dir.filePath("fifo")));
        // The device row reads /dev/null. Every other row reads the entry of that name built
        // above.
        const QString ruta = clase == "dispositivo" ? QStringLiteral("/dev/null") : dir.filePath(clase);
        pruebas::GuardaFifo guarda(dir.filePath("fifo"));

        // The buffers start with content, so a failure must empty datos and a read that succeeds
        // must clear texto.
        QByteArray datos = "previo";
        QString texto = "sin tocar";
        QCOMPARE(int(LeeFicheroRegular(ruta, datos, &texto)), fallo);
        if (fallo == int(FalloLectura::Ninguno)) {
            QCOMPARE(datos, QByteArray("datos"));
            QVERIFY(texto.isEmpty());
        } else {
            QCOMPARE(datos, QByteArray());
            QVERIFY2(texto.contains(motivo), qPrintable(texto));
            CompruebaEspanol(texto);
        }
    }

    // A reader that gives a size limit gets a larger file refused before a byte is read (a sparse
    // file of 8 GB takes no time), and a device without end refused once it has read past it.
    void leeHastaSuTamanoMaximo_data()
    {
        QTest::addColumn<QString>("clase"); // "fichero" of `tamano` bytes, "disperso", or "infinito"
        QTest::addColumn<qint64>("tamano");
        QTest::addColumn<qint64>("maximo");
        QTest::addColumn<QString>("motivo"); // "" when it is read
        // A maximo of 0 means no limit. At exactly 100 the file is still read, and at 101 it is
        // refused.
        QTest::newRow("sin límite") << "fichero" << qint64(100) << qint64(0) << "";
        QTest::newRow("en el límite") << "fichero" << qint64(100) << qint64(100) << "";
        QTest::newRow("un byte más") << "fichero" << qint64(101) << qint64(100)
                                     << "ocupa 101 bytes y como mucho se admiten 100 bytes";
        // (64 << 20) is 67,108,864 bytes. One byte more is reported exactly, with dots between
        // thousands. At 8 GB, that is (8 << 30) or 8,589,934,592 bytes, the message switches to
        // rounded units with a decimal comma.
        QTest::newRow("un byte más de 64 MB") << "disperso" << (qint64(64) << 20) + 1 << (qint64(64) << 20)
                                              << "ocupa 67.108.865 bytes y como mucho se admiten 67.108.864";
        QTest::newRow("8 GB") << "disperso" << (qint64(8) << 30) << (qint64(64) << 20)
                              << "ocupa 8,0 GB y como mucho se admiten 64,0 MB";
        // /dev/zero never ends, so no size can be reported. Only the part of the message about the
        // limit is checked.
        QTest::newRow("un dispositivo sin fin") << "infinito" << qint64(0) << (qint64(1) << 20)
                                                << "y como mucho se admiten 1,0 MB";
    }
    void leeHastaSuTamanoMaximo()
    {
        QFETCH(QString, clase);
        QFETCH(qint64, tamano);
        QFETCH(qint64, maximo);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        QString ruta = dir.filePath("f");
        if (clase == "fichero")
            QVERIFY(Escribe(ruta, QByteArray(tamano, 'x')));
        else if (clase == "disperso")
            QVERIFY(pruebas::CreaFicheroDisperso(ruta, tamano));
        else
            ruta = QStringLiteral("/dev/zero");
        QByteArray datos = "previo";
        QString texto;
        const FalloLectura r = LeeFicheroRegular(ruta, datos, &texto, false, maximo);
        if (motivo.isEmpty()) {
            QCOMPARE(int(r), int(FalloLectura::Ninguno));
            // Only rows of the "fichero" kind reach here, so the expected contents are tamano
            // bytes of 'x'.
            QCOMPARE(datos, QByteArray(tamano, 'x'));
            return;
        }
        QCOMPARE(int(r), int(FalloLectura::DemasiadoGrande));
        QVERIFY2(texto.contains(motivo), qPrintable(texto));
        QCOMPARE(datos, QByteArray());
        CompruebaEspanol(texto);
    }

    void laHerramientaLeeUnaFifoConEscritor()
    {
        // What the tool's user names on purpose (a pipe from another command) is read as it comes.
        QTemporaryDir dir;
        const QString ruta = dir.filePath("fifo");
        QVERIFY(pruebas::CreaFifo(ruta));
        // Opening a FIFO for writing waits for a reader. The thread and LeeFicheroRegular meet
        // there, and join comes before the checks, so the write has finished by then.
        std::thread escritor([&] {
            QFile f(ruta);
            if (f.open(QIODevice::WriteOnly)) f.write("por la tubería");
        });
        QByteArray datos;
        // With false as the fourth argument the FIFO is read. The three-argument call in
        // leeSoloFicherosRegulares refuses it as not a file.
        const FalloLectura r = LeeFicheroRegular(ruta, datos, nullptr, false);
        escritor.join();
        QCOMPARE(int(r), int(FalloLectura::Ninguno));
        QCOMPARE(QString::fromUtf8(datos), QString("por la tubería"));
    }

    void descripcionesEnEspanol_data()
    {
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("texto");
        QTest::newRow("disco lleno") << ENOSPC << "no queda espacio en el disco";
        QTest::newRow("solo lectura") << EROFS << "el sistema de ficheros es de solo lectura";
        QTest::newRow("permiso") << EACCES << "permiso denegado";
        // A number with no Spanish text of its own still gives a sentence that carries the number.
        QTest::newRow("desconocido") << 9999 << "error del sistema número 9999";
    }
    void descripcionesEnEspanol()
    {
        QFETCH(int, numero);
        QFETCH(QString, texto);
        QCOMPARE(DescripcionErrorSistema(numero), texto);
    }
};

MARBEL_TEST_MAIN(TestFicheroSeguro)
#include "TestFicheroSeguro.moc"
