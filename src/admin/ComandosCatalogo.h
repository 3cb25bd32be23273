#pragma once
#include <QString>

#include "CargaCatalogo.h"
#include "Comandos.h"

namespace marbel {
class Sesion;
}

namespace marbel::admin {

// "marbel-admin catalogo SUBORDEN ...": the tools for those who prepare and support the catalogs.
// Each file of catalog subcommands registers its own at start-up:
//   static const bool registrado = RegistraSubcomandoCatalogo("cifrar", "ENTRADA SALIDA", &Cifra);
// The subcommand receives the words after its own name in `argumentos`; `carpeta` is the program
// folder (from "--carpeta DIR" or the executable's folder).
bool RegistraSubcomandoCatalogo(const QString& nombre, const QString& ayuda, Comando comando);

// The check of conf.xml's posts a printed page against the program's templates, for CargaCatalogo.
CompruebaPlazasPorHoja ComprobacionPlazasPorHoja(const Sesion& sesion);

// The usage lines of the catalog subcommands, from the subcommand's name on: "cifrar ENTRADA ...".
QStringList LineasUsoCatalogo();

} // namespace marbel::admin
