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
//
// Reading trusts nothing in the file: the limits below bound what a small hostile file can make
// the reader and then the layout take (a few hundred megabytes, a few seconds). They stand far
// above the largest documents the program makes (an application of 2,000 posts: a 30 KB file
// holding 1.6 MB of XML, 12,000 cells and 200,000 characters) and above what word processors write.
class DocumentoOoxml
{
public:
    static constexpr qint64 TamanoMaximoPaquete = qint64(128) << 20; // the file itself
    static constexpr qint64 TamanoMaximoParte = qint64(64) << 20;    // one part, inflated
    static constexpr qint64 TamanoMaximoTotal = qint64(128) << 20;   // all the parts read, inflated
    // A part that inflates past 1 MB may do so at most this many times its compressed size: XML
    // reaches 10 to 60, a deflate bomb about 1,000.
    static constexpr int ProporcionMaxima = 500;
    static constexpr qint64 ElementosXmlMaximos = 2'000'000; // elements and other markup of one part
    static constexpr int AnidamientoMaximo = 32;     // tables, content controls, fields... one in another
    static constexpr int ColumnasMaximas = 1000;     // of one table
    static constexpr qint64 CeldasMaximas = 250'000; // rows times columns, all tables
    static constexpr qint64 PiezasMaximas = 500'000; // paragraphs, cells, runs, fields, marks
    static constexpr qint64 CaracteresMaximos = 8'000'000; // of text, field results and codes
    static constexpr qint64 PixelesMaximos = 64'000'000;   // of all the pictures
    static constexpr double LadoMaximo = 1584;  // points (22 inches): pages, pictures, rows, columns
    static constexpr double LetraMaxima = 1638; // points, as in word processors

    // False, with the reason in `error`, when the bytes are not such a package or break one of the
    // limits; `doc` is then left as it was. Throws nothing.
    static bool Lee(const QByteArray& paquete, documento::Documento& doc, QString* error = nullptr);
    static bool Escribe(const documento::Documento& doc, QByteArray& paquete, QString* error = nullptr);
};

} // namespace marbel
