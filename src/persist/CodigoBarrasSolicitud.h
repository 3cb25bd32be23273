#pragma once
#include <QString>

#include "RegistroSolicitud.h"

namespace marbel {

// The first page's barcode record: 38 fields of the applicant's data, each followed by "|".
// Options give "S"/"N" (the situation "A"/"O", the health service "S"/"O" and the post "D"/"P",
// both empty without a current post), dates "YYYYMMDD" ("00000000" when empty), lists their code.
// A "|" typed inside a value becomes a blank, so that the record always has exactly 38 fields.
QString ComponeCodBarras(const RegistroSolicitud& registro);

// The record as it is kept for printing: every "Ð" read as "Ñ".
QString CadenaCodBarrasDe(const QString& registro);

} // namespace marbel
