#include "CodigoBarrasSolicitud.h"

#include <QDate>

namespace marbel {

namespace {

class Lector
{
public:
    explicit Lector(const RegistroSolicitud& r) : m_r(r) {}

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
    static_assert(std::size(campos) == 38);
    QString r;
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

} // namespace marbel
