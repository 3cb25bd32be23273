#pragma once
#include <QWidget>

#include "ModoEntrada.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace marbel {

class GrillaDatos;
class Sesion;

// Page 1 of the application form: the training courses, in grdCursos over rsSolCursos. The entry
// area makes a new row (Alta) or changes the row taken from the grid (Modificacion). The
// first course gets IdCurso 0; ids are never renumbered.
class PaginaCursos : public QWidget
{
    Q_OBJECT
public:
    explicit PaginaCursos(QWidget* parent = nullptr);

    // Gives the page its session and form; the form calls it once its grids are bound.
    void Prepara(Sesion& sesion);

    ModoEntrada Modo() const { return m_modo; }
    void FijaModo(ModoEntrada modo) { m_modo = modo; }

    // The checks of the entry area; false (after its message) at the first that fails.
    bool ValidaCurso();
    // Empties the entry area, puts the focus on its first field and returns to add mode.
    void LimpiaCurso();

    // The buttons.
    void AlAceptar();
    void AlAnadir();
    void AlCancelar();
    void AlModificar();
    void AlBorrar();

    QLabel* lblGrid;
    QLineEdit *txtCurso, *txtHoras, *txtAno, *txtCentro, *txtIdCurso;
    QPushButton *cmdAdd, *cmdAceptar, *cmdCancelar, *cmdUpdate, *cmdDel;
    GrillaDatos* grdCursos;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    // The checks made when the hours or the year are left; false when the value is refused, which
    // is then said at the field, with the focus back in it and its text selected.
    bool CompruebaHoras();
    bool CompruebaAno();
    void Rechaza(QLineEdit* campo, const QString& motivo);

    Sesion* m_sesion = nullptr;
    ModoEntrada m_modo = ModoEntrada::Alta;
};

} // namespace marbel
