#pragma once
#include <QString>
#include <functional>

#include "Catalogo.h"
#include "ProgresoCarga.h"

namespace marbel {

class ServicioMensajes;

// How a loading ended. After Fallida the failure has been shown ("Error en línea " + step...) and
// the tables loaded until then stay; after FinPrograma ("error al cargar plazas" has been shown)
// the program must end at once.
struct ResultadoCarga
{
    enum class Estado
    {
        Terminada,
        Fallida,
        FinPrograma
    };
    Estado estado = Estado::Terminada;
    int paso = 0; // the step that failed, 1 to 21
    int numero = 0;
    QString descripcion;
    // For a failure that concerns a file: "\n", its path and, on a further line, the reason; to be
    // added after the message that reports the failure.
    QString lineasFichero;

    bool Terminada() const { return estado == Estado::Terminada; }
};

// The steps of the whole loading sequence that appear in its failure messages.
namespace pasos_carga {
constexpr int Ultimo = 21;
constexpr int Convocatorias = 14;
} // namespace pasos_carga

// The bar advances by this much at each step of the sequence and per post list built.
constexpr int16_t kPasoProgreso = 30;

// Why the printed application cannot take the given number of posts on each sheet of posts, ""
// when it can: the caller, who knows the templates, measures them.
using CompruebaPlazasPorHoja = std::function<QString(int plazasPorHoja)>;

// Loads every catalog table except rsCuerpos (already loaded), creates the empty application
// tables, builds aPlazasCuerpo and aPlazasGrupo and reads the program's name from conf.xml, in
// the fixed order of the loading form, reporting through `progreso`. `carpetaPrograma` holds
// conf.xml; `rutaFicheros` (with its trailing separator) the catalog files and FicheroTexto.txt;
// `rutaTrabajo` receives the working file (the catalog folder when empty).
// `plazasPorHoja`, when given, checks conf.xml's posts a printed page with the settings.
// A failure is shown through `mensajes` before returning.
ResultadoCarga CargaCatalogo(const QString& carpetaPrograma, const QString& rutaFicheros, Catalogo& cat,
                             ServicioMensajes& mensajes, ProgresoCarga& progreso,
                             const QString& rutaTrabajo = {}, const CompruebaPlazasPorHoja& plazasPorHoja = {});

// Start-up: loads rsCuerpos alone. A failure to unscramble F0004.enc has been shown through
// `mensajes`; the failure that follows is returned (Fallida, with number and description) for
// the start-up procedure to report.
ResultadoCarga CargaCuerposInicio(const QString& rutaFicheros, Catalogo& cat, ServicioMensajes& mensajes,
                                  const QString& rutaTrabajo = {});

} // namespace marbel
