// Opening the application form offscreen (FormularioSinPantalla.h).
#include "FormularioSinPantalla.h"

#include <QApplication>

#include "CargaCatalogo.h"
#include "Principal.h"
#include "ProgresoCarga.h"
#include "Sesion.h"
#include "frmSolicitudes.h"

namespace marbel::admin {

frmSolicitudes* AbreFormulario(Sesion& sesion, ServicioMensajes& mensajes)
{
    const ResultadoCarga cuerpos = CargaCuerposInicio(sesion.RutaFicheros, sesion.cat, mensajes, sesion.RutaTrabajo);
    ProgresoCarga sinPantalla;
    if (!cuerpos.Terminada() ||
        !CargaCatalogo(sesion.CarpetaPrograma(), sesion.RutaFicheros, sesion.cat, mensajes, sinPantalla, sesion.RutaTrabajo)
             .Terminada())
        return nullptr;
    AbreSolicitud(sesion);
    frmSolicitudes* formulario = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmSolicitudes*>(w)) formulario = f;
    return formulario;
}

} // namespace marbel::admin
