#include "DocumentoOoxml.h"

#include <exception>
#include <new>

#include "Fallo.h"
#include "ooxml/EscritorOoxml.h"
#include "ooxml/LectorOoxml.h"
#include "ooxml/PaqueteZip.h"
#include "ooxml/Rechazo.h"

// The package's ZIP, its reader and its writer are in ooxml/; this is where the rest of the
// program meets them, and where whatever reading throws is turned into a reason.
namespace marbel {

using namespace documento;
using namespace ooxml;

bool DocumentoOoxml::Lee(const QByteArray& paquete, Documento& doc, QString* error)
{
    const auto falla = [&](const QString& motivo) {
        if (error) *error = motivo;
        return false;
    };
    if (paquete.size() > TamanoMaximoPaquete)
        return falla(QStringLiteral("El fichero ocupa %1, más de los %2 que se admiten en un documento")
                         .arg(Megas(paquete.size()), Megas(TamanoMaximoPaquete)));
    // Nothing the file holds may end the program: whatever goes wrong while reading it is told.
    try {
        PaqueteZip zip;
        QString motivo;
        if (!zip.Abre(paquete, &motivo))
            return falla(QStringLiteral("El fichero no es un documento Office Open XML (%1)").arg(motivo));
        Documento nuevo;
        LectorOoxml lector(zip, nuevo);
        if (!lector.Lee(error)) return false;
        doc = std::move(nuevo);
    } catch (const Rechazo& r) {
        return falla(r.motivo);
    } catch (const std::bad_alloc&) {
        return falla(QStringLiteral("No hay memoria bastante para leer el documento"));
    } catch (const Fallo& f) {
        return falla(f.Descripcion());
    } catch (const std::exception& e) {
        return falla(
            QStringLiteral("No se ha podido leer el documento: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    if (error) error->clear();
    return true;
}

bool DocumentoOoxml::Escribe(const Documento& doc, QByteArray& paquete, QString* error)
{
    EscritorOoxml c(doc);
    return c.Compone(paquete, error);
}

} // namespace marbel
