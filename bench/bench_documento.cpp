// The document engine on long tables of posts, six columns as the printed application lists them:
// "tabla" is one table of 2,000 rows; "paginas" is the same rows in tables of 35 after page breaks,
// the shape the application prints. For each:
//   Rellena  builds the document through the engine (a row added, then its cells typed);
//   Guarda   writes it as a DOCX in memory; Abre reads it back;
//   Imprime  opens the saved file and prints it to a PDF file (layout by Qt, pages drawn losslessly).
// BM_PalabraLarga lays out one unbroken word of 100,000 to 1,000,000 characters.
// Imprime also runs LibreOffice (soffice --headless --convert-to pdf) on the same saved file, when it
// is installed, and reports "soffice_ms" (its best wall time), "veces_mas_rapido" (that over the
// engine's best) and "soffice_MB" (the peak resident size of the largest LibreOffice process run so
// far); "pico_MB" is this process's.
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "DocumentoWord.h"
#include "ImpresionDocumento.h"

using namespace marbel;

namespace {

constexpr int Filas = 2000;

void Tabla(DocumentoWord& d, int filas, int primera)
{
    const int t = d.AnadeTabla(1, 6);
    const double anchos[] = {35, 40, 140, 110, 100, 56};
    for (int c = 1; c <= 6; ++c)
        d.FijaAnchoColumna(t, c, anchos[c - 1]);
    const char* const cabecera[] = {"Orden",     "Código", "Denominación", "Institución Sanitaria",
                                    "Localidad", "Área"};
    for (int c = 1; c <= 6; ++c) {
        d.SeleccionaCelda(t, 1, c);
        d.EscribeTexto(QString::fromUtf8(cabecera[c - 1]));
    }
    for (int f = 0; f < filas; ++f) {
        const int n = primera + f;
        d.AnadeFila(t);
        d.SeleccionaCelda(t, f + 2, 1);
        d.EscribeTexto(QString::number(n));
        const QString textos[] = {
            QStringLiteral("%1").arg(n * 37 % 100000, 5, 10, QChar('0')),
            QStringLiteral("Médico de Familia EBAP"), QStringLiteral("Distrito Sierra %1").arg(n % 40),
            QStringLiteral("Localidad %1").arg(n % 700), QStringLiteral("Área %1").arg(n % 30)};
        for (const QString& texto : textos) {
            d.MueveDerecha(DocumentoWord::Unidad::Celda);
            d.EscribeTexto(texto);
        }
    }
    // The header in bold, once the rows (which copy the row above) are in.
    d.SeleccionaCelda(t, 1, 1);
    d.MueveDerecha(DocumentoWord::Unidad::Celda, 5, true);
    d.FijaNegrita(true);
}

void Rellena(DocumentoWord& d, int porTabla)
{
    for (int hechas = 0; hechas < Filas; hechas += porTabla) {
        if (hechas > 0) {
            d.IrAlFinal();
            d.InsertaSaltoPagina();
        }
        Tabla(d, std::min(porTabla, Filas - hechas), hechas + 1);
    }
}

int PorTabla(const std::string& forma)
{
    return forma == "tabla" ? Filas : 35;
}

double MegasDe(const char* campo)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& linea : f.readAll().split('\n'))
        if (linea.startsWith(campo))
            return linea.mid(qstrlen(campo)).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

// The saved document of each shape, written once.
struct Guardado
{
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    QString ruta;
};
const Guardado& GuardadoDe(const std::string& forma)
{
    static std::map<std::string, Guardado> hechos;
    auto i = hechos.find(forma);
    if (i != hechos.end()) return i->second;
    Guardado g;
    g.ruta = g.dir->filePath("000000000A5____0A.doc");
    DocumentoWord d;
    Rellena(d, PorTabla(forma));
    QString error;
    if (!d.GuardaComo(g.ruta, &error)) qFatal("%s", qPrintable(error));
    return hechos.emplace(forma, std::move(g)).first->second;
}

// LibreOffice converting the saved file: best wall time of `veces` runs after one to warm its
// profile up, and its peak resident size.
bool MideSoffice(const QString& documento, int veces, double& mejor, double& megas)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty()) return false;
    QTemporaryDir dir;
    const auto convierte = [&](const QString& fichero) {
        QProcess p;
        p.start(soffice, {"-env:UserInstallation=file://" + dir.filePath("perfil"), "--headless",
                          "--convert-to", "pdf", "--outdir", dir.filePath("salida"), fichero});
        return p.waitForFinished(600000) && p.exitCode() == 0;
    };
    DocumentoWord corto;
    corto.EscribeTexto("calentamiento");
    if (!corto.GuardaComo(dir.filePath("corto.doc")) || !convierte(dir.filePath("corto.doc"))) return false;
    mejor = 1e12;
    for (int i = 0; i < veces; ++i) {
        QElapsedTimer t;
        t.start();
        if (!convierte(documento)) return false;
        mejor = std::min(mejor, t.nsecsElapsed() / 1e6);
    }
    if (!QFile::exists(dir.filePath("salida/000000000A5____0A.pdf"))) return false;
    rusage uso{};
    getrusage(RUSAGE_CHILDREN, &uso);
    megas = uso.ru_maxrss / 1024.0;
    return true;
}

void BM_Rellena(benchmark::State& estado, const std::string& forma)
{
    for (auto _ : estado) {
        DocumentoWord d;
        Rellena(d, PorTabla(forma));
        benchmark::DoNotOptimize(d.NumeroTablas());
    }
}

void BM_Guarda(benchmark::State& estado, const std::string& forma)
{
    DocumentoWord d;
    Rellena(d, PorTabla(forma));
    QByteArray paquete;
    for (auto _ : estado)
        d.Bytes(paquete);
    estado.counters["KB"] = paquete.size() / 1024.0;
}

void BM_Abre(benchmark::State& estado, const std::string& forma)
{
    DocumentoWord d;
    Rellena(d, PorTabla(forma));
    QByteArray paquete;
    d.Bytes(paquete);
    for (auto _ : estado) {
        DocumentoWord r;
        r.AbreBytes(paquete);
        benchmark::DoNotOptimize(r.NumeroTablas());
    }
}

void BM_Imprime(benchmark::State& estado, const std::string& forma)
{
    const Guardado& g = GuardadoDe(forma);
    const QString pdf = g.dir->filePath("impreso.pdf");
    double mejor = 1e12;
    int paginas = 0;
    for (auto _ : estado) {
        QElapsedTimer t;
        t.start();
        DocumentoWord d;
        QString error;
        if (!d.AbrePlantilla(g.ruta, &error)) qFatal("%s", qPrintable(error));
        const ImpresionDocumento impresion(d.Modelo());
        if (!impresion.EscribePdf(pdf, &error)) qFatal("%s", qPrintable(error));
        paginas = impresion.NumeroPaginas();
        mejor = std::min(mejor, t.nsecsElapsed() / 1e6);
    }
    estado.counters["paginas"] = paginas;
    estado.counters["pico_MB"] = MegasDe("VmHWM:");
    double soffice = 0, megas = 0;
    if (MideSoffice(g.ruta, 2, soffice, megas)) {
        estado.counters["soffice_ms"] = soffice;
        estado.counters["soffice_MB"] = megas;
        estado.counters["veces_mas_rapido"] = soffice / mejor;
        estado.SetLabel("frente a soffice --headless --convert-to pdf");
    } else {
        estado.SetLabel("soffice no está instalado: sin comparación");
    }
}

// One paragraph holding an unbroken word of `estado.range(0)` characters (a course name or a legal
// text without blanks), laid out on its pages: "us_por_mil" is the time per thousand characters,
// the same for every length when the layout takes time in proportion to the word.
void BM_PalabraLarga(benchmark::State& estado)
{
    const int largo = int(estado.range(0));
    documento::Documento modelo;
    documento::Bloque b;
    documento::Tramo t;
    t.texto = QString(largo, QLatin1Char('x'));
    b.parrafo.tramos.push_back(t);
    modelo.cuerpo.push_back(std::move(b));
    double mejor = 1e12;
    int paginas = 0;
    for (auto _ : estado) {
        QElapsedTimer reloj;
        reloj.start();
        const ImpresionDocumento impresion(modelo);
        paginas = impresion.NumeroPaginas();
        mejor = std::min(mejor, reloj.nsecsElapsed() / 1e3);
    }
    estado.counters["paginas"] = paginas;
    estado.counters["us_por_mil"] = mejor / (largo / 1000.0);
}

} // namespace

BENCHMARK(BM_PalabraLarga)->Arg(100000)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(BM_Rellena, tabla, std::string("tabla"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Guarda, tabla, std::string("tabla"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Abre, tabla, std::string("tabla"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Imprime, tabla, std::string("tabla"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_Rellena, paginas, std::string("paginas"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Imprime, paginas, std::string("paginas"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

int main(int argc, char** argv)
{
    // Layout needs fonts, so a GUI application; without a display, the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
