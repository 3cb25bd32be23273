#pragma once
#include <QWidget>

#include "RegistroSolicitud.h"
#include "ReglasDatosPersonales.h"

class QButtonGroup;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace marbel {

class ListaDatos;
class ServicioMensajes;

// Page 0 of the application form: personal, professional and administrative data and the
// conditions of the application. Holds the controls under their own object names, each data
// control with its field key, and the rules by which choosing one option shows, hides or empties
// others, the date and DNI checks, and the destination and preference cascades. Choosing the body
// and the group concerns the whole form and is handled there.
class PaginaDatosPersonales : public QWidget
{
    Q_OBJECT
public:
    explicit PaginaDatosPersonales(ServicioMensajes& mensajes, QWidget* parent = nullptr);

    // The data controls in the form's control order, read into a record / written back from one.
    // Writing runs the same show/hide rules as choosing the options by hand.
    RegistroSolicitud Registro() const;
    void Aplica(const RegistroSolicitud& registro);

    // The date check of a date field being left; false (after its message) when the date is refused.
    bool CompruebaFecha(QLineEdit* campo);

    // Lays the frames out in three columns where `ancho` (the room the page has) holds them, in
    // two, or in one on very narrow screens.
    void AjustaAlAncho(int ancho);
    int Columnas() const { return m_columnas; }

    QLabel* lblGrid;

    // fraPersonales
    QGroupBox* fraPersonales;
    QLineEdit *txtApellido1, *txtApellido2, *txtNombre, *txtDNI, *txtFecNacimiento, *txtTelefono;
    QLineEdit *txtDomicilio, *txtLocalidad, *txtCP;
    ListaDatos* cboProvincia;
    QGroupBox* fraDiscapacidad;
    QRadioButton *optDiscNo, *optDiscSi;
    QLabel *lblTipoDis, *lblAdap;
    QLineEdit *txtTipoDisc, *txtAdaptaciones;

    // fraProfesionales
    QGroupBox* fraProfesionales;
    ListaDatos *cboCuerpo, *cboGrupo;
    QLabel* lblCat;
    QLineEdit *txtNRP, *txtFechaIngreso;
    QGroupBox* fraSitAdmva;
    QRadioButton *optActivo, *optOtras;
    ListaDatos* cboSituaciones;
    QLineEdit *txtSitAdm, *txtFechaSit;
    QLabel* lblFechaSit;

    // The current post
    QGroupBox* fraDestino;
    QRadioButton *OptSi, *OptNo;
    QGroupBox* fraDefTemp;
    QRadioButton *optDefinitivo, *optTemporal;
    QLineEdit* txtFecPosesion;
    QLabel* lblPosesion;
    QGroupBox* Frame7;
    QRadioButton *optSSRedsa, *optSSOtros;
    QLineEdit* txtSS;
    QGroupBox* Frame3;
    QLineEdit *txtDemarDest, *txtLocaDest, *txtPuesto, *txtLocalidadPuesto, *txtProvinciaPuesto;
    ListaDatos *cboProvinciasReg, *cboAreaReg, *cboZBSReg, *cboLocalidadesReg;

    // Frame1, the conditions of the application
    QGroupBox* Frame1;
    QGroupBox* fraForzVol;
    QRadioButton *optVoluntario, *optForzoso;
    QGroupBox* fraAcopPetConyu;
    QRadioButton *optPetConyugeSi, *optPetConyugeNo;
    QGroupBox* fraReingreso;
    QRadioButton *optReingesoSi, *optReingresoNo;
    QGroupBox* fraDNIConyuge;
    QLineEdit *txtConyuApellido1, *txtCOnyuApellido2, *txtConyuNombre, *txtDNIConyuge;
    QGroupBox* fraPreferencia;
    ListaDatos *cboPrefArea, *cboPrefProvincia, *cboPrefLocalidad;

Q_SIGNALS:
    // txtDNI was left with a DNI that failed its check (it has been emptied).
    void DNIRechazado();
    // txtDNI was left with a valid DNI.
    void DNIAceptado();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QLineEdit* Texto(const char* nombre, int caracteres = 0);
    ListaDatos* Lista(const char* nombre);
    QRadioButton* Opcion(const char* nombre, const QString& texto);
    void Construye();
    void AsignaClaves();
    void Conecta();
    // The options as the page's rules read them, and one rule's steps run on the page's controls.
    OpcionesDatosPersonales Opciones() const;
    void AplicaRegla(ReglaDatosPersonales regla);
    void AlElegirProvinciaReg();
    void AlElegirAreaReg();
    void AlElegirAreaPreferencia();
    void AlSalir(QLineEdit* campo);

    void ReparteColumnas(int columnas);
    // The least width the page needs laid out in `columnas` columns.
    int AnchoColumnas(int columnas) const;

    ServicioMensajes& m_mensajes;
    QGridLayout* m_capa = nullptr;
    int m_columnas = 0;
    QList<QLineEdit*> m_fechas;
};

// Binds `tabla`, refiltered, to `lista` again; a value that is still one of its items is emptied.
void ReenlazaDependiente(ListaDatos* lista, const RecordsetPtr& tabla);

} // namespace marbel
