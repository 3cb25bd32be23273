#pragma once
#include <QAbstractTableModel>
#include <QComboBox>
#include <QStringList>

#include "Recordset.h"

class QTableView;

namespace marbel {

// Shows the rows of a table as its own cursor currently filters and sorts them, without moving
// that cursor. The table does not signal its changes: whoever refilters it calls Refresca().
class ModeloRecordset : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ModeloRecordset(QObject* parent = nullptr);

    void FijaTabla(RecordsetPtr tabla);
    RecordsetPtr Tabla() const { return m_tabla; }
    // The fields shown, in order, with their headings; by default every field under its own name.
    void FijaColumnas(const QStringList& campos, const QStringList& titulos = {});
    void Refresca(); // the table's filter, sort or rows changed

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int CampoDeColumna(int columna) const; // the table's field index shown in a column

private:
    RecordsetPtr m_tabla;
    QStringList m_campos;
    QStringList m_titulos;
    std::vector<int> m_indices;
    int m_filas = 0;
};

// The data-bound multi-column drop-down list: a value column (the field the list yields) and a
// display column (the field shown in the edit part), a popup grid with headings, the current value
// and text, whether the text is one of the items, and the value of any column of the chosen row.
class ListaDatos : public QComboBox
{
    Q_OBJECT
public:
    explicit ListaDatos(QWidget* parent = nullptr);

    void FijaTabla(RecordsetPtr tabla); // binds the table; columns default to all its fields
    RecordsetPtr Tabla() const;
    void FijaColumnas(const QStringList& campos, const QStringList& titulos = {});
    void FijaAnchoColumna(int columna, int pixeles);
    void FijaCampoValor(const QString& campo);   // the list field
    void FijaCampoTexto(const QString& campo);   // the display field
    void Refresca(); // re-reads the table's visible rows, keeping the value when it is still there

    QString Valor() const;                 // value column of the chosen row; "" when none
    void FijaValor(const QString& valor);  // "" clears the choice; a value chooses its row
    QString Texto() const;                 // the text of the edit part
    void FijaTexto(const QString& texto);
    bool EsElemento() const;               // the text is one of the items' display texts
    QString Columna(int i) const;          // column i (0-based, of the table's fields) of the chosen row
    int FilaElegida() const;               // position in the table's view, -1 when none

Q_SIGNALS:
    void Elegido();    // an entry is picked from the list
    void Cambiado();   // the value changes otherwise
    void Cerrado();    // the popup closes
    void Abandonado(); // the control loses the focus

protected:
    void hidePopup() override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    ModeloRecordset* m_modelo;
    QTableView* m_vista;
    QString m_campoValor;
    QString m_campoTexto;
};

// Binds a table to a list: the list field is the table's first field, the display field its second
// (its first when it has only one), and every field is a column.
void EnlazaCombo(ListaDatos* control, RecordsetPtr tabla);

} // namespace marbel
