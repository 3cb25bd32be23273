#pragma once
#include <QString>

namespace marbel {

class Sesion;

// What an output the user names (a PDF to print to, a catalog file to write out in plain text)
// must never replace: the files the program keeps. `ruta` may be relative (to the working folder)
// or go through links: it is resolved first. Returns "" when it may be written; otherwise what is
// there, in Spanish ("la lista de plazas de una solicitud guardada"). Printed PDFs beside the saved
// applications are the program's own output and may be written again; so may the catalog's and
// templates' files when `admiteCatalogo` (making them is the job of the command that asks).
QString FicheroPropio(const Sesion& sesion, const QString& ruta, bool admiteCatalogo = false);

} // namespace marbel
