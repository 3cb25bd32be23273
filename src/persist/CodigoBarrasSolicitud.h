#pragma once
#include <QImage>
#include <QString>
#include <cstdint>

#include "RegistroSolicitud.h"

namespace marbel {

// The first page's barcode record: 38 fields of the applicant's data, each followed by "|".
// Options give "S"/"N" (the situation "A"/"O", the health service "S"/"O" and the post "D"/"P",
// both empty without a current post), dates "YYYYMMDD" ("00000000" when empty), lists their code.
// A "|" typed inside a value becomes a blank, so that the record always has exactly 38 fields.
QString ComponeCodBarras(const RegistroSolicitud& registro);

// The record as it is kept for printing: every "Ð" read as "Ñ".
QString CadenaCodBarrasDe(const QString& registro);

// The application's 15-character key in the barcode texts: the DNI padded with blanks to 9, the
// second character of the body's code padded with "0" to 5, the group padded with a blank to 1.
QString ClaveSolicitud(const RegistroSolicitud& registro);

// One row of a page of posts in its barcode: the order padded with "0" to 4, the post code padded
// with blanks to 5.
QString DatosPaginaPlaza(qint64 orden, const QString& codigo);

// Whether the row with order `orden` ends a printed page of posts, for `total` rows and
// `porPagina` rows a page: after every `porPagina`-th row; when more than 31 rows would be left
// for the last page, after the 31st of them, so that the last page never holds more; and after
// the last row.
bool TerminaPaginaPlazas(qint64 orden, qint64 total, qint64 porPagina);

// The text as the barcode carries it: "&" becomes a blank, then accented vowels, "ñ" and "Ñ" become
// "&" and the plain letter, "º" "ª" "·" become ".", the double quote "'", "¿?¡!" blanks, "ç" "c".
QString SustituyeCaracteresCodBarras(const QString& texto);

// The height given for a barcode picture, times 1.3, rounded to the nearest (halves to even).
int16_t AltoCodBarras(int16_t alto);

// Makes the picture of a barcode, in memory: the text is substituted (the caller's text too), the
// height scaled (and given back), and a PDF417 symbol drawn for `ancho` × `alto` twips (at
// CodigoBarrasPDF417::kPuntosPorPulgada). A null picture, with `error` set, when the text does not
// fit in a symbol or the symbol in the rectangle.
QImage GeneraImagenCodBarras(QString& texto, int16_t ancho, int16_t& alto, QString* error = nullptr);

} // namespace marbel
