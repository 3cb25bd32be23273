#include "ListasPlazas.h"

#include <algorithm>
#include <memory>

#include "LectorCatalogo.h"
#include "TablasCatalogo.h"

namespace marbel {
namespace {

struct Copia
{
    int destino;
    int origen; // -1: the source has no such field, the post keeps it empty
};

std::vector<Copia> Copias(const Recordset& destino, const Recordset& origen,
                          std::initializer_list<const char*> nombres, bool faltaPermitida)
{
    std::vector<Copia> copias;
    for (const char* n : nombres) {
        const QString nombre = QString::fromLatin1(n);
        const int o = faltaPermitida ? origen.FieldIndex(nombre) : CampoDe(origen, nombre);
        copias.push_back({CampoDe(destino, nombre), o});
    }
    return copias;
}

// The pairs of fields that the source has, in order, for Recordset::CopyValues.
std::vector<std::pair<int, int>> Pares(std::initializer_list<const std::vector<Copia>*> listas)
{
    std::vector<std::pair<int, int>> pares;
    for (const auto* copias : listas)
        for (const auto& c : *copias)
            if (c.origen >= 0) pares.emplace_back(c.destino, c.origen);
    return pares;
}

// The keys of one body: rsPlazasCuerpos filtered by its code, on the first key. `yaFiltrada`: the
// same filter is on already (the keys were walked for another list): going to the first key then
// leaves the table as filtering again would.
void FiltraPlazasCuerpo(Recordset& plazas, const QString& cuerpo, bool yaFiltrada = false)
{
    if (yaFiltrada && plazas.RecordCount() > 0) {
        plazas.MoveFirst();
        return;
    }
    plazas.SetFilter(0);
    plazas.MoveFirst();
    plazas.SetFilter(QStringLiteral("CodCuerpo=") + Entrecomilla(cuerpo));
}

// The code tables of one building of the lists, made on first use: the source tables do not
// change while the lists are built.
class BuscadoresCodigo
{
public:
    const PrimeraPorCodigo& De(const Recordset& tabla, int campo)
    {
        for (const auto& h : m_hechos)
            if (h.tabla == &tabla && h.campo == campo) return *h.buscador;
        m_hechos.push_back({&tabla, campo, std::make_unique<PrimeraPorCodigo>(tabla, campo)});
        return *m_hechos.back().buscador;
    }

private:
    struct Hecho
    {
        const Recordset* tabla;
        int campo;
        std::unique_ptr<PrimeraPorCodigo> buscador;
    };
    std::vector<Hecho> m_hechos;
};

// The codes `campo` holds in `claves` from position `desde` to the end, made ready for lookups.
PrimeraPorCodigo::Codigos CodigosDesde(const Recordset& claves, int campo, int desde)
{
    PrimeraPorCodigo::Codigos codigos;
    const int n = claves.RecordCount();
    codigos.textos.reserve(size_t(std::max(0, n - desde)));
    for (int p = desde; p < n; ++p)
        codigos.textos.push_back(claves.TextViewAt(p, campo));
    PrimeraPorCodigo::Prepara(codigos);
    return codigos;
}

// From the keys' current row to their end, each key whose code `origen` holds adds a post
// (`anade`, with `origen` on the row found). `prepara` removes `origen`'s filter and goes to its
// first row, failing as it always did on a closed or empty table. When `origen`'s unfiltered view
// is every row in store order the keys are looked up, and `origen` is left where the find of the
// last key leaves it; otherwise each key is found as before (`prepara`, then a find). The keys end
// at EOF.
template <class Prepara, class Anade>
void RecorreClaves(Recordset& claves, int plaza, Recordset& destino, Recordset& origen, int convocatoria,
                   BuscadoresCodigo& buscadores, Prepara&& prepara, Anade&& anade,
                   const PrimeraPorCodigo::Codigos* preparados = nullptr)
{
    if (claves.Eof()) return;
    // Fails, as the find by key did, when the keys are before their first row.
    const QString primera = claves.Text(plaza);
    prepara();
    if (claves.FieldType(plaza) != Recordset::adVarChar || !AdmitePrimeraPorCodigo(origen, convocatoria)) {
        origen.FindEqual(convocatoria, primera);
        if (!origen.Eof()) anade(QStringView(primera));
        for (claves.MoveNext(); !claves.Eof(); claves.MoveNext()) {
            const QString clave = claves.Text(plaza);
            prepara();
            origen.FindEqual(convocatoria, clave);
            if (!origen.Eof()) anade(QStringView(clave));
        }
        return;
    }
    const PrimeraPorCodigo& buscador = buscadores.De(origen, convocatoria);
    const int desde = claves.AbsolutePosition();
    const int n = claves.RecordCount();
    // The keys from the current one on: made ready here unless the caller has them so already.
    PrimeraPorCodigo::Codigos propios;
    if (!preparados || desde != 0 || preparados->textos.size() != size_t(n)) {
        propios = CodigosDesde(claves, plaza, desde);
        preparados = &propios;
    }
    const std::vector<QStringView>& codigos = preparados->textos;
    std::vector<int> filas;
    buscador.Busca(*preparados, filas);
    std::vector<std::pair<QStringView, int>> halladas; // key, row of `origen`
    halladas.reserve(codigos.size());
    for (size_t k = 0; k < codigos.size(); ++k)
        if (filas[k] >= 0) halladas.emplace_back(codigos[k], filas[k]);
    destino.Reserve(int(halladas.size()));
    // The rows copied lie anywhere in `origen`: each is asked of memory a few posts ahead.
    constexpr size_t kAntelacion = 6;
    for (size_t k = 0; k < halladas.size(); ++k) {
        if (k + kAntelacion < halladas.size()) origen.AnticipaFila(halladas[k + kAntelacion].second);
        origen.SetAbsolutePosition(halladas[k].second);
        anade(halladas[k].first);
    }
    PonComoBusqueda(origen, filas.empty() ? -1 : filas.back());
    claves.SetAbsolutePosition(n - 1);
    claves.MoveNext();
}

void AnadePlazasCuerpo(Recordset& claves, Recordset& destino, Recordset& origen, BuscadoresCodigo& buscadores,
                       const PrimeraPorCodigo::Codigos* preparados = nullptr)
{
    const int plaza = CampoDe(claves, QStringLiteral("CodPlaza"));
    // Each key is looked up as Find "CodConvocatoria = '<key>'" would.
    const int convocatoria = CampoDe(origen, QStringLiteral("CodConvocatoria"));
    const int codigo = CampoDe(destino, QStringLiteral("CodConvocatoria"));
    // The offer tables have no Demarcacion: a post copied from them keeps it empty.
    const std::vector<Copia> copias = Copias(destino, origen,
                                             {"NomConvocatoria", "Consejeria", "Localidad", "CodConsejeria",
                                              "CodLocalidad", "CodProvincia", "CodArea", "CodZona", "Area"},
                                             false);
    const std::vector<Copia> demarcacion = Copias(destino, origen, {"Demarcacion"}, true);
    const Recordset::PlanCopia pares(destino, origen, Pares({&copias, &demarcacion}));
    RecorreClaves(
        claves, plaza, destino, origen, convocatoria, buscadores,
        [&] {
            origen.SetFilter(0);
            origen.MoveFirst();
        },
        [&](QStringView clave) {
            destino.AddNew();
            destino.SetValue(codigo, clave.left(5));
            destino.CopyValues(origen, pares);
        },
        preparados);
}

void AnadePlazasGrupo(Recordset& claves, Recordset& destino, Recordset& origen, BuscadoresCodigo& buscadores)
{
    if (claves.RecordCount() == 0) return;
    const int plaza = CampoDe(claves, QStringLiteral("CodPlaza"));
    // Each key is looked up as Find "CodConvocatoria = '<key>'" would.
    const int convocatoria = CampoDe(origen, QStringLiteral("CodConvocatoria"));
    const std::vector<Copia> copias =
        Copias(destino, origen,
               {"CodConvocatoria", "NomConvocatoria", "Localidad", "Consejeria", "CodConsejeria",
                "CodLocalidad", "CodProvincia", "CodArea", "CodZona"},
               false);
    const Recordset::PlanCopia pares(destino, origen, Pares({&copias}));
    claves.MoveFirst();
    RecorreClaves(
        claves, plaza, destino, origen, convocatoria, buscadores,
        [&] {
            origen.MoveFirst();
            origen.SetFilter(0);
        },
        [&](QStringView) {
            destino.AddNew();
            destino.CopyValues(origen, pares);
        });
}

} // namespace

void AnadePlazasCuerpo(Recordset& claves, Recordset& destino, Recordset& origen)
{
    BuscadoresCodigo buscadores;
    AnadePlazasCuerpo(claves, destino, origen, buscadores);
}

void AnadePlazasGrupo(Recordset& claves, Recordset& destino, Recordset& origen)
{
    BuscadoresCodigo buscadores;
    AnadePlazasGrupo(claves, destino, origen, buscadores);
}

void CargaPlazasPorCuerpo(const RecordsetPtr& cuerpos, std::vector<PlazasCuerpo>& lista, const Catalogo& cat,
                          ProgresoCarga& barra, int16_t paso)
{
    Recordset& rsCuerpos = TablaDe(cuerpos);
    rsCuerpos.MoveFirst();
    const int n = rsCuerpos.RecordCount();
    lista.resize(size_t(2 * n));
    int16_t i = 0;
    const int codCuerpo = CampoDe(rsCuerpos, QStringLiteral("CodCuerpo"));
    const int grupo = CampoDe(rsCuerpos, QStringLiteral("Grupo"));
    Recordset& plazas = TablaDe(cat.rsPlazasCuerpos);
    const int plaza = plazas.FieldIndex(QStringLiteral("CodPlaza"));
    BuscadoresCodigo buscadores;
    while (!rsCuerpos.Eof()) {
        // Bodies of group "X" get no post lists.
        if (rsCuerpos.Text(grupo) != u"X") {
            const QString codigo = rsCuerpos.Text(codCuerpo);
            // The body's keys, made ready once for its four lists.
            PrimeraPorCodigo::Codigos claves;
            const PrimeraPorCodigo::Codigos* preparadas = nullptr;
            for (const bool deConvocatorias : {true, false}) {
                barra.Suma(paso);
                PlazasCuerpo& entrada = lista[size_t(i)];
                entrada.Codigo = codigo;
                entrada.DeConvocatorias = deConvocatorias;
                CreaRsPlazas(entrada.rsResultas);
                FiltraPlazasCuerpo(plazas, codigo, !deConvocatorias);
                if (!preparadas && plaza >= 0 && plazas.FieldType(plaza) == Recordset::adVarChar) {
                    claves = CodigosDesde(plazas, plaza, 0);
                    preparadas = &claves;
                }
                AnadePlazasCuerpo(plazas, *entrada.rsResultas,
                                  TablaDe(deConvocatorias ? cat.rsConvocatorias10 : cat.rsOfertaResultas),
                                  buscadores, preparadas);
                CreaRsPlazas(entrada.rsVacantes);
                FiltraPlazasCuerpo(plazas, codigo, true);
                barra.Suma(paso);
                AnadePlazasCuerpo(plazas, *entrada.rsVacantes,
                                  TablaDe(deConvocatorias ? cat.rsConvocatorias9 : cat.rsOfertaVacantes),
                                  buscadores, preparadas);
                ++i;
            }
        }
        rsCuerpos.MoveNext();
    }
}

void CargaPlazasPorGrupo(const RecordsetPtr& grupos, std::vector<PlazasGrupo>& lista, const Catalogo& cat,
                         ProgresoCarga& barra, int16_t paso)
{
    Recordset& rsGrupos = TablaDe(grupos);
    rsGrupos.MoveFirst();
    lista.resize(size_t(rsGrupos.RecordCount()));
    int16_t i = 0;
    const int grupo = CampoDe(rsGrupos, QStringLiteral("Grupo"));
    Recordset& plazas = TablaDe(cat.rsPlazasGrupos);
    BuscadoresCodigo buscadores;
    while (!rsGrupos.Eof()) {
        barra.Suma(paso);
        PlazasGrupo& entrada = lista[size_t(i)];
        entrada.Codigo = rsGrupos.Text(grupo);
        plazas.SetFilter(0);
        plazas.SetFilter(QStringLiteral("CodGrupo=") + Entrecomilla(entrada.Codigo));
        CreaRsPlazas(entrada.rsResultas);
        CreaRsPlazas(entrada.rsVacantes);
        AnadePlazasGrupo(plazas, *entrada.rsResultas, TablaDe(cat.rsOfertaResultas), buscadores);
        AnadePlazasGrupo(plazas, *entrada.rsVacantes, TablaDe(cat.rsOfertaVacantes), buscadores);
        ++i;
        rsGrupos.MoveNext();
    }
}

} // namespace marbel
