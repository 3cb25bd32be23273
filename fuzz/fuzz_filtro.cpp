// The filter and find expressions of the in-memory table (Recordset): the input, read as UTF-8,
// is one expression, applied to a small table of text and number fields whose values include
// the awkward ones (quotes, blanks, numbers written as text, nulls, the limits of 64 bits).
//
// Beyond not crashing, the answers must agree with each other: a filter gives the same rows with
// the per-field indexes as with the plain scan; a forward find from the first row lands on the
// filter's first row and a backward find from the last row on its last; and an expression that
// ValidaExpresion rejects is rejected by the table too.
#include <limits>
#include <optional>
#include <vector>

#include "ComunFuzz.h"
#include "Recordset.h"

using namespace marbel;
using namespace marbel::fuzz;

namespace {

RecordsetPtr CreaTabla(bool usaIndices)
{
    RecordsetPtr rs = Recordset::Crea();
    rs->AppendField(QStringLiteral("Codigo"), Recordset::adVarChar, 10);
    rs->AppendField(QStringLiteral("Nombre"), Recordset::adVarChar, 50);
    rs->AppendField(QStringLiteral("Numero"), Recordset::adBigInt);
    rs->AppendField(QStringLiteral("Fecha Alta"), Recordset::adVarChar, 10);
    rs->Open();
    rs->SetUsaIndices(usaIndices);
    struct Fila
    {
        const char* codigo;
        const char* nombre;
        QVariant numero;
        const char* fecha;
    };
    const Fila filas[] = {
        {"41017", "Almería", qlonglong(41017), "01/09/2005"},
        {"007", "O'Brien", qlonglong(7), ""},
        {"7", "  con blancos  ", QVariant(), "31/12/1999"},
        {"-3.5", "Ñandú", qlonglong(-3), "29/02/2024"},
        {"", "", qlonglong(0), ""},
        {"BORRADA", "se borra", qlonglong(1), ""},
        {"X", "AND OR", qlonglong(std::numeric_limits<qint64>::max()), "1e3"},
        {"x", "and", qlonglong(std::numeric_limits<qint64>::min()), "0x10"},
        {"41017", "repetido", qlonglong(41017), "01/09/2005"},
    };
    for (const Fila& f : filas) {
        rs->AddNew();
        rs->SetValue(0, QString::fromUtf8(f.codigo));
        rs->SetValue(1, QString::fromUtf8(f.nombre));
        if (f.numero.isValid()) rs->SetValue(2, f.numero);
        rs->SetValue(3, QString::fromUtf8(f.fecha));
        rs->Update();
    }
    // A deleted row among the live ones: positions are then no longer row ids.
    rs->MoveFirst();
    rs->Find(QStringLiteral("Codigo = 'BORRADA'"));
    rs->Delete();
    rs->MoveFirst();
    return rs;
}

std::vector<int> Vista(const Recordset& rs)
{
    std::vector<int> v;
    for (int i = 0; i < rs.RecordCount(); ++i)
        v.push_back(rs.BookmarkAt(i));
    return v;
}

// The filter applied to a new table; false when the table refuses the expression.
bool Filtra(Recordset& rs, const QString& expresion)
{
    try {
        rs.SetFilter(expresion);
        return true;
    } catch (const Fallo&) {
        return false;
    }
}

// Where a find from one end lands: the bookmark, or -1 past the other end; nothing when refused.
std::optional<int> Busca(Recordset& rs, const QString& expresion, bool adelante)
{
    try {
        if (rs.RecordCount() == 0) return -1;
        if (adelante)
            rs.MoveFirst();
        else
            rs.MoveLast();
        rs.Find(expresion, 0, adelante);
        return rs.Eof() || rs.Bof() ? -1 : rs.Bookmark();
    } catch (const Fallo&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    IniciaQt(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tamano)
{
    ReiniciaEstado();
    const QString expresion = QString::fromUtf8(reinterpret_cast<const char*>(datos), qsizetype(tamano));
    QString error;
    const bool valida = Recordset::ValidaExpresion(expresion, &error);
    MARBEL_FUZZ_EXIGE(valida || !error.isEmpty());

    // "", blanks and "0" remove a filter instead of setting one.
    const QStringView recortada = QStringView(expresion).trimmed();
    const bool quita = recortada.isEmpty() || recortada == u"0";

    RecordsetPtr conIndices = CreaTabla(true);
    RecordsetPtr sinIndices = CreaTabla(false);
    const bool filtrada = Filtra(*conIndices, expresion);
    MARBEL_FUZZ_EXIGE(filtrada == Filtra(*sinIndices, expresion));
    if (!valida && !quita) MARBEL_FUZZ_EXIGE(!filtrada);
    if (!filtrada) {
        Traza(error.isEmpty() ? QStringLiteral("rechazada") : error);
        MARBEL_FUZZ_EXIGE(!Busca(*CreaTabla(true), expresion, true));
        return 0;
    }
    const std::vector<int> vista = Vista(*conIndices);
    Traza(QStringLiteral("%1 filas").arg(vista.size()));
    MARBEL_FUZZ_EXIGE(vista == Vista(*sinIndices));
    if (!quita) {
        for (bool indices : {true, false}) {
            RecordsetPtr rs = CreaTabla(indices);
            const std::optional<int> primera = Busca(*rs, expresion, true);
            const std::optional<int> ultima = Busca(*rs, expresion, false);
            MARBEL_FUZZ_EXIGE(primera && ultima);
            MARBEL_FUZZ_EXIGE(*primera == (vista.empty() ? -1 : vista.front()));
            MARBEL_FUZZ_EXIGE(*ultima == (vista.empty() ? -1 : vista.back()));
        }
    }

    // The filtered view sorted, walked and cloned, as the lists of the form use it.
    conIndices->SetSort(QStringLiteral("Numero DESC"));
    MARBEL_FUZZ_EXIGE(conIndices->RecordCount() == int(vista.size()));
    if (conIndices->RecordCount() > 0)
        for (conIndices->MoveFirst(); !conIndices->Eof(); conIndices->MoveNext())
            for (int i = 0; i < conIndices->FieldCount(); ++i)
                (void)conIndices->Text(i);
    RecordsetPtr clon = conIndices->Clone();
    MARBEL_FUZZ_EXIGE(Filtra(*clon, expresion));
    MARBEL_FUZZ_EXIGE(clon->RecordCount() == int(vista.size()));
    return 0;
}
