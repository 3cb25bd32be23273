#pragma once
#include <QString>

#include "DocumentoWord.h"

namespace marbel {

// The user manual, "Manual de Usuario.doc" of the program folder, made from a plain text source
// kept with the program's data (data/manual/manual.md) in a small part of Markdown:
//   # Title, ## Chapter, ### Section      headings
//   a paragraph                           lines up to a blank line; **words** in bold
//   - item, 1. item                       list items (a line that starts with blanks continues one)
//   ![caption](picture.png)               a picture from the source's folder, with its caption
// Pictures keep their proportions and are at most as wide as the text.
bool ComponeManual(const QString& rutaFuente, DocumentoWord& doc, QString* error = nullptr);

} // namespace marbel
