#include "Validacion.h"

#include <QFile>
#include <memory>

#include "Sesion.h"
#include "XmlDocumento.h"

namespace marbel {
namespace {

const QString RutaRaiz = QStringLiteral("//Usuarios");
const QString RutaEntradas = QStringLiteral("//Usuarios/*");

// The document in memory; loaded from RutaUsuarios on first use when nobody loaded it, so that a
// save never replaces a file whose entries were not read.
XmlDocumento& Documento(const Sesion& sesion)
{
    Sesion& s = const_cast<Sesion&>(sesion);
    if (!s.xmlUsuarios && !CargaUsuarios(s, s.RutaUsuarios)) s.xmlUsuarios = std::make_shared<XmlDocumento>();
    return *s.xmlUsuarios;
}

// Whether the file at `ruta` exists and holds something other than blanks: then a failed load
// means entries that were not read, and writing the file would lose them.
bool TieneContenido(const QString& ruta)
{
    QFile fichero(ruta);
    if (!fichero.exists()) return false;
    // A file that cannot even be opened may hold entries too.
    if (!fichero.open(QIODevice::ReadOnly)) return true;
    return !fichero.readAll().trimmed().isEmpty();
}

// False, with the reason in `error`, when the user file was there but could not be read.
bool SePuedeEscribir(const Sesion& sesion, QString* error)
{
    if (sesion.FalloUsuarios.isEmpty()) return true;
    if (error)
        *error = QStringLiteral("El fichero de usuarios está dañado y no se ha modificado: ") +
                 sesion.FalloUsuarios;
    return false;
}

} // namespace

bool CargaUsuarios(Sesion& sesion, const QString& ruta)
{
    try {
        sesion.xmlUsuarios = std::make_shared<XmlDocumento>();
        sesion.FalloUsuarios.clear();
        // A file that is missing or does not parse leaves the document empty, which is not a failure
        // for signing in; but one with content that did not parse must not be saved over.
        if (!sesion.xmlUsuarios->Carga(ruta) && TieneContenido(ruta))
            sesion.FalloUsuarios = sesion.xmlUsuarios->Error();
        sesion.RutaUsuarios = ruta;
        return true;
    } catch (...) {
        return false;
    }
}

bool ExisteUsuario(const Sesion& sesion, const QString& dni)
{
    // The digest is hexadecimal: it cannot break out of the quotes of the path.
    return !Documento(sesion).SeleccionaNodo(RutaRaiz + "/Usuario[DNI='" + HashSHA256(dni) + "']").EsNulo();
}

QString ObtenPwd(const Sesion& sesion, const QString& dni)
{
    const QString digesto = HashSHA256(dni);
    for (const XmlNodo& entrada : Documento(sesion).SeleccionaNodos(RutaEntradas)) {
        if (entrada.SeleccionaNodo(QStringLiteral("DNI")).Texto() == digesto)
            return entrada.SeleccionaNodo(QStringLiteral("Pwd")).Texto();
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
                             .arg(sesion.RutaUsuarios);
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
    const int total = int(xml.SeleccionaNodos(RutaEntradas).size());
    for (int i = 0; i < total; ++i) {
        const QString entrada = RutaRaiz + QStringLiteral("/Usuario[%1]").arg(i);
        if (xml.SeleccionaNodo(entrada + QStringLiteral("/DNI")).Texto() == digesto)
            return xml.SeleccionaNodo(RutaRaiz).QuitaHijo(xml.SeleccionaNodo(entrada));
    }
    return false;
}

bool GuardaUsuarios(const Sesion& sesion, QString* error)
{
    const XmlDocumento& xml = Documento(sesion);
    if (!SePuedeEscribir(sesion, error)) return false;
    if (xml.Guarda(sesion.RutaUsuarios)) return true;
    if (error) *error = xml.Error();
    return false;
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
