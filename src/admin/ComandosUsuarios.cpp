// "marbel-admin usuarios ..." and "marbel-admin solicitudes ...": support staff's view of the user
// file and of a user's saved applications, through the same routines as the program's forms.
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "CargaCatalogo.h"
#include "Comandos.h"
#include "ComprobacionesEntrada.h"
#include "ServicioMensajes.h"
#include "Sesion.h"
#include "Solicitudes.h"
#include "Validacion.h"

namespace marbel::admin {
namespace {

const QString AyudaUsuarios = QStringLiteral("alta DNI   (la contraseña se lee de la entrada estándar)\n"
                                             "baja DNI   (así se repone una contraseña olvidada)\n"
                                             "listar   (cuántos usuarios tienen contraseña)");
const QString AyudaSolicitudes =
    QStringLiteral("DNI   (las solicitudes guardadas del usuario, campos separados por tabuladores)");

// The DNI as the sign-in form leaves it (padded with "0", upper case), or "" after "DNI no válido".
QString DNIComprobado(Contexto& ctx, const QString& escrito)
{
    const ResultadoDNI r = CompruebaDNI(escrito);
    if (!r.valido) {
        ctx.errores << "DNI no válido\n";
        return {};
    }
    return r.texto;
}

// One line of standard input, without its line end; nullopt at the end of the input.
std::optional<QString> LeeLinea()
{
    std::string linea;
    if (!std::getline(std::cin, linea)) return std::nullopt;
    if (!linea.empty() && linea.back() == '\r') linea.pop_back();
    QString texto = QString::fromUtf8(linea);
    // Not left lying in memory longer than needed.
    std::fill(linea.begin(), linea.end(), '\0');
    return texto;
}

// Reads a line from a terminal without showing what is typed.
std::optional<QString> LeeSinEco(Contexto& ctx, const QString& peticion)
{
    // The echo goes off before the prompt: what is typed once the prompt shows is never seen, and
    // never thrown away by the change of mode.
    termios antes{};
    const bool terminal = tcgetattr(STDIN_FILENO, &antes) == 0;
    if (terminal) {
        termios sinEco = antes;
        sinEco.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &sinEco);
    }
    ctx.errores << peticion;
    ctx.errores.flush();
    std::optional<QString> linea = LeeLinea();
    if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &antes);
    ctx.errores << "\n";
    ctx.errores.flush();
    return linea;
}

// The password, from standard input only: asked twice, unseen, at a terminal; otherwise the first
// line. Nothing, after a message, when the two typed at a terminal differ; "" at the end of the
// input.
std::optional<QString> LeeContrasena(Contexto& ctx)
{
    if (!isatty(STDIN_FILENO)) return LeeLinea().value_or(QString());
    const std::optional<QString> una = LeeSinEco(ctx, QStringLiteral("Contraseña: "));
    if (!una) return QString();
    const std::optional<QString> otra = LeeSinEco(ctx, QStringLiteral("Repita la contraseña: "));
    if (!otra || *otra != *una) {
        ctx.errores << "Las dos contraseñas escritas no coinciden; no se ha cambiado nada.\n";
        return std::nullopt;
    }
    return *una;
}

int Alta(Contexto& ctx, Sesion& sesion, const QString& dni)
{
    const std::optional<QString> pwd = LeeContrasena(ctx);
    if (!pwd) return 1;
    if (pwd->size() < 6) {
        ctx.errores << "El password debe tener al menos 6 caracteres\n";
        return 1;
    }
    const QString noAdmitido = CaracterNoAdmitidoEnPwd(*pwd);
    if (!noAdmitido.isEmpty()) {
        ctx.errores << MensajePwdNoAdmitida(noAdmitido) << "\n";
        return 1;
    }
    // As the password form does: every earlier entry goes and the new one is appended, in one save.
    QString error;
    bool sustituida = false;
    if (!FijaPwdUsuario(sesion, dni, pwd->toUpper(), &error, &sustituida)) {
        ctx.errores << error << "\n";
        return 1;
    }
    ctx.salida << (sustituida ? "Se ha sustituido la contraseña del DNI "
                              : "Se ha creado la contraseña del DNI ")
               << dni << "\n";
    return 0;
}

int Baja(Contexto& ctx, Sesion& sesion, const QString& dni)
{
    QString error;
    bool habia = false;
    if (!EliminaUsuario(sesion, dni, &error, &habia)) {
        ctx.errores << error << "\n";
        return 1;
    }
    if (!habia) {
        ctx.errores << "No hay ninguna entrada para el DNI " << dni << "\n";
        return 1;
    }
    ctx.salida << "Se ha quitado la contraseña del DNI " << dni << "\n";
    return 0;
}

int Usuarios(Contexto& ctx)
{
    const QString orden = ctx.argumentos.value(0);
    const qsizetype esperados = orden == QLatin1String("listar") ? 1 : 2;
    if ((orden != QLatin1String("alta") && orden != QLatin1String("baja") &&
         orden != QLatin1String("listar")) ||
        ctx.argumentos.size() != esperados) {
        ctx.errores << UsoDe(QStringLiteral("usuarios"), AyudaUsuarios);
        return 2;
    }
    ServicioMensajesConsola mensajes;
    Sesion sesion(ctx.carpetas, mensajes);
    if (!CargaUsuarios(sesion, sesion.rutas.RutaUsuarios)) {
        ctx.errores << "No se puede leer " << sesion.rutas.RutaUsuarios << "\n";
        return 1;
    }
    // A count of 0 or "no entry" would hide from support that the entries are there but unread.
    if (!sesion.usuario.FalloUsuarios.isEmpty()) {
        ctx.errores << "El fichero de usuarios está dañado y no se ha modificado: " << sesion.usuario.FalloUsuarios
                    << "\n"
                    << sesion.rutas.RutaUsuarios << "\n";
        return 1;
    }
    if (orden == QLatin1String("listar")) {
        // Only digests are kept: the count is all there is to show.
        ctx.salida << CuentaUsuarios(sesion) << "\n";
        return 0;
    }
    const QString dni = DNIComprobado(ctx, ctx.argumentos[1]);
    if (dni.isEmpty()) return 1;
    return orden == QLatin1String("alta") ? Alta(ctx, sesion, dni) : Baja(ctx, sesion, dni);
}

int Solicitudes(Contexto& ctx)
{
    if (ctx.argumentos.size() != 1) {
        ctx.errores << UsoDe(QStringLiteral("solicitudes"), AyudaSolicitudes);
        return 2;
    }
    const QString dni = DNIComprobado(ctx, ctx.argumentos[0]);
    if (dni.isEmpty()) return 1;
    ServicioMensajesConsola mensajes;
    Sesion sesion(ctx.carpetas, mensajes);
    // Without the body catalog the applications are still listed, with empty descriptions.
    const ResultadoCarga cuerpos =
        CargaCuerposInicio(sesion.rutas.RutaFicheros, sesion.cat, mensajes, sesion.rutas.RutaTrabajo);
    if (!cuerpos.Terminada())
        ctx.errores << "No se han cargado los cuerpos: " << cuerpos.descripcion << " (" << cuerpos.numero
                    << ")" << cuerpos.lineasFichero << "\n";
    QStringList ajenas;
    CuentaSolicitudes(sesion, dni, &ajenas);
    for (const QString& ajena : ajenas)
        ctx.errores << ajena << ": guarda los datos de otro NIF; no se lista\n";
    Recordset& rs = *sesion.tablas.rsSolicitudesUsuario;
    for (int fila = 0; fila < rs.RecordCount(); ++fila) {
        QStringList campos;
        for (int campo = 0; campo < rs.FieldCount(); ++campo)
            campos << rs.TextAt(fila, campo);
        ctx.salida << campos.join(u'\t') << "\n";
    }
    return 0;
}

[[maybe_unused]] const bool registradoUsuarios =
    RegistraComando(QStringLiteral("usuarios"), AyudaUsuarios, &Usuarios);
[[maybe_unused]] const bool registradoSolicitudes =
    RegistraComando(QStringLiteral("solicitudes"), AyudaSolicitudes, &Solicitudes);

} // namespace
} // namespace marbel::admin
