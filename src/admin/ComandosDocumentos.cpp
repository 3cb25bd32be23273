// "marbel-admin plantillas ..." and "marbel-admin manual ...": the program's documents made from
// their readable sources under data/, at build time.
#include "CamposSolicitud.h"
#include "Comandos.h"
#include "DocumentoWord.h"
#include "ManualUsuario.h"
#include "PlantillasSolicitud.h"

namespace marbel::admin {
namespace {

const QString AyudaPlantillas =
    QStringLiteral("generar DESCRIPCION   (las plantillas de la solicitud de cada combinación de páginas visibles)");
const QString AyudaManual = QStringLiteral("generar FUENTE   (el Manual de Usuario.doc de la carpeta, desde su texto)");

// The two templates of every combination of visible pages, in the catalog folder, with the
// competition's name taken from the program folder's conf.xml. A description whose fields are not
// the form's is refused before anything is written: a field it lacks would be saved nowhere.
int Plantillas(Contexto& ctx)
{
    if (ctx.argumentos.size() != 2 || ctx.argumentos[0] != QLatin1String("generar")) {
        ctx.errores << "Uso: " << PrefijoUso << "plantillas " << AyudaPlantillas.section(QStringLiteral("   "), 0, 0) << "\n";
        return 2;
    }
    PlantillasSolicitud plantillas;
    QString error;
    const QString ficheros = ctx.carpetas.programa + QStringLiteral("/ficheros");
    if (!plantillas.Carga(ctx.argumentos[1], ctx.carpetas.programa + QStringLiteral("/conf.xml"), &error) ||
        !plantillas.CompruebaCampos(CamposSinValores(), &error) ||
        !plantillas.GeneraTodas(ficheros, &error)) {
        ctx.errores << error << "\n";
        return 1;
    }
    ctx.salida << "Plantillas de " << PlantillasSolicitud::ClavesTabs().size() << " combinaciones de páginas en "
               << ficheros << "\n";
    return 0;
}

// "Manual de Usuario.doc" in the program folder, which the form's "Ayuda" opens.
int Manual(Contexto& ctx)
{
    if (ctx.argumentos.size() != 2 || ctx.argumentos[0] != QLatin1String("generar")) {
        ctx.errores << "Uso: " << PrefijoUso << "manual " << AyudaManual.section(QStringLiteral("   "), 0, 0) << "\n";
        return 2;
    }
    DocumentoWord doc;
    QString error;
    const QString salida = ctx.carpetas.programa + QStringLiteral("/Manual de Usuario.doc");
    if (!ComponeManual(ctx.argumentos[1], doc, &error) || !doc.GuardaComo(salida, &error)) {
        ctx.errores << error << "\n";
        return 1;
    }
    ctx.salida << "Manual de usuario: " << salida << "\n";
    return 0;
}

[[maybe_unused]] const bool plantillas = RegistraComando(QStringLiteral("plantillas"), AyudaPlantillas, &Plantillas);
[[maybe_unused]] const bool manual = RegistraComando(QStringLiteral("manual"), AyudaManual, &Manual);

} // namespace
} // namespace marbel::admin
