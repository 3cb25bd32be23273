// "marbel-admin catalogo cifrar | descifrar": writing and reading catalog files for the people who
// prepare them. A source is either the plain catalog lines themselves or, after a "#columnas" line,
// tab-separated records laid out by it (DisposicionCatalogo.h).
#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "ComandosCatalogo.h"
#include "DisposicionCatalogo.h"
#include "Fallo.h"
#include "FicheroCifrado.h"
#include "FicheroSeguro.h"
#include "FicherosPropios.h"
#include "ServicioMensajes.h"
#include "Sesion.h"
#include "PaginasCodigo.h"

namespace marbel::admin {
namespace {

const QString AyudaCifrar = QStringLiteral("[--sin-cifrar] [--cp850 INICIO:ANCHO]... ENTRADA SALIDA|-");
const QString AyudaDescifrar = QStringLiteral("[--cp850 INICIO:ANCHO]... ENTRADA SALIDA|-");

// Reads the characters of `linea` in the given columns back as code page 850 text.
QString DesdeColumnasCp850(QString linea, const std::vector<std::pair<int, int>>& columnas)
{
    for (const auto& [inicio, ancho] : columnas) {
        const int desde = inicio - 1;
        if (desde >= linea.size()) continue;
        const int n = std::min<int>(ancho, int(linea.size()) - desde);
        const QString tramo = linea.mid(desde, n);
        QByteArray bytes;
        for (const QChar c : tramo) bytes.append(char(pagina_codigo::ByteWindows1252(c)));
        linea.replace(desde, n, pagina_codigo::DesdeCp850(bytes));
    }
    return linea;
}

// Whether SALIDA would replace one of the program's own files (said on standard error). A
// catalog file written by "cifrar" is that command's job; nothing else of the program's is.
bool SalidaPropia(Contexto& ctx, const QString& salida, bool catalogo)
{
    if (salida == QLatin1String("-")) return false;
    ServicioMensajesConsola consola;
    const Sesion sesion(ctx.carpetas, consola);
    const QString propio = FicheroPropio(sesion, salida, catalogo);
    if (propio.isEmpty()) return false;
    ctx.errores << "No se puede escribir en " << salida << ": es " << propio << ", que el programa necesita\n";
    return true;
}

// SALIDA "-": the bytes as they are, on standard output.
bool EscribeSalida(Contexto& ctx, const QByteArray& datos, QString& error)
{
    ctx.salida.flush();
    if (std::fwrite(datos.constData(), 1, size_t(datos.size()), stdout) != size_t(datos.size()) ||
        std::fflush(stdout) != 0) {
        error = QStringLiteral("No se ha podido escribir en la salida estándar.");
        return false;
    }
    return true;
}

// What the tool's user names is read as it comes, a pipe included; a folder is refused, and so is
// anything larger than a catalog file may be (before it is read, when its size is known).
bool LeeFichero(const QString& ruta, QByteArray& datos, QString& error)
{
    QString motivo;
    if (LeeFicheroRegular(ruta, datos, &motivo, false, kTamanoMaximoCatalogo) == FalloLectura::Ninguno) return true;
    error = QStringLiteral("No se puede leer el fichero\n%1\n%2").arg(ruta, motivo);
    return false;
}

// "--cp850 INICIO:ANCHO", as often as needed.
bool LeeOpcionCp850(const QString& valor, std::vector<std::pair<int, int>>& columnas, QString& error)
{
    const QStringList trozos = valor.split(QLatin1Char(':'));
    bool bien1 = false, bien2 = false;
    const int inicio = trozos.size() == 2 ? trozos[0].toInt(&bien1) : 0;
    const int ancho = trozos.size() == 2 ? trozos[1].toInt(&bien2) : 0;
    if (!bien1 || !bien2 || inicio < 1 || ancho < 1) {
        error = QStringLiteral("--cp850 espera INICIO:ANCHO, por ejemplo 5:50");
        return false;
    }
    columnas.emplace_back(inicio, ancho);
    return true;
}

// cifrar [--sin-cifrar] [--cp850 INICIO:ANCHO]... ENTRADA SALIDA   (SALIDA "-": standard output)

// The words of cifrar and descifrar: "--cp850 INICIO:ANCHO" (any number), "--sin-cifrar" where it
// is allowed, and the positional words.
struct Opciones
{
    bool cifrada = true;
    std::vector<std::pair<int, int>> columnasCp850;
    QStringList posicionales;
};

bool LeeOpciones(const QStringList& args, bool admiteSinCifrar, Opciones& o, QString& error)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (admiteSinCifrar && args[i] == QLatin1String("--sin-cifrar")) {
            o.cifrada = false;
        } else if (args[i] == QLatin1String("--cp850") && i + 1 < args.size()) {
            if (!LeeOpcionCp850(args[++i], o.columnasCp850, error)) return false;
        } else {
            o.posicionales << args[i];
        }
    }
    return true;
}

int Cifra(Contexto& ctx)
{
    Opciones o;
    QString error;
    if (!LeeOpciones(ctx.argumentos, true, o, error)) {
        ctx.errores << error << "\n";
        return 2;
    }
    const bool cifrada = o.cifrada;
    const std::vector<std::pair<int, int>>& columnasCp850 = o.columnasCp850;
    const QStringList& posicionales = o.posicionales;
    if (posicionales.size() != 2) {
        ctx.errores << "Uso: " << PrefijoUso << "catalogo cifrar " << AyudaCifrar << "\n";
        return 2;
    }
    const QString& entrada = posicionales[0];
    const QString& salida = posicionales[1];
    if (SalidaPropia(ctx, salida, true)) return 1;

    QByteArray bruto;
    if (!LeeFichero(entrada, bruto, error)) {
        ctx.errores << error << "\n";
        return 1;
    }
    if (bruto.startsWith("\xEF\xBB\xBF")) bruto.remove(0, 3);
    const QStringList lineas = SeparaLineas(QString::fromUtf8(bruto));

    // With a "#columnas" line the source is tab-separated records; without one every line is the
    // plain catalog line itself.
    std::optional<DisposicionCatalogo> disposicion;
    for (const QString& l : lineas) {
        if (l.startsWith(QLatin1String("#columnas"))) {
            DisposicionCatalogo d;
            if (!LeeDisposicion(l.mid(9), d, error)) {
                ctx.errores << entrada << ": " << error << "\n";
                return 1;
            }
            disposicion = d;
            break;
        }
        if (!l.startsWith(QLatin1Char('#')) && !l.trimmed().isEmpty()) break;
    }
    if (disposicion && !columnasCp850.empty()) {
        ctx.errores << entrada << ": --cp850 no se usa con #columnas (márquelo allí con :cp850)\n";
        return 2;
    }

    QByteArray datos;
    datos.reserve(bruto.size());
    for (qsizetype n = 0; n < lineas.size(); ++n) {
        const QString& fuente = lineas[n];
        QString linea;
        if (disposicion) {
            if (fuente.startsWith(QLatin1Char('#')) || fuente.trimmed().isEmpty()) continue;
            if (!ComponeLinea(*disposicion, fuente.split(QLatin1Char('\t')), linea, error)) {
                ctx.errores << entrada << ":" << n + 1 << ": " << error << "\n";
                return 1;
            }
        } else {
            linea = fuente;
            for (const auto& [inicio, ancho] : columnasCp850) {
                for (int k = inicio - 1; k < std::min<int>(int(linea.size()), inicio - 1 + ancho); ++k) {
                    const auto c = ComoCp850(linea.at(k));
                    if (!c) {
                        ctx.errores << entrada << ":" << n + 1 << ": columna " << k + 1
                                    << ": el carácter " << MuestraCaracter(linea.at(k))
                                    << " no existe en la página de códigos 850\n";
                        return 1;
                    }
                    linea[k] = *c;
                }
            }
        }
        try {
            AnadeLineaCatalogo(datos, linea, cifrada);
        } catch (const Fallo& f) {
            ctx.errores << entrada << ":" << n + 1 << ": " << f.Descripcion() << "\n";
            return 1;
        }
    }
    if (!(salida == QLatin1String("-") ? EscribeSalida(ctx, datos, error)
                                       : GuardaFicheroSeguro(salida, datos, &error))) {
        ctx.errores << error << "\n";
        return 1;
    }
    return 0;
}

// descifrar [--cp850 INICIO:ANCHO]... ENTRADA SALIDA   (SALIDA "-": standard output)

int Descifra(Contexto& ctx)
{
    Opciones o;
    QString error;
    if (!LeeOpciones(ctx.argumentos, false, o, error)) {
        ctx.errores << error << "\n";
        return 2;
    }
    const std::vector<std::pair<int, int>>& columnasCp850 = o.columnasCp850;
    const QStringList& posicionales = o.posicionales;
    if (posicionales.size() != 2) {
        ctx.errores << "Uso: " << PrefijoUso << "catalogo descifrar " << AyudaDescifrar << "\n";
        return 2;
    }
    if (SalidaPropia(ctx, posicionales[1], false)) return 1;
    QByteArray bruto;
    if (!LeeFichero(posicionales[0], bruto, error)) {
        ctx.errores << error << "\n";
        return 1;
    }
    // Lines end at CR LF (or a lone LF); empty lines are kept, so the line numbers are the file's.
    QList<QByteArray> lineas = bruto.split('\n');
    if (!lineas.isEmpty() && lineas.back().isEmpty()) lineas.removeLast();
    QString texto;
    texto.reserve(bruto.size());
    for (qsizetype n = 0; n < lineas.size(); ++n) {
        QByteArray bytes = lineas[n];
        if (bytes.endsWith('\r')) bytes.chop(1);
        try {
            const QString plana = DescifraLinea(pagina_codigo::DesdeWindows1252(bytes), kDesplazamientoCatalogo);
            texto += DesdeColumnasCp850(plana, columnasCp850);
            texto += QLatin1Char('\n');
        } catch (const Fallo& f) {
            ctx.errores << posicionales[0] << ":" << n + 1 << ": " << f.Descripcion() << "\n";
            return 1;
        }
    }
    if (posicionales[1] == QLatin1String("-")) {
        ctx.salida << texto;
        return 0;
    }
    if (!GuardaFicheroSeguro(posicionales[1], texto.toUtf8(), &error)) {
        ctx.errores << error << "\n";
        return 1;
    }
    return 0;
}

[[maybe_unused]] const bool registradoCifrar = RegistraSubcomandoCatalogo(
    QStringLiteral("cifrar"),
    AyudaCifrar + QStringLiteral("   (texto plano a fichero de catálogo; -: salida estándar)"), &Cifra);
[[maybe_unused]] const bool registradoDescifrar = RegistraSubcomandoCatalogo(
    QStringLiteral("descifrar"), AyudaDescifrar + QStringLiteral("   (y al revés; -: salida estándar)"),
    &Descifra);

} // namespace
} // namespace marbel::admin
