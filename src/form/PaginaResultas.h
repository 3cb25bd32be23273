#pragma once
#include <QWidget>

class QLabel;

namespace marbel {

class GrillaDatos;
class ListaDatos;

// Page 3 of the application form: the posts that may fall vacant (Resultas), in order of preference,
// from the body's Resultas posts (cboPuestoResultas); grdResultas shows rsSolResultas.
class PaginaResultas : public QWidget
{
    Q_OBJECT
public:
    explicit PaginaResultas(QWidget* parent = nullptr);

    QLabel* lblGrid;
    ListaDatos *cboProvinciaResultas, *cboConsejeriaResultas, *cboLocalidadResultas, *cboZonasResultas, *cboAreasResultas;
    ListaDatos* cboPuestoResultas;
    GrillaDatos* grdResultas;
};

} // namespace marbel
