/*
 * Shows one modal message box and turns the button pressed into the program's own answer. The
 * box's icon and buttons come from ServicioMensajes' Icono and Botones, and the value exec()
 * returns is mapped back to Respuesta.
 */
#include "ServicioMensajesQt.h"

#include <QApplication>
#include <QMessageBox>

namespace marbel {

ServicioMensajes::Respuesta ServicioMensajesQt::Muestra(const QString& texto, const QString& titulo,
                                                        Icono icono, Botones botones)
{
    // When no window is active, activeWindow() returns null and the box has no parent.
    QMessageBox caja(QApplication::activeWindow());
    caja.setWindowTitle(titulo);
    caja.setText(texto);
    switch (icono) {
    case Icono::Ninguno: caja.setIcon(QMessageBox::NoIcon); break;
    case Icono::Critico: caja.setIcon(QMessageBox::Critical); break;
    case Icono::Pregunta: caja.setIcon(QMessageBox::Question); break;
    case Icono::Exclamacion: caja.setIcon(QMessageBox::Warning); break;
    case Icono::Informacion: caja.setIcon(QMessageBox::Information); break;
    }
    switch (botones) {
    case Botones::Aceptar: caja.setStandardButtons(QMessageBox::Ok); break;
    case Botones::AceptarCancelar:
        caja.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        // With this set, pressing Escape or closing the window answers Cancelar rather than
        // leaving the result undefined.
        caja.setEscapeButton(QMessageBox::Cancel);
        break;
    case Botones::SiNo:
        caja.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Yes/No has no Cancel button, so Escape answers No.
        caja.setEscapeButton(QMessageBox::No);
        break;
    case Botones::SiNoCancelar:
        caja.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        caja.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    switch (caja.exec()) {
    case QMessageBox::Yes: return Respuesta::Si;
    case QMessageBox::No: return Respuesta::No;
    case QMessageBox::Cancel: return Respuesta::Cancelar;
    // Any other result, Ok included, reads as Aceptar.
    default: return Respuesta::Aceptar;
    }
}

} // namespace marbel
