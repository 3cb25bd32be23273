#pragma once
#include <QByteArray>
#include <QString>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>
#include <string>

// What the package's reader and writer share: the names of the format, its units, and the few
// pugixml helpers both use. The small ones are inline: the reader calls them for every node.
namespace marbel::ooxml {

constexpr const char* NsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* NsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* NsWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr const char* NsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr const char* NsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
constexpr const char* NsRelPaquete = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* RelDocumento =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr const char* RelEstilos =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr const char* RelImagen = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";

// Word's result of a text form field nobody filled: five en spaces.
inline const QString ResultadoVacioWord(5, QChar(0x2002));

constexpr double PuntosPorEmu = 1.0 / 12700.0;

inline double DeTwips(double twips)
{
    return twips / 20.0;
}
inline long ATwips(double puntos)
{
    return std::lround(puntos * 20.0);
}

inline QString Q(const char* s)
{
    return QString::fromUtf8(s);
}
inline std::string S(const QString& s)
{
    return s.toStdString();
}

// Word-processing parts nearly always use the prefix "w:", but nothing obliges them to: names are
// compared without their prefix.
inline const char* Local(const char* nombre)
{
    const char* dos = std::strchr(nombre, ':');
    return dos ? dos + 1 : nombre;
}
inline bool Es(const pugi::xml_node& n, const char* local)
{
    return n.type() == pugi::node_element && std::strcmp(Local(n.name()), local) == 0;
}
inline pugi::xml_node Hijo(const pugi::xml_node& n, const char* local)
{
    for (pugi::xml_node h = n.first_child(); h; h = h.next_sibling())
        if (Es(h, local)) return h;
    return {};
}
// The first element of that name below `n`, in document order.
pugi::xml_node Descendiente(const pugi::xml_node& n, const char* local);
inline pugi::xml_attribute Atributo(const pugi::xml_node& n, const char* local)
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (std::strcmp(Local(a.name()), local) == 0) return a;
    return {};
}
inline QString Valor(const pugi::xml_node& n, const char* local = "val")
{
    return Q(Atributo(n, local).value());
}
// An on/off property: present without a value means on.
inline bool Activo(const pugi::xml_node& n)
{
    if (!n) return false;
    const pugi::xml_attribute a = Atributo(n, "val");
    if (!a) return true;
    const QString v = Q(a.value()).toLower();
    return !(v == "0" || v == "false" || v == "off" || v == "none");
}

// The characters XML 1.0 admits: anything else (a stray control character in a typed value) would
// make the part unreadable, so it is left out.
inline bool AdmitidoEnXml(char16_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
}

// A part as the package holds it: UTF-8 with its declaration, no indentation.
QByteArray Serializa(const pugi::xml_document& doc);

} // namespace marbel::ooxml
