/*
 * Puts a message before the user in one of three interchangeable ways, each answering with the
 * same enumeration. One is a modal Qt box. One prints a line on standard error and gives a fixed
 * answer. One records every message and hands back answers queued in advance.
 */
#include "ServicioMensajes.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

namespace marbel {

ServicioMensajes::Respuesta ServicioMensajesQt::Muestra(const QString& texto, const QString& titulo,
                                                        Icono icono, Botones botones)
{
    // The box is parented to whichever window is active, so it opens over it; with no active
    // window the parent is null.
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
        // Escape and the close button give this answer, the negative one of each set.
        caja.setEscapeButton(QMessageBox::Cancel);
        break;
    case Botones::SiNo:
        caja.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        caja.setEscapeButton(QMessageBox::No);
        break;
    case Botones::SiNoCancelar:
        caja.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        caja.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // exec blocks until a button is chosen; Ok, and any unexpected value, becomes Aceptar.
    switch (caja.exec()) {
    case QMessageBox::Yes: return Respuesta::Si;
    case QMessageBox::No: return Respuesta::No;
    case QMessageBox::Cancel: return Respuesta::Cancelar;
    default: return Respuesta::Aceptar;
    }
}

ServicioMensajes::Respuesta ServicioMensajesConsola::Muestra(const QString& texto, const QString& titulo,
                                                             Icono, Botones botones)
{
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(titulo), qUtf8Printable(texto));
    // No one answers here. m_responderSi picks the affirmative answer of each set, or else the
    // negative one; SiNoCancelar gives Si or Cancelar, never No.
    switch (botones) {
    case Botones::Aceptar: return Respuesta::Aceptar;
    case Botones::AceptarCancelar: return m_responderSi ? Respuesta::Aceptar : Respuesta::Cancelar;
    case Botones::SiNo: return m_responderSi ? Respuesta::Si : Respuesta::No;
    case Botones::SiNoCancelar: return m_responderSi ? Respuesta::Si : Respuesta::Cancelar;
    }
    return Respuesta::Aceptar;
}

ServicioMensajes::Respuesta ServicioMensajesGuion::Muestra(const QString& texto, const QString& titulo,
                                                           Icono icono, Botones botones)
{
    // The message is stored before the hook runs, so the hook already finds it in m_mensajes.
    Mensaje m{texto, titulo, icono, botones};
    m_mensajes.push_back(m);
    if (m_alMostrar) m_alMostrar(m);
    // Queued answers are used in order, one per message, whatever its buttons; with Si then No
    // queued, the first two messages get Si and No.
    if (!m_respuestas.empty()) {
        const Respuesta r = m_respuestas.front();
        m_respuestas.erase(m_respuestas.begin());
        return r;
    }
    // With the queue empty, Si/No sets get their negative answer and every other set gets Aceptar,
    // AceptarCancelar included.
    switch (botones) {
    case Botones::SiNo: return Respuesta::No;
    case Botones::SiNoCancelar: return Respuesta::Cancelar;
    default: return Respuesta::Aceptar;
    }
}

QStringList ServicioMensajesGuion::Textos() const
{
    QStringList t;
    for (const auto& m : m_mensajes) t << m.texto;
    return t;
}

} // namespace marbel
