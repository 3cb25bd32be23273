#pragma once
#include <QString>
#include <functional>
#include <memory>

#include "CarpetasPrograma.h"
#include "Catalogo.h"
#include "FicheroUsuarios.h"
#include "Recordset.h"
#include "ServicioMensajes.h"
#include "XmlDocumento.h"

namespace marbel {

// Where the session's files are; set from the folders when the session is made.
struct RutasSesion
{
    QString RutaFicheros; // program folder + "/ficheros/": catalog, templates
    QString RutaTrabajo;  // data folder + "/ficheros/": the catalog's working file
    QString RutaTemp;     // data folder + "/ficheros/temp/": saved applications
    QString RutaUsuarios; // full path of usuarios.xml
};

// The signed-in person and the users file.
struct UsuarioSesion
{
    QString DNIUsuario;
    bool UsuarioValidado = false;
    bool UsuarioRegistrado = false;
    std::shared_ptr<FicheroUsuarios> xmlUsuarios;
    // Why usuarios.xml was there but could not be read when it was loaded; empty when it was read
    // or did not exist. While set, the file is never written (it may hold other users' entries).
    QString FalloUsuarios;
};

// The application being worked on and the settings of its form, from conf.xml.
struct SolicitudSesion
{
    QString FicheroSolicitud;
    int NumPlazasPorPag = 0; // chosen posts printed on one sheet, 1 to 500 once conf.xml is read
    QString ClaveTabs;       // "DOT_" and "1" or "0" per visible page
    int VersionWord = 0;     // the word processor's major version: chooses the template
    QString CadenaCodBarras;
    QString ProvinciaVacantesAnterior;
};

// The session's own tables beside the catalog's.
struct TablasSesion
{
    RecordsetPtr rsSolicitudesUsuario;
    RecordsetPtr rsPuestosVacantes, rsPuestosResultas;
    // Cursors of their own over rsAreas and rsZonas, made by the application form for the Resultas page.
    RecordsetPtr rsAreasClon, rsZonasClon;
};

// The state of one run of the program: folders, the signed-in user, the chosen application file,
// every table and the settings read from conf.xml. Forms receive it; nothing reaches it through a
// global.
class Sesion
{
public:
    // `carpetaPrograma` is the folder that holds the program and all its data, without a trailing "/".
    Sesion(const QString& carpetaPrograma, ServicioMensajes& mensajes);
    Sesion(const CarpetasPrograma& carpetas, ServicioMensajes& mensajes);

    ServicioMensajes& Mensajes() const { return *m_mensajes; }

    const CarpetasPrograma& Carpetas() const { return m_carpetas; }
    const QString& CarpetaPrograma() const { return m_carpetas.programa; }
    // Where this person's work is written: saved applications, the catalog's working file, traces.
    const QString& CarpetaDatos() const { return m_carpetas.datos; }
    RutasSesion rutas;
    UsuarioSesion usuario;
    SolicitudSesion solicitud;
    Catalogo cat;
    TablasSesion tablas;

    // Opens the application form; installed by the layer that owns that form.
    std::function<void(Sesion&)> AbreSolicitud;

    // Closes and releases the session's tables; never fails, whatever was loaded.
    void CierraRecordsets();

private:
    CarpetasPrograma m_carpetas;
    ServicioMensajes* m_mensajes;
};

// The 21-character name of an application's document file: DNI padded with "0" to 9, the body code
// padded with "_" to 6, "0" and the group letter, ".doc". Each part is first cut to its width (9, 6
// and 1 characters). Returns an empty name, with a message in `error`, when a part would put a path
// separator, ".." or a control character into the name.
QString NombreFicheroSolicitud(const QString& dni, const QString& cuerpo, const QString& grupo,
                               QString* error = nullptr);
// The list file of the same application: the same 17-character stem and ".xml".
QString NombreFicheroLista(const QString& ficheroSolicitud);
// Whether `nombre` is a saved application of `dni`: 21 characters, ".doc" in any case, and the
// first 9 characters equal to `dni` but for the letters' case.
bool EsSolicitudDe(const QString& nombre, const QString& dni);
// The name under which the application `fichero` is saved in `rutaTemp`: `fichero` itself when it
// is there or nothing is, otherwise the one whose NIF differs from its own only in letter case.
QString SolicitudGuardadaConNombre(const QString& rutaTemp, const QString& fichero);

// The program folder: `--carpeta DIR` when given (and removed from `argumentos`), otherwise the
// executable's folder. `indicada` tells which.
QString CarpetaProgramaDe(QStringList& argumentos, bool* indicada = nullptr);

} // namespace marbel
