#include "Validacion.h"

#include <QFileInfo>
#include <QLockFile>
#include <functional>
#include <memory>

#include "FicheroCifrado.h" // AvisoCarpetaSoloLectura
#include "FicheroSeguro.h"
#include "Sesion.h"
#include "XmlDocumento.h"

namespace marbel {
namespace {

// The users are the entries of the root element, and no others: an element of the same name
// nested inside an entry (in a DNI, say) would be found by one reading and missed by a change,
// and a password set would not be the one that signs in.
const QString RutaRaiz = QStringLiteral("/Usuarios");
const QString RutaEntradas = QStringLiteral("/Usuarios/*");

// The document in memory; loaded from RutaUsuarios on first use when nobody loaded it, so that a
// save never replaces a file whose entries were not read.
XmlDocumento& Documento(const Sesion& sesion)
{
    Sesion& s = const_cast<Sesion&>(sesion);
    if (!s.usuario.xmlUsuarios && !CargaUsuarios(s, s.rutas.RutaUsuarios)) s.usuario.xmlUsuarios = std::make_shared<XmlDocumento>();
    return *s.usuario.xmlUsuarios;
}

// Whether the file at `ruta` exists and holds something other than blanks: then a failed load
// means entries that were not read, and writing the file would lose them.
bool TieneContenido(const QString& ruta)
{
    QByteArray datos;
    switch (LeeFicheroRegular(ruta, datos)) {
    case FalloLectura::NoExiste:
        return false;
    case FalloLectura::Ninguno:
        return !datos.trimmed().isEmpty();
    default:
        // A file that cannot even be read may hold entries too.
        return true;
    }
}

// False, with the reason in `error`, when the user file was there but could not be read.
bool SePuedeEscribir(const Sesion& sesion, QString* error)
{
    if (sesion.usuario.FalloUsuarios.isEmpty()) return true;
    if (error)
        *error = QStringLiteral("El fichero de usuarios está dañado y no se ha modificado: ") +
                 sesion.usuario.FalloUsuarios + QStringLiteral("\n") + sesion.rutas.RutaUsuarios;
    return false;
}

// Another run (the program, or the support tool) may hold the user file this long before a change
// gives up; a change itself takes a fraction of a second even with many thousands of users.
constexpr int EsperaBloqueoMs = 10000;

// What to do when an installed program's shared folder refuses a person.
QString AvisoCarpetaUsuarios()
{
    return QStringLiteral("Las contraseñas de todos los usuarios de este equipo se guardan en una carpeta "
                          "compartida que solo pueden modificar los miembros del grupo «%1». Pida al "
                          "administrador del equipo que le añada a ese grupo (adduser USUARIO %1) y vuelva "
                          "a iniciar la sesión del equipo.")
        .arg(GrupoUsuarios);
}

// Runs `cambio` holding the lock file of the user file, so that two runs that read, change and
// write the file never interleave and lose each other's entries.
bool ConBloqueo(const Sesion& sesion, QString* error, const std::function<bool()>& cambio)
{
    const QString ruta = sesion.rutas.RutaUsuarios + QStringLiteral(".lock");
    QLockFile bloqueo(ruta);
    if (!bloqueo.tryLock(EsperaBloqueoMs)) {
        if (error) {
            switch (bloqueo.error()) {
            case QLockFile::LockFailedError:
                *error = QStringLiteral("El fichero de usuarios está en uso por otro programa (Marbel o "
                                        "marbel-admin) y no se ha modificado; inténtelo de nuevo.\n") +
                         sesion.rutas.RutaUsuarios;
                break;
            case QLockFile::PermissionError:
                // Installed, the shared folder admits the members of one group; otherwise this is
                // typically a program folder copied somewhere read-only. Either way the file could not
                // be saved either.
                *error = QStringLiteral("No se puede crear el fichero de bloqueo del fichero de usuarios: "
                                        "permiso denegado.\n") +
                         ruta + QStringLiteral("\n") +
                         (sesion.Carpetas().instalada ? AvisoCarpetaUsuarios() : AvisoCarpetaSoloLectura);
                break;
            default:
                if (sesion.Carpetas().instalada && !QFileInfo(sesion.Carpetas().usuarios).isDir()) {
                    *error = QStringLiteral("No existe la carpeta compartida del fichero de usuarios:\n") +
                             sesion.Carpetas().usuarios + QStringLiteral("\n") +
                             QStringLiteral("La crea la instalación del programa; pida al administrador del "
                                            "equipo que lo instale de nuevo.");
                    break;
                }
                *error =
                    QStringLiteral("No se puede crear el fichero de bloqueo del fichero de usuarios.\n") +
                    ruta;
                break;
            }
        }
        return false;
    }
    return cambio();
}

// Reads the user file again, for a change made under the lock: what is on disk now, not what this
// run read when it started, is what the change applies to.
bool RecargaParaCambiar(Sesion& sesion, QString* error)
{
    if (!CargaUsuarios(sesion, sesion.rutas.RutaUsuarios)) {
        if (error) *error = QStringLiteral("No se puede leer el fichero de usuarios\n") + sesion.rutas.RutaUsuarios;
        return false;
    }
    return SePuedeEscribir(sesion, error);
}

// The text of the first child element named `nombre`, as "nombre" selected from the entry.
QString TextoHijo(const XmlNodo& entrada, const QString& nombre)
{
    for (const XmlNodo& h : entrada.Hijos())
        if (h.Nombre() == nombre) return h.Texto();
    return {};
}

} // namespace

bool CargaUsuarios(Sesion& sesion, const QString& ruta)
{
    try {
        sesion.usuario.xmlUsuarios = std::make_shared<XmlDocumento>();
        sesion.usuario.FalloUsuarios.clear();
        // A missing or blank file leaves the document empty: nobody has a password yet. One with
        // content that could not be read or parsed is damaged: nobody signs in and it is never
        // saved over.
        if (!sesion.usuario.xmlUsuarios->Carga(ruta) && TieneContenido(ruta))
            sesion.usuario.FalloUsuarios = sesion.usuario.xmlUsuarios->Motivo();
        sesion.rutas.RutaUsuarios = ruta;
        return true;
    } catch (...) {
        return false;
    }
}

bool ExisteUsuario(const Sesion& sesion, const QString& dni)
{
    // An entry is known by its first DNI, as reading its password and removing it know it (an
    // entry with a second DNI must not count as that DNI's user: changing the first one's
    // password would remove it).
    const QString digesto = HashSHA256(dni);
    for (const XmlNodo& entrada : Documento(sesion).SeleccionaNodos(RutaEntradas))
        if (entrada.Nombre() == u"Usuario" && TextoHijo(entrada, QStringLiteral("DNI")) == digesto) return true;
    return false;
}

QString ObtenPwd(const Sesion& sesion, const QString& dni)
{
    const QString digesto = HashSHA256(dni);
    for (const XmlNodo& entrada : Documento(sesion).SeleccionaNodos(RutaEntradas)) {
        if (entrada.Nombre() == u"Usuario" && TextoHijo(entrada, QStringLiteral("DNI")) == digesto)
            return TextoHijo(entrada, QStringLiteral("Pwd"));
    }
    return {};
}

bool ValidaUsuario(const Sesion& sesion, const QString& dni, const QString& pwd)
{
    return DigestosIguales(HashSHA256(pwd), ObtenPwd(sesion, dni));
}

bool AltaUsuario(Sesion& sesion, const QString& dni, const QString& pwd, QString* error)
{
    XmlDocumento& xml = Documento(sesion);
    if (!SePuedeEscribir(sesion, error)) return false;
    XmlNodo usuarios = xml.SeleccionaNodo(RutaRaiz);
    if (!usuarios) {
        if (xml.Raiz()) {
            // Another root element: there is nowhere to put the entry without discarding it.
            if (error)
                *error = QStringLiteral("El fichero de usuarios no tiene el elemento Usuarios: «%1»")
                             .arg(sesion.rutas.RutaUsuarios);
            return false;
        }
        usuarios = xml.Documento().AnadeElemento(QStringLiteral("Usuarios"));
    }

    XmlDocumento fragmento;
    fragmento.CargaTexto(QStringLiteral("<Usuario><DNI>") + HashSHA256(dni) + QStringLiteral("</DNI><Pwd>") +
                         HashSHA256(pwd) + QStringLiteral("</Pwd></Usuario>"));
    if (!usuarios.AnadeHijo(fragmento.Documento())) {
        if (error) *error = QStringLiteral("No se ha podido añadir el usuario");
        return false;
    }
    return GuardaUsuarios(sesion, error);
}

bool BajaUsuario(Sesion& sesion, const QString& dni)
{
    XmlDocumento& xml = Documento(sesion);
    const QString digesto = HashSHA256(dni);
    XmlNodo usuarios = xml.SeleccionaNodo(RutaRaiz);
    // One pass over the entries: a file with two entries for one DNI (hand-edited, or from an old
    // version) loses both, or the old password would still sign in.
    bool quitada = false;
    for (const XmlNodo& entrada : usuarios.Hijos()) {
        if (entrada.Nombre() == u"Usuario" && TextoHijo(entrada, QStringLiteral("DNI")) == digesto)
            quitada = usuarios.QuitaHijo(entrada) || quitada;
    }
    return quitada;
}

bool GuardaUsuarios(const Sesion& sesion, QString* error)
{
    const XmlDocumento& xml = Documento(sesion);
    if (!SePuedeEscribir(sesion, error)) return false;
    if (xml.Guarda(sesion.rutas.RutaUsuarios)) return true;
    if (error) *error = xml.Error();
    return false;
}

bool FijaPwdUsuario(Sesion& sesion, const QString& dni, const QString& pwd, QString* error, bool* sustituida)
{
    if (sustituida) *sustituida = false;
    const QString noAdmitido = CaracterNoAdmitidoEnPwd(pwd);
    if (!noAdmitido.isEmpty()) {
        if (error) *error = MensajePwdNoAdmitida(noAdmitido);
        return false;
    }
    return ConBloqueo(sesion, error, [&] {
        if (!RecargaParaCambiar(sesion, error)) return false;
        const bool habia = BajaUsuario(sesion, dni);
        if (!AltaUsuario(sesion, dni, pwd, error)) return false;
        if (sustituida) *sustituida = habia;
        return true;
    });
}

bool EliminaUsuario(Sesion& sesion, const QString& dni, QString* error, bool* habia)
{
    if (habia) *habia = false;
    return ConBloqueo(sesion, error, [&] {
        if (!RecargaParaCambiar(sesion, error)) return false;
        // Nothing removed, nothing to write.
        if (!BajaUsuario(sesion, dni)) return true;
        if (!GuardaUsuarios(sesion, error)) return false;
        if (habia) *habia = true;
        return true;
    });
}

QString CaracterNoAdmitidoEnPwd(const QString& pwd)
{
    // The digest takes one byte per character: beyond ISO-8859-1 two passwords would share it.
    // The password is upper-cased before hashing, and a few Latin-1 letters ("ÿ", "µ") have their
    // capital outside it.
    for (const char32_t c : pwd.toUcs4()) {
        const QString caracter = QString::fromUcs4(&c, 1);
        bool fuera = c > 0xFF;
        for (const QChar mayuscula : caracter.toUpper())
            fuera = fuera || mayuscula.unicode() > 0xFF;
        if (fuera) return caracter;
    }
    return {};
}

QString MensajePwdNoAdmitida(const QString& caracter)
{
    return QStringLiteral("La contraseña no puede llevar el carácter «%1». Use solo letras, cifras y signos "
                          "del alfabeto latino (ISO-8859-1).")
        .arg(caracter);
}

int CuentaUsuarios(const Sesion& sesion)
{
    return int(Documento(sesion).SeleccionaNodos(RutaRaiz + QStringLiteral("/Usuario")).size());
}

bool DigestosIguales(const QString& a, const QString& b)
{
    // The length of a digest is no secret; its content is.
    if (a.size() != b.size()) return false;
    char16_t diferencia = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diferencia |= a[i].unicode() ^ b[i].unicode();
    return diferencia == 0;
}

} // namespace marbel
