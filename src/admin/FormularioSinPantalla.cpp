// The application form without a screen (FormularioSinPantalla.h).
#include "FormularioSinPantalla.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

#include "CargaCatalogo.h"
#include "ComandosCatalogo.h"
#include "ProgresoCarga.h"
#include "Sesion.h"
#include "frmSolicitudes.h"

namespace marbel::admin {

frmSolicitudes* AbreFormulario(Sesion& sesion, ServicioMensajes& mensajes)
{
    // The full catalog is loaded only if the body catalog finished, because || stops at the first
    // failure.
    const ResultadoCarga cuerpos = CargaCuerposInicio(sesion.rutas.RutaFicheros, sesion.cat, mensajes, sesion.rutas.RutaTrabajo);
    ProgresoCarga sinPantalla;
    if (!cuerpos.Terminada() ||
        !CargaCatalogo(sesion.CarpetaPrograma(), sesion.rutas.RutaFicheros, sesion.cat, mensajes, sinPantalla,
                       sesion.rutas.RutaTrabajo, ComprobacionPlazasPorHoja(sesion))
             .Terminada())
        return nullptr;
    AbreSolicitud(sesion);
    frmSolicitudes* formulario = nullptr;
    // AbreSolicitud returns no form, so it is looked for among the top-level widgets; if several
    // match, the last one listed is kept.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<frmSolicitudes*>(w)) formulario = f;
    return formulario;
}

MuestraModal SinContrasena(QTextStream* errores)
{
    // The callable keeps the stream pointer, which must stay valid as long as the callable may be
    // called.
    return [errores](QDialog& formulario) {
        if (errores) {
            *errores << formulario.windowTitle() << ": sin pantalla no se crea ninguna contraseña.\n";
            errores->flush();
        }
        return int(QDialog::Rejected);
    };
}

void CierraImpresionYFormulario(frmSolicitudes* formulario)
{
    if (formulario->Timer1->isActive()) {
        // With a zero interval the pending tick comes at once; events are processed for up to 10 s
        // so it can close the printed document, and the form is closed after that either way.
        formulario->Timer1->setInterval(0);
        QElapsedTimer reloj;
        reloj.start();
        while (formulario->Timer1->isActive() && reloj.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // This skips the question the form asks on closing, which nobody could answer without a
    // screen.
    formulario->NoPreguntarAlCerrar = true;
    formulario->close();
}

} // namespace marbel::admin
