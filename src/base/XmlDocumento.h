#pragma once
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace marbel {

// A node of an XmlDocumento (element, attribute or text). Cheap to copy; null when a selection
// found nothing. Valid while its document lives. On a null node reads give "" or nothing and
// changes do nothing. A path that is not valid XPath, or whose evaluation fails (memory running
// out), throws Fallo, and nothing else.
class XmlNodo
{
public:
    XmlNodo();
    ~XmlNodo();
    XmlNodo(const XmlNodo&);
    XmlNodo& operator=(const XmlNodo&);

    bool EsNulo() const;
    explicit operator bool() const { return !EsNulo(); }
    // What kind of node it is, for readers that refuse what their format does not have.
    enum class Clase
    {
        Nulo,
        Documento,
        Elemento,
        Atributo,
        Texto,       // text, CDATA included
        Comentario,
        Instruccion, // a processing instruction, or the declaration
        TipoDocumento,
    };
    Clase Tipo() const;
    QString Nombre() const;
    // Element: the concatenated text of all its descendants; attribute: its value.
    QString Texto() const;
    void FijaTexto(const QString& texto);

    XmlNodo SeleccionaNodo(const QString& ruta) const; // relative to this node
    std::vector<XmlNodo> SeleccionaNodos(const QString& ruta) const;

    // Appends a copy of `hijo` (an element, possibly from another document) as the last child and
    // returns the copy; appends a new element by name.
    XmlNodo AnadeHijo(const XmlNodo& hijo);
    XmlNodo AnadeElemento(const QString& nombre);
    bool QuitaHijo(const XmlNodo& hijo);
    std::vector<XmlNodo> Hijos() const; // child elements, in order
    // Every child node of whatever kind (texts, comments, instructions...), in order; a lone
    // blank text between elements is not kept by the parser.
    std::vector<XmlNodo> Nodos() const;
    std::vector<XmlNodo> Atributos() const; // of an element, in order
    bool TieneAtributos() const;
    // An element without attributes whose children are all text (or none): a plain value.
    bool SoloTexto() const;

    struct Impl;
    explicit XmlNodo(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> p;
};

// The XML document object. Paths follow the older pattern language in which positions in []
// count from 0 ("//Tab[0]/NombreTab" is the first Tab); they are turned into XPath (1-based) in
// one place. Files that declare ISO-8859-1 or windows-1252 are read and written in it; others in
// UTF-8 (UTF-16 when declared).
class XmlDocumento
{
public:
    XmlDocumento();
    ~XmlDocumento();
    XmlDocumento(const XmlDocumento&) = delete;
    XmlDocumento& operator=(const XmlDocumento&) = delete;

    // Each returns false, with a message in Error(), on failure (memory running out included: they
    // throw nothing); the document is then empty.
    // Carga reads regular files only (a FIFO would block it) and refuses a document whose
    // elements nest more than 100 levels deep. Guarda writes through GuardaFicheroSeguro.
    bool Carga(const QString& ruta);
    // The bytes of a file, read by its caller: taken as Carga takes a file's.
    bool CargaBytes(const QByteArray& bytes);
    bool CargaTexto(const QString& texto);
    bool Guarda(const QString& ruta) const;
    QString Error() const;
    // The reason of the last failure without the file's path ("no existe", "no es un XML válido:
    // etiqueta de cierre mal formada (línea 3, columna 7)"), for messages that give the path apart.
    QString Motivo() const;
    QString Texto() const; // the whole document as text

    XmlNodo Raiz() const;      // the document element, or null
    XmlNodo Documento() const; // the document node itself (to append a root to an empty document)
    XmlNodo SeleccionaNodo(const QString& ruta) const;
    std::vector<XmlNodo> SeleccionaNodos(const QString& ruta) const;

    // "Usuario[3]/DNI" -> "Usuario[4]/DNI": numeric positions outside quotes gain one.
    static QString RutaXPath(const QString& ruta);

    struct Impl;

private:
    std::unique_ptr<Impl> p;
};

} // namespace marbel
