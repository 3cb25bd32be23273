#pragma once
#include <QWidget>

#include "ModoEntrada.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace marbel {

class GrillaDatos;
class Sesion;

// Page 4 of the application form: completed courses and the documents that prove them, in
// grdDocumentos over rsSolDocumentos. The entry area makes a new row (Alta) or changes the row
// taken from the grid (Modificacion). The first document gets IdDocumento 1; ids are
// never renumbered. Several rows can be deleted at once.
class PaginaDocumentos : public QWidget
{
    Q_OBJECT
public:
    explicit PaginaDocumentos(QWidget* parent = nullptr);

    // Gives the page its session and form; the form calls it once its grids are bound.
    void Prepara(Sesion& sesion);

    ModoEntrada Modo() const { return m_modo; }
    void FijaModo(ModoEntrada modo) { m_modo = modo; }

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
    ModoEntrada m_modo = ModoEntrada::Alta;
};

} // namespace marbel
