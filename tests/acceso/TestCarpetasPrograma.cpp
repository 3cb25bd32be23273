#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include "CargaCatalogo.h"
#include "CarpetasPrograma.h"
#include "FicherosPrueba.h"
#include "ServicioMensajes.h"
#include "Sesion.h"
#include "TestMain.h"
#include "UsuariosPrueba.h"
#include "Validacion.h"
#include "frmUsuario.h"

using marbel::CarpetasPrograma;
using marbel::Sesion;

namespace {

void Escribe(const QString& ruta, const QByteArray& contenido)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contenido);
}

// Every file under `carpeta`, with its size and time: what "nothing was written there" compares.
QStringList Contenido(const QString& carpeta)
{
    QStringList lista;
    QDirIterator it(carpeta, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f(it.next());
        lista << f.filePath() + ' ' + QString::number(f.size()) + ' ' +
                     QString::number(f.lastModified().toMSecsSinceEpoch());
    }
    lista.sort();
    return lista;
}

// The body catalog of the sample program folder, in a program folder of the test's.
void CopiaCatalogoCuerpos(const QString& programa)
{
    QDir().mkpath(programa + "/ficheros");
    QVERIFY(QFile::copy(QStringLiteral(MARBEL_PROGRAM_DIR) + "/ficheros/F0004.enc",
                        programa + "/ficheros/F0004.enc"));
}

} // namespace

class TestCarpetasPrograma : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Where each kind of file goes, by what the program folder holds.
    void carpetasDeCarpeta_data()
    {
        QTest::addColumn<QByteArray>("instalacion"); // content of instalacion.ini; empty: no file
        QTest::addColumn<bool>("instalada");
        QTest::addColumn<QString>("usuarios"); // "@" stands for the program folder
        QTest::newRow("carpeta propia") << QByteArray() << false << "@";
        QTest::newRow("instalada, relativa")
            << QByteArray("; comentario\n[General]\nCarpetaUsuarios=../../var/lib/marbel\n") << true
            << "@/../../var/lib/marbel";
        QTest::newRow("instalada, absoluta")
            << QByteArray("[General]\nCarpetaUsuarios=/srv/compartida/\n") << true << "/srv/compartida";
        QTest::newRow("instalada, sin carpeta") << QByteArray("[General]\n") << true << "/var/lib/marbel";
    }
    void carpetasDeCarpeta()
    {
        QFETCH(QByteArray, instalacion);
        QFETCH(bool, instalada);
        QFETCH(QString, usuarios);
        QTemporaryDir raiz;
        const QString programa = raiz.path() + "/usr/lib/marbel";
        const QString datos = raiz.path() + "/casa/.local/share/Marbel";
        QDir().mkpath(programa);
        if (!instalacion.isEmpty()) Escribe(programa + "/" + marbel::FicheroInstalacion, instalacion);
        const QStringList antes = Contenido(programa);

        const CarpetasPrograma c = marbel::CarpetasDeCarpeta(programa, datos);

        QCOMPARE(c.programa, programa);
        QCOMPARE(c.instalada, instalada);
        QCOMPARE(c.datos, instalada ? datos : programa);
        QCOMPARE(c.usuarios, QDir::cleanPath(QString(usuarios).replace("@", programa)));
        // Installed, the person's folders are made at once, and nothing in the program folder.
        QCOMPARE(QFileInfo(datos + "/ficheros/temp").isDir(), instalada);
        QCOMPARE(Contenido(programa), antes);
    }

    // A program folder on a read-only medium, with no mark: it cannot hold what the program writes.
    void carpetaSoloLecturaSinMarca()
    {
        marbel::pruebas::DiscoPequeno disco(1 << 20);
        if (!disco.Montada()) QSKIP("hace falta root para montar una carpeta de solo lectura");
        QVERIFY(disco.PasaASoloLectura());
        QTemporaryDir casa;
        const CarpetasPrograma c = marbel::CarpetasDeCarpeta(disco.Ruta(), casa.path());
        QVERIFY(c.instalada);
        QCOMPARE(c.datos, casa.path());
        QCOMPARE(c.usuarios, marbel::CarpetaUsuariosPorOmision);
    }

    // "--carpeta DIR" keeps everything in DIR, even in an installed folder.
    void carpetaIndicada()
    {
        QTemporaryDir dir;
        Escribe(dir.path() + "/" + marbel::FicheroInstalacion, "[General]\nCarpetaUsuarios=/srv/x\n");
        QStringList argumentos{"marbel", "--carpeta", dir.path(), "-v"};
        const CarpetasPrograma c = marbel::CarpetasProgramaDe(argumentos);
        QCOMPARE(argumentos, (QStringList{"marbel", "-v"}));
        QVERIFY(!c.instalada);
        QCOMPARE(c.datos, dir.path());
        QCOMPARE(c.usuarios, dir.path());

        // Without it, the executable's folder: the build's, which is writable and unmarked.
        QStringList sin{"marbel"};
        const CarpetasPrograma propia = marbel::CarpetasProgramaDe(sin);
        QCOMPARE(propia.programa, QCoreApplication::applicationDirPath());
        QVERIFY(!propia.instalada);
    }

    void rutasDeLaSesion()
    {
        marbel::ServicioMensajesGuion mensajes;
        const Sesion s(
            CarpetasPrograma{"/usr/lib/marbel/", "/home/ana/.local/share/Marbel", "/var/lib/marbel", true},
            mensajes);
        QCOMPARE(s.CarpetaPrograma(), QString("/usr/lib/marbel"));
        QCOMPARE(s.CarpetaDatos(), QString("/home/ana/.local/share/Marbel"));
        QCOMPARE(s.rutas.RutaFicheros, QString("/usr/lib/marbel/ficheros/"));
        QCOMPARE(s.rutas.RutaTrabajo, QString("/home/ana/.local/share/Marbel/ficheros/"));
        QCOMPARE(s.rutas.RutaTemp, QString("/home/ana/.local/share/Marbel/ficheros/temp/"));
        QCOMPARE(s.rutas.RutaUsuarios, QString("/var/lib/marbel/usuarios.xml"));
    }

    // An installed program folder that nobody can write: the catalog still loads, the sign-in form
    // reads the shared user file, and a password is saved there.
    void instaladaDeSoloLectura()
    {
        marbel::pruebas::DiscoPequeno disco(4 << 20);
        if (!disco.Montada()) QSKIP("hace falta root para montar una carpeta de solo lectura");
        CopiaCatalogoCuerpos(disco.Ruta());
        Escribe(disco.Ruta() + "/" + marbel::FicheroInstalacion,
                "[General]\nCarpetaUsuarios=../compartida\n");
        QVERIFY(disco.PasaASoloLectura());
        const QStringList antes = Contenido(disco.Ruta());
        QTemporaryDir fuera;
        const QString compartida = fuera.path() + "/compartida";
        QDir().mkpath(compartida);
        Escribe(compartida + "/usuarios.xml",
                ("<?xml version=\"1.0\"?><Usuarios>" + marbel::pruebas::Entrada("11111111H", "Clave1") +
                 "</Usuarios>")
                    .toUtf8());
        // The shared folder is found relative to the program folder: mount point's sibling.
        const CarpetasPrograma c = marbel::CarpetasDeCarpeta(disco.Ruta(), fuera.path() + "/datos");
        QVERIFY(c.instalada);
        QCOMPARE(c.usuarios, QDir::cleanPath(disco.Ruta() + "/../compartida"));

        marbel::ServicioMensajesGuion mensajes;
        // The shared folder of this test sits beside the mount point, not under `fuera`.
        CarpetasPrograma usadas = c;
        usadas.usuarios = compartida;
        Sesion s(usadas, mensajes);
        const marbel::ResultadoCarga cuerpos =
            marbel::CargaCuerposInicio(s.rutas.RutaFicheros, s.cat, mensajes, s.rutas.RutaTrabajo);
        QVERIFY2(cuerpos.Terminada(), qPrintable(cuerpos.descripcion + cuerpos.lineasFichero));
        QVERIFY(s.cat.rsCuerpos->RecordCount() > 0);
        // The working files went to the data folder (the program folder is read-only) and are gone.
        QVERIFY(QFileInfo(fuera.path() + "/datos/ficheros").isDir());
        QCOMPARE(
            QDir(fuera.path() + "/datos/ficheros").entryList({"temp.*.tmp"}, QDir::AllEntries | QDir::Hidden),
            QStringList());

        {
            marbel::frmUsuario usuario(s);
            QVERIFY(usuario.Cargado());
            QCOMPARE(marbel::CuentaUsuarios(s), 1);
        }
        QString error;
        QVERIFY2(marbel::FijaPwdUsuario(s, "22222222J", "Clave2", &error), qPrintable(error));
        QFile f(compartida + "/usuarios.xml");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains(marbel::pruebas::Digesto("22222222J").toLatin1()));
        QCOMPARE(Contenido(disco.Ruta()), antes);
    }

    // What a person is told when the shared folder refuses the user file, installed.
    void carpetaCompartidaNoDisponible_data()
    {
        QTest::addColumn<bool>("existe");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("no existe") << false << "No existe la carpeta compartida del fichero de usuarios";
        QTest::newRow("sin permiso") << true << "grupo «marbel»";
    }
    void carpetaCompartidaNoDisponible()
    {
        QFETCH(bool, existe);
        QFETCH(QString, aviso);
        QTemporaryDir fuera;
        QString compartida = fuera.path() + "/no-existe";
        marbel::pruebas::DiscoPequeno disco(1 << 20);
        if (existe) {
            if (!disco.Montada()) QSKIP("hace falta root para montar una carpeta de solo lectura");
            QVERIFY(disco.PasaASoloLectura());
            compartida = disco.Ruta();
        }
        marbel::ServicioMensajesGuion mensajes;
        Sesion s(CarpetasPrograma{fuera.path(), fuera.path(), compartida, true}, mensajes);
        QString error;
        QVERIFY(!marbel::FijaPwdUsuario(s, "11111111H", "Clave1", &error));
        QVERIFY2(error.contains(aviso), qPrintable(error));
    }
};

MARBEL_TEST_MAIN(TestCarpetasPrograma)
#include "TestCarpetasPrograma.moc"
