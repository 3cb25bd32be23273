#pragma once
#include <QString>
#include <QStringView>
#include <optional>

#include "ExpresionFiltro.h"
#include "Fallo.h"

namespace marbel {

// The columns that an expression's field names are resolved against.
class ColumnasFiltro
{
public:
    virtual ~ColumnasFiltro() = default;
    virtual int Columna(QStringView nombre) const = 0; // -1 when no column has that name
    virtual bool EsTexto(int columna) const = 0;
};

// Reads a filter or find expression: comparisons "field op value" joined by AND and OR (AND binds
// tighter; both in any case) and grouped in parentheses. The field is a bare name or one in
// [brackets]; op is =, <>, <, <=, > or >=; the value a number, or a text in single quotes with ''
// for a quote inside.
class AnalizadorFiltro
{
public:
    // Reads `texto` into `salida`, or returns the failure that stopped the reading: ArgumentoNoValido
    // saying where and why, or CampoNoEncontrado for a name that `columnas` does not have. Without
    // columns any name is taken and left unresolved (campo -1). The expression comes back through
    // `salida` rather than in the result: finds read one for every search, and moving it costs.
    static std::optional<Fallo> Analiza(const QString& texto, ExpresionFiltro* salida,
                                        const ColumnasFiltro* columnas = nullptr);

private:
    AnalizadorFiltro(const QString& s, const ColumnasFiltro* columnas) : m_s(s), m_columnas(columnas) {}
    static bool AnalizaIgualdadTexto(const QString& s, const ColumnasFiltro& columnas, ExpresionFiltro* e);
    [[noreturn]] void Falla(const QString& que);
    void Blancos();
    bool Sigue(QLatin1String palabra);
    bool Toma(QLatin1String palabra);
    ExpresionFiltro O();
    ExpresionFiltro Y();
    ExpresionFiltro Primario();
    void Campo(ExpresionFiltro* e);
    ExpresionFiltro::Op Operador();
    void Valor(ExpresionFiltro* e);

    const QString& m_s;
    const ColumnasFiltro* m_columnas;
    int m_i = 0;
};

} // namespace marbel
