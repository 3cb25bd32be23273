#pragma once
#include <QAbstractTableModel>
#include <QComboBox>
#include <QMap>
#include <QStringList>

#include "Recordset.h"

class QTableView;

namespace marbel {

// Shows the rows of a table as its own cursor currently filters and sorts them, without moving
// that cursor. The table does not signal its changes: whoever refilters it calls Refresca().
// A null or closed table shows no rows; 64-bit fields show as numbers.
class ModeloRecordset : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ModeloRecordset(QObject* parent = nullptr);

    void FijaTabla(RecordsetPtr tabla);
    RecordsetPtr Tabla() const { return m_tabla; }
    // The fields shown, in order, with their headings; by default every field under its own name.
    // An empty or missing heading is the field's name; a field the table lacks shows empty cells.
    void FijaColumnas(const QStringList& campos, const QStringList& titulos = {});
    // Both at once, with a single reset.
    void Fija(RecordsetPtr tabla, const QStringList& campos, const QStringList& titulos = {});
    void Refresca(); // the table's filter, sort or rows changed

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    int CampoDeColumna(int columna) const; // the table's field index shown in a column, -1 when none
    int ColumnaDeCampo(int campo) const;   // the first column showing a field, -1 when none

private:
    void Resuelve();

    RecordsetPtr m_tabla;
    QStringList m_campos; // empty: every field of the table
    QStringList m_titulos;
    std::vector<int> m_indices;
    QStringList m_cabeceras;
    int m_filas = 0;
};

// The data-bound multi-column drop-down list: a value field (the field the list yields) and a
// display field (the field shown in the edit part), a popup grid with headings, the current value
// and text, whether the text is one of the items, and the value of any column of the chosen row.
//
// The chosen row follows the text: it is kept while the text is its display text; any other text
// chooses the first row that shows exactly that text, or none. An empty text chooses nothing, even
// where a row's display text is empty. With no row chosen the value and every column read "".
// Reading never moves the table's current row.
//
// Notifications, for the pages that react to them:
//  - Elegido: the user picked an entry: from the popup, or with Enter on an item's text (typed or
//    completed, in any case; the text then takes the item's).
//  - Cambiado: the user changed the text or value any other way: typing (once per key, after the
//    completion), the arrow keys or the wheel on the closed list, or leaving it with an item's
//    text typed in another case.
//  - Cerrado: the popup closed; after Elegido when a pick closed it, otherwise on the next pass of
//    the event loop.
//  - Abandonado: the focus went to another control (not when the popup opens, nor when another
//    window is activated).
// Changes made from code (FijaValor, FijaTexto, FijaTabla, Refresca...) emit nothing: the page that
// makes them runs its own reaction when it wants one.
class ListaDatos : public QComboBox
{
    Q_OBJECT
public:
    explicit ListaDatos(QWidget* parent = nullptr);

    void FijaTabla(RecordsetPtr tabla); // binds the table, keeping the value when it is still there
    RecordsetPtr Tabla() const;
    // The list's own columns; kept when another table is bound. Without them every field of the
    // bound table is a column under its name.
    void FijaColumnas(const QStringList& campos, const QStringList& titulos = {});
    void FijaAnchoColumna(int columna, int pixeles); // 0 hides the column in the popup
    void FijaCampoValor(const QString& campo);       // the list field; "" is the table's first field
    void FijaCampoTexto(const QString& campo);       // the display field; "" is its second (or only) one
    // Binds a table with its list and display fields in one step (what EnlazaCombo does).
    void Enlaza(RecordsetPtr tabla, const QString& campoValor, const QString& campoTexto);
    // Re-reads the table's visible rows. A chosen row still visible stays chosen (a row with the same
    // value if the row itself left); otherwise the choice and its text are cleared. A text that
    // chose nothing is kept, and chooses a row if one now shows it. Opening the popup and
    // FijaValor/FijaTexto refresh first by themselves when the table's filter, sort or count changed.
    void Refresca();

    QString Valor() const; // value field of the chosen row; "" when none
    // "" clears the choice and the text; a value chooses the first row holding it and shows its
    // text; a value no row holds clears like "".
    void FijaValor(const QString& valor);
    QString Texto() const;                // the text of the edit part
    void FijaTexto(const QString& texto); // and the row it shows, if any (see above)
    bool EsElemento() const;              // the text is exactly one of the items' display texts
    // The row that typing `buscado` finds: the first whose shown text begins with it, then the first
    // whose code (value field) does, then the first whose shown text holds it; case and accents do
    // not count ("alme" finds "Almería"). The search starts after the row `despuesDe` and goes
    // round. -1 when none.
    int BuscaFila(const QString& buscado, int despuesDe = -1) const;
    // A list whose value comes only from its items: what is typed is never its text, but finds an
    // item (BuscaFila on the keys typed in a row) and chooses it, as the arrow keys do (Cambiado).
    // Deleting and pasting do nothing.
    void FijaSoloElementos(bool soloElementos);
    bool SoloElementos() const { return m_soloElementos; }
    QString Columna(int i) const;         // column i (0-based, of the list's columns) of the chosen row
    QString Columna(const QString& campo) const; // a field of the chosen row, by name
    int FilaElegida() const;                     // position in the table's view, -1 when none

Q_SIGNALS:
    void Elegido();    // an entry is picked from the list
    void Cambiado();   // the value changes otherwise
    void Cerrado();    // the popup closes
    void Abandonado(); // the control loses the focus

public:
    void showPopup() override;
    void hidePopup() override;

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    enum class Gesto
    {
        Ninguno,
        Intro,
        Tecla,
        Rueda,
        Salida
    };
    struct EnGesto;
    struct Firma
    {
        const Recordset* tabla = nullptr;
        int estado = 0;
        QString filtro;
        QString orden;
        int filas = 0;
        bool operator==(const Firma&) const = default;
    };

    int CampoValor() const;
    int CampoTexto() const;
    QString TextoEn(int posicion, int campo) const;
    int PosicionElegida() const;
    int FilaDeValor(const QString& valor) const;
    int FilaDeTexto(const QString& texto) const;
    Firma FirmaActual() const;
    void SincronizaVista();
    void Recarga(RecordsetPtr tabla, bool cambiaCampos, const QString& campoValor, const QString& campoTexto);
    void AjustaColumnas();
    int PreparaVista(); // the width the popup needs
    void AdoptaFila(int posicion);
    void FijaIndiceInterno(int fila);
    void FijaTextoInterno(const QString& texto);
    void Restablece(int posicion, const QString& textoSinFila);
    void SigueAlTexto();
    void AlActivar(int fila);
    void AlCambiarIndice(int fila);
    void AlCambiarTexto();
    void AlEditar();
    void EmiteCerrado();
    // Where the text typed is no item's but a row's code: that row is chosen and its text shown.
    bool AdoptaCodigoTecleado();
    void BuscaTecleando(const QString& tecla);

    ModeloRecordset* m_modelo;
    QTableView* m_vista;
    RecordsetPtr m_tabla;
    QString m_campoValor;
    QString m_campoTexto;
    QStringList m_columnas;
    QStringList m_titulos;
    QMap<int, int> m_anchos;
    int m_columnaOculta = -1; // the display field, when the list's own columns lack it
    Firma m_firma;

    Recordset::Marcador m_marcador = -1; // the chosen row
    QStringList m_fila;                  // its fields as text, read when it was chosen or refreshed

    int m_interno = 0; // changes made here, not by the user
    Gesto m_gesto = Gesto::Ninguno;
    bool m_avisado = false; // Elegido or Cambiado already sent for the gesture under way
    bool m_editado = false; // the user edited the text during the gesture
    bool m_popupAbierto = false;
    bool m_cierrePendiente = false;
    bool m_soloElementos = false;
    QString m_busqueda;         // the keys typed in a row on a list of items only
    qint64 m_ultimaTecla = 0;   // when the last of them was typed (ms)
};

// Binds a table to a list: the list field is the table's first field, the display field its second
// (its first when it has only one), and every field is a column unless the list has columns of its
// own. Binding again (after the table was refiltered, or another table) keeps the value when it is
// still there.
void EnlazaCombo(ListaDatos* control, RecordsetPtr tabla);

} // namespace marbel
