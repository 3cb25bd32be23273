// Setting a password in a user file of 100, 1,000 and 10,000 users, as "marbel-admin usuarios
// alta" and the password form do it (FijaPwdUsuario: lock, read the file, remove the DNI's entries,
// append, write through a temporary file), against the way it was done before: each entry
// selected by its position with a path of its own ("//Usuarios/Usuario[i]/DNI"), which walks the
// document once per entry. Each iteration starts from the same file on disk. "por_usuario" is the
// time per user in the file: flat when the work grows linearly.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "ServicioMensajes.h"
#include "Sesion.h"
#include "Validacion.h"
#include "XmlDocumento.h"

using namespace marbel;

namespace {

QString Digesto(const QString& texto)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(texto.toLatin1(), QCryptographicHash::Sha256).toHex().toUpper());
}

// A user file of `n` users laid out as the program saves it; the DNI whose password is set is the
// middle one.
QByteArray FicheroDe(int n)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Usuarios>\n";
    for (int i = 0; i < n; ++i)
        xml += "\t<Usuario>\n\t\t<DNI>" + Digesto(QString::number(i).rightJustified(9, u'0')).toLatin1() +
               "</DNI>\n\t\t<Pwd>" + Digesto(QStringLiteral("CLAVE%1").arg(i)).toLatin1() +
               "</Pwd>\n\t</Usuario>\n";
    return xml + "</Usuarios>\n";
}

struct Carpeta
{
    QTemporaryDir dir;
    QByteArray contenido;
    explicit Carpeta(int n) : contenido(FicheroDe(n)) { Restablece(); }
    QString Ruta() const { return dir.path() + QStringLiteral("/usuarios.xml"); }
    void Restablece() const
    {
        QFile f(Ruta());
        if (f.open(QIODevice::WriteOnly)) f.write(contenido);
    }
};

// The removal as it was: the i-th entry's DNI selected by its position, for every i.
void BajaPorPosiciones(XmlDocumento& xml, const QString& dni)
{
    const QString digesto = HashSHA256(dni);
    const int total = int(xml.SeleccionaNodos(QStringLiteral("//Usuarios/*")).size());
    for (int i = 0; i < total; ++i) {
        const QString entrada = QStringLiteral("//Usuarios/Usuario[%1]").arg(i);
        if (xml.SeleccionaNodo(entrada + QStringLiteral("/DNI")).Texto() == digesto) {
            xml.SeleccionaNodo(QStringLiteral("//Usuarios")).QuitaHijo(xml.SeleccionaNodo(entrada));
            return;
        }
    }
}

void FijaContrasena(benchmark::State& state)
{
    const int n = int(state.range(0));
    const bool antes = state.range(1) != 0;
    Carpeta c(n);
    ServicioMensajesGuion mensajes;
    const QString dni = QString::number(n / 2).rightJustified(9, u'0');
    for (auto _ : state) {
        state.PauseTiming();
        c.Restablece();
        Sesion sesion(c.dir.path(), mensajes);
        state.ResumeTiming();
        if (antes) {
            // The way it was: the file as an XML document, searched by positions, the entry
            // appended as a parsed fragment, and the document saved.
            XmlDocumento xml;
            xml.Carga(c.Ruta());
            BajaPorPosiciones(xml, dni);
            XmlDocumento fragmento;
            fragmento.CargaTexto(QStringLiteral("<Usuario><DNI>") + HashSHA256(dni) + QStringLiteral("</DNI><Pwd>") +
                                 HashSHA256(QStringLiteral("NUEVA")) + QStringLiteral("</Pwd></Usuario>"));
            xml.SeleccionaNodo(QStringLiteral("/Usuarios")).AnadeHijo(fragmento.Documento());
            xml.Guarda(c.Ruta());
        } else if (!FijaPwdUsuario(sesion, dni, QStringLiteral("NUEVA"))) {
            state.SkipWithError("no se ha podido fijar la contraseña");
        }
    }
    state.SetLabel(antes ? "por posiciones (antes)" : "FijaPwdUsuario");
    // Seconds per user in the file.
    state.counters["por_usuario"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(FijaContrasena)
    ->ArgsProduct({{100, 1000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
