// "marbel-admin leer ...": the office's barcode reader. Reads printed applications back from
// scanned or printed pages instead of typing them again.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "Comandos.h"
#include "LectorSolicitudes.h"
#include "SalidaLectura.h"

namespace marbel::admin {
namespace {

const QString AyudaLeer = QStringLiteral("[--csv] ENTRADA...");

const QString TextoAyuda = QStringLiteral(
    "Lee los códigos de barras PDF417 de solicitudes impresas: ficheros PDF (impresos o escaneados)\n"
    "e imágenes (PNG, JPEG, TIFF de una o varias páginas, BMP), en cualquier orden y mezclados;\n"
    "un lote puede traer varias solicitudes, que se separan por su clave.\n"
    "\n"
    "De cada solicitud da su clave, la fecha y hora de impresión, sus hojas (P001 la primera,\n"
    "Vxxx las de Vacantes, Rxxx las de Resultas, con el fichero y la página donde están), los 38\n"
    "campos de la primera página por su nombre y las plazas elegidas (orden y código), en JSON o,\n"
    "con --csv, en CSV.\n"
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

// While it lives, what is written to standard error goes nowhere. The image and PDF libraries
// write there on their own of every damaged file ("libpng error", "Corrupt JPEG data", libtiff's
// directories...); the reader says which file and page and what is wrong, in its own words, once
// the reading is done.
class ErroresCallados
{
public:
    ErroresCallados()
    {
        std::fflush(stderr);
        m_copia = ::dup(STDERR_FILENO);
        const int nulo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_copia >= 0 && nulo >= 0) ::dup2(nulo, STDERR_FILENO);
        if (nulo >= 0) ::close(nulo);
    }
    ~ErroresCallados()
    {
        std::fflush(stderr);
        if (m_copia < 0) return;
        ::dup2(m_copia, STDERR_FILENO);
        ::close(m_copia);
    }
    ErroresCallados(const ErroresCallados&) = delete;
    ErroresCallados& operator=(const ErroresCallados&) = delete;

private:
    int m_copia = -1;
};

int Leer(Contexto& ctx)
{
    bool csv = false;
    QStringList entradas;
    bool opciones = true;
    for (const QString& a : ctx.argumentos) {
        if (opciones && a == QLatin1String("--")) {
            opciones = false;
        } else if (opciones && a == QLatin1String("--csv")) {
            csv = true;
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
    ctx.errores.flush();
    {
        const ErroresCallados callados;
        for (const QString& entrada : entradas)
            lector.LeeFichero(entrada);
    }
    const QList<SolicitudLeida> solicitudes = lector.Solicitudes();
    ctx.salida << (csv ? FormateaCsvSolicitudes(solicitudes) : FormateaJsonSolicitudes(solicitudes));
    const QList<ProblemaLectura> problemas = lector.Problemas();
    for (const ProblemaLectura& p : problemas)
        ctx.errores << p.Linea() << "\n";
    return problemas.isEmpty() ? 0 : 1;
}

[[maybe_unused]] const bool registrado = RegistraComando(QStringLiteral("leer"), AyudaLeer, &Leer);

} // namespace
} // namespace marbel::admin
