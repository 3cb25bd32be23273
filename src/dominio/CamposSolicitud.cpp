/*
 * Holds the single table of the personal page's data controls, in the form's control order, and
 * hands it out in two shapes. One is a read-only view of the static definitions themselves; the
 * other is a freshly built list of record fields with the name, key and kind converted to QString
 * and no values set. Because every caller walks the same array, the position of a row decides
 * where that control falls for all of them: inserting or moving a row shifts every later control
 * for saving, reloading, printing and the templates alike.
 */
#include "CamposSolicitud.h"

namespace marbel {

namespace {
using T = CampoSolicitud::Tipo;
// One row per control: the widget name, the document field key and the kind. Rows whose key is
// empty stay in the table so the order still matches the form.
constexpr DefinicionCampo kCampos[] = {
    {"txtApellido1", "PRIMERAPELLIDO", T::Texto},
    {"txtApellido2", "SEGUNDOAPELLIDO", T::Texto},
    {"txtNombre", "NOMBRE", T::Texto},
    {"txtDNI", "NDNI", T::Texto},
    {"txtFecNacimiento", "FECHANACIMIENTO", T::Texto},
    {"txtTelefono", "TELEFONO", T::Texto},
    {"txtDomicilio", "DOMICILIO", T::Texto},
    {"txtLocalidad", "LOCALIDAD", T::Texto},
    {"cboProvincia", "PROVINCIA", T::Lista},
    {"txtCP", "CPOSTAL", T::Texto},
    {"optDiscSi", "DISCAPACIDADSI", T::Opcion},
    {"optDiscNo", "DISCAPACIDADNO", T::Opcion},
    {"txtTipoDisc", "TIPODISCAPACIDAD", T::Texto},
    {"txtAdaptaciones", "ADAPTACIONESPRECISAS", T::Texto},
    {"cboCuerpo", "CUERPOOESCALA", T::Lista},
    {"cboGrupo", "GRUPO", T::Lista},
    {"txtNRP", "NUMEROREGISTRO", T::Texto},
    {"txtFechaIngreso", "FECHAINGRESO", T::Texto},
    {"optActivo", "ACTIVO", T::Opcion},
    {"optOtras", "OTRAS", T::Opcion},
    {"cboSituaciones", "", T::Lista},
    {"txtSitAdm", "CUALOTRAS", T::Texto},
    {"txtFechaSit", "FECHASIT", T::Texto},
    {"OptSi", "", T::Opcion},
    {"OptNo", "", T::Opcion},
    {"optDefinitivo", "DEFINITIVO", T::Opcion},
    {"optTemporal", "TEMPORAL", T::Opcion},
    {"txtFecPosesion", "FECHAPOSESION", T::Texto},
    {"optSSRedsa", "REDSA", T::Opcion},
    {"optSSOtros", "SSOTROS", T::Opcion},
    {"txtSS", "SSCUALOTROS", T::Texto},
    {"txtDemarDest", "DESTDEMARCACION", T::Texto},
    {"txtLocaDest", "DESTLOCALIDAD", T::Texto},
    {"txtPuesto", "INSTITUCION", T::Texto},
    {"txtLocalidadPuesto", "LOCALIDADPUESTO", T::Texto},
    {"txtProvinciaPuesto", "PROVINCIAPUESTO", T::Texto},
    {"cboProvinciasReg", "PROVINCIAReg", T::Lista},
    {"cboAreaReg", "AREAReg", T::Lista},
    {"cboZBSReg", "ZBSReg", T::Lista},
    {"cboLocalidadesReg", "LOCALIDADReg", T::Lista},
    {"optVoluntario", "VOLUNTARIO", T::Opcion},
    {"optForzoso", "FORZOSO", T::Opcion},
    {"optReingesoSi", "REINGRESOSI", T::Opcion},
    {"optReingresoNo", "REINGRESONO", T::Opcion},
    {"optPetConyugeSi", "SEACOMPAÑAPETICIONSI", T::Opcion},
    {"optPetConyugeNo", "SEACOMPAÑAPETICIONNO", T::Opcion},
    {"txtConyuApellido1", "CONYUPRIMERAPELLIDO", T::Texto},
    {"txtCOnyuApellido2", "CONYUSEGUNDOAPELLIDO", T::Texto},
    {"txtConyuNombre", "CONYUNOMBRE", T::Texto},
    {"txtDNIConyuge", "NDNICONYUGE", T::Texto},
    {"cboPrefLocalidad", "LOCALIDADPREFERENCIA", T::Lista},
    {"cboPrefProvincia", "ZBSPREFERENCIA", T::Lista},
    {"cboPrefArea", "AREAPREFERENCIA", T::Lista},
};
} // namespace

// A view into the static array: it stays valid for the whole run and no copy is made.
std::span<const DefinicionCampo> CamposDatosPersonales()
{
    return kCampos;
}

std::vector<CampoSolicitud> CamposSinValores()
{
    // Built anew on each call, so callers may fill the values in without touching the table.
    std::vector<CampoSolicitud> campos;
    for (const DefinicionCampo& d : kCampos) {
        CampoSolicitud c;
        // Keys such as SEACOMPAÑAPETICIONSI hold non-ASCII letters, so the literals' bytes are
        // read as UTF-8 rather than Latin-1.
        c.control = QString::fromUtf8(d.control);
        c.clave = QString::fromUtf8(d.clave);
        c.tipo = d.tipo;
        // One field per row, pushed in table order, so index i here is row i of
        // CamposDatosPersonales.
        campos.push_back(c);
    }
    return campos;
}

} // namespace marbel
