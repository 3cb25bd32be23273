/*
 * Turns the text that names the register into a DireccionRegistro, and back into a text fit for
 * messages. InterpretaDireccionRegistro tells a plain path, a "sqlite:" address and a PostgreSQL
 * URL apart by their scheme, percent-decodes each part and accepts only a fixed set of query
 * options. DireccionRegistroDe chooses which text to interpret. Texto rebuilds the URL without its
 * password.
 */
#include "DireccionRegistro.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace marbel {
namespace {

QString Decodifica(const QString& parte)
{
    // %XX escapes are undone and the bytes read as UTF-8, so "%40" in a user name becomes "@".
    return QUrl::fromPercentEncoding(parte.toUtf8());
}

} // namespace

QString DireccionRegistro::Texto() const
{
    if (motor == Motor::SQLite) return fichero;
    // Written part by part: the password has no place in it.
    QString t = QStringLiteral("postgresql://");
    // User and base are percent-encoded so that an "@", "/" or "?" in them does not split the URL;
    // the server is written as it is.
    if (!usuario.isEmpty()) t += QString::fromUtf8(QUrl::toPercentEncoding(usuario)) + QLatin1Char('@');
    const bool socket = servidor.startsWith(QLatin1Char('/'));
    // A colon marks an IPv6 address, bracketed so its colons are not read as the port: "::1"
    // becomes "[::1]".
    if (!socket) t += servidor.contains(QLatin1Char(':')) ? QLatin1Char('[') + servidor + QLatin1Char(']') : servidor;
    if (puerto > 0 && !socket) t += QLatin1Char(':') + QString::number(puerto);
    t += QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(base));
    if (socket) {
        t += QStringLiteral("?host=") + servidor;
        if (puerto > 0) t += QStringLiteral("&port=") + QString::number(puerto);
    }
    return t;
}

bool InterpretaDireccionRegistro(const QString& texto, DireccionRegistro& d, QString* error)
{
    const auto falla = [error](const QString& motivo) {
        if (error) *error = motivo;
        return false;
    };
    // The address is reset first, so on failure it holds no part of an earlier one.
    d = DireccionRegistro();
    if (texto.trimmed().isEmpty()) return falla(QStringLiteral("la dirección del registro está vacía"));
    static const QRegularExpression esquema(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch m = esquema.match(texto);
    const QString nombre = m.hasMatch() ? m.captured(1).toLower() : QString();
    // For example, "C:/datos/registro.sqlite" matches with scheme "c" and is kept whole as a path,
    // without decoding.
    if (!m.hasMatch() || nombre.size() == 1) {
        // A plain path (a one-letter "scheme" is not one: no such URL names a register).
        d.fichero = texto;
        return true;
    }
    if (nombre == QLatin1String("sqlite")) {
        QString ruta = texto.mid(m.capturedLength());
        if (ruta.startsWith(QLatin1String("//"))) ruta = ruta.mid(2);
        if (ruta.isEmpty()) return falla(QStringLiteral("falta el fichero tras «sqlite:»"));
        d.fichero = Decodifica(ruta);
        return true;
    }
    if (nombre != QLatin1String("postgresql") && nombre != QLatin1String("postgres"))
        return falla(QStringLiteral("el registro se guarda en un fichero SQLite o en PostgreSQL "
                                    "(postgresql://...), no en «%1:»")
                         .arg(nombre));

    d.motor = DireccionRegistro::Motor::PostgreSQL;
    // The captures are, in order: the user, the password, the server (bracketed, or up to ':',
    // '/', '?' or '@'), the port digits, the text after the first '/' up to '?', and the query. A
    // port with letters makes the whole match fail, so it gets the general error rather than the
    // port one.
    static const QRegularExpression url(
        QStringLiteral("^[^:]+://(?:([^:@/?]*)(?::([^@/?]*))?@)?(\\[[^\\]/?]*\\]|[^:/?@]*)(?::([0-9]*))?"
                       "(?:/([^?]*))?(?:\\?(.*))?$"));
    const QRegularExpressionMatch p = url.match(texto);
    if (!p.hasMatch())
        return falla(QStringLiteral("la dirección de PostgreSQL no se entiende; se escribe "
                                    "postgresql://USUARIO@SERVIDOR:PUERTO/BASE"));
    d.usuario = Decodifica(p.captured(1));
    d.contrasena = Decodifica(p.captured(2));
    d.servidor = Decodifica(p.captured(3));
    if (d.servidor.startsWith(QLatin1Char('[')))
        d.servidor = d.servidor.mid(1, d.servidor.size() - 2);
    // An empty port, as in "servidor:/base", leaves puerto at -1, which means the driver's
    // default.
    if (!p.captured(4).isEmpty()) {
        bool ok = false;
        d.puerto = p.captured(4).toInt(&ok);
        if (!ok || d.puerto < 1 || d.puerto > 65535)
            return falla(QStringLiteral("el puerto de PostgreSQL debe ser un número de 1 a 65535"));
    }
    // The base runs up to '?', so any further '/' belongs to it.
    d.base = Decodifica(p.captured(5));
    if (d.base.isEmpty()) return falla(QStringLiteral("falta el nombre de la base tras el servidor (…/BASE)"));
    QStringList opciones;
    const QUrlQuery consulta(p.captured(6));
    // Values arrive still encoded and are decoded one by one; keys are compared as written. A
    // later "host" or "port" overrides the one before the path and any earlier option.
    for (const auto& [clave, valorCodificado] : consulta.queryItems(QUrl::FullyEncoded)) {
        const QString valor = Decodifica(valorCodificado);
        if (clave == QLatin1String("host")) {
            d.servidor = valor;
        } else if (clave == QLatin1String("port")) {
            bool ok = false;
            d.puerto = valor.toInt(&ok);
            if (!ok || d.puerto < 1 || d.puerto > 65535)
                return falla(QStringLiteral("el puerto de PostgreSQL debe ser un número de 1 a 65535"));
        } else if (clave == QLatin1String("sslmode") || clave == QLatin1String("connect_timeout") ||
                   clave == QLatin1String("application_name")) {
            // The driver puts these into libpq's connection text, where a blank or a quote would
            // start another setting.
            static const QRegularExpression seguro(QStringLiteral("^[A-Za-z0-9_.-]+$"));
            if (!seguro.match(valor).hasMatch())
                return falla(QStringLiteral("el valor de «%1» solo puede llevar letras, cifras, «_», «.» y «-»")
                                 .arg(clave));
            // "?sslmode=require&connect_timeout=10" ends as "sslmode=require;connect_timeout=10",
            // the form Abre passes to the driver.
            opciones << clave + QLatin1Char('=') + valor;
        } else {
            return falla(QStringLiteral("opción de PostgreSQL desconocida: «%1» (se admiten host, port, "
                                        "sslmode, connect_timeout y application_name)")
                             .arg(clave));
        }
    }
    d.opciones = opciones.join(QLatin1Char(';'));
    return true;
}

bool DireccionRegistroDe(const QString& opcion, const QString& carpetaDatos, DireccionRegistro& direccion,
                         QString* error)
{
    // A null option means --base was not given. An empty but non-null one is still interpreted,
    // and fails as empty.
    if (!opcion.isNull()) return InterpretaDireccionRegistro(opcion, direccion, error);
    const QString entorno = qEnvironmentVariable(kVariableRegistro);
    // A variable holding only blanks counts as unset.
    if (!entorno.trimmed().isEmpty()) {
        QString motivo;
        if (InterpretaDireccionRegistro(entorno, direccion, &motivo)) return true;
        // The reason carries the variable's name, so the user can tell where the bad text came
        // from.
        if (error) *error = QStringLiteral("%1: %2").arg(QString::fromLatin1(kVariableRegistro), motivo);
        return false;
    }
    // The fallback needs no checks here: Abre creates the file when it is missing.
    direccion = DireccionRegistro();
    direccion.fichero = QDir(carpetaDatos).filePath(kFicheroRegistro);
    return true;
}

} // namespace marbel
