#include "Principal.h"

#include <QDialog>

#include "CargaCatalogo.h"
#include "Sesion.h"
#include "Solicitudes.h"
#include "frmProgreso.h"
#include "frmSeleccion.h"
#include "frmUsuario.h"

namespace marbel {

int MuestraModalEstandar(QDialog& formulario)
{
    return formulario.exec();
}

void AbreSolicitud(Sesion& sesion)
{
    // The application form installs itself here; until then there is nothing to open.
    if (sesion.AbreSolicitud) sesion.AbreSolicitud(sesion);
}

bool CargaYAbreSolicitud(Sesion& sesion, const MuestraModal& muestra, QWidget* padre)
{
    frmProgreso progreso(sesion.CarpetaPrograma(), sesion.rutas.RutaFicheros, sesion.cat, sesion.Mensajes(), padre,
                         sesion.rutas.RutaTrabajo);
    muestra(progreso);
    // After "error al cargar plazas" nothing may go on; after any other failure the form opens
    // with the tables loaded so far.
    if (progreso.Resultado().estado == ResultadoCarga::Estado::FinPrograma) return false;
    AbreSolicitud(sesion);
    return true;
}

void Main(Sesion& sesion, const MuestraModal& muestra)
{
    // The folders were fixed when the session was made from the program folder.
    const ResultadoCarga cuerpos =
        CargaCuerposInicio(sesion.rutas.RutaFicheros, sesion.cat, sesion.Mensajes(), sesion.rutas.RutaTrabajo);
    if (!cuerpos.Terminada()) {
        // No body table, no program: say why and end.
        sesion.Mensajes().Muestra(
            QStringLiteral("Se ha producido el error '%1' en tiempo de ejecución:\n\n%2%3")
                .arg(cuerpos.numero)
                .arg(cuerpos.descripcion, cuerpos.lineasFichero),
            ServicioMensajes::TituloPrograma, ServicioMensajes::Icono::Critico);
        return;
    }

    {
        frmUsuario usuario(sesion);
        if (usuario.Cargado())
            muestra(usuario);
        else
            usuario.exec(); // says why nobody can sign in, without showing the form
    }
    if (!sesion.usuario.UsuarioValidado) return;

    QStringList ajenas;
    const int solicitudes = CuentaSolicitudes(sesion, sesion.usuario.DNIUsuario, &ajenas);
    if (!ajenas.isEmpty())
        sesion.Mensajes().Aviso(
            QStringLiteral("Estas solicitudes llevan su NIF en el nombre, pero guardan los datos de otra persona: no se "
                           "muestran ni se abren.\n\n%1")
                .arg(ajenas.join(u'\n')));
    if (solicitudes < 1) {
        sesion.solicitud.FicheroSolicitud.clear();
        CargaYAbreSolicitud(sesion, muestra);
        return;
    }

    auto* seleccion = new frmSeleccion(sesion, muestra);
    seleccion->setAttribute(Qt::WA_DeleteOnClose);
    seleccion->show();
}

} // namespace marbel
