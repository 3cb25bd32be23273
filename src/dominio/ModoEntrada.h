#pragma once

namespace marbel {

// What "Aceptar" does on a list page: add the row typed in the entry area, or change the row taken
// from the grid for modification.
enum class ModoEntrada
{
    Alta = 1,
    Modificacion = 2
};

} // namespace marbel
