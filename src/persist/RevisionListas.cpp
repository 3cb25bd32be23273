/*
 * Checks and mends the four lists of an application and returns one warning line per mend.
 * RevisaListasSolicitud runs RevisaPlazas on the two post tables and RevisaIds on the course and
 * document tables. Both share ReparaIds, which gives bad row ids new values after the highest, and
 * Identificadores, which words the resulting warning. Tables that are null, closed or have no
 * fields are passed over. For posts, the order numbers are fixed and the table re-sorted before
 * ids are repaired, so repairs and duplicate checks walk the posts in preference order.
 */
#include "RevisionListas.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace marbel {
namespace {

// A null pointer, a closed table or one without fields counts as absent, so callers skip it
// instead of looking up its columns.
bool Abierta(const RecordsetPtr& t)
{
    return t && t->State() == Recordset::adStateOpen && t->FieldCount() > 0;
}

// Gives a new id after the highest to every row whose id is empty, negative or already taken by
// an earlier row (the first row of a list gets 0). How many were given.
int ReparaIds(Recordset& t, int campo)
{
    const int n = t.RecordCount();
    qint64 mayor = 0;
    for (int p = 0; p < n; ++p) {
        const QVariant v = t.ValueAt(p, campo);
        // Null ids are left out of the highest. Negatives never lower it because it starts at 0,
        // so every new id is above 0.
        if (!v.isNull()) mayor = std::max(mayor, v.toLongLong());
    }
    QSet<qint64> vistos;
    std::vector<int> malos;
    // Rows are visited in the table's present order, so of two rows sharing an id the earlier
    // keeps it. For example, ids 3, empty, 3, -2 become 3, 4, 5, 6.
    for (int p = 0; p < n; ++p) {
        const QVariant v = t.ValueAt(p, campo);
        const qint64 id = v.isNull() ? -1 : v.toLongLong();
        if (id < 0 || vistos.contains(id))
            malos.push_back(p);
        else
            vistos.insert(id);
    }
    for (int p : malos) {
        t.SetAbsolutePosition(p);
        t.SetValue(campo, QVariant(++mayor));
    }
    if (!malos.empty()) t.Update();
    return int(malos.size());
}

QString Identificadores(int reparados, const QString& fila, const QString& filas, const QString& lista)
{
    // Exactly one repair takes the singular wording; any other count takes the plural.
    if (reparados == 1)
        return QStringLiteral("1 %1 de %2 no tenía un identificador válido o lo repetía: se le ha dado uno nuevo.")
            .arg(fila, lista);
    return QStringLiteral("%1 %2 de %3 no tenían un identificador válido o lo repetían: se les ha dado uno nuevo.")
        .arg(reparados)
        .arg(filas, lista);
}

QStringList RevisaPlazas(const RecordsetPtr& tabla, const QString& lista)
{
    QStringList avisos;
    // A table that is not open, or that lacks Orden, IdSolicitud or CodConvocatoria, gets no
    // checks and no warnings.
    if (!Abierta(tabla)) return avisos;
    Recordset& t = *tabla;
    const int orden = t.FieldIndex(QStringLiteral("Orden"));
    const int id = t.FieldIndex(QStringLiteral("IdSolicitud"));
    const int codigo = t.FieldIndex(QStringLiteral("CodConvocatoria"));
    if (orden < 0 || id < 0 || codigo < 0) return avisos;
    // Positions count in the file's order.
    t.SetSort(QString());
    const int n = t.RecordCount();

    bool validos = true;
    QSet<qint64> ordenes;
    for (int p = 0; p < n; ++p) {
        const QVariant v = t.ValueAt(p, orden);
        // An empty order reads as 0, which fails the check below like any number under 1.
        const qint64 o = v.isNull() ? 0 : v.toLongLong();
        if (o < 1 || ordenes.contains(o)) validos = false;
        ordenes.insert(o);
    }
    // 1, 2, 3... in the table's present order.
    const auto numera = [&] {
        for (int p = 0; p < n; ++p) {
            t.SetAbsolutePosition(p);
            t.SetValue(orden, QVariant(qint64(p) + 1));
        }
        t.Update();
    };
    if (validos) {
        // The stored numbers give the order; only gaps are closed.
        t.SetSort(QStringLiteral("Orden ASC"));
        bool huecos = false;
        // Once sorted ascending, distinct numbers from 1 match their positions only when there are
        // no gaps. For example, 1, 2, 5 fails at the third row and is renumbered 1, 2, 3.
        for (int p = 0; p < n; ++p)
            if (t.ValueAt(p, orden).toLongLong() != p + 1) huecos = true;
        if (huecos) {
            numera();
            avisos << QStringLiteral("Los números de orden de %1 no seguían de uno en uno: se han numerado del 1 al %2 "
                                     "en el mismo orden.")
                          .arg(lista)
                          .arg(n);
        }
    } else {
        numera();
        avisos << QStringLiteral("Algún número de orden de %1 faltaba, no era válido o estaba repetido: se han numerado "
                                 "del 1 al %2 en el orden en que estaban guardadas.")
                      .arg(lista)
                      .arg(n);
    }
    // The table is sorted again after numbering so that the id repair and the duplicate search
    // below run in preference order, and it is left in that order.
    t.SetSort(QStringLiteral("Orden ASC"));

    if (const int reparados = ReparaIds(t, id))
        avisos << Identificadores(reparados, QStringLiteral("plaza"), QStringLiteral("plazas"), lista);

    QSet<QString> vistas;
    QStringList repetidas;
    for (int p = 0; p < n; ++p) {
        const QString c = t.TextAt(p, codigo);
        // Each repeated code is named once, however many times it appears.
        if (vistas.contains(c) && !repetidas.contains(c)) repetidas << c;
        vistas.insert(c);
    }
    if (!repetidas.isEmpty())
        avisos << QStringLiteral("En %1 aparece más de una vez la plaza %2: elimine la que sobre.")
                      .arg(lista, repetidas.join(QStringLiteral(", ")));
    return avisos;
}

QStringList RevisaIds(const RecordsetPtr& tabla, const QString& campo, const QString& fila, const QString& filas,
                      const QString& lista)
{
    if (!Abierta(tabla)) return {};
    const int i = tabla->FieldIndex(campo);
    if (i < 0) return {};
    const int reparados = ReparaIds(*tabla, i);
    // No line is returned when nothing was repaired.
    if (reparados == 0) return {};
    return {Identificadores(reparados, fila, filas, lista)};
}

} // namespace

QStringList RevisaListasSolicitud(const RecordsetPtr& vacantes, const RecordsetPtr& resultas,
                                  const RecordsetPtr& cursos, const RecordsetPtr& documentos)
{
    QStringList avisos;
    avisos << RevisaPlazas(vacantes, QStringLiteral("Vacantes"));
    avisos << RevisaPlazas(resultas, QStringLiteral("Resultas"));
    avisos << RevisaIds(cursos, QStringLiteral("IdCurso"), QStringLiteral("curso"), QStringLiteral("cursos"),
                        QStringLiteral("Cursos"));
    avisos << RevisaIds(documentos, QStringLiteral("IdDocumento"), QStringLiteral("documento"),
                        QStringLiteral("documentos"), QStringLiteral("Documentos"));
    // Only open tables with rows are moved to their first row; empty ones are left unpositioned.
    for (const RecordsetPtr& t : {vacantes, resultas, cursos, documentos})
        if (Abierta(t) && t->RecordCount() > 0) t->MoveFirst();
    return avisos;
}

} // namespace marbel
