#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace marbel {

// A post chosen on a printed page of posts: its order of preference and its call code.
struct PlazaCodigoBarras
{
    int orden = 0;
    QString codigo;
};

// What the barcode of one printed page says, taken apart. Each page's text starts with the
// application's key and the printing date and time, then the page's letter and number:
//   first page   "U" key date time "P" "001" and the 38-field record;
//   Vacantes     "W" key date time "V" NNN, the page's posts, "F";
//   Resultas         key date time "R" NNN, the page's posts, "F".
struct HojaCodigoBarras
{
    enum class Tipo
    {
        Primera,
        Vacantes,
        Resultas,
    };
    static constexpr int kCampos = 38;
    static constexpr int kLargoClave = 15;

    Tipo tipo = Tipo::Primera;
    QString clave; // ClaveSolicitud: DNI (9), body (5), group (1)
    QString fecha; // DD/MM/YYYY
    QString hora;  // HH:mm:ss
    int numero = 0;
    // The first page's fields as the barcode holds them (accents and "ñ" still escaped).
    QStringList campos;
    // The posts of a page of posts, in order.
    QList<PlazaCodigoBarras> plazas;

    QChar Letra() const;
    // "P001", "V002", "R010": how the page is named in messages and output.
    QString Nombre() const;
};

// Takes apart the text of a barcode. False, with `error` in Spanish, when it is not a barcode of
// a printed application or is damaged: an unknown start, a key or date that cannot be one, a
// first page without exactly 38 fields, a page of posts that does not end with "F" or whose posts
// are not 9 characters each (order in 4 digits, code in 5). When only what the page carries is
// wrong, `hoja` still says which page it is (its key is not empty) and keeps what could be read
// (the posts before the damage).
bool InterpretaCodigoBarras(const QByteArray& texto, HojaCodigoBarras& hoja, QString* error = nullptr);

// The substitutions that printing made, undone where the escape tells the letter: "&n" gives "ñ",
// "&N" "Ñ", and "&a" … "&U" the vowel with an acute accent (a diaeresis, circumflex or grave accent
// was printed the same way and cannot be told apart). What printing turned into a blank, a point or
// a plain "c" stays so.
QString DeshaceSustitucionesCodBarras(const QString& texto);

// The names of the record's 38 fields, in order: the form's controls that give them.
const QStringList& NombresCamposCodBarras();

} // namespace marbel
