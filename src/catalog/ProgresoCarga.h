#pragma once
#include <QString>

namespace marbel {

// What the loading sequence tells whoever shows it: the bar (maximum and value), the text of the
// title label, the window title, the busy pointer, and the points where the display is refreshed.
// The base keeps the bar's figures and shows nothing.
class ProgresoCarga
{
public:
    virtual ~ProgresoCarga() = default;

    int Maximo() const { return m_maximo; }
    int Valor() const { return m_valor; }
    void FijaMaximo(int maximo)
    {
        m_maximo = maximo;
        BarraCambiada();
    }
    void FijaValor(int valor)
    {
        m_valor = valor;
        BarraCambiada();
    }
    void Suma(int cantidad) { FijaValor(m_valor + cantidad); }

    virtual void MuestraTexto(const QString&) {}
    virtual void MuestraTitulo(const QString&) {}
    virtual void PunteroEspera(bool) {}
    // Repaint and let pending window events run.
    virtual void Refresca() {}
    // The last step has begun: every table is loaded.
    virtual void CargaFinalizada() {}

protected:
    virtual void BarraCambiada() {}

private:
    int m_maximo = 0;
    int m_valor = 0;
};

} // namespace marbel
