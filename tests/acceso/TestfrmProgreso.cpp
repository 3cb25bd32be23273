/*
 * Tests frmProgreso, the modal dialog that loads the rest of the catalog after CargaCuerposInicio
 * has loaded the bodies. While loading, it shows a progress bar and a wait cursor, keeps
 * repainting and refuses every way of closing. At the end it enables Continuar and shows a title
 * read from the catalog folder. When a file is missing, it reports through the message service
 * while still visible, then closes itself as rejected.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "CargaCatalogo.h"
#include "CatalogoPrueba.h"
#include "ServicioMensajes.h"
#include "TestMain.h"
#include "frmProgreso.h"

using namespace marbel;
using pruebas::CatalogoPrueba;

namespace {

// Counts the paint events a widget receives while the busy pointer is up (that is, while loading).
class ContadorPintado : public QObject
{
public:
    // The filter passes every event on and only counts paints that arrive while an override cursor
    // is set.
    int pintadosCargando = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && QApplication::overrideCursor()) ++pintadosCargando;
        return false;
    }
};

} // namespace

class TestfrmProgreso : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cargaSinDejarseCerrarYTerminaConLaBarraLlena()
    {
        CatalogoPrueba cat;
        ServicioMensajesGuion mensajes;
        Catalogo c;
        // frmProgreso expects the bodies to be loaded already, so CargaCuerposInicio must finish
        // first.
        QVERIFY(CargaCuerposInicio(cat.RutaFicheros(), c, mensajes).Terminada());
        frmProgreso frm(cat.Carpeta(), cat.RutaFicheros(), c, mensajes);
        QCOMPARE(frm.objectName(), QStringLiteral("frmProgreso"));
        QVERIFY(frm.isModal());
        auto* prg = frm.findChild<QProgressBar*>("prg");
        auto* cmdContinuar = frm.findChild<QPushButton*>("cmdContinuar");
        auto* lblTitulo = frm.findChild<QLabel*>("lblTitulo");
        QVERIFY(prg && cmdContinuar && lblTitulo);
        QCOMPARE(cmdContinuar->text(), QStringLiteral("Continuar"));
        // Continuar stays disabled until the loading ends.
        QVERIFY(!cmdContinuar->isEnabled());
        bool hayEtiqueta = false;
        for (auto* l : frm.findChildren<QLabel*>())
            hayEtiqueta |= l->text() == u"Cargando información ...";
        QVERIFY(hayEtiqueta);

        // Each time the bar moves, try every way of closing the form.
        int intentos = 0;
        int cerrado = 0;
        int sinPuntero = 0;
        // Tries close(), Escape and reject() at every progress step. cerrado counts how often any
        // of them hid the form, and sinPuntero counts how often the wait cursor was missing.
        connect(prg, &QProgressBar::valueChanged, &frm, [&] {
            // Once loaded, closing is allowed, so later steps are not attempts.
            if (frm.CargaTerminada()) return;
            ++intentos;
            frm.close();
            QTest::keyClick(&frm, Qt::Key_Escape);
            frm.reject();
            if (!frm.isVisible()) ++cerrado;
            if (!QApplication::overrideCursor() || QApplication::overrideCursor()->shape() != Qt::WaitCursor)
                ++sinPuntero;
        });
        ContadorPintado pintado;
        frm.installEventFilter(&pintado);

        frm.show();
        // QTRY_VERIFY runs the event loop until the load ends or its timeout passes.
        QTRY_VERIFY(frm.CargaTerminada());
        // More than ten steps show that the bar moved during the load, not only at its end.
        QVERIFY(intentos > 10);
        QCOMPARE(cerrado, 0);
        QCOMPARE(sinPuntero, 0);
        QVERIFY(!QApplication::overrideCursor());
        // At least four paints while loading show that the form kept repainting during the load.
        QVERIFY(pintado.pintadosCargando >= 4);
        QCOMPARE(mensajes.Textos(), QStringList());

        QVERIFY(cmdContinuar->isEnabled());
        // The bar's maximum is 660 + 600 + 90 = 1350, and it ends full.
        QCOMPARE(prg->maximum(), 660 + 120 * 5 + 30 * 3);
        QCOMPARE(prg->value(), prg->maximum());
        QCOMPARE(frm.windowTitle(), QStringLiteral("Concurso de Sanitarios Locales 1.0.0"));
        // Each line of FicheroTexto.txt on its own line, after an empty first one.
        QCOMPARE(lblTitulo->text().split('\n'), (QStringList{"", "Convocatoria 2024", "Sanitarios Locales"}));

        // Once loaded, the close box closes the form.
        frm.close();
        QVERIFY(!frm.isVisible());
    }

    void continuarCierraElFormularioModal()
    {
        CatalogoPrueba cat;
        ServicioMensajesGuion mensajes;
        Catalogo c;
        QVERIFY(CargaCuerposInicio(cat.RutaFicheros(), c, mensajes).Terminada());
        frmProgreso frm(cat.Carpeta(), cat.RutaFicheros(), c, mensajes);
        QTimer pulsa;
        // Every 5 ms, clicks Continuar once it is enabled, so exec() returns through that button.
        connect(&pulsa, &QTimer::timeout, &frm, [&] {
            if (frm.cmdContinuar->isEnabled()) QTest::mouseClick(frm.cmdContinuar, Qt::LeftButton);
        });
        pulsa.start(5);
        QTimer::singleShot(20000, &frm, [&] { frm.done(99); }); // never hang the run
        QCOMPARE(frm.exec(), int(QDialog::Accepted));
        QVERIFY(frm.Resultado().Terminada());
        // Ten entries in aPlazasCuerpo show that the load ran to its end.
        QCOMPARE(c.aPlazasCuerpo.size(), size_t(10));

        // Showing it again does not load again.
        c.rsGrupos.reset();
        frm.show();
        QTest::qWait(20);
        QVERIFY(!c.rsGrupos);
    }

    // A missing F0013 gives two messages and ends as Fallida. A missing F0010 ends as FinPrograma.
    void trasUnFalloSeCierraSolo_data()
    {
        QTest::addColumn<QString>("fichero");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QStringList>("textos");
        // "{}" stands for the catalog folder: each message names the file it concerns.
        QTest::newRow("falta F0013.enc")
            << "F0013.enc" << int(ResultadoCarga::Estado::Fallida)
            << QStringList{
                   "Se ha producido el siguiente error 53-No se ha encontrado el archivo\n{}F0013.enc",
                   "Error en línea 7.Error de acceso a la ruta o al archivo 75\n{}F0013.enc"};
        QTest::newRow("falta F0010.enc")
            << "F0010.enc" << int(ResultadoCarga::Estado::FinPrograma)
            << QStringList{
                   "Se ha producido el siguiente error 53-No se ha encontrado el archivo\n{}F0010.enc",
                   "error al cargar plazas"};
    }
    void trasUnFalloSeCierraSolo()
    {
        QFETCH(QString, fichero);
        QFETCH(int, estado);
        QFETCH(QStringList, textos);
        CatalogoPrueba cat;
        cat.Borra(fichero);
        ServicioMensajesGuion mensajes;
        Catalogo c;
        QVERIFY(CargaCuerposInicio(cat.RutaFicheros(), c, mensajes).Terminada());
        frmProgreso frm(cat.Carpeta(), cat.RutaFicheros(), c, mensajes);
        // The form is still up while the message is shown.
        bool visibleConMensaje = true;
        // Called as each message is shown, to check that the form is still visible at that moment.
        mensajes.AlMostrar(
            [&](const ServicioMensajesGuion::Mensaje&) { visibleConMensaje &= frm.isVisible(); });
        QTimer::singleShot(20000, &frm, [&] { frm.done(99); }); // never hang the run
        // The form closes itself as rejected after the failure, with no user action.
        QCOMPARE(frm.exec(), int(QDialog::Rejected));
        QVERIFY(visibleConMensaje);
        textos.replaceInStrings("{}", cat.RutaFicheros());
        QCOMPARE(mensajes.Textos(), textos);
        QCOMPARE(int(frm.Resultado().estado), estado);
        // After a failure the load is not marked done, Continuar stays disabled and the wait
        // cursor is gone.
        QVERIFY(!frm.CargaTerminada());
        QVERIFY(!frm.cmdContinuar->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
    }
};

MARBEL_TEST_MAIN(TestfrmProgreso)
#include "TestfrmProgreso.moc"
