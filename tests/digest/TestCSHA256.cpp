/*
 * Checks CSHA256 against published SHA-256 vectors and against Qt's QCryptographicHash on the same
 * bytes. Each test hashes a QString and compares hex digest strings. The tests expect each
 * character to count only by its low byte, so Latin-1 text hashes as single bytes and not as
 * UTF-8. CSHA256::SHA256 is expected to return lowercase hex, and marbel::HashSHA256 the same
 * digest in uppercase.
 */
#include <QCryptographicHash>
#include <QTest>

#include "CSHA256.h"
#include "TestMain.h"

using marbel::CSHA256;

class TestCSHA256 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a message with its expected lowercase hex digest; the null QString row covers
    // empty input, and the million-'a' row makes the hash run over many blocks.
    void vectoresDelEstandar_data()
    {
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("vacio") << QString()
                               << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        QTest::newRow("abc") << "abc"
                             << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
        QTest::newRow("448 bits") << "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"
                                  << "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
        QTest::newRow("896 bits") << "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmno"
                                     "pjklmnopqklmnopqrlmnopqrs"
                                     "mnopqrstnopqrstu"
                                  << "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1";
        QTest::newRow("un millon de a") << QString(1000000, QLatin1Char('a'))
                                        << "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
    }
    void vectoresDelEstandar()
    {
        QFETCH(QString, mensaje);
        QFETCH(QString, esperado);
        // A fresh instance per row, so no row can depend on what an earlier row left behind.
        QCOMPARE(CSHA256().SHA256(mensaje), esperado);
    }

    // Every length around the one- and two-block padding limits (55/56, 119/120), on bytes of the
    // whole Latin-1 range, against Qt's own SHA-256 of the same bytes.
    void coincideConQtEnCadaLongitud()
    {
        const CSHA256 sha;
        for (int longitud = 0; longitud <= 130; ++longitud) {
            QString texto(longitud, Qt::Uninitialized);
            // Index and length are mixed so each length gets different bytes, and % 256 keeps
            // every character within Latin-1, so toLatin1 yields exactly the bytes CSHA256 is
            // expected to hash; for length 1, i = 0 gives (0 + 11 + 97) % 256 = 108, 'l'.
            for (int i = 0; i < longitud; ++i)
                texto[i] = QChar((i * 37 + longitud * 11 + 0x61) % 256);
            const QByteArray esperado =
                QCryptographicHash::hash(texto.toLatin1(), QCryptographicHash::Sha256).toHex();
            // Qt's toHex is lowercase, so this also checks the case of CSHA256's output.
            QVERIFY2(sha.SHA256(texto) == QString::fromLatin1(esperado),
                     qPrintable(QStringLiteral("longitud %1").arg(longitud)));
        }
    }

    void cincuentaYCincoCaracteresEnUnBloqueYCincuentaYSeisEnDos()
    {
        // Known digests of 55 and 56 times 'a' (the last length that pads in one block and the first
        // that needs a second one).
        QCOMPARE(CSHA256().SHA256(QString(55, QLatin1Char('a'))),
                 QStringLiteral("9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"));
        QCOMPARE(CSHA256().SHA256(QString(56, QLatin1Char('a'))),
                 QStringLiteral("b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"));
    }

    void caracterAlto_cuentaSoloSuByteBajo()
    {
        const CSHA256 sha;
        // U+0141 and U+2041 both have 0x41 ('A') as their low byte.
        const QString conA = QStringLiteral("clave A final");
        QString conL = conA;
        // Index 6 is the 'A' in "clave A final".
        conL[6] = QChar(0x0141);
        QString conOtro = conA;
        conOtro[6] = QChar(0x2041);
        QCOMPARE(sha.SHA256(conL), sha.SHA256(conA));
        QCOMPARE(sha.SHA256(conOtro), sha.SHA256(conA));
        // A character whose low byte differs changes the digest.
        QString conB = conA;
        // 0x0142 has 0x42 ('B') as its low byte.
        conB[6] = QChar(0x0142);
        QVERIFY(sha.SHA256(conB) != sha.SHA256(conA));
        // Latin-1 letters hash as their single byte, not as UTF-8.
        QCOMPARE(sha.SHA256(QStringLiteral("Peñaranda")),
                 QString::fromLatin1(QCryptographicHash::hash(QStringLiteral("Peñaranda").toLatin1(),
                                                              QCryptographicHash::Sha256)
                                         .toHex()));
    }

    void HashSHA256_esLaMismaEnMayusculas()
    {
        QCOMPARE(marbel::HashSHA256(QStringLiteral("abc")),
                 QStringLiteral("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"));
        // Ties the uppercase wrapper to the instance method for an arbitrary input.
        QCOMPARE(marbel::HashSHA256(QStringLiteral("12345678Z")),
                 CSHA256().SHA256(QStringLiteral("12345678Z")).toUpper());
    }

    void unaInstanciaSirveParaVariosCalculos()
    {
        const CSHA256 sha;
        const QString primero = sha.SHA256(QStringLiteral("abc"));
        // A longer, multi-block input between the two "abc" calls; the later result must match the
        // first, so an earlier call on the same const instance must not alter what a later one
        // returns.
        sha.SHA256(QString(200, QLatin1Char('x')));
        QCOMPARE(sha.SHA256(QStringLiteral("abc")), primero);
    }
};

MARBEL_TEST_MAIN(TestCSHA256)
#include "TestCSHA256.moc"
