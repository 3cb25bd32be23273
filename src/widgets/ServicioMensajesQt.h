#pragma once
#include "ServicioMensajes.h"

namespace marbel {

// Shows a QMessageBox over the active window with the translated standard buttons.
class ServicioMensajesQt : public ServicioMensajes
{
public:
    Respuesta Muestra(const QString& texto, const QString& titulo, Icono icono, Botones botones) override;
};

} // namespace marbel
