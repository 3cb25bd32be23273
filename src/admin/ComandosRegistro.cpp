// "marbel-admin registro ...": the office's register of received applications. Each batch read is
// stored (RegistroLecturas) until every application is whole; the register says at any moment
// which are complete, which miss a page and which were printed twice, and hands the complete ones
// on to other programs.
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <cstdio>

#include "Comandos.h"
#include "HojaCodigoBarras.h"
#include "LecturaLote.h"
#include "RegistroLecturas.h"
#include "SalidaLectura.h"

namespace marbel::admin {
namespace {

// Each line is one form of the command; the part from three blanks and "(" onwards is an
// explanation that Uso strips off.
const QString AyudaRegistro = QStringLiteral(
    "[--base URL] [--puesto NOMBRE] leer [--hilos N] ENTRADA...   (lee un lote y lo guarda en el registro)\n"
    "[--base URL] estado   (solicitudes completas, incompletas, reimpresas; páginas ilegibles)\n"
    "[--base URL] exportar --csv|--json   (las solicitudes completas)");

const QString TextoAyuda = QStringLiteral(
    "El registro de solicitudes recibidas guarda cada página leída de cada lote hasta que cada\n"
    "solicitud está completa: la clave y la hora de impresión, la hoja, los 38 campos de la primera\n"
    "página, las plazas elegidas, el texto del código de barras, el fichero y la página de donde\n"
    "sale, cuándo se leyó y en qué puesto.\n"
    "\n"
    "  leer ENTRADA...  lee los ficheros como «marbel-admin leer» (PDF e imágenes, en todos los\n"
    "                   núcleos, --hilos N para leer N páginas a la vez) y guarda el lote entero o\n"
    "                   nada. Una página que ya está en el registro se reconoce y no se repite; una\n"
    "                   hoja distinta de la ya guardada con su misma clave, hora y número se deja\n"
    "                   fuera y se anota; una hoja de la misma clave impresa a otra hora se guarda\n"
    "                   aparte y se avisa como reimpresión. Cada problema de la lectura se anota con\n"
    "                   la página que lo causa y sale por la salida de errores.\n"
    "  estado           las solicitudes completas, las incompletas con lo que les falta (la hoja y\n"
    "                   dónde están las demás), las reimpresas y las páginas que no se pudieron leer,\n"
    "                   con su fichero y su página.\n"
    "  exportar --csv   las solicitudes completas, una por línea: clave, fecha, hora, los 38 campos\n"
    "                   y las Vacantes y las Resultas (los códigos, en su orden, separados por un\n"
    "                   blanco). Un valor que empieza por «=», «+», «-», «@», un tabulador o un\n"
    "                   retorno de carro lleva delante un apóstrofo, para que una hoja de cálculo lo\n"
    "                   muestre en vez de ejecutarlo como fórmula.\n"
    "  exportar --json  lo mismo en JSON, un objeto por solicitud, con los valores tal cual.\n"
    "\n"
    "Dónde está el registro: --base URL; si no, la variable de entorno MARBEL_REGISTRO; si no,\n"
    "el fichero registro.sqlite de la carpeta de datos (SQLite, nada que preparar). Para que\n"
    "varios puestos escriban en el mismo registro, PostgreSQL:\n"
    "  postgresql://USUARIO@SERVIDOR:PUERTO/BASE   (o ?host=CARPETA para un socket local;\n"
    "                                               también sslmode y connect_timeout)\n"
    "La contraseña puede ir en la dirección (USUARIO:CONTRASEÑA@), aunque es mejor dejarla en\n"
    "~/.pgpass o en PGPASSWORD; nunca se escribe en ningún mensaje. El programa crea las tablas\n"
    "y las pone al día él mismo.\n"
    "\n"
    "--puesto NOMBRE: el puesto de escaneo que lee el lote (por omisión, el nombre del ordenador).\n"
    "\n"
    "Códigos de salida: 0 si todo está bien; 1 si hay problemas (páginas ilegibles o que faltan,\n"
    "reimpresiones) o no se puede usar el registro; 2 si la orden está mal escrita.\n");

// Builds a multi-line usage from AyudaRegistro: the first line starts with "Uso: " and the rest
// with five blanks, so they line up. For example, "[--base URL] estado   (solicitudes …)" becomes
// "     " + PrefijoUso + "registro [--base URL] estado". section returns the whole line when it
// has no "   (".
QString Uso()
{
    QString uso;
    for (const QString& linea : AyudaRegistro.split(QLatin1Char('\n')))
        uso += (uso.isEmpty() ? QStringLiteral("Uso: ") : QStringLiteral("     ")) + PrefijoUso +
               QStringLiteral("registro ") + linea.section(QStringLiteral("   ("), 0, 0) + QLatin1Char('\n');
    return uso;
}

// Every usage error prints its reason, then the full usage, and exits with 2.
int MalUso(Contexto& ctx, const QString& motivo)
{
    ctx.errores << motivo << "\n" << Uso();
    return 2;
}

// Only n == 1 takes the singular: Plural(1, "lote", "lotes") gives "1 lote", Plural(0, "lote",
// "lotes") gives "0 lotes".
QString Plural(int n, const char* uno, const char* varios)
{
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(n == 1 ? uno : varios));
}

// The test of an interrupted batch: with MARBEL_REGISTRO_PAUSA="N:FICHERO", storing stops after
// N pages, inside its transaction, says so on standard error and waits until FICHERO exists (the
// test kills it meanwhile, or lets it go on).
std::function<void(int)> PausaDePrueba()
{
    // Unset or empty gives an empty function, so GuardaLote stores without pausing. A non-numeric
    // N becomes 0 through toInt.
    const QString valor = qEnvironmentVariable("MARBEL_REGISTRO_PAUSA");
    if (valor.isEmpty()) return {};
    const int n = valor.section(QLatin1Char(':'), 0, 0).toInt();
    const QString fichero = valor.section(QLatin1Char(':'), 1);
    return [n, fichero](int hojas) {
        // The count must match exactly, so the pause happens once, at the moment the N-th page is
        // stored.
        if (hojas != n) return;
        // It writes through stdio and flushes at once, so the message is out before the loop
        // blocks the process.
        std::fputs("registro: en pausa\n", stderr);
        std::fflush(stderr);
        while (!QFileInfo::exists(fichero))
            QThread::msleep(20);
    };
}

// The whole batch is read before anything is stored. If GuardaLote fails, every problem the reader
// collected is printed along with the storage error and the exit code is 1. On success it prints a
// one-line summary, then the problems.
int Leer(Contexto& ctx, RegistroLecturas& registro, const QString& puesto, int hilos, const QStringList& entradas)
{
    LectorSolicitudes lector;
    ctx.errores.flush();
    const ProgresoLectura leido = LeeLote(lector, entradas, hilos);
    ResumenLote resumen;
    QString error;
    // The batch record carries the station, the number of input files and the number of pages
    // read.
    if (!registro.GuardaLote(lector, {puesto, int(entradas.size()), leido.paginas}, resumen, &error,
                             PausaDePrueba())) {
        for (const ProblemaLectura& p : lector.Problemas())
            ctx.errores << p.Linea() << "\n";
        ctx.errores << error << "\n";
        return 1;
    }
    const QList<SolicitudLeida> solicitudes = lector.Solicitudes();
    // %1 takes the batch number; the six-string overload then fills %2 to %7, which is why
    // hojasYaGuardadas goes through QString::number. Example: "Lote 7 (puesto esc1): 12 páginas
    // leídas de 3 ficheros; 10 hojas guardadas, 2 ya estaban en el registro; 4 solicitudes."
    ctx.salida << QStringLiteral("Lote %1 (puesto %2): %3 de %4; %5, %6 ya estaban en el registro; %7.\n")
                      .arg(resumen.lote)
                      .arg(puesto, Plural(leido.paginas, "página leída", "páginas leídas"),
                           Plural(int(entradas.size()), "fichero", "ficheros"),
                           Plural(resumen.hojasNuevas, "hoja guardada", "hojas guardadas"),
                           QString::number(resumen.hojasYaGuardadas),
                           Plural(int(solicitudes.size()), "solicitud", "solicitudes"));
    // What the reading met, then what the batch's applications still lack as the register has
    // them now (a page stored by an earlier batch is not missing).
    QStringList problemas;
    // Unlike the failure path, which prints lector.Problemas(), this takes ProblemasLectura(),
    // because what each application lacks is taken below from the register's copy.
    for (const ProblemaLectura& p : lector.ProblemasLectura())
        problemas << p.Linea();
    problemas << resumen.conflictos;
    QList<SolicitudLeida> registradas;
    // Only the keys this batch touched are read back. A failure here exits with 1 even though the
    // batch is already stored.
    if (!registro.LeeSolicitudes(resumen.claves, registradas, &error)) {
        ctx.errores << error << "\n";
        return 1;
    }
    for (const SolicitudLeida& s : registradas)
        problemas << s.problemas;
    for (const QString& r : resumen.reimpresiones)
        problemas << QStringLiteral("Reimpresión: solicitud ") + r;
    for (const QString& p : problemas)
        ctx.errores << p << "\n";
    // Any reading problem, conflict, lack or reprint makes the exit code 1.
    return problemas.isEmpty() ? 0 : 1;
}

// Prints the register's address, its totals and then four sections. Complete applications never
// affect the exit code; any incomplete application, reprint or unreadable page makes it 1.
int Estado(Contexto& ctx, RegistroLecturas& registro, const DireccionRegistro& direccion)
{
    EstadoRegistro e;
    QString error;
    if (!registro.LeeEstado(e, &error)) {
        ctx.errores << error << "\n";
        return 1;
    }
    QTextStream& s = ctx.salida;
    s << "Registro: " << direccion.Texto() << "\n";
    s << QStringLiteral("%1 en %2 de %3.\n")
             .arg(Plural(e.hojas, "hoja guardada", "hojas guardadas"), Plural(e.lotes, "lote", "lotes"),
                  Plural(e.puestos, "puesto", "puestos"));
    s << "\nSolicitudes completas: " << e.completas.size() << "\n";
    for (const SolicitudLeida& c : e.completas)
        s << QStringLiteral("  %1  impresa el %2 a las %3: %4, %5, %6\n")
                 .arg(c.clave, c.fecha, c.hora, Plural(int(c.hojas.size()), "hoja", "hojas"),
                      Plural(int(c.vacantes.size()), "vacante", "vacantes"),
                      Plural(int(c.resultas.size()), "resulta", "resultas"));
    s << "\nSolicitudes incompletas: " << e.incompletas.size() << "\n";
    for (const SolicitudLeida& c : e.incompletas) {
        QStringList hojas;
        for (const HojaLeida& h : c.hojas)
            hojas << h.hoja.Nombre();
        s << QStringLiteral("  %1  impresa el %2 a las %3: tiene %4\n")
                 .arg(c.clave, c.fecha, c.hora, hojas.isEmpty() ? QStringLiteral("hojas sin primera página")
                                                                : hojas.join(QStringLiteral(", ")));
        for (const QString& p : c.problemas)
            s << "    " << p << "\n";
    }
    s << "\nReimpresiones: " << e.reimpresiones.size() << "\n";
    for (const QString& r : e.reimpresiones)
        s << "  " << r << "\n";
    s << "\nPáginas con problemas de lectura: " << e.problemas.size() << "\n";
    for (const ProblemaRegistrado& p : e.problemas)
        s << QStringLiteral("  %1 (puesto %2, lote %3): %4\n").arg(p.origen.Texto(), p.puesto).arg(p.lote).arg(p.texto);
    return e.incompletas.isEmpty() && e.reimpresiones.isEmpty() && e.problemas.isEmpty() ? 0 : 1;
}

// The codes are joined by single blanks in their stored order; an empty list gives an empty
// string.
QString Codigos(const QList<SolicitudLeida::Plaza>& plazas)
{
    QStringList c;
    for (const SolicitudLeida::Plaza& p : plazas)
        c << p.codigo;
    return c.join(QLatin1Char(' '));
}

// Each code is quoted by TextoJson; an empty list gives "[]".
QString ListaJson(const QList<SolicitudLeida::Plaza>& plazas)
{
    QStringList c;
    for (const SolicitudLeida::Plaza& p : plazas)
        c << TextoJson(p.codigo);
    return QLatin1Char('[') + c.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Only the complete applications are exported, taken from the same full state that Estado reads.
int Exportar(Contexto& ctx, RegistroLecturas& registro, bool csv)
{
    EstadoRegistro e;
    QString error;
    if (!registro.LeeEstado(e, &error)) {
        ctx.errores << error << "\n";
        return 1;
    }
    const QStringList& nombres = NombresCamposCodBarras();
    if (csv) {
        // The header's column order must match the rows built below: key, date, time, the field
        // names, then vacantes and resultas. Lines end in CRLF, and the header is not passed
        // through CampoCsv.
        QStringList cabecera{QStringLiteral("clave"), QStringLiteral("fecha"), QStringLiteral("hora")};
        cabecera << nombres << QStringLiteral("vacantes") << QStringLiteral("resultas");
        ctx.salida << cabecera.join(QLatin1Char(',')) << "\r\n";
        for (const SolicitudLeida& s : e.completas) {
            QStringList valores{s.clave, s.fecha, s.hora};
            valores << s.campos << Codigos(s.vacantes) << Codigos(s.resultas);
            // CampoCsv is applied to every value, including the key, the date and the joined plaza
            // codes.
            for (QString& v : valores)
                v = CampoCsv(v);
            ctx.salida << valores.join(QLatin1Char(',')) << "\r\n";
        }
        return 0;
    }
    // One object a line; the fields in the record's order.
    QStringList objetos;
    for (const SolicitudLeida& s : e.completas) {
        QStringList campos;
        // nombres.value(i) gives an empty name, not an out-of-range access, if an application has
        // more fields than there are names.
        for (qsizetype i = 0; i < s.campos.size(); ++i)
            campos << TextoJson(nombres.value(i)) + QStringLiteral(": ") + TextoJson(s.campos[i]);
        objetos << QStringLiteral("    {\"clave\": %1, \"fecha\": %2, \"hora\": %3, \"campos\": {%4}, "
                                  "\"vacantes\": %5, \"resultas\": %6}")
                       .arg(TextoJson(s.clave), TextoJson(s.fecha), TextoJson(s.hora),
                            campos.join(QStringLiteral(", ")), ListaJson(s.vacantes), ListaJson(s.resultas));
    }
    // With no complete application, the output is still valid JSON: an empty array.
    ctx.salida << (objetos.isEmpty() ? QStringLiteral("{\"solicitudes\": []}\n")
                                     : QStringLiteral("{\"solicitudes\": [\n") + objetos.join(QStringLiteral(",\n")) +
                                           QStringLiteral("\n]}\n"));
    return 0;
}

// Parses the options, the command and its inputs. The first non-option argument is the command and
// every later one is an input. Each command's arguments are checked before the register is opened,
// so a usage error exits with 2 without touching the database.
int Registro(Contexto& ctx)
{
    // Null and empty mean different things here: a --base with an empty value is rejected as a
    // usage error, while null makes DireccionRegistroDe fall back to MARBEL_REGISTRO or the data
    // folder.
    QString base; // null: not given
    QString puesto = QSysInfo::machineHostName();
    int hilos = 0;
    bool csv = false, json = false;
    QString orden;
    QStringList entradas;
    bool opciones = true;
    const QStringList& args = ctx.argumentos;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Consumes the next argument into destino by advancing i; it returns false when there is
        // none.
        const auto valor = [&](QString& destino) {
            if (i + 1 >= args.size()) return false;
            destino = args[++i];
            return true;
        };
        if (opciones && a == QLatin1String("--")) {
            opciones = false;
        } else if (opciones && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
            ctx.salida << Uso() << "\n" << TextoAyuda;
            return 0;
        } else if (opciones && a == QLatin1String("--base")) {
            if (!valor(base) || base.isEmpty()) return MalUso(ctx, QStringLiteral("Falta la dirección tras --base."));
        } else if (opciones && a == QLatin1String("--puesto")) {
            // A blank or whitespace-only station name is refused; the name is trimmed only when it
            // is handed to Leer.
            if (!valor(puesto) || puesto.trimmed().isEmpty())
                return MalUso(ctx, QStringLiteral("Falta el nombre del puesto tras --puesto."));
        } else if (opciones && a == QLatin1String("--hilos")) {
            QString n;
            if (!valor(n) || !LeeHilos(n, hilos))
                return MalUso(ctx, QStringLiteral("--hilos necesita un número de 1 a 256"));
        } else if (opciones && a == QLatin1String("--csv")) {
            csv = true;
        } else if (opciones && a == QLatin1String("--json")) {
            json = true;
        } else if (opciones && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            // Not repeated: a mistyped option may be a password.
            return MalUso(ctx, QStringLiteral("Opción desconocida."));
        } else if (orden.isEmpty()) {
            orden = a;
        } else {
            entradas << a;
        }
    }
    if (orden.isEmpty()) return MalUso(ctx, QStringLiteral("Falta la orden: leer, estado o exportar."));
    if (orden == QLatin1String("leer")) {
        if (entradas.isEmpty()) return MalUso(ctx, QStringLiteral("Faltan los ficheros que leer."));
        if (csv || json) return MalUso(ctx, QStringLiteral("--csv y --json son de «exportar»."));
    } else if (orden == QLatin1String("estado")) {
        if (!entradas.isEmpty() || csv || json) return MalUso(ctx, QStringLiteral("«estado» no lleva más argumentos."));
    } else if (orden == QLatin1String("exportar")) {
        if (!entradas.isEmpty()) return MalUso(ctx, QStringLiteral("«exportar» no lleva más argumentos."));
        // csv == json catches both cases: neither option given and both given.
        if (csv == json) return MalUso(ctx, QStringLiteral("«exportar» necesita --csv o --json (una de las dos)."));
    } else {
        return MalUso(ctx, QStringLiteral("Orden desconocida: %1").arg(orden));
    }

    DireccionRegistro direccion;
    QString error;
    if (!DireccionRegistroDe(base, ctx.carpetas.datos, direccion, &error)) {
        ctx.errores << error << "\n";
        // An address the user gave on the command line that cannot be used is a usage error (2); a
        // failure of the default address exits with 1.
        return base.isNull() ? 1 : 2;
    }
    RegistroLecturas registro;
    if (!registro.Abre(direccion, &error)) {
        ctx.errores << error << "\n";
        return 1;
    }
    if (orden == QLatin1String("leer")) return Leer(ctx, registro, puesto.trimmed(), hilos, entradas);
    if (orden == QLatin1String("estado")) return Estado(ctx, registro, direccion);
    // Only "exportar" is left, since every other command was refused above.
    return Exportar(ctx, registro, csv);
}

[[maybe_unused]] const bool registrado = RegistraComando(QStringLiteral("registro"), AyudaRegistro, &Registro);

} // namespace
} // namespace marbel::admin
