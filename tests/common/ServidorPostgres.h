/*
 * Runs a throwaway PostgreSQL server for the register's tests. Arranca checks for the server
 * programs and the QPSQL driver, picks an unprivileged account when running as root, initialises a
 * cluster from a password file and starts it listening only on a Unix socket inside the scratch
 * folder. NuevaBase then connects through that socket to the "postgres" database and creates
 * numbered databases, returning the URLs that Url builds. Every external program goes through
 * Ejecuta, which wraps it in runuser when m_comoUsuario is set. Para stops the server only after a
 * successful Arranca, and the destructor calls it before m_dir removes the folder.
 */
#pragma once
// A real PostgreSQL server for the register's tests, made and started in a scratch folder with
// Debian's own programs (initdb, pg_ctl), listening only on a Unix socket in that folder, with a
// password (SCRAM) so that the password path is exercised. As root it runs as the unprivileged
// user "postgres" (or "nobody"); otherwise as the user running the tests. Stopped when destroyed.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <pwd.h>
#include <unistd.h>

namespace marbel::pruebas {

class ServidorPostgres
{
public:
    static inline const QString kBinarios = QStringLiteral("/usr/lib/postgresql/15/bin");
    static inline const QString kUsuario = QStringLiteral("marbel");
    static inline const QString kContrasena = QStringLiteral("Contraseña-secreta-7731");
    // With no TCP listening, the port number only names the socket file the server creates in the
    // scratch folder.
    static constexpr int kPuerto = 5432;

    // QTemporaryDir replaces the XXXXXX with random characters and removes the whole folder, data
    // included, when the object is destroyed.
    ServidorPostgres() : m_dir(QDir::tempPath() + QStringLiteral("/marbel-pg-XXXXXX")) {}
    ~ServidorPostgres() { Para(); }
    // A copy would stop the same server and remove the same folder a second time.
    ServidorPostgres(const ServidorPostgres&) = delete;
    ServidorPostgres& operator=(const ServidorPostgres&) = delete;

    // False with the reason when it cannot run here (what a test then skips with).
    bool Arranca(QString& motivo)
    {
        if (!QFileInfo(kBinarios + QStringLiteral("/initdb")).isExecutable() ||
            !QFileInfo(kBinarios + QStringLiteral("/pg_ctl")).isExecutable()) {
            motivo = QStringLiteral("no está instalado PostgreSQL 15 (paquete postgresql)");
            return false;
        }
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
            motivo = QStringLiteral("falta el controlador QPSQL (paquete libqt6sql6-psql)");
            return false;
        }
        if (!m_dir.isValid()) {
            motivo = QStringLiteral("no se puede crear la carpeta temporal");
            return false;
        }
        // The first of the two accounts that exists is taken, and the scratch folder is handed to
        // it so that initdb, running as that account, can create the data folder inside.
        if (::geteuid() == 0) {
            // initdb refuses to run as root.
            for (const char* nombre : {"postgres", "nobody"}) {
                if (const passwd* p = ::getpwnam(nombre)) {
                    m_comoUsuario = QString::fromLatin1(nombre);
                    if (::chown(QFile::encodeName(m_dir.path()).constData(), p->pw_uid, p->pw_gid) != 0) {
                        motivo = QStringLiteral("no se puede dar la carpeta temporal a %1").arg(m_comoUsuario);
                        return false;
                    }
                    break;
                }
            }
            // An empty m_comoUsuario here means neither account exists.
            if (m_comoUsuario.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty()) {
                motivo = QStringLiteral("como root hacen falta runuser y un usuario postgres o nobody");
                return false;
            }
        }
        const QString claves = m_dir.filePath(QStringLiteral("clave"));
        {
            QFile f(claves);
            if (!f.open(QIODevice::WriteOnly)) {
                motivo = QStringLiteral("no se puede escribir %1").arg(claves);
                return false;
            }
            // The inner block closes the file, so the password is on disk before initdb reads it.
            f.write(kContrasena.toUtf8() + '\n');
        }
        // The account that runs initdb must be able to read the password file.
        Cede(claves);
        QString salida;
        // The superuser is kUsuario with the password from the file; the C.UTF-8 locale keeps
        // sorting the same on every machine, and --no-sync skips flushing to disk.
        if (!Ejecuta(QStringLiteral("initdb"),
                     {QStringLiteral("-D"), Datos(), QStringLiteral("-U"), kUsuario, QStringLiteral("--pwfile=") + claves,
                      QStringLiteral("--auth=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                      QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")},
                     salida)) {
            // Only the last 600 characters of the merged output are kept.
            motivo = QStringLiteral("initdb ha fallado: %1").arg(salida.right(600));
            return false;
        }
        // The password file is needed only by initdb.
        QFile::remove(claves);
        // Only the socket in the scratch folder: no TCP port is opened.
        if (!Ejecuta(QStringLiteral("pg_ctl"),
                     {QStringLiteral("-D"), Datos(), QStringLiteral("-l"), m_dir.filePath(QStringLiteral("servidor.log")),
                      QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-o"),
                      QStringLiteral("-c listen_addresses='' -c fsync=off -k %1 -p %2").arg(m_dir.path()).arg(kPuerto),
                      QStringLiteral("start")},
                     salida)) {
            // The tail of the server's own log is added to pg_ctl's output, since the server
            // writes there what it did before stopping.
            QFile log(m_dir.filePath(QStringLiteral("servidor.log")));
            log.open(QIODevice::ReadOnly);
            motivo = QStringLiteral("pg_ctl start ha fallado: %1 %2").arg(salida.right(400), QString::fromUtf8(log.readAll().right(600)));
            return false;
        }
        // Set only here, so Para does nothing after a failed Arranca.
        m_enMarcha = true;
        return true;
    }

    void Para()
    {
        if (!m_enMarcha) return;
        QString salida;
        // Fast mode disconnects open sessions and -w waits until the server is down; the outcome
        // is not checked and the flag is cleared anyway.
        Ejecuta(QStringLiteral("pg_ctl"),
                {QStringLiteral("-D"), Datos(), QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"),
                 QStringLiteral("stop")},
                salida);
        m_enMarcha = false;
    }

    // A new empty database; its URL (with the password) for the tool and the register.
    QString NuevaBase(QString* error = nullptr)
    {
        // The counter makes the names registro_1, registro_2 and so on, unique on this server.
        const QString nombre = QStringLiteral("registro_%1").arg(++m_bases);
        // A unique connection name keeps this connection apart from any other in Qt's registry;
        // removeDatabase runs only after the inner block has destroyed db, as Qt requires.
        const QString conexion = QUuid::createUuid().toString();
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), conexion);
            // A host name that is a folder path makes the client use the Unix socket in that
            // folder.
            db.setHostName(m_dir.path());
            db.setPort(kPuerto);
            db.setDatabaseName(QStringLiteral("postgres"));
            db.setUserName(kUsuario);
            db.setPassword(kContrasena);
            if (db.open()) {
                QSqlQuery q(db);
                // A name made here, not outside text.
                ok = q.exec(QStringLiteral("CREATE DATABASE ") + nombre);
                if (!ok && error) *error = q.lastError().text();
            } else if (error) {
                *error = db.lastError().text();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(conexion);
        // An empty string means failure; the reason is in *error when a pointer was given.
        if (!ok) return {};
        return Url(nombre);
    }

    // The password is percent-encoded so that characters such as "@", ":" or "ñ" cannot break the
    // URL; the host part is empty and the socket folder goes in the host parameter. Passing
    // another contrasena yields a URL that fails to authenticate.
    QString Url(const QString& base, const QString& contrasena = kContrasena) const
    {
        return QStringLiteral("postgresql://%1:%2@/%3?host=%4&port=%5")
            .arg(kUsuario, QString::fromUtf8(QUrl::toPercentEncoding(contrasena)), base, m_dir.path())
            .arg(kPuerto);
    }

private:
    QString Datos() const { return m_dir.filePath(QStringLiteral("datos")); }

    void Cede(const QString& ruta) const
    {
        if (m_comoUsuario.isEmpty()) return;
        if (const passwd* p = ::getpwnam(m_comoUsuario.toLatin1().constData()))
            (void)::chown(QFile::encodeName(ruta).constData(), p->pw_uid, p->pw_gid);
    }

    // Standard output and error are merged into salida. True only if the program finished within
    // 120 seconds, exited normally and returned 0; a program that cannot start fails the wait.
    bool Ejecuta(const QString& programa, const QStringList& argumentos, QString& salida) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        const QString ruta = kBinarios + QLatin1Char('/') + programa;
        if (m_comoUsuario.isEmpty())
            p.start(ruta, argumentos);
        else
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), m_comoUsuario, QStringLiteral("--"), ruta} + argumentos);
        const bool acabado = p.waitForFinished(120000);
        salida = QString::fromUtf8(p.readAll());
        return acabado && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    // Empty unless the tests run as root.
    QString m_comoUsuario;
    bool m_enMarcha = false;
    int m_bases = 0;
};

} // namespace marbel::pruebas
