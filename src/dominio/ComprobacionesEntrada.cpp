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

} // namespace marbel
