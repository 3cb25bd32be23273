#pragma once
#include <QMainWindow>
#include <QUrl>
#include <array>
#include <functional>

#include "ConfiguracionSolicitud.h"
#include "Principal.h"
#include "RegistroSolicitud.h"

class QAction;
class QTabWidget;
class QTimer;

namespace marbel {

class GuardadoSolicitud;
class PaginaCursos;
class PaginaDatosPersonales;
class PaginaDocumentos;
class PaginaResultas;
class PaginaVacantes;
class Sesion;

// The application form: five pages (personal data, courses, Vacantes, Resultas, documents) in
// tabPrincipal, shaped by conf.xml; the menu mnuP (print, save, load another application, quit,
// help, change password); the checks before saving and printing; and the closing flow. Saving and
// printing go through `guardado`; the form only hands it a record of its controls and tables.
class frmSolicitudes : public QMainWindow
{
    Q_OBJECT
public:
    // Menu items, by their index.
    enum Menu
    {
        Imprimir = 1000,
        Guardar = 2000,
        CargarOtra = 2500,
        Salir = 3000,
        Ayuda = 4000,
        CambiarContrasena = 5000,
    };

    frmSolicitudes(Sesion& sesion, GuardadoSolicitud& guardado, MuestraModal muestra = MuestraModalEstandar,
                   QWidget* parent = nullptr);
    ~frmSolicitudes() override;

    // False when the form could not be built (conf.xml missing or incomplete); ErrorCarga says why.
    bool Cargado() const { return m_cargado; }
    const QString& ErrorCarga() const { return m_errorCarga; }

    // How "Ayuda" opens the manual; by default the desktop's application for the file.
    std::function<bool(const QUrl&)> AbreDocumento;

    bool CompruebaSolicitudExistente();
    void HabilitaCombosPlazas(bool habilitar);
    bool ValidaClave();
    bool ValidaDatos();
    void GuardarSolicitud(bool imprimir, bool borrador);
    void SeleccionaPlazasRS();
    // Reloads the saved application `fichero` of RutaTemp into the form.
    bool RecuperaSolicitud(const QString& fichero);
    // Closes this form and shows the choice of saved applications (without "Nueva" when
    // `conNueva` is false, as "Cargar otra solicitud" does).
    void VuelveASeleccion(bool conNueva = true);
    // Runs a menu item as if chosen.
    void EjecutaMenu(int indice);
    QAction* ElementoMenu(int indice) const;
    // Whether the busy pointer is up while the manual opens.
    bool Esperando() const;
    // The application's document file name from the DNI, body and group on the form.
    QString NombreFichero() const;
    // The application as it stands: the personal page's controls and the four lists.
    RegistroSolicitud Registro() const;

    QTabWidget* tabPrincipal;
    PaginaDatosPersonales* pagDatos;
    PaginaCursos* pagCursos;
    PaginaVacantes* pagVacantes;
    PaginaResultas* pagResultas;
    PaginaDocumentos* pagDocumentos;
    QTimer* Timer1;

    std::array<ConfTab, 5> aTabs;
    bool SalirSinGuardar = false;
    bool NoPreguntarAlCerrar = false;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    bool LeeConfiguracion();
    void Carga();
    void CreaMenu();
    void Conecta();
    // Every list page back to adding rows.
    void VuelveAAlta();
    void AlCambiarPagina(int indice);
    void AlCambiarCuerpo();
    void AlElegirCuerpo(bool pasaAlSiguiente = true);
    void AlSalirCuerpo();
    void AlElegirGrupo();
    void HabilitaMenuSiHayClave();
    void HabilitaMenuClave(bool habilitar);
    void AlTimer();
    // Offers a password to a user who has none; the save goes on whatever the answer.
    void OfreceContrasena();
    // The save itself, after the checks: the progress form, the save procedure, its outcome.
    bool Guarda(bool imprimir, bool borrador);
    bool ClaveCompleta() const;
    // Mnemonics on tabs and labels, and accessible names for every control.
    void PonAtajos();
    // Goes `paso` visible pages on (1) or back (-1).
    void CambiaDePagina(int paso);
    QWidget* PrimerCampo(int pagina) const;
    // The busy pointer while the manual is being opened.
    void MuestraEspera();
    void QuitaEspera();

    Sesion& m_sesion;
    GuardadoSolicitud& m_guardado;
    MuestraModal m_muestra;
    bool m_cargado = false;
    QString m_errorCarga;
    bool m_enCambioPagina = false;
    bool m_esperando = false;
    QString m_cuerpoElegido; // the body whose pick was last handled
    QMap<int, QAction*> m_menu;
};

// Installs the application form into the session: AbreSolicitud then opens it, saving and
// printing through `guardado` (which must outlive the session's forms).
void InstalaFormularioSolicitud(Sesion& sesion, GuardadoSolicitud& guardado,
                                MuestraModal muestra = MuestraModalEstandar);

} // namespace marbel
