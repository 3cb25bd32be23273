// "marbel-admin solicitud ...": the application form without a screen.
#include <QFileInfo>
#include <QTabWidget>

#include "Comandos.h"
#include "FormularioSinPantalla.h"
#include "GuardadoWord.h"
#include "Sesion.h"
#include "Solicitudes.h"
#include "frmSolicitudes.h"

namespace marbel::admin {
namespace {

const QString AyudaSolicitud =
    QStringLiteral("comprobar   (abre el formulario y dice lo que ha tomado de conf.xml)\n"
                   "volcar FICHERO   (los campos y las listas de una solicitud guardada en ficheros/temp)");

void Cierra(frmSolicitudes* formulario)
{
    formulario->NoPreguntarAlCerrar = true;
    formulario->close();
}

// Tells what the form took from conf.xml: a check of the settings for those who edit them.
int Comprobar(Contexto& ctx)
{
    ServicioMensajesConsola mensajes;
    Sesion sesion(ctx.carpetas, mensajes);
    GuardadoWord guardado(sesion.CarpetaDatos());
    InstalaFormularioSolicitud(sesion, guardado);
    sesion.usuario.DNIUsuario = QStringLiteral("000000000");
    frmSolicitudes* formulario = AbreFormulario(sesion, mensajes);
    if (!formulario) return 1;
    ctx.salida << "Título: " << formulario->windowTitle() << "\n";
    ctx.salida << "ClaveTabs: " << sesion.solicitud.ClaveTabs << "\n";
    ctx.salida << "Plazas por página: " << sesion.solicitud.NumPlazasPorPag << "\n";
    for (int i = 0; i < 5; ++i)
        ctx.salida << "Página " << i << ": " << formulario->tabPrincipal->tabText(i)
                   << (formulario->tabPrincipal->isTabVisible(i) ? "" : " (oculta)") << "\n";
    Cierra(formulario);
    return 0;
}

void VuelcaLista(Contexto& ctx, const QString& nombre, const RecordsetPtr& tabla)
{
    ctx.salida << "[" << nombre << "]\n";
    if (!tabla || tabla->State() != Recordset::adStateOpen) return;
    for (int fila = 0; fila < tabla->RecordCount(); ++fila) {
        QStringList campos;
        for (int c = 0; c < tabla->FieldCount(); ++c)
            campos << tabla->TextAt(fila, c);
        ctx.salida << campos.join(QLatin1Char('\t')) << "\n";
    }
}

// Reloads a saved application of RutaTemp into the form, as "Cargar Solicitud" does, and prints
// what the form then holds: each form field (its key, a tab, its value; a check box as 1 or 0) in
// the form's control order, then the four lists, each under a heading line.
int Volcar(Contexto& ctx, const QString& fichero)
{
    ServicioMensajesConsola mensajes;
    Sesion sesion(ctx.carpetas, mensajes);
    if (const QString motivo = MotivoSolicitudNoLegible(sesion.rutas.RutaTemp, fichero); !motivo.isEmpty()) {
        ctx.errores << motivo << "\n";
        return 1;
    }
    GuardadoWord guardado(sesion.CarpetaDatos());
    InstalaFormularioSolicitud(sesion, guardado);
    // The signed-in user is the application's owner: its file name starts with the DNI.
    sesion.usuario.DNIUsuario = fichero.left(9);
    frmSolicitudes* formulario = AbreFormulario(sesion, mensajes);
    if (!formulario) return 1;
    if (!formulario->RecuperaSolicitud(fichero)) {
        Cierra(formulario);
        return 1;
    }
    const RegistroSolicitud registro = formulario->Registro();
    for (const CampoSolicitud& c : registro.campos) {
        if (c.clave.isEmpty()) continue;
        const QString valor =
            c.tipo == CampoSolicitud::Tipo::Opcion ? QString(c.marcado ? QLatin1Char('1') : QLatin1Char('0')) : c.texto;
        ctx.salida << c.clave << "\t" << valor << "\n";
    }
    VuelcaLista(ctx, QStringLiteral("Vacantes"), registro.rsSolVacantes);
    VuelcaLista(ctx, QStringLiteral("Resultas"), registro.rsSolResultas);
    VuelcaLista(ctx, QStringLiteral("Cursos"), registro.rsSolCursos);
    VuelcaLista(ctx, QStringLiteral("Documentos"), registro.rsSolDocumentos);
    Cierra(formulario);
    return 0;
}

int Solicitud(Contexto& ctx)
{
    const QString orden = ctx.argumentos.value(0);
    if (orden == QLatin1String("comprobar") && ctx.argumentos.size() == 1) return Comprobar(ctx);
    if (orden == QLatin1String("volcar") && ctx.argumentos.size() == 2) return Volcar(ctx, ctx.argumentos[1]);
    ctx.errores << "Uso:\n";
    for (const QString& linea : AyudaSolicitud.split(QLatin1Char('\n')))
        ctx.errores << "  " << PrefijoUso << "solicitud " << linea.section(QStringLiteral("   "), 0, 0) << "\n";
    return 2;
}

const bool registrado = RegistraComando(QStringLiteral("solicitud"), AyudaSolicitud, &Solicitud);

} // namespace
} // namespace marbel::admin
