/*
 * Tests the input-field helpers: DNI validation with colour and message, the FiltroTeclas key
 * filter in numeric and text modes, AjustaAImprimible on typed and pasted text, and PulsaTab
 * moving focus. Ventana builds a shown window with the filtered field followed by a plain one, so
 * focus moves can be seen, and Lista must succeed before keys are sent. ValidaDNI reports through
 * ServicioMensajesGuion, whose recorded Mensajes() the tests inspect.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "CamposEntrada.h"
#include "ServicioMensajes.h"
#include "TestMain.h"

using namespace marbel;

namespace {
// A window with the filtered field first and a plain field after it in the focus chain.
struct Ventana
{
    QWidget ventana;
    QLineEdit* numero = new QLineEdit(&ventana);
    QLineEdit* siguiente = new QLineEdit(&ventana);

    explicit Ventana(bool numerico = true)
    {
        auto* capa = new QVBoxLayout(&ventana);
        capa->addWidget(numero);
        capa->addWidget(siguiente);
        // The flag picks numeric mode, with its decimal comma, or the text mode tested in
        // FiltroTeclas_noNumerico.
        numero->installEventFilter(new FiltroTeclas(numero, numerico));
        ventana.show();
        ventana.activateWindow();
        numero->setFocus();
    }
    // Key events only reach the filter once the window is active and numero has focus, so tests
    // check this first.
    bool Lista() { return QTest::qWaitForWindowActive(&ventana) && numero->hasFocus(); }
};
} // namespace

class TestCamposEntrada : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ValidaDNI_valido_pasaAMayusculasEnNegroSinMensaje()
    {
        QLineEdit campo;
        ServicioMensajesGuion mensajes;
        // A lower-case letter is turned to upper case, and the text stays black in both Active and
        // Inactive groups.
        campo.setText(QStringLiteral("12345678z"));
        QVERIFY(ValidaDNI(&campo, mensajes));
        QCOMPARE(campo.text(), QStringLiteral("12345678Z"));
        QCOMPARE(campo.palette().color(QPalette::Active, QPalette::Text), QColor(0, 0, 0));
        QCOMPARE(campo.palette().color(QPalette::Inactive, QPalette::Text), QColor(0, 0, 0));
        QVERIFY(mensajes.Mensajes().empty());
    }

    void ValidaDNI_noValido_enRojoConAviso()
    {
        QLineEdit campo;
        ServicioMensajesGuion mensajes;
        // An empty field fails and is filled with nine zeros. It turns red (254, 0, 0), and one
        // exclamation message with an Aceptar button is recorded.
        QVERIFY(!ValidaDNI(&campo, mensajes));
        QCOMPARE(campo.text(), QStringLiteral("000000000"));
        QCOMPARE(campo.palette().color(QPalette::Active, QPalette::Text), QColor(254, 0, 0));
        QCOMPARE(mensajes.Mensajes().size(), size_t(1));
        const auto& m = mensajes.Mensajes().front();
        QCOMPARE(m.texto, QStringLiteral("DNI no válido"));
        QCOMPARE(m.titulo, QStringLiteral("Error en DNI"));
        QCOMPARE(m.icono, ServicioMensajes::Icono::Exclamacion);
        QCOMPARE(m.botones, ServicioMensajes::Botones::Aceptar);

        // Corrected, the same field turns black again.
        campo.setText(QStringLiteral("1234567l"));
        QVERIFY(ValidaDNI(&campo, mensajes));
        QCOMPARE(campo.text(), QStringLiteral("01234567L"));
        QCOMPARE(campo.palette().color(QPalette::Active, QPalette::Text), QColor(0, 0, 0));
        QCOMPARE(mensajes.Mensajes().size(), size_t(1));
    }

    void FiltroTeclas_escribeComaDecimalYDescartaElResto()
    {
        Ventana v;
        QVERIFY(v.Lista());
        QTest::keyClicks(v.numero, QStringLiteral("3.5"));
        QCOMPARE(v.numero->text(), QStringLiteral("3,5"));
        // Trace: ',' and '.' are dropped since a comma is already there, 'n' is dropped, '7'
        // stays, 'a', 'b' and '"' are dropped, and '-' stays, giving 3,57-.
        QTest::keyClicks(v.numero, QStringLiteral(",.n7ab\"-"));
        QCOMPARE(v.numero->text(), QStringLiteral("3,57-"));
        QTest::keyClick(v.numero, Qt::Key_Backspace);
        QTest::keyClick(v.numero, Qt::Key_Backspace);
        QCOMPARE(v.numero->text(), QStringLiteral("3,5"));
        // Cursor keys and Delete are not keystrokes of the rule.
        QTest::keyClick(v.numero, Qt::Key_Home);
        QTest::keyClick(v.numero, Qt::Key_Delete);
        QCOMPARE(v.numero->text(), QStringLiteral(",5"));
        // With a comma already present, 'n' is dropped.
        QTest::keyClicks(v.numero, QStringLiteral("n"));
        QCOMPARE(v.numero->text(), QStringLiteral(",5"));
        QTest::keyClick(v.numero, Qt::Key_Backspace); // nothing before the cursor
        // Delete removes the comma, so the next 'n' is accepted as a comma again, giving ,5.
        QTest::keyClick(v.numero, Qt::Key_Delete);
        QTest::keyClicks(v.numero, QStringLiteral("n"));
        QCOMPARE(v.numero->text(), QStringLiteral(",5"));
    }

    void FiltroTeclas_nEnCampoVacioEsComa()
    {
        Ventana v;
        QVERIFY(v.Lista());
        // As the first keystroke, 'n' becomes the decimal comma.
        QTest::keyClicks(v.numero, QStringLiteral("n25"));
        QCOMPARE(v.numero->text(), QStringLiteral(",25"));
    }

    void FiltroTeclas_EnterPasaAlSiguienteCampoSinEscribir_data()
    {
        QTest::addColumn<int>("tecla");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter del teclado numerico") << int(Qt::Key_Enter);
    }
    void FiltroTeclas_EnterPasaAlSiguienteCampoSinEscribir()
    {
        QFETCH(int, tecla);
        Ventana v;
        QVERIFY(v.Lista());
        // The spy shows the key never reaches the field as returnPressed.
        QSignalSpy pulsado(v.numero, &QLineEdit::returnPressed);
        QTest::keyClicks(v.numero, QStringLiteral("12"));
        QTest::keyClick(v.numero, Qt::Key(tecla));
        QVERIFY(v.siguiente->hasFocus());
        QCOMPARE(v.numero->text(), QStringLiteral("12"));
        QCOMPARE(pulsado.count(), 0);
        // What is typed next lands in the next field.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
        QCOMPARE(v.siguiente->text(), QStringLiteral("ab"));
    }

    void FiltroTeclas_noNumerico_quitaComillasYEnterTabula()
    {
        Ventana v(false);
        QVERIFY(v.Lista());
        // Single and double quotes are dropped, while '.' and 'n' stay as typed in text mode.
        QTest::keyClicks(v.numero, QStringLiteral("O'Donnell \"el\" n.5"));
        QCOMPARE(v.numero->text(), QStringLiteral("ODonnell el n.5"));
        QTest::keyClick(v.numero, Qt::Key_Return);
        QVERIFY(v.siguiente->hasFocus());
    }

    // What gets into a field is what prints and what the barcode holds: typed or pasted
    // typographic marks made plain, an emoji or a direction mark kept out, the cursor in its place.
    void AjustaAImprimible_tecleadoYPegado()
    {
        QLineEdit campo;
        AjustaAImprimible(&campo);
        // Letters as a keyboard types them, one key event each (QTest's key clicks take ASCII only).
        const auto teclea = [&](const QString& texto) {
            for (const QChar c : texto) {
                // Key_unknown with a text carries any character, as a real keyboard does.
                QKeyEvent pulsa(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(&campo, &pulsa);
            }
        };
        teclea(QStringLiteral("O\u2019Connor"));
        QCOMPARE(campo.text(), QStringLiteral("O'Connor"));
        // Pasted text: the right-to-left mark and the emoji are removed, and the en dash becomes
        // '-'.
        campo.insert(QStringLiteral(" \u200FGil \U0001F600\u2013Ruiz"));
        QCOMPARE(campo.text(), QStringLiteral("O'Connor Gil -Ruiz"));
        // After the pasted text shrinks, the cursor still sits at the end.
        QCOMPARE(campo.cursorPosition(), int(campo.text().size()));
        campo.setCursorPosition(0);
        // A left double quote becomes '"', and the cursor stays just after it.
        teclea(QStringLiteral("\u201C"));
        QCOMPARE(campo.text(), QStringLiteral("\"O'Connor Gil -Ruiz"));
        QCOMPARE(campo.cursorPosition(), 1);
        // Text set by the program (a reloaded application) is left as it is, for the print to refuse.
        campo.setText(QStringLiteral("A\u2019B"));
        QCOMPARE(campo.text(), QStringLiteral("A\u2019B"));
    }

    void PulsaTab_muevePorLaCadenaDeFoco()
    {
        QWidget ventana;
        auto* capa = new QVBoxLayout(&ventana);
        QLineEdit* campos[3];
        for (auto*& c : campos)
            capa->addWidget(c = new QLineEdit(&ventana));
        ventana.show();
        ventana.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&ventana));
        campos[0]->setFocus();
        // Without an argument it moves on from the focused field, and with one it moves on from
        // that field.
        PulsaTab();
        QVERIFY(campos[1]->hasFocus());
        PulsaTab(campos[1]);
        QVERIFY(campos[2]->hasFocus());
        PulsaTab();
        QVERIFY(campos[0]->hasFocus()); // the chain wraps round
    }
};

MARBEL_TEST_MAIN(TestCamposEntrada)
#include "TestCamposEntrada.moc"
