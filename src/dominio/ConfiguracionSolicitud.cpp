#include "ConfiguracionSolicitud.h"

#include <QDir>
#include <QRegularExpression>

#include "Fallo.h"
#include "ValoresConfiguracion.h"
#include "XmlDocumento.h"

namespace marbel {

bool LeeConfiguracionSolicitud(const QString& carpetaPrograma, ConfiguracionSolicitud& conf, QString* error)
{
    const QString ruta = carpetaPrograma + QStringLiteral("/conf.xml");
    const auto falla = [&](const QString& motivo) {
        if (error)
            *error = QStringLiteral("No se puede abrir la solicitud: el fichero de configuración no es válido.\n%1\n%2")
                         .arg(QDir::toNativeSeparators(ruta), motivo);
        return false;
    };

    XmlDocumento xml;
    // The path is on a line of its own already: the reason alone follows it.
    if (!xml.Carga(ruta)) return falla(xml.Motivo().at(0).toUpper() + xml.Motivo().mid(1) + u'.');

    ConfiguracionSolicitud leida;
    // Every node the form needs must be there: a missing one names itself.
    QString falta;
    const auto lee = [&](const QString& camino) -> QString {
        if (!falta.isEmpty()) return {};
        try {
            const XmlNodo nodo = xml.SeleccionaNodo(camino);
            if (nodo) return nodo.Texto();
        } catch (const Fallo&) {
        }
        falta = camino;
        return {};
    };

    leida.NumPlazasPorPag = lee(QStringLiteral("//Configuracion/@numPlazasPorPag"));
    leida.Nombre = lee(QStringLiteral("//Configuracion/@Nombre"));
    leida.ClaveTabs = QStringLiteral("DOT_");
    for (int i = 0; i < 5; ++i) {
        ConfTab& tab = leida.aTabs[size_t(i)];
        const QString base = QStringLiteral("//Tab[%1]/").arg(i);
        tab.Indice = int16_t(i);
        tab.NombreTab = lee(base + QStringLiteral("NombreTab"));
        tab.Visibilidad = lee(base + QStringLiteral("Visibilidad"));
        tab.TituloTab = lee(base + QStringLiteral("TituloTab"));
        tab.TituloSobreGrid = lee(base + QStringLiteral("TituloSobreGrid"));
    }
    if (!falta.isEmpty()) {
        // Tabs are counted from 0 in the paths; people count them from 1.
        QString nodo = falta;
        static const QRegularExpression tab(QStringLiteral("^//Tab\\[(\\d)\\]/(\\w+)$"));
        const auto m = tab.match(falta);
        if (m.hasMatch())
            nodo = QStringLiteral("el elemento <%1> del elemento <Tab> número %2")
                       .arg(m.captured(2))
                       .arg(m.captured(1).toInt() + 1);
        else if (falta.contains('@'))
            nodo = QStringLiteral("el atributo %1 del elemento <Configuracion>").arg(falta.section('@', 1));
        return falla(QStringLiteral("Falta %1.").arg(nodo));
    }
    // The values, by the rule the loading sequence applied to the same file (CompruebaValoresConf,
    // in the same order); each is kept in its one spelling ("S", "N", digits only).
    const auto invalido = [&](const QString& motivo) {
        return falla(motivo.at(0).toUpper() + motivo.mid(1) + u'.');
    };
    const std::optional<int> plazas = LeePlazasPorPagina(leida.NumPlazasPorPag);
    if (!plazas) return invalido(MotivoPlazasPorPagina(leida.NumPlazasPorPag));
    leida.NumPlazasPorPag = QString::number(*plazas);
    // One <Tab> per page, each naming its own.
    try {
        if (const auto tabs = xml.SeleccionaNodos(QStringLiteral("//Tab")); tabs.size() > size_t(kPaginasFormulario))
            return invalido(MotivoTabDeMas(int(tabs.size())));
    } catch (const Fallo&) {
    }
    std::vector<std::optional<QString>> nombres;
    for (const ConfTab& tab : leida.aTabs)
        nombres.push_back(tab.NombreTab);
    if (const QString motivo = MotivoNombresTab(nombres); !motivo.isEmpty()) return invalido(motivo);
    for (int i = 0; i < 5; ++i) {
        ConfTab& tab = leida.aTabs[size_t(i)];
        const std::optional<bool> visible = LeeVisibilidad(tab.Visibilidad);
        if (!visible) return invalido(MotivoVisibilidad(i, tab.Visibilidad));
        tab.Visibilidad = *visible ? QStringLiteral("S") : QStringLiteral("N");
        leida.ClaveTabs += *visible ? u'1' : u'0';
    }
    conf = std::move(leida);
    if (error) error->clear();
    return true;
}

} // namespace marbel
