#pragma once
#include "ImpresionDocumento.h"

class QPrinter;

namespace marbel {

// A printer of the system through Qt Print Support: the one the caller set up, or, without one,
// the system's default printer at the time of printing.
class ImpresoraQt : public ImpresoraSistema
{
public:
    explicit ImpresoraQt(QPrinter* impresora = nullptr) : m_impresora(impresora) {}

    bool HayImpresora() const override;
    bool Imprime(const ImpresionDocumento& impresion, QString* error) override;

    // The name of the system's default printer; "" when it has none.
    static QString Predeterminada();

private:
    QPrinter* m_impresora;
};

} // namespace marbel
