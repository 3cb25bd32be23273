/*
 * Builds the filter text for the post tables of the Vacantes and Resultas pages from the state of
 * the page's lists and code box. Each condition comes from CriterioIgual, and conditions are
 * joined with AND. ConstruyeFiltroPlazas picks the builder for the page and turns an empty result
 * into "0", which AplicaFiltroPlazas reads as removing the filter.
 */
#include "FiltroPlazas.h"

#include <QStringList>

#include "ReglasSolicitud.h"

namespace marbel {

// Two comparisons no row meets together.
const QString FiltroSinPlazas = QStringLiteral("CodConvocatoria='' AND CodConvocatoria<>''");

namespace {

// The codes of the areas a table shows, in its order.
QStringList AreasVisibles(const RecordsetPtr& areas)
{
    QStringList codigos;
    // A missing or closed table, or one without CodArea, gives no areas. The province expansions
    // then give FiltroSinPlazas.
    if (!areas || areas->State() != Recordset::adStateOpen) return codigos;
    const int campo = areas->FieldIndex(QStringLiteral("CodArea"));
    if (campo < 0) return codigos;
    for (int p = 0, n = areas->RecordCount(); p < n; ++p)
        codigos << areas->TextAt(p, campo);
    return codigos;
}

} // namespace

QString FiltroPlazasVacantes(const CriteriosPlazas& c, const RecordsetPtr& areas)
{
    QStringList y;
    if (c.localidad.esElemento) y << CriterioIgual(QStringLiteral("CodLocalidad"), c.localidad.valor);
    if (c.consejeria.esElemento) y << CriterioIgual(QStringLiteral("CodConsejeria"), c.consejeria.valor);
    if (!c.codigo.isEmpty()) y << CriterioIgual(QStringLiteral("CodConvocatoria"), c.codigo);
    if (!c.area.valor.isEmpty()) y << CriterioIgual(QStringLiteral("CodArea"), c.area.valor);
    const bool conZona = !c.zona.texto.isEmpty();
    if (conZona) y << CriterioIgual(QStringLiteral("CodZona"), c.zona.valor);

    // This test comes after the conditions are built: without a province, everything built so far
    // is dropped.
    if (c.provincia.valor.isEmpty()) return QString();
    const bool provinciaSola = y.isEmpty();
    // The zone is added last, so a list of one entry with a zone set holds only the zone.
    const bool zonaSola = conZona && y.size() == 1;
    // The province itself never becomes a condition. Province plus locality gives only the
    // locality comparison.
    if (!provinciaSola && !zonaSola) return y.join(QStringLiteral(" AND "));

    // The province's posts are those of its areas; a zone is taken within each of them.
    QStringList o;
    for (const QString& codigo : AreasVisibles(areas)) {
        const QString enArea = CriterioIgual(QStringLiteral("CodArea"), codigo);
        // With areas A1 and A2 and a zone Z, this gives "(Z AND A1) OR (Z AND A2)".
        o << (provinciaSola ? enArea : QStringLiteral("(%1 AND %2)").arg(y.front(), enArea));
    }
    if (o.isEmpty()) return FiltroSinPlazas;
    return provinciaSola ? QStringLiteral("(%1)").arg(o.join(QStringLiteral(" OR ")))
                         : o.join(QStringLiteral(" OR "));
}

QString FiltroPlazasResultas(const CriteriosPlazas& c)
{
    QStringList y;
    // Unlike Vacantes, any non-empty value counts, whether or not the list's text is one of its
    // entries.
    const auto anade = [&y](const char* campo, const QString& valor) {
        if (!valor.isEmpty()) y << CriterioIgual(QString::fromLatin1(campo), valor);
    };
    anade("CodProvincia", c.provincia.valor);
    anade("CodLocalidad", c.localidad.valor);
    anade("CodConsejeria", c.consejeria.valor);
    anade("CodConvocatoria", c.codigo);
    anade("CodArea", c.area.valor);
    anade("CodZona", c.zona.valor);
    return y.join(QStringLiteral(" AND "));
}

QString ConstruyeFiltroPlazas(const QString& tipo, const CriteriosPlazas& c, const RecordsetPtr& areas)
{
    const QString t = tipo.toUpper();
    QString filtro;
    if (t == QLatin1String("V"))
        filtro = FiltroPlazasVacantes(c, areas);
    else if (t == QLatin1String("R"))
        filtro = FiltroPlazasResultas(c);
    // Any other page, and a builder that gives "", both come out as "0".
    return filtro.isEmpty() ? QStringLiteral("0") : filtro;
}

void AplicaFiltroPlazas(const RecordsetPtr& puestos, const QString& filtro)
{
    if (!puestos || puestos->State() != Recordset::adStateOpen) return;
    if (filtro == QLatin1String("0"))
        puestos->SetFilter(0);
    else
        puestos->SetFilter(filtro);
}

} // namespace marbel
