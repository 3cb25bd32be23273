// Choosing posts on a catalog of 20,000: "Insertar Todas" into an empty list and into a list of
// 5,000 (against the floor of copying the same rows into the list), and one refilter of the posts
// through the Vacantes cascade when a province is picked (against one linear pass over the posts).
// Each benchmark measures its floor in the same run and reports "veces_suelo": its processor time
// over the floor's.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

#include "FiltroPlazas.h"
#include "GuardadoSolicitud.h"
#include "ListaDatos.h"
#include "OrdenPlazas.h"
#include "PaginaDatosPersonales.h"
#include "PaginaVacantes.h"
#include "ServicioMensajes.h"
#include "Sesion.h"
#include "TablasCatalogo.h"
#include "frmSolicitudes.h"

using namespace marbel;

namespace {

// Sizes of the synthetic catalog: 20,000 posts over 8 provinces, 36 areas of 5 zones each, 300
// localities and 77 institutions.
constexpr int kPlazas = 20000;
constexpr int kProvincias = 8;
constexpr int kAreas = 36;
constexpr int kZonasPorArea = 5;
constexpr int kLocalidades = 300;
constexpr int kInstituciones = 77;

// Zero-padded decimal at least `ancho` digits wide, e.g. Num(7, 3) gives "007"; the width is a
// minimum, so a wider number is not cut.
QString Num(int n, int ancho)
{
    return QStringLiteral("%1").arg(n, ancho, 10, QLatin1Char('0'));
}

// Cycles any index over the eight province codes, 1-based and two digits: Provincia(0) is "01",
// Provincia(7) is "08" and Provincia(9) is "02".
QString Provincia(int i)
{
    return Num(i % kProvincias + 1, 2);
}

// Values are set by position, so `valores` must follow the field order of the table's format.
void Fila(const RecordsetPtr& rs, const QStringList& valores)
{
    rs->AddNew();
    for (int i = 0; i < valores.size(); ++i)
        rs->SetValue(i, valores[i]);
    rs->Update();
}

// The catalog tables the Vacantes page filters, sized like a large competition.
void CreaCatalogo(Catalogo& c)
{
    CreaTabla(c.rsCuerpos, formato::Cuerpos);
    Fila(c.rsCuerpos, {"B20000", "Enfermería", "B"});
    CreaTabla(c.rsGrupos, formato::Grupos);
    Fila(c.rsGrupos, {"B"});
    CreaRsProvincias(c.rsProvincias);
    CreaRsProvincias(c.rsProvincias2);
    // Both province tables get the same eight rows.
    for (int p = 0; p < kProvincias; ++p) {
        Fila(c.rsProvincias, {Provincia(p), QStringLiteral("Provincia %1").arg(p)});
        Fila(c.rsProvincias2, {Provincia(p), QStringLiteral("Provincia %1").arg(p)});
    }
    CreaRsAreas(c.rsAreas);
    CreaRsAreas(c.rsAreas2);
    // Area a belongs to Provincia(a): 36 areas over 8 provinces give five areas to provinces 01 to
    // 04 (a = 0, 8, 16, 24, 32 for "01") and four to 05 to 08.
    for (int a = 0; a < kAreas; ++a)
        Fila(c.rsAreas, {Num(a + 1, 2), QStringLiteral("Área %1").arg(a), Provincia(a)});
    CreaRsZonas(c.rsZonas);
    CreaRsZonas2(c.rsZonas2);
    // 180 zones, numbered "001" to "180"; area a owns zones a*5+1 to a*5+5, and each zone's
    // institution is the area's own.
    for (int a = 0; a < kAreas; ++a)
        for (int z = 0; z < kZonasPorArea; ++z)
            Fila(c.rsZonas, {Num(a * kZonasPorArea + z + 1, 3), QStringLiteral("Zona %1-%2").arg(a).arg(z),
                             Num(a + 1, 2), Provincia(a), Num(a % kInstituciones + 1, 3)});
    // The three locality tables get the same 300 rows; each code is the province followed by the
    // three-digit index, e.g. i = 9 gives "02" + "009" = "02009".
    for (RecordsetPtr* l : {&c.rsLocalidades, &c.rsLocalidadesVac, &c.rsLocalidadesRes}) {
        CreaTabla(*l, formato::Localidades);
        for (int i = 0; i < kLocalidades; ++i)
            Fila(*l, {Provincia(i) + Num(i, 3), QStringLiteral("Localidad %1").arg(i), Provincia(i)});
    }
    // Cloned after the rows are in, so the clone is taken from the filled table.
    c.rsLocalidadesClon = c.rsLocalidades->Clone();
    CreaTabla(c.rsConsejerias, formato::Consejerias);
    CreaTabla(c.rsConsejerias2, formato::Consejerias);
    CreaTabla(c.rsInstituciones, formato::Instituciones);
    for (int i = 0; i < kInstituciones; ++i) {
        const QStringList fila = {Num(i + 1, 3), QStringLiteral("Distrito %1").arg(i), Num(i % kAreas + 1, 2),
                                  Provincia(i % kAreas)};
        Fila(c.rsConsejerias, fila);
        Fila(c.rsConsejerias2, fila);
        // Four localities per institution, taken in turn: 77 * 4 = 308 passes 300, so institutions
        // 75 and 76 wrap to localities 0 to 3 and 4 to 7.
        for (int k = 0; k < 4; ++k) {
            const int l = (i * 4 + k) % kLocalidades;
            Fila(c.rsInstituciones, {Num(i + 1, 3), Provincia(l) + Num(l, 3)});
        }
    }
    // These tables are created with no rows.
    CreaTabla(c.rsSituaciones, formato::Situaciones);
    CreaRsSolicitud(c.rsSolVacantes);
    CreaRsSolicitud(c.rsSolResultas);
    CreaRsCursos(c.rsSolCursos);
    CreaRsDocumentos(c.rsSolDocumentos);
}

// 20,000 posts spread over the areas, in code order as the post lists are kept.
RecordsetPtr CreaPlazas()
{
    RecordsetPtr rs;
    CreaRsPlazas(rs);
    for (int i = 0; i < kPlazas; ++i) {
        // Posts go round the areas in turn, so each area gets 555 or 556 of them.
        const int a = i % kAreas;
        // The locality is the area plus 36 times the round number modulo 8. The largest value is
        // 35 + 252 = 287, so the modulo 300 never wraps. For example, i = 100 gives a = 28 and
        // round 2, so l = 100.
        const int l = (a + kAreas * (i / kAreas % 8)) % kLocalidades;
        Fila(rs,
             {QString::number(10000 + i), QStringLiteral("Enfermero/a de atención primaria %1").arg(i),
              QStringLiteral("Distrito %1").arg(a % kInstituciones), QStringLiteral("Localidad %1").arg(l),
              Num(a % kInstituciones + 1, 3), Provincia(a) + Num(l, 3), Provincia(a), Num(a + 1, 2),
              Num(a * kZonasPorArea + i % kZonasPorArea + 1, 3), QStringLiteral("Área %1").arg(a), "DM"});
    }
    // Codes run from "10000" to "29999", all five digits long, so text order matches the index
    // order used by CreaLista.
    rs->SetSort(QStringLiteral("CodConvocatoria"));
    return rs;
}

// A list already holding `n` of the posts (every fourth one).
RecordsetPtr CreaLista(const RecordsetPtr& plazas, int n)
{
    // Row i of the list holds post i*4; with n = 5000 that is posts 0, 4, …, 19996, all within the
    // 20,000 posts. Orden is 1-based.
    RecordsetPtr rs;
    CreaRsSolicitud(rs);
    for (int i = 0; i < n; ++i) {
        rs->AddNew();
        rs->SetValue(QStringLiteral("IdSolicitud"), QVariant(qint64(i)));
        rs->SetValue(QStringLiteral("Orden"), QVariant(qint64(i + 1)));
        rs->SetValue(QStringLiteral("CodConvocatoria"), plazas->TextAt(i * 4, 0));
        rs->Update();
    }
    return rs;
}

// Processor time of this thread: other work on the machine does not count.
double Ahora()
{
    // Thread CPU time, read around each measured part; it keeps counting while the benchmark's own
    // timing is paused.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The floor of "Insertar Todas": the same rows copied into the list, field by field, with
// nothing looked up.
void CopiaFilas(const RecordsetPtr& origen, const RecordsetPtr& destino, const std::vector<char>& copiar)
{
    const char* campos[] = {"CodConvocatoria", "NomConvocatoria", "Consejeria", "Localidad",
                            "CodArea",         "CodZona",         "Demarcacion"};
    // Destination and source field indexes are resolved once, before the row loop.
    std::vector<std::pair<int, int>> copias;
    for (const char* c : campos)
        copias.emplace_back(destino->FieldIndex(c), origen->FieldIndex(c));
    origen->MoveFirst();
    // `i` follows the source position, so `copiar` needs one entry per source row; rows marked 0
    // are skipped.
    for (size_t i = 0; !origen->Eof(); origen->MoveNext(), ++i) {
        if (!copiar[i]) continue;
        destino->AddNew();
        for (const auto& [d, o] : copias)
            destino->CopyValue(d, *origen, o);
        destino->Update();
    }
}

void InsertaTodasLasPlazas(benchmark::State& estado)
{
    Catalogo c;
    CreaCatalogo(c);
    const RecordsetPtr plazas = CreaPlazas();
    // 0 or 5000 posts already chosen, as registered below.
    const int yaElegidas = int(estado.range(0));
    std::vector<char> nuevas(kPlazas, 1);
    // Marks the same every-fourth posts that CreaLista puts in the list, so the floor copies only
    // the posts still missing: 15,000 rows when 5,000 are chosen.
    for (int i = 0; i < yaElegidas; ++i)
        nuevas[size_t(i * 4)] = 0;
    double tiempo = 0, suelo = 0;
    int anadidas = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        // The list is rebuilt before each run because InsertaTodas fills it; the rebuild is kept
        // out of both times.
        RecordsetPtr lista = CreaLista(plazas, yaElegidas);
        estado.ResumeTiming();
        const double t0 = Ahora();
        anadidas = InsertaTodas(plazas, lista, c.rsAreas, c.rsZonas, true, [](int, int) {});
        tiempo += Ahora() - t0;

        // The floor runs with the benchmark's timing paused, so the reported time is only
        // InsertaTodas; its cost is summed separately through Ahora.
        estado.PauseTiming();
        lista = CreaLista(plazas, yaElegidas);
        const double t1 = Ahora();
        CopiaFilas(plazas, lista, nuevas);
        suelo += Ahora() - t1;
        estado.ResumeTiming();
    }
    // Taken from the last iteration; each iteration starts from the same list, so every iteration
    // adds the same count.
    estado.counters["anadidas"] = anadidas;
    estado.counters["suelo_ms"] = 1000 * suelo / double(estado.iterations());
    // A ratio of summed times: for example, 120 ms of InsertaTodas over 40 ms of floor gives 3.
    estado.counters["veces_suelo"] = tiempo / suelo;
}
BENCHMARK(InsertaTodasLasPlazas)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond);

// The floor of a refilter: one pass over the posts, reading each one's area.
int CuentaEnAreas(const RecordsetPtr& plazas, const QSet<QString>& areas)
{
    // The field index is looked up once; the rows are then read by position up to RecordCount.
    const int campo = plazas->FieldIndex(QStringLiteral("CodArea"));
    int n = 0;
    for (int p = 0, total = plazas->RecordCount(); p < total; ++p)
        n += areas.contains(plazas->TextAt(p, campo));
    return n;
}

QSet<QString> AreasDe(const Catalogo& c, const QString& provincia)
{
    QSet<QString> areas;
    // Column 2 of an area row is its province and column 0 its code, as CreaCatalogo fills them.
    for (int p = 0; p < c.rsAreas->RecordCount(); ++p)
        if (c.rsAreas->TextAt(p, 2) == provincia) areas.insert(c.rsAreas->TextAt(p, 0));
    return areas;
}

// The filter alone, without the page: built from a province and applied to the posts.
void FiltroDeProvincia(benchmark::State& estado)
{
    Catalogo c;
    CreaCatalogo(c);
    const RecordsetPtr plazas = CreaPlazas();
    double tiempo = 0, suelo = 0;
    int i = 0, vistas = 0;
    for (auto _ : estado) {
        // Each iteration picks the next province in turn, wrapping after eight.
        const QString provincia = Provincia(i++);
        const double t0 = Ahora();
        // The area table is narrowed to the province before the filter is built from it, as the
        // page's cascade does.
        c.rsAreas->SetFilter(QStringLiteral("CodProvincia='%1'").arg(provincia));
        CriteriosPlazas criterios;
        criterios.provincia = {provincia, provincia, true};
        AplicaFiltroPlazas(plazas, ConstruyeFiltroPlazas(QStringLiteral("V"), criterios, c.rsAreas));
        // The count after the filter is the number of posts shown for that province.
        vistas = plazas->RecordCount();
        tiempo += Ahora() - t0;

        estado.PauseTiming();
        // The filter is cleared so that the floor counts over all 20,000 posts, and the next pick
        // starts from the full list.
        plazas->SetFilter(0);
        const QSet<QString> areas = AreasDe(c, provincia);
        const double t1 = Ahora();
        // DoNotOptimize keeps the count, so the pass cannot be dropped.
        benchmark::DoNotOptimize(CuentaEnAreas(plazas, areas));
        suelo += Ahora() - t1;
        estado.ResumeTiming();
    }
    estado.counters["plazas_vistas"] = vistas;
    estado.counters["suelo_ms"] = 1000 * suelo / double(estado.iterations());
    estado.counters["veces_suelo"] = tiempo / suelo;
}
BENCHMARK(FiltroDeProvincia)->Unit(benchmark::kMillisecond);

// The whole page: a province picked in cboProvinciaVacantes refilters the five lists and the
// posts, and refreshes the post list and the count, as the user sees it.
void CascadaVacantes(benchmark::State& estado)
{
    QTemporaryDir dir;
    QFile conf(dir.filePath(QStringLiteral("conf.xml")));
    conf.open(QIODevice::WriteOnly);
    // A minimal conf.xml with five Tab entries, enough for the form to be built over this folder.
    conf.write("<Configuracion Nombre=\"Concurso\" numPlazasPorPag=\"35\"><Gaceta><Texto>G</Texto></Gaceta>");
    for (int i = 0; i < 5; ++i)
        conf.write("<Tab><NombreTab>T</NombreTab><Visibilidad>S</Visibilidad><TituloTab>T</TituloTab>"
                   "<TituloSobreGrid>T</TituloSobreGrid></Tab>");
    conf.write("</Configuracion>");
    conf.close();
    // The files folder, with its temp subfolder, made inside the program folder.
    QDir(dir.path()).mkpath(QStringLiteral("ficheros/temp"));
    ServicioMensajesConsola mensajes;
    Sesion sesion(dir.path(), mensajes);
    CreaCatalogo(sesion.cat);
    // A post list for the body "B20000", the one row of rsCuerpos, with the 20,000 posts as
    // vacancies and an empty list for the other kind.
    PlazasCuerpo entrada;
    entrada.Codigo = QStringLiteral("B20000");
    entrada.DeConvocatorias = true;
    entrada.rsVacantes = CreaPlazas();
    CreaRsPlazas(entrada.rsResultas);
    sesion.cat.aPlazasCuerpo.push_back(entrada);
    sesion.usuario.DNIUsuario = QStringLiteral("12345678Z");
    GuardadoNoDisponible guardado;
    frmSolicitudes form(sesion, guardado);
    form.pagDatos->txtDNI->setText(sesion.usuario.DNIUsuario);
    // The body is picked in the personal-data page and its Elegido signal emitted by hand, as a
    // user's choice would.
    form.pagDatos->cboCuerpo->FijaValor(QStringLiteral("B20000"));
    Q_EMIT form.pagDatos->cboCuerpo->Elegido();
    PaginaVacantes& v = *form.pagVacantes;
    // The floor counts over the session's vacancy table.
    const RecordsetPtr plazas = sesion.tablas.rsPuestosVacantes;

    double tiempo = 0, suelo = 0;
    int i = 0;
    for (auto _ : estado) {
        const QString provincia = Provincia(i++);
        const double t0 = Ahora();
        // Setting the value and emitting Elegido is the measured pick, so the time covers
        // everything connected to that signal.
        v.cboProvinciaVacantes->FijaValor(provincia);
        Q_EMIT v.cboProvinciaVacantes->Elegido();
        tiempo += Ahora() - t0;

        estado.PauseTiming();
        const QSet<QString> areas = AreasDe(sesion.cat, provincia);
        // The floor counts over a clone of the table rather than over the page's own recordset.
        const RecordsetPtr todas = plazas->Clone();
        const double t1 = Ahora();
        benchmark::DoNotOptimize(CuentaEnAreas(todas, areas));
        suelo += Ahora() - t1;
        estado.ResumeTiming();
    }
    // The label shows the post count text left by the last pick.
    estado.SetLabel(v.lblPlazas->text().toStdString());
    estado.counters["suelo_ms"] = 1000 * suelo / double(estado.iterations());
    estado.counters["veces_suelo"] = tiempo / suelo;
    form.NoPreguntarAlCerrar = true;
}
BENCHMARK(CascadaVacantes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Runs without a display by default; a platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object is created before any widget the form builds.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Unknown command-line arguments end the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
