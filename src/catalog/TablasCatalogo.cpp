/*
 * Builds the empty in-memory tables that the catalogue and the application form fill in. Each
 * function sets `rs` to a new table from Recordset::Crea, declares its fields in order and opens
 * it only after the last field is declared. The catalogue kinds go through CreaTabla and take
 * their fields from a formato list, every one a text field. The application tables declare their
 * own fields here, mixing text and adBigInt.
 */
#include "TablasCatalogo.h"

namespace marbel {

// Whatever `rs` held before is given up for the new table. Each entry of `campos` becomes an
// adVarChar field named from its Latin-1 `nombre` and sized by `tamano`, so the field order is the
// order of the formato list.
void CreaTabla(RecordsetPtr& rs, formato::Tabla campos)
{
    rs = Recordset::Crea();
    for (const auto& c : campos)
        rs->AppendField(QString::fromLatin1(c.nombre), Recordset::adVarChar, c.tamano);
    rs->Open();
}

void CreaRsProvincias(RecordsetPtr& rs)
{
    CreaTabla(rs, formato::Provincias);
}
void CreaRsAreas(RecordsetPtr& rs)
{
    CreaTabla(rs, formato::Areas);
}
void CreaRsZonas(RecordsetPtr& rs)
{
    CreaTabla(rs, formato::Zonas);
}
void CreaRsZonas2(RecordsetPtr& rs)
{
    CreaTabla(rs, formato::Zonas2);
}
// AnadePlazasCuerpo and AnadePlazasGrupo look up this table's fields by name (CodConvocatoria,
// NomConvocatoria, Localidad, CodArea, Demarcacion and others), so formato::Plazas has to keep
// those names.
void CreaRsPlazas(RecordsetPtr& rs)
{
    CreaTabla(rs, formato::Plazas);
}

// CodConvocatoria is five characters wide, the same length that AnadePlazasCuerpo keeps of each
// key when it codes a post.
void CreaRsSolicitud(RecordsetPtr& rs)
{
    rs = Recordset::Crea();
    rs->AppendField(QStringLiteral("IdSolicitud"), Recordset::adBigInt);
    rs->AppendField(QStringLiteral("Orden"), Recordset::adBigInt);
    rs->AppendField(QStringLiteral("CodConvocatoria"), Recordset::adVarChar, 5);
    rs->AppendField(QStringLiteral("NomConvocatoria"), Recordset::adVarChar, 50);
    rs->AppendField(QStringLiteral("Consejeria"), Recordset::adVarChar, 50);
    rs->AppendField(QStringLiteral("Localidad"), Recordset::adVarChar, 53);
    rs->AppendField(QStringLiteral("CodArea"), Recordset::adVarChar, 8);
    rs->AppendField(QStringLiteral("CodZona"), Recordset::adVarChar, 8);
    rs->AppendField(QStringLiteral("Area"), Recordset::adVarChar, 50);
    rs->AppendField(QStringLiteral("Zona"), Recordset::adVarChar, 50);
    rs->AppendField(QStringLiteral("Demarcacion"), Recordset::adVarChar, 50);
    rs->Open();
}

void CreaRsCursos(RecordsetPtr& rs)
{
    rs = Recordset::Crea();
    rs->AppendField(QStringLiteral("Curso"), Recordset::adVarChar, 100);
    rs->AppendField(QStringLiteral("NHoras"), Recordset::adBigInt);
    rs->AppendField(QStringLiteral("Ano"), Recordset::adBigInt);
    rs->AppendField(QStringLiteral("Centro"), Recordset::adVarChar, 100);
    rs->AppendField(QStringLiteral("IdCurso"), Recordset::adBigInt);
    rs->Open();
}

void CreaRsDocumentos(RecordsetPtr& rs)
{
    rs = Recordset::Crea();
    rs->AppendField(QStringLiteral("IdDocumento"), Recordset::adBigInt, 2);
    rs->AppendField(QStringLiteral("Documento"), Recordset::adVarChar, 100);
    rs->AppendField(QStringLiteral("Horas"), Recordset::adVarChar, 6);
    rs->AppendField(QStringLiteral("Fecha"), Recordset::adVarChar, 10);
    rs->AppendField(QStringLiteral("Centro"), Recordset::adVarChar, 100);
    rs->Open();
}

} // namespace marbel
