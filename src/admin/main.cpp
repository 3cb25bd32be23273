// marbel-admin: the support tool. Runs the program's own code paths without a screen.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <unistd.h>
#include <QMap>
#include <cstdio>

#include "Comandos.h"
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
        const QByteArray dir = QDir::tempPath().toLocal8Bit() + "/marbel-admin-" + QByteArray::number(getuid());
        QDir().mkpath(QString::fromLocal8Bit(dir));
        QFile::setPermissions(QString::fromLocal8Bit(dir), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    QApplication app(argc, argv);
    QTextStream salida(stdout);
    QTextStream errores(stderr);

    QStringList argumentos = app.arguments().mid(1);
    const QString carpeta = marbel::CarpetaProgramaDe(argumentos);
    if (argumentos.isEmpty() || !Registro().contains(argumentos.first())) {
        errores << "Uso: marbel-admin [--carpeta DIR] ORDEN ...\n";
        for (auto it = Registro().cbegin(); it != Registro().cend(); ++it)
            errores << "  " << it.key() << " " << it.value().ayuda << "\n";
        return 2;
    }
    const QString orden = argumentos.takeFirst();
    Contexto ctx{carpeta, argumentos, salida, errores};
    const int resultado = Registro().value(orden).comando(ctx);
    salida.flush();
    errores.flush();
    return resultado;
}
