#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace marbel {

class ServicioMensajes;

// Catalog files are Windows-1252 text, one record per line (CR LF), each character stored as its
// code minus this offset. The one place the offset is kept.
constexpr int16_t kDesplazamientoCatalogo = 5;

// Adds `desplazamiento` to the Windows-1252 code of every character of `linea`. Throws Fallo when
// a character has no Windows-1252 code or the result leaves 0-255.
QString DescifraLinea(const QString& linea, int16_t desplazamiento);
// The inverse, for the tool that writes catalog files.
QString CifraLinea(const QString& linea, int16_t desplazamiento = kDesplazamientoCatalogo);

// Unscrambles carpeta + nombre into carpeta + "temp.tmp" (created or emptied; empty lines dropped,
// each line written in Windows-1252 followed by CR LF) and returns "temp.tmp". On any failure shows
// "Se ha producido el siguiente error " + number + "-" + description (critical icon, OK, the
// program's title), closes both files and returns "".
QString DescifraFichero(const QString& carpeta, const QString& nombre, ServicioMensajes& mensajes);

// The whole content of a file. Throws Fallo: "file not found" when `ruta` does not exist, "path/file
// access error" when it is a folder or cannot be read (as opening the catalog folder itself does
// after DescifraFichero has failed).
QByteArray LeeFicheroEntero(const QString& ruta);

} // namespace marbel
