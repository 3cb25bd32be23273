#pragma once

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

} // namespace marbel::admin
