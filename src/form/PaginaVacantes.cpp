/*
 * Runs the Vacantes page of the application form: it takes the widgets that PaginaPlazas builds,
 * names them, sets the columns of the filter lists, the post list and the grid, and adds a
 * demarcation box and a count of posts found. A change in a filter list (province, institution,
 * locality, area, zone) first narrows the catalogue cursors that feed the other lists, in
 * ActualizaFiltrosVacantes, then Refiltra rebuilds the filter on rsPuestosVacantes, refreshes the
 * post list and updates the count. The entry area is in add or modify mode, held in m_modo;
 * AlAceptar writes to rsSolVacantes accordingly, and LimpiaVacante returns the area to add mode.
 * The last province text is kept in the session's ProvinciaVacantesAnterior, and a change to it
 * cancels the entry while keeping what the user typed.
 */
#include "PaginaVacantes.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "FiltroPlazas.h"
#include "GrillaDatos.h"
#include "ListaDatos.h"
#include "PaginaLista.h"
#include "ReglasSolicitud.h"
#include "Sesion.h"

namespace marbel {

namespace {

// A null table is skipped; 0 as the filter removes any filter the table has.
void QuitaFiltro(const RecordsetPtr& t)
{
    if (t) t->SetFilter(0);
}

// Replaces the table's filter rather than adding to it; a null table is skipped.
void Filtra(const RecordsetPtr& t, const QString& filtro)
{
    if (t) t->SetFilter(filtro);
}

// Narrows a table's filter with one more comparison; one it already has is not repeated, so that
// a list refiltered again and again keeps a filter of the same length.
void AnadeCriterio(const RecordsetPtr& t, const QString& criterio)
{
    // An unfiltered table simply takes the criterion. Otherwise the filter is split on " AND " and
    // the criterion is appended only if it is not already one of the pieces: "A AND B" plus "B"
    // stays "A AND B", while plus "C" it becomes "A AND B AND C".
    if (!t) return;
    if (!t->HasFilter()) return t->SetFilter(criterio);
    const QString filtro = t->Filter().toString();
    if (filtro.split(QStringLiteral(" AND ")).contains(criterio)) return;
    t->SetFilter(filtro + QStringLiteral(" AND ") + criterio);
}

// The value, the text and whether the text matches an entry of the list, which is what the filter
// builder needs from each list.
EstadoLista EstadoDe(const ListaDatos* l)
{
    return {l->Valor(), l->Texto(), l->EsElemento()};
}

} // namespace

// The base creates every shared widget under these object names; the constructor only keeps named
// pointers to them and sets up their columns.
PaginaVacantes::PaginaVacantes(QWidget* parent)
    : PaginaPlazas({2, "cboProvinciaVacantes", "cboConsejeriaVacantes", "cboLocalidadVacantes",
                    "cboZonasVacantes", "cboAreasVacantes", "cboPuestoVacante", "txtCodVacante",
                    "txtDescVacantes", "txtOrdenVacante", "txtIdSolicitudVacantes", "cmdAddVacante",
                    "cmdUpdateVacante", "cmdDelVacante", "cmdTodasVacantes", "cmdAceptarVacante",
                    "cmdCancelarVacante", "grdVacantes"},
                   parent)
{
    setObjectName(QStringLiteral("PaginaVacantes"));
    lblGrid = m_cabecera;
    cboProvinciaVacantes = m_provincia;
    cboConsejeriaVacantes = m_consejeria;
    cboLocalidadVacantes = m_localidad;
    cboZonasVacantes = m_zonas;
    cboAreasVacantes = m_areas;
    cboPuestoVacante = m_puesto;
    txtCodVacante = m_codigo;
    txtDescVacantes = m_descripcion;
    txtOrdenVacante = m_orden;
    txtIdSolicitudVacantes = m_id;
    cmdAddVacante = m_anadir;
    cmdUpdateVacante = m_modificar;
    cmdDelVacante = m_borrar;
    cmdTodasVacantes = m_todas;
    cmdAceptarVacante = m_aceptar;
    cmdCancelarVacante = m_cancelar;
    grdVacantes = m_grilla;

    // The first list names the recordset fields and the second the captions. Fields beyond the
    // captions, or with an empty caption, are given width 0 so they stay hidden but can still be
    // read with Columna, as the locality's CodProvincia and the post's Demarcacion are later.
    const QString codigo = QStringLiteral("Código");
    cboProvinciaVacantes->FijaColumnas({QStringLiteral("CodProvincia"), QStringLiteral("Provincia")},
                                       {codigo, QStringLiteral("Provincia")});
    cboConsejeriaVacantes->FijaColumnas(
        {QStringLiteral("CodConsejeria"), QStringLiteral("Consejeria"), QStringLiteral("CodArea")},
        {codigo, QStringLiteral("Institución")});
    cboConsejeriaVacantes->FijaAnchoColumna(2, 0);
    cboLocalidadVacantes->FijaColumnas(
        {QStringLiteral("CodLocalidad"), QStringLiteral("Localidad"), QStringLiteral("CodProvincia")},
        {codigo, QStringLiteral("Localidad")});
    cboLocalidadVacantes->FijaAnchoColumna(2, 0);
    cboZonasVacantes->FijaColumnas({QStringLiteral("CodZona"), QStringLiteral("Zona"),
                                    QStringLiteral("CodProvincia"), QStringLiteral("CodInstitucion"),
                                    QStringLiteral("CodArea")},
                                   {codigo, QStringLiteral("Zona Básica")});
    for (int oculta : {2, 3, 4})
        cboZonasVacantes->FijaAnchoColumna(oculta, 0);
    cboAreasVacantes->FijaColumnas(
        {QStringLiteral("CodArea"), QStringLiteral("Area"), QStringLiteral("CodProvincia")},
        {codigo, QStringLiteral("Área")});
    cboAreasVacantes->FijaAnchoColumna(2, 0);
    cboPuestoVacante->FijaColumnas(
        {QStringLiteral("CodConvocatoria"), QStringLiteral("NomConvocatoria"), QStringLiteral("Consejeria"),
         QStringLiteral("Localidad"), QStringLiteral("CodLocalidad"), QStringLiteral("CodConsejeria"),
         QStringLiteral("CodProvincia"), QStringLiteral("CodArea"), QStringLiteral("CodZona"),
         QStringLiteral("Area"), QStringLiteral("Demarcacion")},
        {QStringLiteral("Codigo"), QStringLiteral("Denominación"), QStringLiteral("Institución"),
         QStringLiteral("Localidad/Z.B.S."), QString(), QString(), QString(), QStringLiteral("Area"),
         QStringLiteral("Zona"), QStringLiteral("Área"), QString()});
    // Column 10 is Demarcacion, which AlAceptar reads from the chosen post when it adds a row.
    for (int oculta : {4, 5, 6, 10})
        cboPuestoVacante->FijaAnchoColumna(oculta, 0);
    grdVacantes->FijaColumnas(
        {QStringLiteral("Orden"), QStringLiteral("CodConvocatoria"), QStringLiteral("NomConvocatoria"),
         QStringLiteral("Consejeria"), QStringLiteral("Localidad"), QStringLiteral("Area"),
         QStringLiteral("Zona"), QStringLiteral("Demarcacion")},
        {QStringLiteral("Orden"), codigo, QStringLiteral("Denominación"), QStringLiteral("Institución"),
         QStringLiteral("Z.B.S."), QStringLiteral("Área"), QStringLiteral("Zona"),
         QStringLiteral("Demarcación")});
    FijaAnchos(grdVacantes, {7, 7, 34, 30, 24, 22, 20});

    // Only the Vacantes page keeps a demarcation and counts the posts found.
    txtDemPlaza = CreaTexto(this, "txtDemPlaza");
    // The demarcation box takes at most 50 characters.
    LimitaLongitud(txtDemPlaza, 50);
    txtDemPlaza->setEnabled(false); // it takes a value while a row is modified
    m_capaOrden->addSpacing(12);
    m_capaOrden->addWidget(CreaEtiqueta(QStringLiteral("Demarcación"), txtDemPlaza));
    m_capaOrden->addWidget(txtDemPlaza, 1);
    // Beside the order box, and so after it for Tab.
    setTabOrder(txtOrdenVacante, txtDemPlaza);
    setTabOrder(txtDemPlaza, cmdAceptarVacante);
    lblPlazas = new QLabel(this);
    lblPlazas->setObjectName(QStringLiteral("lblPlazas"));
    // The count label sits in row 2 of the filter grid, spanning columns 2 and 3.
    m_capaFiltros->addWidget(lblPlazas, 2, 2, 1, 2);
}

// Null without a session, so every caller checks the result before using it.
RecordsetPtr PaginaVacantes::Puestos() const
{
    return m_sesion ? m_sesion->tablas.rsPuestosVacantes : nullptr;
}

RecordsetPtr PaginaVacantes::Elegidas() const
{
    return m_sesion ? m_sesion->cat.rsSolVacantes : nullptr;
}

void PaginaVacantes::Conecta()
{
    // What the user does to a filter list, and the notification of ListaDatos that tells it:
    // picking an entry is Elegido; changing the text or value any other way (typing, arrow keys,
    // the wheel) is Cambiado; closing the popup is Cerrado; leaving the list is Abandonado.
    connect(cboProvinciaVacantes, &ListaDatos::Elegido, this, [this] { AlElegirProvincia(); });
    // Any change of province text can cancel the entry in progress, which is why it gets its own
    // handler rather than the shared one.
    connect(cboProvinciaVacantes, &ListaDatos::Cambiado, this, &PaginaVacantes::AlCambiarProvincia);
    // Leaving the province may clear the whole entry area: it runs once the focus has settled.
    connect(cboProvinciaVacantes, &ListaDatos::Abandonado, this, &PaginaVacantes::AlSalirProvincia,
            Qt::QueuedConnection);
    // Institution and area share one pair of handlers and refilter on every pick or change.
    for (ListaDatos* l : {cboConsejeriaVacantes, cboAreasVacantes}) {
        connect(l, &ListaDatos::Elegido, this, [this, l] { AlElegirFiltro(l); });
        connect(l, &ListaDatos::Cambiado, this, &PaginaVacantes::AlCambiarFiltro);
    }
    // Locality and zone refilter only when the popup closes or the list is left; their handlers
    // also ignore text that is not empty and matches no entry, so partial typing refilters
    // nothing.
    for (auto senal : {&ListaDatos::Cerrado, &ListaDatos::Abandonado}) {
        connect(cboLocalidadVacantes, senal, this, &PaginaVacantes::AlCerrarLocalidad);
        connect(cboZonasVacantes, senal, this, &PaginaVacantes::AlCerrarZona);
    }
    connect(cmdAceptarVacante, &QPushButton::clicked, this, &PaginaVacantes::AlAceptar);
    connect(cmdCancelarVacante, &QPushButton::clicked, this, &PaginaVacantes::AlCancelar);
    connect(cmdUpdateVacante, &QPushButton::clicked, this, &PaginaVacantes::AlModificar);
    connect(cmdDelVacante, &QPushButton::clicked, this, &PaginaVacantes::AlBorrar);
    connect(cmdAddVacante, &QPushButton::clicked, this, &PaginaVacantes::AlAnadir);
    connect(cmdTodasVacantes, &QPushButton::clicked, this, &PaginaVacantes::AlInsertarTodas);
}

// Filters -----------------------------------------------------------------------------------------

QString PaginaVacantes::ConstruyeFiltroPlazas() const
{
    CriteriosPlazas c;
    c.provincia = EstadoDe(cboProvinciaVacantes);
    c.consejeria = EstadoDe(cboConsejeriaVacantes);
    c.localidad = EstadoDe(cboLocalidadVacantes);
    c.area = EstadoDe(cboAreasVacantes);
    c.zona = EstadoDe(cboZonasVacantes);
    c.codigo = txtCodVacante->text();
    // Qualified with marbel:: because the member of the same name would otherwise hide the free
    // function that builds the filter.
    return marbel::ConstruyeFiltroPlazas(QStringLiteral("V"), c, m_sesion ? m_sesion->cat.rsAreas : nullptr);
}

void PaginaVacantes::Refiltra()
{
    const RecordsetPtr puestos = Puestos();
    if (!puestos) return;
    // The list is refreshed after the filter so it shows only the matching posts, and RecordCount
    // then counts just those.
    AplicaFiltroPlazas(puestos, ConstruyeFiltroPlazas());
    cboPuestoVacante->Refresca();
    lblPlazas->setText(QStringLiteral("Códigos Localizados: ") + QString::number(puestos->RecordCount()));
}

// origen names the list just closed (Localidad or ZonaBasica) or is empty; that list's cursor
// keeps its filter here, and every other catalogue cursor is cleared and rebuilt from the lists'
// current state, all inside RefrescandoListas.
void PaginaVacantes::ActualizaFiltrosVacantes(const QString& origen)
{
    if (!m_sesion) return;
    Catalogo& c = m_sesion->cat;
    RefrescandoListas([&] {
        if (origen != Localidad) QuitaFiltro(c.rsLocalidadesVac);
        QuitaFiltro(c.rsAreas);
        if (origen != ZonaBasica) QuitaFiltro(c.rsZonas);
        QuitaFiltro(c.rsConsejerias);
        QuitaFiltro(c.rsProvincias);

        // Locality and zone exclude each other.
        if (cboZonasVacantes->isEnabled() && cboLocalidadVacantes->EsElemento()) {
            QuitaFiltro(c.rsZonas);
            cboZonasVacantes->setEnabled(false);
            if (!cboZonasVacantes->Valor().isEmpty()) cboZonasVacantes->FijaValor(QString());
        }
        if (cboLocalidadVacantes->isEnabled() && cboZonasVacantes->EsElemento()) {
            QuitaFiltro(c.rsLocalidadesVac);
            cboLocalidadVacantes->setEnabled(false);
            if (!cboLocalidadVacantes->Valor().isEmpty()) cboLocalidadVacantes->FijaValor(QString());
        }

        // Uses EsElemento, so a partly typed province filters nothing; AjustaCombosVacantes
        // instead looks at whether Valor is empty.
        const bool hayProvincia = cboProvinciaVacantes->EsElemento();
        const QString enProvincia =
            CriterioIgual(QStringLiteral("CodProvincia"), cboProvinciaVacantes->Valor());
        if (origen != Localidad && hayProvincia) Filtra(c.rsLocalidadesVac, enProvincia);
        if (hayProvincia) Filtra(c.rsAreas, enProvincia);
        // A locality chosen without a province still limits the areas to its province.
        if (cboLocalidadVacantes->EsElemento() && c.rsAreas && !c.rsAreas->HasFilter())
            Filtra(c.rsAreas, CriterioIgual(QStringLiteral("CodProvincia"),
                                            cboLocalidadVacantes->Columna(QStringLiteral("CodProvincia"))));
        // The zones take the province filter with Filtra, then the area and, below, the
        // institution are appended by AnadeCriterio; with no province, AnadeCriterio sets the
        // first criterion itself.
        if (origen != ZonaBasica) {
            if (hayProvincia) Filtra(c.rsZonas, enProvincia);
            if (cboAreasVacantes->EsElemento())
                AnadeCriterio(c.rsZonas, CriterioIgual(QStringLiteral("CodArea"), cboAreasVacantes->Valor()));
        }
        if (cboConsejeriaVacantes->EsElemento()) {
            const QString institucion = cboConsejeriaVacantes->Valor();
            AnadeCriterio(c.rsZonas, CriterioIgual(QStringLiteral("CodInstitucion"), institucion));
            // The localities where the institution has centres.
            if (const RecordsetPtr centros = c.rsInstituciones) {
                centros->SetFilter(0);
                centros->SetFilter(CriterioIgual(QStringLiteral("CodInstitucion"), institucion));
                const int campo = centros->FieldIndex(QStringLiteral("CodLocalidad"));
                QStringList localidades;
                for (int p = 0, n = centros->RecordCount(); p < n; ++p)
                    localidades << CriterioIgual(QStringLiteral("CodLocalidad"), centros->TextAt(p, campo));
                // Cleared again so rsInstituciones is left without a filter.
                centros->SetFilter(0);
                if (!localidades.isEmpty())
                    Filtra(c.rsLocalidadesVac,
                           QStringLiteral("(%1)").arg(localidades.join(QStringLiteral(" OR "))));
            }
        }
    });
}

// With a province value all four lists are enabled, even a locality or zone list that
// ActualizaFiltrosVacantes disabled; without one they are disabled. The province list is always
// enabled.
void PaginaVacantes::AjustaCombosVacantes()
{
    const bool hayProvincia = !cboProvinciaVacantes->Valor().isEmpty();
    for (ListaDatos* l : {cboConsejeriaVacantes, cboLocalidadVacantes, cboAreasVacantes, cboZonasVacantes})
        l->setEnabled(hayProvincia);
    cboProvinciaVacantes->setEnabled(true);
}

// Reactions of the filter lists ---------------------------------------------------------------------

void PaginaVacantes::AlElegirProvincia(bool pasaAlSiguiente)
{
    // The code box is cleared after refiltering because a typed code would otherwise narrow the
    // new filter too.
    ActualizaFiltrosVacantes(QString());
    Refiltra();
    txtCodVacante->clear();
    if (pasaAlSiguiente) PasaAlSiguiente(cboProvinciaVacantes);
    AjustaCombosVacantes();
}

void PaginaVacantes::AlCambiarProvincia()
{
    // A province text different from the stored one cancels the entry, keeping the typed text,
    // before the lists are refiltered.
    const QString texto = cboProvinciaVacantes->Texto();
    if (texto != m_sesion->solicitud.ProvinciaVacantesAnterior) {
        m_sesion->solicitud.ProvinciaVacantesAnterior = texto;
        CancelaConservandoProvincia();
    }
    ActualizaFiltrosVacantes(QString());
    Refiltra();
    // Lists are re-enabled only when the text matches an entry, so a partial name leaves their
    // enabled state as it was.
    if (cboProvinciaVacantes->EsElemento()) AjustaCombosVacantes();
}

void PaginaVacantes::AlSalirProvincia()
{
    // Any stored province means an entry may depend on it, so it is cancelled; the stored text is
    // updated first, so CancelaConservandoProvincia restores the current text.
    const bool habiaProvincia = !m_sesion->solicitud.ProvinciaVacantesAnterior.isEmpty();
    m_sesion->solicitud.ProvinciaVacantesAnterior = cboProvinciaVacantes->Texto();
    if (habiaProvincia) CancelaConservandoProvincia();
    // The focus has moved on already.
    AlElegirProvincia(false);
}

// Saves caret, selection and focus, cancels the entry (which may clear the province), writes the
// province text back and then restores the saved state.
void PaginaVacantes::CancelaConservandoProvincia()
{
    const QString texto = m_sesion->solicitud.ProvinciaVacantesAnterior;
    QLineEdit* edicion = cboProvinciaVacantes->lineEdit();
    const int cursor = edicion->cursorPosition();
    const int inicio = edicion->selectionStart();
    const int largo = int(edicion->selectedText().size());
    const QPointer<QWidget> foco = QApplication::focusWidget();

    AlCancelar();
    cboProvinciaVacantes->FijaTexto(texto);
    // With the province back, its lists are usable again, and so the focus can go back to one.
    AjustaCombosVacantes();

    // Typing goes on where it was, the completion still selected.
    if (edicion->text() == texto) {
        // With no selection the caret goes back. A selection with the caret at its start is
        // rebuilt backwards: typed 4 of 7 characters, 3 selected, inicio 4 and cursor 7 give
        // setSelection(4, 3); with cursor 4 it is setSelection(7, -3), leaving the caret at 4.
        if (inicio < 0)
            edicion->setCursorPosition(cursor);
        else if (cursor == inicio)
            edicion->setSelection(inicio + largo, -largo);
        else
            edicion->setSelection(inicio, largo);
    }
    // QPointer becomes null if the widget is destroyed meanwhile; focus is restored only if
    // AlCancelar moved it.
    if (foco && foco != QApplication::focusWidget()) foco->setFocus(Qt::OtherFocusReason);
}

void PaginaVacantes::AlElegirFiltro(ListaDatos* lista)
{
    ActualizaFiltrosVacantes(QString());
    Refiltra();
    txtCodVacante->clear();
    // Unlike AlCambiarFiltro, a pick also clears the code box and moves to the next field.
    PasaAlSiguiente(lista);
}

void PaginaVacantes::AlCambiarFiltro()
{
    ActualizaFiltrosVacantes(QString());
    Refiltra();
}

void PaginaVacantes::AlCerrarLocalidad()
{
    ListaDatos* localidad = cboLocalidadVacantes;
    // Returns for partial text or a disabled list; only an empty text or a matching entry goes on.
    if (!(localidad->Texto().isEmpty() || localidad->EsElemento()) || !localidad->isEnabled()) return;
    // Emptying the locality gives the zones back, unless an institution holds them.
    if (localidad->Texto().isEmpty() && cboConsejeriaVacantes->Texto().isEmpty())
        cboZonasVacantes->setEnabled(true);
    // Localidad keeps the locality cursor's filter while the others are rebuilt.
    ActualizaFiltrosVacantes(Localidad);
    Refiltra();
    txtCodVacante->clear();
}

void PaginaVacantes::AlCerrarZona()
{
    ListaDatos* zona = cboZonasVacantes;
    // Same rules as AlCerrarLocalidad, with locality and zone swapped.
    if (!(zona->Texto().isEmpty() || zona->EsElemento()) || !zona->isEnabled()) return;
    if (zona->Texto().isEmpty() && cboConsejeriaVacantes->Texto().isEmpty())
        cboLocalidadVacantes->setEnabled(true);
    ActualizaFiltrosVacantes(ZonaBasica);
    Refiltra();
    txtCodVacante->clear();
}

// Entry area --------------------------------------------------------------------------------------

void PaginaVacantes::LimpiaVacante()
{
    // Without a session nothing is cleared, not even the mode.
    if (!m_sesion) return;
    m_modo = ModoEntrada::Alta;
    for (QLineEdit* t :
         {txtOrdenVacante, txtDescVacantes, txtIdSolicitudVacantes, txtCodVacante, txtDemPlaza})
        t->clear();
    txtDemPlaza->setEnabled(false);
    MuestraDescripcion(false);
    cboPuestoVacante->setEnabled(true);
    BloqueaVacante(false);
    if (cboPuestoVacante->isEnabled()) {
        cboPuestoVacante->FijaValor(QString());
        if (isVisible()) cboPuestoVacante->setFocus(Qt::OtherFocusReason);
        try {
            Refiltra();
        } catch (const Fallo&) {
            // The list keeps its last filter; the entry area is clear all the same.
        }
    }
    lblPlazas->show();
    // Tells listeners the filter lists are to be usable again.
    Q_EMIT CombosPlazas(true);
}

bool PaginaVacantes::ValidaVacante()
{
    return ValidaPlaza(QStringLiteral("Solicitud Vacantes"));
}

void PaginaVacantes::AlAceptar()
{
    if (!m_sesion) return;
    CompruebaOrden();
    const RecordsetPtr t = Elegidas();
    if (!t) return;
    if (m_modo == ModoEntrada::Alta) {
        if (ValidaVacante()) {
            // The chosen post's fields form the row; the demarcation comes from its hidden column
            // 10.
            PlazaElegida plaza = PlazaDelPuesto();
            plaza.Demarcacion = cboPuestoVacante->Columna(10);
            AnadeElegida(plaza);
        }
    } else if (m_modo == ModoEntrada::Modificacion) {
        // The row being modified is found by its IdSolicitud, held in the hidden id box.
        const QString fila = CriterioIgual(QStringLiteral("IdSolicitud"), txtIdSolicitudVacantes->text());
        // On failure the method returns before TerminaAceptar and LimpiaVacante, so the entry
        // stays as typed.
        if (!ModificaElegida(fila)) return;
        // A modification may also change the demarcation.
        const RecordsetPtr buscada = t->Clone();
        if (buscada->RecordCount() > 0) {
            buscada->MoveFirst();
            buscada->Find(fila);
            if (!buscada->Eof()) buscada->SetValue(QStringLiteral("Demarcacion"), txtDemPlaza->text());
        }
        lblPlazas->show();
    }
    // Runs for add, for a successful modification and for any other mode alike, and the area then
    // returns to add mode.
    TerminaAceptar();
    LimpiaVacante();
}

void PaginaVacantes::AlCancelar()
{
    if (!m_sesion) return;
    Catalogo& c = m_sesion->cat;
    LimpiaVacante();
    m_modo = ModoEntrada::Alta;
    RefrescandoListas([&] {
        cboConsejeriaVacantes->FijaTexto(QString());
        cboLocalidadVacantes->FijaTexto(QString());
        // The province is cleared only when no earlier province is stored;
        // CancelaConservandoProvincia writes it back in any case.
        if (m_sesion->solicitud.ProvinciaVacantesAnterior.isEmpty()) cboProvinciaVacantes->FijaTexto(QString());
        txtCodVacante->clear();
        for (ListaDatos* l :
             {cboConsejeriaVacantes, cboLocalidadVacantes, cboProvinciaVacantes, cboAreasVacantes})
            l->FijaValor(QString());
        cboZonasVacantes->setEnabled(true);
        for (const RecordsetPtr& t :
             {c.rsAreas, c.rsZonas, c.rsLocalidadesVac, c.rsConsejerias, c.rsProvincias})
            QuitaFiltro(t);
        cboZonasVacantes->FijaValor(QString());
        txtCodVacante->setEnabled(true);
        // With the province cleared every post of the body shows.
        Refiltra();
        // The locality filter is removed once more after Refiltra, leaving that cursor unfiltered.
        QuitaFiltro(c.rsLocalidadesVac);
    });
    // With the province usually empty here, this disables the other four lists.
    AjustaCombosVacantes();
}

void PaginaVacantes::AlModificar()
{
    if (!m_sesion) return;
    // None or several selected rows show the message and change nothing.
    if (grdVacantes->NumSeleccionadas() != 1) {
        m_sesion->Mensajes().Muestra(QStringLiteral("Debe seleccionar una unica plaza para modificar"),
                                     QStringLiteral("Solicitudes"), ServicioMensajes::Icono::Informacion);
        return;
    }
    // Resets filters and entry area first, so the selected row is taken into a clean area.
    AlCancelar();
    TomaFilaSeleccionada();
    txtDemPlaza->setEnabled(true);
    // Reads Demarcacion from the current record of rsSolVacantes and enables the box, the only
    // time it can be edited.
    txtDemPlaza->setText(Elegidas()->Text(QStringLiteral("Demarcacion")));
    txtOrdenVacante->setFocus(Qt::OtherFocusReason);
    // The count is hidden while modifying; AlAceptar and LimpiaVacante show it again.
    lblPlazas->hide();
}

void PaginaVacantes::AlBorrar()
{
    if (!m_sesion) return;
    const std::vector<Recordset::Marcador> filas = grdVacantes->MarcadoresSeleccionados();
    // One row asks a single question; any other count, zero included, asks about that many
    // entries, e.g. "Se van a eliminar 3 entradas".
    const bool borra =
        filas.size() == 1
            ? Pregunta(QStringLiteral("¿Desea borrar la fila seleccionada?"))
            : Pregunta(QStringLiteral("Se van a eliminar %1 entradas. ¿Desea Continuar?").arg(filas.size()));
    // With nothing selected no row is deleted even when the user agrees; the entry area is cleared
    // either way.
    if (borra && !filas.empty()) {
        BorraFilas(filas);
        // After deleting, the body choice may be enabled again when no rows remain.
        HabilitaCuerpoSiVacias();
    }
    LimpiaVacante();
}

void PaginaVacantes::AlAnadir()
{
    if (!m_sesion) return;
    txtOrdenVacante->setFocus(Qt::OtherFocusReason);
    // With a body chosen, the normal state here, the entry area is already in add mode after
    // every "Aceptar", "Borrar" and "Cancelar".
    if (m_hayCuerpoOGrupo && m_hayCuerpoOGrupo())
        return;
    m_modo = ModoEntrada::Alta;
    Q_EMIT CombosPlazas(true);
    BloqueaVacante(false);
    MuestraDescripcion(false);
    LimpiaVacante();
}

void PaginaVacantes::AlInsertarTodas()
{
    if (!m_sesion) return;
    InsertaTodasLasPlazas(true);
}

} // namespace marbel
