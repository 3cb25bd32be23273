#pragma once
#include <QString>
#include <QStringView>
#include <vector>

namespace marbel {

// A row's value as an expression reads it: a text, or a 64-bit number that may never have been set.
struct CeldaFiltro
{
    bool esTexto = true;
    QStringView texto;
    bool nula = false; // a number never set
    qint64 numero = 0;
};

// A filter or find expression as AnalizadorFiltro reads it: comparisons of a field with a literal,
// joined by AND / OR. Evaluating it needs only a way to read a row's cells, so any row store (or a
// test) can use it.
struct ExpresionFiltro
{
    enum class Tipo { Comparacion, Y, O };
    enum class Op { Igual, Distinto, Menor, MenorIgual, Mayor, MayorIgual };

    Tipo tipo = Tipo::Comparacion;
    std::vector<ExpresionFiltro> hijos; // of Y and O

    // A comparison.
    int campo = -1;            // the column; -1 when the parser had no columns to resolve names
    Op op = Op::Igual;
    bool literalTexto = false; // quoted
    QString texto;             // the literal as written (without quotes)
    bool esNumero = false;     // the literal reads as a number
    bool esEntero = false;
    qint64 entero = 0;
    double real = 0;

    // Whether the row whose cells `celda(campo)` gives meets the expression.
    template <class LeeCelda> bool Cumple(const LeeCelda& celda) const
    {
        switch (tipo) {
        case Tipo::Comparacion: return CumpleComparacion(celda(campo));
        case Tipo::Y:
            for (const auto& h : hijos)
                if (!h.Cumple(celda)) return false;
            return true;
        case Tipo::O:
            for (const auto& h : hijos)
                if (h.Cumple(celda)) return true;
            return false;
        }
        return false;
    }

    // Texts and numbers apart: a scan runs this for every row, and a text passed on its own stays
    // in registers.
    bool CumpleComparacion(const CeldaFiltro& c) const
    {
        return c.esTexto ? CumpleTexto(c.texto) : CumpleNumero(c.nula, c.numero);
    }

    // A 64-bit field matches a number bare or in quotes; a never-set value matches nothing.
    bool CumpleNumero(bool nula, qint64 v) const
    {
        if (nula || !esNumero) return false;
        return CumpleOp(op, esEntero ? Signo(v, entero) : Signo(double(v), real));
    }

    // A bare number against a text that reads as a number compares as numbers.
    bool CumpleTexto(QStringView s) const
    {
        if (!literalTexto) {
            bool ok = false;
            const double v = s.trimmed().toDouble(&ok);
            if (ok) return CumpleOp(op, Signo(v, real));
        }
        // Texts compare without regard to case.
        return CumpleOp(op, s.compare(texto, Qt::CaseInsensitive));
    }

private:
    template <typename T> static int Signo(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

    static bool CumpleOp(Op op, int c)
    {
        switch (op) {
        case Op::Igual: return c == 0;
        case Op::Distinto: return c != 0;
        case Op::Menor: return c < 0;
        case Op::MenorIgual: return c <= 0;
        case Op::Mayor: return c > 0;
        case Op::MayorIgual: return c >= 0;
        }
        return false;
    }
};

} // namespace marbel
