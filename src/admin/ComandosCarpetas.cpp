// "marbel-admin carpetas": where this run of the program reads and writes each of its files.
#include "Comandos.h"

namespace marbel::admin {
namespace {

int Carpetas(Contexto& ctx)
{
    if (!ctx.argumentos.isEmpty()) {
        ctx.errores << "Uso:\n  " << PrefijoUso << "carpetas\n";
        return 2;
    }
    const CarpetasPrograma& c = ctx.carpetas;
    ctx.salida << "Programa (catálogo, plantillas, conf.xml, manual): " << c.programa << "\n"
               << "Datos (solicitudes guardadas, ficheros de trabajo del catálogo, traza.txt): " << c.datos << "\n"
               << "Usuarios (usuarios.xml): " << c.usuarios << "\n"
               << "Instalado: " << (c.instalada ? "sí" : "no") << "\n";
    return 0;
}

[[maybe_unused]] const bool registrado = RegistraComando(
    QStringLiteral("carpetas"), QStringLiteral("(dónde lee y escribe el programa cada fichero)"), &Carpetas);

} // namespace
} // namespace marbel::admin
