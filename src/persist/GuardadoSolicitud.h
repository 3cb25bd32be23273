#pragma once
#include <QString>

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
};

struct ResultadoGuardado
{
    bool guardado = false; // the document file and the list file are written
    bool impreso = false;  // sent to print; the printed document stays open until CierraImpresion
    QString error;         // why not, for the form to show; "" when nothing failed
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
    virtual bool Recupera(const QString& fichero, const QString& ruta, RegistroSolicitud& registro,
                          ProgresoGeneral& progreso, QString* error = nullptr) = 0;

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
    bool Recupera(const QString&, const QString&, RegistroSolicitud&, ProgresoGeneral&, QString* error) override
    {
        if (error) *error = Motivo;
        return false;
    }
};

} // namespace marbel
