#pragma once
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace marbel {

class GrillaDatos;
class Sesion;
class frmSolicitudes;

// Page 4 of the application form: completed courses and the documents that prove them, in
// grdDocumentos over rsSolDocumentos. The entry area makes a new row (mode 1) or changes the row
// taken from the grid (mode 2, ModoDocumentos). The first document gets IdDocumento 1; ids are
// never renumbered. Several rows can be deleted at once.
class PaginaDocumentos : public QWidget
{
    Q_OBJECT
public:
    explicit PaginaDocumentos(QWidget* parent = nullptr);

    // Gives the page its session and form; the form calls it once its grids are bound.
    void Prepara(Sesion& sesion, frmSolicitudes& form);

    // The checks of the entry area; false (after its message, with the focus on the field) at the
    // first that fails.
    bool ValidaDocumento();
    // Empties the entry area, puts the focus on its first field and returns to add mode.
    void LimpiaDocumento();

    // The buttons.
    void AlAceptar();
    void AlAnadir();
    void AlCancelar();
    void AlModificar();
    void AlBorrar();

    QLabel* lblGrid;
    QLineEdit *txtDoc, *txtNumHoras, *txtFechaFin, *txtCentroFormacion, *txtIdDoc;
    QPushButton *cmdAddDoc, *cmdAceptarDoc, *cmdCancelarDoc, *cmdModDoc, *cmdDelDoc;
    GrillaDatos* grdDocumentos;

private:
    Sesion* m_sesion = nullptr;
    frmSolicitudes* m_form = nullptr;
};

} // namespace marbel
