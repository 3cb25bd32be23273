#pragma once
#include <QTableView>
#include <vector>

#include "ListaDatos.h"
#include "Recordset.h"

namespace marbel {

// The data-bound grid: shows a table through ModeloRecordset (rows read by position, the table is
// never copied), lets the user select several whole rows, and keeps the table's current row and
// the grid's current row together: moving in the grid moves the table, and SigueATabla() brings
// the grid to where code left the table. The table does not signal its changes: whoever adds,
// deletes or refilters rows calls Refresca().
class GrillaDatos : public QTableView
{
    Q_OBJECT
public:
    explicit GrillaDatos(QWidget* parent = nullptr);

    void FijaTabla(RecordsetPtr tabla); // the grid's data source; null shows nothing
    RecordsetPtr Tabla() const;
    void FijaColumnas(const QStringList& campos, const QStringList& titulos = {});
    ModeloRecordset* Modelo() const { return m_modelo; }

    // Re-reads the table after a change; the selection is cleared and the grid goes to the table's
    // current row.
    void Refresca();
    // Moves the grid's current row to the table's current row (none at BOF or EOF).
    void SigueATabla();

    int NumSeleccionadas() const;
    // The bookmarks of the selected rows, from the top of the grid down.
    std::vector<Recordset::Marcador> MarcadoresSeleccionados() const;
    void LimpiaSeleccion();

Q_SIGNALS:
    // The user moved to another row (click, keys); the table's current row is already there.
    void FilaCambiada();
    // The user pressed Delete with rows selected: the page asks to delete them.
    void BorradoPedido();
    // The user pressed Enter on a selected row: the page takes it to change it.
    void ModificacionPedida();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void AlCambiarFila(const QModelIndex& actual);

    ModeloRecordset* m_modelo;
    int m_interno = 0;
};

} // namespace marbel
