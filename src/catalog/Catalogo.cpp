/*
 * Builds a lookup from each catalog table's variable name to that table, so tools can find a table
 * by the name given in their arguments.
 */
#include "Catalogo.h"

namespace marbel {

// A table never created still has its name in the map, with a null pointer, so callers must check
// the pointer as well as the key.
QMap<QString, RecordsetPtr> TablasPorNombre(const Catalogo& c)
{
    // The per-body and per-group post lists (aPlazasCuerpo, aPlazasGrupo) are not in the map, so
    // they cannot be reached by name.
    return {
        {"rsCuerpos", c.rsCuerpos},
        {"rsGrupos", c.rsGrupos},
        {"rsLocalidades", c.rsLocalidades},
        {"rsLocalidadesVac", c.rsLocalidadesVac},
        {"rsLocalidadesRes", c.rsLocalidadesRes},
        {"rsLocalidadesClon", c.rsLocalidadesClon},
        {"rsProvincias", c.rsProvincias},
        {"rsProvincias2", c.rsProvincias2},
        {"rsConsejerias", c.rsConsejerias},
        {"rsConsejerias2", c.rsConsejerias2},
        {"rsAreas", c.rsAreas},
        {"rsAreas2", c.rsAreas2},
        {"rsZonas", c.rsZonas},
        {"rsZonas2", c.rsZonas2},
        {"rsSituaciones", c.rsSituaciones},
        {"rsInstituciones", c.rsInstituciones},
        {"rsPlazasCuerpos", c.rsPlazasCuerpos},
        {"rsPlazasGrupos", c.rsPlazasGrupos},
        {"rsOfertaVacantes", c.rsOfertaVacantes},
        {"rsOfertaResultas", c.rsOfertaResultas},
        {"rsConvocatorias9", c.rsConvocatorias9},
        {"rsConvocatorias10", c.rsConvocatorias10},
        {"rsSolVacantes", c.rsSolVacantes},
        {"rsSolResultas", c.rsSolResultas},
        {"rsSolCursos", c.rsSolCursos},
        {"rsSolDocumentos", c.rsSolDocumentos},
    };
}

} // namespace marbel
