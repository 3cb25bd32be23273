#pragma once
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "DocumentoSolicitud.h"
#include "RegistroSolicitud.h"

namespace marbel {

// The description of the application templates, a readable XML file kept with the program's data
// (data/plantillas/plantillas.xml), and the templates made from it: "PlantillaW97.dot" and
// "PlantillaWXP.dot" in each folder "DOT_" + five digits of the catalog folder, one folder per
// combination of visible pages of the form. A hidden page leaves its section out.
//
// The description holds the three legal-order texts typed at "ORDENSAN" and the document's
// layout:
//   <Plantillas fuente="Arial" tamano="8.5" margenes="1.5">
//     <OrdenConvocatoria cuerpo="A5">...</OrdenConvocatoria>
//     <Documento> blocks </Documento>
//   </Plantillas>
// Blocks: <Parrafo>, <Tabla anchos="cm ..." bordes="0|1"> of <Fila alto="cm"> with <Celda> and
// <Etiqueta> cells (columnas="n", filas="n"), <Lista nombre="Cursos|Documentos|Vacantes|Resultas">
// (a table of heading rows; an empty row for the list's first row is added), <SaltoPagina/>, and
// <Seccion pagina="0..4">, kept only when that page is visible. Inline, in paragraphs and cells:
// text, <Campo clave/> (a text form field), <Casilla clave/> (a check box), <Marcador nombre/>,
// <Salto/> (a line break), <Negrita>, and the settings of conf.xml: <Convocatoria/> (its Nombre),
// <Gaceta/> (its gazette text) and <TituloPagina/> (the heading of the section's page). Paragraphs
// and cells take negrita="1", tamano="pt" and alineacion="izquierda|centro|derecha|justificada";
// any element takes variante="W97" or "WXP" to appear in that template only.
class PlantillasSolicitud
{
public:
    PlantillasSolicitud();
    ~PlantillasSolicitud();
    PlantillasSolicitud(const PlantillasSolicitud&) = delete;
    PlantillasSolicitud& operator=(const PlantillasSolicitud&) = delete;

    // Reads the description and the settings it uses from conf.xml. False with the reason, the
    // file and (for the description) the line, on failure.
    bool Carga(const QString& rutaDescripcion, const QString& rutaConf, QString* error = nullptr);

    // The template of one combination of visible pages ("DOT_10110").
    bool Compone(const QString& claveTabs, VarianteWord variante, DocumentoWord& doc, QString* error = nullptr) const;
    // Both templates of every combination under `carpetaFicheros`, and a copy of the description
    // beside them (NombreDescripcionPlantillas), which saving reads for the legal-order texts.
    bool GeneraTodas(const QString& carpetaFicheros, QString* error = nullptr) const;

    // The legal-order text for a body code; "" for a body without one.
    QString TextoOrden(const QString& codigoCuerpo) const;

    // Whether the description's fields are those the form saves (the controls of `campos` that
    // have a key): for a text box a text field of its key, for a list that and its copy (the key
    // and "1"), for an option button a check box; each in both templates with every page shown.
    // Keys compare without regard to case, as the document finds its fields. False, naming the
    // description, with every key missing (and the template it is missing from) and every field or
    // check box of a key the form does not save.
    bool CompruebaCampos(const std::vector<CampoSolicitud>& campos, QString* error = nullptr) const;

    // "DOT_" and one digit per page, for the 32 combinations.
    static std::array<QString, 32> ClavesTabs();

    struct Impl;

private:
    std::unique_ptr<Impl> p;
};

// The copy of the description in the catalog folder.
inline const QString NombreDescripcionPlantillas = QStringLiteral("plantillas.xml");

// The legal-order text of a body read from a description file into `texto`: "" for a body that has
// none (only A5, B6 and B4 have one). False, with `error` naming the file and why, when the file is
// missing, unreadable, not XML or not a description, or lacks the text of one of those three: the
// application would be saved without the order it is made under.
bool TextoOrdenConvocatoria(const QString& rutaDescripcion, const QString& codigoCuerpo, QString& texto,
                            QString* error = nullptr);

} // namespace marbel
