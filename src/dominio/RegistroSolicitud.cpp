/*
 * Looks up a control of the record by object name or by field key; each lookup is a linear scan of
 * `campos` that returns the first match.
 */
#include "RegistroSolicitud.h"

namespace marbel {

const CampoSolicitud* RegistroSolicitud::Control(const QString& nombre) const
{
    for (const CampoSolicitud& c : campos)
        if (c.control == nombre) return &c;
    return nullptr;
}

CampoSolicitud* RegistroSolicitud::Control(const QString& nombre)
{
    // Reuses the const lookup and casts the result back, which is sound because this overload is
    // only reached through a non-const record.
    return const_cast<CampoSolicitud*>(std::as_const(*this).Control(nombre));
}

const CampoSolicitud* RegistroSolicitud::Clave(const QString& clave) const
{
    // An empty key matches nothing, so the controls saved under "" are never found by key.
    if (clave.isEmpty()) return nullptr;
    for (const CampoSolicitud& c : campos)
        if (c.clave.compare(clave, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

} // namespace marbel
