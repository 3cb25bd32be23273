#pragma once
#include <QString>
#include <QStringList>

#include "ProgresoGeneral.h"
#include "RegistroSolicitud.h"

namespace marbel {

// What a save or a print needs besides the application itself.
struct ParametrosGuardado
{
    QString fichero;         // the document file's 21-character name
    QString ruta;            // the folder of saved applications (RutaTemp), with its separator
    QString rutaFicheros;    // the catalog folder, which holds one template folder per ClaveTabs
    QString claveTabs;       // "DOT_" and one digit per visible page
    QString numPlazasPorPag; // chosen posts printed per page
    QString versionWord;     // 8 or less: the older template and procedure
    QString cadenaCodBarras; // the first page's barcode record
    bool imprimir = false;
    bool borrador = false;
    unsigned modoFicheros = 0666; // of a new application's files (0600: its owner's alone)
};

struct ResultadoGuardado
{
    bool guardado = false; // the document file and the list file are written
    bool impreso = false;  // sent to print; the printed document stays open until CierraImpresion
    QString error;         // why not, for the form to show; "" when nothing failed
};

// What reloading an application came to.
struct ResultadoRecuperacion
{
    enum class Estado
    {
        Recuperada,    // the document and its lists are in the record
        NoAbierta,     // nothing usable was read (a damaged document, someone else's, open elsewhere)
        ListasDanadas, // the document's fields were read; its list file cannot be, and added nothing
        ParMezclado,   // both were read, but they do not come from the same save
    };
    Estado estado = Estado::NoAbierta;
    QString error;      // why, for the form to show; names the file
    QStringList avisos; // what was mended in the lists on the way in, one line each
    bool Abierta() const { return estado != Estado::NoAbierta; }
};

// Saving, reloading and printing an application. The form hands over a plain record of its
// controls and tables and takes one back on reload; nothing here touches a widget, so the same
// code runs in the program, the support tool and the tests.
class GuardadoSolicitud
{
public:
    virtual ~GuardadoSolicitud() = default;

    // Whether saving and printing exist at all in this build.
    virtual bool Disponible() const { return true; }

    virtual ResultadoGuardado Guarda(const RegistroSolicitud& registro, const ParametrosGuardado& parametros,
                                     ProgresoGeneral& progreso) = 0;

    // Reloads the saved application `fichero` of `ruta` into `registro`, whose controls come listed
    // in the form's order with their keys and kinds: fills their texts and option states and the
    // four tables. A control whose key the document lacks is left as it was.
    virtual ResultadoRecuperacion Recupera(const QString& fichero, const QString& ruta, RegistroSolicitud& registro,
                                           ProgresoGeneral& progreso) = 0;

    // Moves the unreadable list file of `fichero` aside, under a name no earlier one has, so that
    // the application can be opened and saved again without losing it. The new path, or "" with
    // `error` set.
    virtual QString ApartaListas(const QString& fichero, const QString& /*ruta*/, QString* error)
    {
        if (error) *error = QStringLiteral("No se puede apartar el fichero de listas de %1.").arg(fichero);
        return {};
    }

    // The application open in the form is let go (its lock released): the form closes.
    virtual void Libera() {}

    // The document sent to print is kept open for a while (the form's timer closes it).
    virtual bool HayImpresionAbierta() const { return false; }
    virtual void CierraImpresion() {}
};

// Until the document layer is built: says so instead of pretending to save.
class GuardadoNoDisponible : public GuardadoSolicitud
{
public:
    static inline const QString Motivo =
        QStringLiteral("Esta versión de Marbel todavía no puede guardar ni imprimir solicitudes: "
                       "los datos introducidos no se han guardado.");

    bool Disponible() const override { return false; }
    ResultadoGuardado Guarda(const RegistroSolicitud&, const ParametrosGuardado&, ProgresoGeneral&) override
    {
        return {false, false, Motivo};
    }
    ResultadoRecuperacion Recupera(const QString&, const QString&, RegistroSolicitud&, ProgresoGeneral&) override
    {
        return {ResultadoRecuperacion::Estado::NoAbierta, Motivo, {}};
    }
};

} // namespace marbel
