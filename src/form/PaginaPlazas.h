#pragma once
#include <QWidget>
#include <cstdint>
#include <functional>

#include "ModoEntrada.h"
#include "OrdenPlazas.h"
#include "Recordset.h"

class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace marbel {

class GrillaDatos;
class ListaDatos;
class Sesion;

// What the Vacantes and Resultas pages have in common: the five filter lists, the post list, the
// entry area (code, order, the post's name while a row is modified, its id), the six buttons and
// the grid of the chosen posts, with the behaviours that are the same on both: the code and order
// boxes, the focus moving on to "Aceptar", locking the post during a modification, and the steps
// of adding, modifying, deleting and inserting all that do not depend on the page. Each page writes
// its own reactions and button handlers from these steps, so what differs shows there.
class PaginaPlazas : public QWidget
{
    Q_OBJECT
public:
    // Gives the page its session, and how to know whether the personal page has a body or a group
    // chosen; the form calls it once its lists are bound.
    void Prepara(Sesion& sesion, std::function<bool()> hayCuerpoOGrupo);

    ModoEntrada Modo() const { return m_modo; }
    void FijaModo(ModoEntrada modo) { m_modo = modo; }
    // The order of the row taken for modification, as it was when taken.
    int16_t OrdenAnterior() const { return m_ordenAnterior; }

Q_SIGNALS:
    // Posts were chosen: the body and group they were chosen for must stay.
    void PlazasElegidas();
    // Neither list holds a post any longer: the body may be chosen again.
    void ListasVacias();
    // Rows went into a list other than by the entry area: every grid shows them.
    void ListasCambiadas();
    // The location filters of both pages are to be enabled (or disabled).
    void CombosPlazas(bool habilitar);

public:

    // Applies the page's filter to its post list.
    virtual void Refiltra() = 0;
    // Clears the entry area and returns it to add mode.
    virtual void Limpia() = 0;

protected:
    // The object names of a page's controls.
    struct Nombres
    {
        int indice; // the page, for its heading lblGrid(i)
        const char *provincia, *consejeria, *localidad, *zonas, *areas, *puesto;
        const char *codigo, *descripcion, *orden, *id;
        const char *anadir, *modificar, *borrar, *todas, *aceptar, *cancelar;
        const char* grilla;
    };
    PaginaPlazas(const Nombres& nombres, QWidget* parent);

    // The page's tables.
    virtual RecordsetPtr Puestos() const = 0;
    virtual RecordsetPtr Elegidas() const = 0;
    // Connects the page's own reactions; called by Prepara.
    virtual void Conecta() = 0;

    // Locks (or unlocks) the choice of the post while a row is modified.
    void Bloquea(bool bloquear);
    // Shows the post's name in place of the post list while a row is modified.
    void MuestraDescripcion(bool mostrar);
    // The focus moves on from `lista` after a pick, once the pick has been handled.
    void PasaAlSiguiente(ListaDatos* lista);
    // The post chosen in the post list, as a chosen row copies it (without its demarcation).
    PlazaElegida PlazaDelPuesto() const;

    // The checks before adding: the post must be an entry of the list and not chosen yet (then
    // the entry area is cleared). Messages carry `titulo`.
    bool ValidaPlaza(const QString& titulo);
    // Adds the post; body and group can no longer change.
    void AnadeElegida(const PlazaElegida& plaza);
    // The change of order of the row being modified, found by `criterioFila`; false (after its
    // message) when the order box is empty, and then nothing changes.
    bool ModificaElegida(const QString& criterioFila);
    // The end of "Aceptar", in both modes: the last row current and the grid refreshed.
    void TerminaAceptar();
    // Takes the selected row for modification: mode 2, the entry area filled and locked.
    void TomaFilaSeleccionada();
    // Deletes the rows and renumbers what is left; the grid is refreshed.
    void BorraFilas(const std::vector<Recordset::Marcador>& filas);
    // Makes the selected row the table's current row; false when there is not exactly one.
    bool VaASeleccionada();
    // Body can be chosen again once neither list holds a post.
    void HabilitaCuerpoSiVacias();
    // "Insertar Todas": every post the filters show, with a progress form on long lists.
    void InsertaTodasLasPlazas(bool conDemarcacion);
    // Asks a question of the pages' deletions ("Solicitudes", exclamation, Yes/No).
    bool Pregunta(const QString& texto);
    // The order box keeps only a whole number from 1 to 32000.
    void CompruebaOrden();
    // Runs `cambia` and refreshes the filter lists whose tables it refiltered. Only those: refreshing
    // a list also resets the text being typed in it.
    void RefrescandoListas(const std::function<void()>& cambia);
    // Clears a list's choice; a text that chose nothing already has no value and stays as typed.
    static void VaciaValor(ListaDatos* lista);

    bool eventFilter(QObject* objeto, QEvent* evento) override;

    Sesion* m_sesion = nullptr;
    std::function<bool()> m_hayCuerpoOGrupo;
    ModoEntrada m_modo = ModoEntrada::Alta;
    int16_t m_ordenAnterior = 0;

    QLabel* m_cabecera;
    ListaDatos *m_provincia, *m_consejeria, *m_localidad, *m_zonas, *m_areas, *m_puesto;
    QLineEdit *m_codigo, *m_descripcion, *m_orden, *m_id;
    QPushButton *m_anadir, *m_modificar, *m_borrar, *m_todas, *m_aceptar, *m_cancelar;
    GrillaDatos* m_grilla;
    // Where a page adds controls of its own: the filter box, and the row of the order box.
    QGridLayout* m_capaFiltros;
    QHBoxLayout* m_capaOrden;

private:
    void AlSalirCodigo();
};

} // namespace marbel
