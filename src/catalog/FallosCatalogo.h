#pragma once
#include <QString>

#include "Fallo.h"

namespace marbel {

namespace fallos {
constexpr int VariableNoEstablecida = 91; // object variable not set (a node or table that is not there)
} // namespace fallos

// The descriptions that go with the failure numbers the catalog code raises, in the words the
// users of earlier versions of the program saw.
namespace descripciones {
inline const QString LlamadaNoValida = QStringLiteral("Llamada a procedimiento o argumento no válido");
inline const QString Desbordamiento = QStringLiteral("Desbordamiento");
inline const QString FicheroNoEncontrado = QStringLiteral("No se ha encontrado el archivo");
inline const QString ErrorAccesoRuta = QStringLiteral("Error de acceso a la ruta o al archivo");
inline const QString VariableNoEstablecida =
    QStringLiteral("Variable de objeto o bloque With no establecida");
} // namespace descripciones

} // namespace marbel
