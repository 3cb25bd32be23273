// Marbel: prepares, saves and prints an application for the health posts competition.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>
#include <cstdio>

#include "FicherosPropios.h"
#include "GuardadoWord.h"
#include "ImpresoraQt.h"
#include "ServicioMensajesQt.h"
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

    // "-platform" is one option, as Qt reads it, not seven letters.
    void Anade(QCommandLineParser& p) const
    {
        p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        p.addOptions({carpeta, pdf, ayuda, version});
    }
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

// The options that the application object takes for Qt (QGuiApplication, QApplication).
bool EsOpcionDeQt(const QString& nombre)
{
    static const QStringList qt = {
        QStringLiteral("platform"),   QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),     QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("reverse"),          QStringLiteral("session"),
        QStringLiteral("display"),    QStringLiteral("geometry"),           QStringLiteral("style"),
        QStringLiteral("stylesheet"), QStringLiteral("widgetcount"),        QStringLiteral("name"),
        QStringLiteral("title"),      QStringLiteral("visual"),             QStringLiteral("ncols"),
        QStringLiteral("cmap"),       QStringLiteral("nograb"),             QStringLiteral("dograb"),
        QStringLiteral("qmljsdebugger"), QStringLiteral("testability")};
    return qt.contains(nombre.section(QLatin1Char('='), 0, 0));
}

// What is wrong with the words `p` parsed, in Spanish; "" when nothing is. With `antesDeQt`, Qt's
// own options (and so the words after them) are left for the application object to take out.
QString ErrorDeUso(const QCommandLineParser& p, bool analizado, const QStringList& argumentos,
                   const Opciones& o, bool antesDeQt, bool* aplazado)
{
    *aplazado = false;
    if (!analizado) {
        for (const QString& nombre : p.unknownOptionNames())
            if (!antesDeQt || !EsOpcionDeQt(nombre))
                return QStringLiteral("Opción desconocida «%1».").arg(nombre);
        if (p.unknownOptionNames().isEmpty())
            return QStringLiteral("Falta el valor tras «%1».").arg(argumentos.constLast());
        *aplazado = true;
        return {};
    }
    if (!p.positionalArguments().isEmpty())
        return QStringLiteral("Sobra «%1».").arg(p.positionalArguments().constFirst());
    // A wrong folder would otherwise read as an empty program folder (no catalog, no users).
    if (p.isSet(o.carpeta) && !QFileInfo(p.value(o.carpeta)).isDir())
        return QStringLiteral("No existe la carpeta %1").arg(p.value(o.carpeta));
    return {};
}

int ErrorDeUso(const QString& error)
{
    std::fprintf(stderr, "marbel: %s\n\n%s", qPrintable(error), Uso);
    return 2;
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
    // Before the application object, which needs a screen: --help, --version and a wrong word
    // do not. Only Qt's own options wait until the application object has taken them out.
    bool aplazado = false;
    {
        QStringList crudos;
        for (int i = 0; i < argc; ++i) crudos << QString::fromLocal8Bit(argv[i]);
        QCommandLineParser previo;
        opciones.Anade(previo);
        const bool analizado = previo.parse(crudos);
        const QString error = ErrorDeUso(previo, analizado, crudos, opciones, true, &aplazado);
        if (!analizado && !aplazado) return ErrorDeUso(error);
        if (analizado) {
            if (const int fin = AyudaOVersion(previo, opciones); fin >= 0) return fin;
            if (!error.isEmpty()) return ErrorDeUso(error);
        }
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
    const bool analizado = analizador.parse(app.arguments());
    if (aplazado) {
        bool otraVez = false;
        if (const QString error =
                ErrorDeUso(analizador, analizado, app.arguments(), opciones, false, &otraVez);
            !error.isEmpty())
            return ErrorDeUso(error);
        if (const int fin = AyudaOVersion(analizador, opciones); fin >= 0) return fin;
    }

    QStringList argumentos = app.arguments().mid(1);
    const marbel::CarpetasPrograma carpetas = marbel::CarpetasProgramaDe(argumentos);
    MensajesPrograma mensajes;
    marbel::Sesion sesion(carpetas, mensajes);
    marbel::GuardadoWord guardado(sesion.CarpetaDatos());
    marbel::ImpresoraQt impresora;
    guardado.FijaImpresora(&impresora);
    // "--pdf FILE": "Imprimir" writes the printed application to that PDF file, not to a printer.
    if (analizador.isSet(opciones.pdf)) {
        const QString pdf = analizador.value(opciones.pdf);
        // Printing over one of the program's own files would lose it: refused before anything.
        if (const QString propio = marbel::FicheroPropio(sesion, pdf); !propio.isEmpty())
            return ErrorDeUso(QStringLiteral("--pdf %1: es %2, que el programa necesita; elija otro fichero")
                                  .arg(pdf, propio));
        guardado.FijaSalidaPdf(QFileInfo(pdf).absoluteFilePath());
    }
    marbel::InstalaFormularioSolicitud(sesion, guardado);

    marbel::Main(sesion);
    // Main returns with a form left open (selection or application form) or with none, when the
    // program is over. It then ends when the last window closes.
    if (!HayFormularioAbierto()) return mensajes.HayError() ? 1 : 0;
    return app.exec();
}
