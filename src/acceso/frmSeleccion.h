#pragma once
#include <QDialog>

#include "Principal.h"

class QPushButton;

namespace marbel {

class ListaDatos;
class Sesion;

// The selection form ("CargarSolicitud"): lists the user's saved applications (the session's
// rsSolicitudesUsuario, built by CuentaSolicitudes) and lets the user load one, delete one or
// start a new one. Loading or starting shows the loading form modally through `muestra`, opens the
// application form (AbreSolicitud) and closes this form.
class frmSeleccion : public QDialog
{
    Q_OBJECT

public:
    explicit frmSeleccion(Sesion& sesion, MuestraModal muestra = MuestraModalEstandar,
                          QWidget* parent = nullptr);

private:
    void Cargar();
    void Borrar();
    void Nueva();
    void EnlazaLista();
    void EligePrimera();
    void ActualizaAyuda();
    // The chosen saved application's file name, or "" (after "Seleccione una Solicitud") when
    // none is chosen.
    QString Elegida();
    void Continua();

    Sesion& m_sesion;
    MuestraModal m_muestra;
    ListaDatos* cboSolicitudes;
    QPushButton* cmdCargar;
    QPushButton* cmdBorrar;
    QPushButton* cmdNueva;
};

} // namespace marbel
