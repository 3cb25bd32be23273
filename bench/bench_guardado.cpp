// Saving and reloading an application of 2,000 chosen posts, 100 courses and 100 documents with
// GuardadoWord, against its floor: writing the same two files' bytes through the same safe-write
// routine (temporary file, flush to disk, rename) and reading them back. Reported: time per save
// or reload, "veces_suelo" (the best run's wall time over the best floor's), and the files' sizes.
//
// The templates are made here from the description the build uses (data/plantillas/).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

#include "CamposSolicitud.h"
#include "FicheroSeguro.h"
#include "GuardadoWord.h"
#include "PlantillasSolicitud.h"
#include "TablasCatalogo.h"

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

// The floor: the two files of a save, written safely and read back.
double SegundosSuelo(const QByteArray& documento, const QByteArray& listas)
{
    const Entorno& e = Comun();
    QElapsedTimer t;
    t.start();
    if (!GuardaFicheroSeguro(e.parametros.ruta + Listas(), listas) ||
        !GuardaFicheroSeguro(e.parametros.ruta + Fichero, documento))
        qFatal("No se pudo escribir");
    QByteArray a, b;
    LeeFicheroRegular(e.parametros.ruta + Listas(), a);
    LeeFicheroRegular(e.parametros.ruta + Fichero, b);
    benchmark::DoNotOptimize(a.size() + b.size());
    return t.nsecsElapsed() / 1e9;
}

// The files one full save leaves, for the floor and the reload.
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

double MejorSuelo(const QByteArray& documento, const QByteArray& listas)
{
    double mejor = 1e9;
    for (int i = 0; i < 7; ++i)
        mejor = std::min(mejor, SegundosSuelo(documento, listas));
    return mejor;
}

void Suelo(benchmark::State& estado)
{
    const auto [documento, listas] = FicherosGuardados("16.0");
    for (auto _ : estado)
        SegundosSuelo(documento, listas);
    estado.counters["documento_KB"] = documento.size() / 1024.0;
    estado.counters["listas_KB"] = listas.size() / 1024.0;
}

void Guarda(benchmark::State& estado, const std::string& version)
{
    Entorno& e = Comun();
    const auto [documento, listas] = FicherosGuardados(QString::fromStdString(version));
    const double suelo = MejorSuelo(documento, listas);
    const RegistroSolicitud registro = Lleno();
    GuardadoWord g(e.dir.path());
    ParametrosGuardado p = e.parametros;
    p.versionWord = QString::fromStdString(version);
    double mejor = 1e9;
    for (auto _ : estado) {
        ProgresoGeneralMudo progreso;
        QElapsedTimer t;
        t.start();
        if (!g.Guarda(registro, p, progreso).guardado) estado.SkipWithError("No se pudo guardar");
        mejor = std::min(mejor, t.nsecsElapsed() / 1e9);
    }
    estado.counters["veces_suelo"] = mejor / suelo;
    estado.counters["mejor_ms"] = mejor * 1000;
    estado.counters["suelo_ms"] = suelo * 1000;
}

void Recupera(benchmark::State& estado)
{
    Entorno& e = Comun();
    const auto [documento, listas] = FicherosGuardados("16.0");
    const double suelo = MejorSuelo(documento, listas);
    GuardadoWord g(e.dir.path());
    double mejor = 1e9;
    int plazas = 0;
    for (auto _ : estado) {
        estado.PauseTiming();
        RegistroSolicitud r = Vacio();
        estado.ResumeTiming();
        ProgresoGeneralMudo progreso;
        QElapsedTimer t;
        t.start();
        if (!g.Recupera(Fichero, e.parametros.ruta, r, progreso)) estado.SkipWithError("No se pudo recuperar");
        mejor = std::min(mejor, t.nsecsElapsed() / 1e9);
        plazas = r.rsSolVacantes->RecordCount() + r.rsSolResultas->RecordCount();
    }
    if (plazas != Plazas) estado.SkipWithError("Faltan plazas al recuperar");
    estado.counters["veces_suelo"] = mejor / suelo;
    estado.counters["mejor_ms"] = mejor * 1000;
    estado.counters["suelo_ms"] = suelo * 1000;
}

} // namespace

BENCHMARK(Suelo)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Guarda, WXP, std::string("16.0"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Guarda, W97, std::string("8.0"))->Unit(benchmark::kMillisecond);
BENCHMARK(Recupera)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The document engine measures text with Qt's fonts: a GUI application, without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
