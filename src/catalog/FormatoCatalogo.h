#pragma once
#include <span>

namespace marbel::formato {

// One field of a catalog table: its name and declared maximum length, and the 1-based column and
// width it is read from in the table's file (inicio 0: not read from the file, the field is
// filled otherwise or stays empty). Whoever writes catalog files lays the fields out here.
// `clave`: every record of the file fills it (a line that is not blank and leaves it blank is not
// a record of this file).
struct CampoCatalogo
{
    const char* nombre;
    int tamano;
    int inicio;
    int largo;
    bool clave = false;
};
using Tabla = std::span<const CampoCatalogo>;

// F0001.enc, F0002.enc
inline constexpr CampoCatalogo Provincias[] = {{"CodProvincia", 2, 1, 2, true}, {"Provincia", 20, 3, 20, true}};
// F0003.enc: province (1-2), locality code (3-5), name (6-65)
inline constexpr CampoCatalogo Localidades[] = {
    {"CodLocalidad", 7, 3, 3, true}, {"Localidad", 60, 6, 60, true}, {"CodProvincia", 2, 1, 2, true}};
// F0004.enc: the group of a body is the first character of its code
inline constexpr CampoCatalogo Cuerpos[] = {
    {"CodCuerpo", 6, 1, 6, true}, {"DescCuerpo", 100, 7, 100, true}, {"Grupo", 1, 1, 1}};
// F0005.enc
inline constexpr CampoCatalogo Grupos[] = {{"Grupo", 1, 1, 1, true}};
// F0006.enc
inline constexpr CampoCatalogo Consejerias[] = {
    {"CodConsejeria", 3, 1, 3, true}, {"Consejeria", 50, 4, 49, true}, {"CodArea", 8, 53, 8},
    {"CodProvincia", 2, 61, 2, true}};
// F0007.enc
inline constexpr CampoCatalogo PlazasGrupos[] = {{"CodPlaza", 5, 1, 5, true}, {"CodGrupo", 1, 6, 1, true}};
// F0008.enc: columns 6 and 7 belong to both fields, so a post key ends with the first two
// characters of its body code
inline constexpr CampoCatalogo PlazasCuerpos[] = {{"CodPlaza", 7, 1, 7, true}, {"CodCuerpo", 6, 6, 6, true}};
// F0009.enc, F0010.enc: column 163 belongs to both CodConsejeria (161-163) and CodLocalidad
// (163-169), so the last character of a department code is the first of its locality code, whose
// first two characters are the province. Area is looked up in rsAreas by CodArea.
inline constexpr CampoCatalogo Convocatorias[] = {
    {"CodConvocatoria", 7, 1, 7, true}, {"NomConvocatoria", 50, 8, 50, true}, {"Consejeria", 50, 58, 50},
    {"Localidad", 53, 108, 53},   {"CodConsejeria", 3, 161, 3},   {"CodLocalidad", 7, 163, 7, true},
    {"CodProvincia", 2, 163, 2},  {"CodArea", 8, 171, 8},         {"CodZona", 8, 179, 8},
    {"Area", 50, 0, 0},           {"Demarcacion", 50, 187, 2}};
// F0011.enc, F0012.enc: only the code is read; the rest is copied from the call table
inline constexpr CampoCatalogo Oferta[] = {{"CodConvocatoria", 5, 1, 5, true}, {"NomConvocatoria", 50, 0, 0},
                                           {"Consejeria", 50, 0, 0},     {"Localidad", 50, 0, 0},
                                           {"CodConsejeria", 3, 0, 0},   {"CodLocalidad", 7, 0, 0},
                                           {"CodProvincia", 2, 0, 0},    {"CodArea", 8, 0, 0},
                                           {"CodZona", 8, 0, 0},         {"Area", 50, 0, 0}};
// F0013.enc (the zone names are code page 850 text)
inline constexpr CampoCatalogo Zonas[] = {{"CodZona", 8, 3, 2, true},
                                          {"Zona", 50, 5, 50, true},
                                          {"CodArea", 8, 1, 2, true},
                                          {"CodProvincia", 2, 55, 2, true},
                                          {"CodInstitucion", 3, 57, 3, true}};
// F0013.enc again: Zona converted from code page 850, province and institution left empty
inline constexpr CampoCatalogo Zonas2[] = {{"CodZona", 8, 3, 2},
                                           {"Zona", 50, 5, 50},
                                           {"CodArea", 8, 1, 2},
                                           {"CodProvincia", 2, 0, 0},
                                           {"CodInstitucion", 2, 0, 0}};
// F0014.enc
inline constexpr CampoCatalogo Areas[] = {
    {"CodArea", 8, 1, 2, true}, {"Area", 50, 5, 50, true}, {"CodProvincia", 2, 3, 2}};
// F0015.enc
inline constexpr CampoCatalogo Situaciones[] = {
    {"CodSituacion", 2, 1, 2, true}, {"Situacion", 60, 4, 60}, {"esOtras", 1, 3, 1}};
// F0016.enc
inline constexpr CampoCatalogo Instituciones[] = {{"CodInstitucion", 2, 1, 2, true}, {"CodLocalidad", 7, 3, 7, true}};
// The post lists of aPlazasCuerpo and aPlazasGrupo (filled from other tables)
inline constexpr CampoCatalogo Plazas[] = {
    {"CodConvocatoria", 5, 0, 0}, {"NomConvocatoria", 50, 0, 0}, {"Consejeria", 50, 0, 0},
    {"Localidad", 53, 0, 0},      {"CodConsejeria", 3, 0, 0},    {"CodLocalidad", 7, 0, 0},
    {"CodProvincia", 2, 0, 0},    {"CodArea", 8, 0, 0},          {"CodZona", 8, 0, 0},
    {"Area", 50, 0, 0},           {"Demarcacion", 50, 0, 0}};

// How a catalog file is told from another one put in its place, since the files carry no header:
// no line, blanks at its end aside, runs past the last column of its layout; every line that is
// not blank fills the key columns; and the files every catalog has rows in are not empty. A file
// of another table, a foreign file or one cut short fails one of them. (F0001 and F0002, F0009
// and F0010, F0011 and F0012 share a layout: those cannot be told apart by their lines.)
struct FormaFichero
{
    const char* contenido; // what its lines are, for messages: "los cuerpos"
    Tabla columnas;        // its layout (F0013.enc: Zonas, whichever table reads it)
    bool admiteVacio;      // a catalog without posts has empty post, link and offer files
};
inline constexpr FormaFichero FormaProvincias{"las provincias", Provincias, false};
inline constexpr FormaFichero FormaLocalidades{"las localidades", Localidades, false};
inline constexpr FormaFichero FormaCuerpos{"los cuerpos", Cuerpos, false};
inline constexpr FormaFichero FormaGrupos{"los grupos", Grupos, false};
inline constexpr FormaFichero FormaConsejerias{"las instituciones", Consejerias, false};
inline constexpr FormaFichero FormaPlazasGrupos{"las plazas de cada grupo", PlazasGrupos, true};
inline constexpr FormaFichero FormaPlazasCuerpos{"las plazas de cada cuerpo", PlazasCuerpos, true};
inline constexpr FormaFichero FormaConvocatorias{"las plazas de una convocatoria", Convocatorias, true};
inline constexpr FormaFichero FormaOferta{"las plazas ofertadas", Oferta, true};
inline constexpr FormaFichero FormaZonas{"las zonas básicas de salud", Zonas, false};
inline constexpr FormaFichero FormaAreas{"las áreas", Areas, false};
inline constexpr FormaFichero FormaSituaciones{"las situaciones administrativas", Situaciones, false};
inline constexpr FormaFichero FormaInstituciones{"las localidades de cada institución", Instituciones, false};

} // namespace marbel::formato
