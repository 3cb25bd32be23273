#pragma once
#include <QStringList>

#include "Recordset.h"

namespace marbel {

// Checks the four lists of an application just read back from its list file, mends what would
// otherwise mislead or break the form and the printed copy, and says what it mended, one line
// each (empty when all was right):
// - Vacantes and Resultas are numbered 1, 2, 3... in order of preference. When every stored
//   order number is a whole number from 1 and none repeats, the posts keep the order those
//   numbers give and are numbered afresh only to close gaps; otherwise they are numbered afresh
//   in the order the file holds them (a page of the printed copy ends at every multiple of its
//   size, so orders like 30, 30, 30 would print one post a sheet).
// - Row ids (IdSolicitud, IdCurso, IdDocumento) that are empty, negative or repeated get new ones
//   after the highest: the grids find rows by them.
// - A post chosen twice in one list is named, and left for the applicant to remove.
// Each table is left sorted by its order (posts) and positioned on its first row.
QStringList RevisaListasSolicitud(const RecordsetPtr& vacantes, const RecordsetPtr& resultas,
                                  const RecordsetPtr& cursos, const RecordsetPtr& documentos);

} // namespace marbel
