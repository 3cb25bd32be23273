/*
 * Builds the main window of an application: five pages in tabs (personal data, courses, vacant
 * posts, posts under "Resultas" and documents), with a menu, a toolbar and keyboard mnemonics. The
 * constructor runs in a fixed order: the menu first, then loading (configuration, then binding
 * each list and grid to the session's catalog recordsets), then the signal connections only if
 * loading worked, then the mnemonics. The key of an application is the DNI, body and group. The
 * body and group choose the post recordsets that both post pages share through the session, and
 * they gate the other pages and the print, save and load menu entries. Saving, printing and
 * recovery go through the GuardadoSolicitud given to the constructor, and closing may ask whether
 * to save first. InstalaFormularioSolicitud gives the session the routine that builds, shows and
 * optionally fills the form.
 */
#include "frmSolicitudes.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include "AjustaFormularioCargado.h"
#include "CodigoBarrasSolicitud.h"
#include "CamposEntrada.h"
#include "ComprobacionesEntrada.h"
#include "GrillaDatos.h"
#include "GuardadoSolicitud.h"
#include "ListaDatos.h"
#include "PaginaCursos.h"
#include "PaginaDatosPersonales.h"
#include "PaginaDocumentos.h"
#include "PaginaLista.h"
#include "PaginaResultas.h"
#include "PaginaVacantes.h"
#include "ReglasSolicitud.h"
#include "Reloj.h"
#include "Sesion.h"
#include "Solicitudes.h"
#include "Validacion.h"
#include "DocumentoWord.h"
#include "frmCreaPwd.h"
#include "frmProgresoGeneral.h"
#include "frmSeleccion.h"

namespace marbel {

namespace {
using Icono = ServicioMensajes::Icono;
using Botones = ServicioMensajes::Botones;
using Respuesta = ServicioMensajes::Respuesta;

// The action text the progress window shows while Guarda runs.
const QString GuardandoDatos = QStringLiteral("Guardando Datos ...");
} // namespace

namespace {

// The personal page scrolls as a whole on screens too short for it, and takes two columns where
// three do not fit across.
class DesplazaDatos : public QScrollArea
{
public:
    // Only keeps the page. The form's constructor hands the page to the scroll area with
    // setWidget, and from then on Qt's parent ownership deletes it with the scroll area.
    explicit DesplazaDatos(PaginaDatosPersonales* pagina) : m_pagina(pagina) {}

protected:
    // The page is told the width of the viewport before the base class handles the resize, so it
    // can choose two or three columns for the width actually shown.
    void resizeEvent(QResizeEvent* e) override
    {
        m_pagina->AjustaAlAncho(viewport()->width());
        QScrollArea::resizeEvent(e);
    }

private:
    PaginaDatosPersonales* m_pagina;
};

// Scroll bars whose handle stands out from its groove, at any style and scale: the darker part is
// the one that moves, and it sits at the end of the part shown.
const QString EstiloBarras = QStringLiteral(
    "QScrollBar:vertical { background: #e4e4e4; width: 14px; margin: 0; }"
    "QScrollBar:horizontal { background: #e4e4e4; height: 14px; margin: 0; }"
    "QScrollBar::handle:vertical { background: #8c8c8c; min-height: 32px; margin: 2px; border-radius: 4px; }"
    "QScrollBar::handle:horizontal { background: #8c8c8c; min-width: 32px; margin: 2px; border-radius: 4px; }"
    "QScrollBar::handle:hover { background: #6c6c6c; }"
    "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
    "QScrollBar::add-page, QScrollBar::sub-page { background: none; }");

} // namespace

frmSolicitudes::frmSolicitudes(Sesion& sesion, GuardadoSolicitud& guardado, MuestraModal muestra, QWidget* parent)
    : QMainWindow(parent), m_sesion(sesion), m_guardado(guardado), m_muestra(std::move(muestra))
{
    setObjectName(QStringLiteral("frmSolicitudes"));
    // A style sheet set on the main window cascades to every child widget, so these scroll bars
    // apply to all the pages, the grids and this scroll area.
    setStyleSheet(EstiloBarras);
    // Every document is opened through this replaceable function: the PDF printout in Guarda and
    // the manual in EjecutaMenu. A false result leads to a message that no installed program can
    // open the file.
    AbreDocumento = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    tabPrincipal = new QTabWidget(this);
    tabPrincipal->setObjectName(QStringLiteral("tabPrincipal"));
    // The pages are created without a parent; addTab and setWidget reparent them into the tab
    // widget.
    pagDatos = new PaginaDatosPersonales(sesion.Mensajes());
    pagCursos = new PaginaCursos;
    pagVacantes = new PaginaVacantes;
    pagResultas = new PaginaResultas;
    pagDocumentos = new PaginaDocumentos;
    // The personal page scrolls as a whole on screens too short for it.
    auto* desplaza = new DesplazaDatos(pagDatos);
    desplaza->setObjectName(QStringLiteral("desplazaDatos"));
    desplaza->setWidget(pagDatos);
    // The page stretches to the viewport. Scroll bars appear only when the viewport is smaller
    // than the page's own minimum size.
    desplaza->setWidgetResizable(true);
    desplaza->setFrameShape(QFrame::NoFrame);
    // Not a stop of its own for Tab: the keys go from the tabs straight to the first field.
    desplaza->setFocusPolicy(Qt::NoFocus);
    // The tab indexes 0 to 4 follow this order, and PrimerCampo, LeeConfiguracion's heading array
    // and AlCambiarPagina's "index >= 1" rely on it.
    tabPrincipal->addTab(desplaza, QStringLiteral("Datos Personales"));
    tabPrincipal->addTab(pagCursos, QStringLiteral("Cursos"));
    tabPrincipal->addTab(pagVacantes, QStringLiteral("Plazas Vacantes"));
    tabPrincipal->addTab(pagResultas, QStringLiteral("Plazas Resultas"));
    tabPrincipal->addTab(pagDocumentos, QStringLiteral("Cursos Realizados"));
    setCentralWidget(tabPrincipal);

    // Started after each printout; AlTimer then closes the print job and stops it. While it runs,
    // closeEvent refuses to close the window.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Ten seconds between the start of a printout and its closing.
    Timer1->setInterval(10000);

    // The menu must exist before Carga, which hides the password action through m_menu. The
    // mnemonics must come after Carga, because LeeConfiguracion replaces the tab titles that
    // PonAtajos marks.
    CreaMenu();
    Carga();
    // A failed load leaves the form without connections: the opener shows ErrorCarga() and deletes
    // it.
    if (m_cargado) Conecta();
    PonAtajos();
    // Every text typed here is printed and most go into a barcode: both must read the same.
    for (QLineEdit* campo : findChildren<QLineEdit*>())
        AjustaAImprimible(campo);
    // The form opens ready to type the first surname.
    pagDatos->txtApellido1->setFocus(Qt::OtherFocusReason);
}

// Gives each tab title one mnemonic: its first ASCII letter or digit that is not yet taken,
// compared in lower case. With titles such as "Datos Personales", "Cursos", "Plazas Vacantes",
// "Plazas Resultas" and "Cursos Realizados", the results are &Datos, &Cursos, &Plazas Vacantes,
// P&lazas Resultas (p is taken) and C&ursos Realizados (c is taken).
void frmSolicitudes::PonAtajos()
{
    tabPrincipal->tabBar()->setAccessibleName(QStringLiteral("Páginas de la solicitud"));
    // Letters already taken by the menu bar; the tabs take theirs next, then each page's labels.
    QString usadas = QStringLiteral("sy");
    for (int i = 0; i < tabPrincipal->count(); ++i) {
        const QString texto = tabPrincipal->tabText(i);
        // A title that already carries a mnemonic is left as it is.
        if (texto.contains(u'&')) continue;
        for (qsizetype c = 0; c < texto.size(); ++c) {
            const QChar letra = texto[c].toLower();
            // Accented letters, ñ, spaces and punctuation are passed over. A title with no free
            // character gets no mnemonic.
            if (!((letra >= u'a' && letra <= u'z') || (letra >= u'0' && letra <= u'9')) || usadas.contains(letra))
                continue;
            usadas += letra;
            tabPrincipal->setTabText(i, texto.left(c) + u'&' + texto.mid(c));
            break;
        }
    }
    for (QWidget* pagina : {static_cast<QWidget*>(pagDatos), static_cast<QWidget*>(pagCursos),
                            static_cast<QWidget*>(pagVacantes), static_cast<QWidget*>(pagResultas),
                            static_cast<QWidget*>(pagDocumentos)}) {
        // Each page starts from a fresh copy of the menu and tab letters. Letters that
        // NombraControles takes on one page do not carry over to the next, so pages may reuse each
        // other's letters but never a tab's or the menu's.
        QString enPagina = usadas;
        NombraControles(pagina, enPagina);
    }
}

// Shows a busy cursor while the manual opens.
void frmSolicitudes::MuestraEspera()
{
    // Qt's override cursors stack, and each one needs its own restore. The flag keeps the busy
    // cursor pushed at most once, however often the wait is shown.
    if (!m_esperando) {
        m_esperando = true;
        QApplication::setOverrideCursor(Qt::BusyCursor);
    }
    // Until the manual's window takes the screen, or for a while at most.
    QTimer::singleShot(45000, this, &frmSolicitudes::QuitaEspera);
}

void frmSolicitudes::QuitaEspera()
{
    // Can be called any number of times. The destructor, changeEvent, a failed open and the
    // 45-second timer all call it.
    if (!m_esperando) return;
    m_esperando = false;
    QApplication::restoreOverrideCursor();
}

bool frmSolicitudes::Esperando() const
{
    return m_esperando;
}

// Moves `paso` pages forward (1) or back (-1), going round. With five tabs, moving forward from
// index 4 gives (4+1+5)%5 = 0, and moving back from 0 gives (0-1+5)%5 = 4. Adding n keeps the left
// operand of % non-negative. Hidden and disabled tabs are skipped. If no other tab qualifies, the
// page stays. The change still passes through AlCambiarPagina, which may send the user back to
// page 0.
void frmSolicitudes::CambiaDePagina(int paso)
{
    // The next (or previous) visible page, going round.
    const int n = tabPrincipal->count();
    for (int i = 1; i < n; ++i) {
        const int pagina = (tabPrincipal->currentIndex() + paso * i + n) % n;
        if (!tabPrincipal->isTabVisible(pagina) || !tabPrincipal->isTabEnabled(pagina)) continue;
        tabPrincipal->setCurrentIndex(pagina);
        return;
    }
}

// The field that takes the focus when a page is shown, by tab index. Any other index, such as -1
// when no tab is current, gives nullptr.
QWidget* frmSolicitudes::PrimerCampo(int pagina) const
{
    switch (pagina) {
    case 0:
        return pagDatos->txtApellido1;
    case 1:
        return pagCursos->txtCurso;
    case 2:
        return pagVacantes->cboProvinciaVacantes;
    case 3:
        return pagResultas->cboProvinciaResultas;
    case 4:
        return pagDocumentos->txtDoc;
    default:
        return nullptr;
    }
}

frmSolicitudes::~frmSolicitudes()
{
    // The application-wide override cursor would outlast the window if a wait were still on.
    QuitaEspera();
}

void frmSolicitudes::CreaMenu()
{
    // Each menu action is owned by the window, named and keyed in m_menu by its index, and on
    // activation calls EjecutaMenu with that index.
    const auto accion = [this](int indice, const QString& texto, bool habilitada) {
        auto* a = new QAction(texto, this);
        a->setObjectName(QStringLiteral("mnuP_%1").arg(indice));
        a->setData(indice);
        a->setEnabled(habilitada);
        connect(a, &QAction::triggered, this, [this, indice] { EjecutaMenu(indice); });
        m_menu.insert(indice, a);
        return a;
    };
    // Print, save and load another start disabled. They are enabled once the DNI, body and group
    // are all filled in (HabilitaMenuSiHayClave, HabilitaMenuClave).
    QAction* imprimir = accion(Imprimir, QStringLiteral("&Imprimir"), false);
    QAction* guardar = accion(Guardar, QStringLiteral("&Guardar"), false);
    QAction* cargar = accion(CargarOtra, QStringLiteral("&Cargar otra solicitud"), false);
    QAction* salir = accion(Salir, QStringLiteral("&Salir"), true);
    QAction* ayuda = accion(Ayuda, QStringLiteral("&Ayuda"), true);
    QAction* contrasena = accion(CambiarContrasena, QStringLiteral("Cambiar c&ontraseña"), true);
    // Qt's standard key sequences, which depend on the platform.
    imprimir->setShortcut(QKeySequence::Print);
    guardar->setShortcut(QKeySequence::Save);
    ayuda->setShortcut(QKeySequence::HelpContents);

    // Ctrl+Tab and Ctrl+PgDn go to the next page, Ctrl+Shift+Tab and Ctrl+PgUp to the previous
    // one, from any field of the form.
    auto* siguiente = new QAction(QStringLiteral("Página siguiente"), this);
    siguiente->setObjectName(QStringLiteral("accPaginaSiguiente"));
    siguiente->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    connect(siguiente, &QAction::triggered, this, [this] { CambiaDePagina(1); });
    auto* anterior = new QAction(QStringLiteral("Página anterior"), this);
    anterior->setObjectName(QStringLiteral("accPaginaAnterior"));
    // With Shift held, Tab usually arrives as Key_Backtab, so both forms are listed.
    anterior->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
    connect(anterior, &QAction::triggered, this, [this] { CambiaDePagina(-1); });
    for (QAction* a : {siguiente, anterior}) {
        // These two actions are in no menu. Adding them to the window with the window context is
        // what makes their shortcuts work from any child widget.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    QMenu* solicitud = menuBar()->addMenu(QStringLiteral("&Solicitud"));
    solicitud->setObjectName(QStringLiteral("mnuP"));
    solicitud->addAction(guardar);
    solicitud->addAction(imprimir);
    solicitud->addSeparator();
    solicitud->addAction(cargar);
    solicitud->addSeparator();
    solicitud->addAction(salir);
    QMenu* menuAyuda = menuBar()->addMenu(QStringLiteral("A&yuda"));
    menuAyuda->addAction(ayuda);
    menuAyuda->addAction(contrasena);

    // The two actions people look for first, one click away.
    QToolBar* barra = addToolBar(QStringLiteral("Solicitud"));
    barra->setObjectName(QStringLiteral("tbrSolicitud"));
    barra->setMovable(false);
    barra->setToolButtonStyle(Qt::ToolButtonTextOnly);
    barra->addAction(guardar);
    barra->addAction(imprimir);
}

QAction* frmSolicitudes::ElementoMenu(int indice) const
{
    // An index with no action gives nullptr.
    return m_menu.value(indice);
}

// Loading --------------------------------------------------------------------------------------------

bool frmSolicitudes::LeeConfiguracion()
{
    ConfiguracionSolicitud conf;
    // On failure m_errorCarga holds the reason, and InstalaFormularioSolicitud shows it through
    // ErrorCarga().
    if (!LeeConfiguracionSolicitud(m_sesion.CarpetaPrograma(), conf, &m_errorCarga)) return false;
    m_sesion.solicitud.NumPlazasPorPag = conf.NumPlazasPorPag.toInt(); // checked when conf.xml was read: 1 to 500
    m_sesion.solicitud.ClaveTabs = conf.ClaveTabs;
    aTabs = conf.aTabs;
    QLabel* cabeceras[] = {pagDatos->lblGrid, pagCursos->lblGrid, pagVacantes->lblGrid, pagResultas->lblGrid,
                           pagDocumentos->lblGrid};
    // The configured titles and grid headings replace the built-in ones, tab by tab in addTab
    // order. Each tab's visibility also comes from the configuration.
    for (int i = 0; i < 5; ++i) {
        tabPrincipal->setTabText(i, aTabs[size_t(i)].TituloTab);
        cabeceras[i]->setText(aTabs[size_t(i)].TituloSobreGrid);
        tabPrincipal->setTabVisible(i, conf.Visible(i));
    }
    setWindowTitle(conf.Titulo(QStringLiteral(MARBEL_VERSION)));
    return true;
}

// Binds every list and grid of the pages to the session's catalog recordsets.
void frmSolicitudes::Carga()
{
    // Without a configuration nothing is bound and m_cargado stays false.
    if (!LeeConfiguracion()) return;
    Catalogo& c = m_sesion.cat;
    PaginaDatosPersonales& p = *pagDatos;

    EnlazaCombo(p.cboPrefLocalidad, c.rsLocalidades);
    // The password action is shown only to registered users; OfreceContrasena shows it once a user
    // is created.
    if (!m_sesion.usuario.UsuarioRegistrado) m_menu[CambiarContrasena]->setVisible(false);
    if (c.rsCuerpos) {
        // Bodies of group "X" are never offered.
        c.rsCuerpos->SetFilter(0);
        c.rsCuerpos->SetFilter(QStringLiteral("Grupo <> 'X'"));
    }
    EnlazaCombo(p.cboCuerpo, c.rsCuerpos);
    EnlazaCombo(p.cboGrupo, c.rsGrupos);
    // The preference lists read cursors of their own over the zones and areas: the Vacantes page
    // filters rsZonas and rsAreas, which would otherwise empty a preference already chosen.
    EnlazaCombo(p.cboPrefProvincia, c.rsZonas ? c.rsZonas->Clone() : nullptr);
    EnlazaCombo(p.cboProvincia, c.rsProvincias2);
    EnlazaCombo(pagVacantes->cboLocalidadVacantes, c.rsLocalidadesVac);
    EnlazaCombo(pagResultas->cboLocalidadResultas, c.rsLocalidadesRes);
    EnlazaCombo(pagResultas->cboProvinciaResultas, c.rsProvincias);
    EnlazaCombo(pagVacantes->cboProvinciaVacantes, c.rsProvincias);
    EnlazaCombo(pagResultas->cboConsejeriaResultas, c.rsConsejerias2);
    EnlazaCombo(pagVacantes->cboConsejeriaVacantes, c.rsConsejerias);
    EnlazaCombo(p.cboPrefArea, c.rsAreas ? c.rsAreas->Clone() : nullptr);
    // The Resultas page filters cursors of its own over the same zones and areas.
    m_sesion.tablas.rsZonasClon = c.rsZonas ? c.rsZonas->Clone() : nullptr;
    m_sesion.tablas.rsAreasClon = c.rsAreas ? c.rsAreas->Clone() : nullptr;
    // The Resultas area and zone lists read the clones, while the Vacantes ones read the catalog
    // recordsets themselves.
    EnlazaCombo(pagResultas->cboAreasResultas, m_sesion.tablas.rsAreasClon);
    EnlazaCombo(pagVacantes->cboAreasVacantes, c.rsAreas);
    EnlazaCombo(pagResultas->cboZonasResultas, m_sesion.tablas.rsZonasClon);
    EnlazaCombo(pagVacantes->cboZonasVacantes, c.rsZonas);
    EnlazaCombo(p.cboSituaciones, c.rsSituaciones);
    // The grids show the session's own application lists, the same recordsets that Registro hands
    // to saving.
    pagCursos->grdCursos->FijaTabla(c.rsSolCursos);
    pagResultas->grdResultas->FijaTabla(c.rsSolResultas);
    pagVacantes->grdVacantes->FijaTabla(c.rsSolVacantes);
    pagDocumentos->grdDocumentos->FijaTabla(c.rsSolDocumentos);
    EnlazaCombo(p.cboProvinciasReg, c.rsProvincias);
    EnlazaCombo(p.cboAreaReg, c.rsAreas2);
    EnlazaCombo(p.cboZBSReg, c.rsZonas2);
    EnlazaCombo(p.cboLocalidadesReg, c.rsLocalidadesClon);
    VuelveAAlta();
    // Read once here and passed on with every save in Guarda.
    m_sesion.solicitud.VersionWord = ObtenVersionWord();
    p.fraAcopPetConyu->setVisible(true);
    // The list pages react once their lists and grids are bound.
    const auto hayCuerpoOGrupo = [this] {
        return !pagDatos->cboCuerpo->Valor().isEmpty() || !pagDatos->cboGrupo->Valor().isEmpty();
    };
    pagCursos->Prepara(m_sesion);
    pagVacantes->Prepara(m_sesion, hayCuerpoOGrupo);
    pagResultas->Prepara(m_sesion, hayCuerpoOGrupo);
    pagDocumentos->Prepara(m_sesion);
    // Set only after every binding and page preparation has been done.
    m_cargado = true;
}

void frmSolicitudes::VuelveAAlta()
{
    // The document page is not affected by this. Each of the four list pages goes back to entering
    // a new row.
    pagCursos->FijaModo(ModoEntrada::Alta);
    pagVacantes->FijaModo(ModoEntrada::Alta);
    pagResultas->FijaModo(ModoEntrada::Alta);
    pagDocumentos->FijaModo(ModoEntrada::Alta);
}

void frmSolicitudes::Conecta()
{
    PaginaDatosPersonales& p = *pagDatos;
    // What the post pages tell the rest of the form.
    for (PaginaPlazas* pagina : {static_cast<PaginaPlazas*>(pagVacantes), static_cast<PaginaPlazas*>(pagResultas)}) {
        // The posts come from the body's lists (SeleccionaPlazasRS), so once a post is chosen on
        // either page the body and group are locked.
        connect(pagina, &PaginaPlazas::PlazasElegidas, this, [this] {
            pagDatos->cboCuerpo->setEnabled(false);
            pagDatos->cboGrupo->setEnabled(false);
        });
        // With both lists empty again, only the body list is re-enabled. The group stays as
        // AlElegirCuerpo and AlElegirGrupo left it.
        connect(pagina, &PaginaPlazas::ListasVacias, this, [this] { pagDatos->cboCuerpo->setEnabled(true); });
        // A change on either page refreshes both grids.
        connect(pagina, &PaginaPlazas::ListasCambiadas, this, [this] {
            pagVacantes->grdVacantes->Refresca();
            pagResultas->grdResultas->Refresca();
        });
        connect(pagina, &PaginaPlazas::CombosPlazas, this, &frmSolicitudes::HabilitaCombosPlazas);
    }
    connect(tabPrincipal, &QTabWidget::currentChanged, this, &frmSolicitudes::AlCambiarPagina);
    connect(p.cboCuerpo, &ListaDatos::Cambiado, this, &frmSolicitudes::AlCambiarCuerpo);
    connect(p.cboCuerpo, &ListaDatos::Elegido, this, [this] { AlElegirCuerpo(); });
    // Queued, so AlSalirCuerpo runs after the focus change has finished.
    connect(p.cboCuerpo, &ListaDatos::Abandonado, this, &frmSolicitudes::AlSalirCuerpo, Qt::QueuedConnection);
    connect(p.cboGrupo, &ListaDatos::Elegido, this, &frmSolicitudes::AlElegirGrupo);
    connect(p.cboGrupo, &ListaDatos::Cambiado, this, &frmSolicitudes::HabilitaMenuSiHayClave);
    connect(&p, &PaginaDatosPersonales::DNIRechazado, this, [this] { HabilitaMenuClave(false); });
    connect(&p, &PaginaDatosPersonales::DNIAceptado, this, [this] {
        if (CompruebaSolicitudExistente() && ClaveCompleta()) HabilitaMenuClave(true);
    });
    connect(Timer1, &QTimer::timeout, this, &frmSolicitudes::AlTimer);
}

// Body and group ---------------------------------------------------------------------------------

bool frmSolicitudes::ClaveCompleta() const
{
    // Only checks that the three values are present. Whether the body and group are real rows of
    // their lists is checked by ValidaClave.
    return !pagDatos->txtDNI->text().isEmpty() && !pagDatos->cboGrupo->Valor().isEmpty() &&
           !pagDatos->cboCuerpo->Valor().isEmpty();
}

void frmSolicitudes::HabilitaMenuClave(bool habilitar)
{
    // Only the three entries that need the key; Help, password and exit are left as they are.
    for (int i : {Imprimir, Guardar, CargarOtra})
        m_menu[i]->setEnabled(habilitar);
}

// Never disables anything: an incomplete key leaves the menu as it is.
void frmSolicitudes::HabilitaMenuSiHayClave()
{
    if (!ClaveCompleta()) return;
    m_menu[Imprimir]->setEnabled(true);
    if (!m_menu[Guardar]->isEnabled()) {
        m_menu[Guardar]->setEnabled(true);
        m_menu[CargarOtra]->setEnabled(true);
    }
}

void frmSolicitudes::AlCambiarCuerpo()
{
    // Runs first. If a saved application with this key exists, the prompt either closes the form
    // or clears the body and group.
    CompruebaSolicitudExistente();
    ListaDatos* cuerpo = pagDatos->cboCuerpo;
    // A body whose group column is "X" has no group of its own, so the group list is left for the
    // user.
    if (cuerpo->EsElemento() && cuerpo->Columna(QStringLiteral("Grupo")) != QLatin1String("X")) {
        pagDatos->cboGrupo->FijaValor(cuerpo->Columna(QStringLiteral("Grupo")));
        pagDatos->lblCat->setText(cuerpo->Columna(QStringLiteral("DescCuerpo")));
    }
    HabilitaMenuSiHayClave();
}

void frmSolicitudes::AlElegirCuerpo(bool pasaAlSiguiente)
{
    PaginaDatosPersonales& p = *pagDatos;
    ListaDatos* cuerpo = p.cboCuerpo;
    // Recorded first, so AlSalirCuerpo does not run the same choice again.
    m_cuerpoElegido = cuerpo->Valor();
    if (cuerpo->EsElemento()) {
        // A body code starting with 'X' has its group chosen by hand. The group is cleared and
        // unlocked, and the post lists wait for AlElegirGrupo.
        if (!cuerpo->Valor().startsWith(QLatin1Char('X'))) {
            // The group follows from the body.
            p.cboGrupo->FijaValor(cuerpo->Columna(QStringLiteral("Grupo")));
            p.cboGrupo->setEnabled(false);
            HabilitaMenuSiHayClave();
            // An existing application was found: the prompt has cleared the key or is closing the
            // form, so no posts are loaded.
            if (CompruebaSolicitudExistente()) return;
            SeleccionaPlazasRS();
            HabilitaCombosPlazas(true);
            p.lblCat->setText(cuerpo->Columna(QStringLiteral("DescCuerpo")));
        } else {
            p.cboGrupo->FijaTexto(QString());
            p.cboGrupo->setEnabled(true);
            p.lblCat->setText(cuerpo->Columna(QStringLiteral("DescCuerpo")));
        }
    } else {
        // A body that is not an element of its list drops both post recordsets and disables the
        // post lists.
        m_sesion.tablas.rsPuestosVacantes.reset();
        m_sesion.tablas.rsPuestosResultas.reset();
        HabilitaCombosPlazas(false);
    }
    // AlSalirCuerpo passes false because the focus has already moved on.
    if (pasaAlSiguiente) PulsaTab(cuerpo);
}

void frmSolicitudes::AlSalirCuerpo()
{
    // A body found by typing and left with Tab counts as picked: without it the post lists of the
    // Vacantes and Resultas pages would stay empty. The focus has moved on already.
    ListaDatos* cuerpo = pagDatos->cboCuerpo;
    // Only for a body list that is still enabled (not locked by a save or by chosen posts), that
    // holds a real element, and that differs from the last body chosen.
    if (cuerpo->isEnabled() && cuerpo->EsElemento() && cuerpo->Valor() != m_cuerpoElegido) AlElegirCuerpo(false);
}

void frmSolicitudes::AlElegirGrupo()
{
    ListaDatos* grupo = pagDatos->cboGrupo;
    HabilitaMenuSiHayClave();
    // Stops when an existing application was found, because the key has just been cleared or the
    // form is closing.
    if (CompruebaSolicitudExistente()) return;
    if (!grupo->EsElemento()) {
        m_sesion.Mensajes().Aviso(QStringLiteral("El grupo seleccionado no es válido"), QStringLiteral("Grupo Erróneo"));
        m_sesion.tablas.rsPuestosVacantes.reset();
        m_sesion.tablas.rsPuestosResultas.reset();
        grupo->setFocus();
        HabilitaCombosPlazas(false);
        return;
    }
    // A body whose group is chosen by hand gets its post lists once the group is known.
    if (pagDatos->cboCuerpo->EsElemento()) {
        SeleccionaPlazasRS();
        HabilitaCombosPlazas(true);
    }
}

// Loads the post lists of the chosen body and group into the session and binds the two post lists
// to them.
void frmSolicitudes::SeleccionaPlazasRS()
{
    ListaDatos* grupo = pagDatos->cboGrupo;
    // Nothing happens until the group is a real element with a value.
    if (!grupo->EsElemento() || grupo->Valor().isEmpty()) return;
    const int16_t i = BuscaPlazasEnCuerpo(m_sesion.cat.aPlazasCuerpo, pagDatos->cboCuerpo->Valor(), true);
    // No entry for the body: only a message is shown, and the session's post recordsets and lists
    // stay as they were.
    if (i < 0) {
        m_sesion.Mensajes().Aviso(
            QStringLiteral("Error en la carga de datos. Debe cerrar el programa y volver a arrancarlo. Guarde la "
                           "información si desea conservar los cambios."),
            QStringLiteral("Cuerpo no válido"));
        return;
    }
    const PlazasCuerpo& entrada = m_sesion.cat.aPlazasCuerpo[size_t(i)];
    m_sesion.tablas.rsPuestosVacantes = entrada.rsVacantes;
    if (m_sesion.tablas.rsPuestosVacantes) {
        // Sorted by code, which is the field that CodigosDesconocidos searches and that the label
        // counts.
        m_sesion.tablas.rsPuestosVacantes->SetSort(QStringLiteral("CodConvocatoria"));
        pagVacantes->lblPlazas->setText(QStringLiteral("Códigos Localizados: ") +
                                        QString::number(m_sesion.tablas.rsPuestosVacantes->RecordCount()));
    }
    EnlazaCombo(pagVacantes->cboPuestoVacante, m_sesion.tablas.rsPuestosVacantes);
    m_sesion.tablas.rsPuestosResultas = entrada.rsResultas;
    EnlazaCombo(pagResultas->cboPuestoResultas, m_sesion.tablas.rsPuestosResultas);
}

void frmSolicitudes::HabilitaCombosPlazas(bool habilitar)
{
    // Only the consejería, province and locality lists of both pages. For the Vacantes page,
    // AjustaCombosVacantes then sets the zone and area lists from the province.
    for (ListaDatos* l : {pagResultas->cboConsejeriaResultas, pagVacantes->cboConsejeriaVacantes,
                          pagResultas->cboProvinciaResultas, pagVacantes->cboProvinciaVacantes,
                          pagResultas->cboLocalidadResultas, pagVacantes->cboLocalidadVacantes})
        l->setEnabled(habilitar);
    pagVacantes->AjustaCombosVacantes();
}

QString frmSolicitudes::NombreFichero() const
{
    return NombreFicheroSolicitud(pagDatos->txtDNI->text(), pagDatos->cboCuerpo->Valor(), pagDatos->cboGrupo->Valor());
}

// Returns true only when a saved application with this key exists and the user has been asked
// about it. Returns false when the key is incomplete or no such file exists.
bool frmSolicitudes::CompruebaSolicitudExistente()
{
    if (!ClaveCompleta()) return false;
    const QString fichero = NombreFichero();
    // The NIF in any letter case: saving would write over that one.
    if (fichero.isEmpty() ||
        !QFile::exists(m_sesion.rutas.RutaTemp + SolicitudGuardadaConNombre(m_sesion.rutas.RutaTemp, fichero)))
        return false;
    const Respuesta r = m_sesion.Mensajes().Muestra(
        QStringLiteral("Ya existe una solicitud con estos datos, si continúa puede sobreescribir los datos "
                       "anteriormente guardados. ¿Qué desea hacer? Sí para cerrar la aplicación. No para teclear "
                       "otro cuerpo y grupo"),
        QStringLiteral("Solicitud Existente"), Icono::Critico, Botones::SiNo);
    if (r == Respuesta::Si) {
        // Makes closeEvent close without asking to save.
        SalirSinGuardar = true;
        close();
    } else {
        // Clearing the key is what keeps the new data from being saved over the existing file.
        pagDatos->cboGrupo->FijaValor(QString());
        pagDatos->cboCuerpo->FijaValor(QString());
    }
    return true;
}

// Checks ----------------------------------------------------------------------------------------------

bool frmSolicitudes::ValidaClave()
{
    // CompruebaClave returns an empty message when the key is valid. The spouse's DNI counts only
    // when the petition with the spouse is marked yes.
    PaginaDatosPersonales& p = *pagDatos;
    const QString mensaje = CompruebaClave({p.txtDNI->text(), p.cboCuerpo->EsElemento(), p.cboGrupo->EsElemento(),
                                            p.optPetConyugeSi->isChecked(), p.txtDNIConyuge->text()});
    if (mensaje.isEmpty()) return true;
    m_sesion.Mensajes().Aviso(mensaje, QStringLiteral("Datos no válidos"));
    return false;
}

bool frmSolicitudes::ValidaDatos()
{
    PaginaDatosPersonales& p = *pagDatos;
    // A missing list counts as zero rows.
    const auto filas = [](const RecordsetPtr& t) { return t ? t->RecordCount() : 0; };
    const QString mensaje =
        CompruebaDatos({p.txtNombre->text(), p.txtApellido1->text(), p.txtFecNacimiento->text(),
                        filas(m_sesion.cat.rsSolVacantes), filas(m_sesion.cat.rsSolResultas)});
    if (mensaje.isEmpty()) return true;
    m_sesion.Mensajes().Aviso(mensaje, QStringLiteral("Validación"));
    return false;
}

// Saving ------------------------------------------------------------------------------------------

RegistroSolicitud frmSolicitudes::Registro() const
{
    // The personal data plus the four list recordsets of the session. Saving, the barcode and
    // recovery all start from this record.
    RegistroSolicitud r = pagDatos->Registro();
    r.rsSolVacantes = m_sesion.cat.rsSolVacantes;
    r.rsSolResultas = m_sesion.cat.rsSolResultas;
    r.rsSolCursos = m_sesion.cat.rsSolCursos;
    r.rsSolDocumentos = m_sesion.cat.rsSolDocumentos;
    return r;
}

void frmSolicitudes::OfreceContrasena()
{
    const QString dni = pagDatos->txtDNI->text();
    // Only a DNI that has no user yet is offered a password.
    if (ExisteUsuario(m_sesion, dni)) return;
    frmCreaPwd pwd(m_sesion, this);
    pwd.strDNI = dni;
    m_muestra(pwd);
    // The action is shown and the user marked as registered whatever the dialog returns.
    m_menu[CambiarContrasena]->setVisible(true);
    m_sesion.usuario.UsuarioRegistrado = true;
}

bool frmSolicitudes::Guarda(bool imprimir, bool borrador)
{
    ParametrosGuardado par;
    par.fichero = NombreFichero();
    par.ruta = m_sesion.rutas.RutaTemp;
    par.rutaFicheros = m_sesion.rutas.RutaFicheros;
    par.claveTabs = m_sesion.solicitud.ClaveTabs;
    par.numPlazasPorPag = QString::number(m_sesion.solicitud.NumPlazasPorPag);
    par.versionWord = QString::number(m_sesion.solicitud.VersionWord);
    par.cadenaCodBarras = m_sesion.solicitud.CadenaCodBarras;
    par.imprimir = imprimir;
    par.borrador = borrador;
    // Installed, each person's applications are readable by that person alone.
    par.modoFicheros = m_sesion.Carpetas().instalada ? 0600 : 0666;

    ResultadoGuardado r;
    {
        // Scoped, so the progress window is closed and destroyed before any message appears.
        frmProgresoGeneral progreso(this);
        progreso.show();
        progreso.FijaAccion(GuardandoDatos);
        r = m_guardado.Guarda(Registro(), par, progreso);
        progreso.close();
    }
    // Printed to a PDF file, the message names it on its last line: the person may open it at once,
    // and there are no sheets to wait for.
    const QString ultimaLinea = r.error.section(QLatin1Char('\n'), -1).trimmed();
    const bool aPdf = r.impreso && ultimaLinea.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) &&
                      QFileInfo::exists(ultimaLinea);
    if (aPdf) {
        if (m_sesion.Mensajes().Muestra(r.error + QStringLiteral("\n\n¿Desea abrirlo ahora?"),
                                        QStringLiteral("Impresión"), Icono::Informacion,
                                        Botones::SiNo) == Respuesta::Si &&
            !AbreDocumento(QUrl::fromLocalFile(ultimaLinea)))
            m_sesion.Mensajes().Muestra(
                QStringLiteral("No hay ningún programa instalado que pueda abrir el fichero PDF:\n%1").arg(ultimaLinea),
                QStringLiteral("Impresión"), Icono::Exclamacion);
    } else if (!r.error.isEmpty()) {
        m_sesion.Mensajes().Muestra(r.error);
    }
    // After a printout the key entries stay disabled until Timer1 fires AlTimer, which closes the
    // print job and enables them again.
    if (r.impreso) {
        if (!aPdf)
            m_sesion.Mensajes().Muestra(
                QStringLiteral("IMPORTANTE: Espere unos momentos, se está imprimiendo la solicitud. Cuando estén "
                               "todas las hojas impresas, pulse el botón Aceptar."),
                QStringLiteral("Impresión"), Icono::Informacion);
        Timer1->start();
        HabilitaMenuClave(false);
    }
    // Said where it stays in sight: what was saved, and when.
    if (r.guardado)
        statusBar()->showMessage(QStringLiteral("Solicitud guardada en %1 a las %2")
                                     .arg(QDir::toNativeSeparators(m_sesion.rutas.RutaTemp + par.fichero),
                                          Reloj::Ahora().time().toString(QStringLiteral("HH:mm:ss"))));
    // Only the save's result; whether it printed does not count.
    return r.guardado;
}

// Checks the key, makes sure saving is possible, offers a password, locks the key, then saves (and
// prints if asked).
void frmSolicitudes::GuardarSolicitud(bool imprimir, bool borrador)
{
    if (!ValidaClave()) return;
    if (!m_guardado.Disponible()) {
        // Better said plainly than a password asked for and the key locked for a save that cannot be.
        m_sesion.Mensajes().Muestra(GuardadoNoDisponible::Motivo, QStringLiteral("Guardar"), Icono::Exclamacion);
        return;
    }
    OfreceContrasena();
    // Once saved, the application's key cannot change on this form.
    pagDatos->cboCuerpo->setEnabled(false);
    pagDatos->cboGrupo->setEnabled(false);
    pagDatos->txtDNI->setEnabled(false);
    Guarda(imprimir, borrador);
}

namespace {

// The codes of `elegidas` that `puestos` (the body's post list) lacks, each once, in list order.
QStringList CodigosDesconocidos(const RecordsetPtr& elegidas, const RecordsetPtr& puestos)
{
    // Empty when either list is missing, not open, or the body has no posts.
    QStringList faltan;
    if (!elegidas || elegidas->State() != Recordset::adStateOpen || !puestos ||
        puestos->State() != Recordset::adStateOpen || puestos->RecordCount() == 0)
        return faltan;
    // The search runs on a clone with a cursor of its own, so the cursor of the post list, which a
    // list control reads, is not moved.
    const RecordsetPtr busca = puestos->Clone();
    const int enPuestos = busca->FieldIndex(QStringLiteral("CodConvocatoria"));
    const int enElegidas = elegidas->FieldIndex(QStringLiteral("CodConvocatoria"));
    if (enPuestos < 0 || enElegidas < 0) return faltan;
    for (int p = 0; p < elegidas->RecordCount(); ++p) {
        const QString codigo = elegidas->TextAt(p, enElegidas);
        // A code chosen twice is reported once.
        if (faltan.contains(codigo)) continue;
        // Each search starts from the first row; Eof afterwards means the code was not found. For
        // example, chosen codes A, B, B with posts A and C give the list "B".
        busca->MoveFirst();
        busca->FindEqual(enPuestos, codigo);
        if (busca->Eof()) faltan << codigo;
    }
    return faltan;
}

} // namespace

void frmSolicitudes::VuelveASeleccion(bool conNueva)
{
    // The list is read again: it may now hold the application saved in this form.
    CuentaSolicitudes(m_sesion, m_sesion.usuario.DNIUsuario);
    auto* seleccion = new frmSeleccion(m_sesion, m_muestra);
    seleccion->setAttribute(Qt::WA_DeleteOnClose);
    if (!conNueva)
        if (auto* nueva = seleccion->findChild<QPushButton*>(QStringLiteral("cmdNueva"))) nueva->hide();
    seleccion->show();
    // Closing here skips the question to save; closeEvent resets the flag.
    NoPreguntarAlCerrar = true;
    close();
}

bool frmSolicitudes::RecuperaSolicitud(const QString& fichero)
{
    using Estado = ResultadoRecuperacion::Estado;
    // Starts from the form's own record, so recovery fills the session's list recordsets and this
    // record.
    RegistroSolicitud registro = Registro();
    ResultadoRecuperacion r;
    {
        frmProgresoGeneral progreso(this);
        progreso.show();
        progreso.FijaAccion(QStringLiteral("Recuperando información de la solicitud ..."));
        r = m_guardado.Recupera(fichero, m_sesion.rutas.RutaTemp, registro, progreso);
        progreso.close();
    }
    ServicioMensajes& mensajes = m_sesion.Mensajes();
    switch (r.estado) {
    case Estado::NoAbierta:
        // A file that could not be opened ends the recovery, with a message only if there is an
        // error text.
        if (!r.error.isEmpty()) mensajes.Muestra(r.error, ServicioMensajes::TituloPrograma, Icono::Exclamacion);
        return false;
    case Estado::ListasDanadas: {
        // Saving now would replace the damaged file with empty lists: it is moved aside first.
        if (mensajes.Muestra(r.error + QStringLiteral("\n\n¿Desea abrir la solicitud sin sus plazas, cursos ni "
                                                      "documentos? El fichero dañado se guardará aparte, con otro "
                                                      "nombre, para que no se pierda."),
                             ServicioMensajes::TituloPrograma, Icono::Exclamacion, Botones::SiNo) != Respuesta::Si) {
            // Each path that refuses or fails releases what GuardadoSolicitud holds before
            // returning false.
            m_guardado.Libera();
            return false;
        }
        QString error;
        const QString apartado = m_guardado.ApartaListas(fichero, m_sesion.rutas.RutaTemp, &error);
        if (apartado.isEmpty()) {
            mensajes.Muestra(error, ServicioMensajes::TituloPrograma, Icono::Critico);
            m_guardado.Libera();
            return false;
        }
        // Put first among the warnings, so the user sees where the damaged file went.
        r.avisos.prepend(QStringLiteral("El fichero de listas dañado se ha guardado aparte como %1").arg(apartado));
        break;
    }
    // Opened only if the user accepts the warning in the message.
    case Estado::ParMezclado:
        if (mensajes.Muestra(r.error + QStringLiteral("\n\n¿Desea abrirla de todos modos? Revise sus plazas, cursos "
                                                      "y documentos antes de guardarla."),
                             ServicioMensajes::TituloPrograma, Icono::Exclamacion, Botones::SiNo) != Respuesta::Si) {
            m_guardado.Libera();
            return false;
        }
        break;
    case Estado::Recuperada:
        break;
    }
    pagDatos->Aplica(registro);
    // The body's description, as the document names it.
    if (const CampoSolicitud* cuerpo = registro.Control(QStringLiteral("cboCuerpo")))
        pagDatos->lblCat->setText(cuerpo->texto);
    // Makes the rest of the form match the data just loaded.
    AjustaFormularioCargado(*this);
    for (GrillaDatos* g : {pagCursos->grdCursos, pagVacantes->grdVacantes, pagResultas->grdResultas,
                           pagDocumentos->grdDocumentos})
        g->Refresca();
    // A recovered application has a complete key, so print, save and load are offered.
    HabilitaMenuClave(true);
    // Posts the catalog no longer has stay chosen, for the applicant to see and remove.
    const std::pair<const char*, QStringList> desconocidas[] = {
        {"Vacantes", CodigosDesconocidos(m_sesion.cat.rsSolVacantes, m_sesion.tablas.rsPuestosVacantes)},
        {"Resultas", CodigosDesconocidos(m_sesion.cat.rsSolResultas, m_sesion.tablas.rsPuestosResultas)}};
    for (const auto& [lista, codigos] : desconocidas)
        if (!codigos.isEmpty())
            r.avisos << QStringLiteral("En %1 hay %2 que no %3 en el catálogo de este cuerpo: %4. Elimínela%5 "
                                       "antes de imprimir.")
                            .arg(QLatin1String(lista),
                                 codigos.size() == 1 ? QStringLiteral("una plaza") : QStringLiteral("plazas"),
                                 codigos.size() == 1 ? QStringLiteral("está") : QStringLiteral("están"),
                                 codigos.join(QStringLiteral(", ")),
                                 codigos.size() == 1 ? QString() : QStringLiteral("s"));
    // All warnings together in one message, as bullet points.
    if (!r.avisos.isEmpty())
        mensajes.Muestra(QStringLiteral("La solicitud se ha abierto, pero:\n\n• ") +
                             r.avisos.join(QStringLiteral("\n• ")),
                         ServicioMensajes::TituloPrograma, Icono::Exclamacion);
    return true;
}

// Menu -------------------------------------------------------------------------------------------------

void frmSolicitudes::EjecutaMenu(int indice)
{
    // Pending events run first, among them a queued AlSalirCuerpo, so a body just typed is taken
    // before the action.
    QCoreApplication::processEvents();
    pagCursos->FijaModo(ModoEntrada::Alta);
    pagResultas->FijaModo(ModoEntrada::Alta);
    // The list pages go back to adding new rows whatever the action.
    pagVacantes->FijaModo(ModoEntrada::Alta);
    // The entry areas start afresh; the document page keeps what is being typed there.
    try {
        pagResultas->LimpiaResulta();
        pagVacantes->LimpiaVacante();
        pagCursos->LimpiaCurso();
    } catch (const Fallo&) {
        // The chosen action runs all the same.
    }
    // The document grid keeps its selection, as its entry area is kept.
    for (GrillaDatos* g : {pagCursos->grdCursos, pagResultas->grdResultas, pagVacantes->grdVacantes})
        g->LimpiaSeleccion();

    ServicioMensajes& mensajes = m_sesion.Mensajes();
    switch (indice) {
    case Imprimir:
        if (ValidaDatos()) {
            // The barcode string is recomputed from the record only for a complete printout. A
            // draft keeps the string left by the last one.
            m_sesion.solicitud.CadenaCodBarras = CadenaCodBarrasDe(ComponeCodBarras(Registro()));
            GuardarSolicitud(true, false);
        } else if (mensajes.Muestra(QStringLiteral("Faltan datos por rellenar. ¿Desea imprimir una copia borrador de "
                                                   "la solicitud?"),
                                    QStringLiteral("Copia Borrador"), Icono::Pregunta,
                                    Botones::SiNo) == Respuesta::Si) {
            GuardarSolicitud(true, true);
        }
        break;
    case Guardar:
        GuardarSolicitud(false, false);
        break;
    case CargarOtra: {
        // Yes saves and stays on the form; No returns to the selection without the option of a new
        // application; Cancel does nothing.
        const Respuesta r = mensajes.Muestra(QStringLiteral("¿Guardar la solicitud actual?"), QStringLiteral("GUARDAR"),
                                             Icono::Ninguno, Botones::SiNoCancelar);
        if (r == Respuesta::Si) {
            GuardarSolicitud(false, false);
        } else if (r == Respuesta::No) {
            VuelveASeleccion(false);
        }
        break;
    }
    case Salir:
        // Goes through closeEvent, which may ask to save.
        close();
        break;
    case Ayuda: {
        // The manual is looked for in the program's folder.
        const QString manual = m_sesion.CarpetaPrograma() + QStringLiteral("/Manual de Usuario.doc");
        if (!QFile::exists(manual)) {
            mensajes.Muestra(QStringLiteral("No se encuentra el manual de usuario:\n%1").arg(QDir::toNativeSeparators(manual)),
                             QStringLiteral("Ayuda"), Icono::Exclamacion);
        } else {
            // A word processor may take a long while to show the manual: the person sees that it
            // is coming.
            statusBar()->showMessage(QStringLiteral("Abriendo el manual de usuario; el procesador de textos puede "
                                                    "tardar un poco en mostrarlo ..."));
            // The busy cursor lasts until another window becomes active (changeEvent) or 45
            // seconds pass.
            MuestraEspera();
            if (!AbreDocumento(QUrl::fromLocalFile(manual))) {
                // The open failed: the wait and the status text are removed before the message.
                QuitaEspera();
                statusBar()->clearMessage();
                mensajes.Muestra(
                    QStringLiteral("No hay ningún programa instalado que pueda abrir el manual de usuario:\n%1")
                        .arg(QDir::toNativeSeparators(manual)),
                    QStringLiteral("Ayuda"), Icono::Exclamacion);
            }
        }
        break;
    }
    case CambiarContrasena: {
        frmCreaPwd pwd(m_sesion, this);
        pwd.strDNI = pagDatos->txtDNI->text();
        // Shown whether the user is registered or not; OfreceContrasena sets the user's DNI the
        // same way.
        m_muestra(pwd);
        break;
    }
    default:
        break;
    }
}

// Pages, activation, timer, closing -----------------------------------------------------------------

void frmSolicitudes::AlCambiarPagina(int indice)
{
    // setCurrentIndex(0) below emits currentChanged again; the flag makes that nested call return
    // at once.
    if (m_enCambioPagina) return;
    // Pages past the personal data need the complete key. For example, a DNI and body with no
    // group go back to page 0 with a warning.
    if (indice >= 1 && !ClaveCompleta()) {
        m_enCambioPagina = true;
        tabPrincipal->setCurrentIndex(0);
        m_enCambioPagina = false;
        m_sesion.Mensajes().Aviso(QStringLiteral("Compruebe que ha rellenado los datos del formulario"),
                                  QStringLiteral("Datos incompletos"));
        return;
    }
    // Reached for page 0 whatever the key, and for every other page only with the key complete.
    HabilitaMenuClave(true);
    // The keys go on in the page just shown: its first field takes the focus.
    if (QWidget* campo = PrimerCampo(indice); campo && campo->isEnabled()) campo->setFocus(Qt::TabFocusReason);
}

void frmSolicitudes::changeEvent(QEvent* e)
{
    // The base class handles the event first.
    QMainWindow::changeEvent(e);
    // Another window (the manual's) has come up: nothing more to wait for.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow()) QuitaEspera();
    // Once the form is loaded, coming back to it makes the post lists match the body and group as
    // they now stand.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && m_cargado)
        HabilitaCombosPlazas(!pagDatos->cboCuerpo->Valor().isEmpty() && !pagDatos->cboGrupo->Valor().isEmpty());
}

void frmSolicitudes::AlTimer()
{
    // Closes the print job opened by Guarda if it is still open, ten seconds after the printout.
    if (m_guardado.HayImpresionAbierta()) m_guardado.CierraImpresion();
    // Stopped in any case: a running timer with nothing to close would keep the form from closing.
    Timer1->stop();
    // The key entries disabled by the printout come back.
    HabilitaMenuClave(true);
}

void frmSolicitudes::closeEvent(QCloseEvent* e)
{
    // A printed document still open: the form waits for the timer.
    if (Timer1->isActive()) {
        e->ignore();
        return;
    }
    // A form that never loaded, or that is going back to the selection, closes without the
    // question. Its recordsets are not closed here.
    if (!m_cargado || NoPreguntarAlCerrar) {
        NoPreguntarAlCerrar = false;
        m_guardado.Libera();
        e->accept();
        return;
    }
    // Set when an existing application was found: the recordsets are closed and nothing is saved.
    if (SalirSinGuardar) {
        m_sesion.CierraRecordsets();
        m_guardado.Libera();
        e->accept();
        return;
    }
    const Respuesta r = m_sesion.Mensajes().Muestra(
        QStringLiteral("La aplicación se cerrará, ¿desea guardar los cambios?"), QStringLiteral("Solicitud"),
        Icono::Exclamacion, Botones::SiNoCancelar);
    // Stays false for Cancel, for an invalid key and when saving is unavailable, so in those cases
    // the form stays open.
    bool cierra = false;
    if (r == Respuesta::Si) {
        if (ValidaClave()) {
            if (!m_guardado.Disponible()) {
                m_sesion.Mensajes().Muestra(GuardadoNoDisponible::Motivo, QStringLiteral("Guardar"),
                                            Icono::Exclamacion);
            } else {
                OfreceContrasena();
                // A save that failed keeps the form open: closing now would lose the application.
                cierra = Guarda(false, false);
            }
        }
    } else if (r == Respuesta::No) {
        cierra = true;
    }
    if (cierra) {
        m_sesion.CierraRecordsets();
        m_guardado.Libera();
        e->accept();
    } else {
        e->ignore();
    }
    // Reset on every path that reaches the question, whether the close is accepted or not.
    NoPreguntarAlCerrar = false;
}

// Opening ------------------------------------------------------------------------------------------

void InstalaFormularioSolicitud(Sesion& sesion, GuardadoSolicitud& guardado, MuestraModal muestra)
{
    // The routine the session runs to open an application. `guardado` is captured by reference and
    // must outlive the session's use of it; `muestra` is copied in.
    sesion.AbreSolicitud = [&guardado, muestra](Sesion& s) {
        auto* formulario = new frmSolicitudes(s, guardado, muestra);
        formulario->setAttribute(Qt::WA_DeleteOnClose);
        // A failed load is reported with the reason from LeeConfiguracion. The form is deleted and
        // the session's recordsets are closed.
        if (!formulario->Cargado()) {
            // Without its settings the form cannot be built: say which file and what is missing, and stop.
            s.Mensajes().Muestra(formulario->ErrorCarga(), ServicioMensajes::TituloPrograma, Icono::Critico);
            delete formulario;
            s.CierraRecordsets();
            return;
        }
        // The whole screen: the personal page holds many fields.
        if (QScreen* pantalla = formulario->screen()) formulario->setGeometry(pantalla->availableGeometry());
        formulario->showMaximized();
        // The DNI is the signed-in user's own and cannot be edited.
        formulario->pagDatos->txtDNI->setText(s.usuario.DNIUsuario);
        formulario->pagDatos->txtDNI->setEnabled(false);
        // An empty file name opens a blank application; a recovery that fails or is refused
        // returns to the selection.
        if (!s.solicitud.FicheroSolicitud.isEmpty() && !formulario->RecuperaSolicitud(s.solicitud.FicheroSolicitud)) {
            // An empty form in its place would invite saving over it: back to the choice of application.
            formulario->VuelveASeleccion();
        }
    };
}

} // namespace marbel
