/*
 * Tests the session and its file-name helpers: the folders a Sesion derives from the program
 * folder, the 21-character name of a saved request built from DNI, body and group, and the refusal
 * of parts that could leave the folder. It also covers matching a file to a NIF, reusing an
 * existing file whose NIF letter differs in case, and the --carpeta option. Most slots are
 * table-driven; the last builds a partly loaded session by hand, with open, closed, missing and
 * shared tables, and checks that closing it twice reports nothing.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include "Recordset.h"
#include "ServicioMensajes.h"
#include "Sesion.h"
#include "TestMain.h"

using marbel::Recordset;
using marbel::RecordsetPtr;
using marbel::Sesion;

namespace {

RecordsetPtr TablaAbierta()
{
    // Builds an open table with one text field and one added row, so closing it has a real state
    // to change.
    RecordsetPtr t = Recordset::Crea();
    t->AppendField("Codigo", Recordset::adVarChar, 10);
    t->Open();
    t->AddNew();
    t->SetValue("Codigo", "A");
    t->Update();
    return t;
}

} // namespace

class TestSesion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void carpetas_data()
    {
        QTest::addColumn<QString>("carpeta");
        // A trailing slash on the folder must not double up in the derived paths.
        QTest::newRow("sin barra") << "/opt/marbel";
        QTest::newRow("con barra") << "/opt/marbel/";
    }
    void carpetas()
    {
        QFETCH(QString, carpeta);
        marbel::ServicioMensajesGuion mensajes;
        const Sesion s(carpeta, mensajes);
        // The folder is kept without its slash; the data folders end in one, and the users file
        // does not.
        QCOMPARE(s.CarpetaPrograma(), QString("/opt/marbel"));
        QCOMPARE(s.rutas.RutaFicheros, QString("/opt/marbel/ficheros/"));
        QCOMPARE(s.rutas.RutaTemp, QString("/opt/marbel/ficheros/temp/"));
        QCOMPARE(s.rutas.RutaUsuarios, QString("/opt/marbel/usuarios.xml"));
        // A new session starts with no validated user and no open request file.
        QVERIFY(!s.usuario.UsuarioValidado);
        QVERIFY(s.solicitud.FicheroSolicitud.isEmpty());
    }

    void nombreFichero_data()
    {
        QTest::addColumn<QString>("dni");
        QTest::addColumn<QString>("cuerpo");
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QString>("nombre");
        // The name is 9 DNI characters padded with leading 0, 6 body characters padded with
        // leading _, then 0 and the group's first character, then .doc: 21 in all.
        QTest::newRow("completo") << "12345678Z"
                                  << "A12345"
                                  << "B"
                                  << "12345678ZA123450B.doc";
        // 1234567Z has 8 characters, so one 0 goes in front.
        QTest::newRow("DNI corto") << "1234567Z"
                                   << "A12345"
                                   << "B"
                                   << "01234567ZA123450B.doc";
        // A1 gets four underscores, "____A1", and group C gives "0C".
        QTest::newRow("cuerpo corto") << "12345678Z"
                                      << "A1"
                                      << "C"
                                      << "12345678Z____A10C.doc";
        // Longer parts are cut from the right: 12345678ZXY keeps 12345678Z, ABCDEFGH keeps ABCDEF,
        // and AB keeps only A.
        QTest::newRow("partes largas se cortan") << "12345678ZXY"
                                                 << "ABCDEFGH"
                                                 << "AB"
                                                 << "12345678ZABCDEF0A.doc";
        // Only what goes into the name is checked.
        QTest::newRow("lo cortado no cuenta") << "12345678Z"
                                              << "ABCDEF/../x"
                                              << "A"
                                              << "12345678ZABCDEF0A.doc";
        // Empty parts become all padding: nine zeros, six underscores, 00.
        QTest::newRow("vacíos") << ""
                                << ""
                                << ""
                                << "000000000______00.doc";
    }
    void nombreFichero()
    {
        QFETCH(QString, dni);
        QFETCH(QString, cuerpo);
        QFETCH(QString, grupo);
        QFETCH(QString, nombre);
        // The error starts non-empty to show that a good name clears it.
        QString error = "anterior";
        const QString obtenido = marbel::NombreFicheroSolicitud(dni, cuerpo, grupo, &error);
        QCOMPARE(obtenido, nombre);
        QCOMPARE(obtenido.size(), 21);
        QVERIFY(error.isEmpty());
        // The list file takes the first 17 characters, the stem without .doc, and adds .xml.
        QCOMPARE(marbel::NombreFicheroLista(obtenido), nombre.left(17) + ".xml");
    }

    void nombreFicheroRechazaLoQueNoEsNombre_data()
    {
        QTest::addColumn<QString>("dni");
        QTest::addColumn<QString>("cuerpo");
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QString>("parte");
        // Each row breaks one part, and the message names that part. Refused are path separators
        // of both kinds, a colon, .., and control characters such as tab, NUL, newline and DEL.
        QTest::newRow("cuerpo sube de carpeta") << "12345678Z"
                                                << "../x"
                                                << "A"
                                                << "El código del cuerpo";
        QTest::newRow("cuerpo con barra") << "12345678Z"
                                          << "a/b"
                                          << "A"
                                          << "El código del cuerpo";
        QTest::newRow("cuerpo con barra inversa") << "12345678Z"
                                                  << "a\\b"
                                                  << "A"
                                                  << "El código del cuerpo";
        QTest::newRow("cuerpo con tabulador") << "12345678Z"
                                              << "A\tB"
                                              << "A"
                                              << "El código del cuerpo";
        QTest::newRow("cuerpo con NUL") << "12345678Z" << QString("A") + QChar(0) + "B"
                                        << "A"
                                        << "El código del cuerpo";
        QTest::newRow("cuerpo con dos puntos") << "12345678Z"
                                               << "C:x"
                                               << "A"
                                               << "El código del cuerpo";
        // ../123456 is exactly nine characters, so it survives the cut and is checked whole.
        QTest::newRow("DNI sube de carpeta") << "../123456"
                                             << "A12345"
                                             << "A"
                                             << "El DNI";
        QTest::newRow("DNI con salto de línea") << "1234\n5678"
                                                << "A12345"
                                                << "A"
                                                << "El DNI";
        QTest::newRow("DNI con DEL") << QString("1234") + QChar(0x7F) << "A12345"
                                     << "A"
                                     << "El DNI";
        QTest::newRow("grupo barra") << "12345678Z"
                                     << "A12345"
                                     << "/"
                                     << "El grupo";
    }
    void nombreFicheroRechazaLoQueNoEsNombre()
    {
        QFETCH(QString, dni);
        QFETCH(QString, cuerpo);
        QFETCH(QString, grupo);
        QFETCH(QString, parte);
        QString error;
        QCOMPARE(marbel::NombreFicheroSolicitud(dni, cuerpo, grupo, &error), QString());
        QCOMPARE(error, parte + " contiene caracteres no permitidos en un nombre de fichero");
        // Without somewhere to put the message the name is still refused.
        QCOMPARE(marbel::NombreFicheroSolicitud(dni, cuerpo, grupo), QString());
    }

    void esSolicitudDe_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("es");
        // Only the extension's case is free; the length must be exactly 21, and the .xml list
        // doesn't count.
        QTest::newRow(".doc") << "12345678ZA123450B.doc" << true;
        QTest::newRow(".DOC") << "12345678ZA123450B.DOC" << true;
        QTest::newRow(".Doc") << "12345678ZA123450B.Doc" << true;
        QTest::newRow("20 caracteres") << "12345678ZA12340B.doc" << false;
        QTest::newRow("22 caracteres") << "12345678ZA1234500B.doc" << false;
        QTest::newRow("lista") << "12345678ZA123450B.xml" << false;
        QTest::newRow("otro DNI") << "87654321XA123450B.doc" << false;
        // A file copied by hand may carry the NIF's letter in lower case: still this person's.
        QTest::newRow("letra del NIF en minúscula") << "12345678zA123450B.doc" << true;
        QTest::newRow("otro DNI en minúscula") << "87654321xA123450B.doc" << false;
    }
    void esSolicitudDe()
    {
        QFETCH(QString, nombre);
        QFETCH(bool, es);
        // Both the file name and the given NIF may carry the letter in either case.
        QCOMPARE(marbel::EsSolicitudDe(nombre, "12345678Z"), es);
        QCOMPARE(marbel::EsSolicitudDe(nombre, "12345678z"), es);
    }

    // The name a save writes to: the application already there under its NIF in another letter
    // case, so that no second pair appears beside it.
    void solicitudGuardadaConNombre_data()
    {
        QTest::addColumn<QStringList>("hay");
        QTest::addColumn<QString>("nombre");
        // Among existing files, the canonical name wins when present; otherwise a file differing
        // only in the case of the NIF letter is reused. Another body, group, NIF or a lone .xml
        // list doesn't count.
        const QString canonico = "12345678Z____A50A.doc";
        QTest::newRow("ninguna") << QStringList{} << canonico;
        QTest::newRow("la misma") << QStringList{canonico, "12345678z____A50A.doc"} << canonico;
        QTest::newRow("con la letra en minúscula") << QStringList{"12345678z____A50A.doc"} << "12345678z____A50A.doc";
        QTest::newRow("otro cuerpo") << QStringList{"12345678z____A60A.doc"} << canonico;
        QTest::newRow("otro grupo") << QStringList{"12345678z____A50B.doc"} << canonico;
        QTest::newRow("otro NIF") << QStringList{"87654321X____A50A.doc"} << canonico;
        QTest::newRow("solo la lista") << QStringList{"12345678z____A50A.xml"} << canonico;
    }
    void solicitudGuardadaConNombre()
    {
        QFETCH(QStringList, hay);
        QFETCH(QString, nombre);
        QTemporaryDir dir;
        // Empty files are enough: opening for writing creates each one, and QFile closes it at the
        // end of the iteration.
        for (const QString& n : hay) {
            QFile f(dir.filePath(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The folder is passed with its trailing slash.
        QCOMPARE(marbel::SolicitudGuardadaConNombre(dir.path() + "/", "12345678Z____A50A.doc"), nombre);
    }

    void carpetaPrograma_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("carpeta"); // "" is the executable's folder
        QTest::addColumn<QStringList>("quedan");
        // CarpetaProgramaDe takes the list by reference and removes --carpeta and its value,
        // leaving the other arguments in order.
        QTest::newRow("sin opción") << QStringList{"marbel", "-v"} << "" << QStringList{"marbel", "-v"};
        QTest::newRow("separada") << QStringList{"marbel", "--carpeta", "/srv/m/", "-v"} << "/srv/m"
                                  << QStringList{"marbel", "-v"};
        // The value is cleaned: /srv/./x/../m becomes /srv/m, and a trailing slash is dropped.
        QTest::newRow("con igual") << QStringList{"marbel", "--carpeta=/srv/./x/../m"} << "/srv/m"
                                   << QStringList{"marbel"};
        // A relative value is resolved against the current directory.
        QTest::newRow("relativa") << QStringList{"marbel", "--carpeta", "datos/"}
                                  << QDir::currentPath() + "/datos" << QStringList{"marbel"};
        // An option without a value is still removed, and the executable's folder is used.
        QTest::newRow("sin valor") << QStringList{"marbel", "--carpeta"} << "" << QStringList{"marbel"};
    }
    void carpetaPrograma()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, carpeta);
        QFETCH(QStringList, quedan);
        const QString esperada = carpeta.isEmpty() ? QCoreApplication::applicationDirPath() : carpeta;
        QCOMPARE(marbel::CarpetaProgramaDe(argumentos), esperada);
        QCOMPARE(argumentos, quedan);
    }

    // A session closed early: some tables were never made, one is already closed, and one is
    // shared with the per-body lists.
    void cierraRecordsetsConCargaParcial()
    {
        marbel::ServicioMensajesGuion mensajes;
        Sesion s("/opt/marbel", mensajes);
        // rsPuestosResultas is never set, and rsSolicitudesUsuario is closed before the call,
        // covering the missing and already-closed cases.
        s.cat.rsCuerpos = TablaAbierta();
        s.cat.rsGrupos = TablaAbierta();
        s.cat.rsSolCursos = TablaAbierta();
        s.cat.rsOfertaResultas = TablaAbierta();
        s.cat.aPlazasCuerpo.push_back({"A1", false, TablaAbierta(), TablaAbierta()});
        // rsPuestosVacantes and the first body's vacancy table are the same object, so closing
        // must cope with reaching it twice.
        s.tablas.rsPuestosVacantes = s.cat.aPlazasCuerpo[0].rsVacantes;
        s.tablas.rsSolicitudesUsuario = TablaAbierta();
        s.tablas.rsSolicitudesUsuario->Close();

        // Copies are kept because CierraRecordsets clears the session's pointers; they let the
        // test check each table's state afterwards.
        const std::vector<RecordsetPtr> existian = {s.cat.rsCuerpos,     s.cat.rsGrupos,
                                                    s.cat.rsSolCursos,   s.cat.rsOfertaResultas,
                                                    s.tablas.rsPuestosVacantes, s.tablas.rsSolicitudesUsuario};
        s.CierraRecordsets();

        for (const RecordsetPtr& t : existian)
            QCOMPARE(t->State(), int(Recordset::adStateClosed));
        QVERIFY(!s.cat.rsCuerpos && !s.cat.rsGrupos && !s.cat.rsSolCursos && !s.cat.rsOfertaResultas);
        QVERIFY(!s.tablas.rsPuestosVacantes && !s.tablas.rsPuestosResultas && !s.tablas.rsSolicitudesUsuario);
        // None of these cases may send a message to the user.
        QVERIFY(mensajes.Mensajes().empty());

        // A second call, with nothing left, is harmless.
        s.CierraRecordsets();
        QVERIFY(mensajes.Mensajes().empty());
    }
};

MARBEL_TEST_MAIN(TestSesion)
#include "TestSesion.moc"
