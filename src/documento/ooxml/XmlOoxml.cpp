#include "ooxml/XmlOoxml.h"

#include "EscritorCadenaXml.h"

namespace marbel::ooxml {

// Walked without recursion: the depth of a document must not decide whether the stack holds.
pugi::xml_node Descendiente(const pugi::xml_node& n, const char* local)
{
    pugi::xml_node h = n.first_child();
    while (h) {
        if (Es(h, local)) return h;
        if (h.first_child()) {
            h = h.first_child();
            continue;
        }
        while (h != n && !h.next_sibling())
            h = h.parent();
        if (h == n) break;
        h = h.next_sibling();
    }
    return {};
}

QByteArray Serializa(const pugi::xml_document& doc)
{
    EscritorCadenaXml e;
    doc.save(e, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n") +
           QByteArray::fromStdString(e.texto);
}

} // namespace marbel::ooxml
