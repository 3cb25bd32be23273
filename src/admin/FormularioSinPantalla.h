#pragma once
// What the commands that work through the application form share: opening it offscreen, answering
// the password form it offers, and closing it.
#include "Principal.h"

class QTextStream;

namespace marbel {
class Sesion;
class ServicioMensajes;
class frmSolicitudes;
} // namespace marbel

namespace marbel::admin {

// Loads the catalog and opens the application form offscreen through the session's AbreSolicitud,
// as the program does after signing in (a saved application when FicheroSolicitud names one).
// Null when it could not; the reason has gone through `mensajes`.
frmSolicitudes* AbreFormulario(Sesion& sesion, ServicioMensajes& mensajes);

// The password form that saving offers a user without one needs a screen: it is closed unanswered,
// as a user who does not want a password yet would; with `errores`, said there.
MuestraModal SinContrasena(QTextStream* errores);

// Closes the form, and first the document it printed: the form's timer closes that when it ticks,
// and here it ticks at once.
void CierraImpresionYFormulario(frmSolicitudes* formulario);

} // namespace marbel::admin
