#pragma once

namespace marbel {

class frmSolicitudes;

// Brings the dependent controls of the application form into line with the values a reload has
// just put back: the spouse's frame and the disability fields shown as their options say, the
// situation list set from the typed situation ("08" "Otra" when the text is none of its items and
// the applicant is not "Activo"), the date of taking up the post shown for a definitive post, the
// body's post lists selected, and the application's key (DNI, body and group) locked.
void AjustaFormularioCargado(frmSolicitudes& formulario);

} // namespace marbel
