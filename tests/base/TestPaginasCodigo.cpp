/*
 * These tests cover the code-page conversions. DesdeWindows1252, AWindows1252 and ByteWindows1252
 * must take all 256 bytes there and back with 256 distinct characters, and a character with no
 * byte comes out as '?'. DesdeCp850 decodes console bytes. OemAAnsi repairs text that was CP850
 * read as Windows-1252. It keeps the text's length and produces only characters that Windows-1252
 * can encode.
 */
#include <QTest>

#include "PaginasCodigo.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::pagina_codigo;

namespace {
// Byte i sits at index i, so loops over the result can compare each position with its own index.
QByteArray TodosLosBytes()
{
    QByteArray bytes(256, '\0');
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}
} // namespace

class TestPaginasCodigo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windows1252_idaYVueltaDeLos256Bytes()
    {
        const QByteArray bytes = TodosLosBytes();
        const QString texto = DesdeWindows1252(bytes);
        QCOMPARE(texto.size(), 256);
        QCOMPARE(AWindows1252(texto), bytes);
        // ByteWindows1252 must be the exact inverse of decoding for every one of the 256
        // characters.
        for (int i = 0; i < 256; ++i)
            QCOMPARE(ByteWindows1252(texto[i]), i);
        // 256 different characters: no two bytes read the same.
        QSet<QChar> distintos(texto.begin(), texto.end());
        QCOMPARE(distintos.size(), 256);
    }

    void windows1252_caracteresConocidos_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("unicode");
        QTest::newRow("euro") << 0x80 << 0x20AC;
        // The bytes that the row names mark as undefined decode to the C1 code point of the same
        // number, so they still make the round trip.
        QTest::newRow("0x81 sin definir") << 0x81 << 0x0081;
        QTest::newRow("0x8D sin definir") << 0x8D << 0x008D;
        QTest::newRow("0x8F sin definir") << 0x8F << 0x008F;
        QTest::newRow("0x90 sin definir") << 0x90 << 0x0090;
        QTest::newRow("0x9D sin definir") << 0x9D << 0x009D;
        QTest::newRow("comilla alta") << 0x93 << 0x201C;
        QTest::newRow("raya") << 0x97 << 0x2014;
        QTest::newRow("Y con dieresis") << 0x9F << 0x0178;
        QTest::newRow("espacio duro") << 0xA0 << 0x00A0;
        QTest::newRow("enye") << 0xF1 << 0x00F1;
        QTest::newRow("y con dieresis") << 0xFF << 0x00FF;
    }
    void windows1252_caracteresConocidos()
    {
        QFETCH(int, byte);
        QFETCH(int, unicode);
        QCOMPARE(DesdeWindows1252(QByteArray(1, char(byte))), QString(QChar(unicode)));
        // The same pair is also checked from character back to byte.
        QCOMPARE(ByteWindows1252(QChar(unicode)), byte);
    }

    void windows1252_sinByteEsInterrogacion()
    {
        // C1 controls that 1252 uses for printable characters, and characters it has not at all.
        QCOMPARE(ByteWindows1252(QChar(0x0080)), -1);
        QCOMPARE(ByteWindows1252(QChar(0x009F)), -1);
        QCOMPARE(ByteWindows1252(QChar(0x2500)), -1);
        // Each character without a byte becomes exactly one '?', so the output keeps one byte per
        // character.
        QCOMPARE(AWindows1252(QStringLiteral("a\u2500b\u0131")), QByteArray("a?b?"));
        // A character outside the basic plane is one character, so one '?'.
        QCOMPARE(AWindows1252(QStringLiteral("x") + QString::fromUcs4(U"\U0001F600") + "y"),
                 QByteArray("x?y"));
    }

    void cp850_letrasConocidas_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<QString>("letra");
        QTest::newRow("A4 ñ") << 0xA4 << QStringLiteral("ñ");
        QTest::newRow("A5 Ñ") << 0xA5 << QStringLiteral("Ñ");
        QTest::newRow("A0 á") << 0xA0 << QStringLiteral("á");
        QTest::newRow("82 é") << 0x82 << QStringLiteral("é");
        QTest::newRow("A1 í") << 0xA1 << QStringLiteral("í");
        QTest::newRow("A2 ó") << 0xA2 << QStringLiteral("ó");
        QTest::newRow("A3 ú") << 0xA3 << QStringLiteral("ú");
        QTest::newRow("81 ü") << 0x81 << QStringLiteral("ü");
        QTest::newRow("87 ç") << 0x87 << QStringLiteral("ç");
        QTest::newRow("B5 Á") << 0xB5 << QStringLiteral("Á");
        QTest::newRow("90 É") << 0x90 << QStringLiteral("É");
        QTest::newRow("D6 Í") << 0xD6 << QStringLiteral("Í");
        QTest::newRow("E0 Ó") << 0xE0 << QStringLiteral("Ó");
        QTest::newRow("E9 Ú") << 0xE9 << QStringLiteral("Ú");
        QTest::newRow("9A Ü") << 0x9A << QStringLiteral("Ü");
        QTest::newRow("A6 ª") << 0xA6 << QStringLiteral("ª");
        QTest::newRow("A7 º") << 0xA7 << QStringLiteral("º");
        QTest::newRow("C4 línea") << 0xC4 << QStringLiteral("\u2500");
        QTest::newRow("FF espacio duro") << 0xFF << QStringLiteral("\u00A0");
        QTest::newRow("41 ASCII") << 0x41 << QStringLiteral("A");
    }
    void cp850_letrasConocidas()
    {
        QFETCH(int, byte);
        QFETCH(QString, letra);
        // Only the direction from CP850 to text is checked. There is no encoder for CP850 here.
        QCOMPARE(DesdeCp850(QByteArray(1, char(byte))), letra);
    }

    void cp850_cadaByteAltoDaUnCaracterDistintoYNoAscii()
    {
        const QString texto = DesdeCp850(TodosLosBytes());
        QCOMPARE(texto.size(), 256);
        // The lower half matches Latin-1, so bytes 0 to 127 decode as themselves.
        QCOMPARE(texto.left(128), QString::fromLatin1(TodosLosBytes().left(128)));
        QSet<QChar> distintos(texto.begin(), texto.end());
        QCOMPARE(distintos.size(), 256);
        // From 0x80 upwards, no byte decodes to a C1 control. Every such character is at U+00A0 or
        // above.
        for (int i = 128; i < 256; ++i)
            QVERIFY2(texto[i].unicode() >= 0xA0, qPrintable(QString::number(i, 16)));
    }

    void oemAAnsi_textoEscritoEnLaConsola_data()
    {
        // Each row holds the bytes as CP850 wrote them and the text they were meant to be.
        QTest::addColumn<QByteArray>("bytesCp850");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("Peñaranda") << QByteArray("Pe\xA4"
                                                 "aranda")
                                   << QStringLiteral("Peñaranda");
        QTest::newRow("acentos") << QByteArray("Z.B.S. M\xA0laga-Ju\xA0rez, Ca\xA2n, Ub\xA1"
                                               "a")
                                 << QStringLiteral("Z.B.S. Málaga-Juárez, Caón, Ubía");
        QTest::newRow("mayusculas") << QByteArray("\xB5VILA \x90"
                                                  "CIJA \xA5"
                                                  "U\xE9"
                                                  "EZ")
                                    << QStringLiteral("ÁVILA ÉCIJA ÑUÚEZ");
        QTest::newRow("ASCII") << QByteArray("Zona 12 (norte)") << QStringLiteral("Zona 12 (norte)");
        QTest::newRow("vacio") << QByteArray() << QString();
        QTest::newRow("recuadro") << QByteArray("\xDA\xC4\xBF\xB3\xC5\xCD\xBA\xC9\xBC")
                                  << QStringLiteral("+-+|+=|++");
        QTest::newRow("sombras y bloques")
            << QByteArray("\xB0\xB1\xB2\xDB\xDC\xDF\xFE") << QStringLiteral("####_-#");
        QTest::newRow("i sin punto y doble subrayado") << QByteArray("\xD5\xF2") << QStringLiteral("i_");
    }
    void oemAAnsi_textoEscritoEnLaConsola()
    {
        QFETCH(QByteArray, bytesCp850);
        QFETCH(QString, esperado);
        // The file is read as Windows-1252, so the console text arrives garbled.
        const QString leido = DesdeWindows1252(bytesCp850);
        const QString convertido = OemAAnsi(leido);
        // The length is kept, so positions in the converted text match those in the text that was
        // read.
        QCOMPARE(convertido.size(), leido.size());
        QCOMPARE(convertido, esperado);
    }

    void oemAAnsi_mismaLongitudYSoloCaracteresDe1252ParaCualquierByte()
    {
        const QString convertido = OemAAnsi(DesdeWindows1252(TodosLosBytes()));
        QCOMPARE(convertido.size(), 256);
        for (int i = 0; i < 256; ++i) {
            // Every output character must be encodable in Windows-1252, whatever byte it came
            // from.
            QVERIFY2(ByteWindows1252(convertido[i]) >= 0, qPrintable(QString::number(i, 16)));
            // Whatever 850 has that 1252 has too comes through as itself.
            const QChar en850 = DesdeCp850(QByteArray(1, char(i)))[0];
            // A CP850 character that Windows-1252 also has must come out unchanged. Only
            // characters Windows-1252 lacks are replaced, as the box and block rows show with '+',
            // '-' and '#'.
            if (ByteWindows1252(en850) >= 0) QCOMPARE(convertido[i], en850);
        }
    }

    void oemAAnsi_caracterSinByteQuedaComoInterrogacion()
    {
        // A character with no mapping becomes '?' and the characters around it are untouched.
        QCOMPARE(OemAAnsi(QStringLiteral("a\u4E2Db")), QStringLiteral("a?b"));
        // Surrogate pairs keep their two positions.
        const QString conPar = QStringLiteral("x") + QString::fromUcs4(U"\U0001F600");
        // OemAAnsi works per UTF-16 unit and gives two '?' for one emoji. AWindows1252 works per
        // character and gave one.
        QCOMPARE(OemAAnsi(conPar), QStringLiteral("x??"));
    }
};

MARBEL_TEST_MAIN(TestPaginasCodigo)
#include "TestPaginasCodigo.moc"
