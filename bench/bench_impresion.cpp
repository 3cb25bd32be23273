// Printing an application of 2,000 chosen Vacantes (58 pages of posts at 35 a page, a barcode on
// each) to a PDF file:
//   Imprime         opens the saved document, adds the printed pages (barcodes, the posts page by
//                   page, continuation tables) and writes the PDF: what "Imprimir" does after saving.
//   Compone, EscribePdf  its two parts.
//   GuardaEImprime  the whole of "Imprimir": save (document and list file) and print.
//   Disposicion, DibujaPdf  EscribePdf's two parts, laying the pages out and drawing them.
//   SueloDibujoDirecto  the floor: the same rows and barcodes drawn straight onto a QPdfWriter,
//                   and against it, in the same run, the printed document laid out and drawn
//                   into a PDF in memory ("veces_suelo").
// Imprime also runs LibreOffice (soffice --headless --convert-to pdf) on the printed document
// saved as a file, when it is installed: the way it would be printed through an installed word
// processor, which is given the pages already composed. Reported: "soffice_ms" (its best wall time
// of three runs after a warm-up), "veces_mas_rapido" (that over the best of five of ours), "paginas".
//
// The templates are made here from the description the build uses (data/plantillas/).
//
// `bench_impresion --muestras DIR` writes, with the clock fixed, the prints that changes to the
// engine are checked against (render both sets and compare them page by page): 2,000 Vacantes in
// the newer variant, the same as a draft, the older variant with Resultas, courses and documents,
// and a short print of 97 posts.
#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <ctime>

#include "CodigoBarrasSolicitud.h"
#include "GuardadoWord.h"
#include "ImpresionDocumento.h"
#include "ImpresionSolicitud.h"
#include "PlantillasSolicitud.h"
#include "Reloj.h"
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
    // Adds `resultas` Resultas, `cursos` courses and `documentos` documents to the record.
    void Amplia(int resultas, int cursos, int documentos)
    {
        for (int i = 1; i <= resultas; ++i) {
            const RecordsetPtr& t = registro.rsSolResultas;
            t->AddNew();
            t->SetValue("IdSolicitud", qlonglong(i));
            t->SetValue("Orden", qlonglong(i));
            t->SetValue("CodConvocatoria", QString::number(7000 + i).rightJustified(5, '0'));
            t->SetValue("NomConvocatoria", QStringLiteral("Enfermero/a de Cuidados Críticos y Urgencias"));
            t->SetValue("Consejeria", QStringLiteral("Hospital Universitario Virgen de las Nieves"));
            t->SetValue("Localidad", QStringLiteral("Granada (Granada)"));
            t->SetValue("Area", QStringLiteral("Granada Sur"));
            t->SetValue("Zona", QStringLiteral("Granada - Zaidín Sur"));
            t->SetValue("Demarcacion", QStringLiteral("05"));
        }
        registro.rsSolResultas->Update();
        for (int i = 1; i <= cursos; ++i) {
            const RecordsetPtr& t = registro.rsSolCursos;
            t->AddNew();
            t->SetValue("Curso", QStringLiteral("Curso de urgencias extrahospitalarias número %1").arg(i));
            t->SetValue("NHoras", qlonglong(10 + i));
            t->SetValue("Ano", qlonglong(2000 + i % 25));
            t->SetValue("Centro", QStringLiteral("Escuela Andaluza de Salud Pública"));
            t->SetValue("IdCurso", qlonglong(i));
            t->Update();
        }
        for (int i = 1; i <= documentos; ++i) {
            const RecordsetPtr& t = registro.rsSolDocumentos;
            t->AddNew();
            t->SetValue("IdDocumento", qlonglong(i));
            t->SetValue("Documento", QStringLiteral("Certificado de servicios prestados %1").arg(i));
            t->SetValue("Horas", QStringLiteral("%1").arg(i * 3));
            t->SetValue("Fecha", QStringLiteral("01/02/2019"));
            t->SetValue("Centro", QStringLiteral("Servicio Andaluz de Salud"));
            t->Update();
        }
        parametros.cadenaCodBarras = CadenaCodBarrasDe(ComponeCodBarras(registro));
    }
    // Keeps the first `n` Vacantes.
    void Recorta(int n)
    {
        const RecordsetPtr& t = registro.rsSolVacantes;
        while (t->RecordCount() > n) {
            t->MoveLast();
            t->Delete();
        }
        t->Update();
        parametros.cadenaCodBarras = CadenaCodBarrasDe(ComponeCodBarras(registro));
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

// EscribePdf's two parts: laying the pages out, then drawing them into the PDF.
void BM_Disposicion(benchmark::State& estado)
{
    DocumentoWord d;
    Compone(d);
    for (auto _ : estado) {
        const ImpresionDocumento impresion(d.Modelo());
        benchmark::DoNotOptimize(impresion.NumeroPaginas());
    }
}

void BM_DibujaPdf(benchmark::State& estado)
{
    DocumentoWord d;
    Compone(d);
    const ImpresionDocumento impresion(d.Modelo());
    for (auto _ : estado) {
        QByteArray pdf;
        QString error;
        if (!impresion.Pdf(pdf, &error)) qFatal("%s", qPrintable(error));
        benchmark::DoNotOptimize(pdf.size());
    }
}

// The floor: the same posts as wrapped text in bordered cells, 35 a page, each page's barcode below
// its table, drawn straight onto a QPdfWriter in the list table's columns and letter, with no
// document model and no layout engine. The pictures are those of the printed document, read
// before timing; the pages of the form itself are left out.
struct PaginasDirectas
{
    QPageSize pagina;
    QMarginsF margenes;
    std::vector<double> anchos;
    QFont letra;
    std::vector<QStringList> filas;
    std::vector<std::pair<QImage, QSizeF>> codigos;
};

PaginasDirectas DatosDirectos()
{
    Entorno& e = Comun();
    DocumentoWord d;
    Compone(d);
    const documento::Documento& m = d.Modelo();
    PaginasDirectas r;
    r.pagina = QPageSize(m.pagina, QPageSize::Point);
    r.margenes = m.margenes;
    const documento::Tabla* lista = nullptr;
    for (const documento::Bloque& b : m.cuerpo) {
        if (b.EsTabla()) {
            if (b.tabla->anchos.size() == 7 && !lista) lista = b.tabla.get();
            continue;
        }
        for (const documento::Tramo& t : b.parrafo.tramos)
            if (t.tipo == documento::Tramo::Tipo::Imagen)
                r.codigos.push_back({QImage::fromData(m.imagenes[size_t(t.imagen)].datos), t.tamanoImagen});
    }
    if (!lista || r.codigos.empty()) qFatal("sin tabla de plazas o sin códigos");
    r.anchos = lista->anchos;
    double puntos = m.predeterminado.tamano;
    for (const documento::Bloque& b : lista->filas.back().celdas.front().bloques)
        for (const documento::Tramo& t : b.parrafo.tramos)
            if (t.formato.tamano > 0) puntos = t.formato.tamano;
    r.letra.setFamilies({m.predeterminado.fuente, QStringLiteral("DejaVu Sans")});
    r.letra.setPointSizeF(puntos);
    const RecordsetPtr& t = e.registro.rsSolVacantes;
    for (int i = 0; i < t->RecordCount(); ++i) {
        QStringList fila;
        for (const char* campo : {"Orden", "CodConvocatoria", "NomConvocatoria", "Consejeria", "Localidad", "Area",
                                  "Demarcacion"})
            fila << t->TextAt(i, t->FieldIndex(QString::fromLatin1(campo)));
        r.filas.push_back(fila);
    }
    return r;
}

QByteArray DibujaDirecto(const PaginasDirectas& datos)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter escritor(&buffer);
    escritor.setPageSize(datos.pagina);
    escritor.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&escritor);
    p.setRenderHint(QPainter::LosslessImageRendering);
    p.scale(escritor.resolution() / 72.0, escritor.resolution() / 72.0);
    p.setFont(datos.letra);
    p.setPen(QPen(Qt::black, 0.75));
    const QRectF area = QRectF(QPointF(0, 0), datos.pagina.size(QPageSize::Point)).marginsRemoved(datos.margenes);
    const double relleno = 2.25;
    QTextOption opcion;
    opcion.setWrapMode(QTextOption::WordWrap);
    opcion.setUseDesignMetrics(true);
    double y = area.top();
    size_t codigo = 0;
    std::vector<std::unique_ptr<QTextLayout>> celdas(datos.anchos.size());
    for (size_t i = 0; i < datos.filas.size(); ++i) {
        const QStringList& fila = datos.filas[i];
        // Each cell's text is shaped and broken into lines once, measured, then drawn.
        double alto = 0;
        for (qsizetype c = 0; c < fila.size(); ++c) {
            auto& l = celdas[size_t(c)];
            l = std::make_unique<QTextLayout>(fila[c], datos.letra, &escritor);
            l->setTextOption(opcion);
            l->beginLayout();
            double h = 0;
            for (QTextLine linea = l->createLine(); linea.isValid(); linea = l->createLine()) {
                linea.setLineWidth(datos.anchos[size_t(c)] * escritor.resolution() / 72.0 - 2 * relleno);
                linea.setPosition(QPointF(0, h));
                h += linea.height();
            }
            l->endLayout();
            alto = std::max(alto, h * 72.0 / escritor.resolution());
        }
        if (y + alto > area.bottom()) {
            escritor.newPage();
            y = area.top();
        }
        double x = area.left();
        for (qsizetype c = 0; c < fila.size(); ++c) {
            p.drawRect(QRectF(x, y, datos.anchos[size_t(c)], alto));
            p.save();
            p.translate(x + relleno, y);
            p.scale(72.0 / escritor.resolution(), 72.0 / escritor.resolution());
            celdas[size_t(c)]->draw(&p, QPointF(0, 0));
            p.restore();
            x += datos.anchos[size_t(c)];
        }
        y += alto;
        if ((i + 1) % 35 == 0 || i + 1 == datos.filas.size()) {
            const auto& [imagen, tamano] = datos.codigos[std::min(codigo++, datos.codigos.size() - 1)];
            if (y + tamano.height() > area.bottom()) {
                escritor.newPage();
                y = area.top();
            }
            p.drawImage(QRectF(area.center().x() - tamano.width() / 2, y, tamano.width(), tamano.height()), imagen);
            if (i + 1 < datos.filas.size()) escritor.newPage();
            y = area.top();
        }
    }
    p.end();
    return pdf;
}

double ProcesadorMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The floor, timed; each run is followed by one of ours (the printed document laid out and drawn
// into a PDF in memory, as the floor's), so that both see the same load. Reported: the best run of
// each, in wall and processor time, and "veces_suelo" (ours over the floor's, best against best).
void BM_SueloDibujoDirecto(benchmark::State& estado)
{
    const PaginasDirectas datos = DatosDirectos();
    DocumentoWord d;
    Compone(d);
    int paginas = 0;
    double suelo = 1e12, sueloCpu = 1e12, nuestro = 1e12, nuestroCpu = 1e12;
    for (auto _ : estado) {
        QElapsedTimer t;
        t.start();
        double cpu = ProcesadorMs();
        const QByteArray pdf = DibujaDirecto(datos);
        suelo = std::min(suelo, t.nsecsElapsed() / 1e6);
        sueloCpu = std::min(sueloCpu, ProcesadorMs() - cpu);
        paginas = int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r"));
        benchmark::DoNotOptimize(pdf.size());

        estado.PauseTiming();
        t.restart();
        cpu = ProcesadorMs();
        const ImpresionDocumento impresion(d.Modelo());
        QByteArray nuestroPdf;
        QString error;
        if (!impresion.Pdf(nuestroPdf, &error)) qFatal("%s", qPrintable(error));
        nuestro = std::min(nuestro, t.nsecsElapsed() / 1e6);
        nuestroCpu = std::min(nuestroCpu, ProcesadorMs() - cpu);
        estado.ResumeTiming();
    }
    estado.counters["filas"] = double(datos.filas.size());
    estado.counters["paginas"] = paginas;
    estado.counters["codigos"] = double(std::min<size_t>(datos.codigos.size(), (datos.filas.size() + 34) / 35));
    estado.counters["suelo_ms"] = suelo;
    estado.counters["marbel_ms"] = nuestro;
    estado.counters["veces_suelo"] = nuestro / suelo;
    estado.counters["veces_suelo_cpu"] = nuestroCpu / sueloCpu;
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
BENCHMARK(BM_Disposicion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DibujaPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SueloDibujoDirecto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_GuardaEImprime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

namespace {

// The sample prints, with the clock fixed: see the head of the file.
int EscribeMuestras(const QString& carpeta)
{
    Reloj::Fija(QDateTime(QDate(2026, 3, 2), QTime(9, 30, 0)));
    QDir().mkpath(carpeta);
    const auto imprime = [&](Entorno& e, const QString& nombre) {
        GuardadoWord guardado(e.dir.path());
        guardado.FijaSalidaPdf(QDir(carpeta).filePath(nombre));
        ProgresoGeneralMudo progreso;
        const ResultadoGuardado r = guardado.Guarda(e.registro, e.parametros, progreso);
        if (!r.impreso) qFatal("%s: %s", qPrintable(nombre), qPrintable(r.error));
        guardado.CierraImpresion();
    };
    {
        Entorno e;
        imprime(e, "vacantes-2000.pdf");
        e.parametros.borrador = true;
        imprime(e, "vacantes-2000-borrador.pdf");
    }
    {
        Entorno e;
        e.parametros.versionWord = "8.0";
        e.Amplia(300, 80, 80);
        imprime(e, "w97-con-resultas.pdf");
        e.parametros.versionWord = "16.0";
        imprime(e, "wxp-con-resultas.pdf");
    }
    {
        Entorno e;
        e.Recorta(97);
        imprime(e, "vacantes-97.pdf");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Layout needs fonts, so a GUI application; without a display, the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--muestras") return EscribeMuestras(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
