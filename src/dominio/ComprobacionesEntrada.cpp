#include "ComprobacionesEntrada.h"

#include "ServicioMensajes.h"

namespace marbel {
namespace {

const QString TablaLetrasDNI = QStringLiteral("TRWAGMYFPDXBNJZSQVHLCKE");

bool EsDigito(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool SonDigitos(QStringView texto)
{
    if (texto.isEmpty()) return false;
    for (QChar c : texto)
        if (!EsDigito(c)) return false;
    return true;
}

} // namespace

QString Rellena(const QString& cadena, int longitud, bool izquierda, const QString& caracter,
                ServicioMensajes* avisos)
{
    if (caracter.size() != 1) {
        if (avisos)
            avisos->Muestra(
                QStringLiteral("Sólo se admiten caracteres, no cadenas en el argumento 'caracter'"),
                QStringLiteral("Error"), ServicioMensajes::Icono::Ninguno,
                ServicioMensajes::Botones::Aceptar);
        return QString();
    }
    const qsizetype faltan = longitud - cadena.size();
    if (faltan <= 0) return cadena;
    const QString relleno(faltan, caracter[0]);
    return izquierda ? relleno + cadena : cadena + relleno;
}

ResultadoDNI CompruebaDNI(const QString& texto)
{
    ResultadoDNI r{Rellena(texto, 9, true, QStringLiteral("0")), false};
    const QString& t = r.texto;
    // Right shape: 9 characters, 8 digits and something that is not a digit.
    if (t.size() != 9 || EsDigito(t[8]) || !SonDigitos(QStringView(t).left(8))) return r;
    const int numero = QStringView(t).left(8).toInt();
    if (TablaLetrasDNI[numero % 23] == t[8].toUpper()) {
        r.valido = true;
        r.texto = t.toUpper();
    }
    return r;
}

QChar FiltraTecla(QChar tecla, const QString& textoActual, bool numerico, bool* pulsaTab)
{
    if (pulsaTab) *pulsaTab = tecla.unicode() == 13;
    if (!numerico) return tecla == u'"' || tecla == u'\'' ? QChar(0) : tecla;

    if (tecla == u'-') return tecla;
    // The full stop of the keypad and the letter n both stand for the decimal comma.
    if (tecla == u'.' || tecla.unicode() == 110) tecla = u',';
    if (EsDigito(tecla) || tecla.unicode() == 8) return tecla;
    if (tecla == u',' && !textoActual.contains(u',')) return tecla;
    return QChar(0);
}

namespace {

// What a character becomes in a printable text: itself (nullptr), a replacement, or nothing ("").
const char* Imprimible(char16_t c)
{
    if (c >= 0x20 && c < 0x7F) return nullptr;
    if (c >= 0xA0 && c <= 0xFF) return nullptr;
    switch (c) {
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x2035:
        return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: case 0x2036:
        return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
        return "-";
    case 0x2026:
        return "...";
    case 0x20AC:
        return "EUR";
    // Latin letters of other languages that have no accent to take off.
    case 0x0141: return "L";
    case 0x0142: return "l";
    case 0x0110: return "D";
    case 0x0111: return "d";
    case 0x0152: return "OE";
    case 0x0153: return "oe";
    case 0x0131: return "i";
    case 0x0126: return "H";
    case 0x0127: return "h";
    case 0x2002: case 0x2003: case 0x2004: case 0x2005: case 0x2006: case 0x2007: case 0x2008:
    case 0x2009: case 0x200A: case 0x202F: case 0x205F: case 0x3000:
        return " ";
    default:
        return "";
    }
}

} // namespace

QString TextoImprimible(const QString& texto)
{
    if (CaracterNoImprimible(texto).isNull()) return texto;
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto) {
        const char* en = Imprimible(c.unicode());
        if (!en) {
            r += c;
        } else if (*en) {
            r += QLatin1String(en);
        } else if (c.unicode() >= 0x100 && c.unicode() < 0x2000) {
            // A Latin letter with an accent ISO-8859-1 lacks (ễ, č, ő) keeps its letter: its first
            // part once decomposed (ê, c, o), when that is one ISO-8859-1 has.
            const QString partes = c.decomposition();
            if (!partes.isEmpty() && partes.at(0).unicode() >= 0x41 && partes.at(0).unicode() <= 0xFF &&
                partes.at(0).isLetter())
                r += partes.at(0);
        }
    }
    return r;
}

QChar CaracterNoImprimible(const QString& texto)
{
    for (const QChar c : texto)
        if (Imprimible(c.unicode())) return c;
    return {};
}

} // namespace marbel
