#pragma once
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace marbel {

// The options of the personal page that decide what else the page shows.
struct OpcionesDatosPersonales
{
    bool activo = true;            // optActivo: in active service
    bool otrasSituaciones = false; // optOtras: another administrative situation, from the list
    bool situacionEsOtras = false; // the situation chosen in cboSituaciones is one to be typed
    QString situacion;             // the name of the situation chosen in cboSituaciones
    bool conDestino = false;       // OptSi: holds a post
    bool definitivo = false;       // optDefinitivo: the post is held for good
    bool servicioOtros = false;    // optSSOtros: another health service
    bool discapacidad = false;     // optDiscSi
    bool peticionConyuge = false;  // optPetConyugeSi: conditioned on the spouse's application
};

// The rules of the personal page, each run when its option changes.
enum class ReglaDatosPersonales
{
    SituacionAdministrativa, // optActivo / optOtras
    Situacion,               // a situation chosen in cboSituaciones
    Destino,                 // OptSi / OptNo
    Caracter,                // optDefinitivo / its pair
    Servicio,                // optSSOtros / its pair
    Discapacidad,            // optDiscSi / optDiscNo
    PeticionConyuge,         // optPetConyugeSi / optPetConyugeNo
    Forzoso                  // optForzoso chosen
};

// One step of a rule on a control named by its object name. Steps run in order; controls a rule
// does not name stay as they are.
struct PasoRegla
{
    enum class Tipo
    {
        Muestra,  // shows (valor) or hides the control
        Habilita, // enables (valor) or disables it
        Vacia,    // empties a text field, or a list's choice
        Marca,    // checks (valor) or unchecks an option
        Escribe,  // writes `texto` into a text field
        Enfoca    // puts the focus in the control
    };
    Tipo tipo;
    QString control;
    bool valor = true;
    QString texto;
};

// The steps of `regla` for the options as they are now.
std::vector<PasoRegla> PasosRegla(ReglaDatosPersonales regla, const OpcionesDatosPersonales& opciones);

// What the steps leave, control by control: visible, enabled, checked and written text for the
// controls they name (for tests and for readers of the rules).
struct EstadoControl
{
    int visible = -1;   // -1 untouched, 0 hidden, 1 shown
    int habilitado = -1;
    int marcado = -1;
    bool vaciado = false;
    QString texto;
    bool enfocado = false;
};
std::map<QString, EstadoControl> ResultadoPasos(const std::vector<PasoRegla>& pasos);

} // namespace marbel
