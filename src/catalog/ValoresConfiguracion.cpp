/*
 * Reads and checks the few conf.xml settings that must take one value out of a fixed set, and
 * words the message shown for each wrong value. The Lee functions turn a text into a value, or
 * into nothing. The Motivo functions build the Spanish reason and number each <Tab> from 1.
 * CompruebaValoresConf reads the document through them and stops at the first problem, in a fixed
 * order: numPlazasPorPag, the count of <Tab>, the page names, then each visibility.
 */
#include "ValoresConfiguracion.h"

#include "Fallo.h"
#include "XmlDocumento.h"

namespace marbel {

// Surrounding blanks are trimmed and the comparison ignores case, so " s " reads as shown. An
// empty text or any other word gives nothing, and CompruebaValoresConf reports that as an error.
std::optional<bool> LeeVisibilidad(const QString& texto)
{
    const QString v = texto.trimmed();
    if (v.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0) return true;
    if (v.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0) return false;
    return std::nullopt;
}

// The length cap keeps toInt inside int range before the bound check. For example, "0000000500"
// (ten characters) is refused, while "000000500" gives 500. A value of 0 or 501 passes the digit
// test but fails the range.
std::optional<int> LeePlazasPorPagina(const QString& texto)
{
    const QString v = texto.trimmed();
    // Digits only: no sign, no decimals, no exponent.
    if (v.isEmpty() || v.size() > 9) return std::nullopt;
    for (const QChar c : v)
        if (c < u'0' || c > u'9') return std::nullopt;
    const int n = v.toInt();
    if (n < 1 || n > kMaxPlazasPorPagina) return std::nullopt;
    return n;
}

QString MotivoVisibilidad(int tab, const QString& valor)
{
    return QStringLiteral("el elemento <Visibilidad> del elemento <Tab> número %1 vale «%2»: debe ser S o N")
        .arg(QString::number(tab + 1), valor);
}

QString MotivoPlazasPorPagina(const QString& valor)
{
    return QStringLiteral("el atributo numPlazasPorPag del elemento <Configuracion> vale «%1»: debe ser un "
                          "número entero de 1 a %2")
        .arg(valor, QString::number(kMaxPlazasPorPagina));
}

// Each name present is matched to its page by a trimmed, case-insensitive comparison. It is then
// rejected if it is unknown, if an earlier <Tab> already named the same page, or if its page is
// not the page of its place. For example, "cursos" at index 0 maps to page 1 and fails the place
// check, and the message names «Datos Personales». Absent names are skipped.
QString MotivoNombresTab(const std::vector<std::optional<QString>>& nombres)
{
    const auto pagina = [](const QString& nombre) {
        for (int p = 0; p < kPaginasFormulario; ++p)
            if (nombre.trimmed().compare(kNombresTab[p], Qt::CaseInsensitive) == 0) return p;
        return -1;
    };
    const QString nodo = QStringLiteral("el elemento <NombreTab> del elemento <Tab> número %1");
    for (int i = 0; i < int(nombres.size()); ++i) {
        if (!nombres[size_t(i)]) continue;
        const QString& nombre = *nombres[size_t(i)];
        const int p = pagina(nombre);
        if (p < 0) {
            QStringList todos;
            for (const QString& n : kNombresTab)
                todos << QStringLiteral("«%1»").arg(n);
            return nodo.arg(i + 1) + QStringLiteral(" vale «%1», que no es el nombre de ninguna página: debe ser uno de "
                                                    "%2")
                                         .arg(nombre, todos.join(QStringLiteral(", ")));
        }
        for (int j = 0; j < i; ++j)
            if (nombres[size_t(j)] && pagina(*nombres[size_t(j)]) == p)
                return nodo.arg(i + 1) +
                       QStringLiteral(" vale «%1», como el del elemento <Tab> número %2: cada página va una sola vez")
                           .arg(nombre)
                           .arg(j + 1);
        // The form takes each <Tab> for the page of its place.
        if (p != i)
            return nodo.arg(i + 1) + QStringLiteral(" vale «%1»: en ese lugar va la página «%2» (las páginas van en el "
                                                    "orden del formulario)")
                                         .arg(nombre, kNombresTab[i]);
    }
    return {};
}

QString MotivoTabDeMas(int tabs)
{
    return QStringLiteral("sobra el elemento <Tab> número %1: hay %2, y debe haber uno por página del formulario, %3 en "
                          "total")
        .arg(kPaginasFormulario + 1)
        .arg(tabs)
        .arg(kPaginasFormulario);
}

QString CompruebaValoresConf(const XmlDocumento& conf)
{
    // A path the document cannot answer counts as a node that is not there.
    const auto texto = [&](const QString& ruta) -> std::optional<QString> {
        try {
            if (const XmlNodo nodo = conf.SeleccionaNodo(ruta)) return nodo.Texto();
        } catch (const Fallo&) {
        }
        return std::nullopt;
    };
    if (const auto plazas = texto(QStringLiteral("//Configuracion/@numPlazasPorPag")))
        if (!LeePlazasPorPagina(*plazas)) return MotivoPlazasPorPagina(*plazas);
    // A failing node query is ignored here too, so a document that cannot answer it only skips the
    // count check.
    try {
        if (const auto tabs = conf.SeleccionaNodos(QStringLiteral("//Tab")); tabs.size() > size_t(kPaginasFormulario))
            return MotivoTabDeMas(int(tabs.size()));
    } catch (const Fallo&) {
    }
    // One entry per page, with nothing where the node is missing, so MotivoNombresTab always gets
    // exactly kPaginasFormulario entries.
    std::vector<std::optional<QString>> nombres;
    for (int i = 0; i < kPaginasFormulario; ++i)
        nombres.push_back(texto(QStringLiteral("//Tab[%1]/NombreTab").arg(i)));
    if (const QString motivo = MotivoNombresTab(nombres); !motivo.isEmpty()) return motivo;
    for (int i = 0; i < kPaginasFormulario; ++i)
        if (const auto v = texto(QStringLiteral("//Tab[%1]/Visibilidad").arg(i)))
            if (!LeeVisibilidad(*v)) return MotivoVisibilidad(i, *v);
    // An empty string means every value that was present is right.
    return {};
}

} // namespace marbel
