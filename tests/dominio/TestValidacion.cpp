/*
 * Checks how the program reads, checks and rewrites its user file, usuarios.xml, in which every
 * entry holds the SHA-256 digest of a DNI and of a password. Each test builds a Carpeta, a
 * temporary program folder that optionally holds a user file and a Sesion that has already loaded
 * it. The tests then query the session (ExisteUsuario, ObtenPwd, ValidaUsuario, CuentaUsuarios) or
 * change it (AltaUsuario, BajaUsuario, FijaPwdUsuario, EliminaUsuario, GuardaUsuarios). Lee and
 * Escribe work on raw bytes, so a test can show that a refused change left the file exactly as it
 * was. Many checks load the saved file again through a second session to prove that what was
 * written reads back.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "FicheroCifrado.h"
#include "FicheroUsuarios.h"
#include "FicherosPrueba.h"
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

// Returns an empty array when the file cannot be opened, so a missing file and an empty file read
// the same here.
QByteArray Lee(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Overwrites the whole file. A failed open fails the current test through QVERIFY, and QVERIFY
// returns only from this helper.
void Escribe(const QString& ruta, const QByteArray& contenido)
{
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contenido);
}

// A program folder with a user file, and a session that has loaded it.
struct Carpeta
{
    // The members are built in this order and destroyed in reverse, so the session is destroyed
    // before the messages service and the temporary folder it was given.
    QTemporaryDir dir;
    ServicioMensajesGuion mensajes;
    std::unique_ptr<Sesion> sesion;

    // The default argument is a null QString, which writes no file. An empty but non-null string
    // writes an empty file. The "no existe" and "vacio" rows rely on this difference.
    explicit Carpeta(const QString& usuarios = {})
    {
        if (!usuarios.isNull()) Escribe(Ruta(), usuarios.toUtf8());
        sesion = std::make_unique<Sesion>(dir.path(), mensajes);
        // The result is ignored. A damaged file is reported through the session's FalloUsuarios,
        // and the tests check that field themselves.
        CargaUsuarios(*sesion, Ruta());
    }
    QString Ruta() const { return dir.path() + "/usuarios.xml"; }

    // The <DNI> digests of the file on disk, in order.
    QStringList DNIsEnFichero() const
    {
        // Parses the file as it is now on disk, not the session's copy in memory, so the order
        // returned is the saved order.
        XmlDocumento xml;
        xml.Carga(Ruta());
        QStringList dnis;
        for (const XmlNodo& n : xml.SeleccionaNodos("/Usuarios/Usuario/DNI"))
            dnis << n.Texto();
        return dnis;
    }
};

// The baseline file for many tests: 12345678Z with PRIMERA first, then 00000000T with SEGUNDA.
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

    void consultas_data()
    {
        // Each row gives a DNI and a password in plain text, whether the DNI has an entry in Dos,
        // and whether the pair signs in.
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
        // Case matters in both fields. The digest of "primera" differs from that of "PRIMERA", and
        // the digest of "12345678z" matches no entry.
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
        // For a DNI that exists, ObtenPwd returns that entry's stored password digest, chosen here
        // by DNI. For any other DNI it returns an empty string.
        QCOMPARE(ObtenPwd(*c.sesion, dni), existe ? Digesto(dni == "12345678Z" ? "PRIMERA" : "SEGUNDA") : "");
        QCOMPARE(ValidaUsuario(*c.sesion, dni, pwd), valido);
    }

    void obtenPwdDevuelveLaPrimeraEntrada()
    {
        // When two entries share a DNI, the first one decides: ANTIGUA is returned and signs in,
        // and NUEVA never does.
        Carpeta c("<Usuarios>" + Entrada("12345678Z", "ANTIGUA") + Entrada("12345678Z", "NUEVA") + "</Usuarios>");
        QCOMPARE(ObtenPwd(*c.sesion, "12345678Z"), Digesto("ANTIGUA"));
        QVERIFY(!ValidaUsuario(*c.sesion, "12345678Z", "NUEVA"));
    }

    void ficheroQueFaltaOEsInvalido_data()
    {
        QTest::addColumn<QString>("contenido");
        // A null QString makes Carpeta write no file at all. The empty string writes a zero-byte
        // file.
        QTest::newRow("no existe") << QString();
        QTest::newRow("vacio") << "";
        QTest::newRow("no es XML") << "<Usuarios><Usuario>";
    }
    void ficheroQueFaltaOEsInvalido()
    {
        QFETCH(QString, contenido);
        Carpeta c(contenido);
        QVERIFY(!ExisteUsuario(*c.sesion, "12345678Z"));
        QCOMPARE(ObtenPwd(*c.sesion, "12345678Z"), QString());
        QVERIFY(!ValidaUsuario(*c.sesion, "12345678Z", ""));
        // The session derives the file path from the folder alone, so the path is set even when
        // the file is missing or cannot be read.
        QCOMPARE(c.sesion->rutas.RutaUsuarios, c.Ruta());
    }

    // ---- A file that is anything but the root and its entries is damaged: nobody signs in

    void ficheroDanado_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        // The check uses contains, so a row may give only part of the message. The position
        // suffixes are kept where the row needs them.
        QTest::addColumn<QString>("motivo"); // what FalloUsuarios says, in part
        const QByteArray una = Entrada("12345678Z", "PRIMERA").toUtf8();
        const QByteArray dni = Digesto("12345678Z").toUtf8(), pwd = Digesto("PRIMERA").toUtf8();
        const auto usuarios = [](const QByteArray& dentro) { return "<Usuarios>" + dentro + "</Usuarios>"; };
        // Empty and whitespace-only files count as damaged, not as missing. A missing file lets
        // nobody in, but an emptied file might have lost its entries.
        QTest::newRow("vacío") << QByteArray() << "está vacío";
        QTest::newRow("solo blancos") << QByteArray(" \r\n\t\n") << "está vacío";
        QTest::newRow("solo la declaración") << QByteArray("<?xml version=\"1.0\"?>\n")
                                             << "no tiene el elemento <Usuarios>";
        QTest::newRow("otra raíz") << "<Personas>" + una + "</Personas>"
                                   << "su elemento raíz es <Personas>, no <Usuarios> (línea 1, columna 1)";
        QTest::newRow("raíz en minúsculas") << "<usuarios>" + una + "</usuarios>"
                                            << "su elemento raíz es <usuarios>, no <Usuarios>";
        QTest::newRow("<Dni> en lugar de <DNI>")
            << usuarios("<Usuario><Dni>" + dni + "</Dni><Pwd>" + pwd + "</Pwd></Usuario>")
            << "la entrada <Usuario> número 1 tiene un elemento <Dni>; solo puede tener <DNI> y <Pwd>";
        QTest::newRow("otro elemento entre las entradas")
            << usuarios(una + "<Nota>x</Nota>" + una)
            << "tiene un elemento <Nota> dentro de <Usuarios>, donde solo puede haber entradas <Usuario>";
        QTest::newRow("una entrada dentro de otra")
            << usuarios("<Usuario><DNI>" + dni + "</DNI><Pwd>" + pwd + "</Pwd>" + una + "</Usuario>")
            << "la entrada <Usuario> número 1 tiene un elemento <Usuario>";
        QTest::newRow("comentario") << usuarios(una + "<!-- 12345678Z -->") << "tiene un comentario";
        QTest::newRow("CDATA") << usuarios("<Usuario><DNI><![CDATA[" + dni + "]]></DNI><Pwd>" + pwd +
                                           "</Pwd></Usuario>")
                               << "tiene una sección <!...>";
        QTest::newRow("instrucción") << usuarios(una + "<?otra cosa?>") << "tiene una instrucción <?...?>";
        QTest::newRow("atributo") << usuarios("<Usuario activo=\"no\"><DNI>" + dni + "</DNI><Pwd>" + pwd +
                                              "</Pwd></Usuario>")
                                  << "el elemento <Usuario> lleva atributos";
        QTest::newRow("texto suelto") << usuarios(una + "x") << "tiene texto suelto dentro de <Usuarios>";
        QTest::newRow("texto tras la raíz") << usuarios(una) + "x" << "tiene texto tras el elemento <Usuarios>";
        QTest::newRow("dos raíces") << usuarios(una) + usuarios(una) << "tiene más de un elemento raíz";
        QTest::newRow("entrada vacía") << usuarios(una + "<Usuario/>")
                                       << "la entrada <Usuario> número 2 está vacía";
        QTest::newRow("entrada sin contraseña") << usuarios("<Usuario><DNI>" + dni + "</DNI></Usuario>")
                                                << "a la entrada <Usuario> número 1 le falta el <Pwd>";
        QTest::newRow("entrada sin DNI") << usuarios("<Usuario><Pwd>" + pwd + "</Pwd></Usuario>")
                                         << "le falta el <DNI>";
        QTest::newRow("dos DNI") << usuarios("<Usuario><DNI>" + dni + "</DNI><DNI>" + dni + "</DNI><Pwd>" + pwd +
                                             "</Pwd></Usuario>")
                                 << "la entrada <Usuario> número 1 tiene dos <DNI>";
        QTest::newRow("contraseña vacía") << usuarios("<Usuario><DNI>" + dni + "</DNI><Pwd/></Usuario>")
                                          << "el <Pwd> de la entrada <Usuario> número 1 está vacío";
        // 63 hex characters instead of the 64 that a SHA-256 digest has in hex.
        QTest::newRow("digesto corto") << usuarios("<Usuario><DNI>" + dni.left(63) + "</DNI><Pwd>" + pwd +
                                                   "</Pwd></Usuario>")
                                       << "el <DNI> de la entrada <Usuario> número 1 no es un resumen SHA-256";
        QTest::newRow("digesto con una referencia")
            << usuarios("<Usuario><DNI>&#" + QByteArray::number(int(dni[0])) + ";" + dni.mid(1) + "</DNI><Pwd>" + pwd +
                        "</Pwd></Usuario>")
            << "no es un resumen SHA-256";
        QTest::newRow("elemento dentro del digesto")
            << usuarios("<Usuario><DNI>" + dni + "<b/></DNI><Pwd>" + pwd + "</Pwd></Usuario>")
            << "el <DNI> de la entrada <Usuario> número 1 tiene dentro un elemento <b>";
        QTest::newRow("cortado") << QByteArray("<Usuarios><Usuario>\n")
                                 << "no es un XML válido: el fichero se acaba sin cerrar el elemento <Usuario> "
                                    "(línea 2, columna 1)";
        QTest::newRow("cortado dentro de una etiqueta") << usuarios(una).left(30) << "no es un XML válido: ";
        QTest::newRow("cierre que no corresponde")
            << "<Usuarios>\n<Usuario><DNI>" + dni + "</DNI><Pwd>" + pwd + "</Pwd></Usuarios>"
            << "no es un XML válido: la etiqueta de cierre </Usuarios> no corresponde a la de apertura <Usuario> "
               "(línea 2, columna 160)";
        // 0x80 and 0xFF cannot begin a UTF-8 sequence, so the decoding fails before any XML is
        // checked.
        QTest::newRow("bytes que no son UTF-8") << QByteArray("<Usuarios>\x80\xFF</Usuarios>")
                                                << "no es un XML válido: contiene bytes que no son UTF-8";
        QTest::newRow("codificación no admitida") << "<?xml version=\"1.0\" encoding=\"EBCDIC\"?>" + usuarios(una)
                                                  << "declara una codificación no admitida (EBCDIC)";
    }
    void ficheroDanado()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(QString, motivo);
        Carpeta c;
        Escribe(c.Ruta(), contenido);
        // CargaUsuarios is expected to return true even for a damaged file. The damage is reported
        // only in FalloUsuarios, which the QVERIFY2 message prints when it does not match.
        QVERIFY(CargaUsuarios(*c.sesion, c.Ruta()));
        QVERIFY2(c.sesion->usuario.FalloUsuarios.contains(motivo), qPrintable(c.sesion->usuario.FalloUsuarios));
        // Nothing of it is taken for an entry: the sign-in form refuses everybody on FalloUsuarios.
        QCOMPARE(CuentaUsuarios(*c.sesion), 0);
        QVERIFY(!ExisteUsuario(*c.sesion, "12345678Z"));
        QVERIFY(!ValidaUsuario(*c.sesion, "12345678Z", "PRIMERA"));
        QString error;
        QVERIFY(!FijaPwdUsuario(*c.sesion, "00000000T", "CLAVE", &error));
        // The refusal message is the fixed prefix, then the same reason as FalloUsuarios, then a
        // newline and the file's path.
        QCOMPARE(error, "El fichero de usuarios está dañado y no se ha modificado: " +
                            c.sesion->usuario.FalloUsuarios + "\n" + c.Ruta());
        QVERIFY(!EliminaUsuario(*c.sesion, "12345678Z", &error));
        // Neither the refused FijaPwdUsuario nor the refused EliminaUsuario may write, so the
        // bytes on disk must equal what was written.
        QCOMPARE(Lee(c.Ruta()), contenido);
    }

    void enlaceQueNoLlevaANada()
    {
        // Not a missing file, which would let everybody in without a password.
        Carpeta c;
        // QFile::link(target, link) makes usuarios.xml a symbolic link to a file that does not
        // exist yet.
        QVERIFY(QFile::link(c.dir.path() + "/no-existe.xml", c.Ruta()));
        QVERIFY(CargaUsuarios(*c.sesion, c.Ruta()));
        QCOMPARE(c.sesion->usuario.FalloUsuarios,
                 QString("no se puede leer: es un enlace simbólico que no lleva a ningún fichero"));
        QVERIFY(!FijaPwdUsuario(*c.sesion, "12345678Z", "CLAVE"));
        // The refused change leaves the link in place rather than replacing it with a regular
        // file.
        QVERIFY(QFileInfo(c.Ruta()).isSymLink());

        // A link to a file is read through.
        Escribe(c.dir.path() + "/no-existe.xml", Dos.toUtf8());
        QVERIFY(CargaUsuarios(*c.sesion, c.Ruta()));
        QCOMPARE(c.sesion->usuario.FalloUsuarios, QString());
        QVERIFY(ValidaUsuario(*c.sesion, "12345678Z", "PRIMERA"));
    }

    // What every earlier version wrote, and what people may write by hand, is read.
    void formasQueSeLeen_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<int>("usuarios");
        const QByteArray dos = Dos.toUtf8();
        const QByteArray dni = Digesto("12345678Z").toUtf8(), pwd = Digesto("PRIMERA").toUtf8();
        const QByteArray sangrada = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Usuarios>\n\t<Usuario>\n\t\t<DNI>" +
                                    dni + "</DNI>\n\t\t<Pwd>" + pwd + "</Pwd>\n\t</Usuario>\n</Usuarios>\n";
        // The second column is the number of entries expected. Only rows with at least one entry
        // let 12345678Z sign in with PRIMERA.
        QTest::newRow("el del programa") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Usuarios/>\n") << 0;
        QTest::newRow("raíz vacía con blanco") << QByteArray("<Usuarios />") << 0;
        QTest::newRow("raíz abierta y cerrada") << QByteArray("<Usuarios>\n</Usuarios>") << 0;
        QTest::newRow("seguido") << dos << 2;
        QTest::newRow("sangrado con tabuladores") << sangrada << 1;
        // The same indented file with every line ending turned into CR LF.
        QTest::newRow("fines de línea de Windows") << QByteArray(sangrada).replace("\n", "\r\n") << 1;
        // The UTF-8 byte order mark in front of the declaration.
        QTest::newRow("marca de orden UTF-8") << "\xEF\xBB\xBF" + sangrada << 1;
        // Only the declared encoding changes. The content is ASCII, so the bytes are identical
        // under both encodings.
        QTest::newRow("ISO-8859-1") << QByteArray(sangrada).replace("UTF-8", "iso-8859-1") << 1;
        // Whitespace around a digest is allowed, unlike a character reference or a nested element
        // inside it.
        QTest::newRow("digesto entre blancos") << "<Usuarios><Usuario><DNI>\n  " + dni + "\n</DNI><Pwd> " + pwd +
                                                      " </Pwd></Usuario></Usuarios>"
                                               << 1;
        QTest::newRow("contraseña antes que el DNI")
            << "<Usuarios><Usuario><Pwd>" + pwd + "</Pwd><DNI>" + dni + "</DNI></Usuario></Usuarios>" << 1;
        // WriteBom puts a UTF-16LE byte order mark first. The declaration is changed to UTF-16 to
        // match the bytes.
        QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        QTest::newRow("UTF-16") << QByteArray(utf16.encode(QString::fromUtf8(sangrada).replace("UTF-8", "UTF-16")))
                                << 1;
    }
    void formasQueSeLeen()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(int, usuarios);
        Carpeta c;
        Escribe(c.Ruta(), contenido);
        QVERIFY(CargaUsuarios(*c.sesion, c.Ruta()));
        QCOMPARE(c.sesion->usuario.FalloUsuarios, QString());
        QCOMPARE(CuentaUsuarios(*c.sesion), usuarios);
        QCOMPARE(ValidaUsuario(*c.sesion, "12345678Z", "PRIMERA"), usuarios > 0);
        // SEGUNDA belongs to no row's 12345678Z, so it must never sign in, whatever the layout.
        QVERIFY(!ValidaUsuario(*c.sesion, "12345678Z", "SEGUNDA"));
        // A change keeps every entry, written the program's way.
        QVERIFY(FijaPwdUsuario(*c.sesion, "11111111H", "OTRA"));
        // A default Carpeta writes no file of its own. The next line loads c's file into it.
        Carpeta leida;
        QVERIFY(CargaUsuarios(*leida.sesion, c.Ruta()));
        QCOMPARE(CuentaUsuarios(*leida.sesion), usuarios + 1);
        QCOMPARE(ValidaUsuario(*leida.sesion, "12345678Z", "PRIMERA"), usuarios > 0);
        QVERIFY(ValidaUsuario(*leida.sesion, "11111111H", "OTRA"));
    }

    void digestosEnMinusculas_data()
    {
        QTest::addColumn<QString>("dni");
        QTest::addColumn<QString>("pwd");
        // Both digests are lower case, the way sha256sum prints them.
        QTest::newRow("como los escribe sha256sum") << Digesto("12345678Z").toLower() << Digesto("PRIMERA").toLower();
        QTest::newRow("solo el DNI") << Digesto("12345678Z").toLower() << Digesto("PRIMERA");
        QTest::newRow("solo la contraseña") << Digesto("12345678Z") << Digesto("PRIMERA").toLower();
        QString mezcla = Digesto("12345678Z");
        // Lower-cases every even index. Digits do not change, so the result mixes upper- and
        // lower-case hex letters.
        for (qsizetype i = 0; i < mezcla.size(); i += 2)
            mezcla[i] = mezcla[i].toLower();
        QTest::newRow("mezcladas") << mezcla << Digesto("PRIMERA");
    }
    void digestosEnMinusculas()
    {
        // A digest written by hand with sha256sum is the same digest: the user has a password.
        QFETCH(QString, dni);
        QFETCH(QString, pwd);
        Carpeta c("<Usuarios><Usuario><DNI>" + dni + "</DNI><Pwd>" + pwd + "</Pwd></Usuario>" +
                  Entrada("00000000T", "SEGUNDA") + "</Usuarios>");
        QCOMPARE(c.sesion->usuario.FalloUsuarios, QString());
        QVERIFY(ExisteUsuario(*c.sesion, "12345678Z"));
        QVERIFY(ValidaUsuario(*c.sesion, "12345678Z", "PRIMERA"));
        QVERIFY(!ValidaUsuario(*c.sesion, "12345678Z", "SEGUNDA"));
        QVERIFY(!ValidaUsuario(*c.sesion, "12345678Z", ""));
        // ObtenPwd returns the digest in upper case even though the file holds it in lower case.
        QCOMPARE(ObtenPwd(*c.sesion, "12345678Z"), Digesto("PRIMERA"));
        // Any change writes every digest in upper case, and the entry still signs in.
        QVERIFY(FijaPwdUsuario(*c.sesion, "11111111H", "TERCERA"));
        const QByteArray escrito = Lee(c.Ruta());
        QVERIFY(escrito.contains(Digesto("12345678Z").toUtf8()));
        QVERIFY(escrito.contains(Digesto("PRIMERA").toUtf8()));
        // After the rewrite, the lower-case form of the DNI digest no longer appears anywhere in
        // the file.
        QVERIFY(!escrito.contains(dni.toLower().toUtf8()));
        Carpeta leida;
        QVERIFY(CargaUsuarios(*leida.sesion, c.Ruta()));
        QVERIFY(ValidaUsuario(*leida.sesion, "12345678Z", "PRIMERA"));
        // Replacing it removes it, whatever case it was in.
        bool sustituida = false;
        QVERIFY(FijaPwdUsuario(*c.sesion, "12345678Z", "NUEVA", nullptr, &sustituida));
        QVERIFY(sustituida);
        // The replaced entry goes to the end, after 11111111H, which the earlier change had added.
        QCOMPARE(c.DNIsEnFichero(), (QStringList{Digesto("00000000T"), Digesto("11111111H"), Digesto("12345678Z")}));
    }

    void seEscribeComoSiempre()
    {
        // The layout every version wrote: peers that grep the file find one digest a line.
        Carpeta c;
        QVERIFY(FijaPwdUsuario(*c.sesion, "12345678Z", "PRIMERA"));
        QVERIFY(FijaPwdUsuario(*c.sesion, "00000000T", "SEGUNDA"));
        // Exact bytes: a UTF-8 declaration, one tab per nesting level, a newline after each
        // element, and a trailing newline.
        QCOMPARE(QString::fromUtf8(Lee(c.Ruta())),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Usuarios>\n\t<Usuario>\n\t\t<DNI>" + Digesto("12345678Z") +
                     "</DNI>\n\t\t<Pwd>" + Digesto("PRIMERA") + "</Pwd>\n\t</Usuario>\n\t<Usuario>\n\t\t<DNI>" +
                     Digesto("00000000T") + "</DNI>\n\t\t<Pwd>" + Digesto("SEGUNDA") +
                     "</Pwd>\n\t</Usuario>\n</Usuarios>\n");
        QVERIFY(EliminaUsuario(*c.sesion, "12345678Z"));
        QVERIFY(EliminaUsuario(*c.sesion, "00000000T"));
        // Once the last entry is removed, the root is written as an empty self-closing element,
        // not deleted.
        QCOMPARE(Lee(c.Ruta()), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Usuarios/>\n"));
    }

    // ---- How many users a file may hold

    void limiteDeUsuarios_data()
    {
        QTest::addColumn<int>("entradas");
        QTest::addColumn<bool>("leido");
        // Boundary pair: exactly the maximum is read, and one more than the maximum makes the
        // whole file damaged.
        QTest::newRow("el máximo") << FicheroUsuarios::MaximoUsuarios << true;
        QTest::newRow("uno más") << FicheroUsuarios::MaximoUsuarios + 1 << false;
    }
    void limiteDeUsuarios()
    {
        QFETCH(int, entradas);
        QFETCH(bool, leido);
        // Digests of their own, made up: hashing 100,000 DNIs would only slow the test.
        QByteArray xml = "<Usuarios>\n";
        // Reserves space up front so that the loop appends without repeated reallocation.
        xml.reserve(entradas * 160);
        const QByteArray pwd = Digesto("CLAVE").toUtf8();
        for (int i = 0; i < entradas; ++i)
            xml += "<Usuario><DNI>" + QByteArray::number(i, 16).rightJustified(64, '0') + "</DNI><Pwd>" + pwd +
                   "</Pwd></Usuario>\n";
        xml += "</Usuarios>\n";
        Carpeta c;
        Escribe(c.Ruta(), xml);
        QVERIFY(CargaUsuarios(*c.sesion, c.Ruta()));
        QString error;
        if (!leido) {
            QCOMPARE(c.sesion->usuario.FalloUsuarios, QString("tiene más de 100.000 usuarios, el máximo que admite Marbel"));
            QCOMPARE(CuentaUsuarios(*c.sesion), 0);
            QVERIFY(!FijaPwdUsuario(*c.sesion, "12345678Z", "NUEVA", &error));
            QVERIFY2(error.contains("tiene más de 100.000 usuarios"), qPrintable(error));
            // The over-limit file is treated like any damaged file: no entries, changes refused,
            // and bytes untouched.
            QCOMPARE(Lee(c.Ruta()), xml);
            return;
        }
        QCOMPARE(c.sesion->usuario.FalloUsuarios, QString());
        QCOMPARE(CuentaUsuarios(*c.sesion), entradas);
        // No room for one more: said, and the file stays as it was.
        QVERIFY(!FijaPwdUsuario(*c.sesion, "12345678Z", "NUEVA", &error));
        QCOMPARE(error, "El fichero de usuarios ya tiene 100.000 usuarios, el máximo que admite Marbel: no se ha "
                        "guardado la contraseña. Quite con «marbel-admin usuarios baja» las de quienes ya no usan el "
                        "programa.\n" +
                            c.Ruta());
        QCOMPARE(Lee(c.Ruta()), xml);
        // Replacing a password, or removing one, is still possible.
        const QString primero = QString::number(0, 16).rightJustified(64, '0');
        QVERIFY(c.sesion->usuario.xmlUsuarios->Quita(*FicheroUsuarios::DigestoDeTexto(primero)));
        QCOMPARE(CuentaUsuarios(*c.sesion), entradas - 1);
        // With one slot free, the same new user is accepted, and the reload shows the count back
        // at the maximum.
        QVERIFY2(AltaUsuario(*c.sesion, "12345678Z", "NUEVA", &error), qPrintable(error));
        Carpeta leida;
        QVERIFY(CargaUsuarios(*leida.sesion, c.Ruta()));
        QCOMPARE(CuentaUsuarios(*leida.sesion), entradas);
        QVERIFY(ValidaUsuario(*leida.sesion, "12345678Z", "NUEVA"));
    }

    void ficheroDemasiadoGrandeNoSeLee()
    {
        // Refused by its size before it is read: memory follows the file.
        Carpeta c;
        QFile f(c.Ruta());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<Usuarios>");
        // Just one byte over TamanoMaximo. The reason is expected to begin with "ocupa 64 MB".
        QVERIFY(f.resize(FicheroUsuarios::TamanoMaximo + 1)); // sparse: takes no room on disk
        f.close();
        QVERIFY(CargaUsuarios(*c.sesion, c.Ruta()));
        QVERIFY2(c.sesion->usuario.FalloUsuarios.startsWith("ocupa 64 MB"),
                 qPrintable(c.sesion->usuario.FalloUsuarios));
        QCOMPARE(CuentaUsuarios(*c.sesion), 0);
        QVERIFY(!FijaPwdUsuario(*c.sesion, "12345678Z", "NUEVA"));
        // The oversized file is left at its exact size: the refused change wrote nothing.
        QCOMPARE(QFileInfo(c.Ruta()).size(), FicheroUsuarios::TamanoMaximo + 1);
    }

    void altaCreaLaRaizCuandoFalta()
    {
        Carpeta c;
        QVERIFY(!QFile::exists(c.Ruta()));
        QString error;
        QVERIFY2(AltaUsuario(*c.sesion, "12345678Z", "SECRETO", &error), qPrintable(error));
        // With no file on disk, AltaUsuario creates the <Usuarios> root as well as the single
        // entry.
        QCOMPARE(c.DNIsEnFichero(), QStringList{Digesto("12345678Z")});

        Carpeta otra;
        // A separate session on c's folder, given otra's messages service, reads back what c
        // wrote.
        Sesion leida(c.dir.path(), otra.mensajes);
        QVERIFY(CargaUsuarios(leida, c.Ruta()));
        QVERIFY(ValidaUsuario(leida, "12345678Z", "SECRETO"));
    }

    void altaEscribeSoloDigestos()
    {
        Carpeta c(Dos);
        QVERIFY(AltaUsuario(*c.sesion, "11111111H", "CLAVESECRETA"));
        const QByteArray fichero = Lee(c.Ruta());
        // Neither the plain password nor the plain DNI may reach the disk; only their digests do.
        QVERIFY(!fichero.contains("CLAVESECRETA"));
        QVERIFY(!fichero.contains("11111111H"));
        // Appended last, after the entries already there, exactly in the file's layout.
        XmlDocumento xml;
        QVERIFY(xml.Carga(c.Ruta()));
        const auto entradas = xml.SeleccionaNodos("/Usuarios/Usuario");
        QCOMPARE(int(entradas.size()), 3);
        QCOMPARE(entradas[2].SeleccionaNodo("DNI").Texto(), Digesto("11111111H"));
        QCOMPARE(entradas[2].SeleccionaNodo("Pwd").Texto(), Digesto("CLAVESECRETA"));
        // The new entry has exactly two children, DNI and Pwd, with no extra nodes.
        QCOMPARE(int(entradas[2].Hijos().size()), 2);
    }

    void altaSinRaizUsuariosNoTocaElFichero()
    {
        // A well-formed file whose root is not <Usuarios> counts as damaged, so AltaUsuario
        // refuses it and reports an error.
        const QByteArray otro = "<Otra><Usuario/></Otra>";
        Carpeta c(QString::fromLatin1(otro));
        QString error;
        QVERIFY(!AltaUsuario(*c.sesion, "12345678Z", "SECRETO", &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(Lee(c.Ruta()), otro);
    }

    void altaSobreUnFicheroQueNoSePuedeLeer_data()
    {
        QTest::addColumn<QByteArray>("contenido"); // null: no file
        QTest::addColumn<bool>("guarda");
        const QByteArray dos = Dos.toUtf8();
        // The second column says whether AltaUsuario should save. Only a missing file may be
        // created from nothing.
        QTest::newRow("no existe") << QByteArray() << true;
        // Not "nobody has a password": whatever emptied it may have emptied it of entries.
        QTest::newRow("vacio") << QByteArray("") << false;
        QTest::newRow("solo blancos") << QByteArray(" \r\n\t\r\n") << false;
        // Drops the last five bytes, which cuts into the closing root tag.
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
        QVERIFY(CargaUsuarios(*c.sesion, c.Ruta()));
        // Signing in is as with a missing file: nobody has an entry.
        QVERIFY(!ExisteUsuario(*c.sesion, "12345678Z"));

        // As the password form does it: the earlier entry goes, the new one is appended and saved.
        BajaUsuario(*c.sesion, "12345678Z");
        QString error;
        QCOMPARE(AltaUsuario(*c.sesion, "12345678Z", "SECRETO", &error), guarda);
        if (guarda) {
            QCOMPARE(c.DNIsEnFichero(), QStringList{Digesto("12345678Z")});
        } else {
            QVERIFY2(error.startsWith("El fichero de usuarios está dañado y no se ha modificado: "),
                     qPrintable(error));
            QVERIFY2(error.contains(c.Ruta()), qPrintable(error));
            QCOMPARE(Lee(c.Ruta()), contenido);
            // Nor does a plain save (a removal from the support tool) write it.
            error.clear();
            // GuardaUsuarios also checks the load failure before writing, so no path through the
            // session overwrites a damaged file.
            QVERIFY(!GuardaUsuarios(*c.sesion, &error));
            QVERIFY(!error.isEmpty());
            QCOMPARE(Lee(c.Ruta()), contenido);
        }
    }

    void unFicheroArregladoSeVuelveAGuardar()
    {
        // A root tag that is never closed: the file is damaged, so the first AltaUsuario is
        // refused.
        Carpeta c("<Usuarios>");
        QVERIFY(!AltaUsuario(*c.sesion, "12345678Z", "SECRETO"));
        // Once support has mended the file, loading it again lifts the refusal.
        Escribe(c.Ruta(), Dos.toUtf8());
        // Loading again clears FalloUsuarios and reads the two entries of Dos. The refused
        // 12345678Z was never stored; it appears below because Dos already holds it.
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
        // This session never calls CargaUsuarios. The change must read the file first and keep the
        // two entries of Dos.
        Sesion sinCargar(c.dir.path(), c.mensajes);
        QVERIFY(AltaUsuario(sinCargar, "11111111H", "SECRETO"));
        QCOMPARE(c.DNIsEnFichero(),
                 (QStringList{Digesto("12345678Z"), Digesto("00000000T"), Digesto("11111111H")}));

        // A fresh session on a damaged file likewise refuses, and leaves the damaged bytes on disk
        // as they were.
        Escribe(c.Ruta(), "<Usuarios>");
        Sesion otra(c.dir.path(), c.mensajes);
        QVERIFY(!AltaUsuario(otra, "11111111H", "SECRETO"));
        QCOMPARE(Lee(c.Ruta()), QByteArray("<Usuarios>"));
    }

    void bajaQuitaSoloEnMemoria_data()
    {
        QTest::addColumn<QString>("dni");
        QTest::addColumn<bool>("quitada");
        QTest::addColumn<QStringList>("quedan");
        // The third column lists, in file order, the DNIs that remain after the removal.
        QTest::newRow("primera") << "12345678Z" << true << QStringList{"00000000T", "11111111H"};
        QTest::newRow("de en medio") << "00000000T" << true << QStringList{"12345678Z", "11111111H"};
        QTest::newRow("ultima") << "11111111H" << true << QStringList{"12345678Z", "00000000T"};
        QTest::newRow("sin entrada") << "22222222J" << false
                                     << QStringList{"12345678Z", "00000000T", "11111111H"};
    }
    void bajaQuitaSoloEnMemoria()
    {
        QFETCH(QString, dni);
        QFETCH(bool, quitada);
        QFETCH(QStringList, quedan);
        const QString contenido = "<Usuarios>" + Entrada("12345678Z", "A") +
                                  Entrada("00000000T", "B") + Entrada("11111111H", "C") + "</Usuarios>";
        Carpeta c(contenido);
        // BajaUsuario reports whether an entry was removed and changes only memory. The file on
        // disk is still the original text until GuardaUsuarios runs.
        QCOMPARE(BajaUsuario(*c.sesion, dni), quitada);
        QCOMPARE(Lee(c.Ruta()), contenido.toUtf8());
        QCOMPARE(ExisteUsuario(*c.sesion, dni), false);
        QStringList esperados;
        for (const QString& d : quedan)
            esperados << Digesto(d);
        QVERIFY(GuardaUsuarios(*c.sesion));
        QCOMPARE(c.DNIsEnFichero(), esperados);
        // The count after the save equals the remaining entries, and a DNI without an entry
        // changes nothing.
        QCOMPARE(CuentaUsuarios(*c.sesion), quedan.size());
    }

    void bajaYAltaDejanUnaEntradaAlFinal()
    {
        Carpeta c(Dos);
        // Each pass removes the entry and appends a new one, so 12345678Z ends up once, after
        // 00000000T.
        for (const QString pwd : {"OTRA", "TERCERA"}) {
            BajaUsuario(*c.sesion, "12345678Z");
            QVERIFY(AltaUsuario(*c.sesion, "12345678Z", pwd));
        }
        QCOMPARE(c.DNIsEnFichero(), (QStringList{Digesto("00000000T"), Digesto("12345678Z")}));
        QVERIFY(ValidaUsuario(*c.sesion, "12345678Z", "TERCERA"));
        // Only the last password set signs in; the earlier one left with its entry.
        QVERIFY(!ValidaUsuario(*c.sesion, "12345678Z", "OTRA"));
    }

    // ---- Changes made on the file as it is now, under its lock

    void fijaPwdConservaLoQueOtroEscribio()
    {
        // The session read the file at sign-in; the support tool added a user since.
        Carpeta c(Dos);
        // Another writer rewrites the file after the session loaded Dos, adding 11111111H.
        Escribe(c.Ruta(), ("<Usuarios>" + Entrada("12345678Z", "PRIMERA") + Entrada("00000000T", "SEGUNDA") +
                           Entrada("11111111H", "TERCERA") + "</Usuarios>")
                              .toUtf8());
        QString error;
        // Starts as true so that the check below proves FijaPwdUsuario set it to false for a new
        // DNI.
        bool sustituida = true;
        QVERIFY2(FijaPwdUsuario(*c.sesion, "22222222J", "CUARTA", &error, &sustituida), qPrintable(error));
        QVERIFY(!sustituida);
        // The change is applied to the file as it is on disk now, so the entry written by the
        // other writer survives and the new one goes last.
        QCOMPARE(c.DNIsEnFichero(), (QStringList{Digesto("12345678Z"), Digesto("00000000T"),
                                                 Digesto("11111111H"), Digesto("22222222J")}));
        QVERIFY(FijaPwdUsuario(*c.sesion, "11111111H", "OTRA", &error, &sustituida));
        QVERIFY(sustituida);
        QVERIFY(ValidaUsuario(*c.sesion, "11111111H", "OTRA"));
        QVERIFY(!ValidaUsuario(*c.sesion, "11111111H", "TERCERA"));
        // The lock file next to the user file is gone once each change has finished.
        QVERIFY(!QFile::exists(c.Ruta() + ".lock"));
    }

    void unDNIConVariasEntradasLasPierdeTodas()
    {
        const QString contenido = "<Usuarios>" + Entrada("12345678Z", "ANTIGUA") +
                                  Entrada("00000000T", "SEGUNDA") + Entrada("12345678Z", "VIEJA") +
                                  "</Usuarios>";
        Carpeta c(contenido);
        // BajaUsuario removes every entry with this DNI, not just the first one, leaving only
        // 00000000T.
        QVERIFY(BajaUsuario(*c.sesion, "12345678Z"));
        QVERIFY(!ExisteUsuario(*c.sesion, "12345678Z"));
        QCOMPARE(CuentaUsuarios(*c.sesion), 1);

        // Replacing the password: neither old one signs in afterwards.
        Carpeta d(contenido);
        bool sustituida = false;
        QVERIFY(FijaPwdUsuario(*d.sesion, "12345678Z", "NUEVA", nullptr, &sustituida));
        QVERIFY(sustituida);
        // Both old entries give way to one new entry at the end of the file.
        QCOMPARE(d.DNIsEnFichero(), (QStringList{Digesto("00000000T"), Digesto("12345678Z")}));
        for (const QString pwd : {"ANTIGUA", "VIEJA"})
            QVERIFY(!ValidaUsuario(*d.sesion, "12345678Z", pwd));
        QVERIFY(ValidaUsuario(*d.sesion, "12345678Z", "NUEVA"));

        // Removing: every entry goes, in one save; a DNI without an entry writes nothing.
        Carpeta e(contenido);
        bool habia = false;
        QVERIFY(EliminaUsuario(*e.sesion, "12345678Z", nullptr, &habia));
        QVERIFY(habia);
        QCOMPARE(e.DNIsEnFichero(), QStringList{Digesto("00000000T")});
        const QByteArray antes = Lee(e.Ruta());
        // A second removal finds no entry, reports habia as false and leaves the file byte for
        // byte the same.
        QVERIFY(EliminaUsuario(*e.sesion, "12345678Z", nullptr, &habia));
        QVERIFY(!habia);
        QCOMPARE(Lee(e.Ruta()), antes);
    }

    void cambiosSobreUnFicheroDanado()
    {
        // Only the opening root tag and one entry, with no closing tag, so the file fails as
        // invalid XML.
        const QByteArray danado = "<Usuarios>" + Entrada("12345678Z", "PRIMERA").toUtf8();
        Carpeta c(QString::fromUtf8(danado));
        QVERIFY(!c.sesion->usuario.FalloUsuarios.isEmpty());
        QString error;
        QVERIFY(!FijaPwdUsuario(*c.sesion, "00000000T", "CLAVE", &error));
        QVERIFY2(error.startsWith(
                     "El fichero de usuarios está dañado y no se ha modificado: no es un XML válido: "),
                 qPrintable(error));
        // As in every refusal on a damaged file, the message ends with a newline and the path.
        QVERIFY2(error.endsWith("\n" + c.Ruta()), qPrintable(error));
        QVERIFY(!EliminaUsuario(*c.sesion, "12345678Z", &error));
        QCOMPARE(Lee(c.Ruta()), danado);
    }

    void carpetaDeSoloLectura()
    {
        // A program folder installed read-only: the change fails saying what to do.
        pruebas::DiscoPequeno disco(64 * 1024);
        // The test is skipped, not failed, when the small filesystem cannot be mounted.
        if (!disco.Montada()) QSKIP("montar un tmpfs requiere ser root");
        Escribe(disco.Ruta() + "/usuarios.xml", Dos.toUtf8());
        QVERIFY(disco.PasaASoloLectura());
        ServicioMensajesGuion mensajes;
        Sesion sesion(disco.Ruta(), mensajes);
        // Loading still works from a read-only folder; only changes fail.
        QVERIFY(CargaUsuarios(sesion, sesion.rutas.RutaUsuarios));
        QVERIFY(ValidaUsuario(sesion, "12345678Z", "PRIMERA"));
        QString error;
        QVERIFY(!FijaPwdUsuario(sesion, "11111111H", "CLAVE", &error));
        // The failure is reported on the lock file beside the user file, which cannot be created
        // in a read-only folder.
        QVERIFY2(error.contains(sesion.rutas.RutaUsuarios + ".lock"), qPrintable(error));
        QVERIFY2(error.endsWith(AvisoCarpetaSoloLectura), qPrintable(error));
        // The advice that ends the message names the --carpeta option.
        QVERIFY(AvisoCarpetaSoloLectura.contains("--carpeta"));
        QCOMPARE(Lee(sesion.rutas.RutaUsuarios), Dos.toUtf8());
    }

    void unaCarpetaEnLugarDelFicheroEstaDanada()
    {
        Carpeta c;
        // A folder named usuarios.xml takes the place of the file and is reported as damaged, not
        // as missing.
        QVERIFY(QDir(c.dir.path()).mkdir("usuarios.xml"));
        QVERIFY(CargaUsuarios(*c.sesion, c.Ruta()));
        QCOMPARE(c.sesion->usuario.FalloUsuarios, QString("no se puede leer: es una carpeta, no un fichero"));
    }

    void caracteresDeLaContrasena_data()
    {
        QTest::addColumn<QString>("pwd");
        // The second column is the character CaracterNoAdmitidoEnPwd is expected to return, or
        // empty when every character of the password is accepted.
        QTest::addColumn<QString>("noAdmitido");
        QTest::newRow("latin-1") << "Ñandú¿¡ç"
                                 << "";
        // Upper-casing turns ß into SS, which is still accepted.
        QTest::newRow("ß, cuya mayúscula es SS") << "straße"
                                                 << "";
        QTest::newRow("€, que sería como ¬") << "clave€€"
                                             << "€";
        QTest::newRow("¬ sí") << "clave¬¬"
                              << "";
        // The upper case of ÿ is Ÿ, which lies outside Latin-1, so ÿ is refused.
        QTest::newRow("ÿ, cuya mayúscula no es latin-1") << "ÿÿÿÿÿÿ"
                                                         << "ÿ";
        QTest::newRow("µ, cuya mayúscula es griega") << "123µ456"
                                                     << "µ";
        // A character from outside the Basic Multilingual Plane, written as four UTF-8 bytes,
        // which take two UTF-16 units in a QString.
        QTest::newRow("fuera del plano básico") << QString("clave") + QString::fromUtf8("\xF0\x9F\x98\x80")
                                                << QString::fromUtf8("\xF0\x9F\x98\x80");
    }
    void caracteresDeLaContrasena()
    {
        QFETCH(QString, pwd);
        QFETCH(QString, noAdmitido);
        QCOMPARE(CaracterNoAdmitidoEnPwd(pwd), noAdmitido);
        // Accepted passwords need no save check, so the row ends here.
        if (noAdmitido.isEmpty()) return;
        Carpeta c(Dos);
        QString error;
        // The routine is given the upper-cased password, and refuses it as well ("Ÿ" for "ÿ").
        QVERIFY(!FijaPwdUsuario(*c.sesion, "11111111H", pwd.toUpper(), &error));
        // Ÿ for ÿ, or the Greek capital for µ. The refused character in the message is the one
        // found in the upper-cased text.
        const QString enMayusculas = CaracterNoAdmitidoEnPwd(pwd.toUpper());
        QVERIFY(!enMayusculas.isEmpty());
        QCOMPARE(error, MensajePwdNoAdmitida(enMayusculas));
        // A refused password writes nothing, so the file still equals Dos.
        QCOMPARE(Lee(c.Ruta()), Dos.toUtf8());
    }

    void digestosIguales_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("iguales");
        const QString d = Digesto("X");
        QString primera = d, ultima = d;
        // Changes the first character to a different one: if it is 'A' it becomes 'B', otherwise
        // 'A'.
        primera[0] = primera[0] == 'A' ? 'B' : 'A';
        // Index 63 is the last of the 64 hex characters.
        ultima[63] = ultima[63] == 'A' ? 'B' : 'A';
        QTest::newRow("iguales") << d << d << true;
        QTest::newRow("primer caracter") << d << primera << false;
        QTest::newRow("ultimo caracter") << d << ultima << false;
        QTest::newRow("prefijo") << d << d.left(63) << false;
        QTest::newRow("vacio y digesto") << QString() << d << false;
        // Two null strings compare equal, while a null string and a digest do not.
        QTest::newRow("dos vacios") << QString() << QString() << true;
        // As "sha256sum" writes them.
        QTest::newRow("mayusculas y minusculas") << d << d.toLower() << true;
        // G is not a hex digit, so it is not folded and the strings stay different.
        QTest::newRow("solo se pliegan las letras hexadecimales") << "G" + d.mid(1) << "g" + d.mid(1) << false;
    }
    void digestosIguales()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, iguales);
        QCOMPARE(DigestosIguales(a, b), iguales);
        // Each row is also checked with the arguments swapped, so the result must not depend on
        // their order.
        QCOMPARE(DigestosIguales(b, a), iguales);
    }
};

// TestValidacion declares Q_OBJECT inside a .cpp file, so the moc file generated for it is
// included at the end.
MARBEL_TEST_MAIN(TestValidacion)
#include "TestValidacion.moc"
