#pragma once
#include "PaginaPlazas.h"

namespace marbel {

// Page 2 of the application form: the vacant posts asked for, in order of preference. Five cascading
// filter lists narrow the body's posts (cboPuestoVacante, over rsPuestosVacantes); a province alone
// stands for its areas, and without one nothing filters. grdVacantes shows rsSolVacantes; a row
// keeps the post's demarcation, which a modification may change.
class PaginaVacantes : public PaginaPlazas
{
    Q_OBJECT
public:
    explicit PaginaVacantes(QWidget* parent = nullptr);

    // Origins of a refilter of the lists: the locality or the zone list keeps its own rows.
    static inline const QString Localidad = QStringLiteral("LOCALIDAD");
    static inline const QString ZonaBasica = QStringLiteral("ZONABASICA");

    // The filter of rsPuestosVacantes for what the lists and the code box hold ("0": none).
    QString ConstruyeFiltroPlazas() const;
    void Refiltra() override;
    // Refilters the five filter lists after a change of `origen` ("", Localidad or ZonaBasica).
    void ActualizaFiltrosVacantes(const QString& origen);
    // Enables the filter lists according to the province: without one only the province list works.
    void AjustaCombosVacantes();
    void LimpiaVacante();
    void Limpia() override { LimpiaVacante(); }
    bool ValidaVacante();
    void BloqueaVacante(bool bloquear) { Bloquea(bloquear); }

    // The buttons.
    void AlAceptar();
    void AlCancelar();
    void AlModificar();
    void AlBorrar();
    void AlAnadir();
    void AlInsertarTodas();

    QLabel* lblPlazas;
    QLabel* lblGrid;
    ListaDatos *cboProvinciaVacantes, *cboConsejeriaVacantes, *cboLocalidadVacantes, *cboZonasVacantes,
        *cboAreasVacantes;
    ListaDatos* cboPuestoVacante;
    QLineEdit *txtCodVacante, *txtDescVacantes, *txtOrdenVacante, *txtDemPlaza, *txtIdSolicitudVacantes;
    QPushButton *cmdAddVacante, *cmdUpdateVacante, *cmdDelVacante, *cmdTodasVacantes, *cmdAceptarVacante,
        *cmdCancelarVacante;
    GrillaDatos* grdVacantes;

protected:
    RecordsetPtr Puestos() const override;
    RecordsetPtr Elegidas() const override;
    void Conecta() override;

private:
    // The reactions of the filter lists.
    void AlElegirProvincia(bool pasaAlSiguiente = true);
    void AlCambiarProvincia();
    void AlSalirProvincia();
    void AlElegirFiltro(ListaDatos* lista);
    void AlCambiarFiltro();
    void AlCerrarLocalidad();
    void AlCerrarZona();
    // "Cancelar" for a new province: everything else is cleared, the province stays as typed and
    // the focus where the user has it.
    void CancelaConservandoProvincia();
};

} // namespace marbel
