// Marbel: prepares, saves and prints an application for the health posts competition.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>
#include <cstdio>

#include "GuardadoWord.h"
#include "Principal.h"
#include "Sesion.h"
#include "frmSolicitudes.h"

namespace {
bool HayFormularioAbierto()
{
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) return true;
    return false;
}

// What `marbel --help` prints (the manual page marbel(1) says the same at length).
const char* const Uso =
    "Uso: marbel [--carpeta DIR] [--pdf FICHERO]\n"
    "     marbel --help | --version\n"
    "\n"
    "Prepara, guarda e imprime la solicitud del concurso de plazas sanitarias.\n"
    "\n"
    "  --carpeta DIR    la carpeta del programa, con todos sus ficheros (por omisión, la de\n"
    "                   marbel; instalado, los datos de cada persona van a su carpeta de datos y\n"
    "                   usuarios.xml a la carpeta compartida)\n"
    "  --pdf FICHERO    «Imprimir» escribe la solicitud impresa en este fichero PDF en vez de\n"
    "                   enviarla a la impresora predeterminada\n"
    "  -h, --help       muestra esta ayuda y termina\n"
    "  -v, --version    muestra la versión y termina\n"
    "\n"
    "Entorno:\n"
    "  MARBEL_VERSION_WORD  la versión del procesador de textos que el programa declara («8.0»,\n"
    "                       «16.0»; 16.0 si no se indica): con 8 o menos las solicitudes se\n"
    "                       guardan con PlantillaW97.dot, y si no con PlantillaWXP.dot\n"
    "\n"
    "Códigos de salida: 0 al terminar; 1 si el programa termina tras un error que ha mostrado\n"
    "(un catálogo o un fichero de usuarios que no se pueden leer); 2 si la orden está mal\n"
    "escrita (una opción desconocida o sin valor, una carpeta que no existe).\n";

struct Opciones
{
    QCommandLineOption carpeta{QStringLiteral("carpeta"), QString(), QStringLiteral("DIR")};
    QCommandLineOption pdf{QStringLiteral("pdf"), QString(), QStringLiteral("FICHERO")};
    QCommandLineOption ayuda{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}};

    void Anade(QCommandLineParser& p) const { p.addOptions({carpeta, pdf, ayuda, version}); }
};

// --help and --version: printed, and the program ends, without a window. -1 for anything else.
int AyudaOVersion(const QCommandLineParser& p, const Opciones& o)
{
    if (p.isSet(o.ayuda)) {
        std::fputs(Uso, stdout);
        return 0;
    }
    if (p.isSet(o.version)) {
        std::printf("marbel %s\n", MARBEL_VERSION);
        return 0;
    }
    return -1;
}

// Remembers that an error was shown, so that a program that ends on it says so in its exit code.
class MensajesPrograma : public marbel::ServicioMensajesQt
{
public:
    Respuesta Muestra(const QString& texto, const QString& titulo, Icono icono, Botones botones) override
    {
        if (icono == Icono::Critico) m_hayError = true;
        return ServicioMensajesQt::Muestra(texto, titulo, icono, botones);
    }
    bool HayError() const { return m_hayError; }

private:
    bool m_hayError = false;
};
} // namespace

int main(int argc, char** argv)
{
    Opciones opciones;
    {
        // Before the application object, which needs a screen: --help and --version do not.
        // Qt's own options (-platform …) are unknown here; the full check comes after Qt has
        // taken them out.
        QStringList crudos;
        for (int i = 0; i < argc; ++i) crudos << QString::fromLocal8Bit(argv[i]);
        QCommandLineParser previo;
        opciones.Anade(previo);
        if (previo.parse(crudos))
            if (const int fin = AyudaOVersion(previo, opciones); fin >= 0) return fin;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marbel"));
    QApplication::setApplicationVersion(QStringLiteral(MARBEL_VERSION));
    // Ties the windows to the installed desktop entry, and so to its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("marbel"));
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
    // Standard buttons read "Sí", "No", "Cancelar", "Aceptar".
    QTranslator traductor;
    if (traductor.load(QLocale(QLocale::Spanish, QLocale::Spain), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&traductor);

    QCommandLineParser analizador;
    opciones.Anade(analizador);
    QString error;
    if (!analizador.parse(app.arguments()))
        error = analizador.errorText();
    else if (!analizador.positionalArguments().isEmpty())
        error = QStringLiteral("Sobra «%1».").arg(analizador.positionalArguments().constFirst());
    else if (analizador.isSet(opciones.carpeta) && !QFileInfo(analizador.value(opciones.carpeta)).isDir())
        // A wrong folder would otherwise read as an empty program folder (no catalog, no users).
        error = QStringLiteral("No existe la carpeta %1").arg(analizador.value(opciones.carpeta));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "marbel: %s\n\n%s", qPrintable(error), Uso);
        return 2;
    }
    if (const int fin = AyudaOVersion(analizador, opciones); fin >= 0) return fin;

    QStringList argumentos = app.arguments().mid(1);
    const marbel::CarpetasPrograma carpetas = marbel::CarpetasProgramaDe(argumentos);
    MensajesPrograma mensajes;
    marbel::Sesion sesion(carpetas, mensajes);
    marbel::GuardadoWord guardado(sesion.CarpetaDatos());
    // "--pdf FILE": "Imprimir" writes the printed application to that PDF file, not to a printer.
    if (analizador.isSet(opciones.pdf))
        guardado.FijaSalidaPdf(QFileInfo(analizador.value(opciones.pdf)).absoluteFilePath());
    marbel::InstalaFormularioSolicitud(sesion, guardado);

    marbel::Main(sesion);
    // Main returns with a form left open (selection or application form) or with none, when the
    // program is over. It then ends when the last window closes.
    if (!HayFormularioAbierto()) return mensajes.HayError() ? 1 : 0;
    return app.exec();
}
