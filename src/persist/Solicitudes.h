#pragma once
#include <QString>

#include "Recordset.h"

namespace marbel {

class Sesion;

// A new, open, empty list of saved applications with the fields Fichero (21), DNI (9), Cuerpo (6),
// DescCuerpo (60) and Grupo (2), in this order.
RecordsetPtr CreaRsSolicitudes();

// Rebuilds the session's rsSolicitudesUsuario with the saved applications of `dni` found in
// RutaTemp, judged by their names alone (EsSolicitudDe), and returns how many there are. Each row
// takes DNI, Cuerpo and Grupo from the name (Cuerpo keeps its "_" padding) and DescCuerpo from
// rsCuerpos, looked up by the padded code and then without the padding (empty when the body is not
// there). A folder that does not exist holds none. A document that holds another NIF than its
// name is someone else's application: it is left out, and its path added to `ajenas`.
int CuentaSolicitudes(Sesion& sesion, const QString& dni, QStringList* ajenas = nullptr);

// Why the saved application named `fichero` (a bare name) in `rutaTemp` cannot be opened, in
// Spanish and naming its path: not there, something else than a file in its place (a folder, a
// FIFO, a device, a link to none of them or to nothing), or no permission. "" when it is a file
// that can be read (a link to one included).
QString MotivoSolicitudNoLegible(const QString& rutaTemp, const QString& fichero);

// The NIF a saved application's document holds, padded as its file name carries it; "" when the
// document cannot be read or holds none (the reload says why).
QString NifGuardado(const QString& rutaDocumento);

} // namespace marbel
