#include "Validacion.h"

#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <functional>
#include <memory>

#include "FicheroCifrado.h" // AvisoCarpetaSoloLectura
#include "FicheroSeguro.h"
#include "FicheroUsuarios.h"
#include "Sesion.h"

namespace marbel {
namespace {

// The document in memory; loaded from RutaUsuarios on first use when nobody loaded it, so that a
// save never replaces a file whose entries were not read.
FicheroUsuarios& Documento(const Sesion& sesion)
{
    Sesion& s = const_cast<Sesion&>(sesion);
    if (!s.usuario.xmlUsuarios && !CargaUsuarios(s, s.rutas.RutaUsuarios))
        s.usuario.xmlUsuarios = std::make_shared<FicheroUsuarios>();
    return *s.usuario.xmlUsuarios;
}

// The stored form of a digest of ours: always 64 hexadecimal digits.
FicheroUsuarios::Digesto DigestoDe(const QString& texto)
{
    return FicheroUsuarios::DigestoDeTexto(HashSHA256(texto)).value_or(FicheroUsuarios::Digesto{});
}

// Why the user file at `ruta` cannot be taken as it stands, or "" when it was read or is not
// there (nobody has a password yet).
QString LeeFicheroUsuarios(const QString& ruta, FicheroUsuarios& fichero)
{
    // Measured before reading: memory follows the file, and no file of the users Marbel admits
    // comes near this.
    const QFileInfo info(ruta);
    if (info.isFile() && info.size() > FicheroUsuarios::TamanoMaximo)
        return QStringLiteral("ocupa %1 MB, mucho más de lo que ocupan los %2 usuarios que admite Marbel")
            .arg(info.size() >> 20)
            .arg(QLocale(QLocale::Spanish, QLocale::Spain).toString(FicheroUsuarios::MaximoUsuarios));
    QByteArray bytes;
    QString motivo;
    switch (LeeFicheroRegular(ruta, bytes, &motivo)) {
    case FalloLectura::Ninguno:
        return fichero.Lee(bytes);
    case FalloLectura::NoExiste:
        // A link to nothing is not a missing file: somebody put it there.
        if (const QString clase = ClaseNoRegular(ruta); !clase.isEmpty())
            return QStringLiteral("no se puede leer: %1 que no lleva a ningún fichero").arg(clase);
        return {};
    default:
        return QStringLiteral("no se puede leer: ") + motivo;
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

} // namespace

bool CargaUsuarios(Sesion& sesion, const QString& ruta)
{
    try {
        auto fichero = std::make_shared<FicheroUsuarios>();
        // A missing file leaves nobody with a password. Any other that cannot be taken as it
        // stands is damaged: nobody signs in and it is never saved over.
        sesion.usuario.FalloUsuarios = LeeFicheroUsuarios(ruta, *fichero);
        if (!sesion.usuario.FalloUsuarios.isEmpty()) fichero->Vacia();
        sesion.usuario.xmlUsuarios = std::move(fichero);
        sesion.rutas.RutaUsuarios = ruta;
        return true;
    } catch (...) {
        return false;
    }
}

bool ExisteUsuario(const Sesion& sesion, const QString& dni)
{
    return Documento(sesion).Busca(DigestoDe(dni)) != nullptr;
}

QString ObtenPwd(const Sesion& sesion, const QString& dni)
{
    // The first entry of a DNI is its own, as in every version of the file.
    const FicheroUsuarios::Entrada* entrada = Documento(sesion).Busca(DigestoDe(dni));
    return entrada ? FicheroUsuarios::TextoDeDigesto(entrada->pwd) : QString();
}

bool ValidaUsuario(const Sesion& sesion, const QString& dni, const QString& pwd)
{
    return DigestosIguales(HashSHA256(pwd), ObtenPwd(sesion, dni));
}

bool AltaUsuario(Sesion& sesion, const QString& dni, const QString& pwd, QString* error)
{
    FicheroUsuarios& fichero = Documento(sesion);
    if (!SePuedeEscribir(sesion, error)) return false;
    if (!fichero.Anade(DigestoDe(dni), DigestoDe(pwd))) {
        if (error)
            *error = QStringLiteral("El fichero de usuarios ya tiene %1 usuarios, el máximo que admite Marbel: no se "
                                    "ha guardado la contraseña. Quite con «marbel-admin usuarios baja» las de quienes "
                                    "ya no usan el programa.\n%2")
                         .arg(QLocale(QLocale::Spanish, QLocale::Spain).toString(FicheroUsuarios::MaximoUsuarios),
                              sesion.rutas.RutaUsuarios);
        return false;
    }
    return GuardaUsuarios(sesion, error);
}

bool BajaUsuario(Sesion& sesion, const QString& dni)
{
    // Every entry of the DNI (a file with two, hand-edited or from an old version, loses both, or
    // the old password would still sign in).
    return Documento(sesion).Quita(DigestoDe(dni));
}

bool GuardaUsuarios(const Sesion& sesion, QString* error)
{
    const FicheroUsuarios& fichero = Documento(sesion);
    if (!SePuedeEscribir(sesion, error)) return false;
    return GuardaFicheroSeguro(sesion.rutas.RutaUsuarios, fichero.Bytes(), error);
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
    return Documento(sesion).Cuenta();
}

bool DigestosIguales(const QString& a, const QString& b)
{
    // The length of a digest is no secret; its content is. Hexadecimal letters count alike in
    // either case ("sha256sum" writes them in lower case).
    if (a.size() != b.size()) return false;
    const auto pliega = [](char16_t c) -> char16_t { return c >= u'a' && c <= u'f' ? char16_t(c - 0x20) : c; };
    char16_t diferencia = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diferencia |= pliega(a[i].unicode()) ^ pliega(b[i].unicode());
    return diferencia == 0;
}

} // namespace marbel
