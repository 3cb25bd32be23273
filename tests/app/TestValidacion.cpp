/*
 * Checks the session's user lookups, sign-in checks and edits against a real usuarios.xml in a
 * temporary folder. Carpeta writes the file, builds a Sesion on the folder and loads it; each case
 * then queries or changes the session and reads the file back from disk to see what was saved. The
 * cases establish that only SHA-256 digests are written, that removals stay in memory until a
 * save, and that lookups match the DNI exactly. They also show that a missing, empty or blank file
 * counts as having no users and can be saved over. A file that exists but cannot be parsed is left
 * byte-for-byte untouched by additions and saves.
 */
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ServicioMensajes.h"
#include "Sesion.h"
#include "TestMain.h"
#include "Validacion.h"
#include "XmlDocumento.h"

#include "UsuariosPrueba.h"

using namespace marbel;

namespace {

using pruebas::Digesto;
using pruebas::Entrada;

// Returns the file's bytes, or an empty array when it cannot be opened, so a missing file compares
// equal to empty content.
QByteArray Lee(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates any existing file. QVERIFY here returns only from this helper: a failed open is
// recorded, but the calling case keeps running.
void Escribe(const QString& ruta, const QByteArray& contenido)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contenido);
}

// A program folder with a user file, and a session that has loaded it.
struct Carpeta
{
    QTemporaryDir dir;
    // Handed to every Sesion built on this folder, including the extra sessions some cases create.
    ServicioMensajesGuion mensajes;
    // Built in the constructor body, after the file is written, so the session sees it. Being
    // declared after mensajes, it is destroyed before it.
    std::unique_ptr<Sesion> sesion;

    // A null string (the default) writes no file, while an empty but non-null one writes an empty
    // file; Carpeta(QString()) and Carpeta("") are the "no existe" and "vacio" cases.
    explicit Carpeta(const QString& usuarios = {})
    {
        if (!usuarios.isNull()) Escribe(Ruta(), usuarios.toUtf8());
        sesion = std::make_unique<Sesion>(dir.path(), mensajes);
        // The load result is not checked here, because some cases load damaged files on purpose.
        CargaUsuarios(*sesion, Ruta());
    }
    QString Ruta() const { return dir.path() + "/usuarios.xml"; }

    // The <DNI> digests of the file on disk, in order.
    QStringList DNIsEnFichero() const
    {
        XmlDocumento xml;
        xml.Carga(Ruta());
        QStringList dnis;
        for (const XmlNodo& n : xml.SeleccionaNodos("/Usuarios/Usuario/DNI"))
            dnis << n.Texto();
        return dnis;
    }
};

// Two entries in this order; the passwords are uppercase because ValidaUsuario compares them
// exactly as given.
const QString Dos =
    "<Usuarios>" + Entrada("12345678Z", "PRIMERA") + Entrada("00000000T", "SEGUNDA") + "</Usuarios>";

} // namespace

class TestValidacion : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void digestoDelPrograma()
    {
        // Other tools read this file too: its digests must be plain SHA-256.
        QCOMPARE(HashSHA256("12345678Z"), Digesto("12345678Z"));
    }

    // Lookups are exact: "12345678z" finds nothing, unlike the support tool, which normalises the
    // DNI. A known DNI with the wrong password exists but does not validate.
    void consultas_data()
    {
        QTest::addColumn<QString>("dni");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<bool>("existe");
        QTest::addColumn<bool>("valido");
        QTest::newRow("primero") << "12345678Z"
                                 << "PRIMERA" << true << true;
        QTest::newRow("segundo") << "00000000T"
                                 << "SEGUNDA" << true << true;
        QTest::newRow("contraseña de otro") << "12345678Z"
                                            << "SEGUNDA" << true << false;
        QTest::newRow("contraseña en minusculas") << "12345678Z"
                                                  << "primera" << true << false;
        QTest::newRow("DNI sin entrada") << "11111111H"
                                         << "PRIMERA" << false << false;
        QTest::newRow("DNI sin entrada, contraseña vacia") << "11111111H"
                                                           << "" << false << false;
        QTest::newRow("DNI en minusculas") << "12345678z"
                                           << "PRIMERA" << false << false;
    }
    void consultas()
    {
        QFETCH(QString, dni);
        QFETCH(QString, pwd);
        QFETCH(bool, existe);
        QFETCH(bool, valido);
        Carpeta c(Dos);
        QCOMPARE(ExisteUsuario(*c.sesion, dni), existe);
        // ObtenPwd returns the stored digest, or an empty string when there is no entry. Only two
        // DNIs have entries, so any other existing DNI must be 00000000T.
        QCOMPARE(ObtenPwd(*c.sesion, dni), existe ? Digesto(dni == "12345678Z" ? "PRIMERA" : "SEGUNDA") : "");
        QCOMPARE(ValidaUsuario(*c.sesion, dni, pwd), valido);
    }

    // With two entries for one DNI, the first in the file is the one used, and a non-Usuario
    // element before them is skipped. Validation uses the same entry, so NUEVA is refused.
    void obtenPwdDevuelveLaPrimeraEntrada()
    {
        Carpeta c("<Usuarios><Nota>x</Nota>" + Entrada("12345678Z", "ANTIGUA") +
                  Entrada("12345678Z", "NUEVA") + "</Usuarios>");
        QCOMPARE(ObtenPwd(*c.sesion, "12345678Z"), Digesto("ANTIGUA"));
        QVERIFY(!ValidaUsuario(*c.sesion, "12345678Z", "NUEVA"));
    }

    void ficheroQueFaltaOEsInvalido_data()
    {
        QTest::addColumn<QString>("contenido");
        QTest::newRow("no existe") << QString();
        QTest::newRow("vacio") << "";
        QTest::newRow("no es XML") << "<Usuarios><Usuario>";
    }
    // Missing, empty and unparsable files all behave as having no users. The session still records
    // the path it was asked to load.
    void ficheroQueFaltaOEsInvalido()
    {
        QFETCH(QString, contenido);
        Carpeta c(contenido);
        QVERIFY(!ExisteUsuario(*c.sesion, "12345678Z"));
        QCOMPARE(ObtenPwd(*c.sesion, "12345678Z"), QString());
        QVERIFY(!ValidaUsuario(*c.sesion, "12345678Z", ""));
        QCOMPARE(c.sesion->RutaUsuarios, c.Ruta());
    }

    // Adding a user to a folder without a file creates usuarios.xml with its root. A second
    // session, loading that file independently, validates the new user, which shows that the
    // written file reads back.
    void altaCreaLaRaizCuandoFalta()
    {
        Carpeta c;
        QVERIFY(!QFile::exists(c.Ruta()));
        QString error;
        QVERIFY2(AltaUsuario(*c.sesion, "12345678Z", "SECRETO", &error), qPrintable(error));
        QCOMPARE(c.DNIsEnFichero(), QStringList{Digesto("12345678Z")});

        Carpeta otra;
        // "otra" supplies only a messages service; this session reads c's folder.
        Sesion leida(c.dir.path(), otra.mensajes);
        QVERIFY(CargaUsuarios(leida, c.Ruta()));
        QVERIFY(ValidaUsuario(leida, "12345678Z", "SECRETO"));
    }

    // Neither the DNI nor the password may appear in plain text. The new Usuario is the third,
    // holding exactly two children, DNI then Pwd.
    void altaEscribeSoloDigestos()
    {
        Carpeta c(Dos);
        QVERIFY(AltaUsuario(*c.sesion, "11111111H", "CLAVESECRETA"));
        const QByteArray fichero = Lee(c.Ruta());
        QVERIFY(!fichero.contains("CLAVESECRETA"));
        QVERIFY(!fichero.contains("11111111H"));
        // Appended last, after the entries already there, exactly in the file's layout.
        XmlDocumento xml;
        QVERIFY(xml.Carga(c.Ruta()));
        const auto entradas = xml.SeleccionaNodos("/Usuarios/Usuario");
        QCOMPARE(int(entradas.size()), 3);
        QCOMPARE(entradas[2].SeleccionaNodo("DNI").Texto(), Digesto("11111111H"));
        QCOMPARE(entradas[2].SeleccionaNodo("Pwd").Texto(), Digesto("CLAVESECRETA"));
        QCOMPARE(int(entradas[2].Hijos().size()), 2);
    }

    // A parsable file whose root is not Usuarios is refused with a message and left byte-for-byte
    // as it was.
    void altaSinRaizUsuariosNoTocaElFichero()
    {
        const QByteArray otro = "<Otra><Usuario/></Otra>";
        Carpeta c(QString::fromLatin1(otro));
        QString error;
        QVERIFY(!AltaUsuario(*c.sesion, "12345678Z", "SECRETO", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(Lee(c.Ruta()), otro);
    }

    // Empty or whitespace-only content counts as no file and is saved over. Content with text that
    // cannot be read is refused: "cortado" drops the last five bytes of Dos, so it ends in
    // "</Usua".
    void altaSobreUnFicheroQueNoSePuedeLeer_data()
    {
        QTest::addColumn<QByteArray>("contenido"); // null: no file
        QTest::addColumn<bool>("guarda");
        const QByteArray dos = Dos.toUtf8();
        QTest::newRow("no existe") << QByteArray() << true;
        QTest::newRow("vacio") << QByteArray("") << true;
        QTest::newRow("solo blancos") << QByteArray(" \r\n\t\r\n") << true;
        QTest::newRow("cortado") << dos.left(dos.size() - 5) << false;
        QTest::newRow("bytes que no son UTF-8") << QByteArray("<Usuarios>\x80\xFF</Usuarios>") << false;
        QTest::newRow("texto que no es XML") << QByteArray("usuarios: 2") << false;
    }
    void altaSobreUnFicheroQueNoSePuedeLeer()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(bool, guarda);
        Carpeta c;
        if (!contenido.isNull()) Escribe(c.Ruta(), contenido);
        // Loading succeeds on every row, even the unreadable ones, so the refusal comes at save
        // time, not at load.
        QVERIFY(CargaUsuarios(*c.sesion, c.Ruta()));
        // Signing in is as with a missing file: nobody has an entry.
        QVERIFY(!ExisteUsuario(*c.sesion, "12345678Z"));

        // As the password form does it: the earlier entry goes, the new one is appended and saved.
        BajaUsuario(*c.sesion, "12345678Z");
        QString error;
        // The result must match the row: true when the content may be replaced, false when it must
        // be kept.
        QCOMPARE(AltaUsuario(*c.sesion, "12345678Z", "SECRETO", &error), guarda);
        if (guarda) {
            QCOMPARE(c.DNIsEnFichero(), QStringList{Digesto("12345678Z")});
        } else {
            QVERIFY2(error.startsWith("El fichero de usuarios está dañado y no se ha modificado: "),
                     qPrintable(error));
            // The message must name the file's path, so support knows which file to mend.
            QVERIFY2(error.contains(c.Ruta()), qPrintable(error));
            QCOMPARE(Lee(c.Ruta()), contenido);
            // Nor does a plain save (a removal from the support tool) write it.
            error.clear();
            QVERIFY(!GuardaUsuarios(*c.sesion, &error));
            QVERIFY(!error.isEmpty());
            QCOMPARE(Lee(c.Ruta()), contenido);
        }
    }

    // The refusal is tied to what the session last loaded. Reloading the mended file lets the next
    // addition be saved after the two existing entries.
    void unFicheroArregladoSeVuelveAGuardar()
    {
        Carpeta c("<Usuarios>");
        QVERIFY(!AltaUsuario(*c.sesion, "12345678Z", "SECRETO"));
        // Once support has mended the file, loading it again lifts the refusal.
        Escribe(c.Ruta(), Dos.toUtf8());
        QVERIFY(CargaUsuarios(*c.sesion, c.Ruta()));
        QVERIFY(AltaUsuario(*c.sesion, "11111111H", "SECRETO"));
        QCOMPARE(c.DNIsEnFichero(),
                 (QStringList{Digesto("12345678Z"), Digesto("00000000T"), Digesto("11111111H")}));
    }

    void altaSinCargarAntesConservaLasEntradas()
    {
        // A session that never loaded the file reads it before the first change, so a save keeps
        // the other users' entries.
        Carpeta c;
        Escribe(c.Ruta(), Dos.toUtf8());
        Sesion sinCargar(c.dir.path(), c.mensajes);
        QVERIFY(AltaUsuario(sinCargar, "11111111H", "SECRETO"));
        QCOMPARE(c.DNIsEnFichero(),
                 (QStringList{Digesto("12345678Z"), Digesto("00000000T"), Digesto("11111111H")}));

        // A session that never loaded the file also refuses to save over a damaged one and leaves
        // its bytes unchanged.
        Escribe(c.Ruta(), "<Usuarios>");
        Sesion otra(c.dir.path(), c.mensajes);
        QVERIFY(!AltaUsuario(otra, "11111111H", "SECRETO"));
        QCOMPARE(Lee(c.Ruta()), QByteArray("<Usuarios>"));
    }

    // Removes the first, middle or last of three entries, or a DNI that has none; "quedan" lists
    // the survivors in file order.
    void bajaQuitaSoloEnMemoria_data()
    {
        QTest::addColumn<QString>("dni");
        QTest::addColumn<bool>("quitada");
        QTest::addColumn<QStringList>("quedan");
        QTest::newRow("primera") << "12345678Z" << true << QStringList{"00000000T", "11111111H"};
        QTest::newRow("de en medio") << "00000000T" << true << QStringList{"12345678Z", "11111111H"};
        QTest::newRow("ultima") << "11111111H" << true << QStringList{"12345678Z", "00000000T"};
        QTest::newRow("sin entrada") << "22222222J" << false
                                     << QStringList{"12345678Z", "00000000T", "11111111H"};
    }
    // BajaUsuario reports whether an entry went and leaves the disk untouched until
    // GuardaUsuarios. After the save, the remaining digests keep their order and CuentaUsuarios
    // matches their number.
    void bajaQuitaSoloEnMemoria()
    {
        QFETCH(QString, dni);
        QFETCH(bool, quitada);
        QFETCH(QStringList, quedan);
        // A non-user element first: positions count the Usuario elements only.
        const QString contenido = "<Usuarios><Nota>x</Nota>" + Entrada("12345678Z", "A") +
                                  Entrada("00000000T", "B") + Entrada("11111111H", "C") + "</Usuarios>";
        Carpeta c(contenido);
        QCOMPARE(BajaUsuario(*c.sesion, dni), quitada);
        QCOMPARE(Lee(c.Ruta()), contenido.toUtf8());
        // False both after a removal and for the DNI that never had an entry.
        QCOMPARE(ExisteUsuario(*c.sesion, dni), false);
        QStringList esperados;
        for (const QString& d : quedan)
            esperados << Digesto(d);
        QVERIFY(GuardaUsuarios(*c.sesion));
        QCOMPARE(c.DNIsEnFichero(), esperados);
        QCOMPARE(CuentaUsuarios(*c.sesion), quedan.size());
    }

    // Two rounds of removal and addition leave a single entry for 12345678Z, now after 00000000T,
    // and only the last password validates.
    void bajaYAltaDejanUnaEntradaAlFinal()
    {
        Carpeta c(Dos);
        for (const QString pwd : {"OTRA", "TERCERA"}) {
            BajaUsuario(*c.sesion, "12345678Z");
            QVERIFY(AltaUsuario(*c.sesion, "12345678Z", pwd));
        }
        QCOMPARE(c.DNIsEnFichero(), (QStringList{Digesto("00000000T"), Digesto("12345678Z")}));
        QVERIFY(ValidaUsuario(*c.sesion, "12345678Z", "TERCERA"));
        QVERIFY(!ValidaUsuario(*c.sesion, "12345678Z", "OTRA"));
    }

    // The first or last of the 64 characters is set to 'A', or to 'B' if it already was 'A', so it
    // always differs. A 63-character prefix, an empty string and a lowercase copy all differ,
    // while two empty strings are equal: the comparison is exact and case-sensitive.
    void digestosIguales_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("iguales");
        const QString d = Digesto("X");
        QString primera = d, ultima = d;
        primera[0] = primera[0] == 'A' ? 'B' : 'A';
        ultima[63] = ultima[63] == 'A' ? 'B' : 'A';
        QTest::newRow("iguales") << d << d << true;
        QTest::newRow("primer caracter") << d << primera << false;
        QTest::newRow("ultimo caracter") << d << ultima << false;
        QTest::newRow("prefijo") << d << d.left(63) << false;
        QTest::newRow("vacio y digesto") << QString() << d << false;
        QTest::newRow("dos vacios") << QString() << QString() << true;
        QTest::newRow("mayusculas y minusculas") << d << d.toLower() << false;
    }
    // Both argument orders must give the same answer.
    void digestosIguales()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, iguales);
        QCOMPARE(DigestosIguales(a, b), iguales);
        QCOMPARE(DigestosIguales(b, a), iguales);
    }
};

MARBEL_TEST_MAIN(TestValidacion)
#include "TestValidacion.moc"
