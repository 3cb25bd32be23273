#pragma once
#include <QString>
#include <array>
#include <cstdint>

namespace marbel {

// The settings of one page of the application form, from one <Tab> of conf.xml.
struct ConfTab
{
    int16_t Indice = 0;
    QString Visibilidad; // "S": the page is shown; "N": hidden (written so whatever case conf.xml uses)
    QString NombreTab;
    QString TituloTab;       // the page's caption
    QString TituloSobreGrid; // the heading over the page's content
};

// What the application form takes from conf.xml.
struct ConfiguracionSolicitud
{
    QString NumPlazasPorPag; // digits only, 1 to 500
    QString Nombre;    // the first part of the form's title
    QString ClaveTabs; // "DOT_" and "1" or "0" per page, in page order
    std::array<ConfTab, 5> aTabs;

    bool Visible(int pagina) const { return aTabs[size_t(pagina)].Visibilidad == QLatin1String("S"); }
    // The form's title: the name, a blank and the program's version (major.minor.revision).
    QString Titulo(const QString& version) const { return Nombre + ' ' + version; }
};

// Reads conf.xml of the program folder. The five <Tab> elements are read by position, the first
// being Tab 0. Returns false, with a message naming the file and the node, when the file cannot be
// read, lacks a node the form needs, or holds a value outside its set (ValoresConfiguracion.h:
// numPlazasPorPag a whole number from 1 to 500, no more <Tab> than pages, each <NombreTab> the name
// of the page of its place, each <Visibilidad> S or N).
bool LeeConfiguracionSolicitud(const QString& carpetaPrograma, ConfiguracionSolicitud& conf,
                               QString* error = nullptr);

} // namespace marbel
