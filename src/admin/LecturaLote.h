#pragma once
// What "leer" and "registro leer" share: reading a batch of scans with every core, the image and PDF
// libraries' own complaints kept off standard error, and progress told there on long batches.
#include <QString>
#include <QStringList>

#include "LectorSolicitudes.h"

namespace marbel::admin {

// The option "--hilos N" of both commands: how many pages are read at once (0: one per core).
// False when `texto` is not a whole number from 1 to 256.
bool LeeHilos(const QString& texto, int& hilos);

// Reads every page of `entradas` into `lector`. While it reads, the libraries' messages go
// nowhere; once a batch of more than ten pages has taken three seconds, a line on standard error
// every second or so says how many pages are done of how many, and how many applications were
// found.
// Returns how far it went: every page of the files that opened.
ProgresoLectura LeeLote(LectorSolicitudes& lector, const QStringList& entradas, int hilos);

} // namespace marbel::admin
