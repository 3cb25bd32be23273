#pragma once
#include "PaginaPlazas.h"

namespace marbel {

// Page 3 of the application form: the posts that may fall vacant (Resultas), in order of
// preference, from the body's Resultas posts (cboPuestoResultas, over rsPuestosResultas). Unlike
// the Vacantes page, every filter list with a value is a plain criterion (the province too), a
// typed code counts without a province, the lists filter cursors of their own (rsAreasClon,
// rsZonasClon), a row never has a demarcation, "Modificar" and "Borrar" act on exactly one
// selected row or do nothing, and "Insertar Todas" works once per opening of the form.
class PaginaResultas : public PaginaPlazas
{
    Q_OBJECT
public:
    explicit PaginaResultas(QWidget* parent = nullptr);

    // The filter of rsPuestosResultas for what the lists and the code box hold ("0": none).
    QString ConstruyeFiltroPlazas() const;
    void Refiltra() override;
    void LimpiaResulta();
    void Limpia() override { LimpiaResulta(); }
    bool ValidaResulta();
    void BloqueaResulta(bool bloquear) { Bloquea(bloquear); }

    // The buttons.
    void AlAceptar();
    void AlCancelar();
    void AlModificar();
    void AlBorrar();
    void AlAnadir();
    void AlInsertarTodas();

    QLabel* lblGrid;
    ListaDatos *cboProvinciaResultas, *cboConsejeriaResultas, *cboLocalidadResultas, *cboZonasResultas,
        *cboAreasResultas;
    ListaDatos* cboPuestoResultas;
    QLineEdit *txtCodResulta, *txtDescResultas, *txtOrdenResultas, *txtIdSolicitudResultas;
    QPushButton *cmdAddResultas, *cmdUpdateResultas, *cmdDelResultas, *cmdInsertaTodasResultas,
        *cmdAceptarResultas, *cmdCancelarResultas;
    GrillaDatos* grdResultas;

protected:
    RecordsetPtr Puestos() const override;
    RecordsetPtr Elegidas() const override;
    void Conecta() override;

private:
    // The reactions of the filter lists; this page reacts to picks and changes only.
    void AlElegirProvincia();
    void AlCambiarProvincia();
    void AlElegirLocalidad();
    void AlCambiarLocalidad();
    void AlCambiarConsejeria();
    void AlElegirArea();
    void AlCambiarArea();
    void AlCambiarZona();
    // Refilter, empty the code box and (after a pick) move on.
    void TrasElegir(ListaDatos* lista);
    // The lists of localities, areas and zones show the province's.
    void FiltraPorProvincia();
};

} // namespace marbel
