#pragma once
#include <QList>
#include <QString>

#include "LectorSolicitudes.h"

namespace marbel {

// The applications read, as JSON: an object with the list "solicitudes"; each one with its key,
// printing date and time, its pages ("hojas": page, file, page of the file), its 38 fields by name
// ("campos", in the record's order; null without a first page), its choices ("vacantes",
// "resultas": order, code, page) and its problems.
QString FormateaJsonSolicitudes(const QList<SolicitudLeida>& solicitudes);

// The same as CSV (RFC 4180, a header line, UTF-8): one line per field and per choice, with the
// columns clave, fecha, hora, hoja, lista ("campos", "vacantes", "resultas"), numero (the field's
// number or the choice's order), campo (the field's name) and valor. Every text is CampoCsv.
QString FormateaCsvSolicitudes(const QList<SolicitudLeida>& solicitudes);

// One CSV value: a text that begins with "=", "+", "-", "@", a tab or a carriage return gets an
// apostrophe before it, so that a spreadsheet shows it instead of running it as a formula; then
// quoted (RFC 4180) when it holds a comma, a double quote or a line break.
QString CampoCsv(const QString& texto);

// One JSON string, quoted, with every control character escaped; the text itself as it is.
QString TextoJson(const QString& texto);

} // namespace marbel
