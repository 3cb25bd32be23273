#pragma once
#include <QString>

#include "Fallo.h"

namespace marbel {

namespace fallos {
constexpr int VariableNoEstablecida = 91; // object variable not set (a node or table that is not there)
constexpr int MemoriaInsuficiente = 7;    // out of memory
constexpr int FormatoNoValido = 321;      // invalid file format: not the file that was expected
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
inline const QString MemoriaInsuficiente = QStringLiteral("Memoria insuficiente");
inline const QString FormatoNoValido = QStringLiteral("Formato de archivo no válido");
} // namespace descripciones

// A failure that concerns one file. Its messages keep their usual text and add the file's path on
// a line of its own, and then the system's reason when there is one.
class FalloFichero : public Fallo
{
public:
    FalloFichero(int numero, const QString& descripcion, const QString& ruta, const QString& detalle = {})
        : Fallo(numero, descripcion), m_ruta(ruta), m_detalle(detalle)
    {
    }
    const QString& Ruta() const { return m_ruta; }
    const QString& Detalle() const { return m_detalle; }

private:
    QString m_ruta;
    QString m_detalle;
};

// The lines that follow a message about `ruta`: "\n" + path, then "\n" + detail when there is one;
// "" without a path.
inline QString LineasDeFichero(const QString& ruta, const QString& detalle)
{
    if (ruta.isEmpty()) return {};
    return QStringLiteral("\n") + ruta + (detalle.isEmpty() ? QString() : QStringLiteral("\n") + detalle);
}
inline QString LineasDeFichero(const Fallo& f)
{
    const auto* deFichero = dynamic_cast<const FalloFichero*>(&f);
    return deFichero ? LineasDeFichero(deFichero->Ruta(), deFichero->Detalle()) : QString();
}

} // namespace marbel
