// Printing an application of 2,000 chosen Vacantes (58 pages of posts at 35 a page, a barcode on
// each) to a PDF file:
//   Imprime         opens the saved document, adds the printed pages (barcodes, the posts page by
//                   page, continuation tables) and writes the PDF: what "Imprimir" does after saving.
//   Compone, EscribePdf  its two parts.
//   GuardaEImprime  the whole of "Imprimir": save (document and list file) and print.
// Imprime also runs LibreOffice (soffice --headless --convert-to pdf) on the printed document
// saved as a file, when it is installed: the way it would be printed through an installed word
// processor, which is given the pages already composed. Reported: "soffice_ms" (its best wall time
// of three runs after a warm-up), "veces_mas_rapido" (that over the best of five of ours), "paginas".
//
// The templates are made here from the description the build uses (data/plantillas/).
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "CodigoBarrasSolicitud.h"
#include "GuardadoWord.h"
#include "ImpresionDocumento.h"
#include "ImpresionSolicitud.h"
#include "PlantillasSolicitud.h"
#include "TablasCatalogo.h"

using namespace marbel;

namespace {

constexpr int Plazas = 2000;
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
        parametros.imprimir = true;

        const auto campo = [&](const char* control, const char* clave, CampoSolicitud::Tipo tipo,
                               const QString& v) {
            CampoSolicitud c;
            c.control = QString::fromLatin1(control);
            c.clave = QString::fromLatin1(clave);
            c.tipo = tipo;
            c.texto = c.valor = v;
            registro.campos.push_back(c);
        };
        campo("txtApellido1", "PRIMERAPELLIDO", CampoSolicitud::Tipo::Texto, QStringLiteral("Fernández"));
        campo("txtNombre", "NOMBRE", CampoSolicitud::Tipo::Texto, QStringLiteral("María del Carmen"));
        campo("txtDNI", "NDNI", CampoSolicitud::Tipo::Texto, QStringLiteral("12345678Z"));
        campo("cboCuerpo", "CUERPOOESCALA", CampoSolicitud::Tipo::Lista, QStringLiteral("A5"));
        campo("cboGrupo", "GRUPO", CampoSolicitud::Tipo::Lista, QStringLiteral("A"));
        CreaRsSolicitud(registro.rsSolVacantes);
        CreaRsSolicitud(registro.rsSolResultas);
        CreaRsCursos(registro.rsSolCursos);
        CreaRsDocumentos(registro.rsSolDocumentos);
        for (int i = 1; i <= Plazas; ++i) {
            const RecordsetPtr& t = registro.rsSolVacantes;
            t->AddNew();
            t->SetValue("IdSolicitud", qlonglong(i));
            t->SetValue("Orden", qlonglong(i));
            t->SetValue("CodConvocatoria", QString::number(4000 + i).rightJustified(5, '0'));
            t->SetValue("NomConvocatoria", QStringLiteral("Médico de Familia de E.B.A.P."));
            t->SetValue("Consejeria", QStringLiteral("Distrito Sanitario Poniente de Almería"));
            t->SetValue("Localidad", QStringLiteral("Roquetas de Mar (Almería)"));
            t->SetValue("Area", QStringLiteral("Poniente de Almería"));
            t->SetValue("Demarcacion", QStringLiteral("02"));
        }
        registro.rsSolVacantes->Update();
        parametros.cadenaCodBarras = CadenaCodBarrasDe(ComponeCodBarras(registro));

        // The saved application the printing starts from.
        GuardadoWord guardado(dir.path());
        guardado.FijaSalidaPdf(dir.filePath("previa.pdf"));
        ProgresoGeneralMudo progreso;
        if (!guardado.Guarda(registro, parametros, progreso).impreso) qFatal("no se ha impreso");
    }
    QString Guardada() const { return parametros.ruta + Fichero; }
    QTemporaryDir dir;
    ParametrosGuardado parametros;
    RegistroSolicitud registro;
};

Entorno& Comun()
{
    static Entorno e;
    return e;
}

// The printed pages of the saved application, composed into `d`.
void Compone(DocumentoWord& d)
{
    Entorno& e = Comun();
    QString error;
    if (!d.AbrePlantilla(e.Guardada(), &error)) qFatal("%s", qPrintable(error));
    DocumentoSolicitud documento(d, VarianteDe(e.parametros.versionWord));
    ProgresoGeneralMudo progreso;
    if (!ImpresionSolicitud::ComponePaginas(documento, e.registro, e.parametros, QDateTime::currentDateTime(),
                                            progreso, error))
        qFatal("%s", qPrintable(error));
}

// LibreOffice converting a document: the best wall time of `veces` runs after one to warm its
// profile up.
bool MideSoffice(const QString& documento, int veces, double& mejor)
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
    return QFile::exists(dir.filePath("salida/" + QFileInfo(documento).completeBaseName() + ".pdf"));
}

void BM_Imprime(benchmark::State& estado)
{
    Entorno& e = Comun();
    const QString pdf = e.dir.filePath("impresa.pdf");
    double mejor = 1e12;
    int paginas = 0;
    for (auto _ : estado) {
        QElapsedTimer t;
        t.start();
        DocumentoWord d;
        Compone(d);
        const ImpresionDocumento impresion(d.Modelo());
        QString error;
        if (!impresion.EscribePdf(pdf, &error)) qFatal("%s", qPrintable(error));
        paginas = impresion.NumeroPaginas();
        mejor = std::min(mejor, t.nsecsElapsed() / 1e6);
    }
    estado.counters["paginas"] = paginas;
    DocumentoWord impreso;
    Compone(impreso);
    const QString doc = e.dir.filePath("impresa.doc");
    double soffice = 0;
    if (impreso.GuardaComo(doc) && MideSoffice(doc, 3, soffice)) {
        estado.counters["soffice_ms"] = soffice;
        estado.counters["veces_mas_rapido"] = soffice / mejor;
        estado.SetLabel("frente a soffice --headless --convert-to pdf del documento impreso");
    } else {
        estado.SetLabel("soffice no está instalado: sin comparación");
    }
}

// The parts of Imprime: composing the pages, then laying them out and writing the PDF.
void BM_Compone(benchmark::State& estado)
{
    for (auto _ : estado) {
        DocumentoWord d;
        Compone(d);
        benchmark::DoNotOptimize(d.NumeroTablas());
    }
}

void BM_EscribePdf(benchmark::State& estado)
{
    Entorno& e = Comun();
    DocumentoWord d;
    Compone(d);
    for (auto _ : estado) {
        const ImpresionDocumento impresion(d.Modelo());
        QString error;
        if (!impresion.EscribePdf(e.dir.filePath("impresa.pdf"), &error)) qFatal("%s", qPrintable(error));
    }
}

void BM_GuardaEImprime(benchmark::State& estado)
{
    Entorno& e = Comun();
    GuardadoWord guardado(e.dir.path());
    guardado.FijaSalidaPdf(e.dir.filePath("impresa.pdf"));
    for (auto _ : estado) {
        ProgresoGeneralMudo progreso;
        if (!guardado.Guarda(e.registro, e.parametros, progreso).impreso) qFatal("no se ha impreso");
        guardado.CierraImpresion();
    }
}

} // namespace

BENCHMARK(BM_Imprime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Compone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EscribePdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_GuardaEImprime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
