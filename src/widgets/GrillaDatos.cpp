/*
 * Wires a QTableView to a ModeloRecordset and keeps the grid's current row and the table's
 * position together in both directions. FijaTabla, FijaColumnas and Refresca reset the model with
 * m_interno raised, so the current-row changes from the reset are ignored, and then call
 * SigueATabla to put the grid on the table's AbsolutePosition. A row the user moves to goes the
 * other way through AlCambiarFila, which moves the table by bookmark and emits FilaCambiada.
 * Unmodified Delete and Enter on selected rows become the BorradoPedido and ModificacionPedida
 * signals.
 */
#include "GrillaDatos.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <algorithm>

namespace marbel {

GrillaDatos::GrillaDatos(QWidget* parent) : QTableView(parent), m_modelo(new ModeloRecordset(this))
{
    setModel(m_modelo);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid for the next control, as on every other control of the form.
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    // Fixed row heights: the view then never measures rows, so 20,000 of them scroll as fast as 20.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& actual) { AlCambiarFila(actual); });
}

void GrillaDatos::FijaTabla(RecordsetPtr tabla)
{
    // While m_interno is above zero, AlCambiarFila ignores the current-row changes, so a model
    // reset never moves the table.
    ++m_interno;
    m_modelo->FijaTabla(std::move(tabla));
    --m_interno;
    SigueATabla();
}

RecordsetPtr GrillaDatos::Tabla() const
{
    return m_modelo->Tabla();
}

void GrillaDatos::FijaColumnas(const QStringList& campos, const QStringList& titulos)
{
    ++m_interno;
    m_modelo->FijaColumnas(campos, titulos);
    --m_interno;
    SigueATabla();
}

void GrillaDatos::Refresca()
{
    ++m_interno;
    m_modelo->Refresca();
    --m_interno;
    SigueATabla();
}

void GrillaDatos::SigueATabla()
{
    const RecordsetPtr tabla = Tabla();
    int fila = -1;
    // Any position outside 0..rowCount()-1, or a closed table, leaves fila out of range and clears
    // the current row.
    if (tabla && tabla->State() == Recordset::adStateOpen) fila = tabla->AbsolutePosition();
    ++m_interno;
    if (fila < 0 || fila >= m_modelo->rowCount()) {
        selectionModel()->clearCurrentIndex();
    } else {
        // Keeps the column the user was on; qMax turns the -1 column of no current index into
        // column 0.
        const QModelIndex indice = m_modelo->index(fila, qMax(0, currentIndex().column()));
        // Only the current row moves: the user's selection is not touched.
        selectionModel()->setCurrentIndex(indice, QItemSelectionModel::NoUpdate);
        scrollTo(indice);
    }
    --m_interno;
}

void GrillaDatos::AlCambiarFila(const QModelIndex& actual)
{
    if (m_interno || !actual.isValid()) return;
    const RecordsetPtr tabla = Tabla();
    // Model rows can outlast a refilter until Refresca, and a row at or past RecordCount has no
    // bookmark to move to.
    if (!tabla || tabla->State() != Recordset::adStateOpen || actual.row() >= tabla->RecordCount()) return;
    tabla->SetBookmark(tabla->BookmarkAt(actual.row()));
    Q_EMIT FilaCambiada();
}

void GrillaDatos::keyPressEvent(QKeyEvent* e)
{
    // Masking out KeypadModifier lets Enter on the numeric keypad count as unmodified, while
    // Shift+Delete, for example, goes on to QTableView.
    const bool sinModificadores = !(e->modifiers() & ~Qt::KeypadModifier);
    if (sinModificadores && NumSeleccionadas() > 0) {
        if (e->key() == Qt::Key_Delete) {
            Q_EMIT BorradoPedido();
            return;
        }
        // Only a single selected row can be taken for a change.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && NumSeleccionadas() == 1) {
            Q_EMIT ModificacionPedida();
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

int GrillaDatos::NumSeleccionadas() const
{
    return int(selectionModel()->selectedRows().size());
}

std::vector<Recordset::Marcador> GrillaDatos::MarcadoresSeleccionados() const
{
    std::vector<int> filas;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        filas.push_back(i.row());
    // Sorted so the bookmarks come from the top of the grid down, whatever order the rows were
    // selected in.
    std::sort(filas.begin(), filas.end());
    std::vector<Recordset::Marcador> marcadores;
    const RecordsetPtr tabla = Tabla();
    if (!tabla) return marcadores;
    for (int f : filas)
        if (f < tabla->RecordCount()) marcadores.push_back(tabla->BookmarkAt(f));
    return marcadores;
}

void GrillaDatos::LimpiaSeleccion()
{
    selectionModel()->clearSelection();
}

} // namespace marbel
