#pragma once
#include <QByteArray>
#include <QString>

#include "Recordset.h"

namespace marbel {

// The list file of an application: its chosen Vacantes and Resultas, its courses and its
// documents, beside the document file under the same stem with ".xml". ISO-8859-1, the
// declaration and then the elements with nothing between them:
//   <Plazas><Vacantes><Plaza>...</Plaza></Vacantes><Resultas>...</Resultas>
//   <Cursos><CursoRealizado>...</CursoRealizado></Cursos><Documentos><Doc>...</Doc></Documentos></Plazas>
// Every value is escaped, so that a "&" or a "<" in a post, a course, a centre or a date never
// makes the file unreadable and comes back as it was typed. (Files written before kept a blank
// where a course's name or centre or a document's name had a "&": they read as they are.)
// The root may carry the mark of the save that wrote it (attribute "Guardado"), which the
// document file of the same save carries too: a pair whose marks differ is not one save.

// What writing the list file came to.
struct EscrituraXML
{
    enum class Estado
    {
        Escrito,
        FormatoErroneo, // the text would not parse: it went to the trace file, the list file was left
        NoEscrito,      // the file could not be written; `error` says why
    };
    Estado estado = Estado::Escrito;
    QString error;
};

// How much a list file may hold. No application comes near (the sample catalog's largest call has
// 2.304 posts, and a person lists a few dozen courses): more can only come from a damaged or
// hostile file, whose reading and printing would take minutes and gigabytes. Each value is held
// to its field's declared width in the application tables; a number to the 20 characters of
// the longest 64-bit one.
struct LimitesListas
{
    int entradas = 10000;                    // in each of the four lists
    qint64 bytes = qint64(32) * 1024 * 1024; // the whole file, refused unread beyond it
};
constexpr int kLargoMaximoNumero = 20;

// Why the tables could not be written as a list file that reads back within `limites` (too many
// entries, a text longer than its field, or, given the composed file's size in `bytes`, too large
// a file); "" when they can.
QString MotivoListasFueraDeLimites(const RecordsetPtr& vacantes, const RecordsetPtr& resultas,
                                   const RecordsetPtr& cursos, const RecordsetPtr& documentos,
                                   const LimitesListas& limites = {}, qint64 bytes = 0);

// The declaration the file starts with.
inline const QString DeclaracionXMLSolicitud = QStringLiteral("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>");
inline const QString MensajeFormatoErroneo = QStringLiteral("Formato erróneo de XML");
inline const QString TituloFormatoErroneo = QStringLiteral("Error de XML");

// The text of the list file. Each table is walked from its first row in its own order and left at
// its end. A character ISO-8859-1 lacks is written as a character reference.
// With an empty `marca` the root has no attribute.
QString ComponeXMLSolicitud(const RecordsetPtr& vacantes, const RecordsetPtr& resultas, const RecordsetPtr& cursos,
                            const RecordsetPtr& documentos, const QString& marca = {});
// Whether a text is well-formed XML whose characters XML admits (a stray control character typed
// into a field is not).
bool EsXMLValido(const QString& texto);
// The text in the file's character set.
QByteArray BytesXMLSolicitud(const QString& texto);

// The file's bytes, composed straight in ISO-8859-1 into `bytes` (the same as
// BytesXMLSolicitud(ComponeXMLSolicitud(...)), without the text in between).
void ComponeBytesXMLSolicitud(const RecordsetPtr& vacantes, const RecordsetPtr& resultas, const RecordsetPtr& cursos,
                              const RecordsetPtr& documentos, const QString& marca, QByteArray& bytes);
// Whether such bytes read back: every byte a character XML admits, the declaration only at the
// start, one root element, each tag closed in order, attributes quoted and not repeated, every
// reference whole. A single pass that builds nothing: what a save checks before writing, as
// EsXMLValido does on the text.
bool EsXMLSolicitudValido(const QByteArray& bytes);

// Writes `ruta` & `nombre` through a temporary file. When the text does not parse, it goes to
// `rutaTraza` (one line, in the system's single-byte character set) and the earlier list file
// stays as it was. Lists that would not read back within `limites` are not written (NoEscrito,
// saying why): a file that the next reload refuses would lose them all.
EscrituraXML EscribeXMLSolicitud(const QString& nombre, const QString& ruta, const RecordsetPtr& vacantes,
                                 const RecordsetPtr& resultas, const RecordsetPtr& cursos,
                                 const RecordsetPtr& documentos, const QString& rutaTraza,
                                 const QString& marca = {}, unsigned modoNuevo = 0666,
                                 const LimitesListas& limites = {});

// What reading a list file came to.
struct LecturaXML
{
    enum class Estado
    {
        Leido,
        NoExiste,
        Danado, // there, but not a list file that can be read whole: `motivo` says why
    };
    Estado estado = Estado::Leido;
    QString motivo;     // without the path
    QString marca;      // the root's save mark; "" when the file has none
    QStringList avisos; // values that could not be taken as they stand (a number that spells none)
    bool Leido() const { return estado == Estado::Leido; }
};

// Appends the entries of `ruta` & `nombre` to the tables (it never empties them), in file order,
// with their stored order numbers and ids. The whole file is checked before any row is added: a
// file that is missing, is not a regular file, does not parse, or is not a list file leaves the
// tables as they were. It is read strictly, since whatever it holds that the format does not
// would be dropped without a word and the next save would write the lists without it: its root
// is Plazas (with no attribute but Guardado) holding the four lists, each list holds only its
// entries, each entry only its fields (each once), each field only text; no comment,
// instruction or document type anywhere; a file in UTF-8 that declares ISO-8859-1 is refused
// rather than read as «MÃ©dico»; and nothing beyond `limites` is taken. A field whose element is
// missing is left empty; one whose number does not read as one too, and is named in `avisos`.
LecturaXML LeeXMLSolicitud(const QString& ruta, const QString& nombre, const RecordsetPtr& resultas,
                           const RecordsetPtr& vacantes, const RecordsetPtr& cursos, const RecordsetPtr& documentos,
                           const LimitesListas& limites = {});

} // namespace marbel
