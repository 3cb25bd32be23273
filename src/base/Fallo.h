#pragma once
#include <QString>
#include <stdexcept>

namespace marbel {

// A run-time failure with a number and a description. Components throw it; the procedure that
// owns the user-visible step catches it and reports "number" and "description" in its own words.
class Fallo : public std::runtime_error
{
public:
    Fallo(int numero, const QString& descripcion)
        : std::runtime_error(descripcion.toStdString()), m_numero(numero), m_descripcion(descripcion)
    {
    }
    int Numero() const { return m_numero; }
    const QString& Descripcion() const { return m_descripcion; }

private:
    int m_numero;
    QString m_descripcion;
};

// Failure numbers used across the program (the numbers of the runtime the users knew, kept so that
// support staff recognise them).
namespace fallos {
constexpr int LlamadaNoValida = 5;       // invalid procedure call or argument
constexpr int Desbordamiento = 6;        // overflow
constexpr int FicheroNoEncontrado = 53;  // file not found
constexpr int ErrorAccesoRuta = 75;      // path/file access error
constexpr int ArgumentoNoValido = 3001;  // wrong argument to a table operation
constexpr int SinFilaActual = 3021;      // BOF or EOF, or the current row was deleted
constexpr int CampoNoEncontrado = 3265;  // no field with that name
constexpr int OperacionNoPermitida = 3219; // operation not allowed in this state
constexpr int XmlNoValido = 1000;        // an XML text that does not parse
} // namespace fallos

} // namespace marbel
