#include "ListasPlazas.h"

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

void AplicaCopias(Recordset& destino, const Recordset& origen, const std::vector<Copia>& copias)
{
    for (const auto& c : copias)
        if (c.origen >= 0) destino.CopyValue(c.destino, origen, c.origen);
}

// The keys of one body: rsPlazasCuerpos filtered by its code, on the first key.
void FiltraPlazasCuerpo(Recordset& plazas, const QString& cuerpo)
{
    plazas.SetFilter(0);
    plazas.MoveFirst();
    plazas.SetFilter(QStringLiteral("CodCuerpo=") + Entrecomilla(cuerpo));
}

} // namespace

void AnadePlazasCuerpo(Recordset& claves, Recordset& destino, Recordset& origen)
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
    while (!claves.Eof()) {
        const QString clave = claves.Text(plaza);
        origen.SetFilter(0);
        origen.MoveFirst();
        origen.FindEqual(convocatoria, clave);
        if (!origen.Eof()) {
            destino.AddNew();
            destino.SetValue(codigo, clave.left(5));
            AplicaCopias(destino, origen, copias);
            AplicaCopias(destino, origen, demarcacion);
        }
        claves.MoveNext();
    }
}

void AnadePlazasGrupo(Recordset& claves, Recordset& destino, Recordset& origen)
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
    claves.MoveFirst();
    while (!claves.Eof()) {
        origen.MoveFirst();
        origen.SetFilter(0);
        origen.FindEqual(convocatoria, claves.Text(plaza));
        if (!origen.Eof()) {
            destino.AddNew();
            AplicaCopias(destino, origen, copias);
        }
        claves.MoveNext();
    }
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
    while (!rsCuerpos.Eof()) {
        // Bodies of group "X" get no post lists.
        if (rsCuerpos.Text(grupo) != u"X") {
            const QString codigo = rsCuerpos.Text(codCuerpo);
            for (const bool deConvocatorias : {true, false}) {
                barra.Suma(paso);
                PlazasCuerpo& entrada = lista[size_t(i)];
                entrada.Codigo = codigo;
                entrada.DeConvocatorias = deConvocatorias;
                CreaRsPlazas(entrada.rsResultas);
                FiltraPlazasCuerpo(plazas, codigo);
                AnadePlazasCuerpo(plazas, *entrada.rsResultas,
                                  TablaDe(deConvocatorias ? cat.rsConvocatorias10 : cat.rsOfertaResultas));
                CreaRsPlazas(entrada.rsVacantes);
                FiltraPlazasCuerpo(plazas, codigo);
                barra.Suma(paso);
                AnadePlazasCuerpo(plazas, *entrada.rsVacantes,
                                  TablaDe(deConvocatorias ? cat.rsConvocatorias9 : cat.rsOfertaVacantes));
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
    while (!rsGrupos.Eof()) {
        barra.Suma(paso);
        PlazasGrupo& entrada = lista[size_t(i)];
        entrada.Codigo = rsGrupos.Text(grupo);
        plazas.SetFilter(0);
        plazas.SetFilter(QStringLiteral("CodGrupo=") + Entrecomilla(entrada.Codigo));
        CreaRsPlazas(entrada.rsResultas);
        CreaRsPlazas(entrada.rsVacantes);
        AnadePlazasGrupo(plazas, *entrada.rsResultas, TablaDe(cat.rsOfertaResultas));
        AnadePlazasGrupo(plazas, *entrada.rsVacantes, TablaDe(cat.rsOfertaVacantes));
        ++i;
        rsGrupos.MoveNext();
    }
}

} // namespace marbel
