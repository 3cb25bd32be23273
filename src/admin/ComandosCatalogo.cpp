// "marbel-admin catalogo SUBORDEN ...": the sub-registry of catalog subcommands, which the files
// of catalog commands fill at start-up, and the command that hands on to them.
#include "ComandosCatalogo.h"

#include <QMap>
#include <utility>

namespace marbel::admin {
namespace {

struct Subcomando
{
    QString ayuda;
    Comando comando;
};

QMap<QString, Subcomando>& Subcomandos()
{
    static QMap<QString, Subcomando> subcomandos;
    return subcomandos;
}

int OrdenCatalogo(Contexto& ctx)
{
    if (ctx.argumentos.isEmpty() || !Subcomandos().contains(ctx.argumentos.first())) {
        if (!ctx.argumentos.isEmpty())
            ctx.errores << "Suborden de catalogo desconocida: " << ctx.argumentos.first() << "\n";
        ctx.errores << "Uso:\n";
        for (const QString& linea : LineasUsoCatalogo())
            ctx.errores << "  " << PrefijoUso << "catalogo " << linea << "\n";
        return 2;
    }
    const QString nombre = ctx.argumentos.takeFirst();
    return Subcomandos().value(nombre).comando(ctx);
}

// The usage of "catalogo" is that of its subcommands (LineasUsoCatalogo).
[[maybe_unused]] const bool registrado = RegistraComando("catalogo", QString(), &OrdenCatalogo);

} // namespace

bool RegistraSubcomandoCatalogo(const QString& nombre, const QString& ayuda, Comando comando)
{
    Subcomandos().insert(nombre, Subcomando{ayuda, std::move(comando)});
    return true;
}

QStringList LineasUsoCatalogo()
{
    QStringList lineas;
    for (auto it = Subcomandos().cbegin(); it != Subcomandos().cend(); ++it)
        lineas << it.key() + QLatin1Char(' ') + it.value().ayuda;
    return lineas;
}

} // namespace marbel::admin
