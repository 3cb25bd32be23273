#include "ValoresConfiguracion.h"

#include "Fallo.h"
#include "XmlDocumento.h"

namespace marbel {

std::optional<bool> LeeVisibilidad(const QString& texto)
{
    const QString v = texto.trimmed();
    if (v.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0) return true;
    if (v.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0) return false;
    return std::nullopt;
}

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
    for (int i = 0; i < 5; ++i)
        if (const auto v = texto(QStringLiteral("//Tab[%1]/Visibilidad").arg(i)))
            if (!LeeVisibilidad(*v)) return MotivoVisibilidad(i, *v);
    return {};
}

} // namespace marbel
