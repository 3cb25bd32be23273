/*
 * Turns the applications read back into text for output: JSON that keeps each record's field
 * order, and CSV with one row per field or choice. FormateaJsonSolicitudes builds every object by
 * hand with fixed indentation, quoting each string through Json and writing both lists of choices
 * through Plazas. FormateaCsvSolicitudes writes a header and then, for each application, its first
 * page's fields, its Vacantes and its Resultas, passing text cells through CampoCsv. In both,
 * field names come from NombresCamposCodBarras by position.
 */
#include "SalidaLectura.h"

namespace marbel {
namespace {

QString Json(const QString& texto)
{
    QString r = QStringLiteral("\"");
    for (QChar c : texto) {
        switch (c.unicode()) {
        case '"':
            r += QStringLiteral("\\\"");
            break;
        case '\\':
            r += QStringLiteral("\\\\");
            break;
        case '\n':
            r += QStringLiteral("\\n");
            break;
        case '\r':
            r += QStringLiteral("\\r");
            break;
        case '\t':
            r += QStringLiteral("\\t");
            break;
        default:
            // Other control characters (a barcode can carry any byte) as escapes.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                r += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                r += c;
        }
    }
    return r + QLatin1Char('"');
}

// An empty list is written as [] on the key's own line. Otherwise each choice goes on its own
// line, and the closing bracket is indented six spaces to line up with the key.
QString Plazas(const QList<SolicitudLeida::Plaza>& plazas)
{
    if (plazas.isEmpty()) return QStringLiteral("[]");
    QStringList lineas;
    for (const SolicitudLeida::Plaza& p : plazas)
        lineas << QStringLiteral("        {\"orden\": %1, \"codigo\": %2, \"hoja\": %3}")
                      .arg(p.orden)
                      .arg(Json(p.codigo), Json(p.hoja));
    return QStringLiteral("[\n") + lineas.join(QStringLiteral(",\n")) + QStringLiteral("\n      ]");
}

} // namespace

QString CampoCsv(const QString& texto)
{
    // A spreadsheet runs a cell that begins with one of these as a formula (or as a command, in
    // some); the usual guard is an apostrophe before it, which the spreadsheet does not show.
    static const QString formula = QStringLiteral("=+-@\t\r");
    QString r = texto;
    // The apostrophe is added before quoting is decided, so "=1,2" first becomes "'=1,2" and then,
    // because it holds a comma, is quoted as a whole.
    if (!r.isEmpty() && formula.contains(r.front())) r.prepend(QLatin1Char('\''));
    static const QString especiales = QStringLiteral(",\"\r\n");
    bool comillas = false;
    for (QChar c : r)
        comillas = comillas || especiales.contains(c);
    if (!comillas) return r;
    // Inside the quotes a quote character is doubled, as CSV reads it, so a"b is written "a""b".
    r.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

// Gives other files the same quoting Json uses for the output here.
QString TextoJson(const QString& texto)
{
    return Json(texto);
}

QString FormateaJsonSolicitudes(const QList<SolicitudLeida>& solicitudes)
{
    // Written by hand: the fields keep the record's order, which a JSON object of Qt's would sort.
    QStringList objetos;
    for (const SolicitudLeida& s : solicitudes) {
        QString o = QStringLiteral("    {\n");
        o += QStringLiteral("      \"clave\": %1,\n").arg(Json(s.clave));
        o += QStringLiteral("      \"fecha\": %1,\n").arg(Json(s.fecha));
        o += QStringLiteral("      \"hora\": %1,\n").arg(Json(s.hora));
        QStringList hojas;
        for (const HojaLeida& h : s.hojas)
            hojas << QStringLiteral("        {\"hoja\": %1, \"fichero\": %2, \"pagina\": %3}")
                         .arg(Json(h.hoja.Nombre()), Json(h.origen.fichero))
                         .arg(h.origen.pagina);
        o += QStringLiteral("      \"hojas\": [\n") + hojas.join(QStringLiteral(",\n")) +
             QStringLiteral("\n      ],\n");
        // A missing first page leaves campos empty, which is written as null so that it differs
        // from an object of fields.
        if (s.campos.isEmpty()) {
            o += QStringLiteral("      \"campos\": null,\n");
        } else {
            QStringList campos;
            const QStringList& nombres = NombresCamposCodBarras();
            for (qsizetype i = 0; i < s.campos.size(); ++i)
                campos << QStringLiteral("        %1: %2").arg(Json(nombres.value(i)), Json(s.campos[i]));
            o += QStringLiteral("      \"campos\": {\n") + campos.join(QStringLiteral(",\n")) +
                 QStringLiteral("\n      },\n");
        }
        o += QStringLiteral("      \"vacantes\": %1,\n").arg(Plazas(s.vacantes));
        o += QStringLiteral("      \"resultas\": %1,\n").arg(Plazas(s.resultas));
        QStringList problemas;
        for (const QString& p : s.problemas)
            problemas << QStringLiteral("        ") + Json(p);
        // The last member is written without a trailing comma, since JSON does not allow one.
        o += problemas.isEmpty() ? QStringLiteral("      \"problemas\": []\n")
                                 : QStringLiteral("      \"problemas\": [\n") +
                                       problemas.join(QStringLiteral(",\n")) + QStringLiteral("\n      ]\n");
        objetos << o + QStringLiteral("    }");
    }
    // With no applications, the document is still an object holding an empty array.
    if (objetos.isEmpty()) return QStringLiteral("{\n  \"solicitudes\": []\n}\n");
    return QStringLiteral("{\n  \"solicitudes\": [\n") + objetos.join(QStringLiteral(",\n")) +
           QStringLiteral("\n  ]\n}\n");
}

QString FormateaCsvSolicitudes(const QList<SolicitudLeida>& solicitudes)
{
    // Rows end in CRLF, as CSV usually does.
    QString r = QStringLiteral("clave,fecha,hora,hoja,lista,numero,campo,valor\r\n");
    const auto linea = [&r](const SolicitudLeida& s, const QString& hoja, const QString& lista, int numero,
                            const QString& campo, const QString& valor) {
        // The lista and numero cells are not passed through CampoCsv, because they are always
        // fixed words or numbers.
        r += QStringList{CampoCsv(s.clave), CampoCsv(s.fecha), CampoCsv(s.hora), CampoCsv(hoja), lista, QString::number(numero),
                         CampoCsv(campo),   CampoCsv(valor)}
                 .join(QLatin1Char(',')) +
             QStringLiteral("\r\n");
    };
    const QStringList& nombres = NombresCamposCodBarras();
    for (const SolicitudLeida& s : solicitudes) {
        // For the first page's fields, numero is the field's position counted from 1. For Vacantes
        // and Resultas rows it is the choice's order, and the campo cell is left empty.
        for (qsizetype i = 0; i < s.campos.size(); ++i)
            linea(s, QStringLiteral("P001"), QStringLiteral("campos"), int(i + 1), nombres.value(i),
                  s.campos[i]);
        for (const SolicitudLeida::Plaza& p : s.vacantes)
            linea(s, p.hoja, QStringLiteral("vacantes"), p.orden, QString(), p.codigo);
        for (const SolicitudLeida::Plaza& p : s.resultas)
            linea(s, p.hoja, QStringLiteral("resultas"), p.orden, QString(), p.codigo);
    }
    return r;
}

} // namespace marbel
