#pragma once
#include <QWidget>

class QLabel;

namespace marbel {

class GrillaDatos;
class ListaDatos;

// Page 2 of the application form: the vacant posts asked for, in order of preference. Five cascading
// filter lists narrow the body's posts (cboPuestoVacante); grdVacantes shows rsSolVacantes.
class PaginaVacantes : public QWidget
{
    Q_OBJECT
public:
    explicit PaginaVacantes(QWidget* parent = nullptr);

    // Enables the filter lists according to the province: without one only the province list works.
    void AjustaCombosVacantes();

    QLabel* lblPlazas;
    QLabel* lblGrid;
    ListaDatos *cboProvinciaVacantes, *cboConsejeriaVacantes, *cboLocalidadVacantes, *cboZonasVacantes, *cboAreasVacantes;
    ListaDatos* cboPuestoVacante;
    GrillaDatos* grdVacantes;
};

} // namespace marbel
