#pragma once
#include <QString>
#include <QStringView>
#include <vector>

#include "Catalogo.h"
#include "FicheroCifrado.h"
#include "FormatoCatalogo.h"
#include "Recordset.h"

namespace marbel {

class ServicioMensajes;

// The loaders of the catalog tables. Each unscrambles its file into the reader's working file in
// the working folder (DescifraFichero; one file per reader, emptied for each file read and removed
// with the reader), takes its text, and appends one row per line, every field cut from its columns
// and stripped of blanks. A failure throws Fallo and leaves the table with the rows read until
// then; a file that cannot be unscrambled has already been reported by DescifraFichero, and the
// reading of the working file that follows fails. A file whose lines are not those of its table
// (formato::FormaFichero: another catalog file put in its place, a foreign or a cut one) adds no
// row and throws FalloFichero "invalid file format", naming it and the line that gave it away.
class LectorCatalogo
{
public:
    // `rutaFicheros` is the catalog folder with its trailing separator; `rutaTrabajo` the folder of
    // the working file, the catalog folder when empty.
    LectorCatalogo(const QString& rutaFicheros, ServicioMensajes& mensajes, const QString& rutaTrabajo = {});

    const QString& RutaFicheros() const { return m_rutaFicheros; }

    // Create the table and fill it from its file.
    void CargaCuerpos(RecordsetPtr& rs);       // F0004.enc
    void CargaGrupos(RecordsetPtr& rs);        // F0005.enc
    void CargaLocalidades(RecordsetPtr& rs);   // F0003.enc, then sorted by Localidad
    void CargaConsejerias(RecordsetPtr& rs);   // F0006.enc
    void CargaPlazasGrupos(RecordsetPtr& rs);  // F0007.enc
    void CargaPlazasCuerpos(RecordsetPtr& rs); // F0008.enc
    void CargaSituaciones(RecordsetPtr& rs);   // F0015.enc
    void CargaInstituciones(RecordsetPtr& rs); // F0016.enc

    // A call table (F0009.enc, F0010.enc), each row's Area looked up in `rsAreas`. This one handles
    // its own failures: it shows "error al cargar plazas" and returns false, and the program must
    // then end at once.
    bool CargaConvocatorias(const QString& fichero, RecordsetPtr& rs, const RecordsetPtr& rsAreas);

    // Fill a table made by CreaRsProvincias / CreaRsAreas / CreaRsZonas / CreaRsZonas2.
    void RellenaProvincias(const QString& fichero, const RecordsetPtr& rs);
    void RellenaAreas(const QString& fichero, const RecordsetPtr& rs);
    void RellenaZonas(const QString& fichero, const RecordsetPtr& rs);
    // Only CodZona, Zona and CodArea; Zona is taken from code page 850 (OemAAnsi).
    void RellenaZonas2(const QString& fichero, const RecordsetPtr& rs);

    // Creates an offer table; "R" (any case) fills it from F0012.enc with the data of
    // cat.rsConvocatorias10, "V" from F0011.enc with cat.rsConvocatorias9, anything else leaves it
    // empty.
    void CreaRsOferta(const QString& tipo, RecordsetPtr& rs, const Catalogo& cat);

    // The lines of a plain text file of the catalog folder, each preceded by CR LF.
    QString LeeTexto(const QString& nombre) const;

private:
    LecturaTrabajo LeeFicheroTrabajo(const QString& fichero, const formato::FormaFichero& forma);

    QString m_rutaFicheros;
    QString m_rutaTrabajo;
    ServicioMensajes* m_mensajes;
    // The working folder is swept of dead runs' files once per reader, not once per file read:
    // listing a large folder costs more than reading a small table.
    bool m_restosQuitados = false;
    FicheroTrabajo m_trabajo; // in m_rutaTrabajo, written again for each file read
};

// The first row of a table's unfiltered view that holds each code, as FindEqual from the first
// row finds it: texts equal without regard to case, as the table's indexes match them. For the
// loaders that look up thousands of codes in one table, where a find per code costs a walk through
// the index's nodes. The table must not change while this is used, and its view must be every row
// in store order for the positions to be its own.
class PrimeraPorCodigo
{
public:
    PrimeraPorCodigo(const Recordset& tabla, int campo);
    // The position of the first row holding `codigo`, or -1.
    int Busca(QStringView codigo) const;
    // Codes made ready for looking up in any table: their text and, when it packs, their packed
    // form (0 when it does not, or is empty: such a code is looked up by its text). Made once for
    // codes looked up in several tables.
    struct Codigos
    {
        std::vector<QStringView> textos;
        std::vector<quint64> empaquetados;
    };
    static void Prepara(Codigos& codigos);
    // The same for many codes at once (`posiciones` gets one per code): the slots are asked of
    // memory together instead of waiting for each in turn.
    void Busca(const Codigos& codigos, std::vector<int>& posiciones) const;

private:
    // Short ASCII codes (nearly all of them) are kept folded and packed into the slot itself, so a
    // lookup reads one slot instead of a slot and the text it views.
    static constexpr qsizetype kLargoEmpaquetado = 7;
    static bool Empaqueta(QStringView codigo, quint64& clave);
    struct HuecoEmpaquetado
    {
        quint64 clave = 0;
        int posicion = -1;
    };
    struct Hueco
    {
        QStringView codigo;
        quint32 hash = 0;
        int posicion = -1;
    };
    void LlenaGeneral() const;
    int BuscaGeneral(QStringView codigo) const;

    RecordsetPtr m_vista; // the unfiltered view whose positions are given
    int m_campo = -1;
    bool m_empaquetados = true; // every code of the table packs
    std::vector<HuecoEmpaquetado> m_empaquetadas;
    size_t m_mascaraEmpaquetadas = 0;
    // Any code, by its text: built when a code does not pack.
    mutable std::vector<Hueco> m_huecos;
    mutable size_t m_mascara = 0;
};

// Whether `campo` of `tabla` can be looked up through PrimeraPorCodigo: a text field, and a view
// with neither filter nor sort.
bool AdmitePrimeraPorCodigo(const Recordset& tabla, int campo);

// Leaves `tabla` (with neither filter nor sort) where a find from its first row leaves it: on
// `posicion`, or at EOF when that is -1.
void PonComoBusqueda(Recordset& tabla, int posicion);

// A value as a text literal of a filter or find criterion: between single quotes, each quote in it
// doubled, so that a code holding "'" is compared as it is instead of breaking the criterion.
QString Entrecomilla(const QString& valor);

// The table behind a pointer, or the failure of a table that was never created.
Recordset& TablaDe(const RecordsetPtr& rs);
// The index of a field, or the failure of an unknown field.
int CampoDe(const Recordset& rs, const QString& nombre);

} // namespace marbel
