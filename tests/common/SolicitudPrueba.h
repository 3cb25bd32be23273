/*
 * Builds the fixture for the application-form tests. SolicitudPrueba makes a scratch program
 * folder, writes conf.xml into it and fills the session's catalog with five bodies, groups A to E,
 * two provinces (04 and 18) with their localities, areas and zones, and post lists per body.
 * PlazasPrueba adds institutions and districts and gives body B20000 six posts spread over both
 * provinces. Fila sets values by field position, so every value list must follow the field order
 * of its table. GuardadoPrueba answers the form's save and recover calls by recording them and
 * returning what the test has set.
 */
#pragma once
// A session with a small catalog held in memory and a program folder of its own (conf.xml and
// ficheros/temp/), for tests of the application form.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "GuardadoSolicitud.h"
#include "ServicioMensajes.h"
#include "Sesion.h"
#include "TablasCatalogo.h"

namespace marbel::pruebas {

// Appends one row: the values in field order.
inline void Fila(const RecordsetPtr& rs, const QStringList& valores)
{
    rs->AddNew();
    for (int i = 0; i < valores.size(); ++i)
        rs->SetValue(i, valores[i]);
    rs->Update();
}

// conf.xml with five pages; `visibles` holds "S" or "N" per page. Without `conTabs` no <Tab> at all.
inline QByteArray ConfXml(const QString& visibles = QStringLiteral("SSSSS"), bool conTabs = true)
{
    // Every page of posts holds 35 entries.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<Configuracion Nombre=\"Concurso de Prueba\" numPlazasPorPag=\"35\">"
                     "<Gaceta><Texto>Gaceta</Texto></Gaceta>";
    const char* nombres[] = {"Datos Personales", "Cursos", "Plazas Vacantes", "Plazas Resultas", "Cursos Realizados"};
    // With conTabs false the loop never runs and the document has no Tab at all; otherwise
    // visibles needs at least five characters. For i = 2 and visibles "SSNSS" this gives NombreTab
    // "Plazas Vacantes", Visibilidad "N" and TituloTab "Pestaña 2", since .arg(i) fills both %3
    // markers.
    for (int i = 0; conTabs && i < 5; ++i)
        xml += QStringLiteral("<Tab><NombreTab>%1</NombreTab><Visibilidad>%2</Visibilidad>"
                              "<TituloTab>Pestaña %3</TituloTab><TituloSobreGrid>CABECERA %3</TituloSobreGrid></Tab>")
                   .arg(QString::fromUtf8(nombres[i]), QString(visibles[i]))
                   .arg(i)
                   .toUtf8();
    return xml + "</Configuracion>\n";
}

class SolicitudPrueba
{
public:
    // sesion is built from dir.path() and mensajes, so those two members must stay declared before
    // it.
    explicit SolicitudPrueba(const QByteArray& conf = ConfXml()) : sesion(dir.path(), mensajes)
    {
        // The folders are made before conf.xml is written into the same folder.
        QDir(dir.path()).mkpath(QStringLiteral("ficheros/temp"));
        EscribeConf(conf);
        Catalogo& c = sesion.cat;
        using namespace formato;
        CreaTabla(c.rsCuerpos, Cuerpos);
        Fila(c.rsCuerpos, {"A11000", "Médicos de Familia", "A"});
        Fila(c.rsCuerpos, {"B20000", "Enfermería", "B"});
        Fila(c.rsCuerpos, {"X30000", "Cuerpo Especial", "C"});
        Fila(c.rsCuerpos, {"C40000", "Sin plazas", "C"});
        // Group X of Z50000 is not among the groups A to E added below.
        Fila(c.rsCuerpos, {"Z50000", "Nunca ofrecido", "X"});
        CreaTabla(c.rsGrupos, Grupos);
        for (const char* g : {"A", "B", "C", "D", "E"})
            Fila(c.rsGrupos, {g});
        // Each pair of recordsets (provinces, localities, areas, zones) receives the same rows.
        CreaRsProvincias(c.rsProvincias);
        CreaRsProvincias(c.rsProvincias2);
        for (const RecordsetPtr& p : {c.rsProvincias, c.rsProvincias2}) {
            Fila(p, {"04", "Almería"});
            Fila(p, {"18", "Granada"});
        }
        CreaTabla(c.rsLocalidades, Localidades);
        CreaTabla(c.rsLocalidadesVac, Localidades);
        CreaTabla(c.rsLocalidadesRes, Localidades);
        for (const RecordsetPtr& l : {c.rsLocalidades, c.rsLocalidadesVac, c.rsLocalidadesRes}) {
            Fila(l, {"04013", "Almería", "04"});
            Fila(l, {"04079", "Roquetas de Mar", "04"});
            Fila(l, {"18087", "Granada", "18"});
        }
        // The clone is taken after the three localities are added, so it holds them too.
        c.rsLocalidadesClon = c.rsLocalidades->Clone();
        // The district tables stay empty here; PlazasPrueba fills them.
        CreaTabla(c.rsConsejerias, Consejerias);
        CreaTabla(c.rsConsejerias2, Consejerias);
        CreaRsAreas(c.rsAreas);
        CreaRsAreas(c.rsAreas2);
        for (const RecordsetPtr& a : {c.rsAreas, c.rsAreas2}) {
            Fila(a, {"01", "Almería", "04"});
            Fila(a, {"02", "Poniente de Almería", "04"});
            Fila(a, {"05", "Granada", "18"});
        }
        CreaRsZonas(c.rsZonas);
        CreaRsZonas2(c.rsZonas2);
        for (const RecordsetPtr& z : {c.rsZonas, c.rsZonas2}) {
            // The codes after each zone name match the area, province and institution of the posts
            // in CreaPlazasConDestino: zone 03 carries 02, 04 and 020, as post 41003 does.
            Fila(z, {"01", "Almería Centro", "01", "04", "010"});
            Fila(z, {"02", "Los Molinos", "01", "04", "010"});
            Fila(z, {"03", "Roquetas", "02", "04", "020"});
            Fila(z, {"04", "Granada Norte", "05", "18", "050"});
        }
        CreaTabla(c.rsSituaciones, Situaciones);
        Fila(c.rsSituaciones, {"01", "Excedencia voluntaria", "0"});
        Fila(c.rsSituaciones, {"02", "Servicios especiales", "0"});
        Fila(c.rsSituaciones, {"08", "Otra", "1"});
        // The recordsets of the application itself start empty.
        CreaRsSolicitud(c.rsSolVacantes);
        CreaRsSolicitud(c.rsSolResultas);
        CreaRsCursos(c.rsSolCursos);
        CreaRsDocumentos(c.rsSolDocumentos);
        // Post lists: from the calls (used by the form) and from the offers, for the two bodies
        // with posts; C40000 has only an offer entry.
        for (const char* cuerpo : {"A11000", "B20000", "X30000"}) {
            for (bool deConvocatorias : {true, false}) {
                PlazasCuerpo e;
                e.Codigo = QString::fromLatin1(cuerpo);
                e.DeConvocatorias = deConvocatorias;
                CreaRsPlazas(e.rsVacantes);
                CreaRsPlazas(e.rsResultas);
                // Call lists hold three rows for B20000 and two for A11000 and X30000; offer lists
                // hold one. Codes are the body's first letter plus 1000 + i, so B20000 gets B1000,
                // B1001 and B1002.
                const int n = deConvocatorias ? (e.Codigo == QLatin1String("B20000") ? 3 : 2) : 1;
                for (int i = 0; i < n; ++i) {
                    const QString cod = QStringLiteral("%1%2").arg(e.Codigo.at(0)).arg(1000 + i);
                    Fila(e.rsVacantes, {cod, "Plaza " + cod});
                    Fila(e.rsResultas, {cod, "Plaza " + cod});
                }
                c.aPlazasCuerpo.push_back(e);
            }
        }
        // C40000 gets an entry with only its code; CreaRsPlazas is not called for it.
        PlazasCuerpo soloOferta;
        soloOferta.Codigo = QStringLiteral("C40000");
        c.aPlazasCuerpo.push_back(soloOferta);

        // A validated user with this DNI; FormularioPlazas copies it into the form.
        sesion.usuario.DNIUsuario = QStringLiteral("12345678Z");
        sesion.usuario.UsuarioValidado = true;
    }

    // Can be called again to replace the conf.xml written by the constructor.
    void EscribeConf(const QByteArray& conf)
    {
        QFile f(dir.filePath(QStringLiteral("conf.xml")));
        if (f.open(QIODevice::WriteOnly)) f.write(conf);
    }

    // Leaves an application document file in RutaTemp.
    void CreaSolicitudGuardada(const QString& nombre)
    {
        // The file holds only the three bytes "doc".
        QFile f(sesion.rutas.RutaTemp + nombre);
        if (f.open(QIODevice::WriteOnly)) f.write("doc");
    }

    QTemporaryDir dir;
    ServicioMensajesGuion mensajes;
    Sesion sesion;
};

// The posts of body B20000 (as Vacantes and as Resultas), in code order:
//   41001, 41002  Almería (04), locality 04013, institution 010, area 01, zones 01 and 02
//   41003         Roquetas de Mar (04), locality 04079, institution 020, area 02, zone 03
//   41004, 41005  Granada (18), locality 18087, institution 050, area 05, zone 04
//   41006         Almería (04), locality 04013, institution 010, no area and no zone
inline void CreaPlazasConDestino(RecordsetPtr& rs)
{
    // Rows follow code order; 41006 leaves the area code, zone code and area name empty.
    CreaRsPlazas(rs);
    // CodConvocatoria, NomConvocatoria, Consejeria, Localidad, CodConsejeria, CodLocalidad,
    // CodProvincia, CodArea, CodZona, Area, Demarcacion
    Fila(rs, {"41001", "Medicina A1", "Distrito Almería", "Almería", "010", "04013", "04", "01", "01",
              "Almería", "AL"});
    Fila(rs, {"41002", "Medicina A2", "Distrito Almería", "Almería", "010", "04013", "04", "01", "02",
              "Almería", "AL"});
    Fila(rs, {"41003", "Medicina R1", "Distrito Poniente", "Roquetas de Mar", "020", "04079", "04", "02",
              "03", "Poniente de Almería", "PO"});
    Fila(rs, {"41004", "Medicina G1", "Distrito Granada", "Granada", "050", "18087", "18", "05", "04",
              "Granada", "GR"});
    Fila(rs, {"41005", "Medicina G2", "Distrito Granada", "Granada", "050", "18087", "18", "05", "04",
              "Granada", "GR"});
    Fila(rs, {"41006", "Medicina sin área", "Distrito Almería", "Almería", "010", "04013", "04", "", "", "",
              "AL"});
}

class PlazasPrueba : public SolicitudPrueba
{
public:
    PlazasPrueba()
    {
        Catalogo& c = sesion.cat;
        // District rows: code, name, area and province, matching the areas and zones of
        // SolicitudPrueba.
        for (const RecordsetPtr& t : {c.rsConsejerias, c.rsConsejerias2}) {
            Fila(t, {"010", "Distrito Almería", "01", "04"});
            Fila(t, {"020", "Distrito Poniente", "02", "04"});
            Fila(t, {"050", "Distrito Granada", "05", "18"});
        }
        CreaTabla(c.rsInstituciones, formato::Instituciones);
        Fila(c.rsInstituciones, {"010", "04013"});
        Fila(c.rsInstituciones, {"020", "04079"});
        Fila(c.rsInstituciones, {"050", "18087"});
        // Only the call-based entry of B20000 is changed; CreaRsPlazas runs again on the same
        // pointers before the six posts are added.
        for (PlazasCuerpo& e : c.aPlazasCuerpo)
            if (e.Codigo == QLatin1String("B20000") && e.DeConvocatorias) {
                CreaPlazasConDestino(e.rsVacantes);
                CreaPlazasConDestino(e.rsResultas);
            }
    }
};

// The values of a field over the rows a table shows, in its order.
inline QStringList Columna(const RecordsetPtr& t, const QString& campo)
{
    QStringList r;
    // Rows are read by position, from 0 to RecordCount() - 1, through the field's index.
    const int i = t->FieldIndex(campo);
    for (int p = 0; p < t->RecordCount(); ++p)
        r << t->TextAt(p, i);
    return r;
}

// Records what the form asks of saving, and saves or fails as told.
class GuardadoPrueba : public GuardadoSolicitud
{
public:
    // Each call appends the record and the parameters, keeps the progress's action text and
    // returns whatever respuesta holds at that moment.
    ResultadoGuardado Guarda(const RegistroSolicitud& registro, const ParametrosGuardado& parametros,
                             ProgresoGeneral& progreso) override
    {
        registros.push_back(registro);
        llamadas.push_back(parametros);
        accion = progreso.Accion();
        return respuesta;
    }
    // Each field of registro whose control is also in recuperado takes that field; the rest are
    // left as they were. The answer is always Recuperada.
    ResultadoRecuperacion Recupera(const QString&, const QString&, RegistroSolicitud& registro,
                                   ProgresoGeneral&) override
    {
        for (CampoSolicitud& c : registro.campos)
            if (const CampoSolicitud* g = recuperado.Control(c.control)) c = *g;
        return {ResultadoRecuperacion::Estado::Recuperada, {}, {}};
    }
    bool HayImpresionAbierta() const override { return impresionAbierta; }
    // Each close is counted, so a test can check how many times the form closed the print.
    void CierraImpresion() override { impresionAbierta = false; ++cierres; }

    // A test assigns another value before the form saves to make the save answer differently.
    ResultadoGuardado respuesta{true, false, {}};
    std::vector<RegistroSolicitud> registros;
    std::vector<ParametrosGuardado> llamadas;
    QString accion;
    RegistroSolicitud recuperado;
    bool impresionAbierta = false;
    int cierres = 0;
};

} // namespace marbel::pruebas
