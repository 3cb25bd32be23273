/*
 * Runs the Resultas page on top of the shared post page, with the control names, list and grid
 * columns, and tables of the Resultas list. Conecta wires each filter list's Elegido and Cambiado
 * signals and the six buttons. Choosing or changing a province or an area refilters the dependent
 * lists' tables inside RefrescandoListas, so that only those lists are refreshed. Refiltra then
 * rebuilds the post list's filter from the state of every filter list and the code box. The entry
 * area uses the base steps to add or modify a row and ends each accepted edit with LimpiaResulta.
 */
#include "PaginaResultas.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "FiltroPlazas.h"
#include "GrillaDatos.h"
#include "ListaDatos.h"
#include "PaginaLista.h"
#include "ReglasSolicitud.h"
#include "Sesion.h"

namespace marbel {

namespace {

void QuitaFiltro(const RecordsetPtr& t)
{
    // A null table is ignored; a filter of 0 is how this code removes a table's filter.
    if (t) t->SetFilter(0);
}

void Filtra(const RecordsetPtr& t, const QString& filtro)
{
    if (!t) return;
    // The filter is removed the same way first, and only then is the criterion set.
    t->SetFilter(0);
    t->SetFilter(filtro);
}

EstadoLista EstadoDe(const ListaDatos* l)
{
    // The value, the typed text and whether that text is one of the list's entries: the state
    // ConstruyeFiltroPlazas reads from each list.
    return {l->Valor(), l->Texto(), l->EsElemento()};
}

} // namespace

// Index 3 makes the heading lblGrid(3).
PaginaResultas::PaginaResultas(QWidget* parent)
    : PaginaPlazas({3, "cboProvinciaResultas", "cboConsejeriaResultas", "cboLocalidadResultas",
                    "cboZonasResultas", "cboAreasResultas", "cboPuestoResultas", "txtCodResulta",
                    "txtDescResultas", "txtOrdenResultas", "txtIdSolicitudResultas", "cmdAddResultas",
                    "cmdUpdateResultas", "cmdDelResultas", "cmdInsertaTodasResultas", "cmdAceptarResultas",
                    "cmdCancelarResultas", "grdResultas"},
                   parent)
{
    setObjectName(QStringLiteral("PaginaResultas"));
    // These public members share the base class's pointers, so code that uses the form's control
    // names reaches the same widgets.
    lblGrid = m_cabecera;
    cboProvinciaResultas = m_provincia;
    cboConsejeriaResultas = m_consejeria;
    cboLocalidadResultas = m_localidad;
    cboZonasResultas = m_zonas;
    cboAreasResultas = m_areas;
    cboPuestoResultas = m_puesto;
    txtCodResulta = m_codigo;
    txtDescResultas = m_descripcion;
    txtOrdenResultas = m_orden;
    txtIdSolicitudResultas = m_id;
    cmdAddResultas = m_anadir;
    cmdUpdateResultas = m_modificar;
    cmdDelResultas = m_borrar;
    cmdInsertaTodasResultas = m_todas;
    cmdAceptarResultas = m_aceptar;
    cmdCancelarResultas = m_cancelar;
    grdResultas = m_grilla;

    const QString codigo = QStringLiteral("Código");
    cboProvinciaResultas->FijaColumnas({QStringLiteral("CodProvincia"), QStringLiteral("Provincia")},
                                       {codigo, QStringLiteral("Provincia")});
    cboConsejeriaResultas->FijaColumnas(
        {QStringLiteral("CodConsejeria"), QStringLiteral("Consejeria"), QStringLiteral("CodArea")},
        {codigo, QStringLiteral("Institución")});
    // A column of width 0 stays in the list's data but does not show.
    cboConsejeriaResultas->FijaAnchoColumna(2, 0);
    cboLocalidadResultas->FijaColumnas(
        {QStringLiteral("CodLocalidad"), QStringLiteral("Localidad"), QStringLiteral("CodProvincia")},
        {codigo, QStringLiteral("Localidad")});
    cboLocalidadResultas->FijaAnchoColumna(2, 0);
    cboZonasResultas->FijaColumnas({QStringLiteral("CodZona"), QStringLiteral("Zona"),
                                    QStringLiteral("CodProvincia"), QStringLiteral("CodInstitucion")},
                                   {codigo, QStringLiteral("Zona Básica")});
    for (int oculta : {2, 3})
        cboZonasResultas->FijaAnchoColumna(oculta, 0);
    cboAreasResultas->FijaColumnas(
        {QStringLiteral("CodArea"), QStringLiteral("Area"), QStringLiteral("CodProvincia")},
        {codigo, QStringLiteral("Área")});
    cboAreasResultas->FijaAnchoColumna(2, 0);
    // The column order here has to match the indices PlazaDelPuesto reads: 0, 1, 2, 3, 7 and 8.
    cboPuestoResultas->FijaColumnas(
        {QStringLiteral("CodConvocatoria"), QStringLiteral("NomConvocatoria"), QStringLiteral("Consejeria"),
         QStringLiteral("Localidad"), QStringLiteral("CodLocalidad"), QStringLiteral("CodConsejeria"),
         QStringLiteral("CodProvincia"), QStringLiteral("CodArea"), QStringLiteral("CodZona")},
        {codigo, QStringLiteral("Convocatoria"), QStringLiteral("Institución"),
         QStringLiteral("Localidad/Z.B.S."), QString(), QString(), QString(), QStringLiteral("Area"),
         QStringLiteral("Zona")});
    for (int oculta : {4, 5, 6})
        cboPuestoResultas->FijaAnchoColumna(oculta, 0);
    // No demarcation column: a Resultas row has none.
    grdResultas->FijaColumnas(
        {QStringLiteral("Orden"), QStringLiteral("CodConvocatoria"), QStringLiteral("NomConvocatoria"),
         QStringLiteral("Consejeria"), QStringLiteral("Localidad"), QStringLiteral("Area"),
         QStringLiteral("Zona")},
        {QStringLiteral("Orden"), codigo, QStringLiteral("Denominación"), QStringLiteral("Institución"),
         QStringLiteral("Localidad o Z.B.S. (Provincia)"), QStringLiteral("Área"), QStringLiteral("Zona")});
    // Six widths for seven columns: Orden and the code take 7 characters each, and the last column
    // (Zona) takes what is left.
    FijaAnchos(grdResultas, {7, 7, 34, 30, 30, 22});
    // The stretch after the order box keeps the box at its own width.
    m_capaOrden->addStretch(1);
}

RecordsetPtr PaginaResultas::Puestos() const
{
    // Both tables are null until Prepara has given the page a session.
    return m_sesion ? m_sesion->tablas.rsPuestosResultas : nullptr;
}

RecordsetPtr PaginaResultas::Elegidas() const
{
    return m_sesion ? m_sesion->cat.rsSolResultas : nullptr;
}

void PaginaResultas::Conecta()
{
    // Picking an entry is Elegido; changing the text or value any other way is Cambiado. This page
    // does not react to the popup closing or to the list being left.
    connect(cboProvinciaResultas, &ListaDatos::Elegido, this, &PaginaResultas::AlElegirProvincia);
    connect(cboProvinciaResultas, &ListaDatos::Cambiado, this, &PaginaResultas::AlCambiarProvincia);
    connect(cboLocalidadResultas, &ListaDatos::Elegido, this, &PaginaResultas::AlElegirLocalidad);
    connect(cboLocalidadResultas, &ListaDatos::Cambiado, this, &PaginaResultas::AlCambiarLocalidad);
    connect(cboConsejeriaResultas, &ListaDatos::Elegido, this, [this] { TrasElegir(cboConsejeriaResultas); });
    connect(cboConsejeriaResultas, &ListaDatos::Cambiado, this, &PaginaResultas::AlCambiarConsejeria);
    connect(cboAreasResultas, &ListaDatos::Elegido, this, &PaginaResultas::AlElegirArea);
    connect(cboAreasResultas, &ListaDatos::Cambiado, this, &PaginaResultas::AlCambiarArea);
    connect(cboZonasResultas, &ListaDatos::Elegido, this, [this] { TrasElegir(cboZonasResultas); });
    connect(cboZonasResultas, &ListaDatos::Cambiado, this, &PaginaResultas::AlCambiarZona);
    connect(cmdAceptarResultas, &QPushButton::clicked, this, &PaginaResultas::AlAceptar);
    connect(cmdCancelarResultas, &QPushButton::clicked, this, &PaginaResultas::AlCancelar);
    connect(cmdUpdateResultas, &QPushButton::clicked, this, &PaginaResultas::AlModificar);
    connect(cmdDelResultas, &QPushButton::clicked, this, &PaginaResultas::AlBorrar);
    connect(cmdAddResultas, &QPushButton::clicked, this, &PaginaResultas::AlAnadir);
    connect(cmdInsertaTodasResultas, &QPushButton::clicked, this, &PaginaResultas::AlInsertarTodas);
}

// Filters -----------------------------------------------------------------------------------------

QString PaginaResultas::ConstruyeFiltroPlazas() const
{
    // Every call reads all five lists and the code box afresh, so the filter depends on the whole
    // form rather than on the list that just changed.
    CriteriosPlazas c;
    c.provincia = EstadoDe(cboProvinciaResultas);
    c.consejeria = EstadoDe(cboConsejeriaResultas);
    c.localidad = EstadoDe(cboLocalidadResultas);
    c.area = EstadoDe(cboAreasResultas);
    c.zona = EstadoDe(cboZonasResultas);
    c.codigo = txtCodResulta->text();
    return marbel::ConstruyeFiltroPlazas(QStringLiteral("R"), c, nullptr);
}

void PaginaResultas::Refiltra()
{
    const RecordsetPtr puestos = Puestos();
    if (!puestos) return;
    AplicaFiltroPlazas(puestos, ConstruyeFiltroPlazas());
    // The list is refreshed after its table's filter has changed, so it shows only the posts that
    // pass it.
    cboPuestoResultas->Refresca();
}

void PaginaResultas::FiltraPorProvincia()
{
    // One province criterion is applied to the locality, area and zone tables together.
    const QString enProvincia = CriterioIgual(QStringLiteral("CodProvincia"), cboProvinciaResultas->Valor());
    for (const RecordsetPtr& t :
         {m_sesion->cat.rsLocalidadesRes, m_sesion->tablas.rsAreasClon, m_sesion->tablas.rsZonasClon})
        Filtra(t, enProvincia);
}

void PaginaResultas::TrasElegir(ListaDatos* lista)
{
    Refiltra();
    // The code is cleared only after Refiltra, so the filter just built still includes it; the
    // next refilter does not.
    txtCodResulta->clear();
    // A null list moves no focus.
    if (lista) PasaAlSiguiente(lista);
}

// Reactions of the filter lists ---------------------------------------------------------------------

void PaginaResultas::AlElegirProvincia()
{
    // A text that is not one of the list's entries chooses nothing here; AlCambiarProvincia
    // handles it.
    if (!cboProvinciaResultas->EsElemento()) return;
    RefrescandoListas([this] {
        VaciaValor(cboLocalidadResultas);
        FiltraPorProvincia();
        // The locality and the institution are cleared, while areas and zones keep their values,
        // filtered by the new province.
        VaciaValor(cboConsejeriaResultas);
        QuitaFiltro(m_sesion->cat.rsConsejerias2);
    });
    TrasElegir(cboProvinciaResultas);
}

void PaginaResultas::AlCambiarProvincia()
{
    RefrescandoListas([this] {
        // A text that is not an entry clears the province and every filter that depends on it,
        // along with the area, zone and institution choices. An entry only refilters by province.
        if (!cboProvinciaResultas->EsElemento()) {
            VaciaValor(cboProvinciaResultas);
            for (const RecordsetPtr& t : {m_sesion->cat.rsLocalidadesRes, m_sesion->tablas.rsAreasClon,
                                          m_sesion->tablas.rsZonasClon, m_sesion->cat.rsConsejerias2})
                QuitaFiltro(t);
            for (ListaDatos* l : {cboAreasResultas, cboZonasResultas, cboConsejeriaResultas})
                VaciaValor(l);
        } else {
            FiltraPorProvincia();
        }
    });
    // Refiltra runs without TrasElegir, so the code box and the focus stay as they are.
    Refiltra();
}

void PaginaResultas::AlElegirLocalidad()
{
    if (cboLocalidadResultas->EsElemento()) {
        // A chosen locality leaves no room for a zone.
        VaciaValor(cboZonasResultas);
        cboZonasResultas->setEnabled(false);
        TrasElegir(cboLocalidadResultas);
    } else if (cboLocalidadResultas->Valor().isEmpty()) {
        cboZonasResultas->setEnabled(true);
    }
}

void PaginaResultas::AlCambiarLocalidad()
{
    // Any text that is not an entry drops the locality's value and frees the zone list again.
    if (!cboLocalidadResultas->EsElemento()) {
        VaciaValor(cboLocalidadResultas);
        cboZonasResultas->setEnabled(true);
    } else {
        VaciaValor(cboZonasResultas);
        cboZonasResultas->setEnabled(false);
    }
    Refiltra();
}

void PaginaResultas::AlCambiarConsejeria()
{
    if (!cboConsejeriaResultas->EsElemento()) VaciaValor(cboConsejeriaResultas);
    Refiltra();
}

// The zones and the institutions are both narrowed to the chosen area, and the zone's value is
// cleared.
void PaginaResultas::AlElegirArea()
{
    RefrescandoListas([this] {
        VaciaValor(cboZonasResultas);
        const QString enArea = CriterioIgual(QStringLiteral("CodArea"), cboAreasResultas->Valor());
        Filtra(m_sesion->tablas.rsZonasClon, enArea);
        Filtra(m_sesion->cat.rsConsejerias2, enArea);
    });
    TrasElegir(cboAreasResultas);
}

void PaginaResultas::AlCambiarArea()
{
    RefrescandoListas([this] {
        // As with the province, a text that is not an entry removes the area's filters along with
        // its value.
        if (!cboAreasResultas->EsElemento()) {
            VaciaValor(cboAreasResultas);
            QuitaFiltro(m_sesion->tablas.rsZonasClon);
            QuitaFiltro(m_sesion->cat.rsConsejerias2);
        } else {
            const QString enArea = CriterioIgual(QStringLiteral("CodArea"), cboAreasResultas->Valor());
            Filtra(m_sesion->tablas.rsZonasClon, enArea);
            Filtra(m_sesion->cat.rsConsejerias2, enArea);
        }
    });
    Refiltra();
}

void PaginaResultas::AlCambiarZona()
{
    // Only an emptied text clears the zone's value.
    if (cboZonasResultas->Texto().isEmpty()) VaciaValor(cboZonasResultas);
    // The focus stays: the user may still be typing in the list.
    TrasElegir(nullptr);
}

// Entry area --------------------------------------------------------------------------------------

void PaginaResultas::LimpiaResulta()
{
    if (!m_sesion) return;
    // Back to add mode, with every box of the entry area emptied.
    m_modo = ModoEntrada::Alta;
    for (QLineEdit* t : {txtOrdenResultas, txtDescResultas, txtIdSolicitudResultas, txtCodResulta})
        t->clear();
    BloqueaResulta(false);
    MuestraDescripcion(false);
    cboPuestoResultas->setEnabled(true);
    if (cboPuestoResultas->isEnabled()) {
        cboPuestoResultas->FijaValor(QString());
        if (isVisible()) cboPuestoResultas->setFocus(Qt::OtherFocusReason);
        try {
            Refiltra();
        } catch (const Fallo&) {
            // The list keeps its last filter; the entry area is clear all the same.
        }
    }
    // The location filters of both pages are enabled again.
    Q_EMIT CombosPlazas(true);
}

bool PaginaResultas::ValidaResulta()
{
    return ValidaPlaza(QStringLiteral("Solicitud Resultas"));
}

void PaginaResultas::AlAceptar()
{
    if (!m_sesion) return;
    // Run here directly rather than waiting for the deferred FocusOut, so an invalid order is
    // cleared before the row uses it.
    CompruebaOrden();
    if (!Elegidas()) return;
    if (m_modo == ModoEntrada::Alta) {
        // A Resultas row takes no demarcation from its post.
        if (ValidaResulta()) AnadeElegida(PlazaDelPuesto());
    } else if (m_modo == ModoEntrada::Modificacion) {
        // The id as a bare number.
        const qint64 id = LeeOrden(txtIdSolicitudResultas->text()).value_or(-1);
        // With an empty order box, the method returns before the entry area is cleared, so the
        // values stay for correction.
        if (!ModificaElegida(QStringLiteral("IdSolicitud=%1").arg(id))) return;
    }
    TerminaAceptar();
    LimpiaResulta();
}

void PaginaResultas::AlCancelar()
{
    if (!m_sesion) return;
    LimpiaResulta();
    // All five filters, their tables and the code box are reset together, and Refiltra inside the
    // lambda rebuilds the post list with no criteria.
    RefrescandoListas([this] {
        for (ListaDatos* l : {cboConsejeriaResultas, cboLocalidadResultas, cboProvinciaResultas,
                              cboAreasResultas, cboZonasResultas})
            l->FijaValor(QString());
        txtCodResulta->clear();
        cboZonasResultas->setEnabled(true);
        for (const RecordsetPtr& t : {m_sesion->tablas.rsAreasClon, m_sesion->tablas.rsZonasClon,
                                      m_sesion->cat.rsLocalidadesRes, m_sesion->cat.rsConsejerias2})
            QuitaFiltro(t);
        txtCodResulta->setEnabled(true);
        Refiltra();
    });
}

void PaginaResultas::AlModificar()
{
    // Exactly one row, or nothing happens.
    if (!m_sesion || grdResultas->NumSeleccionadas() != 1) return;
    // Cancelling first clears the filters, so they no longer narrow the post list when
    // TomaFilaSeleccionada sets it to the row's code.
    AlCancelar();
    TomaFilaSeleccionada();
    // The order box, where eventFilter selects the text, is the one a modification changes.
    txtOrdenResultas->setFocus(Qt::OtherFocusReason);
}

void PaginaResultas::AlBorrar()
{
    if (!m_sesion) return;
    // Exactly one row, or nothing is deleted and nothing is asked.
    const std::vector<Recordset::Marcador> filas = grdResultas->MarcadoresSeleccionados();
    // Exactly one row has to be selected for the question to be asked at all.
    if (filas.size() == 1 && Pregunta(QStringLiteral("¿Desea borrar la fila seleccionada?")))
        BorraFilas(filas);
    // These run even when nothing was deleted.
    HabilitaCuerpoSiVacias();
    LimpiaResulta();
}

void PaginaResultas::AlAnadir()
{
    if (!m_sesion) return;
    txtOrdenResultas->setFocus(Qt::OtherFocusReason);
    // When the callback reports a body or group, nothing further happens and the focus is already
    // in the order box. Without a callback, the page goes on.
    if (m_hayCuerpoOGrupo && m_hayCuerpoOGrupo())
        return;
    m_modo = ModoEntrada::Alta;
    BloqueaResulta(false);
    Q_EMIT CombosPlazas(true);
    MuestraDescripcion(false);
    LimpiaResulta();
}

void PaginaResultas::AlInsertarTodas()
{
    if (!m_sesion) return;
    // Without a demarcation, as every Resultas row; once per opening of the form.
    InsertaTodasLasPlazas(false);
    cmdInsertaTodasResultas->setEnabled(false);
}

} // namespace marbel
