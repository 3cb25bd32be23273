#pragma once
#include <QString>

#include "CSHA256.h" // HashSHA256

namespace marbel {

class Sesion;

// The user file usuarios.xml: one <Usuario> per user who has set a password, holding the digest of
// the 9-character upper-case DNI (<DNI>) and the digest of the upper-cased password (<Pwd>). Nothing
// is kept in plain text. All these work on the session's xmlUsuarios and RutaUsuarios.

// Loads the user file at `ruta` into a new xmlUsuarios and remembers the path. A missing file
// leaves no entries: nobody has a password yet. Any other file that is not exactly the documented
// root and entries (FicheroUsuarios.h: empty, another root, another element, a digest that is not
// one, more than FicheroUsuarios::MaximoUsuarios entries, a folder, unreadable) leaves no entries
// either and sets FalloUsuarios to the reason: the file is then damaged, nobody may sign in and it
// is never saved over. False only when memory runs out.
bool CargaUsuarios(Sesion& sesion, const QString& ruta);

// Whether the user file holds an entry for `dni`.
bool ExisteUsuario(const Sesion& sesion, const QString& dni);

// The stored password digest of the first entry for `dni`, or "" when there is none.
QString ObtenPwd(const Sesion& sesion, const QString& dni);

// Whether `pwd` is the password stored for `dni`. The caller upper-cases both.
bool ValidaUsuario(const Sesion& sesion, const QString& dni, const QString& pwd);

// Appends an entry for `dni` and `pwd` as the last <Usuario> (creating the file when there is
// none) and saves the file to RutaUsuarios, digests in upper case. Returns false, with the reason
// in `error`, when the file already holds FicheroUsuarios::MaximoUsuarios entries or cannot be
// saved, and, leaving the file untouched, when the file was there but could not be read.
bool AltaUsuario(Sesion& sesion, const QString& dni, const QString& pwd, QString* error = nullptr);

// Removes every entry for `dni` from the document in memory; does not save. Returns whether an
// entry was removed.
bool BajaUsuario(Sesion& sesion, const QString& dni);

// Saves the document in memory to RutaUsuarios (after a BajaUsuario that is not followed by an
// AltaUsuario). Refuses, as AltaUsuario does, a file that was there but could not be read.
bool GuardaUsuarios(const Sesion& sesion, QString* error = nullptr);

// Sets the password of `dni` (upper-cased by the caller), replacing every entry it had, in one save.
// The whole change holds the lock file usuarios.xml.lock and reads the file again first, so that
// entries written meanwhile by another run (the program or the support tool) are kept. Refuses a
// password with characters outside ISO-8859-1. Returns false, with the reason in `error`, when the
// change cannot be made; `sustituida` tells whether the DNI had an entry.
bool FijaPwdUsuario(Sesion& sesion, const QString& dni, const QString& pwd, QString* error = nullptr,
                    bool* sustituida = nullptr);

// Removes every entry of `dni` and saves, holding the lock and reading the file again first, as
// FijaPwdUsuario does. `habia` tells whether there was an entry to remove (nothing is written
// otherwise).
bool EliminaUsuario(Sesion& sesion, const QString& dni, QString* error = nullptr, bool* habia = nullptr);

// The first character of `pwd` that cannot go into a password, or "": one outside ISO-8859-1, or
// whose capital is (the digest takes one byte per character of the upper-cased password, so such
// characters would collapse onto others: "clave€€" and "clave¬¬" would be one password).
QString CaracterNoAdmitidoEnPwd(const QString& pwd);
// What the user is told about such a character.
QString MensajePwdNoAdmitida(const QString& caracter);

// The number of <Usuario> entries.
int CuentaUsuarios(const Sesion& sesion);

// Compares two digests in a time that does not depend on where they first differ; hexadecimal
// letters count alike in either case.
bool DigestosIguales(const QString& a, const QString& b);

} // namespace marbel
