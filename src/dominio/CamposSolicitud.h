#pragma once
#include <span>
#include <vector>

#include "RegistroSolicitud.h"

namespace marbel {

// The data controls of the personal page in the form's control order: the one order in which
// saving, reloading and printing walk the form. `clave` is the field key, the name of the document
// field that holds the control's value; controls without one are listed for the barcode record.
struct DefinicionCampo
{
    const char* control;
    const char* clave;
    CampoSolicitud::Tipo tipo;
};

std::span<const DefinicionCampo> CamposDatosPersonales();

// The same controls as a record's fields (name, key, kind), without values: what the templates'
// description must hold a field for.
std::vector<CampoSolicitud> CamposSinValores();

// The name of the widget property that carries a control's field key.
inline constexpr const char* kPropiedadClave = "clave";

} // namespace marbel
