/*
 * Tests the input checks: identity-number validation and normalization, keystroke filtering for
 * numeric and free-text fields, padding to a length, and reduction of text to printable
 * ISO-8859-1. Each check uses Qt data-driven tests. A `_data` slot adds named columns and rows,
 * and the slot with the same name fetches those columns by name for each row and compares the
 * results. The padding tests also pass a `ServicioMensajesGuion`, which records messages so the
 * tests can check which warnings were raised.
 */
#include <QTest>

#include "ComprobacionesEntrada.h"
#include "ServicioMensajes.h"
#include "TestMain.h"

using namespace marbel;

class TestComprobacionesEntrada : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the typed text, the text `CompruebaDNI` should leave, and whether it is
    // valid. A number of seven digits is padded with a leading zero, and empty input becomes nine
    // zeros. A lowercase letter is upper-cased in the valid row but stays lowercase in the invalid
    // seven-digit row.
    void CompruebaDNI_casos_data()
    {
        QTest::addColumn<QString>("escrito");
        QTest::addColumn<QString>("queda");
        QTest::addColumn<bool>("valido");
        QTest::newRow("correcto") << "12345678Z"
                                  << "12345678Z" << true;
        QTest::newRow("letra minuscula") << "12345678z"
                                         << "12345678Z" << true;
        // 1234567 mod 23 is 19, and entry 19 of the letter table is L, so the padded 01234567L is
        // valid.
        QTest::newRow("siete digitos") << "1234567L"
                                       << "01234567L" << true;
        QTest::newRow("ceros") << "00000000T"
                               << "00000000T" << true;
        // 99999999 mod 23 is 1, which selects R, the second letter of the table.
        QTest::newRow("mayor numero") << "99999999R"
                                      << "99999999R" << true;
        QTest::newRow("siete digitos, letra mala") << "1234567z"
                                                   << "01234567z" << false;
        QTest::newRow("vacio") << ""
                               << "000000000" << false;
        // Nine digits with no letter keep their length and text but fail.
        QTest::newRow("nueve digitos") << "123456789"
                                       << "123456789" << false;
        QTest::newRow("diez caracteres") << "123456789Z"
                                         << "123456789Z" << false;
        QTest::newRow("letra equivocada") << "12345678A"
                                          << "12345678A" << false;
        QTest::newRow("letra en medio") << "1234A678Z"
                                        << "1234A678Z" << false;
        QTest::newRow("signo delante") << "+2345678Z"
                                       << "+2345678Z" << false;
        QTest::newRow("espacio delante") << " 2345678Z"
                                         << " 2345678Z" << false;
        // Digits outside ASCII must be rejected even though they are numeric in Unicode. The text
        // is returned untouched.
        QTest::newRow("digitos arabigo-indicos")
            << QString::fromUtf16(u"\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668Z")
            << QString::fromUtf16(u"\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668Z") << false;
        QTest::newRow("digitos de ancho completo")
            << QString::fromUtf16(u"\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17\uFF18Z")
            << QString::fromUtf16(u"\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16\uFF17\uFF18Z") << false;
    }
    void CompruebaDNI_casos()
    {
        QFETCH(QString, escrito);
        QFETCH(QString, queda);
        QFETCH(bool, valido);
        // Both the normalized text and the validity flag of the returned `ResultadoDNI` are
        // checked.
        const ResultadoDNI r = CompruebaDNI(escrito);
        QCOMPARE(r.texto, queda);
        QCOMPARE(r.valido, valido);
    }

    void CompruebaDNI_cadaLetraDeLaTabla()
    {
        // n = k for k in 0..22 must take the k-th letter of the table, and only that letter.
        const QString tabla = QStringLiteral("TRWAGMYFPDXBNJZSQVHLCKE");
        for (int k = 0; k < 23; ++k) {
            // 23000 + k is congruent to k mod 23, and it is padded to eight digits. For example, k
            // = 5 gives "00023005", whose only valid letter is M.
            const QString numero = QStringLiteral("%1").arg(k + 23 * 1000, 8, 10, QLatin1Char('0'));
            // Every uppercase letter A to Z is tried, so exactly one letter per number may pass.
            for (QChar letra = u'A'; letra <= u'Z'; letra = QChar(letra.unicode() + 1))
                QCOMPARE(CompruebaDNI(numero + letra).valido, letra == tabla[k]);
        }
    }

    // Numeric mode is tested with columns for the current field text, the key, the returned
    // character (0 means rejected), and whether a tab is requested. '.' and 'n' (code 110) become
    // a decimal comma only while the text has no comma yet. 'N' is rejected. '-' is accepted even
    // when the text already has a minus and a comma.
    void FiltraTecla_numerico_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("resultado");
        QTest::addColumn<bool>("tab");
        QTest::newRow("digito") << "" << int('7') << int('7') << false;
        QTest::newRow("cero") << "12" << int('0') << int('0') << false;
        QTest::newRow("nueve") << "12" << int('9') << int('9') << false;
        QTest::newRow("punto es coma") << "3" << int('.') << int(',') << false;
        QTest::newRow("n es coma") << "3" << 110 << int(',') << false;
        QTest::newRow("N no") << "3" << int('N') << 0 << false;
        QTest::newRow("coma") << "3" << int(',') << int(',') << false;
        QTest::newRow("segunda coma") << "3,5" << int(',') << 0 << false;
        QTest::newRow("punto con coma ya") << "3,5" << int('.') << 0 << false;
        QTest::newRow("n con coma ya") << "3,5" << 110 << 0 << false;
        QTest::newRow("letra") << "3" << int('a') << 0 << false;
        QTest::newRow("espacio") << "3" << int(' ') << 0 << false;
        QTest::newRow("digito no ASCII") << "3" << 0x0661 << 0 << false;
        QTest::newRow("menos") << "" << int('-') << int('-') << false;
        QTest::newRow("menos con coma y menos") << "-3,5-" << int('-') << int('-') << false;
        // Backspace (8) passes through unchanged. Enter (13) is swallowed and turns into a tab
        // request.
        QTest::newRow("retroceso") << "3,5" << 8 << 8 << false;
        QTest::newRow("Enter") << "35" << 13 << 0 << true;
        QTest::newRow("comillas") << "3" << int('"') << 0 << false;
    }
    void FiltraTecla_numerico()
    {
        QFETCH(QString, texto);
        QFETCH(int, tecla);
        QFETCH(int, resultado);
        QFETCH(bool, tab);
        // The flag starts as the opposite of the expected value. The comparison below therefore
        // passes only if `FiltraTecla` writes the flag, whether to true or to false.
        bool pulsaTab = !tab;
        QCOMPARE(int(FiltraTecla(QChar(tecla), texto, true, &pulsaTab).unicode()), resultado);
        QCOMPARE(pulsaTab, tab);
    }

    // In free-text mode only the double quote and the apostrophe are rejected. '.', 'n' and 'ñ'
    // pass unchanged, and Enter is returned as well as requesting a tab.
    void FiltraTecla_noNumerico_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("resultado");
        QTest::addColumn<bool>("tab");
        QTest::newRow("comillas") << int('"') << 0 << false;
        QTest::newRow("apostrofo") << int('\'') << 0 << false;
        QTest::newRow("letra") << int('a') << int('a') << false;
        QTest::newRow("punto sigue siendo punto") << int('.') << int('.') << false;
        QTest::newRow("n sigue siendo n") << 110 << 110 << false;
        QTest::newRow("enye") << 0xF1 << 0xF1 << false;
        QTest::newRow("Enter pasa y tabula") << 13 << 13 << true;
    }
    void FiltraTecla_noNumerico()
    {
        QFETCH(int, tecla);
        QFETCH(int, resultado);
        QFETCH(bool, tab);
        bool pulsaTab = !tab;
        // The field text contains a comma, which shows that the one-comma rule does not apply in
        // free-text mode.
        QCOMPARE(int(FiltraTecla(QChar(tecla), QStringLiteral("a,b"), false, &pulsaTab).unicode()),
                 resultado);
        QCOMPARE(pulsaTab, tab);
    }

    // `izquierda` chooses whether the padding goes before or after the text. Text already at or
    // beyond the length is returned unchanged, never cut, and a negative length does nothing.
    void Rellena_casos_data()
    {
        QTest::addColumn<QString>("cadena");
        QTest::addColumn<int>("longitud");
        QTest::addColumn<bool>("izquierda");
        QTest::addColumn<QString>("caracter");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("7 a 2 con ceros") << "7" << 2 << true << "0"
                                         << "07";
        QTest::newRow("DNI a 9") << "1234567L" << 9 << true << "0"
                                 << "01234567L";
        QTest::newRow("cuerpo a 6 por la derecha") << "A1" << 6 << false << "_"
                                                   << "A1____";
        QTest::newRow("ya tiene la longitud") << "123456" << 6 << true << "0"
                                              << "123456";
        QTest::newRow("mas larga no se corta") << "1234567" << 6 << true << "0"
                                               << "1234567";
        QTest::newRow("vacia") << "" << 3 << false << "x"
                               << "xxx";
        QTest::newRow("longitud negativa") << "ab" << -1 << true << "0"
                                           << "ab";
    }
    void Rellena_casos()
    {
        QFETCH(QString, cadena);
        QFETCH(int, longitud);
        QFETCH(bool, izquierda);
        QFETCH(QString, caracter);
        QFETCH(QString, esperado);
        ServicioMensajesGuion mensajes;
        QCOMPARE(Rellena(cadena, longitud, izquierda, caracter, &mensajes), esperado);
        // Correct use must post no message at all.
        QVERIFY(mensajes.Mensajes().empty());
    }

    // The fill argument must be exactly one character, so both the empty string and a
    // two-character string count as misuse.
    void Rellena_caracterQueNoEsUno_avisaYDaVacio_data()
    {
        QTest::addColumn<QString>("caracter");
        QTest::newRow("vacio") << QString();
        QTest::newRow("dos") << QStringLiteral("00");
    }
    void Rellena_caracterQueNoEsUno_avisaYDaVacio()
    {
        QFETCH(QString, caracter);
        ServicioMensajesGuion mensajes;
        // Misuse returns an empty QString and posts a single message. The message has this text,
        // the title "Error", no icon and an Accept button.
        QCOMPARE(Rellena(QStringLiteral("7"), 5, true, caracter, &mensajes), QString());
        QCOMPARE(mensajes.Mensajes().size(), size_t(1));
        const auto& m = mensajes.Mensajes().front();
        QCOMPARE(m.texto,
                 QStringLiteral("Sólo se admiten caracteres, no cadenas en el argumento 'caracter'"));
        QCOMPARE(m.titulo, QStringLiteral("Error"));
        QCOMPARE(m.icono, ServicioMensajes::Icono::Ninguno);
        QCOMPARE(m.botones, ServicioMensajes::Botones::Aceptar);
        // Without a message service it still gives the empty text.
        QCOMPARE(Rellena(QStringLiteral("7"), 5, true, caracter), QString());
    }

    // What the printed application and its barcode both carry: ISO-8859-1, typographic marks
    // made plain, invisible and foreign characters gone.
    void TextoImprimible_casos_data()
    {
        // Latin-1 letters and marks such as º, « and Ñ survive. Typographic quotes, dashes, the
        // ellipsis and the euro sign become ASCII equivalents.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("latino") << QStringLiteral("Peña & Cía, 2º B «Ñ»") << QStringLiteral("Peña & Cía, 2º B «Ñ»");
        QTest::newRow("apóstrofo") << QStringLiteral("O\u2019Connor") << QStringLiteral("O'Connor");
        QTest::newRow("comillas") << QStringLiteral("\u201CEl Pino\u201D") << QStringLiteral("\"El Pino\"");
        QTest::newRow("raya") << QStringLiteral("Pérez\u2013Gil \u2014 1") << QStringLiteral("Pérez-Gil - 1");
        QTest::newRow("puntos y euro") << QStringLiteral("Curso\u2026 20\u20AC") << QStringLiteral("Curso... 20EUR");
        // A thin space and an ideographic space each become an ordinary space.
        QTest::newRow("espacios") << QStringLiteral("A\u2009B\u3000C") << QStringLiteral("A B C");
        QTest::newRow("marcas invisibles") << QStringLiteral("\u200FAna\u200B\u202ELuz\uFEFF") << QStringLiteral("AnaLuz");
        // Foreign Latin letters lose only the marks that ISO-8859-1 lacks. ễ becomes ê, ř becomes
        // r, á is kept, Ł becomes L and Œ becomes OE.
        QTest::newRow("letras latinas de fuera") << QStringLiteral("\u0141ukasz Nguy\u1EC5n Dvo\u0159\u00E1k \u0152uvre")
                                                  << QStringLiteral("Lukasz Nguyên Dvorák OEuvre");
        // An emoji or a whole word in another script is removed, but the space before it stays.
        QTest::newRow("emoji") << QStringLiteral("Sol \U0001F600") << QStringLiteral("Sol ");
        QTest::newRow("otra escritura") << QStringLiteral("Ana \u0391\u03B8\u03AE\u03BD\u03B1") << QStringLiteral("Ana ");
        // Tab and the C1 control NEL are dropped outright, not replaced by spaces.
        QTest::newRow("control") << QStringLiteral("A\tB\u0085C") << QStringLiteral("ABC");
    }
    void TextoImprimible_casos()
    {
        QFETCH(QString, texto);
        QFETCH(QString, esperado);
        QCOMPARE(TextoImprimible(texto), esperado);
        // `CaracterNoImprimible` returns a null QChar exactly when the text needs no change. For
        // example, the "latino" row is left as it is, so its result is null.
        QCOMPARE(CaracterNoImprimible(texto).isNull(), texto == esperado);
        // What comes out is all ISO-8859-1 and stays as it is.
        QCOMPARE(QString::fromLatin1(esperado.toLatin1()), esperado);
        // Applying the conversion to its own output must change nothing.
        QCOMPARE(TextoImprimible(esperado), esperado);
    }
};

MARBEL_TEST_MAIN(TestComprobacionesEntrada)
#include "TestComprobacionesEntrada.moc"
