#pragma once
#include <QDate>
#include <QString>
#include <cstdint>
#include <vector>

#include "Catalogo.h"

namespace marbel {

// The rules of the application form that need no window.

// The date check made when a date field is left.
struct ComprobacionFecha
{
    enum class Estado
    {
        Vacia,        // nothing typed: accepted
        NoEsFecha,    // not a day/month/year date
        FueraDeRango, // before 01/01/1900 or after today; `texto` is already rewritten
        Valida,
    };
    Estado estado = Estado::Vacia;
    QString texto; // the date as DD/MM/YYYY (when it is a date)
};
// Reads day/month/year with "/", "-" or "." between the parts, one or two digits for day and
// month, and two or four for the year (two: 00-29 are 2000-2029, 30-99 are 1930-1999).
ComprobacionFecha CompruebaFecha(const QString& texto, const QDate& hoy);
// The date a text holds, or an invalid QDate.
QDate LeeFecha(const QString& texto);

// The key check before any save; the message of the first failing check, or "" when it passes.
struct DatosClave
{
    QString dni;
    bool cuerpoEsElemento = false;
    bool grupoEsElemento = false;
    bool petConyugeSi = false;
    QString dniConyuge;
};
QString CompruebaClave(const DatosClave& d);

// The completeness check before printing; the message of the first failing check, or "".
struct DatosCompletos
{
    QString nombre;
    QString apellido1;
    QString fecNacimiento;
    int vacantes = 0;
    int resultas = 0;
};
QString CompruebaDatos(const DatosCompletos& d);

// The index in `lista` of the first entry with exactly that code and that origin, or -1.
int16_t BuscaPlazasEnCuerpo(const std::vector<PlazasCuerpo>& lista, const QString& codigo, bool deConvocatorias);

// The criterion "campo='valor'" with any quote in the value doubled, so that a code holding a
// quote still compares as a whole.
QString CriterioIgual(const QString& campo, const QString& valor);

} // namespace marbel
