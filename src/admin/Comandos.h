#pragma once
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>

#include "CarpetasPrograma.h"

namespace marbel::admin {

// A subcommand of marbel-admin receives the words after its name (with "--carpeta DIR" already
// taken out and resolved into `carpetas`) and returns the process exit code.
struct Contexto
{
    CarpetasPrograma carpetas; // the program's folders, as the program itself finds them
    QStringList argumentos;
    QTextStream& salida;  // standard output
    QTextStream& errores; // standard error
};
using Comando = std::function<int(Contexto&)>;

// Each file of commands registers its own at start-up:
//   static const bool registrado = RegistraComando("usuarios", "alta DNI\nbaja DNI\nlistar", &Usuarios);
// `ayuda` holds what follows the command's name in its usage lines, one line per form.
bool RegistraComando(const QString& nombre, const QString& ayuda, Comando comando);

// How every usage line of the tool begins, so that all write the folder option the same way.
inline const QString PrefijoUso = QStringLiteral("marbel-admin [--carpeta DIR] ");

// "Uso:" and the usage lines of one command, as the tool's whole usage writes them.
inline QString UsoDe(const QString& orden, const QString& ayuda)
{
    QString uso = QStringLiteral("Uso:\n");
    for (const QString& linea : ayuda.split(QLatin1Char('\n')))
        uso += QStringLiteral("  ") + PrefijoUso + orden + QLatin1Char(' ') + linea + QLatin1Char('\n');
    return uso;
}

} // namespace marbel::admin
