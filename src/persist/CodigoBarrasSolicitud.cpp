/*
 * Builds the texts and pictures of an application's barcodes. ComponeCodBarras reads 38 values
 * through Lector, a read-only view that turns missing controls into empty values. ClaveSolicitud
 * and DatosPaginaPlaza build the fixed-width pieces of the post pages' barcodes, and
 * TerminaPaginaPlazas decides where those pages break. GeneraImagenCodBarras must receive the raw
 * text, because it substitutes the characters, clamps them to ISO-8859-1 and draws the symbol
 * itself, returning the changed text and height to the caller.
 */
#include "CodigoBarrasSolicitud.h"

#include <QDate>

#include "CodigoBarrasPDF417.h"

namespace marbel {

namespace {

// Holds a reference to the record, so it must not outlive it; both callers keep it local to one
// call.
class Lector
{
public:
    explicit Lector(const RegistroSolicitud& r) : m_r(r) {}

    // A control the record lacks reads as an empty text, an empty value or unmarked, so every
    // field still gets its slot.
    QString Texto(const char* control) const
    {
        const CampoSolicitud* c = m_r.Control(QString::fromLatin1(control));
        return c ? c->texto : QString();
    }
    QString Valor(const char* control) const
    {
        const CampoSolicitud* c = m_r.Control(QString::fromLatin1(control));
        return c ? c->valor : QString();
    }
    bool Marcado(const char* control) const
    {
        const CampoSolicitud* c = m_r.Control(QString::fromLatin1(control));
        return c && c->marcado;
    }
    QString SiNo(const char* control) const { return Marcado(control) ? QStringLiteral("S") : QStringLiteral("N"); }
    // "05/03/1990" gives "19900305". An empty text, or one that is not a valid day/month/year
    // date, gives "00000000".
    QString Fecha(const char* control) const
    {
        const QString t = Texto(control);
        if (t.isEmpty()) return QStringLiteral("00000000");
        const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
        return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QStringLiteral("00000000");
    }
    // The situation: the typed text when the chosen one is "other", otherwise its name.
    QString Situacion() const
    {
        const CampoSolicitud* c = m_r.Control(QStringLiteral("cboSituaciones"));
        // QList::value gives an empty text for a missing column, so a short row reads as not
        // "other", with an empty name.
        if (!c) return {};
        // Columns of the situation list's row: CodSituacion, Situacion, esOtras.
        if (c->columnas.value(2) == QLatin1String("1")) return Texto("txtSitAdm");
        return c->columnas.value(1);
    }

private:
    const RegistroSolicitud& m_r;
};

} // namespace

QString ComponeCodBarras(const RegistroSolicitud& registro)
{
    const Lector l(registro);
    // With no current post, the health service and post-type fields are left empty rather than set
    // to "O" or "P".
    const bool sinDestino = l.Marcado("OptNo");
    const QString campos[] = {
        l.SiNo("optForzoso"),
        l.Texto("txtApellido1"),
        l.Texto("txtApellido2"),
        l.Texto("txtNombre"),
        l.Texto("txtDNI"),
        l.Fecha("txtFecNacimiento"),
        l.Texto("txtTelefono"),
        l.SiNo("optPetConyugeSi"),
        l.Texto("txtDNIConyuge"),
        l.Texto("txtConyuApellido1"),
        l.Texto("txtCOnyuApellido2"),
        l.Texto("txtConyuNombre"),
        l.SiNo("optDiscSi"),
        l.Texto("txtTipoDisc"),
        l.Texto("txtAdaptaciones"),
        l.Texto("txtDomicilio"),
        l.Texto("txtLocalidad"),
        l.Valor("cboProvincia"),
        l.Texto("txtCP"),
        l.Valor("cboCuerpo"),
        l.Valor("cboGrupo"),
        l.Texto("txtNRP"),
        l.Marcado("optActivo") ? QStringLiteral("A") : QStringLiteral("O"),
        l.Situacion(),
        l.Fecha("txtFechaSit"),
        sinDestino ? QString() : (l.Marcado("optSSRedsa") ? QStringLiteral("S") : QStringLiteral("O")),
        l.Texto("txtSS"),
        sinDestino ? QString() : (l.Marcado("optDefinitivo") ? QStringLiteral("D") : QStringLiteral("P")),
        l.Valor("cboProvinciasReg"),
        l.Valor("cboAreaReg"),
        l.Valor("cboZBSReg"),
        l.Texto("txtLocaDest"),
        l.Texto("txtDemarDest"),
        l.SiNo("optReingesoSi"),
        l.Valor("cboPrefLocalidad"),
        l.Valor("cboPrefProvincia"),
        l.Valor("cboPrefArea"),
        l.Fecha("txtFecPosesion"),
    };
    // Keeps the count fixed: adding or removing an entry stops the build instead of shifting the
    // office's fields.
    static_assert(std::size(campos) == 38);
    QString r;
    // Each value is a copy, so replacing "|" leaves the array untouched. The last field gets its
    // "|" too, so the record ends with one.
    for (QString c : campos) {
        // The office splits the record at "|": one inside a value would shift every later field.
        c.replace(QLatin1Char('|'), QLatin1Char(' '));
        r += c + QLatin1Char('|');
    }
    return r;
}

QString CadenaCodBarrasDe(const QString& registro)
{
    QString r = registro;
    r.replace(QChar(0x00D0), QChar(0x00D1)); // Ð -> Ñ
    return r;
}

QString ClaveSolicitud(const RegistroSolicitud& registro)
{
    const Lector l(registro);
    const QString cuerpo = l.Valor("cboCuerpo");
    // For a body code "A3", the second character "3" becomes "00003". A code of one character or
    // none gives "00000".
    const QString segundo = cuerpo.size() > 1 ? cuerpo.mid(1, 1) : QString();
    // Padded, never cut, as the program's padding does.
    return l.Texto("txtDNI").leftJustified(9, ' ') + segundo.rightJustified(5, '0') +
           l.Valor("cboGrupo").leftJustified(1, ' ');
}

// Order 7 and code "123" give "0007  123". Neither part is cut, so an order of five digits
// lengthens the row.
QString DatosPaginaPlaza(qint64 orden, const QString& codigo)
{
    return QString::number(orden).rightJustified(4, '0') + codigo.rightJustified(5, ' ');
}

bool TerminaPaginaPlazas(qint64 orden, qint64 total, qint64 porPagina)
{
    // The last row always ends a page. Without a positive page size, no other row does.
    if (orden == total || porPagina <= 0) return orden == total;
    const qint64 resto = total % porPagina;
    // For 90 rows at 50 a page, the remainder is 40, which is more than 31. Pages end after rows
    // 50, 81 and 90, so the last page holds 9.
    return orden % porPagina == 0 || (resto > 31 && orden == total - resto + 31);
}

QString SustituyeCaracteresCodBarras(const QString& texto)
{
    QString t = texto;
    // This must come first: every "&" left afterwards starts one of the escapes below, and
    // blanking later would erase them.
    t.replace('&', ' ');
    // Diaeresis, circumflex, acute and grave, in that order, lower and upper case.
    static const char16_t* const acentos[] = {u"äëïöüÄËÏÖÜ", u"âêîôûÂÊÎÔÛ", u"áéíóúÁÉÍÓÚ", u"àèìòùÀÈÌÒÙ"};
    static const QString llanas = QStringLiteral("aeiouAEIOU");
    for (const char16_t* grupo : acentos)
        for (int i = 0; i < 10; ++i)
            t.replace(QChar(grupo[i]), QStringLiteral("&") + llanas[i]);
    t.replace(QChar(0x00F1), QStringLiteral("&n")); // ñ
    t.replace(QChar(0x00D1), QStringLiteral("&N")); // Ñ
    t.replace(QChar(0x00BA), '.');                  // º
    t.replace(QChar(0x00AA), '.');                  // ª
    t.replace('"', '\'');
    t.replace(QChar(0x00B7), '.'); // ·
    for (QChar c : {QChar(0x00BF), QChar('?'), QChar('!'), QChar(0x00A1)})
        t.replace(c, ' ');
    t.replace(QChar(0x00E7), 'c'); // ç
    t.replace(QChar(0x00C7), 'C'); // Ç
    return t;
}

// 5 gives 65 tenths, remainder 5 and 6 even, so 6. 15 gives 195, and 19 is odd, so 20. 7 gives 91,
// so 9.
int16_t AltoCodBarras(int16_t alto)
{
    // In tenths, so that halves are exact: 5 × 1.3 is 6.5 and goes to 6.
    const int decimas = alto * 13;
    int entero = decimas / 10;
    const int resto = decimas % 10;
    if (resto > 5 || (resto == 5 && entero % 2 != 0)) ++entero;
    return int16_t(entero);
}

QImage GeneraImagenCodBarras(QString& texto, int16_t ancho, int16_t& alto, QString* error)
{
    alto = AltoCodBarras(alto);
    texto = SustituyeCaracteresCodBarras(texto);
    // The symbol carries ISO-8859-1: a character outside it is marked, not dropped.
    for (QChar& c : texto)
        if (c.unicode() > 0xFF) c = QLatin1Char('?');
    const CodigoBarrasPDF417 codigo(texto);
    if (!codigo.EsValido()) {
        if (error) *error = codigo.Error();
        return {};
    }
    return codigo.Imagen(ancho, alto, error);
}

} // namespace marbel
