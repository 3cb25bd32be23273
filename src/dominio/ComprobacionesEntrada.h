#pragma once
#include <QChar>
#include <QString>

namespace marbel {

class ServicioMensajes;

// Pads `cadena` with copies of `caracter` up to `longitud` characters, in front when `izquierda`,
// behind otherwise; a longer text comes back unchanged, never cut. `caracter` must be exactly one
// character: otherwise the error is shown through `avisos` (when given) and the result is "".
QString Rellena(const QString& cadena, int longitud, bool izquierda, const QString& caracter,
                ServicioMensajes* avisos = nullptr);

// The DNI check without a field: `texto` is the text padded with "0" to 9 characters, in upper case
// when valid.
struct ResultadoDNI
{
    QString texto;
    bool valido = false;
};
ResultadoDNI CompruebaDNI(const QString& texto);

// The keystroke rule of the text fields. `tecla` is the typed character (13 Enter, 8 backspace);
// the result is the character to type, possibly changed, or QChar(0) to discard the keystroke.
// `pulsaTab` (when given) is set when a Tab must be simulated first, which is on Enter.
QChar FiltraTecla(QChar tecla, const QString& textoActual, bool numerico, bool* pulsaTab = nullptr);

// A typed or pasted text as the printed application and its barcode both carry it: the barcode
// holds ISO-8859-1 only. Typographic quotes and dashes become their plain forms (’ ', “ ", – -),
// "…" three full stops, "€" "EUR", other spaces a blank; a Latin letter ISO-8859-1 lacks becomes
// the nearest letter it has (ễ ê, č c, Ł L, Œ OE); invisible marks (direction marks, zero-width characters)
// and control characters go; any other character outside ISO-8859-1 (an emoji, a letter of another
// script) goes too.
QString TextoImprimible(const QString& texto);
// The first character of `texto` that TextoImprimible would change or drop; a null QChar when none.
// Characters outside the Basic Multilingual Plane are reported by their first half.
QChar CaracterNoImprimible(const QString& texto);

} // namespace marbel
