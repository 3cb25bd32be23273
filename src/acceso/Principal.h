#pragma once
#include <functional>

class QDialog;
class QWidget;

namespace marbel {

class Sesion;

// How a form is shown modally: by default QDialog::exec(). Tests pass their own, which drives the
// form and returns, instead of waiting for a user.
using MuestraModal = std::function<int(QDialog&)>;
int MuestraModalEstandar(QDialog& formulario);

// The entry procedure: loads the body table, runs the sign-in form and then, for a signed-in user,
// either the loading form and the application form (no saved application) or the selection form,
// which is left open without waiting. Returns when nothing more is to be waited for: the program
// runs on while a form is open, and ends when none is.
void Main(Sesion& sesion, const MuestraModal& muestra = MuestraModalEstandar);

// Opens the application form through the session's AbreSolicitud, for a new application when
// FicheroSolicitud is empty and for that saved application otherwise. While no application form
// is installed it opens nothing.
void AbreSolicitud(Sesion& sesion);

// Shows the loading form modally over `padre` (it loads every catalog but the bodies) and then
// opens the application form. Returns false, opening nothing, when the loading ended in a failure
// after which the program must end.
bool CargaYAbreSolicitud(Sesion& sesion, const MuestraModal& muestra, QWidget* padre = nullptr);

} // namespace marbel
