// marbel-admin: the support tool. Runs the program's own code paths without a screen.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <cstdio>
#include <exception>
#include <new>
#include <unistd.h>

#include "Comandos.h"
#include "ComandosCatalogo.h"
#include "Sesion.h"

namespace marbel::admin {
namespace {
struct Entrada
{
    QString ayuda;
    Comando comando;
};
QMap<QString, Entrada>& Registro()
{
    static QMap<QString, Entrada> registro;
    return registro;
}

// The whole usage: one line per command form, each written the same way.
QString Uso()
{
    QString uso = QStringLiteral(
                      "Uso: %1ORDEN [ARGUMENTOS]\n"
                      "     marbel-admin --help | --version\n"
                      "\n"
                      "  --carpeta DIR  la carpeta del programa, con todos sus ficheros (por omisión, la de\n"
                      "                 marbel-admin; instalada, los datos de cada persona van a su carpeta\n"
                      "                 de datos y usuarios.xml a la carpeta compartida)\n"
                      "\n"
                      "Órdenes:\n")
                      .arg(PrefijoUso);
    for (auto it = Registro().cbegin(); it != Registro().cend(); ++it) {
        const QStringList lineas = it.key() == QLatin1String("catalogo")
                                       ? LineasUsoCatalogo()
                                       : it.value().ayuda.split(QLatin1Char('\n'));
        for (const QString& linea : lineas)
            uso +=
                QStringLiteral("  ") + PrefijoUso + it.key() + QLatin1Char(' ') + linea + QLatin1Char('\n');
    }
    return uso;
}

// "--carpeta DIR" (or "--carpeta=DIR"), wherever it is given, must name a folder that exists: a
// wrong one would otherwise read as an empty program folder (no users, no applications).
bool CompruebaCarpeta(const QStringList& argumentos, QString& error)
{
    static const QString opcion = QStringLiteral("--carpeta");
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        QString valor;
        if (argumentos[i] == opcion) {
            if (i + 1 >= argumentos.size()) {
                error = QStringLiteral("Falta la carpeta tras --carpeta.");
                return false;
            }
            valor = argumentos[++i];
        } else if (argumentos[i].startsWith(opcion + QLatin1Char('='))) {
            valor = argumentos[i].mid(opcion.size() + 1);
        } else {
            continue;
        }
        if (valor.isEmpty()) {
            error = QStringLiteral("Falta la carpeta tras --carpeta.");
            return false;
        }
        if (!QFileInfo(valor).isDir()) {
            error = QStringLiteral("No existe la carpeta %1").arg(valor);
            return false;
        }
    }
    return true;
}

} // namespace

bool RegistraComando(const QString& nombre, const QString& ayuda, Comando comando)
{
    Registro().insert(nombre, Entrada{ayuda, std::move(comando)});
    return true;
}

} // namespace marbel::admin

int main(int argc, char** argv)
{
    using namespace marbel::admin;
    // No window is ever shown; printing still needs a GUI application object.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Qt wants a private runtime folder; without a desktop session there is none.
        const QByteArray dir =
            QDir::tempPath().toLocal8Bit() + "/marbel-admin-" + QByteArray::number(getuid());
        QDir().mkpath(QString::fromLocal8Bit(dir));
        QFile::setPermissions(QString::fromLocal8Bit(dir),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    QApplication app(argc, argv);
    // The program's name, not the tool's: an installed tool finds each person's data where the
    // program keeps it (QStandardPaths::AppDataLocation).
    QApplication::setApplicationName(QStringLiteral("Marbel"));
    // The offscreen platform warns that it cannot pass the forms' size hints to a window manager:
    // nothing for support staff to act on.
    static const QtMessageHandler anterior = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
        if (texto.contains(QLatin1String("propagateSizeHints"))) return;
        if (anterior) anterior(tipo, contexto, texto);
    });
    QTextStream salida(stdout);
    QTextStream errores(stderr);

    QStringList argumentos = app.arguments().mid(1);
    QString error;
    if (!CompruebaCarpeta(argumentos, error)) {
        errores << error << "\n";
        return 2;
    }
    const marbel::CarpetasPrograma carpetas = marbel::CarpetasProgramaDe(argumentos);
    const QString orden = argumentos.value(0);
    if (orden == QLatin1String("--help") || orden == QLatin1String("-h") || orden == QLatin1String("help")) {
        salida << Uso();
        return 0;
    }
    if (orden == QLatin1String("--version")) {
        salida << "marbel-admin " << MARBEL_VERSION << "\n";
        return 0;
    }
    if (!Registro().contains(orden)) {
        if (!orden.isEmpty()) errores << "Orden desconocida: " << orden << "\n\n";
        errores << Uso();
        return 2;
    }
    argumentos.removeFirst();
    Contexto ctx{carpetas, argumentos, salida, errores};
    int resultado = 1;
    // Nothing may end the tool without a word or leave its scratch files: whatever escapes an
    // order (memory running out on a huge file above all) is said, after the order's own objects
    // have cleaned up on the way out.
    try {
        resultado = Registro().value(orden).comando(ctx);
    } catch (const std::bad_alloc&) {
        salida.flush();
        errores << "No hay memoria bastante para terminar la orden " << orden << ".\n";
    } catch (const std::exception& e) {
        salida.flush();
        errores << "La orden " << orden << " no ha podido terminar: " << QString::fromLocal8Bit(e.what()) << "\n";
    }
    salida.flush();
    errores.flush();
    return resultado;
}
