#pragma once
// How the catalog tools lay a record out as a catalog line, shared by "catalogo cifrar" (from a
// source file's "#columnas" line) and "catalogo generar" (from the layouts of the sample).
//
// Catalog files are Windows-1252 text, one record per line ended by CR LF, every character stored
// as its code minus the catalog offset (FicheroCifrado.h). Some columns hold code page 850 text
// (the zone names of F0013.enc): their bytes are the code page 850 bytes of the characters. A
// catalog line is handled as a QString whose characters all have a Windows-1252 byte; a code page
// 850 column holds the Windows-1252 characters of its code page 850 bytes.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace marbel::admin {

// One field of a record: the 1-based column and width it takes in the catalog line.
struct ColumnaCatalogo
{
    QString nombre;
    int inicio = 0; // 0: not written
    int ancho = 0;
    bool cp850 = false;
};

// The fields of a record, in their order in the source.
struct DisposicionCatalogo
{
    std::vector<ColumnaCatalogo> columnas;
    int largo = 0; // last column written
};

// Reads a layout written as
//   Nombre=inicio:ancho[:cp850] ... Nombre=-
// "-" marks a field kept for the reader of the source and not written. Fields may share columns
// (the catalogs read some columns into two fields); where they do, both must put the same
// character there, blanks of padding included.
bool LeeDisposicion(const QString& texto, DisposicionCatalogo& disposicion, QString& error);

// A layout written in the code; throws Fallo when it is not valid.
DisposicionCatalogo DisposicionFija(const char* texto);

// How a character is named in a message: «c», or U+00NN for a control character.
QString MuestraCaracter(QChar c);

// The character standing for the code page 850 byte of `c`, or nothing when code page 850 has no
// such character.
std::optional<QChar> ComoCp850(QChar c);

// The plain line of a catalog record from its fields, laid out by `disposicion`.
bool ComponeLinea(const DisposicionCatalogo& disposicion, const QStringList& campos, QString& linea,
                  QString& error);

// Appends one line to the bytes of a catalog file: scrambled (or not), Windows-1252, CR LF.
// Throws Fallo when a character cannot be stored.
void AnadeLineaCatalogo(QByteArray& destino, const QString& linea, bool cifrada);

// The lines of a text, without their ends (LF or CR LF); a final line end does not start a line.
QStringList SeparaLineas(const QString& texto);

} // namespace marbel::admin
