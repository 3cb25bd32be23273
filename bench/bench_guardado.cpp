// Saving and reloading an application of 2,000 chosen posts, 100 courses and 100 documents with
// GuardadoWord, against their floors: for saving, writing the same two files' bytes through the
// same safe-write routine (temporary file, flush to disk, rename); for reloading, reading the two
// files and parsing the list file as XML. Reported: time per save or reload (wall, with the flush
// to disk, and processor), the medians of both, "veces_suelo" (the median processor time over the
// floor's median, measured in the same run: the wait for the disk varies too much between runs
// for a ratio of wall times), and the files' sizes.
//
// The templates are made here from the description the build uses (data/plantillas/).
//
// With --volcado=FOLDER it measures nothing: it saves a few applications (the measured one, an
// empty one, one with every character the list file escapes) with both variants and leaves their
// files there, to compare what one build writes with another's. The clock is fixed; the save's
// mark and the ZIP's dates still take the random generator and the system's time.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include <vector>

#include "CamposSolicitud.h"
#include "FicheroSeguro.h"
#include "GuardadoWord.h"
#include "PlantillasSolicitud.h"
#include "Reloj.h"
#include "TablasCatalogo.h"
#include "XmlDocumento.h"

using namespace marbel;

namespace {

constexpr int Plazas = 2000, Cursos = 100, Documentos = 100;
const QString Fichero = QStringLiteral("12345678Z____A50A.doc");

struct Entorno
{
    Entorno()
    {
        QDir(dir.path()).mkpath("ficheros/temp");
        PlantillasSolicitud plantillas;
        QString error;
        if (!plantillas.Carga(QStringLiteral(MARBEL_SOURCE_DIR "/data/plantillas/plantillas.xml"),
                              QStringLiteral(MARBEL_SOURCE_DIR "/data/programa/conf.xml"), &error) ||
            !plantillas.GeneraTodas(dir.path() + "/ficheros", &error))
            qFatal("%s", qPrintable(error));
        parametros.fichero = Fichero;
        parametros.ruta = dir.path() + "/ficheros/temp/";
        parametros.rutaFicheros = dir.path() + "/ficheros/";
        parametros.claveTabs = "DOT_11111";
        parametros.numPlazasPorPag = "35";
        parametros.versionWord = "16.0";
    }
    QTemporaryDir dir;
    ParametrosGuardado parametros;
};

Entorno& Comun()
{
    static Entorno e;
    return e;
}

// The form's controls, empty, and the four tables.
RegistroSolicitud Vacio()
{
    RegistroSolicitud r;
    for (const DefinicionCampo& d : CamposDatosPersonales()) {
        CampoSolicitud c;
        c.control = QString::fromLatin1(d.control);
        c.clave = QString::fromUtf8(d.clave);
        c.tipo = d.tipo;
        r.campos.push_back(c);
    }
    CreaRsSolicitud(r.rsSolVacantes);
    CreaRsSolicitud(r.rsSolResultas);
    CreaRsCursos(r.rsSolCursos);
    CreaRsDocumentos(r.rsSolDocumentos);
    return r;
}

RegistroSolicitud Lleno()
{
    RegistroSolicitud r = Vacio();
    for (CampoSolicitud& c : r.campos)
        if (c.tipo == CampoSolicitud::Tipo::Opcion)
            c.marcado = c.control.endsWith(QLatin1String("No"));
        else
            c.texto = QStringLiteral("Valor de %1 con ñ & <").arg(c.control);
    // The NIF the file is named after: reloading refuses another person's application.
    for (CampoSolicitud& c : r.campos)
        if (c.control == QLatin1String("txtDNI")) c.texto = Fichero.left(9);
    for (int i = 0; i < Plazas; ++i) {
        const RecordsetPtr& t = i % 2 ? r.rsSolResultas : r.rsSolVacantes;
        t->AddNew();
        t->SetValue("IdSolicitud", qlonglong(i));
        t->SetValue("Orden", qlonglong(i / 2 + 1));
        t->SetValue("CodConvocatoria", QStringLiteral("%1").arg(10000 + i));
        t->SetValue("NomConvocatoria", QStringLiteral("Médico de Familia de E.B.A.P."));
        t->SetValue("Consejeria", QStringLiteral("Distrito Sanitario Almería"));
        t->SetValue("Localidad", QStringLiteral("Almería (Almería)"));
        t->SetValue("CodArea", "01");
        t->SetValue("CodZona", "03");
        t->SetValue("Area", QStringLiteral("Almería"));
        t->SetValue("Zona", QStringLiteral("Almería - Nueva Andalucía"));
        t->SetValue("Demarcacion", "07");
    }
    for (int i = 0; i < Cursos; ++i) {
        r.rsSolCursos->AddNew();
        r.rsSolCursos->SetValue("Curso", QStringLiteral("Curso de urgencias extrahospitalarias %1").arg(i));
        r.rsSolCursos->SetValue("NHoras", qlonglong(20));
        r.rsSolCursos->SetValue("Ano", qlonglong(2000 + i % 24));
        r.rsSolCursos->SetValue("Centro", QStringLiteral("Escuela Andaluza de Salud Pública"));
        r.rsSolCursos->SetValue("IdCurso", qlonglong(i));
    }
    for (int i = 0; i < Documentos; ++i) {
        r.rsSolDocumentos->AddNew();
        r.rsSolDocumentos->SetValue("IdDocumento", qlonglong(i + 1));
        r.rsSolDocumentos->SetValue("Documento", QStringLiteral("Certificado del curso %1").arg(i));
        r.rsSolDocumentos->SetValue("Horas", "30");
        r.rsSolDocumentos->SetValue("Fecha", "01/06/2019");
        r.rsSolDocumentos->SetValue("Centro", QStringLiteral("Hospital Torrecárdenas"));
    }
    return r;
}

QString Listas()
{
    return GuardadoWord::NombreFicheroListas(Fichero);
}

double SegundosCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// Wall and processor seconds of one call.
template <typename F>
std::pair<double, double> Mide(F f)
{
    QElapsedTimer t;
    t.start();
    const double cpu = SegundosCpu();
    f();
    return {t.nsecsElapsed() / 1e9, SegundosCpu() - cpu};
}

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The floors: the two files of a save written safely, or read.
void Escritura(const QByteArray& documento, const QByteArray& listas)
{
    const Entorno& e = Comun();
    if (!GuardaFicheroSeguro(e.parametros.ruta + Listas(), listas) ||
        !GuardaFicheroSeguro(e.parametros.ruta + Fichero, documento))
        qFatal("No se pudo escribir");
}

void Lectura()
{
    const Entorno& e = Comun();
    QByteArray documento;
    LeeFicheroRegular(e.parametros.ruta + Fichero, documento);
    XmlDocumento listas;
    if (!listas.Carga(e.parametros.ruta + Listas())) qFatal("No se pudo leer");
    benchmark::DoNotOptimize(documento.size());
}

// The files one full save leaves, for the floors and the reload.
std::pair<QByteArray, QByteArray> FicherosGuardados(const QString& version)
{
    Entorno& e = Comun();
    GuardadoWord g(e.dir.path());
    ProgresoGeneralMudo progreso;
    ParametrosGuardado p = e.parametros;
    p.versionWord = version;
    if (!g.Guarda(Lleno(), p, progreso).guardado) qFatal("No se pudo guardar");
    QByteArray documento, listas;
    LeeFicheroRegular(e.parametros.ruta + Fichero, documento);
    LeeFicheroRegular(e.parametros.ruta + Listas(), listas);
    return {documento, listas};
}

// Median wall and processor times of a call made `veces` times.
template <typename F>
std::pair<double, double> MedianasDe(int veces, F f)
{
    std::vector<double> pared, cpu;
    for (int i = 0; i < veces; ++i) {
        const auto [p, c] = Mide(f);
        pared.push_back(p);
        cpu.push_back(c);
    }
    return {Mediana(pared), Mediana(cpu)};
}

void Informa(benchmark::State& estado, const std::vector<double>& pared, const std::vector<double>& cpu,
             std::pair<double, double> suelo)
{
    estado.counters["mediana_ms"] = Mediana(pared) * 1000;
    estado.counters["cpu_ms"] = Mediana(cpu) * 1000;
    estado.counters["suelo_ms"] = suelo.first * 1000;
    estado.counters["suelo_cpu_ms"] = suelo.second * 1000;
    estado.counters["veces_suelo"] = Mediana(cpu) / suelo.second;
}

void Guarda(benchmark::State& estado, const std::string& version)
{
    Entorno& e = Comun();
    const auto [documento, listas] = FicherosGuardados(QString::fromStdString(version));
    const auto suelo = MedianasDe(15, [&] { Escritura(documento, listas); });
    const RegistroSolicitud registro = Lleno();
    GuardadoWord g(e.dir.path());
    ParametrosGuardado p = e.parametros;
    p.versionWord = QString::fromStdString(version);
    std::vector<double> pared, cpu;
    for (auto _ : estado) {
        ProgresoGeneralMudo progreso;
        bool bien = false;
        const auto [tp, tc] = Mide([&] { bien = g.Guarda(registro, p, progreso).guardado; });
        if (!bien) estado.SkipWithError("No se pudo guardar");
        pared.push_back(tp);
        cpu.push_back(tc);
    }
    Informa(estado, pared, cpu, suelo);
    estado.counters["documento_KB"] = documento.size() / 1024.0;
    estado.counters["listas_KB"] = listas.size() / 1024.0;
}

void Recupera(benchmark::State& estado)
{
    Entorno& e = Comun();
    FicherosGuardados("16.0");
    const auto suelo = MedianasDe(15, Lectura);
    GuardadoWord g(e.dir.path());
    std::vector<double> pared, cpu;
    int plazas = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        RegistroSolicitud r = Vacio();
        estado.ResumeTiming();
        ProgresoGeneralMudo progreso;
        bool bien = false;
        const auto [tp, tc] = Mide([&] { bien = g.Recupera(Fichero, e.parametros.ruta, r, progreso).estado ==
                                                          ResultadoRecuperacion::Estado::Recuperada; });
        if (!bien) estado.SkipWithError("No se pudo recuperar");
        pared.push_back(tp);
        cpu.push_back(tc);
        plazas = r.rsSolVacantes->RecordCount() + r.rsSolResultas->RecordCount();
    }
    if (plazas != Plazas) estado.SkipWithError("Faltan plazas al recuperar");
    Informa(estado, pared, cpu, suelo);
}

// Texts with what the list file must escape or refer to: markup, "]]>", a carriage return, blanks,
// characters Latin-1 lacks (one outside the basic plane), a lone surrogate.
RegistroSolicitud Raro()
{
    RegistroSolicitud r = Lleno();
    const QString raros[] = {
        QStringLiteral("a & b < c > d ]]> e \"f\" 'g'"),
        QStringLiteral("línea\r\notra\tfin\r"),
        QStringLiteral("€ Ā Ω \u2013 ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral(" ñ ÿ \u00a0"),
        QString(QChar(0xD83D)) + QStringLiteral("x") + QString(QChar(0xDE00)),
        QStringLiteral("  espacios  "),
        QString(),
    };
    int i = 0;
    for (const RecordsetPtr& t : {r.rsSolVacantes, r.rsSolResultas, r.rsSolCursos, r.rsSolDocumentos}) {
        t->MoveFirst();
        for (int fila = 0; fila < 6 && !t->Eof(); ++fila, t->MoveNext())
            for (int c = 0; c < t->FieldCount(); ++c)
                if (t->FieldType(c) == Recordset::adVarChar) t->SetValue(c, raros[(i++) % 6]);
    }
    for (CampoSolicitud& c : r.campos)
        if (c.tipo != CampoSolicitud::Tipo::Opcion && c.control != QLatin1String("txtDNI")) c.texto = raros[(i++) % 6];
    return r;
}

// A control character XML does not admit: the save is refused and the text goes to the trace.
RegistroSolicitud Control()
{
    RegistroSolicitud r = Lleno();
    r.rsSolCursos->MoveFirst();
    r.rsSolCursos->SetValue("Centro", QStringLiteral("con \x01 dentro"));
    return r;
}

int Vuelca(const QString& carpeta)
{
    Reloj::Fija(QDateTime(QDate(2024, 3, 12), QTime(10, 30, 0)));
    Entorno& e = Comun();
    QDir().mkpath(carpeta);
    const std::pair<const char*, RegistroSolicitud (*)()> casos[] = {
        {"lleno", Lleno}, {"vacio", Vacio}, {"raro", Raro}, {"control", Control}};
    for (const auto& [nombre, registro] : casos)
        for (const char* version : {"16.0", "8.0"}) {
            const QString base = carpeta + QStringLiteral("/%1-%2").arg(QLatin1String(nombre), QLatin1String(version));
            QFile::remove(e.parametros.ruta + Fichero);
            QFile::remove(e.parametros.ruta + Listas());
            QFile::remove(e.dir.path() + QStringLiteral("/traza.txt"));
            GuardadoWord g(e.dir.path());
            ProgresoGeneralMudo progreso;
            ParametrosGuardado p = e.parametros;
            p.versionWord = QLatin1String(version);
            const ResultadoGuardado r = g.Guarda(registro(), p, progreso);
            QFile::remove(base + ".doc");
            QFile::remove(base + ".xml");
            QFile::remove(base + ".traza");
            QFile::copy(e.parametros.ruta + Fichero, base + ".doc");
            QFile::copy(e.parametros.ruta + Listas(), base + ".xml");
            QFile::copy(e.dir.path() + QStringLiteral("/traza.txt"), base + ".traza");
            QFile resultado(base + ".resultado");
            if (resultado.open(QIODevice::WriteOnly | QIODevice::Truncate))
                resultado.write((QStringLiteral("guardado=%1 impreso=%2\n").arg(r.guardado).arg(r.impreso) + r.error)
                                    .toUtf8());
        }
    return 0;
}

} // namespace

BENCHMARK_CAPTURE(Guarda, WXP, std::string("16.0"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Guarda, W97, std::string("8.0"))->Unit(benchmark::kMillisecond);
BENCHMARK(Recupera)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The document engine measures text with Qt's fonts: a GUI application, without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (const QString a = QString::fromLocal8Bit(argv[i]); a.startsWith(QLatin1String("--volcado=")))
            return Vuelca(a.mid(10));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
