/*
 * Builds and drives what the Vacantes and Resultas pages share. The constructor creates every
 * control under the object names the derived page passes, places them in a filter box, an entry
 * box and a box holding the buttons and the grid, and connects the code box, the order box and the
 * grid's keys. Prepara hands over the session, and on its first call only it runs the page's own
 * Conecta. eventFilter watches focus on the code box, the order box and "Aceptar", and defers each
 * reaction with a zero-delay timer. The other methods are steps each page's handlers chain
 * together: validate, add or reorder, finish with TerminaAceptar, then clear through the page's
 * Limpia.
 */
#include "PaginaPlazas.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "CamposEntrada.h"
#include "ComprobacionesEntrada.h"
#include "GrillaDatos.h"
#include "ListaDatos.h"
#include "PaginaLista.h"
#include "Sesion.h"
#include "frmProgresoGeneral.h"

namespace marbel {

namespace {
// From this many posts on, "Insertar Todas" shows its progress.
constexpr int kPlazasConProgreso = 2000;
// The highest order position CompruebaOrden keeps; "32001" or anything larger empties the order
// box.
constexpr qint64 kOrdenMaximo = 32000;
} // namespace

// The controls are all created before any layout places them, so the derived page's names are set
// on each one before it shows.
PaginaPlazas::PaginaPlazas(const Nombres& n, QWidget* parent) : QWidget(parent)
{
    m_cabecera = CreaCabecera(this, n.indice);
    m_provincia = CreaLista(this, n.provincia);
    m_consejeria = CreaLista(this, n.consejeria);
    m_localidad = CreaLista(this, n.localidad);
    m_zonas = CreaLista(this, n.zonas);
    m_areas = CreaLista(this, n.areas);
    // The box is drawn six digits wide, but LimitaLongitud lets it hold at most five characters.
    m_codigo = CreaTexto(this, n.codigo, 6);
    LimitaLongitud(m_codigo, 5);
    m_puesto = CreaLista(this, n.puesto);
    // A post is one of the list's: typing finds it by its name or its code, never makes up another.
    m_puesto->FijaSoloElementos(true);
    // The post's name is read-only and hidden; MuestraDescripcion(true) shows it in the post
    // list's place during a modification.
    m_descripcion = CreaTexto(this, n.descripcion);
    m_descripcion->setReadOnly(true);
    m_descripcion->hide();
    m_orden = CreaTexto(this, n.orden, 6);
    LimitaLongitud(m_orden, 5);
    m_id = CreaTexto(this, n.id, 6);
    m_id->hide(); // it only holds the id of the row being modified
    m_aceptar = CreaBoton(this, n.aceptar, QStringLiteral("Aceptar"));
    m_cancelar = CreaBoton(this, n.cancelar, QStringLiteral("Cancelar"));
    m_anadir = CreaBoton(this, n.anadir, QStringLiteral("Añadir"));
    m_modificar = CreaBoton(this, n.modificar, QStringLiteral("Modificar"));
    m_borrar = CreaBoton(this, n.borrar, QStringLiteral("Borrar"));
    m_todas = CreaBoton(this, n.todas, QStringLiteral("Insertar Todas"));
    m_grilla = new GrillaDatos(this);
    m_grilla->setObjectName(QString::fromLatin1(n.grilla));

    // Filters, in the order the cascade is used.
    auto* busqueda = new QGroupBox(QStringLiteral("Búsqueda de plazas"), this);
    // Kept as a member so a derived page can add its own filters to this grid; columns 1 and 3,
    // which hold the lists, take the extra width.
    m_capaFiltros = new QGridLayout(busqueda);
    m_capaFiltros->addWidget(CreaEtiqueta(QStringLiteral("Provincia"), m_provincia), 0, 0);
    m_capaFiltros->addWidget(m_provincia, 0, 1);
    m_capaFiltros->addWidget(CreaEtiqueta(QStringLiteral("Institución"), m_consejeria), 0, 2);
    m_capaFiltros->addWidget(m_consejeria, 0, 3);
    m_capaFiltros->addWidget(CreaEtiqueta(QStringLiteral("Localidad"), m_localidad), 1, 0);
    m_capaFiltros->addWidget(m_localidad, 1, 1);
    m_capaFiltros->addWidget(CreaEtiqueta(QStringLiteral("Zonas Básicas"), m_zonas), 1, 2);
    m_capaFiltros->addWidget(m_zonas, 1, 3);
    m_capaFiltros->addWidget(CreaEtiqueta(QStringLiteral("Áreas"), m_areas), 2, 0);
    m_capaFiltros->addWidget(m_areas, 2, 1);
    m_capaFiltros->setColumnStretch(1, 1);
    m_capaFiltros->setColumnStretch(3, 1);

    // The post and its place in the list.
    auto* entrada = new QGroupBox(QStringLiteral("Plaza elegida"), this);
    auto* capaEntrada = new QGridLayout(entrada);
    capaEntrada->addWidget(CreaEtiqueta(QStringLiteral("Código"), m_codigo), 0, 0);
    auto* filaPuesto = new QHBoxLayout;
    filaPuesto->addWidget(m_codigo);
    filaPuesto->addSpacing(12);
    filaPuesto->addWidget(CreaEtiqueta(QStringLiteral("Plaza"), m_puesto));
    // While a row is modified its name takes the place of the (locked) post list.
    filaPuesto->addWidget(m_puesto, 1);
    filaPuesto->addWidget(m_descripcion, 1);
    filaPuesto->addWidget(m_id);
    capaEntrada->addLayout(filaPuesto, 0, 1);
    capaEntrada->addWidget(CreaEtiqueta(QStringLiteral("Orden"), m_orden), 1, 0);
    // Kept so a derived page can add controls after the order box; PaginaResultas only adds a
    // stretch to it.
    m_capaOrden = new QHBoxLayout;
    m_capaOrden->addWidget(m_orden);
    capaEntrada->addLayout(m_capaOrden, 1, 1);
    auto* aceptarCancelar = new QHBoxLayout;
    aceptarCancelar->addStretch(1);
    aceptarCancelar->addWidget(m_aceptar);
    aceptarCancelar->addWidget(m_cancelar);
    capaEntrada->addLayout(aceptarCancelar, 2, 0, 1, 2);
    capaEntrada->setColumnStretch(1, 1);

    auto* puestos = new QGroupBox(QStringLiteral("Puestos"), this);
    auto* capaPuestos = new QVBoxLayout(puestos);
    auto* botones = new QHBoxLayout;
    for (QPushButton* b : {m_anadir, m_modificar, m_borrar, m_todas})
        botones->addWidget(b);
    botones->addStretch(1);
    capaPuestos->addLayout(botones);
    capaPuestos->addWidget(m_grilla, 1);

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(busqueda, 3);
    arriba->addWidget(entrada, 2);
    auto* capa = new QVBoxLayout(this);
    capa->addWidget(m_cabecera);
    capa->addLayout(arriba);
    capa->addWidget(puestos, 1);

    // Codes and order positions are typed as digits.
    m_codigo->installEventFilter(new FiltroTeclas(m_codigo, true));
    m_orden->installEventFilter(new FiltroTeclas(m_orden, true));
    // The page also watches these boxes and "Aceptar" for focus changes. Qt runs the filter
    // installed last first, so eventFilter sees each event before FiltroTeclas does, and then
    // hands it on through the base filter.
    m_codigo->installEventFilter(this);
    m_orden->installEventFilter(this);
    m_aceptar->installEventFilter(this);
    // Picking a post sends the focus to "Aceptar", and its FocusIn reaction then copies the post's
    // code into the code box.
    connect(m_puesto, &ListaDatos::Elegido, this, [this] { m_aceptar->setFocus(Qt::OtherFocusReason); });
    // Delete on the grid deletes the selected posts, Enter takes the selected one to change it.
    connect(m_grilla, &GrillaDatos::BorradoPedido, m_borrar, &QAbstractButton::click);
    connect(m_grilla, &GrillaDatos::ModificacionPedida, m_modificar, &QAbstractButton::click);
}

void PaginaPlazas::Prepara(Sesion& sesion, std::function<bool()> hayCuerpoOGrupo)
{
    // This is read before m_sesion is set. A later call replaces the session and the callback but
    // does not run Conecta again, so no signal is connected twice.
    const bool primera = !m_sesion;
    m_sesion = &sesion;
    m_hayCuerpoOGrupo = std::move(hayCuerpoOGrupo);
    if (primera) Conecta();
}

bool PaginaPlazas::eventFilter(QObject* objeto, QEvent* evento)
{
    // The cast to QFocusEvent is valid only because each branch checks for FocusOut before it
    // calls deja().
    const auto deja = [evento] {
        const auto razon = static_cast<QFocusEvent*>(evento)->reason();
        // Opening a popup or another window (a message box) is not leaving the field.
        return razon != Qt::PopupFocusReason && razon != Qt::ActiveWindowFocusReason;
    };
    // The reactions run once the focus has settled, in the order the events came.
    if (objeto == m_codigo && evento->type() == QEvent::FocusOut && deja()) {
        // With the page as the timer's context, a reaction still pending when the page is
        // destroyed is dropped.
        QTimer::singleShot(0, this, [this] { AlSalirCodigo(); });
    } else if (objeto == m_orden && evento->type() == QEvent::FocusOut && deja()) {
        QTimer::singleShot(0, this, [this] { CompruebaOrden(); });
    } else if (objeto == m_orden && evento->type() == QEvent::FocusIn) {
        // Deferred so the click or key that brought the focus has been fully handled before all
        // the text is selected.
        QTimer::singleShot(0, m_orden, [this] { m_orden->selectAll(); });
    } else if (objeto == m_aceptar && evento->type() == QEvent::FocusIn) {
        QTimer::singleShot(0, this, [this] {
            // The code box always shows the code (column 0) of the post about to be accepted, and
            // only when the list holds one of its own entries.
            if (m_puesto->EsElemento()) m_codigo->setText(m_puesto->Columna(0));
        });
    }
    return QWidget::eventFilter(objeto, evento);
}

void PaginaPlazas::AlSalirCodigo()
{
    // Before Prepara there is no session and no post table to look in.
    if (!m_sesion) return;
    // Refiltra runs first, so the post list is already narrowed by the code just typed when its
    // value is set to that code.
    Refiltra();
    // An empty box chooses nothing: passing through it keeps the post chosen in the list.
    const RecordsetPtr puestos = Puestos();
    if (m_codigo->text().isEmpty() || !puestos || puestos->RecordCount() == 0) return;
    m_puesto->FijaValor(m_codigo->text());
    m_aceptar->setFocus(Qt::OtherFocusReason);
}

void PaginaPlazas::CompruebaOrden()
{
    // An empty box is left as it is; AlAceptar and ModificaElegida handle it.
    if (m_orden->text().isEmpty()) return;
    const std::optional<qint64> n = LeeOrden(m_orden->text());
    // Whatever LeeOrden cannot read, 0, negative numbers and numbers over 32000 are all cleared:
    // "0" and "40000" empty the box, "15" stays.
    if (!n || *n <= 0 || *n > kOrdenMaximo) m_orden->clear();
}

void PaginaPlazas::Bloquea(bool bloquear)
{
    // Only these six are locked: the area and zone lists stay usable during a modification.
    for (QWidget* w : std::initializer_list<QWidget*>{m_consejeria, m_localidad, m_provincia, m_puesto,
                                                      m_codigo, m_descripcion})
        w->setEnabled(!bloquear);
}

void PaginaPlazas::MuestraDescripcion(bool mostrar)
{
    // The name and the post list share one row, and exactly one of them shows at a time.
    m_descripcion->setVisible(mostrar);
    m_puesto->setVisible(!mostrar);
}

void PaginaPlazas::PasaAlSiguiente(ListaDatos* lista)
{
    // As a key pressed by the user: after this reaction, and only if the list still has the focus.
    QTimer::singleShot(0, lista, [lista] {
        // When the reaction has moved the focus elsewhere in the meantime, no Tab is sent.
        if (lista->hasFocus()) PulsaTab(lista);
    });
}

PlazaElegida PaginaPlazas::PlazaDelPuesto() const
{
    PlazaElegida p;
    // The indices follow the column order the page gives its post list, which PaginaResultas sets
    // as code 0, name 1, institution 2, locality 3, area 7 and zone 8.
    p.CodConvocatoria = m_puesto->Columna(0);
    p.NomConvocatoria = m_puesto->Columna(1);
    p.Consejeria = m_puesto->Columna(2);
    p.Localidad = m_puesto->Columna(3);
    p.CodArea = m_puesto->Columna(7);
    p.CodZona = m_puesto->Columna(8);
    return p;
}

bool PaginaPlazas::ValidaPlaza(const QString& titulo)
{
    ServicioMensajes& mensajes = m_sesion->Mensajes();
    if (!m_puesto->EsElemento()) {
        mensajes.Aviso(QStringLiteral("El puesto elegido no es válido"), titulo);
        // Marked once "Aceptar" has cleared the entry area, which would take the mark off.
        QTimer::singleShot(0, m_puesto, [puesto = m_puesto] {
            // A locked list cannot take the focus, so it is only given it while enabled; the mark
            // is set either way.
            if (puesto->isEnabled()) puesto->setFocus(Qt::OtherFocusReason);
            AvisaEnCampo(puesto, QStringLiteral("Elija una plaza de la lista"));
        });
        return false;
    }
    // A post counts as already chosen by its code (column 0) among the rows of the page's chosen
    // table.
    if (ExistePlaza(m_puesto->Columna(0), Elegidas())) {
        mensajes.Aviso(QStringLiteral("Este puesto ya ha sido agregado a la solicitud"), titulo);
        Limpia();
        return false;
    }
    return true;
}

void PaginaPlazas::AnadeElegida(const PlazaElegida& plaza)
{
    // Once a post is chosen, the body and group it was chosen for stay.
    Q_EMIT PlazasElegidas();
    // The order box's text is passed as it stands, possibly empty once CompruebaOrden has cleared
    // it.
    AnadePlaza(Elegidas(), plaza, m_orden->text(), m_sesion->cat.rsAreas, m_sesion->cat.rsZonas);
}

bool PaginaPlazas::ModificaElegida(const QString& criterioFila)
{
    const RecordsetPtr t = Elegidas();
    if (m_orden->text().isEmpty()) {
        m_sesion->Mensajes().Aviso(QStringLiteral("Debe asignar un orden a esta plaza"),
                                   QStringLiteral("Error"));
        return false;
    }
    // A text LeeOrden cannot read is taken as position 1.
    qint64 orden = LeeOrden(m_orden->text()).value_or(1);
    // A place past the end is the last one.
    if (orden > t->RecordCount()) {
        orden = t->RecordCount();
        m_orden->setText(QString::number(orden));
    }
    // The row moves from the order it had when it was taken (m_ordenAnterior) to the new one.
    CambiaOrdenPlaza(t, criterioFila, m_ordenAnterior, orden);
    return true;
}

void PaginaPlazas::TerminaAceptar()
{
    TerminaEdicion(m_grilla);
}

bool PaginaPlazas::VaASeleccionada()
{
    return marbel::VaASeleccionada(m_grilla);
}

void PaginaPlazas::TomaFilaSeleccionada()
{
    // The selected row must first become the table's current row, because every field below is
    // read from the current row.
    if (!VaASeleccionada()) return;
    const RecordsetPtr t = Elegidas();
    m_modo = ModoEntrada::Modificacion;
    Bloquea(true);
    m_id->setText(t->Text(QStringLiteral("IdSolicitud")));
    m_orden->setText(t->Text(QStringLiteral("Orden")));
    // Orders are at most 32000 once checked, which fits the 16-bit member (up to 32767).
    m_ordenAnterior = int16_t(t->Value(QStringLiteral("Orden")).toLongLong());
    m_codigo->setText(t->Text(QStringLiteral("CodConvocatoria")));
    MuestraDescripcion(true);
    // The post list, although hidden, still holds the row's post, so code, name and list agree.
    m_puesto->FijaValor(t->Text(QStringLiteral("CodConvocatoria")));
    m_descripcion->setText(t->Text(QStringLiteral("NomConvocatoria")));
}

void PaginaPlazas::BorraFilas(const std::vector<Recordset::Marcador>& filas)
{
    const RecordsetPtr t = Elegidas();
    if (!t || filas.empty()) return;
    // Repainting stays off while the rows are deleted, so the grid does not redraw after each one.
    m_grilla->setUpdatesEnabled(false);
    for (Recordset::Marcador m : filas) {
        // Each bookmark makes its row current, and Delete removes that row.
        t->SetBookmark(m);
        t->Delete();
    }
    // Closes the gaps the deletions left in the order numbers.
    RenumeraOrden(t, QStringLiteral("Orden"));
    // The moves are skipped on an empty table; otherwise the last row is left current, as after an
    // edit.
    if (t->RecordCount() > 0) {
        t->MoveFirst();
        t->Update();
        t->MoveLast();
    }
    m_grilla->Refresca();
    m_grilla->setUpdatesEnabled(true);
}

void PaginaPlazas::HabilitaCuerpoSiVacias()
{
    // A table that does not exist counts as empty.
    const auto vacia = [](const RecordsetPtr& t) { return !t || t->RecordCount() == 0; };
    if (vacia(m_sesion->cat.rsSolVacantes) && vacia(m_sesion->cat.rsSolResultas))
        Q_EMIT ListasVacias();
}

void PaginaPlazas::InsertaTodasLasPlazas(bool conDemarcacion)
{
    const RecordsetPtr origen = Puestos();
    const RecordsetPtr destino = Elegidas();
    if (!origen || !destino) return;
    std::unique_ptr<frmProgresoGeneral> progreso;
    // From 2000 rows on the progress form shows; a list of 1999 is inserted without it. The
    // unique_ptr destroys the form when the method returns.
    if (origen->RecordCount() >= kPlazasConProgreso) {
        progreso = std::make_unique<frmProgresoGeneral>(window());
        progreso->FijaMaximo(origen->RecordCount());
        progreso->show();
        progreso->FijaAccion(QStringLiteral("Insertando plazas ..."));
    }
    const int anadidas = InsertaTodas(origen, destino, m_sesion->cat.rsAreas, m_sesion->cat.rsZonas,
                                      conDemarcacion, [&](int hechas, int) {
                                          // The grid grows as the rows go in.
                                          m_grilla->Refresca();
                                          if (progreso) progreso->FijaValor(hechas);
                                      });
    if (progreso) progreso->close();
    // Posts are chosen now: the body and group they belong to stay, as after "Aceptar".
    if (anadidas > 0) Q_EMIT PlazasElegidas();
    // Sent even when nothing was added, so every grid shows its list again.
    Q_EMIT ListasCambiadas();
    update();
}

void PaginaPlazas::RefrescandoListas(const std::function<void()>& cambia)
{
    ListaDatos* listas[] = {m_provincia, m_consejeria, m_localidad, m_zonas, m_areas};
    QVariant antes[5];
    // Each list's filter is remembered by its index, and a list without a table keeps an empty
    // QVariant and is skipped afterwards.
    for (int i = 0; i < 5; ++i)
        if (const RecordsetPtr t = listas[i]->Tabla()) antes[i] = t->Filter();
    cambia();
    for (int i = 0; i < 5; ++i)
        if (const RecordsetPtr t = listas[i]->Tabla(); t && t->Filter() != antes[i]) listas[i]->Refresca();
}

void PaginaPlazas::VaciaValor(ListaDatos* lista)
{
    if (!lista->Valor().isEmpty()) lista->FijaValor(QString());
}

bool PaginaPlazas::Pregunta(const QString& texto)
{
    return PreguntaBorrado(m_sesion->Mensajes(), texto);
}

} // namespace marbel
