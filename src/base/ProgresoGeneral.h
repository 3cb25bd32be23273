#pragma once
#include <QString>

namespace marbel {

// What saving, reloading and printing report while they work: a caption and a bar. The window
// (frmProgresoGeneral) shows them; the support tool and tests take them silently.
class ProgresoGeneral
{
public:
    virtual ~ProgresoGeneral() = default;
    virtual void FijaAccion(const QString& texto) = 0;
    virtual void FijaMaximo(int maximo) = 0;
    virtual void FijaValor(int valor) = 0;
    virtual int Valor() const = 0;
    virtual int Maximo() const = 0;
    virtual QString Accion() const = 0;
    void Avanza(int paso = 1) { FijaValor(qMin(Valor() + paso, Maximo())); }
    void Llena() { FijaValor(Maximo()); }
};

// Keeps the figures and shows nothing.
class ProgresoGeneralMudo : public ProgresoGeneral
{
public:
    void FijaAccion(const QString& texto) override { m_accion = texto; }
    void FijaMaximo(int maximo) override { m_maximo = maximo; }
    void FijaValor(int valor) override { m_valor = valor; }
    int Valor() const override { return m_valor; }
    int Maximo() const override { return m_maximo; }
    QString Accion() const override { return m_accion; }

private:
    QString m_accion;
    int m_maximo = 100;
    int m_valor = 0;
};

} // namespace marbel
