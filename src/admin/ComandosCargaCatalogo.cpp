// "marbel-admin catalogo volcar | plazas": run the program's own loading sequence on a program
// folder and print what it built.
#include <QMap>

#include "CargaCatalogo.h"
#include "Catalogo.h"
#include "ComandosCatalogo.h"
#include "ImpresionSolicitud.h"
#include "Recordset.h"
#include "ServicioMensajes.h"
#include "Sesion.h"

namespace marbel::admin {

// Copies the program folder and the data-file path into the check, so the returned function does
// not depend on the session that built it staying alive.
CompruebaPlazasPorHoja ComprobacionPlazasPorHoja(const Sesion& sesion)
{
    const QString carpeta = sesion.CarpetaPrograma();
    const QString ficheros = sesion.rutas.RutaFicheros;
    return [carpeta, ficheros](int plazas) {
        return ImpresionSolicitud::MotivoPlazasPorHoja(carpeta, ficheros, plazas);
    };
}

namespace {

// Tabs and line ends inside a value would break the columns.
QString Escapa(const QString& valor)
{
    // The backslash is doubled first, so that the backslashes added for tabs and line ends below
    // are not doubled again. A value holding a tab comes out as the two characters "\t", and a
    // literal "\t" comes out as "\\t", so the two cannot be confused.
    QString v = valor;
    v.replace(u'\\', QStringLiteral("\\\\"));
    v.replace(u'\t', QStringLiteral("\\t"));
    v.replace(u'\r', QStringLiteral("\\r"));
    v.replace(u'\n', QStringLiteral("\\n"));
    return v;
}

// rsCuerpos first, as the program does at start-up, then the whole loading sequence. Messages go
// to standard error; false when the loading did not finish.
bool CargaTodo(Contexto& ctx, Sesion& sesion, ServicioMensajes& mensajes)
{
    // Whatever was already written to standard error is pushed out before the loading writes its
    // own messages there.
    ctx.errores.flush();
    const ResultadoCarga cuerpos =
        CargaCuerposInicio(sesion.rutas.RutaFicheros, sesion.cat, mensajes, sesion.rutas.RutaTrabajo);
    // When the bodies table did not load, its description, number and file lines go to standard
    // error and the catalog is never loaded; the caller then exits with code 1.
    if (!cuerpos.Terminada()) {
        ctx.errores << ServicioMensajes::TituloPrograma << ": " << cuerpos.descripcion << " "
                    << cuerpos.numero << cuerpos.lineasFichero << "\n";
        return false;
    }
    // A default progress object, because there is no window to show the loading in.
    ProgresoCarga sinPantalla;
    return CargaCatalogo(sesion.CarpetaPrograma(), sesion.rutas.RutaFicheros, sesion.cat, mensajes, sinPantalla,
                         sesion.rutas.RutaTrabajo, ComprobacionPlazasPorHoja(sesion))
        .Terminada();
}

int Volcar(Contexto& ctx)
{
    // The tables of an empty catalog serve only for their names, so a wrong table name is rejected
    // before anything is loaded. Usage errors return 2 and loading failures return 1.
    const QMap<QString, RecordsetPtr> vacias = marbel::TablasPorNombre(marbel::Catalogo{});
    if (ctx.argumentos.size() != 1) {
        ctx.errores << "Uso: " << PrefijoUso << "catalogo volcar TABLA\n  TABLA: " << vacias.keys().join(", ")
                    << "\n";
        return 2;
    }
    // The name as written, or in any case.
    QString nombre;
    // The match ignores case, so "rscuerpos" finds "rsCuerpos", and the table's own spelling is
    // used from then on.
    for (const QString& n : vacias.keys())
        if (n.compare(ctx.argumentos.first(), Qt::CaseInsensitive) == 0) nombre = n;
    if (nombre.isEmpty()) {
        ctx.errores << "No hay ninguna tabla " << ctx.argumentos.first()
                    << ". Tablas: " << vacias.keys().join(", ") << "\n";
        return 2;
    }

    ServicioMensajesConsola mensajes;
    Sesion sesion(ctx.carpetas, mensajes);
    if (!CargaTodo(ctx, sesion, mensajes)) return 1;

    const RecordsetPtr rs = marbel::TablasPorNombre(sesion.cat).value(nombre);
    if (!rs) {
        ctx.errores << "La carga no ha creado " << nombre << ".\n";
        return 1;
    }
    // A second cursor in the table's own order, so the table's current row stays where it is.
    const RecordsetPtr vista = rs->Clone();
    // The clone is given the table's sort and filter, so that it walks the same rows in the same
    // order as the table.
    vista->SetSort(rs->Sort());
    if (rs->HasFilter()) {
        vista->SetFilter(rs->Filter());
        ctx.errores << nombre << " tiene el filtro " << rs->Filter().toString()
                    << ": solo se muestran sus filas.\n";
    }
    QStringList cabecera;
    // The output is one header line of field names, then one tab-separated line per row.
    for (int i = 0; i < vista->FieldCount(); ++i)
        cabecera << vista->FieldName(i);
    ctx.salida << cabecera.join(u'\t') << "\n";
    // MoveFirst is called only when the table has rows.
    if (vista->RecordCount() > 0) vista->MoveFirst();
    for (; !vista->Eof(); vista->MoveNext()) {
        QStringList fila;
        for (int i = 0; i < vista->FieldCount(); ++i)
            fila << Escapa(vista->Text(i));
        ctx.salida << fila.join(u'\t') << "\n";
    }
    return 0;
}

// The codes of a post list, blank-separated; "-" for a list that was never made.
QString CodigosDe(const RecordsetPtr& lista)
{
    // Kept apart from an empty list, which gives "".
    if (!lista) return QStringLiteral("-");
    QStringList codigos;
    // The walk uses a clone, so the list's own current row is not moved.
    const RecordsetPtr c = lista->Clone();
    if (c->RecordCount() > 0) c->MoveFirst();
    for (; !c->Eof(); c->MoveNext())
        codigos << c->Text(QStringLiteral("CodConvocatoria"));
    return codigos.join(u' ');
}

int Plazas(Contexto& ctx)
{
    if (!ctx.argumentos.isEmpty()) {
        ctx.errores << "Uso: " << PrefijoUso << "catalogo plazas\n";
        return 2;
    }
    ServicioMensajesConsola mensajes;
    Sesion sesion(ctx.carpetas, mensajes);
    if (!CargaTodo(ctx, sesion, mensajes)) return 1;

    // There are two sections, each with its own header, and the index is the element's position
    // counted from 0.
    ctx.salida << "aPlazasCuerpo\n"
               << "Indice\tCodigo\tDeConvocatorias\trsResultas\trsVacantes\n";
    for (size_t i = 0; i < sesion.cat.aPlazasCuerpo.size(); ++i) {
        const PlazasCuerpo& e = sesion.cat.aPlazasCuerpo[i];
        ctx.salida << i << "\t" << Escapa(e.Codigo) << "\t" << (e.DeConvocatorias ? "Verdadero" : "Falso")
                   << "\t" << CodigosDe(e.rsResultas) << "\t" << CodigosDe(e.rsVacantes) << "\n";
    }
    ctx.salida << "aPlazasGrupo\n"
               << "Indice\tCodigo\trsResultas\trsVacantes\n";
    for (size_t i = 0; i < sesion.cat.aPlazasGrupo.size(); ++i) {
        const PlazasGrupo& e = sesion.cat.aPlazasGrupo[i];
        ctx.salida << i << "\t" << Escapa(e.Codigo) << "\t" << CodigosDe(e.rsResultas) << "\t"
                   << CodigosDe(e.rsVacantes) << "\n";
    }
    return 0;
}

// These registrations run while static objects are initialised, so both subcommands are in the
// catalog registry before any command runs.
[[maybe_unused]] const bool registradoVolcar = RegistraSubcomandoCatalogo(
    "volcar",
    "TABLA   (carga el catálogo de la carpeta y escribe la tabla, campos separados por tabuladores)",
    &Volcar);
// The two leading spaces plus the separator give "plazas" the same three spaces before its
// parenthesis that "volcar TABLA" has.
[[maybe_unused]] const bool registradoPlazas = RegistraSubcomandoCatalogo(
    "plazas",
    "  (carga el catálogo de la carpeta y escribe aPlazasCuerpo y aPlazasGrupo; \"-\": lista sin crear)",
    &Plazas);

} // namespace
} // namespace marbel::admin
