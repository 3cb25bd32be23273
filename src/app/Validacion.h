#pragma once
#include <QString>

#include "CSHA256.h" // HashSHA256

namespace marbel {

class Sesion;

// The user file usuarios.xml: one <Usuario> per user who has set a password, holding the digest of
// the 9-character upper-case DNI (<DNI>) and the digest of the upper-cased password (<Pwd>). Nothing
// is kept in plain text. All these work on the session's xmlUsuarios and RutaUsuarios.

// Loads the user file at `ruta` into a new xmlUsuarios and remembers the path. A missing or
// unreadable file leaves an empty document (nobody has a password); an unreadable one that is not
// blank also sets FalloUsuarios, so that it is never saved over. False only on a failure of the
// XML component itself.
bool CargaUsuarios(Sesion& sesion, const QString& ruta);

// Whether the user file holds an entry for `dni`.
bool ExisteUsuario(const Sesion& sesion, const QString& dni);

// The stored password digest of the first entry for `dni`, or "" when there is none.
QString ObtenPwd(const Sesion& sesion, const QString& dni);

// Whether `pwd` is the password stored for `dni`. The caller upper-cases both.
bool ValidaUsuario(const Sesion& sesion, const QString& dni, const QString& pwd);

// Appends an entry for `dni` and `pwd` as the last <Usuario> (creating the <Usuarios> root when the
// document has none) and saves the file to RutaUsuarios. Returns false, with the reason in `error`,
// when the entry cannot be added or the file cannot be saved, and, leaving the file untouched,
// when the file was there but could not be read.
bool AltaUsuario(Sesion& sesion, const QString& dni, const QString& pwd, QString* error = nullptr);

// Removes the first entry for `dni`, if any, from the document in memory; does not save. Returns
// whether an entry was removed.
bool BajaUsuario(Sesion& sesion, const QString& dni);

// Saves the document in memory to RutaUsuarios (after a BajaUsuario that is not followed by an
// AltaUsuario). Refuses, as AltaUsuario does, a file that was there but could not be read.
bool GuardaUsuarios(const Sesion& sesion, QString* error = nullptr);

// The number of <Usuario> entries.
int CuentaUsuarios(const Sesion& sesion);

// Compares two digests in a time that does not depend on where they first differ.
bool DigestosIguales(const QString& a, const QString& b);

} // namespace marbel
