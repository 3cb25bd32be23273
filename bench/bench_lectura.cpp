// The office's reader on a batch of printed applications (a PDF of 40 pages: each application a
// first page and four pages of 30 Vacantes, a barcode and lines of text on every page), rendered at
// 300 dpi and read as "marbel-admin leer" reads it:
//   Lee/1   with one thread;   Lee/0   with one thread per core (every core).
// Reported: "paginas_s" (pages per second) for each, and after both the speed-up of all the cores
// over one (best wall times).
//
//   bench_lectura --lote SALIDA.pdf PAGINAS   writes such a batch of PAGINAS pages (distinct
//                                              applications, five pages each) and ends: the batch
//                                              the README's figures of the register come from.
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>

#include "CodigoBarrasPDF417.h"
#include "LectorSolicitudes.h"

using namespace marbel;

namespace {

constexpr int kPaginasPorSolicitud = 5;
constexpr int kPlazasPorPagina = 30;

// The barcode texts of application `n` (a DNI of its own), as printing makes them.
QList<QByteArray> Textos(int n)
{
    const QByteArray clave = QByteArray::number(10000000 + n) + "X00005A12/03/202410:30:00";
    QList<QByteArray> t;
    QByteArray campos;
    for (int i = 0; i < 38; ++i)
        campos += (i == 4 ? QByteArray::number(10000000 + n) + "X"
                   : i == 19 ? QByteArray("A5")
                   : i == 20 ? QByteArray("A")
                             : "Campo " + QByteArray::number(i + 1)) +
                  '|';
    t << "U" + clave + "P001" + campos;
    for (int p = 1; p < kPaginasPorSolicitud; ++p) {
        QByteArray datos;
        for (int i = 0; i < kPlazasPorPagina; ++i) {
            const int orden = (p - 1) * kPlazasPorPagina + i + 1;
            datos += QByteArray::number(orden).rightJustified(4, '0') + QByteArray::number(4000 + orden).rightJustified(5, '0');
        }
        t << "W" + clave + "V" + QByteArray::number(p).rightJustified(3, '0') + datos + "F";
    }
    return t;
}

// A PDF of `paginas` pages: each a barcode near the top and lines of text below, as printed.
bool EscribeLote(const QString& ruta, int paginas)
{
    QPdfWriter pdf(ruta);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(600);
    QPainter p(&pdf);
    QFont letra(QStringLiteral("DejaVu Sans"));
    letra.setPointSizeF(9);
    p.setFont(letra);
    for (int i = 0; i < paginas; ++i) {
        if (i > 0) pdf.newPage();
        const QByteArray texto = Textos(i / kPaginasPorSolicitud)[i % kPaginasPorSolicitud];
        const bool primera = i % kPaginasPorSolicitud == 0;
        // 10.6 × 4.6 cm on a first page, 10.6 × 2.1 cm on a page of posts, as printing draws them.
        const QImage simbolo = CodigoBarrasPDF417(texto).Imagen(6010, primera ? 2608 : 1191);
        if (simbolo.isNull()) return false;
        p.drawImage(QRect(600, 500, simbolo.width(), simbolo.height()), simbolo);
        // The table of posts starts below the barcode's cell, as printed.
        int y = 500 + simbolo.height() + 400;
        for (int l = 0; l < 40; ++l, y += 140)
            p.drawText(600, y, QStringLiteral("%1  %2  Centro de Salud de la Zona Básica %3, plaza de médico titular")
                                   .arg(l + 1, 4, 10, QLatin1Char('0'))
                                   .arg(4000 + l, 5, 10, QLatin1Char('0'))
                                   .arg(i));
    }
    return p.end();
}

struct Lote
{
    Lote()
    {
        ruta = dir.filePath(QStringLiteral("lote.pdf"));
        if (!EscribeLote(ruta, paginas)) qFatal("no se puede escribir %s", qPrintable(ruta));
    }
    QTemporaryDir dir;
    QString ruta;
    int paginas = 40;
};

const Lote& ElLote()
{
    static const Lote lote;
    return lote;
}

std::map<int, double> g_mejor; // threads → best seconds

void Lee(benchmark::State& state)
{
    const Lote& lote = ElLote();
    const int hilos = int(state.range(0)) > 0 ? int(state.range(0)) : QThread::idealThreadCount();
    double mejor = 1e9;
    for (auto _ : state) {
        QElapsedTimer reloj;
        reloj.start();
        LectorSolicitudes lector;
        lector.LeeFicheros({lote.ruta}, hilos);
        const int leidas = int(lector.Solicitudes().size());
        mejor = std::min(mejor, reloj.nsecsElapsed() / 1e9);
        if (leidas != lote.paginas / kPaginasPorSolicitud || !lector.Problemas().isEmpty())
            state.SkipWithError("el lote no se ha leído entero");
    }
    g_mejor[hilos] = mejor;
    state.counters["hilos"] = hilos;
    state.counters["paginas_s"] = benchmark::Counter(lote.paginas, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(Lee)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--lote") {
        const int paginas = QByteArray(argv[3]).toInt();
        if (paginas <= 0 || !EscribeLote(QString::fromLocal8Bit(argv[2]), paginas)) return 1;
        std::printf("%d páginas, %d solicitudes\n", paginas, (paginas + kPaginasPorSolicitud - 1) / kPaginasPorSolicitud);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_mejor.size() >= 2 && g_mejor.count(1))
        for (const auto& [hilos, segundos] : g_mejor)
            if (hilos > 1)
                std::printf("Aceleración con %d hilos: %.2f× (%.1f páginas/s con uno, %.1f con %d)\n", hilos,
                            g_mejor[1] / segundos, ElLote().paginas / g_mejor[1], ElLote().paginas / segundos, hilos);
    return 0;
}
