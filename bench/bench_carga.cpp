// The whole catalog loading sequence against its floor: merely reading and unscrambling the same
// sixteen catalog files. Reported per catalog size: time per load, "veces_suelo" (the best load's
// processor time over the best floor's), and memory ("pico_MB": the process's peak resident size
// so far; "catalogo_MB": what one loaded catalog keeps).
//
// Catalogs: "grande" is generated here (100 bodies, 20,000 posts in each call file, 40,000
// post-to-body links, 8,000 localities); "muestra" is the sample of the program folder next to
// this executable (../marbel/) when it has been built, or else a small generated one; "externo" is
// any program folder named by the environment variable MARBEL_CATALOGO (for instance one written
// by "marbel-admin catalogo generar").
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>
#include <ctime>
#include <map>
#include <memory>
#include <optional>

#include "CargaCatalogo.h"
#include "Catalogo.h"
#include "FicheroCifrado.h"
#include "FormatoCatalogo.h"
#include "PaginasCodigo.h"
#include "ServicioMensajes.h"

using namespace marbel;

namespace {

// --- Generated catalogs -------------------------------------------------------------------------

struct Tamano
{
    int cuerpos;
    int plazas;  // posts in each call file
    int enlaces; // post-to-body links
    int localidades;
};

// A line laid out as the loaders read it: each value at its field's column, cut to its width;
// later values overwrite earlier ones where columns are shared.
QString LineaDe(formato::Tabla tabla, std::initializer_list<std::pair<const char*, QString>> valores)
{
    // The line starts empty and grows only as far as the furthest field written; a gap before a
    // field's column is filled with blanks.
    QString linea;
    for (const auto& [nombre, valor] : valores) {
        for (const auto& c : tabla) {
            // Columns are numbered from 1 here, so a field whose start is 0 is skipped. A name
            // that appears at several columns of the table is written at each of them.
            if (qstrcmp(c.nombre, nombre) != 0 || c.inicio == 0) continue;
            const QString v = valor.left(c.largo);
            // Example: a field at column 5 with width 3 and value "ABCDE" gives v = "ABC". A
            // shorter line is padded to length 7, and then indices 4 to 6 are overwritten.
            if (linea.size() < c.inicio - 1 + v.size())
                linea = linea.leftJustified(c.inicio - 1 + v.size(), u' ');
            linea.replace(c.inicio - 1, v.size(), v);
        }
    }
    return linea;
}

// This pads on the left with zeros but never cuts: Num(7, 3) is "007" and Num(1234, 3) is "1234".
QString Num(int n, int ancho)
{
    return QString::number(n).rightJustified(ancho, u'0');
}

void Escribe(const QString& carpeta, const QString& fichero, const QStringList& lineas)
{
    // Each line is scrambled and converted to Windows-1252, while its CRLF ending stays plain.
    // LeeYDescifra relies on this when it leaves '\r' and '\n' untouched.
    QByteArray bytes;
    for (const QString& l : lineas)
        bytes += pagina_codigo::AWindows1252(CifraLinea(l)) + "\r\n";
    QFile f(carpeta + fichero);
    // If the file can't be opened or is written short, the process stops, so no benchmark runs on
    // a partial catalog.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("No se puede escribir %s", qPrintable(carpeta + fichero));
}

// Every post is in both call files with a five-character code; body codes have four characters,
// so every link key matches a call and every offer finds its call: the most work per link.
void GeneraCatalogo(const QString& programa, const Tamano& t)
{
    const QString f = programa + QStringLiteral("/ficheros/");
    QDir().mkpath(f);
    static const char* const nombresProvincia[] = {"Almería", "Cádiz", "Córdoba", "Granada",
                                                   "Huelva",  "Jaén",  "Málaga",  "Sevilla"};
    // Province codes are p * 7 + 4, giving "04", "11", "18" up to "53". The localities, offices,
    // areas and zones below use the same formula.
    const int provincias = 8;
    const int areas = 50;
    const int zonas = 400;
    const int grupos = 5;

    QStringList l;
    for (int p = 0; p < provincias; ++p)
        l << LineaDe(formato::Provincias, {{"CodProvincia", Num(p * 7 + 4, 2)},
                                           {"Provincia", QString::fromUtf8(nombresProvincia[p])}});
    Escribe(f, "F0001.enc", l);
    // F0001 and F0002 receive the same province lines.
    Escribe(f, "F0002.enc", l);

    l.clear();
    // Locality i goes to province i % 8 with number i / 8. With 8,000 localities, each province
    // gets numbers 000 to 999.
    for (int i = 0; i < t.localidades; ++i)
        l << LineaDe(formato::Localidades,
                     {{"CodProvincia", Num((i % provincias) * 7 + 4, 2)},
                      {"CodLocalidad", Num(i / provincias, 3)},
                      {"Localidad", QStringLiteral("Villanueva del Río nº %1").arg(i * 7919 % 100003)}});
    Escribe(f, "F0003.enc", l);

    l.clear();
    // A body code is a group letter plus three digits: c = 12 gives "C012".
    for (int c = 0; c < t.cuerpos; ++c)
        l << LineaDe(formato::Cuerpos,
                     {{"CodCuerpo", QChar(u'A' + c % grupos) + Num(c, 3)},
                      {"DescCuerpo", QStringLiteral("Cuerpo de Sanitarios Locales, escala %1").arg(c)}});
    Escribe(f, "F0004.enc", l);

    l.clear();
    // F0005 holds only the group letters A to E, one per line, not laid out by columns.
    for (int g = 0; g < grupos; ++g)
        l << QString(QChar(u'A' + g));
    Escribe(f, "F0005.enc", l);

    l.clear();
    for (int i = 0; i < 200; ++i)
        l << LineaDe(formato::Consejerias,
                     {{"CodConsejeria", Num(i, 3)},
                      {"Consejeria", QStringLiteral("Distrito Sanitario de la Sierra %1").arg(i)},
                      {"CodArea", Num(i % areas, 2)},
                      {"CodProvincia", Num((i % provincias) * 7 + 4, 2)}});
    Escribe(f, "F0006.enc", l);

    l.clear();
    for (int p = 0; p < t.plazas; ++p)
        l << LineaDe(formato::PlazasGrupos,
                     {{"CodPlaza", Num(p, 5)}, {"CodGrupo", QString(QChar(u'A' + p % grupos))}});
    Escribe(f, "F0007.enc", l);

    l.clear();
    // Link e points to post e % plazas. For "grande", post 3 gets body 3 at e = 3 and body (1 * 37
    // + 3) % 100 = 40 at e = 20003.
    for (int e = 0; e < t.enlaces; ++e) {
        const int plaza = e % t.plazas;
        const int cuerpo = (e / t.plazas * 37 + plaza) % t.cuerpos;
        // Two blanks before the four-character body code keep the key at five characters.
        l << LineaDe(formato::PlazasCuerpos,
                     {{"CodPlaza", Num(plaza, 5)},
                      {"CodCuerpo", QStringLiteral("  ") + QChar(u'A' + cuerpo % grupos) + Num(cuerpo, 3)}});
    }
    Escribe(f, "F0008.enc", l);

    for (const char* fichero : {"F0009.enc", "F0010.enc"}) {
        l.clear();
        for (int p = 0; p < t.plazas; ++p) {
            // The locality code is the province, the locality number and "00". For p = 9 this is
            // "11" + "001" + "00" = "1100100".
            const int loc = p % t.localidades;
            const QString codLocalidad = Num((loc % provincias) * 7 + 4, 2) + Num(loc / provincias, 3) + "00";
            l << LineaDe(formato::Convocatorias,
                         {{"CodConvocatoria", Num(p, 5)},
                          {"NomConvocatoria", QStringLiteral("Médico de Equipo Básico de Atención Primaria")},
                          {"Consejeria", QStringLiteral("Distrito Sanitario de la Sierra %1").arg(p % 200)},
                          {"Localidad", QStringLiteral("Villanueva del Río nº %1").arg(loc * 7919 % 100003)},
                          {"CodConsejeria", Num(p % 20, 2) + codLocalidad.left(1)},
                          {"CodLocalidad", codLocalidad},
                          {"CodArea", Num(p % areas, 2)},
                          {"CodZona", Num(p % zonas, 4)},
                          {"Demarcacion", Num(p % 9, 2)}});
        }
        Escribe(f, fichero, l);
    }

    // F0011 gets the even post codes and F0012 the odd ones, so together they list every post
    // once.
    for (const auto& [fichero, resto] : {std::pair{"F0011.enc", 0}, std::pair{"F0012.enc", 1}}) {
        l.clear();
        for (int p = resto; p < t.plazas; p += 2)
            l << Num(p, 5);
        Escribe(f, fichero, l);
    }

    l.clear();
    // There are 400 zones, with zone z in area z % 50 and zone code z % 100.
    for (int z = 0; z < zonas; ++z)
        l << LineaDe(formato::Zonas, {{"CodArea", Num(z % areas, 2)},
                                      {"CodZona", Num(z % 100, 2)},
                                      {"Zona", QStringLiteral("Zona Básica ") + QString::number(z)},
                                      {"CodProvincia", Num((z % provincias) * 7 + 4, 2)},
                                      {"CodInstitucion", Num(z % 99, 3)}});
    Escribe(f, "F0013.enc", l);

    l.clear();
    for (int a = 0; a < areas; ++a)
        l << LineaDe(formato::Areas, {{"CodArea", Num(a, 2)},
                                      {"CodProvincia", Num((a % provincias) * 7 + 4, 2)},
                                      {"Area", QStringLiteral("Área de Gestión Sanitaria %1").arg(a)}});
    Escribe(f, "F0014.enc", l);

    l.clear();
    // esOtras is "S" for situations 0, 3, 6 and 9, and "N" for the others.
    for (int s = 0; s < 10; ++s)
        l << LineaDe(formato::Situaciones,
                     {{"CodSituacion", Num(s, 2)},
                      {"esOtras", s % 3 ? "N" : "S"},
                      {"Situacion", QStringLiteral("Situación administrativa %1").arg(s)}});
    Escribe(f, "F0015.enc", l);

    l.clear();
    for (int i = 0; i < 99; ++i)
        l << LineaDe(formato::Instituciones, {{"CodInstitucion", Num(i, 2)}, {"CodLocalidad", Num(i, 7)}});
    Escribe(f, "F0016.enc", l);

    QFile texto(f + "FicheroTexto.txt");
    // Unlike Escribe, a failed open of these two files does not stop the process.
    if (texto.open(QIODevice::WriteOnly))
        texto.write("Concurso de Sanitarios Locales\r\nCatalogo de prueba\r\n");
    QFile conf(programa + "/conf.xml");
    if (conf.open(QIODevice::WriteOnly))
        conf.write("<Configuracion Nombre=\"Concurso\"><Gaceta><Texto>BOJA</Texto></Gaceta></Configuracion>");
}

// Only conf.xml and the plain files directly in ficheros are copied, and copy results are not
// checked.
void CopiaCarpeta(const QString& origen, const QString& destino)
{
    QDir().mkpath(destino + "/ficheros");
    QFile::copy(origen + "/conf.xml", destino + "/conf.xml");
    for (const QString& n : QDir(origen + "/ficheros").entryList(QDir::Files))
        QFile::copy(origen + "/ficheros/" + n, destino + "/ficheros/" + n);
}

// Owns the temporary folder holding one catalog. origen is the label shown with the results: the
// source folder, or "generado".
struct Carpeta
{
    std::unique_ptr<QTemporaryDir> dir;
    QString origen;
};

const Carpeta& CarpetaDe(const std::string& nombre)
{
    // The map is static, so each catalog is generated or copied once per process, and Suelo and
    // Carga of the same name share it. Inserting into std::map keeps the returned references
    // valid.
    static std::map<std::string, Carpeta> carpetas;
    auto it = carpetas.find(nombre);
    if (it != carpetas.end()) return it->second;
    Carpeta c{std::make_unique<QTemporaryDir>(), {}};
    // Any name other than "externo" or "grande" takes the sample path.
    if (nombre == "externo") {
        CopiaCarpeta(qEnvironmentVariable("MARBEL_CATALOGO"), c.dir->path());
        c.origen = qEnvironmentVariable("MARBEL_CATALOGO");
    } else if (nombre == "grande") {
        GeneraCatalogo(c.dir->path(), {100, 20000, 40000, 8000});
        c.origen = QStringLiteral("generado");
    } else {
        const QString programa = QCoreApplication::applicationDirPath() + "/../marbel";
        // The built sample is used only when both its last catalog file and conf.xml exist.
        if (QFile::exists(programa + "/ficheros/F0016.enc") && QFile::exists(programa + "/conf.xml")) {
            CopiaCarpeta(programa, c.dir->path());
            c.origen = QDir::cleanPath(programa);
        } else {
            GeneraCatalogo(c.dir->path(), {20, 2000, 4000, 500});
            c.origen = QStringLiteral("generado");
        }
    }
    return carpetas.emplace(nombre, std::move(c)).first->second;
}

// --- Measures -------------------------------------------------------------------------------------

double MegasDe(const char* campo)
{
    // Lines look like "VmRSS:   204800 kB". The first word after the field name is taken and
    // divided by 1024, so 204800 gives 200 MB. If the file or the field is missing, the result is
    // 0.
    QFile estado(QStringLiteral("/proc/self/status"));
    if (!estado.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& linea : estado.readAll().split('\n'))
        if (linea.startsWith(campo))
            return linea.mid(qstrlen(campo)).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The floor: read each of the sixteen files whole, unscramble it byte by byte and take it as text.
qsizetype LeeYDescifra(const QString& rutaFicheros)
{
    // One table lookup per byte replaces adding kDesplazamientoCatalogo modulo 256 each time.
    std::array<char, 256> tabla{};
    for (int b = 0; b < 256; ++b)
        tabla[size_t(b)] = char((b + kDesplazamientoCatalogo) & 0xFF);
    qsizetype total = 0;
    for (int i = 1; i <= 16; ++i) {
        QByteArray bytes =
            LeeFicheroEntero(rutaFicheros + QStringLiteral("F%1.enc").arg(i, 4, 10, QChar(u'0')));
        for (char& c : bytes)
            if (c != '\r' && c != '\n') c = tabla[static_cast<unsigned char>(c)];
        // The character counts are summed and returned so that the work has a result DoNotOptimize
        // can keep.
        total += pagina_codigo::DesdeWindows1252(bytes).size();
    }
    return total;
}

// Processor time of this thread: the machine is shared, and waiting for it is not our cost.
double SegundosCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double SueloDe(const QString& rutaFicheros)
{
    // 1e9 seconds stands as "no run yet". The floor is the best of seven runs, which is the least
    // disturbed one.
    double mejor = 1e9;
    for (int i = 0; i < 7; ++i) {
        const double t0 = SegundosCpu();
        benchmark::DoNotOptimize(LeeYDescifra(rutaFicheros));
        mejor = std::min(mejor, SegundosCpu() - t0);
    }
    return mejor;
}

void CargaEntera(const QString& programa, Catalogo& cat)
{
    ServicioMensajesGuion mensajes;
    ProgresoCarga progreso;
    const QString ruta = programa + "/ficheros/";
    // The bodies are loaded first. Because || short-circuits, CargaCatalogo runs only when that
    // first load has finished, and either one failing stops the process with the collected
    // messages.
    if (!CargaCuerposInicio(ruta, cat, mensajes).Terminada() ||
        !CargaCatalogo(programa, ruta, cat, mensajes, progreso).Terminada())
        qFatal("La carga falló: %s", qPrintable(mensajes.Textos().join(" | ")));
}

void Suelo(benchmark::State& estado, const std::string& nombre)
{
    const Carpeta& c = CarpetaDe(nombre);
    const QString ruta = c.dir->path() + "/ficheros/";
    // The framework times each iteration itself; this floor keeps no processor-time counter of its
    // own.
    for (auto _ : estado)
        benchmark::DoNotOptimize(LeeYDescifra(ruta));
    estado.SetLabel(c.origen.toStdString());
}

void Carga(benchmark::State& estado, const std::string& nombre)
{
    const Carpeta& c = CarpetaDe(nombre);
    // The floor is measured once per run, outside the timed loop, on the same files the load
    // reads.
    const double suelo = SueloDe(c.dir->path() + "/ficheros/");
    std::optional<Catalogo> cat;
    double mejor = 1e9;
    // Freed memory is not always given back to the system: only the first load of a catalog in the
    // process says what it keeps.
    static std::map<std::string, double> retenidos;
    // -1 marks "not measured yet" for this catalog name.
    double& retenido = retenidos.try_emplace(nombre, -1.0).first->second;
    for (auto _ : estado) {
        // With timing paused, the previous catalog is destroyed and an empty one built. The
        // resident size is then read, so the difference after loading is what the load added.
        estado.PauseTiming();
        cat.reset();
        const double antes = MegasDe("VmRSS:");
        cat.emplace();
        estado.ResumeTiming();
        const double t0 = SegundosCpu();
        CargaEntera(c.dir->path(), *cat);
        // Like the floor, the load is judged by its best thread processor time and not by the
        // framework's average.
        mejor = std::min(mejor, SegundosCpu() - t0);
        estado.PauseTiming();
        if (retenido < 0) retenido = MegasDe("VmRSS:") - antes;
        estado.ResumeTiming();
    }
    // Example: a best load of 120 ms against a 30 ms floor gives 4.
    estado.counters["veces_suelo"] = mejor / suelo;
    estado.counters["carga_cpu_ms"] = mejor * 1000;
    estado.counters["suelo_cpu_ms"] = suelo * 1000;
    estado.counters["pico_MB"] = MegasDe("VmHWM:");
    estado.counters["catalogo_MB"] = retenido;
    // These counts read the catalog left by the last iteration, still held in cat.
    estado.counters["convocatorias"] = cat->rsConvocatorias9->RecordCount();
    // The lambda is called at once: it sets the link recordset's filter to 0, then gives its
    // record count to the counter.
    estado.counters["enlaces"] = [&] {
        cat->rsPlazasCuerpos->SetFilter(0);
        return cat->rsPlazasCuerpos->RecordCount();
    }();
    estado.SetLabel(c.origen.toStdString());
}

} // namespace

BENCHMARK_CAPTURE(Suelo, muestra, std::string("muestra"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Carga, muestra, std::string("muestra"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Suelo, grande, std::string("grande"))->Unit(benchmark::kMillisecond);
// The large load runs for at least two seconds, so its best time comes from several loads.
BENCHMARK_CAPTURE(Carga, grande, std::string("grande"))->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    // The application object must exist before CarpetaDe asks for applicationDirPath.
    QCoreApplication app(argc, argv);
    // The external catalog is registered before Initialize, so benchmark filters on the command
    // line also apply to it.
    if (!qEnvironmentVariableIsEmpty("MARBEL_CATALOGO")) {
        benchmark::RegisterBenchmark("Suelo/externo", Suelo, std::string("externo"))
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("Carga/externo", Carga, std::string("externo"))
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    // An argument the framework does not recognise ends the run with status 1 before anything is
    // measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
