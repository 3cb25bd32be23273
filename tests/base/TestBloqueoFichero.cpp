// The lock of an application: taken, refused while another holds it, and never taken (nor what
// stands at its path opened) when something other than a lock file is in the way.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "BloqueoFichero.h"
#include "FicherosPrueba.h"
#include "TestMain.h"

using namespace marbel;

class TestBloqueoFichero : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A second lock on the same path, even in the same process, is refused as Ocupado and leaves
    // Motivo empty. Quien names the holder, so it must contain this process's id.
    void tomaYSuelta()
    {
        QTemporaryDir dir;
        const QString ruta = dir.filePath(".12345678Z____A50A.bloqueo");
        {
            BloqueoFichero uno(ruta);
            QCOMPARE(uno.Toma(), BloqueoFichero::Resultado::Tomado);
            QVERIFY(uno.Tomado());
            BloqueoFichero otro(ruta);
            QCOMPARE(otro.Toma(), BloqueoFichero::Resultado::Ocupado);
            QVERIFY2(otro.Quien().contains(QString::number(::getpid())), qPrintable(otro.Quien()));
            QVERIFY(otro.Motivo().isEmpty());
        }
        // Once both objects are out of scope the lock file is gone, and a new lock on the path is
        // taken.
        QVERIFY(!QFileInfo::exists(ruta));
        BloqueoFichero despues(ruta);
        QCOMPARE(despues.Toma(), BloqueoFichero::Resultado::Tomado);
    }

    // Each row puts something other than a regular file at the lock path, or gives a path whose
    // folder is missing, and names the Motivo expected.
    void loQueEstorba_data()
    {
        QTest::addColumn<QString>("clase");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("carpeta") << "carpeta"
                                 << "es una carpeta, no un fichero";
        QTest::newRow("enlace a un fichero") << "enlace"
                                             << "es un enlace simbólico, no un fichero";
        QTest::newRow("enlace roto") << "enlace-roto"
                                     << "es un enlace simbólico, no un fichero";
        QTest::newRow("fifo") << "fifo"
                              << "es una tubería (FIFO), no un fichero";
        QTest::newRow("dispositivo") << "dispositivo"
                                     << "es un dispositivo, no un fichero";
        QTest::newRow("carpeta que no existe") << "sin-carpeta"
                                               << "no existe el fichero o la carpeta";
    }
    // The two link rows point into this folder, and ajeno.txt is the target of the working link.
    // Toma must return NoCreado with the row's Motivo, and Suelta must leave the obstacle in
    // place. The target must still hold its seven bytes, "de otro".
    void loQueEstorba()
    {
        QFETCH(QString, clase);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        QString ruta = dir.filePath(".12345678Z____A50A.bloqueo");
        const QString ajeno = dir.filePath("ajeno.txt");
        QFile f(ajeno);
        // 7 is the length of "de otro", so the whole text was written.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("de otro") == 7);
        f.close();
        // Held only for the fifo row, until the end of the case.
        std::optional<pruebas::GuardaFifo> guardaFifo;
        if (clase == "carpeta") {
            QVERIFY(QDir().mkdir(ruta));
        } else if (clase == "enlace") {
            QVERIFY(QFile::link(ajeno, ruta));
        } else if (clase == "enlace-roto") {
            QVERIFY(QFile::link(dir.filePath("no-existe"), ruta));
        } else if (clase == "fifo") {
            QVERIFY(pruebas::CreaFifo(ruta));
            guardaFifo.emplace(ruta);
        } else if (clase == "dispositivo") {
            // Creating a character device needs root, so the row is skipped for other users.
            if (::mknod(QFile::encodeName(ruta).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                QSKIP("crear un dispositivo requiere ser root");
        } else {
            // Here the lock's parent folder does not exist, rather than something standing at the
            // path.
            ruta = dir.filePath("no-existe/.bloqueo");
        }
        // Taken before the lock attempt, so that what stood at the path can be compared
        // afterwards.
        const QFileInfo antes(ruta);
        BloqueoFichero bloqueo(ruta);
        QCOMPARE(bloqueo.Toma(), BloqueoFichero::Resultado::NoCreado);
        QVERIFY(!bloqueo.Tomado());
        QCOMPARE(bloqueo.Motivo(), motivo);
        // Releasing a lock that was never taken must not remove or change what stands at the path.
        bloqueo.Suelta();
        // Left as it was: nothing removed, nothing written through a link.
        const QFileInfo despues(ruta);
        QCOMPARE(despues.isSymLink(), antes.isSymLink());
        QCOMPARE(despues.exists(), antes.exists());
        QCOMPARE(despues.isDir(), antes.isDir());
        QFile leido(ajeno);
        QVERIFY(leido.open(QIODevice::ReadOnly));
        QCOMPARE(leido.readAll(), QByteArray("de otro"));
    }

    // The folder is left readable and searchable but not writable, so the lock file cannot be
    // created. Root is skipped because permissions do not stop it.
    void carpetaSinPermiso()
    {
        if (::geteuid() == 0) QSKIP("root escribe en cualquier carpeta");
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        BloqueoFichero bloqueo(dir.filePath(".bloqueo"));
        QCOMPARE(bloqueo.Toma(), BloqueoFichero::Resultado::NoCreado);
        QCOMPARE(bloqueo.Motivo(), QString("permiso denegado"));
        // Puts the owner's write permission back before the temporary folder is removed.
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

MARBEL_TEST_MAIN(TestBloqueoFichero)
#include "TestBloqueoFichero.moc"
