#pragma once
#include "FormatoCatalogo.h"
#include "Recordset.h"

namespace marbel {

// Each sets `rs` to a new, open, empty table declared with the fields of its kind, in order.
void CreaTabla(RecordsetPtr& rs, formato::Tabla campos);
void CreaRsProvincias(RecordsetPtr& rs);
void CreaRsAreas(RecordsetPtr& rs);
void CreaRsZonas(RecordsetPtr& rs);
void CreaRsZonas2(RecordsetPtr& rs);
// A post list of aPlazasCuerpo / aPlazasGrupo.
void CreaRsPlazas(RecordsetPtr& rs);

// The application tables: rsSolVacantes and rsSolResultas, rsSolCursos, rsSolDocumentos.
void CreaRsSolicitud(RecordsetPtr& rs);
void CreaRsCursos(RecordsetPtr& rs);
void CreaRsDocumentos(RecordsetPtr& rs);

} // namespace marbel
