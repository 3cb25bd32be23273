#pragma once
#include <QMap>
#include <QString>
#include <vector>

#include "Recordset.h"

namespace marbel {

// One entry of the per-body post lists: both lists of a body, built either from the calls
// (DeConvocatorias) or from the offers.
struct PlazasCuerpo
{
    QString Codigo;
    bool DeConvocatorias = false;
    RecordsetPtr rsResultas;
    RecordsetPtr rsVacantes;
};

struct PlazasGrupo
{
    QString Codigo;
    RecordsetPtr rsResultas;
    RecordsetPtr rsVacantes;
};

// Every catalog table of a session and the four tables of the open application. A null pointer
// is a table that was never created.
struct Catalogo
{
    RecordsetPtr rsCuerpos;
    RecordsetPtr rsGrupos;
    RecordsetPtr rsLocalidades, rsLocalidadesVac, rsLocalidadesRes, rsLocalidadesClon;
    RecordsetPtr rsProvincias, rsProvincias2;
    RecordsetPtr rsConsejerias, rsConsejerias2;
    RecordsetPtr rsAreas, rsAreas2;
    RecordsetPtr rsZonas, rsZonas2;
    RecordsetPtr rsSituaciones;
    RecordsetPtr rsInstituciones;
    RecordsetPtr rsPlazasCuerpos, rsPlazasGrupos;
    RecordsetPtr rsOfertaVacantes, rsOfertaResultas;
    RecordsetPtr rsConvocatorias9, rsConvocatorias10;
    std::vector<PlazasCuerpo> aPlazasCuerpo;
    std::vector<PlazasGrupo> aPlazasGrupo;

    RecordsetPtr rsSolVacantes, rsSolResultas, rsSolCursos, rsSolDocumentos;
};

// Every table of the catalog by its variable name ("rsCuerpos", "rsZonas2", ...), for tools that
// name tables in their arguments.
QMap<QString, RecordsetPtr> TablasPorNombre(const Catalogo& c);

} // namespace marbel
