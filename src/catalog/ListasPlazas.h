#pragma once
#include <cstdint>
#include <vector>

#include "Catalogo.h"
#include "ProgresoCarga.h"
#include "Recordset.h"

namespace marbel {

// aPlazasCuerpo: two entries per body of rsCuerpos whose group is not "X", in table order: first
// the lists built from the calls (DeConvocatorias true: Resultas from rsConvocatorias10, Vacantes
// from rsConvocatorias9), then from the offers (rsOfertaResultas, rsOfertaVacantes). The list has
// 2·bodies entries; those past the last body's are left as they are (empty on a first load).
// Adds `paso` to the bar twice per entry.
void CargaPlazasPorCuerpo(const RecordsetPtr& cuerpos, std::vector<PlazasCuerpo>& lista, const Catalogo& cat,
                          ProgresoCarga& barra, int16_t paso);

// aPlazasGrupo: one entry per group of rsGrupos, with the offered posts linked to it in
// rsPlazasGrupos. Adds `paso` to the bar once per group.
void CargaPlazasPorGrupo(const RecordsetPtr& grupos, std::vector<PlazasGrupo>& lista, const Catalogo& cat,
                         ProgresoCarga& barra, int16_t paso);

// From the keys' current row to their end: each key whose CodPlaza is a CodConvocatoria of
// `origen` adds a post to `destino`, coded with the first five characters of the key, with the
// data of that row (Demarcacion stays empty when `origen` has no such field).
void AnadePlazasCuerpo(Recordset& claves, Recordset& destino, Recordset& origen);

// Every key (from the first): each whose CodPlaza is a CodConvocatoria of `origen` adds a post
// with that row's code and data, Area and Demarcacion left empty.
void AnadePlazasGrupo(Recordset& claves, Recordset& destino, Recordset& origen);

} // namespace marbel
