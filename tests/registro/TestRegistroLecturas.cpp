// The register of received applications against its real engines: a SQLite file, and a PostgreSQL
// server started for the test (skipped, with the reason, where that cannot run). Each behaviour is
// one test with a row per engine: the schema made and kept, batches stored whole and once, pages
// of one application arriving in several batches, reprints, a page differing from the stored one,
// problems kept with their page, values that look like SQL; and the names of registers.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "DireccionRegistro.h"
#include "RegistroLecturas.h"
#include "RegistroPrueba.h"
#include "ServidorPostgres.h"
#include "TestMain.h"

using namespace marbel;
using namespace marbel::pruebas;

namespace {

// The batch as read on pages 1, 2... of `fichero`.
LectorSolicitudes Lote(const QList<QByteArray>& textos, const QString& fichero = QStringLiteral("lote.pdf"))
{
    LectorSolicitudes lector;
    for (qsizetype i = 0; i < textos.size(); ++i)
        lector.AgregaCodigo({fichero, int(i + 1)}, textos[i]);
    return lector;
}

QStringList Claves(const QList<SolicitudLeida>& solicitudes)
{
    QStringList c;
    for (const SolicitudLeida& s : solicitudes)
        c << s.clave.trimmed() + QLatin1Char(' ') + s.hora;
    return c;
}

enum
{
    P,
    V1,
    V2,
    V3,
    R1
};

} // namespace

class TestRegistroLecturas : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ServidorPostgres> m_servidor;
    QString m_sinServidor; // why PostgreSQL cannot run here
    int m_ficheros = 0;

    // A new empty register of the row's engine; skips the row when PostgreSQL cannot run.
    bool NuevoRegistro(DireccionRegistro& d)
    {
        QFETCH(QString, motor);
        if (motor == QLatin1String("sqlite")) {
            d = DireccionRegistro();
            d.fichero = m_dir.filePath(QStringLiteral("registro%1.sqlite").arg(++m_ficheros));
            return true;
        }
        if (!m_servidor) return false;
        QString error;
        const QString url = m_servidor->NuevaBase(&error);
        if (url.isEmpty()) qWarning("%s", qPrintable(error));
        return !url.isEmpty() && InterpretaDireccionRegistro(url, d);
    }

#define NUEVO_REGISTRO(d)                                                                                    \
    DireccionRegistro d;                                                                                     \
    if (QString(QTest::currentDataTag()) == QLatin1String("postgresql") && !m_servidor)                      \
        QSKIP(qPrintable(QStringLiteral("PostgreSQL: ") + m_sinServidor));                                   \
    QVERIFY(NuevoRegistro(d))

    static void Motores()
    {
        QTest::addColumn<QString>("motor");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_servidor = std::make_unique<ServidorPostgres>();
        if (!m_servidor->Arranca(m_sinServidor)) {
            qInfo("PostgreSQL no se prueba: %s", qPrintable(m_sinServidor));
            m_servidor.reset();
        }
    }
    void cleanupTestCase() { m_servidor.reset(); }

    // The schema is made by the program, kept between openings, and a register made by a newer
    // program is refused untouched.
    void esquema_data() { Motores(); }
    void esquema()
    {
        NUEVO_REGISTRO(d);
        {
            RegistroLecturas r;
            QString error;
            QVERIFY2(r.Abre(d, &error), qPrintable(error));
            QCOMPARE(r.VersionEsquema(), RegistroLecturas::kVersionEsquema);
            ResumenLote resumen;
            QVERIFY2(r.GuardaLote(Lote(TextosSolicitud("11111111H")), {"mesa1", 1, 5}, resumen, &error),
                     qPrintable(error));
        }
        // Opened again (as another desk would): the same schema and the pages still there.
        RegistroLecturas r;
        QString error;
        QVERIFY2(r.Abre(d, &error), qPrintable(error));
        EstadoRegistro e;
        QVERIFY2(r.LeeEstado(e, &error), qPrintable(error));
        QCOMPARE(e.hojas, 5);
        QCOMPARE(e.completas.size(), 1);

        // A newer program's register.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(d.motor == DireccionRegistro::Motor::SQLite ? "QSQLITE" : "QPSQL",
                                                        "prueba-esquema");
            db.setDatabaseName(d.motor == DireccionRegistro::Motor::SQLite ? d.fichero : d.base);
            db.setHostName(d.servidor);
            db.setPort(d.puerto);
            db.setUserName(d.usuario);
            db.setPassword(d.contrasena);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("UPDATE registro_esquema SET version = 99"));
            db.close();
        }
        QSqlDatabase::removeDatabase("prueba-esquema");
        RegistroLecturas nueva;
        QVERIFY(!nueva.Abre(d, &error));
        QVERIFY2(error.contains(QStringLiteral("una versión más nueva del programa (esquema 99")), qPrintable(error));
    }

    // A whole batch stored, then the same batch again: nothing doubled, the pages recognised.
    void loteDosVeces_data() { Motores(); }
    void loteDosVeces()
    {
        NUEVO_REGISTRO(d);
        RegistroLecturas r;
        QString error;
        QVERIFY2(r.Abre(d, &error), qPrintable(error));
        const QList<QByteArray> a = TextosSolicitud("11111111H");
        const QList<QByteArray> b = TextosSolicitud("22222222J");
        const LectorSolicitudes lote = Lote(a + b);
        ResumenLote primero, segundo;
        QVERIFY2(r.GuardaLote(lote, {"mesa1", 1, 10}, primero, &error), qPrintable(error));
        QCOMPARE(primero.hojasNuevas, 10);
        QCOMPARE(primero.hojasYaGuardadas, 0);
        QVERIFY2(r.GuardaLote(lote, {"mesa2", 1, 10}, segundo, &error), qPrintable(error));
        QCOMPARE(segundo.hojasNuevas, 0);
        QCOMPARE(segundo.hojasYaGuardadas, 10);
        QCOMPARE(segundo.lote, primero.lote + 1);
        QVERIFY(segundo.conflictos.isEmpty());
        QVERIFY(segundo.reimpresiones.isEmpty());

        EstadoRegistro e;
        QVERIFY2(r.LeeEstado(e, &error), qPrintable(error));
        QCOMPARE(e.hojas, 10);
        QCOMPARE(e.lotes, 2);
        QCOMPARE(e.puestos, 2);
        QCOMPARE(Claves(e.completas), QStringList({"11111111H00005A 10:30:00", "22222222J00005A 10:30:00"}));
        QVERIFY(e.incompletas.isEmpty());
        QVERIFY(e.problemas.isEmpty());
        // As the reader gives it: the fields by name, the choices in order, where each page came from.
        const SolicitudLeida& s = e.completas[0];
        QCOMPARE(s.campos.size(), 38);
        QCOMPARE(s.campos[1], QStringLiteral("Fernández-Castaño"));
        QCOMPARE(s.campos[9], QStringLiteral("Múller"));
        QCOMPARE(s.vacantes.size(), 25);
        QCOMPARE(s.vacantes.last().codigo, QStringLiteral("04025"));
        QCOMPARE(s.vacantes.last().hoja, QStringLiteral("V003"));
        QCOMPARE(s.resultas.size(), 3);
        QCOMPARE(s.hojas[0].origen.Texto(),
                 QFileInfo(QStringLiteral("lote.pdf")).absoluteFilePath() + QStringLiteral(" (puesto mesa1), página 1"));
    }

    // One application's pages in three batches: missing a page until the last one brings it; a
    // batch's own gaps are recorded with the page that shows them.
    void paginasEnVariosLotes_data() { Motores(); }
    void paginasEnVariosLotes()
    {
        NUEVO_REGISTRO(d);
        RegistroLecturas r;
        QString error;
        QVERIFY2(r.Abre(d, &error), qPrintable(error));
        const QList<QByteArray> a = TextosSolicitud("11111111H");
        ResumenLote resumen;
        QVERIFY(r.GuardaLote(Lote({a[P], a[V1], a[V3]}, "uno.pdf"), {"mesa1", 1, 3}, resumen, &error));
        EstadoRegistro e;
        QVERIFY(r.LeeEstado(e, &error));
        QCOMPARE(e.completas.size(), 0);
        QCOMPARE(e.incompletas.size(), 1);
        QCOMPARE(e.incompletas[0].problemas.size(), 1);
        QVERIFY2(e.incompletas[0].problemas[0].endsWith(QStringLiteral("falta la hoja V002 (antes de V003)")),
                 qPrintable(e.incompletas[0].problemas[0]));
        QVERIFY2(e.incompletas[0].problemas[0].contains(QStringLiteral("uno.pdf (puesto mesa1), página 3")),
                 qPrintable(e.incompletas[0].problemas[0]));

        QVERIFY(r.GuardaLote(Lote({a[R1]}, "dos.pdf"), {"mesa2", 1, 1}, resumen, &error));
        QVERIFY(r.GuardaLote(Lote({a[V2]}, "tres.pdf"), {"mesa1", 1, 1}, resumen, &error));
        QCOMPARE(resumen.hojasNuevas, 1);
        QVERIFY(r.LeeEstado(e, &error));
        QCOMPARE(e.incompletas.size(), 0);
        QCOMPARE(e.completas.size(), 1);
        QCOMPARE(e.completas[0].vacantes.size(), 25);
        QCOMPARE(e.completas[0].hojas[2].origen.Texto(),
                 QFileInfo("tres.pdf").absoluteFilePath() + QStringLiteral(" (puesto mesa1), página 1"));
        // The first batch's gap was recorded with its page, but is no reading problem.
        QVERIFY(e.problemas.isEmpty());
    }

    // The same key printed at another moment is kept apart and reported as a reprint, by the
    // batch that brings it and by the state.
    void reimpresion_data() { Motores(); }
    void reimpresion()
    {
        NUEVO_REGISTRO(d);
        RegistroLecturas r;
        QString error;
        QVERIFY2(r.Abre(d, &error), qPrintable(error));
        const QDateTime despues(QDate(2024, 3, 14), QTime(9, 5, 0));
        ResumenLote resumen;
        QVERIFY(r.GuardaLote(Lote(TextosSolicitud("11111111H")), {"mesa1", 1, 5}, resumen, &error));
        QVERIFY(resumen.reimpresiones.isEmpty());
        const QList<QByteArray> otra = TextosSolicitud("11111111H", despues, 5);
        QVERIFY(r.GuardaLote(Lote({otra[0], otra[1]}), {"mesa1", 1, 2}, resumen, &error));
        QCOMPARE(resumen.hojasNuevas, 2);
        QCOMPARE(resumen.reimpresiones,
                 QStringList{"11111111H00005A: impresa el 12/03/2024 a las 10:30:00 y el 14/03/2024 a las 09:05:00"});
        EstadoRegistro e;
        QVERIFY(r.LeeEstado(e, &error));
        QCOMPARE(Claves(e.completas), QStringList({"11111111H00005A 10:30:00", "11111111H00005A 09:05:00"}));
        QCOMPARE(e.reimpresiones, QStringList{"11111111H00005A: impresa el 12/03/2024 a las 10:30:00 (completa) y el "
                                              "14/03/2024 a las 09:05:00 (completa)"});
    }

    // A page whose text differs from the stored page of the same application, time and number is
    // kept out and recorded; a page that is no application's, or an unreadable one, is recorded
    // with its file and page and nothing of it stored.
    void problemasConSuPagina_data() { Motores(); }
    void problemasConSuPagina()
    {
        NUEVO_REGISTRO(d);
        RegistroLecturas r;
        QString error;
        QVERIFY2(r.Abre(d, &error), qPrintable(error));
        const QList<QByteArray> a = TextosSolicitud("11111111H");
        ResumenLote resumen;
        QVERIFY(r.GuardaLote(Lote(a), {"mesa1", 1, 5}, resumen, &error));

        QByteArray distinta = a[V2];
        distinta.replace("0014", "0099"); // another order on V002
        LectorSolicitudes lector =
            Lote({distinta, QByteArray("U12345678Z00005A12/03/202410:30:00P001roto"), a[R1]}, "malo.pdf");
        lector.AgregaProblema({"malo.pdf", 4}, "hay un código de barras que no se ha podido leer");
        QVERIFY2(r.GuardaLote(lector, {"mesa2", 1, 4}, resumen, &error), qPrintable(error));
        QCOMPARE(resumen.hojasNuevas, 0);
        QCOMPARE(resumen.hojasYaGuardadas, 1);
        QCOMPARE(resumen.conflictos.size(), 1);
        QVERIFY2(resumen.conflictos[0].startsWith(QStringLiteral("malo.pdf, página 1: solicitud 11111111H00005A")),
                 qPrintable(resumen.conflictos[0]));
        QVERIFY2(resumen.conflictos[0].contains(QStringLiteral("la hoja V002 no es la que ya está en el registro")),
                 qPrintable(resumen.conflictos[0]));

        EstadoRegistro e;
        QVERIFY(r.LeeEstado(e, &error));
        QCOMPARE(e.hojas, 5);
        QCOMPARE(e.completas.size(), 1);
        // The stored V002 is the first one read.
        QCOMPARE(e.completas[0].vacantes[13].orden, 14);
        QStringList problemas;
        for (const ProblemaRegistrado& p : e.problemas) {
            QCOMPARE(p.puesto, QStringLiteral("mesa2"));
            QCOMPARE(p.lote, resumen.lote);
            QVERIFY(!p.cuando.isEmpty());
            problemas << QStringLiteral("%1:%2").arg(QFileInfo(p.origen.fichero).fileName()).arg(p.origen.pagina);
        }
        problemas.sort();
        QCOMPARE(problemas, QStringList({"malo.pdf:1", "malo.pdf:2", "malo.pdf:4"}));
    }

    // Texts from outside are values, never SQL.
    void valoresQueParecenSql_data() { Motores(); }
    void valoresQueParecenSql()
    {
        NUEVO_REGISTRO(d);
        RegistroLecturas r;
        QString error;
        QVERIFY2(r.Abre(d, &error), qPrintable(error));
        RegistroSolicitud registro = RegistroLectura("11111111H");
        registro.Control("txtApellido1")->texto = QStringLiteral("O'Brien'); DROP TABLE registro_hojas; --");
        registro.Control("txtNombre")->texto = QStringLiteral("\\'; SELECT 1; $$ $1 ?");
        ResumenLote resumen;
        QVERIFY2(r.GuardaLote(Lote(TextosSolicitud("11111111H", kMomentoLectura, 25, registro),
                                   QStringLiteral("a'b\\\"; DROP TABLE x.pdf")),
                              {"mesa'); --", 1, 5}, resumen, &error),
                 qPrintable(error));
        EstadoRegistro e;
        QVERIFY2(r.LeeEstado(e, &error), qPrintable(error));
        QCOMPARE(e.completas.size(), 1);
        QCOMPARE(e.completas[0].campos[1], QStringLiteral("O'Brien'); DROP TABLE registro_hojas; --"));
        QCOMPARE(e.completas[0].campos[3], QStringLiteral("\\'; SELECT 1; $$ $1  "));
        QVERIFY(e.completas[0].hojas[0].origen.fichero.endsWith(QStringLiteral("a'b\\\"; DROP TABLE x.pdf (puesto mesa'); --)")));
    }

    // Names of registers: what each part is, what is refused, and the password never shown.
    void direcciones_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valida");
        QTest::addColumn<QString>("resultado"); // the parts, or the error's start
        QTest::addColumn<QString>("visible");   // Texto()
        QTest::newRow("ruta") << "/srv/registro.sqlite" << true << "sqlite /srv/registro.sqlite"
                              << "/srv/registro.sqlite";
        QTest::newRow("ruta relativa") << "datos/r.db" << true << "sqlite datos/r.db" << "datos/r.db";
        QTest::newRow("sqlite:") << "sqlite:///srv/r.sqlite" << true << "sqlite /srv/r.sqlite" << "/srv/r.sqlite";
        QTest::newRow("servidor")
            << "postgresql://oficina:s3cr%40to@db.junta.es:5433/registro?sslmode=require" << true
            << "pg oficina s3cr@to db.junta.es 5433 registro sslmode=require"
            << "postgresql://oficina@db.junta.es:5433/registro";
        QTest::newRow("postgres:, sin usuario") << "postgres://127.0.0.1/registro" << true
                                                << "pg   127.0.0.1 -1 registro " << "postgresql://127.0.0.1/registro";
        QTest::newRow("socket") << "postgresql://marbel:clave@/registro?host=/run/postgresql&port=5433" << true
                                << "pg marbel clave /run/postgresql 5433 registro "
                                << "postgresql://marbel@/registro?host=/run/postgresql&port=5433";
        QTest::newRow("IPv6") << "postgresql://u@[::1]:5432/r" << true << "pg u  ::1 5432 r "
                              << "postgresql://u@[::1]:5432/r";
        QTest::newRow("sin base") << "postgresql://u:clave@servidor" << false << "falta el nombre de la base" << "";
        QTest::newRow("puerto") << "postgresql://u:clave@servidor:99999/r" << false << "el puerto" << "";
        QTest::newRow("opción rara") << "postgresql://u:clave@s/r?options=-c%20x" << false
                                     << "opción de PostgreSQL desconocida" << "";
        QTest::newRow("opción con blanco") << "postgresql://u:clave@s/r?sslmode=require%20password=x" << false
                                           << "el valor de «sslmode»" << "";
        QTest::newRow("otro motor") << "mysql://u:clave@s/r" << false << "el registro se guarda en" << "";
        QTest::newRow("vacía") << "  " << false << "la dirección del registro está vacía" << "";
    }
    void direcciones()
    {
        QFETCH(QString, texto);
        QFETCH(bool, valida);
        QFETCH(QString, resultado);
        QFETCH(QString, visible);
        DireccionRegistro d;
        QString error;
        QCOMPARE(InterpretaDireccionRegistro(texto, d, &error), valida);
        if (!valida) {
            QVERIFY2(error.startsWith(resultado), qPrintable(error));
            QVERIFY2(!error.contains(QStringLiteral("clave")), qPrintable(error));
            return;
        }
        const QString partes =
            d.motor == DireccionRegistro::Motor::SQLite
                ? QStringLiteral("sqlite ") + d.fichero
                : QStringLiteral("pg %1 %2 %3 %4 %5 %6")
                      .arg(d.usuario, d.contrasena, d.servidor)
                      .arg(d.puerto)
                      .arg(d.base, d.opciones.replace(';', ' '));
        QCOMPARE(partes, resultado);
        QCOMPARE(d.Texto(), visible);
        if (!d.contrasena.isEmpty()) QVERIFY(!d.Texto().contains(d.contrasena));
    }

    // Which register a run uses: --base, else MARBEL_REGISTRO, else the file in the data folder.
    void direccionDeLaEjecucion()
    {
        DireccionRegistro d;
        qunsetenv(kVariableRegistro);
        QVERIFY(DireccionRegistroDe(QString(), "/datos", d));
        QCOMPARE(d.fichero, QStringLiteral("/datos/registro.sqlite"));
        qputenv(kVariableRegistro, "postgresql://u:clave@s/entorno");
        QVERIFY(DireccionRegistroDe(QString(), "/datos", d));
        QCOMPARE(d.base, QStringLiteral("entorno"));
        QVERIFY(DireccionRegistroDe("/otro.sqlite", "/datos", d));
        QCOMPARE(d.fichero, QStringLiteral("/otro.sqlite"));
        qputenv(kVariableRegistro, "postgresql://u:clave@s");
        QString error;
        QVERIFY(!DireccionRegistroDe(QString(), "/datos", d, &error));
        QVERIFY2(error.startsWith(QStringLiteral("MARBEL_REGISTRO: falta el nombre de la base")), qPrintable(error));
        QVERIFY(!error.contains(QStringLiteral("clave")));
        qunsetenv(kVariableRegistro);
    }
};

MARBEL_TEST_MAIN(TestRegistroLecturas)
#include "TestRegistroLecturas.moc"
