// "marbel-admin leer ...": the office's barcode reader. Reads printed applications back from
// scanned or printed pages instead of typing them again.
#include "Comandos.h"
#include "LecturaLote.h"
#include "LectorSolicitudes.h"
#include "SalidaLectura.h"

namespace marbel::admin {
namespace {

// AyudaLeer is the one-line usage: it goes after "Uso: " in every usage message below and is
// handed to RegistraComando, while TextoAyuda is printed only for --help.
const QString AyudaLeer = QStringLiteral("[--csv] [--hilos N] ENTRADA...");

const QString TextoAyuda = QStringLiteral(
    "Lee los códigos de barras PDF417 de solicitudes impresas: ficheros PDF (impresos o escaneados)\n"
    "e imágenes (PNG, JPEG, TIFF de una o varias páginas, BMP), en cualquier orden y mezclados;\n"
    "un lote puede traer varias solicitudes, que se separan por su clave.\n"
    "\n"
    "De cada solicitud da su clave, la fecha y hora de impresión, sus hojas (P001 la primera,\n"
    "Vxxx las de Vacantes, Rxxx las de Resultas, con el fichero y la página donde están), los 38\n"
    "campos de la primera página por su nombre y las plazas elegidas (orden y código), en JSON o,\n"
    "con --csv, en CSV. En el CSV, un valor que empieza por «=», «+», «-», «@», un tabulador o un\n"
    "retorno de carro lleva delante un apóstrofo, para que una hoja de cálculo lo muestre en vez de\n"
    "ejecutarlo como fórmula; el JSON da los valores tal cual.\n"
    "\n"
    "Las páginas se leen a la vez en todos los núcleos del ordenador (--hilos N: N a la vez), y\n"
    "los resultados salen en el orden de los ficheros y sus páginas. Un lote que tarda más de unos\n"
    "segundos dice cada segundo por la salida de errores cuántas páginas lleva leídas de cuántas y\n"
    "cuántas solicitudes ha encontrado. Las imágenes escaneadas a más de unos 470 ppp (600 ppp)\n"
    "se reducen a la mitad antes de buscar los códigos.\n"
    "\n"
    "Los campos vuelven con «ñ» y «Ñ», y con las vocales acentuadas, que el código de barras guarda\n"
    "sin distinguir el acento: todas vuelven con acento agudo («à» o «ü» se leen «á» y «ú»). Lo que\n"
    "la impresión cambió por un blanco o un punto (¿ ? ¡ ! º ª ·), la «ç» y las comillas dobles\n"
    "no se recuperan. Las fechas van como AAAAMMDD, «00000000» si estaban vacías.\n"
    "\n"
    "Comprueba que todas las hojas de una solicitud tengan su clave y su hora de impresión, que\n"
    "esté su primera página con 38 campos, que las hojas de Vacantes y de Resultas vayan desde la\n"
    "001 sin huecos ni repeticiones, terminadas en «F», y que sus órdenes sigan de una hoja a otra.\n"
    "Cada problema sale en una línea por la salida de errores, con el fichero y la página, y la\n"
    "orden termina con código 1; sin problemas, con 0.\n");

// Options count only until a bare "--"; after it every argument is an input, even one starting
// with '-'. It returns 2 on a usage error, 0 after help, and otherwise 1 if the reader reported
// any problem, else 0.
int Leer(Contexto& ctx)
{
    bool csv = false;
    // 0 means --hilos was not given, and LeeLote receives it as is.
    int hilos = 0;
    QStringList entradas;
    bool opciones = true;
    for (qsizetype i = 0; i < ctx.argumentos.size(); ++i) {
        const QString& a = ctx.argumentos[i];
        if (opciones && a == QLatin1String("--")) {
            opciones = false;
        } else if (opciones && a == QLatin1String("--csv")) {
            csv = true;
        } else if (opciones && a == QLatin1String("--hilos")) {
            // The bounds check comes first, so a trailing --hilos with no value is a usage error
            // instead of reading past the list; the value is consumed by ++i whether or not
            // LeeHilos accepts it.
            if (i + 1 >= ctx.argumentos.size() || !LeeHilos(ctx.argumentos[++i], hilos)) {
                ctx.errores << "--hilos necesita un número de 1 a 256\n"
                            << "Uso: " << PrefijoUso << "leer " << AyudaLeer << "\n";
                return 2;
            }
        } else if (opciones && (a == QLatin1String("--help") || a == QLatin1String("-h"))) {
            ctx.salida << "Uso: " << PrefijoUso << "leer " << AyudaLeer << "\n\n" << TextoAyuda;
            return 0;
        } else if (opciones && a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            ctx.errores << "Opción desconocida: " << a << "\n"
                        << "Uso: " << PrefijoUso << "leer " << AyudaLeer << "\n";
            return 2;
        } else {
            entradas << a;
        }
    }
    if (entradas.isEmpty()) {
        ctx.errores << "Uso: " << PrefijoUso << "leer " << AyudaLeer << "\n";
        return 2;
    }

    LectorSolicitudes lector;
    // Whatever is already queued on ctx.errores is flushed before the batch starts, so it is not
    // mixed with anything the reading writes to standard error meanwhile.
    ctx.errores.flush();
    LeeLote(lector, entradas, hilos);
    // The results are written only once the whole batch has been read, in one piece, as CSV or
    // JSON.
    const QList<SolicitudLeida> solicitudes = lector.Solicitudes();
    ctx.salida << (csv ? FormateaCsvSolicitudes(solicitudes) : FormateaJsonSolicitudes(solicitudes));
    const QList<ProblemaLectura> problemas = lector.Problemas();
    // The problems follow the results, one line each, and any one of them makes the exit code 1.
    for (const ProblemaLectura& p : problemas)
        ctx.errores << p.Linea() << "\n";
    return problemas.isEmpty() ? 0 : 1;
}

// Registration happens during static initialization; the bool exists only to run RegistraComando.
[[maybe_unused]] const bool registrado = RegistraComando(QStringLiteral("leer"), AyudaLeer, &Leer);

} // namespace
} // namespace marbel::admin
