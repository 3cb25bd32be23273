#include "Validacion.h"

#include <memory>

#include "Sesion.h"
#include "XmlDocumento.h"

namespace marbel {
namespace {

const QString RutaRaiz = QStringLiteral("//Usuarios");
const QString RutaEntradas = QStringLiteral("//Usuarios/*");

// The document in memory; an empty one when the file was never loaded, so that every routine can
// run (as with a missing file: nobody has an entry).
XmlDocumento& Documento(const Sesion& sesion)
{
    auto& xml = const_cast<Sesion&>(sesion).xmlUsuarios;
    if (!xml) xml = std::make_shared<XmlDocumento>();
    return *xml;
}

} // namespace

bool CargaUsuarios(Sesion& sesion, const QString& ruta)
{
    try {
        sesion.xmlUsuarios = std::make_shared<XmlDocumento>();
        // A file that is missing or does not parse leaves the document empty, which is not a failure.
        sesion.xmlUsuarios->Carga(ruta);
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
