#pragma once
#include <QByteArray>
#include <QString>

#include "DocumentoModelo.h"

namespace marbel {

// Reads and writes the document model as an Office Open XML word-processing package (a ZIP of XML
// parts), whatever the file is called: a word processor opens it by its content.
//
// Reading takes what the model holds and drops the rest (styles beyond the default font, headers,
// comments, other kinds of fields keep only their shown text). Form fields are the legacy ones
// (FORMTEXT, FORMCHECKBOX). Writing wraps every form field in a bookmark of its own name, as word
// processors do; on reading, a field whose own name is empty takes the name of the bookmark around
// it, because some word processors empty the names of check boxes when they save.
class DocumentoOoxml
{
public:
    // False, with the reason in `error`, when the bytes are not such a package; `doc` is then
    // left as it was.
    static bool Lee(const QByteArray& paquete, documento::Documento& doc, QString* error = nullptr);
    static bool Escribe(const documento::Documento& doc, QByteArray& paquete, QString* error = nullptr);
};

} // namespace marbel
