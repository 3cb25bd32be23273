#pragma once
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "DocumentoModelo.h"
#include "ImpresionDocumento.h"

namespace marbel {

// The program's word processor: one document held in memory, with a selection on it, and the
// operations that saving, reloading and printing an application need. Its files are Office Open
// XML word-processing documents whatever their names (".doc", ".dot"), so that any word
// processor opens them.
//
// What a document holds: paragraphs of text runs (bold, size, font), legacy form fields (text
// fields with a result, check boxes with a value) known by name, bookmarks known by name, tables
// numbered from 1 in document order (only those outside other tables count), page breaks and
// inline pictures. Names of fields and bookmarks are matched in any case.
//
// The selection (SeleccionWord) is either a stretch of one paragraph (empty: an insertion point) or
// a block of table cells. Typing replaces it and leaves an insertion point after the typed text.
// The calls that fill or place by table and cell (FijaTextoCelda, FijaAlineacionCelda,
// InsertaImagenTrasTabla, InsertaImagenEnCelda) leave it on what it was on. Lengths are in points
// (1/72 inch). Operations that name something the document lacks (a field, a bookmark, a table, a
// cell) return false or nothing and change nothing; none throws.
//
// A new DocumentoWord holds one empty A4 paragraph, with the insertion point in it.
// A template read once, kept to make documents from while its file's bytes stay the same
// (DocumentoWord::AbrePlantilla with one of these).
struct PlantillaGuardada
{
    QString ruta;
    QByteArray bytes; // the file as it was read
    documento::Documento modelo;
    bool leida = false;
};

class DocumentoWord
{
public:
    // Where the engine's version comes from: this environment variable, "major.minor" (for
    // example "8.0"); without it, or when it does not start with a number, the version is "16.0".
    static constexpr const char* VariableVersion = "MARBEL_VERSION_WORD";
    static QString Version();

    enum class Unidad
    {
        Caracter,
        Celda
    };

    DocumentoWord();
    ~DocumentoWord();
    DocumentoWord(const DocumentoWord&) = delete;
    DocumentoWord& operator=(const DocumentoWord&) = delete;

    // --- Files ----------------------------------------------------------------------------------
    // A new document based on the file (a template or a saved document): its content, without
    // its path, so that it is saved only through GuardaComo. The selection goes to the start.
    // On failure the document is left empty and `error` says why.
    bool AbrePlantilla(const QString& ruta, QString* error = nullptr);
    // The same, from `guardada` when it holds the file at `ruta` with the same bytes (the file is
    // still read, to compare): the document is what opening the file gives. Otherwise the file is
    // opened and kept in `guardada` for the next time.
    bool AbrePlantilla(const QString& ruta, PlantillaGuardada& guardada, QString* error = nullptr);
    // Opens the file itself: Guarda writes it back.
    bool Abre(const QString& ruta, QString* error = nullptr);
    // The same from bytes already read (a document that has no path).
    bool AbreBytes(const QByteArray& paquete, QString* error = nullptr);
    // Writes the document through GuardaFicheroSeguro (the old file stays whole on failure) and
    // makes `ruta` its path.
    bool GuardaComo(const QString& ruta, QString* error = nullptr);
    bool Guarda(QString* error = nullptr); // fails when the document has no path yet
    QString Ruta() const;
    bool Bytes(QByteArray& paquete, QString* error = nullptr) const; // the file GuardaComo would write
    // Drops the document: an empty one without a path takes its place.
    void Cierra();

    // --- Form fields ----------------------------------------------------------------------------
    QStringList NombresCampos() const; // in document order
    bool ExisteCampo(const QString& nombre) const;
    // Custom document properties: set (added or replaced) and read by name.
    void FijaPropiedad(const QString& nombre, const QString& valor);
    std::optional<QString> Propiedad(const QString& nombre) const;
    // A text field's result; a check box's reads "1" or "0". Nothing when there is no such field.
    std::optional<QString> ResultadoCampo(const QString& nombre) const;
    bool FijaResultadoCampo(const QString& nombre, const QString& texto); // false: no such text field
    // A check box's value; nothing when there is no check box of that name.
    std::optional<bool> ValorCasilla(const QString& nombre) const;
    bool FijaValorCasilla(const QString& nombre, bool marcada); // false: no such check box
    // New fields at the selection (which they replace); the insertion point follows them.
    void InsertaCampoTexto(const QString& nombre, const QString& resultado = {});
    void InsertaCasilla(const QString& nombre, bool marcada = false);

    // --- Bookmarks ------------------------------------------------------------------------------
    QStringList NombresMarcadores() const;
    bool ExisteMarcador(const QString& nombre) const;
    // Selects what the bookmark encloses (within its first paragraph); typing then goes inside it.
    bool SeleccionaMarcador(const QString& nombre);
    std::optional<QString> TextoMarcador(const QString& nombre) const;
    // Puts a bookmark around the selection (a stretch of text, or an empty point), replacing any
    // bookmark of that name.
    void InsertaMarcador(const QString& nombre);

    // --- Selection ------------------------------------------------------------------------------
    // Replaces the selection with the text: "\n" (or "\r\n") starts a new paragraph, "\v" is a
    // line break, "\t" a tab, "\f" a page break. A block of cells is emptied and the text goes into
    // its first cell. The text takes the format set on the selection, or that of the text it
    // replaces or follows.
    void EscribeTexto(const QString& texto);
    void InsertaSaltoPagina();
    // An empty selection at the start (or the end) of what was selected.
    void Contrae(bool alFinal = false);
    // Up and down go by paragraphs: into the cell above or below, and out of a table past its
    // first or last row. The insertion point lands at the start of the paragraph. With
    // `extiende`, a block of cells grows by rows instead. Each returns the moves made.
    int MueveArriba(int veces = 1, bool extiende = false);
    int MueveAbajo(int veces = 1, bool extiende = false);
    // By characters (on to the next paragraph in reading order at the end of one, the next cell
    // of the row at the end of a cell) or by cells (to the next cell,
    // then to the next row's first, selecting it). With `extiende`, the selection grows instead:
    // within its paragraph, or, by cells, within the row.
    int MueveDerecha(Unidad unidad, int veces = 1, bool extiende = false);
    void IrAlInicio();
    void IrAlFinal();
    QString TextoSeleccion() const;
    // Format of the selected text and cells; at an insertion point, of what is typed next there.
    void FijaNegrita(bool negrita);
    void FijaTamano(double puntos);
    void FijaFuente(const QString& fuente);
    void FijaAlineacion(documento::Alineacion alineacion); // of the selection's paragraphs
    // Finds the text from the end of the selection on, going round to the start of the document,
    // matching case, and selects it. False, with the selection left alone, when it is nowhere.
    bool Busca(const QString& texto);
    // Replaces every occurrence in the document; returns how many.
    int ReemplazaTodo(const QString& texto, const QString& reemplazo);

    // --- Tables ---------------------------------------------------------------------------------
    int NumeroTablas() const;
    // A table in place of the selection, splitting its paragraph; the insertion point goes to its
    // first cell. Its columns share the width there; it has borders. Returns its number (0 inside
    // another table); -1, with nothing changed, where it would nest deeper than
    // documento::TablasAnidadasMaximas.
    int AnadeTabla(int filas, int columnas);
    // The table the selection is in, by its number (0 when none; for a table inside a cell, the
    // number of the table that holds it).
    int TablaSeleccion() const;
    int NumeroFilas(int tabla) const;
    int NumeroColumnas(int tabla) const;         // grid columns
    int NumeroCeldas(int tabla, int fila) const; // cells of one row, after merges
    // A row like the last one (cells, widths, height, paragraph format), empty, at the end.
    bool AnadeFila(int tabla);
    // Selects the whole cell: typing replaces its content. `columna` counts the row's cells.
    bool SeleccionaCelda(int tabla, int fila, int columna);
    bool SeleccionaTabla(int tabla);
    std::optional<QString> TextoCelda(int tabla, int fila, int columna) const;
    // A cell's content replaced with the text, as typing over the selected cell replaces it. The
    // selection stays where it was; when it was inside the cell, it goes after the text.
    bool FijaTextoCelda(int tabla, int fila, int columna, const QString& texto);
    // The alignment of every paragraph of a cell.
    bool FijaAlineacionCelda(int tabla, int fila, int columna, documento::Alineacion alineacion);
    double AnchoColumna(int tabla, int columna) const; // 0 when there is no such column
    bool FijaAnchoColumna(int tabla, int columna, double puntos);
    double AltoFila(int tabla, int fila) const; // 0: as high as its content
    bool FijaAltoFila(int tabla, int fila, double puntos, bool exacto = false);
    bool Bordes(int tabla) const;
    bool FijaBordes(int tabla, bool bordes);
    // Merges the selected block of cells into its first cell, keeping their texts. False when the
    // selection is not a block of cells.
    bool CombinaCeldas();

    // --- Pictures -------------------------------------------------------------------------------
    // Inserts the picture of a file (or an image) at the selection, inline, keeping a copy of its
    // pixels in the document (the file may be deleted at once). The size on the page defaults to
    // the picture's own (its resolution, or 96 dpi). Pictures other than JPEG are kept as PNG,
    // without loss.
    bool AnadeImagen(const QString& ruta, QSizeF tamano = {}, QString* error = nullptr);
    bool AnadeImagen(const QImage& imagen, QSizeF tamano = {});
    // A picture placed by table, with the selection left on what it was on. After a table: in a
    // paragraph of its own right below it, with the alignment given; that paragraph is the one
    // below the table cut at its start (its mark format, the bookmarks at its start), as a line
    // break typed there would make it. Into a cell: at the end of its text, in that text's format.
    // False, with nothing changed, when the table or the cell is not there or the picture is null.
    // The size as for AnadeImagen (a picture in memory: 96 dpi).
    bool InsertaImagenTrasTabla(int tabla, const QImage& imagen, QSizeF tamano,
                                documento::Alineacion alineacion);
    bool InsertaImagenEnCelda(int tabla, int fila, int columna, const QImage& imagen, QSizeF tamano = {});
    int NumeroImagenes() const;      // inline pictures in the text
    QImage Imagen(int indice) const; // 1-based, in document order
    QSizeF TamanoImagen(int indice) const;

    // --- Whole document -------------------------------------------------------------------------
    // Page size and margins (A4 with 2 cm margins unless set), and the font that text without one
    // of its own takes (Arial, 10 points unless set).
    void FijaPagina(QSizeF tamano, QMarginsF margenes);
    void FijaFuentePredeterminada(const QString& fuente, double puntos);
    // Every paragraph's text followed by "\n", tables cell by cell, text fields' results included.
    QString Texto() const;
    // Lays the document out on its pages and sends it to the destination (PDF file or printer).
    bool Imprime(const DestinoImpresion& destino, QString* error = nullptr) const;
    const documento::Documento& Modelo() const;

private:
    struct Impl;
    std::unique_ptr<Impl> p;
};

// The major number of the word processor's version (DocumentoWord::Version): above 8 the
// newer variant of saving and printing runs.
int ObtenVersionWord();

} // namespace marbel
