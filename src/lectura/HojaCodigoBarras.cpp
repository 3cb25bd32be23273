/*
 * Decodes the text of a printed application's barcode into a HojaCodigoBarras, and offers helpers
 * for naming pages, undoing accent escapes and naming the first page's fields.
 * InterpretaCodigoBarras first resets the page. It tells the page's kind from the letter that
 * follows the fixed-width key, date and time. It checks the page number and timestamp before
 * storing them, and only then splits the rest: 38 '|'-terminated fields on a first page, or
 * 9-character posts ending in 'F' on the others. Every failure returns false, with a Spanish
 * message through the optional error pointer.
 */
#include "HojaCodigoBarras.h"

#include <QDate>
#include <QTime>

namespace marbel {
namespace {

// Where the parts of a text stand, counted from the key (after the first page's or Vacantes' "U"
// or "W").
constexpr int kLargoFecha = 10;
constexpr int kLargoHora = 8;
// The key, date and time together, so the page letter stands right after them.
constexpr int kLargoK = HojaCodigoBarras::kLargoClave + kLargoFecha + kLargoHora; // 33
// A post is 4 digits of order, then 5 characters of code padded with blanks that are trimmed away.
constexpr int kLargoPlaza = 9;

// True only for a non-empty text made of ASCII digits 0–9, so "" and "12a" are both false.
bool SonDigitos(const QString& t)
{
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

} // namespace

// The switch names every Tipo, so '?' comes back only for a value outside the enum.
QChar HojaCodigoBarras::Letra() const
{
    switch (tipo) {
    case Tipo::Primera:
        return QLatin1Char('P');
    case Tipo::Vacantes:
        return QLatin1Char('V');
    case Tipo::Resultas:
        return QLatin1Char('R');
    }
    return QLatin1Char('?');
}

// The number is padded to three digits but never cut: Vacantes page 2 gives "V002", and a number
// of 1234 would give four digits.
QString HojaCodigoBarras::Nombre() const
{
    return Letra() + QString::number(numero).rightJustified(3, QLatin1Char('0'));
}

bool InterpretaCodigoBarras(const QByteArray& bytes, HojaCodigoBarras& hoja, QString* error)
{
    // Every failure goes through here, so the message is stored only when the caller asked for one
    // and the result is always false.
    const auto falla = [error](const QString& texto) {
        if (error) *error = texto;
        return false;
    };
    // Resetting first means an early failure leaves an empty key, which is how a caller tells an
    // unknown text from a damaged page of a known kind.
    hoja = HojaCodigoBarras();
    const QString texto = QString::fromLatin1(bytes);
    // The letter after the key tells the page; a Resultas page has no letter in front, so its
    // letter stands one place earlier. A digit follows it in every case (the page number), which
    // keeps the three apart whatever the DNI starts with.
    const auto letraEn = [&texto](int i, char letra) {
        // The character after the letter is needed too, so a text shorter than i + 2 is rejected
        // before either index is read.
        return texto.size() > i + 1 && texto[i] == QLatin1Char(letra) && texto[i + 1].isDigit();
    };
    int inicio = 0;
    // Example: a first page has "U" at 0, the key at 1–15, the date at 16–25, the time at 26–33,
    // "P" at 34 and the page number at 35–37; inicio skips the leading letter.
    if (texto.startsWith(QLatin1Char('U')) && letraEn(1 + kLargoK, 'P')) {
        hoja.tipo = HojaCodigoBarras::Tipo::Primera;
        inicio = 1;
    } else if (texto.startsWith(QLatin1Char('W')) && letraEn(1 + kLargoK, 'V')) {
        hoja.tipo = HojaCodigoBarras::Tipo::Vacantes;
        inicio = 1;
    } else if (letraEn(kLargoK, 'R')) {
        // Resultas has no leading letter, so inicio stays 0 and its "R" stands at 33.
        hoja.tipo = HojaCodigoBarras::Tipo::Resultas;
    } else {
        // Only the first 40 characters go into the message, with an ellipsis when more were cut.
        return falla(QStringLiteral("el código de barras no es de una solicitud impresa («%1»)")
                         .arg(texto.left(40) + (texto.size() > 40 ? QStringLiteral("…") : QString())));
    }
    const QString fecha = texto.mid(inicio + HojaCodigoBarras::kLargoClave, kLargoFecha);
    const QString hora = texto.mid(inicio + HojaCodigoBarras::kLargoClave + kLargoFecha, kLargoHora);
    // The three characters right after the page letter.
    const QString numero = texto.mid(inicio + kLargoK + 1, 3);
    if (!SonDigitos(numero))
        return falla(QStringLiteral("el número de página «%1» no es de tres cifras").arg(numero));
    // Date and time must be real calendar values, so a day 31 in February fails, and so does a
    // misread character.
    if (!QDate::fromString(fecha, QStringLiteral("dd/MM/yyyy")).isValid() ||
        !QTime::fromString(hora, QStringLiteral("HH:mm:ss")).isValid())
        return falla(QStringLiteral("la fecha y hora de impresión «%1 %2» no son válidas").arg(fecha, hora));
    // From here on the page is known, whatever is wrong with what it carries.
    hoja.clave = texto.mid(inicio, HojaCodigoBarras::kLargoClave);
    hoja.fecha = fecha;
    hoja.hora = hora;
    hoja.numero = numero.toInt();
    // Skips the letter and its three digits: the record or the posts begin four places after the
    // time.
    const QString datos = texto.mid(inicio + kLargoK + 4);

    if (hoja.tipo == HojaCodigoBarras::Tipo::Primera) {
        if (hoja.numero != 1)
            return falla(QStringLiteral("la primera página lleva el número %1 en lugar de 001").arg(numero));
        // Every field is followed by "|", so the record ends with one and splits into 38 + "".
        QStringList campos = datos.split(QLatin1Char('|'));
        // Example: 38 fields that each end in '|' split into 39 parts, the last one empty, so n is
        // 38; without the final '|' the last part is a field, and the message reports n + 1.
        const qsizetype n = campos.size() - 1;
        if (!datos.endsWith(QLatin1Char('|')) || n != HojaCodigoBarras::kCampos)
            return falla(QStringLiteral("la primera página tiene %1 campos en lugar de %2%3")
                             .arg(datos.endsWith(QLatin1Char('|')) ? n : n + 1)
                             .arg(HojaCodigoBarras::kCampos)
                             .arg(datos.endsWith(QLatin1Char('|'))
                                      ? QString()
                                      : QStringLiteral(" (el último, sin «|»)")));
        // Drops the empty part after the final '|'. The fields keep their escapes, which
        // DeshaceSustitucionesCodBarras undoes.
        campos.removeLast();
        hoja.campos = campos;
        return true;
    }

    // The 'F' is removed before the posts are cut. Without it the whole rest is still parsed, so
    // the posts that can be read are kept.
    const bool terminada = datos.endsWith(QLatin1Char('F'));
    const QString plazas = terminada ? datos.chopped(1) : datos;
    // Steps 9 characters at a time while a whole post remains, leaving any short tail to the
    // length check below. Example: "000312345" gives order 3 and code "12345".
    for (qsizetype i = 0; i + kLargoPlaza <= plazas.size(); i += kLargoPlaza) {
        const QString orden = plazas.mid(i, 4);
        const QString codigo = plazas.mid(i + 4, 5).trimmed();
        // A bad post stops the parse at once. The posts before it stay in hoja.plazas, and the
        // message numbers posts from 1.
        if (!SonDigitos(orden) || codigo.isEmpty())
            return falla(QStringLiteral("la plaza %1 de la página no se entiende («%2»)")
                             .arg(i / kLargoPlaza + 1)
                             .arg(plazas.mid(i, kLargoPlaza)));
        hoja.plazas.append({orden.toInt(), codigo});
    }
    // Checked after the loop, so a page that does not end in 'F' still keeps its readable posts.
    if (!terminada) return falla(QStringLiteral("la página no termina en «F»: el código está incompleto"));
    if (plazas.size() % kLargoPlaza != 0)
        return falla(QStringLiteral("la página tiene %1 caracteres de plazas, que no son plazas de %2")
                         .arg(plazas.size())
                         .arg(kLargoPlaza));
    // A page holding only "F" and no posts counts as damaged too.
    if (hoja.plazas.isEmpty()) return falla(QStringLiteral("la página de plazas no tiene ninguna plaza"));
    return true;
}

QString DeshaceSustitucionesCodBarras(const QString& texto)
{
    // Each escape letter maps to the accented letter at the same index in letras.
    static const QString escapadas = QStringLiteral("aeiouAEIOUnN");
    static const QString letras = QStringLiteral("áéíóúÁÉÍÓÚñÑ");
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        // Example: "Espa&na" gives "España". An '&' at the end, or before any other character, is
        // copied as it is, and "&&a" gives "&á".
        const qsizetype k =
            i + 1 < texto.size() && texto[i] == QLatin1Char('&') ? escapadas.indexOf(texto[i + 1]) : -1;
        if (k >= 0) {
            r += letras[k];
            // Skips the escape letter, which has already been used.
            ++i;
        } else {
            r += texto[i];
        }
    }
    return r;
}

const QStringList& NombresCamposCodBarras()
{
    // The fields that two controls decide are named after the one that gives the value shown:
    // the situation's text, the health service, the kind of post.
    static const QStringList nombres = {
        QStringLiteral("optForzoso"),
        QStringLiteral("txtApellido1"),
        QStringLiteral("txtApellido2"),
        QStringLiteral("txtNombre"),
        QStringLiteral("txtDNI"),
        QStringLiteral("txtFecNacimiento"),
        QStringLiteral("txtTelefono"),
        QStringLiteral("optPetConyugeSi"),
        QStringLiteral("txtDNIConyuge"),
        QStringLiteral("txtConyuApellido1"),
        QStringLiteral("txtCOnyuApellido2"),
        QStringLiteral("txtConyuNombre"),
        QStringLiteral("optDiscSi"),
        QStringLiteral("txtTipoDisc"),
        QStringLiteral("txtAdaptaciones"),
        QStringLiteral("txtDomicilio"),
        QStringLiteral("txtLocalidad"),
        QStringLiteral("cboProvincia"),
        QStringLiteral("txtCP"),
        QStringLiteral("cboCuerpo"),
        QStringLiteral("cboGrupo"),
        QStringLiteral("txtNRP"),
        QStringLiteral("optActivo"),
        QStringLiteral("cboSituaciones"),
        QStringLiteral("txtFechaSit"),
        QStringLiteral("optSSRedsa"),
        QStringLiteral("txtSS"),
        QStringLiteral("optDefinitivo"),
        QStringLiteral("cboProvinciasReg"),
        QStringLiteral("cboAreaReg"),
        QStringLiteral("cboZBSReg"),
        QStringLiteral("txtLocaDest"),
        QStringLiteral("txtDemarDest"),
        QStringLiteral("optReingesoSi"),
        QStringLiteral("cboPrefLocalidad"),
        QStringLiteral("cboPrefProvincia"),
        QStringLiteral("cboPrefArea"),
        QStringLiteral("txtFecPosesion"),
    };
    // Checked only in debug builds: the list must match kCampos, so that field i of a first page
    // has name i.
    Q_ASSERT(nombres.size() == HojaCodigoBarras::kCampos);
    return nombres;
}

} // namespace marbel
