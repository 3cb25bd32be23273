// Equality filters and finds on a 20,000-row table, with the per-field indexes and with a plain
// scan. Compare the two rows of each pair as a ratio.
#include <benchmark/benchmark.h>

#include "Recordset.h"

using namespace marbel;

namespace {

constexpr int kFilas = 20000;

RecordsetPtr Convocatorias(bool indices)
{
    auto rs = Recordset::Crea();
    rs->AppendField("CodConvocatoria", Recordset::adVarChar, 7);
    rs->AppendField("CodCuerpo", Recordset::adVarChar, 6);
    rs->AppendField("NomConvocatoria", Recordset::adVarChar, 50);
    rs->Open();
    rs->SetUsaIndices(indices);
    for (int i = 0; i < kFilas; ++i) {
        rs->AddNew();
        rs->SetValue(0, QString("%1").arg(i, 7, 10, QChar('0')));
        rs->SetValue(1, QString("C%1").arg(i % 100, 3, 10, QChar('0')));
        rs->SetValue(2, QStringLiteral("Plaza de prueba"));
    }
    return rs;
}

// The catalog loading's pattern: filter none, first row, find one code.
void Buscar(benchmark::State& state)
{
    auto rs = Convocatorias(state.range(0) != 0);
    int i = 0;
    for (auto _ : state) {
        rs->SetFilter(0);
        rs->MoveFirst();
        rs->Find(QString("CodConvocatoria = '%1'").arg((i * 7919) % kFilas, 7, 10, QChar('0')));
        benchmark::DoNotOptimize(rs->Eof());
        ++i;
    }
    state.SetLabel(state.range(0) ? "indexado" : "recorrido");
}
BENCHMARK(Buscar)->Arg(1)->Arg(0);

// Filter one body's posts, as the per-body post lists do.
void Filtrar(benchmark::State& state)
{
    auto rs = Convocatorias(state.range(0) != 0);
    int i = 0;
    for (auto _ : state) {
        rs->SetFilter(0);
        rs->SetFilter(QString("CodCuerpo='C%1'").arg(i % 100, 3, 10, QChar('0')));
        benchmark::DoNotOptimize(rs->RecordCount());
        ++i;
    }
    state.SetLabel(state.range(0) ? "indexado" : "recorrido");
}
BENCHMARK(Filtrar)->Arg(1)->Arg(0);

} // namespace

BENCHMARK_MAIN();
