/*
 * Keeps the register of barcode pages read from scanned applications, in SQLite or PostgreSQL,
 * through a Qt SQL connection whose name belongs to one RegistroLecturas. Abre configures and
 * opens that connection, then brings the schema up to the version this code knows inside one
 * locked transaction. GuardaLote stores a reader's whole pages, with their fields, places and
 * problems, as one batch in one transaction. It retries on passing lock failures and then lists
 * the keys printed more than once. LeeSolicitudes and LeeEstado rebuild applications from the
 * stored barcode bytes with the reader's own rules.
 */
#include "RegistroLecturas.h"

#include <QAtomicInt>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <tuple>

#include "HojaCodigoBarras.h"

namespace marbel {
namespace {

// Each instance takes the next number for its connection name. Qt keeps connections by name in one
// registry for the whole process, so two registers open at once need different names.
QAtomicInt g_conexiones;

// The schema, one list of statements per version; the few words that differ between the engines
// are written %ID% (a growing key) and %BYTES% (the barcode's bytes as printed).
const QList<QList<const char*>>& PasosEsquema()
{
    // Version v runs the statements at index v-1, in order, with referenced tables first. A new
    // version appends a list and raises kVersionEsquema. Registers already at a version never run
    // its list again, so editing a published list changes only new registers. The UNIQUE keys of
    // registro_hojas and registro_problemas are what the ON CONFLICT clauses in GuardaLote rely
    // on.
    static const QList<QList<const char*>> pasos = {
        // Version 1.
        {
            "CREATE TABLE registro_lotes ("
            " id %ID%,"
            " puesto TEXT NOT NULL,"
            " guardado TEXT NOT NULL,"
            " ficheros INTEGER NOT NULL,"
            " paginas INTEGER NOT NULL,"
            " hojas_nuevas INTEGER NOT NULL DEFAULT 0,"
            " hojas_ya_guardadas INTEGER NOT NULL DEFAULT 0,"
            " problemas INTEGER NOT NULL DEFAULT 0)",
            "CREATE TABLE registro_hojas ("
            " id %ID%,"
            " lote BIGINT NOT NULL REFERENCES registro_lotes (id),"
            " clave TEXT NOT NULL,"
            " fecha TEXT NOT NULL,"
            " hora TEXT NOT NULL,"
            " tipo TEXT NOT NULL CHECK (tipo IN ('P', 'V', 'R')),"
            " numero INTEGER NOT NULL,"
            " texto %BYTES% NOT NULL,"
            " fichero TEXT NOT NULL,"
            " pagina INTEGER NOT NULL,"
            " puesto TEXT NOT NULL,"
            " leida TEXT NOT NULL,"
            " UNIQUE (clave, fecha, hora, tipo, numero))",
            "CREATE INDEX registro_hojas_lote ON registro_hojas (lote)",
            "CREATE TABLE registro_campos ("
            " hoja BIGINT NOT NULL REFERENCES registro_hojas (id),"
            " numero INTEGER NOT NULL,"
            " nombre TEXT NOT NULL,"
            " valor TEXT NOT NULL,"
            " PRIMARY KEY (hoja, numero))",
            "CREATE TABLE registro_plazas ("
            " hoja BIGINT NOT NULL REFERENCES registro_hojas (id),"
            " orden INTEGER NOT NULL,"
            " codigo TEXT NOT NULL,"
            " PRIMARY KEY (hoja, orden))",
            "CREATE TABLE registro_problemas ("
            " id %ID%,"
            " lote BIGINT NOT NULL REFERENCES registro_lotes (id),"
            " clase TEXT NOT NULL CHECK (clase IN ('lectura', 'conflicto', 'solicitud')),"
            " fichero TEXT NOT NULL,"
            " pagina INTEGER NOT NULL,"
            " puesto TEXT NOT NULL,"
            " texto TEXT NOT NULL,"
            " cuando TEXT NOT NULL,"
            " UNIQUE (puesto, fichero, pagina, clase, texto))",
        },
    };
    return pasos;
}

// Qt binds a null text as NULL; every text column is NOT NULL, and an empty field is a text.
QString Texto(const QString& t)
{
    return t.isNull() ? QStringLiteral("") : t;
}

QString Ahora()
{
    // The time is UTC in ISO 8601 with milliseconds and a fixed width, so stored moments sort as
    // text in time order whatever the desk's time zone.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// The printing moment as it sorts: the barcode writes the date day first.
QString Instante(const QString& fecha, const QString& hora)
{
    // The year comes from characters 6–9, the month from 3–4 and the day from 0–1, so "DD/MM/AAAA"
    // becomes "AAAAMMDD" followed by the time. This assumes a two-digit day and month with
    // one-character separators.
    return fecha.mid(6, 4) + fecha.mid(3, 2) + fecha.left(2) + hora;
}

QString Momento(const QString& fecha, const QString& hora)
{
    return QStringLiteral("impresa el %1 a las %2").arg(fecha, hora);
}

QString LetraTipo(HojaCodigoBarras::Tipo tipo)
{
    // These letters are the ones the CHECK on registro_hojas.tipo allows.
    switch (tipo) {
    case HojaCodigoBarras::Tipo::Primera:
        return QStringLiteral("P");
    case HojaCodigoBarras::Tipo::Vacantes:
        return QStringLiteral("V");
    case HojaCodigoBarras::Tipo::Resultas:
        return QStringLiteral("R");
    }
    return {};
}

// Failures that end by trying again: a deadlock or a serialisation failure (PostgreSQL), a busy
// or locked file (SQLite) past its wait.
bool EsPasajero(const QSqlError& e)
{
    // nativeErrorCode is the SQLSTATE on PostgreSQL, and SQLite's numeric result code written as
    // text.
    const QString codigo = e.nativeErrorCode();
    return codigo == QLatin1String("40P01") || codigo == QLatin1String("40001") ||
           codigo == QLatin1String("5") || codigo == QLatin1String("6");
}

} // namespace

// fetchAndAddRelaxed returns the value before adding, so the first instance is
// "marbel-registro-0"; no number is used twice within the process.
RegistroLecturas::RegistroLecturas()
    : m_conexion(QStringLiteral("marbel-registro-%1").arg(g_conexiones.fetchAndAddRelaxed(1)))
{
}

RegistroLecturas::~RegistroLecturas()
{
    {
        // The handle lives in its own block so that it is gone before removeDatabase runs. Passing
        // false keeps database() from opening the connection.
        QSqlDatabase db = QSqlDatabase::database(m_conexion, false);
        if (db.isValid()) db.close();
    }
    // contains covers the case where Abre never added this name.
    if (QSqlDatabase::contains(m_conexion)) QSqlDatabase::removeDatabase(m_conexion);
}

bool RegistroLecturas::Falla(const QString& que, const QSqlError& fallo, QString* error) const
{
    // Falla always returns false, so callers can end with return Falla(...); with no error to
    // fill, nothing is built.
    if (!error) return false;
    QString texto = fallo.text().trimmed();
    // The drivers do not repeat a password; should one ever, it goes no further.
    if (!m_direccion.contrasena.isEmpty()) texto.replace(m_direccion.contrasena, QStringLiteral("****"));
    *error = QStringLiteral("Registro %1: %2").arg(m_direccion.Texto(), que);
    // The driver's text follows in brackets only when it has any. The register is named through
    // Texto, which carries no password.
    if (!texto.isEmpty()) *error += QStringLiteral(" (%1)").arg(texto);
    return false;
}

bool RegistroLecturas::Abre(const DireccionRegistro& direccion, QString* error)
{
    // The address is kept for later messages, and m_version is cleared so that a failed Abre keeps
    // no version from an earlier one.
    m_direccion = direccion;
    m_version = 0;
    const bool postgres = direccion.motor == DireccionRegistro::Motor::PostgreSQL;
    const QString driver = postgres ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    // Checking first gives a message that names the missing package, instead of a generic failure
    // on open.
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        if (error)
            *error = QStringLiteral("Registro %1: falta el controlador de Qt para %2 (paquete %3)")
                         .arg(direccion.Texto(), postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"),
                              postgres ? QStringLiteral("libqt6sql6-psql") : QStringLiteral("libqt6sql6-sqlite"));
        return false;
    }
    // Calling Abre again drops the previous connection of this name before adding a new one.
    if (QSqlDatabase::contains(m_conexion)) QSqlDatabase::removeDatabase(m_conexion);
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_conexion);
    if (postgres) {
        if (!direccion.servidor.isEmpty()) db.setHostName(direccion.servidor);
        if (direccion.puerto > 0) db.setPort(direccion.puerto);
        db.setDatabaseName(direccion.base);
        if (!direccion.usuario.isEmpty()) db.setUserName(direccion.usuario);
        if (!direccion.contrasena.isEmpty()) db.setPassword(direccion.contrasena);
        // application_name is set only when the address gives no options; any given options
        // replace it. connect_timeout=15 is added unless the address sets one, so
        // "sslmode=require" becomes "sslmode=require;connect_timeout=15".
        QStringList opciones{QStringLiteral("application_name=marbel-admin")};
        if (!direccion.opciones.isEmpty()) opciones = direccion.opciones.split(QLatin1Char(';'));
        if (!direccion.opciones.contains(QLatin1String("connect_timeout")))
            opciones << QStringLiteral("connect_timeout=15");
        db.setConnectOptions(opciones.join(QLatin1Char(';')));
    } else {
        const QFileInfo fichero(direccion.fichero);
        // A folder or other non-file at the path is refused before the driver tries to open it.
        if (fichero.exists() && !fichero.isFile()) {
            if (error) *error = QStringLiteral("Registro %1: no es un fichero").arg(direccion.Texto());
            return false;
        }
        if (!fichero.dir().exists()) {
            if (error) *error = QStringLiteral("Registro %1: no existe su carpeta").arg(direccion.Texto());
            return false;
        }
        // The empty file is made here, so it has these permissions before SQLite writes to it.
        // NewOnly fails rather than truncate a file that appeared in the meantime.
        if (!fichero.exists()) {
            // Names, addresses and identity numbers: readable by its owner only.
            QFile nuevo(direccion.fichero);
            if (!nuevo.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
                !nuevo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
                // If creating failed but the file now exists (made by another desk at the same
                // moment, say), opening goes on.
                if (!QFileInfo::exists(direccion.fichero)) {
                    if (error)
                        *error = QStringLiteral("Registro %1: no se puede crear (%2)")
                                     .arg(direccion.Texto(), nuevo.errorString());
                    return false;
                }
            }
        }
        db.setDatabaseName(direccion.fichero);
        // Another desk writing waits its turn instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
    }
    if (!db.open()) return Falla(QStringLiteral("no se puede abrir"), db.lastError(), error);
    {
        // SQLite checks references only when asked; PostgreSQL's notices ("already exists,
        // skipping") would reach standard error through libpq.
        QSqlQuery q(db);
        // Both settings last only for this connection, so they are applied on every open.
        if (!q.exec(postgres ? QStringLiteral("SET client_min_messages TO WARNING")
                             : QStringLiteral("PRAGMA foreign_keys = ON")))
            return Falla(QStringLiteral("no se puede preparar"), q.lastError(), error);
    }
    // The schema is checked on every open, so the first desk to open a register made by an older
    // version brings it up to date.
    return CreaEsquema(error);
}

bool RegistroLecturas::CreaEsquema(QString* error)
{
    // false: the connection is the one Abre opened and is not reopened here.
    QSqlDatabase db = QSqlDatabase::database(m_conexion, false);
    const bool postgres = m_direccion.motor == DireccionRegistro::Motor::PostgreSQL;
    QSqlQuery q(db);
    // Every statement goes through ejecuta. On failure it records the error and rolls back with a
    // separate query, so a failed update leaves the schema as it was.
    const auto ejecuta = [&](const QString& sql) {
        if (q.exec(sql)) return true;
        Falla(QStringLiteral("no se puede crear o poner al día su esquema"), q.lastError(), error);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    // One desk at a time makes the schema: SQLite takes the file's write lock at once, PostgreSQL a
    // lock of this program's own.
    if (!ejecuta(postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"))) return false;
    // The advisory lock is held until COMMIT or ROLLBACK. Every copy of the program must use this
    // same key for the lock to keep them apart.
    if (postgres && !ejecuta(QStringLiteral("SELECT pg_advisory_xact_lock(730141701)"))) return false;
    // The version table stands outside the numbered steps, so when it is new and empty the
    // register is at version 0.
    if (!ejecuta(QStringLiteral("CREATE TABLE IF NOT EXISTS registro_esquema (version INTEGER NOT NULL)")))
        return false;
    if (!ejecuta(QStringLiteral("SELECT MAX(version) FROM registro_esquema"))) return false;
    // MAX over an empty table gives one NULL row, read as 0, so a new register runs every step
    // from version 1.
    const int version = q.next() ? q.value(0).toInt() : 0;
    // A register from a newer version is left untouched: this code does not know its tables.
    if (version > kVersionEsquema) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        if (error)
            *error = QStringLiteral("Registro %1: lo ha puesto al día una versión más nueva del programa "
                                    "(esquema %2; esta versión conoce hasta el %3)")
                         .arg(m_direccion.Texto())
                         .arg(version)
                         .arg(kVersionEsquema);
        return false;
    }
    // Only versions above the stored one run. From version 0 with kVersionEsquema 1, that is just
    // the statements of PasosEsquema()[0].
    for (int v = version + 1; v <= kVersionEsquema; ++v) {
        for (const char* paso : PasosEsquema()[v - 1]) {
            QString sql = QString::fromLatin1(paso);
            // The placeholders become the key and byte types of the engine in use; on PostgreSQL,
            // %ID% becomes BIGSERIAL PRIMARY KEY.
            sql.replace(QLatin1String("%ID%"), postgres ? QLatin1String("BIGSERIAL PRIMARY KEY")
                                                        : QLatin1String("INTEGER PRIMARY KEY AUTOINCREMENT"));
            sql.replace(QLatin1String("%BYTES%"), postgres ? QLatin1String("BYTEA") : QLatin1String("BLOB"));
            if (!ejecuta(sql)) return false;
        }
    }
    if (version < kVersionEsquema) {
        // The table keeps a single row: the old one is deleted before the new version is written.
        if (!ejecuta(QStringLiteral("DELETE FROM registro_esquema"))) return false;
        if (!q.prepare(QStringLiteral("INSERT INTO registro_esquema (version) VALUES (?)"))) {
            ejecuta(QStringLiteral("ROLLBACK"));
            return false;
        }
        q.addBindValue(kVersionEsquema);
        if (!q.exec()) {
            Falla(QStringLiteral("no se puede crear o poner al día su esquema"), q.lastError(), error);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    // m_version changes only after COMMIT succeeds, so it never names a schema that was rolled
    // back.
    if (!ejecuta(QStringLiteral("COMMIT"))) return false;
    m_version = kVersionEsquema;
    return true;
}

bool RegistroLecturas::GuardaLote(const LectorSolicitudes& lector, const DatosLote& datos, ResumenLote& resumen,
                                  QString* error, const std::function<void(int)>& trasHoja)
{
    const QString puesto = Texto(datos.puesto);
    QSqlDatabase db = QSqlDatabase::database(m_conexion, false);
    // This also refuses when Abre failed or was never called.
    if (!db.isOpen()) {
        if (error) *error = QStringLiteral("Registro %1: no está abierto").arg(m_direccion.Texto());
        return false;
    }
    const bool postgres = m_direccion.motor == DireccionRegistro::Motor::PostgreSQL;

    // The pages whose barcode reads whole; the others are among the reading's problems. In the
    // order of their key, so that two desks storing the same applications wait for each other
    // instead of locking each other out.
    struct Hoja
    {
        // Points at the reader's page, for its raw bytes and its origin.
        const HojaLeida* leida;
        // The barcode taken apart: key, moment, type, number, fields and places.
        HojaCodigoBarras hoja;
        // An absolute path, so the same file stored from different working folders compares equal.
        QString fichero;
    };
    QList<Hoja> hojas;
    for (const HojaLeida& h : lector.Hojas()) {
        Hoja x{&h, {}, Texto(QFileInfo(h.origen.fichero).absoluteFilePath())};
        // Pages whose barcode does not interpret are left out at this point.
        if (InterpretaCodigoBarras(h.texto, x.hoja)) hojas << x;
    }
    // The tuple follows the columns of the UNIQUE key of registro_hojas, with the type compared as
    // its int value. The stable sort keeps reading order among equal keys.
    std::stable_sort(hojas.begin(), hojas.end(), [](const Hoja& a, const Hoja& b) {
        return std::tuple(a.hoja.clave, a.hoja.fecha, a.hoja.hora, int(a.hoja.tipo), a.hoja.numero) <
               std::tuple(b.hoja.clave, b.hoja.fecha, b.hoja.hora, int(b.hoja.tipo), b.hoja.numero);
    });
    // A problem as it is stored: its class, its file as an absolute path, its page and its text.
    struct Problema
    {
        QString clase;
        QString fichero;
        int pagina;
        QString texto;
    };
    QList<Problema> problemas;
    const QList<ProblemaLectura> deLectura = lector.ProblemasLectura();
    const QList<ProblemaLectura> todos = lector.Problemas();
    // Problemas() is taken to list the reading problems first: its first deLectura.size() entries
    // get the class "lectura" and the rest "solicitud". A problem with no file keeps an empty one.
    for (qsizetype i = 0; i < todos.size(); ++i) {
        const ProblemaLectura& p = todos[i];
        problemas << Problema{i < deLectura.size() ? QStringLiteral("lectura") : QStringLiteral("solicitud"),
                              Texto(p.origen.fichero.isEmpty() ? QString() : QFileInfo(p.origen.fichero).absoluteFilePath()),
                              p.origen.pagina, p.texto};
    }

    QString fallo;
    // Each attempt starts from an empty resumen, so counts from a rolled-back attempt are not
    // added twice.
    for (int intento = 1;; ++intento) {
        resumen = ResumenLote();
        QSqlError errorSql;
        QString que;
        // Records the failed step and its error for the retry decision and the message, and
        // returns false to end guarda.
        const auto sale = [&](const QString& paso, const QSqlError& e) {
            que = paso;
            errorSql = e;
            return false;
        };
        const auto guarda = [&]() -> bool {
            QSqlQuery q(db);
            // BEGIN IMMEDIATE takes SQLite's write lock at once. A busy file therefore shows up
            // here, after the busy timeout's wait, and not in the middle of the batch.
            if (!q.exec(postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
                return sale(QStringLiteral("no se puede empezar a guardar el lote"), q.lastError());
            const QString ahora = Ahora();
            // RETURNING id gives the key of the new batch row in both engines. Its counts are
            // filled in at the end, once they are known.
            if (!q.prepare(QStringLiteral("INSERT INTO registro_lotes (puesto, guardado, ficheros, paginas) "
                                          "VALUES (?, ?, ?, ?) RETURNING id")))
                return sale(QStringLiteral("no se puede guardar el lote"), q.lastError());
            q.addBindValue(puesto);
            q.addBindValue(ahora);
            q.addBindValue(datos.ficheros);
            q.addBindValue(datos.paginas);
            if (!q.exec() || !q.next()) return sale(QStringLiteral("no se puede guardar el lote"), q.lastError());
            resumen.lote = q.value(0).toLongLong();

            // Prepared once per attempt and bound anew for each row. Values bind by position, so
            // their order must follow the placeholders.
            QSqlQuery inserta(db), busca(db), campo(db), plaza(db), problema(db);
            // With ON CONFLICT DO NOTHING RETURNING id, a row comes back only when the page is
            // new. A page already stored, by any desk, returns none.
            const bool preparadas =
                inserta.prepare(QStringLiteral(
                    "INSERT INTO registro_hojas (lote, clave, fecha, hora, tipo, numero, texto, fichero, pagina, "
                    "puesto, leida) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                    "ON CONFLICT (clave, fecha, hora, tipo, numero) DO NOTHING RETURNING id")) &&
                busca.prepare(QStringLiteral("SELECT texto, fichero, pagina, puesto FROM registro_hojas "
                                             "WHERE clave = ? AND fecha = ? AND hora = ? AND tipo = ? AND numero = ?")) &&
                campo.prepare(QStringLiteral(
                    "INSERT INTO registro_campos (hoja, numero, nombre, valor) VALUES (?, ?, ?, ?)")) &&
                plaza.prepare(
                    QStringLiteral("INSERT INTO registro_plazas (hoja, orden, codigo) VALUES (?, ?, ?)")) &&
                problema.prepare(QStringLiteral(
                    "INSERT INTO registro_problemas (lote, clase, fichero, pagina, puesto, texto, cuando) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?) "
                    "ON CONFLICT (puesto, fichero, pagina, clase, texto) DO NOTHING"));
            if (!preparadas) return sale(QStringLiteral("no se pueden preparar las órdenes"), db.lastError());

            QList<Problema> conflictos;
            int escritas = 0;
            for (const Hoja& h : hojas) {
                const QString tipo = LetraTipo(h.hoja.tipo);
                inserta.addBindValue(resumen.lote);
                inserta.addBindValue(Texto(h.hoja.clave));
                inserta.addBindValue(Texto(h.hoja.fecha));
                inserta.addBindValue(Texto(h.hoja.hora));
                inserta.addBindValue(tipo);
                inserta.addBindValue(h.hoja.numero);
                inserta.addBindValue(h.leida->texto);
                inserta.addBindValue(h.fichero);
                inserta.addBindValue(h.leida->origen.pagina);
                inserta.addBindValue(puesto);
                inserta.addBindValue(ahora);
                if (!inserta.exec()) return sale(QStringLiteral("no se puede guardar una hoja"), inserta.lastError());
                // A returned id means a new page; its fields and places are stored under that id.
                if (inserta.next()) {
                    const qint64 id = inserta.value(0).toLongLong();
                    // finish releases the insert's result before the other statements run on the
                    // same connection.
                    inserta.finish();
                    ++resumen.hojasNuevas;
                    const QStringList& nombres = NombresCamposCodBarras();
                    for (qsizetype i = 0; i < h.hoja.campos.size(); ++i) {
                        campo.addBindValue(id);
                        // Fields are numbered from 1. A field beyond the list of names gets an
                        // empty name.
                        campo.addBindValue(int(i + 1));
                        campo.addBindValue(Texto(nombres.value(i)));
                        // Values are stored with the barcode's substitutions undone; the raw bytes
                        // stay in registro_hojas.texto.
                        campo.addBindValue(Texto(DeshaceSustitucionesCodBarras(h.hoja.campos[i])));
                        if (!campo.exec()) return sale(QStringLiteral("no se puede guardar un campo"), campo.lastError());
                    }
                    for (const PlazaCodigoBarras& p : h.hoja.plazas) {
                        plaza.addBindValue(id);
                        plaza.addBindValue(p.orden);
                        plaza.addBindValue(Texto(p.codigo));
                        if (!plaza.exec()) return sale(QStringLiteral("no se puede guardar una plaza"), plaza.lastError());
                    }
                } else {
                    // No row came back, so the page exists; its stored bytes and origin are
                    // fetched to compare.
                    inserta.finish();
                    busca.addBindValue(Texto(h.hoja.clave));
                    busca.addBindValue(Texto(h.hoja.fecha));
                    busca.addBindValue(Texto(h.hoja.hora));
                    busca.addBindValue(tipo);
                    busca.addBindValue(h.hoja.numero);
                    if (!busca.exec() || !busca.next())
                        return sale(QStringLiteral("no se puede buscar una hoja ya guardada"), busca.lastError());
                    const QByteArray texto = busca.value(0).toByteArray();
                    const OrigenLectura antes{busca.value(1).toString(), busca.value(2).toInt()};
                    const QString puestoAntes = busca.value(3).toString();
                    busca.finish();
                    // Identical bytes are the same page read again. Different bytes under the same
                    // key, moment, type and number are a conflict: the stored page is kept, and
                    // this one is reported and not stored.
                    if (texto == h.leida->texto) {
                        ++resumen.hojasYaGuardadas;
                    } else {
                        conflictos << Problema{
                            QStringLiteral("conflicto"), h.fichero, h.leida->origen.pagina,
                            QStringLiteral("solicitud %1 (%2): la hoja %3 no es la que ya está en el registro "
                                           "(%4, puesto %5); no se guarda")
                                .arg(h.hoja.clave.trimmed(), Momento(h.hoja.fecha, h.hoja.hora), h.hoja.Nombre(),
                                     antes.Texto(), puestoAntes)};
                        // The conflict also goes into the summary as a printable line with the
                        // page's origin.
                        resumen.conflictos << ProblemaLectura{{h.leida->origen}, conflictos.last().texto}.Linea();
                    }
                }
                // trasHoja gets the number of pages handled so far, whether new, repeated or
                // conflicting. A retry counts again from 1.
                if (trasHoja) trasHoja(++escritas);
            }

            // The reading problems and this attempt's conflicts are written in one fixed order, as
            // the pages are.
            QList<Problema> guardar = problemas + conflictos;
            std::stable_sort(guardar.begin(), guardar.end(), [](const Problema& a, const Problema& b) {
                return std::tuple(a.fichero, a.pagina, a.clase, a.texto) <
                       std::tuple(b.fichero, b.pagina, b.clase, b.texto);
            });
            // A problem already stored is skipped through the UNIQUE key, so storing the same
            // batch twice adds no problem twice. resumen.problemas still counts every problem
            // offered.
            for (const Problema& p : guardar) {
                problema.addBindValue(resumen.lote);
                problema.addBindValue(p.clase);
                problema.addBindValue(p.fichero);
                problema.addBindValue(p.pagina);
                problema.addBindValue(puesto);
                problema.addBindValue(Texto(p.texto));
                problema.addBindValue(ahora);
                if (!problema.exec()) return sale(QStringLiteral("no se puede guardar un problema"), problema.lastError());
            }
            resumen.problemas = int(guardar.size());

            // The batch row gets its counts last, once they are known.
            if (!q.prepare(QStringLiteral("UPDATE registro_lotes SET hojas_nuevas = ?, hojas_ya_guardadas = ?, "
                                          "problemas = ? WHERE id = ?")))
                return sale(QStringLiteral("no se puede guardar el lote"), q.lastError());
            q.addBindValue(resumen.hojasNuevas);
            q.addBindValue(resumen.hojasYaGuardadas);
            q.addBindValue(resumen.problemas);
            q.addBindValue(resumen.lote);
            if (!q.exec()) return sale(QStringLiteral("no se puede guardar el lote"), q.lastError());
            if (!q.exec(QStringLiteral("COMMIT")))
                return sale(QStringLiteral("no se puede terminar de guardar el lote"), q.lastError());
            return true;
        };
        if (guarda()) break;
        // A failure inside guarda leaves the transaction open. It is rolled back here before
        // deciding, so nothing of the batch stays.
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        if (!EsPasajero(errorSql) || intento >= 5)
            return Falla(que + QStringLiteral("; no se ha guardado nada del lote"), errorSql, error);
        // Only passing failures are retried, five attempts in all. For example, a deadlock on
        // attempts 1 to 4 waits 200, 400, 600 and 800 ms in turn, and a fifth failure is returned.
        QThread::msleep(200 * intento);
    }

    // Reprints: the batch's keys that the register holds printed at more than one moment.
    QSqlQuery momentos(db);
    // This runs after COMMIT, outside the transaction, so pages stored earlier by any desk count
    // too.
    if (!momentos.prepare(QStringLiteral("SELECT DISTINCT fecha, hora FROM registro_hojas WHERE clave = ? "
                                         "ORDER BY fecha, hora")))
        return Falla(QStringLiteral("no se pueden buscar reimpresiones"), momentos.lastError(), error);
    QStringList& claves = resumen.claves;
    // The keys come in the order of the sorted pages, each one once.
    for (const Hoja& h : hojas)
        if (!claves.contains(h.hoja.clave)) claves << h.hoja.clave;
    for (const QString& clave : claves) {
        momentos.addBindValue(Texto(clave));
        if (!momentos.exec()) return Falla(QStringLiteral("no se pueden buscar reimpresiones"), momentos.lastError(), error);
        QList<std::pair<QString, QString>> leidos;
        while (momentos.next())
            leidos.append({momentos.value(0).toString(), momentos.value(1).toString()});
        // SQL orders fecha as text, day first. Sorting by Instante puts the moments in printing
        // order, and the pair itself breaks ties.
        std::sort(leidos.begin(), leidos.end(), [](const auto& a, const auto& b) {
            return std::pair(Instante(a.first, a.second), a) < std::pair(Instante(b.first, b.second), b);
        });
        QStringList veces;
        for (const auto& [fecha, hora] : leidos)
            veces << QStringLiteral("el %1 a las %2").arg(fecha, hora);
        // One moment is an ordinary print; only keys with two or more moments are reported, joined
        // with " y ".
        if (veces.size() > 1)
            resumen.reimpresiones << QStringLiteral("%1: impresa %2").arg(clave.trimmed(), veces.join(QStringLiteral(" y ")));
    }
    return true;
}

namespace {

// The applications put together and checked by the reader's own rules from the pages a query
// gives (texto, fichero, pagina, puesto), by key and then in the order they were printed.
QList<SolicitudLeida> SolicitudesDe(QSqlQuery& q, int* hojas = nullptr)
{
    LectorSolicitudes lector;
    while (q.next()) {
        // Every row is counted, whether or not it ends in a whole application.
        if (hojas) ++*hojas;
        // The origin shows the file and the desk that stored it, as "fichero (puesto X)", with the
        // page. The query's columns must come as texto, fichero, pagina, puesto.
        lector.AgregaCodigo({QStringLiteral("%1 (puesto %2)").arg(q.value(1).toString(), q.value(3).toString()),
                             q.value(2).toInt()},
                            q.value(0).toByteArray());
    }
    QList<SolicitudLeida> solicitudes = lector.Solicitudes();
    // Sorted by key and then printing moment; the stable sort keeps the reader's order among equal
    // ones.
    std::stable_sort(solicitudes.begin(), solicitudes.end(), [](const SolicitudLeida& a, const SolicitudLeida& b) {
        return std::pair(a.clave, Instante(a.fecha, a.hora)) < std::pair(b.clave, Instante(b.fecha, b.hora));
    });
    return solicitudes;
}

} // namespace

bool RegistroLecturas::LeeSolicitudes(const QStringList& claves, QList<SolicitudLeida>& solicitudes, QString* error)
{
    // The list is cleared first, so a failure leaves only the applications of the keys read before
    // it.
    solicitudes.clear();
    QSqlDatabase db = QSqlDatabase::database(m_conexion, false);
    QSqlQuery q(db);
    if (!q.prepare(QStringLiteral("SELECT texto, fichero, pagina, puesto FROM registro_hojas WHERE clave = ? "
                                  "ORDER BY fecha, hora, tipo, numero")))
        return Falla(QStringLiteral("no se puede leer"), q.lastError(), error);
    // One query per key, reusing the prepared statement. Results are appended in the order of
    // claves, so a key given twice comes back twice.
    for (const QString& clave : claves) {
        q.addBindValue(Texto(clave));
        if (!q.exec()) return Falla(QStringLiteral("no se puede leer"), q.lastError(), error);
        solicitudes << SolicitudesDe(q);
    }
    return true;
}

bool RegistroLecturas::LeeEstado(EstadoRegistro& estado, QString* error)
{
    estado = EstadoRegistro();
    QSqlDatabase db = QSqlDatabase::database(m_conexion, false);
    if (!db.isOpen()) {
        if (error) *error = QStringLiteral("Registro %1: no está abierto").arg(m_direccion.Texto());
        return false;
    }
    QSqlQuery q(db);
    // One snapshot for every query (PostgreSQL); desks may be storing batches meanwhile.
    const bool postgres = m_direccion.motor == DireccionRegistro::Motor::PostgreSQL;
    // On PostgreSQL, REPEATABLE READ READ ONLY gives every query below the same snapshot.
    if (!q.exec(postgres ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                         : QStringLiteral("BEGIN")))
        return Falla(QStringLiteral("no se puede leer"), q.lastError(), error);
    // Every later failure rolls back before it is reported.
    const auto falla = [&](const QSqlError& e) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return Falla(QStringLiteral("no se puede leer"), e, error);
    };
    // lotes counts the stored batches; puestos counts the distinct desks that stored them.
    if (!q.exec(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT puesto) FROM registro_lotes")) || !q.next())
        return falla(q.lastError());
    estado.lotes = q.value(0).toInt();
    estado.puestos = q.value(1).toInt();

    // The applications put together and checked by the reader's own rules, from every page stored.
    if (!q.exec(QStringLiteral("SELECT texto, fichero, pagina, puesto FROM registro_hojas "
                               "ORDER BY clave, fecha, hora, tipo, numero")))
        return falla(q.lastError());
    // Every stored page is rebuilt at once, and estado.hojas gets the number of rows read.
    const QList<SolicitudLeida> solicitudes = SolicitudesDe(q, &estado.hojas);
    QMap<QString, QStringList> momentos; // of each key
    for (const SolicitudLeida& s : solicitudes) {
        // Complete means the reader found no problem and all kCampos fields are present.
        const bool completa = s.problemas.isEmpty() && s.campos.size() == HojaCodigoBarras::kCampos;
        (completa ? estado.completas : estado.incompletas) << s;
        // The QMap keeps its keys sorted, so reprints come out in key order. Each key's moments
        // are in printing order, as SolicitudesDe sorts them.
        momentos[s.clave] << QStringLiteral("el %1 a las %2 (%3)")
                                 .arg(s.fecha, s.hora,
                                      completa ? QStringLiteral("completa") : QStringLiteral("incompleta"));
    }
    for (auto it = momentos.cbegin(); it != momentos.cend(); ++it)
        if (it.value().size() > 1)
            estado.reimpresiones << QStringLiteral("%1: impresa %2").arg(it.key().trimmed(), it.value().join(QStringLiteral(" y ")));

    // Only reading problems and conflicts are listed here; the applications' own problems come
    // from rebuilding them above. ORDER BY id gives the order they were stored in.
    if (!q.exec(QStringLiteral("SELECT fichero, pagina, texto, puesto, lote, cuando FROM registro_problemas "
                               "WHERE clase IN ('lectura', 'conflicto') ORDER BY id")))
        return falla(q.lastError());
    while (q.next())
        estado.problemas << ProblemaRegistrado{{q.value(0).toString(), q.value(1).toInt()},
                                               q.value(2).toString(),
                                               q.value(3).toString(),
                                               q.value(4).toLongLong(),
                                               q.value(5).toString()};
    // Ends the read transaction begun above.
    QSqlQuery(db).exec(QStringLiteral("COMMIT"));
    return true;
}

} // namespace marbel
