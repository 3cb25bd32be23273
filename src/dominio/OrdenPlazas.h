#pragma once
#include <QString>
#include <functional>
#include <optional>

#include "Recordset.h"

namespace marbel {

// The lists of chosen posts (rsSolVacantes, rsSolResultas) and their order of preference, on
// Recordsets alone: the Vacantes and Resultas pages share every procedure here.
//
// A list's rows carry IdSolicitud, which names a row for as long as it lives and is never
// renumbered, and Orden, which runs 1..n without gaps or repeats once a change is complete.
// Passes that rewrite Orden run on a clone, so the cursor a grid shows keeps its place.

// The identifier for a new row: the greatest value of the field (plus one), counting from 0; 0 for
// an empty table. The field is "Id" + nombre with the prefix, otherwise nombre.
qint64 SiguienteNumero(const RecordsetPtr& tabla, const QString& nombre, bool conPrefijoId);

// The order number of a whole-number text of the order box; nothing when the box is empty or holds
// anything else.
std::optional<qint64> LeeOrden(const QString& caja);

// The order a new row takes for the text of the order box: an empty box or a position past the end
// appends; a position inside the list first moves the rows from there on one place down.
qint64 CalculaOrden(const RecordsetPtr& tabla, const QString& cajaOrden);

// Adds `incremento` to the field of every row whose field is `posicion` or more.
void DesplazaOrden(const RecordsetPtr& tabla, qint64 posicion, const QString& campo, qint64 incremento);

// Makes room for a row that moves from order `anterior` to `nuevo`: the rows in between move one
// place towards where it was. The row itself is left for the caller to set.
void ReordenaPlazas(const RecordsetPtr& tabla, const QString& campo, qint64 anterior, qint64 nuevo);

// Sorts the table by the field and numbers its rows 1, 2, 3 ... in that order.
void RenumeraOrden(const RecordsetPtr& tabla, const QString& campo);

// Whether a post code is already in a list of chosen posts.
bool ExistePlaza(const QString& codigo, const RecordsetPtr& tabla);

// A post as the post lists offer it, with what a chosen row copies from it.
struct PlazaElegida
{
    QString CodConvocatoria, NomConvocatoria, Consejeria, Localidad, CodArea, CodZona, Demarcacion;
};

// Adds a post at the order the box asks for (see CalculaOrden), with the names of its area and zone
// looked up in `areas` and `zonas` (all their rows, whatever their filters), and sorts the table
// by Orden. The new row is the table's current row until the sort; returns its IdSolicitud.
qint64 AnadePlaza(const RecordsetPtr& tabla, const PlazaElegida& plaza, const QString& cajaOrden,
                  const RecordsetPtr& areas, const RecordsetPtr& zonas);

// Moves the row that `criterioFila` finds (a comparison on IdSolicitud) from order `anterior` to
// `nuevo` and renumbers the list. Returns false, changing nothing, when no row matches.
bool CambiaOrdenPlaza(const RecordsetPtr& tabla, const QString& criterioFila, qint64 anterior, qint64 nuevo);

// Appends every post that `origen` shows (in its order, its filter applied) and `destino` does not
// hold yet, with ids and orders counting on from the list's; rows already there are left as they
// are and nothing is renumbered. The demarcation is copied only `conDemarcacion`. `avance`, when
// given, is called with the rows of `origen` gone through and their total each time the next order
// reaches a multiple of 300. Returns the number of rows added.
int InsertaTodas(const RecordsetPtr& origen, const RecordsetPtr& destino, const RecordsetPtr& areas,
                 const RecordsetPtr& zonas, bool conDemarcacion,
                 const std::function<void(int hechas, int total)>& avance = {});

} // namespace marbel
