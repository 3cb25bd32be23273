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

// Unscrambles carpeta + nombre into a working file of its own in carpetaTrabajo (empty lines
// dropped, each line written in Windows-1252 followed by CR LF) and returns the working file's
// name (NombreFicheroTrabajo). An empty `carpetaTrabajo` is `carpeta`; an installed program reads
// its catalog from a folder it cannot write. Each call makes a new file under a name no other call
// or process uses, created exclusively and never through a link, so loads that run at once each
// read their own table and a link or FIFO put in the folder is never written through. The caller
// reads the file and removes it. On any failure nothing is left behind; it shows "Se ha producido
// el siguiente error " + number + "-" + description, then the file's path and the reason on lines
// of their own (critical icon, OK, the program's title), and returns "". A file larger than
// kTamanoMaximoCatalogo is refused unread; memory running out is a failure too, never an
// exception.
// When `lectura` is given it gets the working file's content as text (Windows-1252), as reading
// the file back would give it, and its number of lines, for a caller that would read it at once.
// Working files left by runs that were killed are removed first, unless `quitaRestos` is false (a
// caller that reads many files and has just done so).
// When `trabajo` is given, the text goes into that working file instead (emptied first), which
// stays its owner's to remove; its folder is the one it was made for.
struct LecturaTrabajo
{
    QString texto;
    qsizetype lineas = 0;
};
class FicheroTrabajo;
QString DescifraFichero(const QString& carpeta, const QString& nombre, ServicioMensajes& mensajes,
                        const QString& carpetaTrabajo = {}, LecturaTrabajo* lectura = nullptr,
                        bool quitaRestos = true, FicheroTrabajo* trabajo = nullptr);

// One working file, made on the first write as DescifraFichero makes its own (new, exclusive, never
// through a link, 0600, under NombreFicheroTrabajo) and emptied and written again for each file
// read after it: a reader of many catalog files makes and removes one file, not one each. Removed
// when it goes, and after a failure, which throws FalloFichero naming it and the reason.
class FicheroTrabajo
{
public:
    explicit FicheroTrabajo(const QString& carpeta);
    ~FicheroTrabajo();
    FicheroTrabajo(const FicheroTrabajo&) = delete;
    FicheroTrabajo& operator=(const FicheroTrabajo&) = delete;

    // Writes `plano` as its whole content; returns its name in its folder.
    QString Escribe(const QByteArray& plano);
    // Closes it and leaves it where it is, for whoever reads it next; a failure to close removes it
    // and throws.
    void Suelta();

private:
    void Quita();

    QString m_carpeta;
    QString m_nombre;
    QString m_ruta;
    int m_fd = -1;
};

// A new working file's name: "temp." + the process id + "." + a random part + ".tmp".
QString NombreFicheroTrabajo();

// The most a catalog file may take. The sample's largest takes 0,4 MB and one made by "catalogo
// generar" with its most posts (100.000) 19 MB; a larger file is damaged or not a catalog file,
// and reading it would only take the memory.
constexpr qint64 kTamanoMaximoCatalogo = qint64(64) * 1024 * 1024;

// The whole content of a regular file. Throws FalloFichero: "file not found" when `ruta` does not
// exist, "path/file access error" when it cannot be read or is not a regular file (a folder, or a
// FIFO, which would block the program), "invalid file format" when it is larger than
// `tamanoMaximo` (refused before a byte is read), "out of memory" when memory runs out.
QByteArray LeeFicheroEntero(const QString& ruta, qint64 tamanoMaximo = kTamanoMaximoCatalogo);

// Whether new files can be made in `carpeta` (not so in a program folder installed read-only).
bool CarpetaAdmiteEscritura(const QString& carpeta);

// Added to the failure of a working file that cannot be written because its folder does not admit
// writing: what to do about a program folder installed read-only.
extern const QString AvisoCarpetaSoloLectura;

} // namespace marbel
