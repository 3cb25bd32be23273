#pragma once
#include <QDialog>

#include "CargaCatalogo.h"
#include "Catalogo.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace marbel {

class ServicioMensajes;

// The loading form: runs the loading sequence once, as soon as it is first shown, behind a
// progress bar. It cannot be closed while loading; once done, "Continuar" (or the close box)
// closes it. After a failure it shows nothing more and closes itself; Resultado() tells the
// caller how the loading ended.
class frmProgreso : public QDialog, private ProgresoCarga
{
    Q_OBJECT
public:
    // `rutaTrabajo` receives the working file of the catalog (the catalog folder when empty).
    frmProgreso(const QString& carpetaPrograma, const QString& rutaFicheros, Catalogo& cat,
                ServicioMensajes& mensajes, QWidget* parent = nullptr, const QString& rutaTrabajo = {});
    ~frmProgreso() override;

    bool CargaTerminada() const { return m_cargaTerminada; }
    const ResultadoCarga& Resultado() const { return m_resultado; }

    QLabel* lblTitulo;
    QLabel* lblCargando;
    QProgressBar* prg;
    QPushButton* cmdContinuar;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void EjecutaCarga();
    bool PuedeCerrarse() const { return m_cargaTerminada || m_cierreTrasFallo; }

    // ProgresoCarga
    void MuestraTexto(const QString& texto) override;
    void MuestraTitulo(const QString& titulo) override;
    void PunteroEspera(bool espera) override;
    void Refresca() override;
    void CargaFinalizada() override;
    void BarraCambiada() override;

    QString m_carpetaPrograma;
    QString m_rutaFicheros;
    QString m_rutaTrabajo;
    Catalogo* m_cat;
    ServicioMensajes* m_mensajes;
    ResultadoCarga m_resultado;
    bool m_iniciada = false;
    bool m_cargaTerminada = false;
    bool m_cierreTrasFallo = false;
    bool m_punteroEspera = false;
};

} // namespace marbel
