#pragma once
#include <QString>

#include "DocumentoModelo.h"

// Editing inside one paragraph of the model, by character positions (a field or a picture counts
// as one character, a bookmark's ends as none), for the word-processor layer.
namespace marbel::documento {

constexpr char16_t Objeto = 0xFFFC; // a field or a picture in a paragraph's searchable text

// Makes a run boundary at `pos` (splitting a text run).
void DivideEn(Parrafo& p, int pos);
// Where new content at `pos` goes among the runs: after the bookmarks that start there and before
// those that end there, so that typing into an empty bookmark fills it.
size_t IndiceInsercion(Parrafo& p, int pos);
// Where a paragraph is cut at `pos`: bookmarks that start or end right there stay above.
size_t IndiceCorte(Parrafo& p, int pos);
// Joins neighbouring text runs of one format and drops empty ones.
void Normaliza(Parrafo& p);
// Removes the content between two positions; bookmarks stay.
void Borra(Parrafo& p, int inicio, int fin);
// `trasMarcadores`: after every bookmark end and start at `pos` (just after a bookmark was put
// there), instead of inside the bookmarks that start there.
void InsertaTramo(Parrafo& p, int pos, Tramo t, bool trasMarcadores = false);
void InsertaTextoEn(Parrafo& p, int pos, const QString& texto, const Formato& f, bool trasMarcadores = false);
// The format that text typed at `inicio` (replacing up to `fin`) takes: that of the first
// character replaced, else of the content before, else after, else the paragraph mark's.
Formato FormatoEn(const Parrafo& p, int inicio, int fin);
// The searchable text of a paragraph: one character per position.
QString TextoBuscable(const Parrafo& p);
// Shown text of a stretch: text runs and text fields' results.
QString TextoEntre(const Parrafo& p, int inicio, int fin);
int PosicionDe(const Parrafo& p, size_t indice);
// An empty paragraph with the alignment and mark format of another.
Parrafo ParrafoVacioComo(const Parrafo& modelo);
// Cuts the paragraph at `pos` (IndiceCorte): it keeps what is before, the paragraph returned (like
// it) holds the rest, as it was.
Parrafo CortaEn(Parrafo& p, int pos);

} // namespace marbel::documento
