/*
 * Turns a personal-page rule and the current options into an ordered list of steps on controls
 * named by object name, and replays such a list into the state it leaves on each control. The
 * three helpers only append steps. PasosRegla picks the steps by rule and options, and may append
 * another rule's steps. ResultadoPasos applies the steps in order, so a later step on the same
 * control overrides an earlier one.
 */
#include "ReglasDatosPersonales.h"

namespace marbel {
namespace {

using Tipo = PasoRegla::Tipo;

void Muestra(std::vector<PasoRegla>& pasos, std::initializer_list<const char*> controles, bool visible)
{
    for (const char* c : controles)
        pasos.push_back({Tipo::Muestra, QString::fromLatin1(c), visible, {}});
}

void Vacia(std::vector<PasoRegla>& pasos, std::initializer_list<const char*> controles)
{
    for (const char* c : controles)
        pasos.push_back({Tipo::Vacia, QString::fromLatin1(c), true, {}});
}

// `valor` matters only to Muestra, Habilita and Marca, and `texto` only to Escribe; Enfoca reads
// neither.
void Paso(std::vector<PasoRegla>& pasos, Tipo tipo, const char* control, bool valor = true, const QString& texto = {})
{
    pasos.push_back({tipo, QString::fromLatin1(control), valor, texto});
}

} // namespace

std::vector<PasoRegla> PasosRegla(ReglaDatosPersonales regla, const OpcionesDatosPersonales& o)
{
    std::vector<PasoRegla> p;
    switch (regla) {
    case ReglaDatosPersonales::SituacionAdministrativa:
        if (o.activo) {
            // In active service there is no situation to name and nothing to come back from.
            Paso(p, Tipo::Habilita, "fraReingreso", false);
            Paso(p, Tipo::Marca, "optReingesoSi", false);
            Paso(p, Tipo::Marca, "optReingresoNo", true);
            Muestra(p, {"txtFechaSit", "lblFechaSit"}, false);
            Vacia(p, {"txtFechaSit"});
            Muestra(p, {"txtSitAdm"}, false);
            Vacia(p, {"txtSitAdm", "cboSituaciones"});
            Muestra(p, {"cboSituaciones"}, false);
        } else {
            Paso(p, Tipo::Habilita, "fraReingreso", true);
            // With `otrasSituaciones` false, the situation list and its text box are left as they
            // are; only the frame and the date come back.
            if (o.otrasSituaciones) {
                Muestra(p, {"cboSituaciones"}, true);
                Vacia(p, {"txtSitAdm"});
            }
            Muestra(p, {"txtFechaSit", "lblFechaSit"}, true);
        }
        break;
    case ReglaDatosPersonales::Situacion:
        // This runs in both branches, before anything else. For a listed situation the Escribe
        // step below then sets the text, so ResultadoPasos reports `vaciado` true together with
        // the written name.
        Vacia(p, {"txtSitAdm"});
        if (o.situacionEsOtras) {
            // A situation the list does not name is typed.
            Muestra(p, {"txtSitAdm"}, true);
            Paso(p, Tipo::Enfoca, "txtSitAdm");
        } else {
            Muestra(p, {"txtSitAdm"}, false);
            // The box stays hidden but still holds the name chosen in the list.
            Paso(p, Tipo::Escribe, "txtSitAdm", true, o.situacion);
        }
        break;
    case ReglaDatosPersonales::Destino:
        Muestra(p, {"Frame7", "Frame3", "fraDefTemp", "txtFecPosesion", "lblPosesion"}, o.conDestino);
        // With a post, the Caracter steps come after the Muestra above, so for txtFecPosesion and
        // lblPosesion the later visibility wins. For example, conDestino true with definitivo
        // false hides both again and empties the date.
        if (!o.conDestino)
            Vacia(p, {"txtFecPosesion", "txtPuesto", "txtLocalidadPuesto", "txtProvinciaPuesto", "txtSS"});
        else
            for (const PasoRegla& paso : PasosRegla(ReglaDatosPersonales::Caracter, o))
                p.push_back(paso);
        break;
    case ReglaDatosPersonales::Caracter:
        // Only a post held for good has a date of taking it.
        Muestra(p, {"txtFecPosesion", "lblPosesion"}, o.definitivo);
        if (!o.definitivo) Vacia(p, {"txtFecPosesion"});
        break;
    case ReglaDatosPersonales::Servicio:
        Muestra(p, {"txtSS"}, o.servicioOtros);
        if (!o.servicioOtros) Vacia(p, {"txtSS"});
        break;
    case ReglaDatosPersonales::Discapacidad:
        Muestra(p, {"lblAdap", "lblTipoDis", "txtAdaptaciones", "txtTipoDisc"}, o.discapacidad);
        if (!o.discapacidad) Vacia(p, {"txtAdaptaciones", "txtTipoDisc"});
        break;
    case ReglaDatosPersonales::PeticionConyuge:
        Muestra(p, {"fraDNIConyuge"}, o.peticionConyuge);
        if (!o.peticionConyuge) Vacia(p, {"txtDNIConyuge", "txtConyuApellido1", "txtCOnyuApellido2", "txtConyuNombre"});
        break;
    case ReglaDatosPersonales::Forzoso:
        // A forced participant cannot condition the application on a spouse's: both frames go.
        Paso(p, Tipo::Marca, "optPetConyugeNo", true);
        Muestra(p, {"fraDNIConyuge"}, false);
        Vacia(p, {"txtDNIConyuge"});
        Muestra(p, {"fraAcopPetConyu"}, false);
        break;
    }
    return p;
}

std::map<QString, EstadoControl> ResultadoPasos(const std::vector<PasoRegla>& pasos)
{
    std::map<QString, EstadoControl> r;
    for (const PasoRegla& paso : pasos) {
        // The first step on a control creates its state as untouched (-1, not emptied), so every
        // control a step names appears in the result.
        EstadoControl& e = r[paso.control];
        switch (paso.tipo) {
        case Tipo::Muestra: e.visible = paso.valor; break;
        case Tipo::Habilita: e.habilitado = paso.valor; break;
        case Tipo::Marca: e.marcado = paso.valor; break;
        case Tipo::Vacia:
            // Emptying also drops text that an earlier Escribe wrote. A later Escribe writes
            // again, and `vaciado` stays true.
            e.vaciado = true;
            e.texto.clear();
            break;
        case Tipo::Escribe: e.texto = paso.texto; break;
        case Tipo::Enfoca: e.enfocado = true; break;
        }
    }
    return r;
}

} // namespace marbel
