// "marbel-admin registro", run as an office runs it, against a SQLite file and against a real
// PostgreSQL server started for the test: batches of scanned pages stored until each application
// is whole, a batch read twice, two desks storing pages of the same applications at once, a batch
// killed half-way through storing, the state and the exports, the usage, and the password that is
// never written anywhere.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>

#include "DireccionRegistro.h"
#include "HerramientaPrueba.h"
#include "RegistroPrueba.h"
#include "ServidorPostgres.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::pruebas;

namespace {

using Resultado = ResultadoHerramienta;

// Every run of the tool goes through EjecutaHerramienta with the same limit of 240000, so a hung
// command fails that one test instead of blocking the suite.
Resultado Ejecuta(const QStringList& argumentos)
{
    return EjecutaHerramienta(argumentos, 240000);
}

// Indices into one application's scanned batch, in print order: P is its first page (0), V1 to V3
// its vacancy sheets (1 to 3), R1 its resultas sheet (4). They fit m_a and m_b, which have five
// pages each; m_b2 has only three and is indexed by number.
enum
{
    P,
    V1,
    V2,
    V3,
    R1
};

// The print moment of B's reprint, later than kMomentoLectura, so that the register sees two
// printings of the same key and reports a reprint.
const QDateTime kReimpresion(QDate(2024, 3, 14), QTime(9, 5, 0));

// The tool started in the background, to be waited for or killed.
struct Puesto
{
    // Each Puesto owns its process from construction; the tests reach it directly to check its
    // state, kill it or wait for it.
    std::unique_ptr<QProcess> proceso = std::make_unique<QProcess>();

    // Killing and waiting up to 30000 ms stops a process that a failed check left paused, so it
    // cannot outlive the test.
    ~Puesto()
    {
        // A failed test leaves none behind, paused for ever.
        if (proceso->state() != QProcess::NotRunning) {
            proceso->kill();
            proceso->waitForFinished(30000);
        }
    }

    // The tests pass pausa as a number, a colon and a file path; creating that file lets the
    // paused process go on, and a file never created keeps it paused until killed.
    void Arranca(const QStringList& argumentos, const QString& pausa = {})
    {
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        // The variable is added only when a pause is asked for; otherwise the process gets the
        // test's own environment unchanged.
        if (!pausa.isEmpty()) entorno.insert(QStringLiteral("MARBEL_REGISTRO_PAUSA"), pausa);
        proceso->setProcessEnvironment(entorno);
        proceso->start(QStringLiteral(MARBEL_ADMIN), argumentos);
        proceso->waitForStarted();
    }
    // Until it says it has stopped inside its transaction.
    bool EsperaPausa()
    {
        // Standard error is read in pieces and accumulated, because the marker may arrive split
        // across reads; what is read here is consumed and will not appear again in Termina's
        // errores.
        QByteArray errores;
        // waitForReadyRead watches the current read channel, so without this it would wake on
        // standard output and miss the marker.
        proceso->setReadChannel(QProcess::StandardError);
        while (!errores.contains("registro: en pausa")) {
            // False if the process has already ended or nothing arrives on standard error within
            // 240000 ms, so a process that never pauses fails the check instead of hanging.
            if (proceso->state() == QProcess::NotRunning || !proceso->waitForReadyRead(240000)) return false;
            errores += proceso->readAllStandardError();
        }
        return true;
    }
    Resultado Termina()
    {
        Resultado r;
        // On a timeout or a crash the Resultado is returned as constructed, without reading any
        // output, so the caller's comparisons on codigo and salida fail.
        if (!proceso->waitForFinished(240000) || proceso->exitStatus() != QProcess::NormalExit) return r;
        r.codigo = proceso->exitCode();
        r.salida = QString::fromUtf8(proceso->readAllStandardOutput());
        r.errores = QString::fromUtf8(proceso->readAllStandardError());
        return r;
    }
};

} // namespace

// Most tests are data-driven over the "motor" column, so each scenario runs once on a SQLite file
// and once on a fresh PostgreSQL database.
class TestComandosRegistro : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Reset to null in initTestCase when the server cannot start; NUEVA_BASE and
    // contrasenaNuncaEscrita then skip the PostgreSQL cases.
    std::unique_ptr<ServidorPostgres> m_servidor;
    // Filled by ServidorPostgres::Arranca with the reason the server did not start, and shown as
    // the skip message.
    QString m_sinServidor;
    // Counter that gives each SQLite case its own file: the first call makes registro1.sqlite, the
    // next registro2.sqlite, so no test sees another's pages.
    int m_bases = 0;
    // Scanned pages, one a file: application A (11111111H), B (22222222J, a surname that a
    // spreadsheet would run) and B printed again later (P001, V001, R001).
    QStringList m_a, m_b, m_b2;

    QString NuevaBase()
    {
        // QFETCH ties this to a test function whose data has a "motor" column; it cannot be called
        // from a test without one.
        QFETCH(QString, motor);
        if (motor == QLatin1String("sqlite")) return m_dir.filePath(QStringLiteral("registro%1.sqlite").arg(++m_bases));
        QString error;
        // Each PostgreSQL case gets a new database from the running server; an empty URL means
        // failure, and the reason is only logged because NUEVA_BASE checks the result.
        const QString url = m_servidor->NuevaBase(&error);
        if (url.isEmpty()) qWarning("%s", qPrintable(error));
        return url;
    }

// A macro rather than a function, because QSKIP and QVERIFY must return from the test function
// itself; it declares the variable named by its argument.
#define NUEVA_BASE(base)                                                                                     \
    if (QString(QTest::currentDataTag()) == QLatin1String("postgresql") && !m_servidor)                      \
        QSKIP(qPrintable(QStringLiteral("PostgreSQL: ") + m_sinServidor));                                   \
    const QString base = NuevaBase();                                                                        \
    QVERIFY(!base.isEmpty())

    // Shared data for the data-driven tests: two rows, tagged "sqlite" and "postgresql", which
    // NUEVA_BASE compares against.
    static void Motores()
    {
        QTest::addColumn<QString>("motor");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }

    // Picks pages by index in the order given; for example De(m_a, {P, V1, V3, R1}) gives pages 0,
    // 1, 3 and 4, leaving out V2.
    static QStringList De(const QStringList& paginas, std::initializer_list<int> cuales)
    {
        QStringList r;
        for (int i : cuales)
            r << paginas[i];
        return r;
    }

    // The state's counts: "completas incompletas reimpresiones problemas".
    static QString Cuentas(const QString& estado)
    {
        // For each title, the text after ": " up to the end of its line, or "?" when the title is
        // absent; a state with 3 complete, 0 incomplete, 1 reprint and 0 problem pages gives "3 0
        // 1 0".
        QStringList c;
        for (const char* titulo : {"Solicitudes completas: ", "Solicitudes incompletas: ", "Reimpresiones: ",
                                   "Páginas con problemas de lectura: "}) {
            const qsizetype i = estado.indexOf(QString::fromUtf8(titulo));
            c << (i < 0 ? QStringLiteral("?") : estado.mid(i).section(QLatin1Char('\n'), 0, 0).section(QStringLiteral(": "), 1));
        }
        return c.join(QLatin1Char(' '));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Application A, scanned one page a file into its own folder.
        m_a = EscaneaLote(TextosSolicitud("11111111H"), m_dir.filePath("a"));
        RegistroSolicitud b = RegistroLectura("22222222J");
        // Values that start like a spreadsheet formula or reference, so the CSV export has
        // something to guard.
        b.Control("txtApellido1")->texto = QStringLiteral("=SUMA(1;2)");
        b.Control("txtDomicilio")->texto = QStringLiteral("@calle");
        // B and its later reprint share the modified fields; the reprint gives the same key with a
        // different print moment.
        m_b = EscaneaLote(TextosSolicitud("22222222J", kMomentoLectura, 25, b), m_dir.filePath("b"));
        m_b2 = EscaneaLote(TextosSolicitud("22222222J", kReimpresion, 5, b), m_dir.filePath("b2"));
        // m_a's five pages match the enum; m_b2 has three pages (P001, V001, R001).
        QCOMPARE(m_a.size(), 5);
        QCOMPARE(m_b2.size(), 3);
        m_servidor = std::make_unique<ServidorPostgres>();
        // PostgreSQL is optional: a failure to start only logs and drops the server, and the
        // SQLite cases still run.
        if (!m_servidor->Arranca(m_sinServidor)) {
            qInfo("PostgreSQL no se prueba: %s", qPrintable(m_sinServidor));
            m_servidor.reset();
        }
    }
    // The server is stopped here, when the test case finishes.
    void cleanupTestCase() { m_servidor.reset(); }

    // Pages arrive over several batches: what is missing is said until it comes; a reprint is
    // kept apart and reported; a batch read twice adds nothing; the complete ones are exported,
    // CSV guarded against formulas and JSON as it is.
    void lotes_data() { Motores(); }
    void lotes()
    {
        NUEVA_BASE(base);
        const QStringList registro{"registro", "--base", base, "--puesto", "mesa1"};
        // Four pages of A, with V2 left out, plus B's five pages: the 9 pages and 9 files the
        // summary counts.
        const QStringList lote1 = De(m_a, {P, V1, V3, R1}) + m_b;
        Resultado r = Ejecuta(registro + QStringList{"leer"} + lote1);
        // Exit code 1 because A is missing a sheet, even though every page was stored.
        QCOMPARE(r.codigo, 1);
        QCOMPARE(r.salida, QStringLiteral("Lote 1 (puesto mesa1): 9 páginas leídas de 9 ficheros; 9 hojas "
                                          "guardadas, 0 ya estaban en el registro; 2 solicitudes.\n"));
        // The message names the page after the gap, by its absolute path, with the desk that read
        // it.
        const QString falta = QFileInfo(m_a[V3]).absoluteFilePath() +
                              " (puesto mesa1), página 1: solicitud 11111111H00005A (impresa el 12/03/2024 a las "
                              "10:30:00): falta la hoja V002 (antes de V003)";
        QCOMPARE(r.errores, falta + "\n");

        r = Ejecuta({"registro", "--base", base, "estado"});
        QCOMPARE(r.codigo, 1);
        // B is whole and A is not, so "1 1 0 0"; estado also exits 1 while any application is
        // incomplete.
        QCOMPARE(Cuentas(r.salida), QStringLiteral("1 1 0 0"));
        QVERIFY2(r.salida.contains("  11111111H00005A  impresa el 12/03/2024 a las 10:30:00: tiene P001, V001, V003, R001\n"),
                 qPrintable(r.salida));
        // The state repeats the stored reading's message, indented by four spaces under its
        // application.
        QVERIFY2(r.salida.contains("    " + falta + "\n"), qPrintable(r.salida));

        // The missing page and a reprint of B, from another desk.
        r = Ejecuta({"registro", "--base", base, "--puesto", "mesa2", "leer", m_a[V2], m_b2[0], m_b2[1], m_b2[2]});
        // Exit 1 now comes only from the reprint, since A's V2 fills its gap.
        QCOMPARE(r.codigo, 1);
        // The missing page is no longer missing: only the reprint is said.
        QCOMPARE(r.errores, QStringLiteral("Reimpresión: solicitud 22222222J00005A: impresa el 12/03/2024 a las "
                                           "10:30:00 y el 14/03/2024 a las 09:05:00\n"));
        r = Ejecuta({"registro", "--base", base, "estado"});
        QCOMPARE(r.codigo, 1);
        // A, B and B's reprint are complete, and one reprint is counted: "3 0 1 0".
        QCOMPARE(Cuentas(r.salida), QStringLiteral("3 0 1 0"));
        // 9 sheets from the first batch, plus 1 from A and 3 from the reprint, gives 13 sheets.
        QVERIFY2(r.salida.contains("13 hojas guardadas en 2 lotes de 2 puestos."), qPrintable(r.salida));
        QVERIFY2(r.salida.contains("  22222222J00005A: impresa el 12/03/2024 a las 10:30:00 (completa) y el 14/03/2024 "
                                   "a las 09:05:00 (completa)\n"),
                 qPrintable(r.salida));

        // The first batch again: nothing new.
        r = Ejecuta(registro + QStringList{"leer"} + lote1);
        // A batch that stores nothing still gets its own number, so the third run is "Lote 3" and
        // the state counts 3 batches.
        QVERIFY2(r.salida.startsWith("Lote 3 (puesto mesa1): 9 páginas leídas de 9 ficheros; 0 hojas guardadas, "
                                     "9 ya estaban en el registro"),
                 qPrintable(r.salida));
        r = Ejecuta({"registro", "--base", base, "estado"});
        QVERIFY2(r.salida.contains("13 hojas guardadas en 3 lotes de 2 puestos."), qPrintable(r.salida));

        r = Ejecuta({"registro", "--base", base, "exportar", "--csv"});
        QCOMPARE(r.codigo, 0);
        const QStringList csv = r.salida.split("\r\n", Qt::SkipEmptyParts);
        // A header and one row per complete printing: A, B and B's reprint, which gets a row of
        // its own.
        QCOMPARE(csv.size(), 4);
        QVERIFY(csv[0].startsWith("clave,fecha,hora,optForzoso,txtApellido1,"));
        QVERIFY(csv[0].endsWith(",txtFecPosesion,vacantes,resultas"));
        QVERIFY2(csv[1].startsWith("11111111H00005A,12/03/2024,10:30:00,N,Fernández-Castaño,Ibáñez,"), qPrintable(csv[1]));
        QVERIFY2(csv[1].endsWith(",04001 04002 04003 04004 04005 04006 04007 04008 04009 04010 04011 04012 04013 04014 "
                                 "04015 04016 04017 04018 04019 04020 04021 04022 04023 04024 04025,04501 04502 04503"),
                 qPrintable(csv[1]));
        // Values starting with "=" or "@" get a leading apostrophe in the CSV export only.
        QVERIFY2(csv[2].startsWith("22222222J00005A,12/03/2024,10:30:00,N,'=SUMA(1;2),"), qPrintable(csv[2]));
        QVERIFY2(csv[2].contains(",'@calle,"), qPrintable(csv[2]));
        QVERIFY2(csv[3].startsWith("22222222J00005A,14/03/2024,09:05:00,"), qPrintable(csv[3]));

        r = Ejecuta({"registro", "--base", base, "exportar", "--json"});
        QCOMPARE(r.codigo, 0);
        QJsonParseError error;
        const QJsonArray json = QJsonDocument::fromJson(r.salida.toUtf8(), &error).object().value("solicitudes").toArray();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(json.size(), 3);
        // Three objects each on a line of their own; the other two newlines belong to the document
        // around them.
        QCOMPARE(r.salida.count('\n'), 5); // one object a line
        const QJsonObject b = json[1].toObject();
        // JSON keeps the value exactly as read, with no apostrophe.
        QCOMPARE(b.value("campos").toObject().value("txtApellido1").toString(), QStringLiteral("=SUMA(1;2)"));
        QCOMPARE(b.value("campos").toObject().size(), 38);
        QCOMPARE(b.value("vacantes").toArray().size(), 25);
        QCOMPARE(b.value("vacantes").toArray().at(24).toString(), QStringLiteral("04025"));
        QCOMPARE(json[2].toObject().value("hora").toString(), QStringLiteral("09:05:00"));
    }

    // Two desks store pages of the same applications at the same time: the first stops inside its
    // transaction; the second, started meanwhile, waits for it (PostgreSQL: on the rows the
    // first holds, seen in pg_stat_activity; SQLite: on the file's lock) and then finds those
    // pages stored. Nothing is doubled and nothing is lost.
    void dosPuestosALaVez_data() { Motores(); }
    void dosPuestosALaVez()
    {
        NUEVA_BASE(base);
        QFETCH(QString, motor);
        // One release file per engine, so the SQLite and PostgreSQL rows never release each
        // other's paused process.
        const QString sigue = m_dir.filePath(QStringLiteral("sigue-%1").arg(motor));
        Puesto uno, dos;
        // Desk one stores all of A and B's P, V1 and V2 (8 pages) and pauses inside its
        // transaction until the sigue file exists.
        uno.Arranca(QStringList{"registro", "--base", base, "--puesto", "mesa1", "leer"} + m_a + De(m_b, {P, V1, V2}),
                    QStringLiteral("3:") + sigue);
        QVERIFY(uno.EsperaPausa());
        // Desk two stores all of B and A's P and V1 (7 pages), overlapping five of the pages that
        // desk one holds.
        dos.Arranca(QStringList{"registro", "--base", base, "--puesto", "mesa2", "leer"} + m_b + De(m_a, {P, V1}));
        if (motor == QLatin1String("postgresql")) {
            // Until the second desk waits on a row of the first's.
            DireccionRegistro d;
            QVERIFY(InterpretaDireccionRegistro(base, d));
            int esperando = 0;
            {
                // A separate named connection, so the query does not touch the default connection;
                // removeDatabase comes after the block because the QSqlDatabase must be gone
                // first.
                QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "espera");
                db.setHostName(d.servidor);
                db.setPort(d.puerto);
                db.setDatabaseName(d.base);
                db.setUserName(d.usuario);
                db.setPassword(d.contrasena);
                QVERIFY(db.open());
                // Up to 2400 tries, 100 ms apart (about 240 s), stopping early once desk two waits
                // on a lock or has ended.
                for (int i = 0; i < 2400 && esperando == 0 && dos.proceso->state() != QProcess::NotRunning; ++i) {
                    QSqlQuery q(db);
                    QVERIFY(q.exec("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                                   "AND application_name = 'marbel-admin'"));
                    esperando = q.next() ? q.value(0).toInt() : 0;
                    if (esperando == 0) QThread::msleep(100);
                }
                db.close();
            }
            QSqlDatabase::removeDatabase("espera");
            // Exactly one tool session is waiting on a lock: desk two, behind desk one's rows.
            QCOMPARE(esperando, 1);
        }
        // Creating the file releases desk one; desk two can go on only once desk one commits.
        QFile(sigue).open(QIODevice::WriteOnly);
        const Resultado r1 = uno.Termina();
        const Resultado r2 = dos.Termina();
        QCOMPARE(r1.codigo, 0);
        QCOMPARE(r2.codigo, 0);
        QVERIFY2(r1.salida.contains("; 8 hojas guardadas, 0 ya estaban en el registro; 2 solicitudes."), qPrintable(r1.salida));
        // Of desk two's 7 pages, the 5 stored by desk one are found already there; only B's V3 and
        // R1 are new.
        QVERIFY2(r2.salida.contains("; 2 hojas guardadas, 5 ya estaban en el registro; 2 solicitudes."), qPrintable(r2.salida));
        const Resultado e = Ejecuta({"registro", "--base", base, "estado"});
        QCOMPARE(e.codigo, 0);
        QCOMPARE(Cuentas(e.salida), QStringLiteral("2 0 0 0"));
        // 8 sheets from desk one plus 2 from desk two: nothing doubled or lost.
        QVERIFY2(e.salida.contains("10 hojas guardadas en 2 lotes de 2 puestos."), qPrintable(e.salida));
    }

    // A batch killed half-way through storing leaves nothing of itself; read again, it is whole.
    void loteInterrumpido_data() { Motores(); }
    void loteInterrumpido()
    {
        NUEVA_BASE(base);
        QFETCH(QString, motor);
        // A's first two pages are stored first, in a batch of their own with no --puesto.
        Resultado r = Ejecuta({"registro", "--base", base, "leer", m_a[P], m_a[V1]});
        QCOMPARE(r.codigo, 0);
        // B's five pages plus A's V2, V3 and R1: 8 pages, stored in one transaction.
        const QStringList lote = QStringList{"registro", "--base", base, "--puesto", "mesa3", "leer"} + m_b +
                                 De(m_a, {V2, V3, R1});
        Puesto cortado;
        // The release file is never created, so the process stays paused until it is killed.
        cortado.Arranca(lote, QStringLiteral("4:") + m_dir.filePath(QStringLiteral("nunca-%1").arg(motor)));
        QVERIFY(cortado.EsperaPausa());
        cortado.proceso->kill();
        QVERIFY(cortado.proceso->waitForFinished(60000));
        // Killed inside its transaction; the state below must show none of its pages stored.
        QCOMPARE(cortado.proceso->exitStatus(), QProcess::CrashExit);

        r = Ejecuta({"registro", "--base", base, "estado"});
        QVERIFY2(r.salida.contains("2 hojas guardadas en 1 lote de 1 puesto."), qPrintable(r.salida));
        // Only A's P001 and V001 are stored, and nothing in them shows any sheet missing, so A
        // counts as complete.
        QCOMPARE(Cuentas(r.salida), QStringLiteral("1 0 0 0")); // A's two pages: nothing tells them short
        QVERIFY2(!r.salida.contains("22222222J"), qPrintable(r.salida));

        r = Ejecuta(lote);
        QCOMPARE(r.codigo, 0);
        // Run again, all 8 pages are new, so none of the killed run's rows survived.
        QVERIFY2(r.salida.contains("; 8 hojas guardadas, 0 ya estaban"), qPrintable(r.salida));
        r = Ejecuta({"registro", "--base", base, "estado"});
        QCOMPARE(r.codigo, 0);
        QVERIFY2(r.salida.contains("10 hojas guardadas en 2 lotes de 2 puestos."), qPrintable(r.salida));
        QCOMPARE(Cuentas(r.salida), QStringLiteral("2 0 0 0"));
    }

    // Unreadable pages and files are recorded with their file and page and listed by the state.
    void paginasIlegibles_data() { Motores(); }
    void paginasIlegibles()
    {
        NUEVA_BASE(base);
        const QString vacio = m_dir.filePath("vacio.png");
        QFile(vacio).open(QIODevice::WriteOnly);
        // A clean rendering of A's V2 page, to be blotted so that a barcode is found but cannot be
        // decoded.
        QImage manchada = PaginaEscaneada(TextosSolicitud("11111111H")[V2]);
        {
            // The middle of the symbol blotted out.
            QPainter p(&manchada);
            // Covers the middle of the barcode symbol.
            p.fillRect(QRect(300, 330, 500, 200), Qt::black);
        }
        const QString ilegible = m_dir.filePath("manchada.png");
        QVERIFY(manchada.save(ilegible));
        Resultado r = Ejecuta({"registro", "--base", base, "--puesto", "mesa1", "leer", m_a[P], ilegible, vacio});
        // The blotted page and the empty file make the batch exit 1; only A's first page is read.
        QCOMPARE(r.codigo, 1);
        r = Ejecuta({"registro", "--base", base, "estado"});
        QCOMPARE(r.codigo, 1);
        // One complete application from A's first page, and two problem pages: the blotted page
        // and the empty file.
        QCOMPARE(Cuentas(r.salida), QStringLiteral("1 0 0 2"));
        // A page that cannot be read is listed with its file, page, desk and batch.
        QVERIFY2(r.salida.contains("  " + QFileInfo(ilegible).absoluteFilePath() +
                                   ", página 1 (puesto mesa1, lote 1): hay un código de barras que no se ha podido leer"),
                 qPrintable(r.salida));
        // A problem with the whole file is listed without a page number.
        QVERIFY2(r.salida.contains("  " + QFileInfo(vacio).absoluteFilePath() +
                                   " (puesto mesa1, lote 1): el fichero está vacío"),
                 qPrintable(r.salida));
    }

    // The password of a PostgreSQL register appears in no output, whatever happens.
    void contrasenaNuncaEscrita()
    {
        if (!m_servidor) QSKIP(qPrintable(QStringLiteral("PostgreSQL: ") + m_sinServidor));
        QString error;
        const QString base = m_servidor->NuevaBase(&error);
        QVERIFY2(!base.isEmpty(), qPrintable(error));
        DireccionRegistro d;
        QVERIFY(InterpretaDireccionRegistro(base, d));
        // A URL to the same database with a different password, to make the server refuse the
        // connection.
        const QString mala = m_servidor->Url(d.base, QStringLiteral("Otra-clave-9911"));
        QList<Resultado> resultados;
        // Five runs: a store, a state, a refused login, a URL with an extra option, and the
        // password given as an option name.
        resultados << Ejecuta({"registro", "--base", base, "leer", m_a[P]});
        resultados << Ejecuta({"registro", "--base", base, "estado"});
        resultados << Ejecuta({"registro", "--base", mala, "estado"});
        resultados << Ejecuta({"registro", "--base", base + "&opcion=1", "estado"});
        resultados << Ejecuta({"registro", "--base", base, "--" + ServidorPostgres::kContrasena, "estado"});
        QCOMPARE(resultados[0].codigo, 0);
        QCOMPARE(resultados[1].codigo, 0);
        // The state's first line shows the register's URL with the user and database but no
        // password.
        QVERIFY2(resultados[1].salida.startsWith("Registro: postgresql://marbel@/" + d.base + "?host="),
                 qPrintable(resultados[1].salida));
        QCOMPARE(resultados[2].codigo, 1);
        // The server's own message is passed on, without the password that was refused.
        QVERIFY2(resultados[2].errores.contains("password authentication failed"), qPrintable(resultados[2].errores));
        // The malformed URL and the unknown option are usage errors, exit 2.
        QCOMPARE(resultados[3].codigo, 2);
        QCOMPARE(resultados[4].codigo, 2);
        // Neither password appears in any output of any of the five runs.
        for (const Resultado& r : resultados)
            for (const QString& clave : {ServidorPostgres::kContrasena, QStringLiteral("Otra-clave-9911")}) {
                QVERIFY2(!r.salida.contains(clave), qPrintable(r.salida));
                QVERIFY2(!r.errores.contains(clave), qPrintable(r.errores));
            }
        // Through the environment as well.
        QProcess p;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        // The wrong URL given only through the register's environment variable, with no --base.
        entorno.insert(kVariableRegistro, mala);
        p.setProcessEnvironment(entorno);
        p.start(MARBEL_ADMIN, {"registro", "estado"});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 1);
        const QByteArray todo = p.readAllStandardOutput() + p.readAllStandardError();
        QVERIFY2(!todo.contains("Otra-clave-9911"), todo.constData());
        QVERIFY2(todo.contains("password authentication failed"), todo.constData());
    }

    // Without --base or MARBEL_REGISTRO: registro.sqlite in the data folder, readable by its owner only.
    void registroPorOmision()
    {
        QTemporaryDir carpeta;
        QProcess p;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        // Removing the variable makes the tool fall back to the default file inside the --carpeta
        // folder.
        entorno.remove(kVariableRegistro);
        p.setProcessEnvironment(entorno);
        p.start(MARBEL_ADMIN, {"--carpeta", carpeta.path(), "registro", "estado"});
        QVERIFY(p.waitForFinished(120000));
        QCOMPARE(p.exitCode(), 0);
        const QString fichero = carpeta.filePath("registro.sqlite");
        // The first line of estado names the file it opened.
        QVERIFY2(p.readAllStandardOutput().startsWith(("Registro: " + fichero + "\n").toUtf8()), qPrintable(fichero));
        const QFileDevice::Permissions permisos = QFile::permissions(fichero);
        QVERIFY(permisos.testFlag(QFileDevice::ReadOwner) && permisos.testFlag(QFileDevice::WriteOwner));
        // The default file must be readable and writable by its owner and have no group or other
        // permissions.
        QCOMPARE(permisos & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }

    void uso_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("codigo");
        QTest::addColumn<QString>("texto");
        // A path whose folder does not exist: the arguments are well formed, so this fails with 1
        // rather than the usage code 2.
        const QString base = QDir::tempPath() + "/no-existe-carpeta/r.sqlite";
        QTest::newRow("sin orden") << QStringList{"registro"} << 2 << "Falta la orden: leer, estado o exportar.";
        QTest::newRow("orden desconocida") << QStringList{"registro", "borrar"} << 2 << "Orden desconocida: borrar";
        QTest::newRow("leer sin ficheros") << QStringList{"registro", "leer"} << 2 << "Faltan los ficheros que leer.";
        QTest::newRow("exportar sin formato") << QStringList{"registro", "exportar"} << 2 << "necesita --csv o --json";
        QTest::newRow("exportar con los dos") << QStringList{"registro", "exportar", "--csv", "--json"} << 2
                                              << "necesita --csv o --json";
        QTest::newRow("estado con más") << QStringList{"registro", "estado", "x"} << 2 << "«estado» no lleva más";
        QTest::newRow("hilos") << QStringList{"registro", "leer", "--hilos", "0", "a.png"} << 2 << "--hilos necesita";
        QTest::newRow("base sin valor") << QStringList{"registro", "estado", "--base"} << 2 << "Falta la dirección";
        QTest::newRow("otro motor") << QStringList{"registro", "--base", "mysql://u:p@h/r", "estado"} << 2
                                    << "el registro se guarda en un fichero SQLite o en PostgreSQL";
        QTest::newRow("carpeta que no existe") << QStringList{"registro", "--base", base, "estado"} << 1
                                               << "no existe su carpeta";
        // An unknown order prints the usage lines on standard error.
        QTest::newRow("uso") << QStringList{"registro", "x"} << 2
                             << "marbel-admin [--carpeta DIR] registro [--base URL] exportar --csv|--json";
        QTest::newRow("ayuda") << QStringList{"registro", "--help"} << 0 << "lleva delante un apóstrofo";
        QTest::newRow("ayuda, dónde") << QStringList{"registro", "--help"} << 0 << "la variable de entorno MARBEL_REGISTRO";
        QTest::newRow("en la ayuda general") << QStringList{"--help"} << 0
                                             << "marbel-admin [--carpeta DIR] registro [--base URL] estado";
    }
    void uso()
    {
        QFETCH(QStringList, argumentos);
        QFETCH(int, codigo);
        QFETCH(QString, texto);
        const Resultado r = Ejecuta(argumentos);
        QCOMPARE(r.codigo, codigo);
        // Text is looked for on standard output when the expected exit code is 0 (help), and on
        // standard error otherwise.
        QVERIFY2((codigo == 0 ? r.salida : r.errores).contains(texto), qPrintable(r.salida + r.errores));
    }
};

MARBEL_TEST_MAIN(TestComandosRegistro)
#include "TestComandosRegistro.moc"
