#pragma once
#include <QDialog>

#include "ProgresoGeneral.h"

class QLabel;
class QProgressBar;

namespace marbel {

// The progress form of saving and reloading: a caption (lblAccion) and a bar (prgBar). Pending
// window events run whenever the bar moves, so the window stays drawn during long work.
class frmProgresoGeneral : public QDialog, public ProgresoGeneral
{
    Q_OBJECT
public:
    explicit frmProgresoGeneral(QWidget* parent = nullptr);

    void FijaAccion(const QString& texto) override;
    void FijaMaximo(int maximo) override;
    void FijaValor(int valor) override;
    int Valor() const override;
    int Maximo() const override;
    QString Accion() const override;

    QLabel* lblAccion;
    QProgressBar* prgBar;

private:
    void Repinta();
    qint64 m_ultimoRepinte = 0;
};

} // namespace marbel
