#pragma once
#include <QString>

#include "Recordset.h"

namespace marbel {

// What the filter of a post list is built from: the state of each filter list of a page and the
// code typed in its code box.
struct EstadoLista
{
    QString valor;           // the code of the chosen entry, "" when none
    QString texto;           // what the list shows
    bool esElemento = false; // the text is one of its entries
};

struct CriteriosPlazas
{
    EstadoLista provincia, consejeria, localidad, area, zona;
    QString codigo;
};

// The filter for a post list that shows no post at all.
extern const QString FiltroSinPlazas;

// The filter of the Vacantes post list, "" when none applies. Without a province nothing filters, not even a
// typed code. A province alone stands for the areas that `areas` shows (the province's), and a zone alone is
// paired with each of those areas. Locality and institution count when their text is an entry; the
// area and the zone as soon as they have a value or a text. When `areas` shows no area the two
// expansions give FiltroSinPlazas: the province then has no posts to offer.
QString FiltroPlazasVacantes(const CriteriosPlazas& c, const RecordsetPtr& areas);

// The filter of the Resultas post list, "" when none applies: one plain comparison per list that has a value
// (province, locality, institution, area, zone) and for a typed code, province or not; no expansion.
QString FiltroPlazasResultas(const CriteriosPlazas& c);

// The filter for the posts table of page `tipo`, "V" (Vacantes) or "R" (Resultas), in any case;
// "0" when no filter applies, and for any other page.
QString ConstruyeFiltroPlazas(const QString& tipo, const CriteriosPlazas& c, const RecordsetPtr& areas);

// Applies the result of ConstruyeFiltroPlazas to a post list: "0" removes its filter.
void AplicaFiltroPlazas(const RecordsetPtr& puestos, const QString& filtro);

} // namespace marbel
