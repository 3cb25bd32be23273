#pragma once
#include <pugixml.hpp>
#include <string>

namespace marbel {

// Gathers what pugixml saves into a string, for callers that want the XML in memory.
struct EscritorCadenaXml : pugi::xml_writer
{
    std::string texto;
    void write(const void* datos, size_t tamano) override
    {
        texto.append(static_cast<const char*>(datos), tamano);
    }
};

} // namespace marbel
