/*
 * Two ServicioMensajes that work without a screen. The console one prints "title: text" to
 * standard error and picks its answer from its single flag. The scripted one records each message,
 * calls the optional hook, and then takes the next queued answer, falling back to defaults when
 * none is left.
 */
#include "ServicioMensajes.h"

#include <cstdio>

namespace marbel {

ServicioMensajes::Respuesta ServicioMensajesConsola::Muestra(const QString& texto, const QString& titulo,
                                                             Icono, Botones botones)
{
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(titulo), qUtf8Printable(texto));
    switch (botones) {
    case Botones::Aceptar: return Respuesta::Aceptar;
    case Botones::AceptarCancelar: return m_responderSi ? Respuesta::Aceptar : Respuesta::Cancelar;
    case Botones::SiNo: return m_responderSi ? Respuesta::Si : Respuesta::No;
    case Botones::SiNoCancelar: return m_responderSi ? Respuesta::Si : Respuesta::Cancelar;
    }
    // Reached only for a value outside the four Botones enumerators.
    return Respuesta::Aceptar;
}

ServicioMensajes::Respuesta ServicioMensajesGuion::Muestra(const QString& texto, const QString& titulo,
                                                           Icono icono, Botones botones)
{
    Mensaje m{texto, titulo, icono, botones};
    m_mensajes.push_back(m);
    if (m_alMostrar) m_alMostrar(m);
    // Queued answers are used first in, first out. When the queue is empty, SiNo gets No and
    // SiNoCancelar gets Cancelar.
    if (!m_respuestas.empty()) {
        const Respuesta r = m_respuestas.front();
        m_respuestas.erase(m_respuestas.begin());
        return r;
    }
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
