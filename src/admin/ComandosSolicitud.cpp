// "marbel-admin solicitud ...": the application form without a screen.
#include <QApplication>
#include <QTabWidget>

#include "CargaCatalogo.h"
#include "Comandos.h"
#include "GuardadoSolicitud.h"
#include "ProgresoCarga.h"
#include "Principal.h"
#include "Sesion.h"
#include "frmSolicitudes.h"

namespace marbel::admin {
namespace {

// Loads the catalog and opens a new application form as the program does after signing in, then
// tells what the form took from conf.xml: a check of the settings for those who edit them.
int Comprobar(Contexto& ctx)
{
    ServicioMensajesConsola mensajes;
    Sesion sesion(ctx.carpeta, mensajes);
    GuardadoNoDisponible guardado;
    InstalaFormularioSolicitud(sesion, guardado);
    sesion.DNIUsuario = QStringLiteral("000000000");

    const ResultadoCarga cuerpos = CargaCuerposInicio(sesion.RutaFicheros, sesion.cat, mensajes);
    ProgresoCarga sinPantalla;
    if (!cuerpos.Terminada() ||
        !CargaCatalogo(sesion.CarpetaPrograma(), sesion.RutaFicheros, sesion.cat, mensajes, sinPantalla).Terminada())
        return 1;
    AbreSolicitud(sesion);

    frmSolicitudes* formulario = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmSolicitudes*>(w)) formulario = f;
    if (!formulario) return 1; // the reason has been written by the form
    ctx.salida << "Título: " << formulario->windowTitle() << "\n";
    ctx.salida << "ClaveTabs: " << sesion.ClaveTabs << "\n";
    ctx.salida << "Plazas por página: " << sesion.NumPlazasPorPag << "\n";
    for (int i = 0; i < 5; ++i)
        ctx.salida << "Página " << i << ": " << formulario->tabPrincipal->tabText(i)
                   << (formulario->tabPrincipal->isTabVisible(i) ? "" : " (oculta)") << "\n";
    formulario->NoPreguntarAlCerrar = true;
    formulario->close();
    return 0;
}

int Solicitud(Contexto& ctx)
{
    if (ctx.argumentos.value(0) == QLatin1String("comprobar") && ctx.argumentos.size() == 1) return Comprobar(ctx);
    ctx.errores << "Uso: marbel-admin [--carpeta DIR] solicitud comprobar\n";
    return 2;
}

const bool registrado = RegistraComando(QStringLiteral("solicitud"), QStringLiteral("comprobar"), &Solicitud);

} // namespace
} // namespace marbel::admin
