// "marbel-admin catalogo generar": a synthetic program folder laid out like the one delivered with
// the program, of any size, for load tests and measurements. Everything drawn at random comes from
// a fixed seed: the same sizes give the same files. Its shape follows the sample (see
// data/catalogo/LEEME.md): every post key of F0008 finds its post in both call files (F0010 lists
// the same posts as F0009), most posts are offered, each post is linked to two bodies of one group.
// Its locality codes are plain three-character numbers, so the form's locality filter does not
// narrow its posts.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <array>
#include <vector>

#include "ComandosCatalogo.h"
#include "DisposicionCatalogo.h"
#include "Fallo.h"
#include "FicheroSeguro.h"

namespace marbel::admin {
namespace {

// Used both in the usage message printed on a bad command line and in the registered help line.
const QString AyudaGenerar =
    QStringLiteral("DIR [--cuerpos N] [--plazas N] [--localidades N] [--sobrescribir]");

// The layouts of the catalog files, the same as those of the sample's sources.
const char* const kProvincias = "CodProvincia=1:2 Provincia=3:20";
const char* const kLocalidades = "CodProvincia=1:2 CodLocalidad=3:3 Localidad=6:60";
const char* const kCuerpos = "CodCuerpo=1:6 DescCuerpo=7:100";
const char* const kGrupos = "Grupo=1:1";
const char* const kConsejerias = "CodConsejeria=1:3 Consejeria=4:49 CodArea=53:8 CodProvincia=61:2";
const char* const kPlazasGrupos = "CodPlaza=1:5 CodGrupo=6:1";
const char* const kPlazasCuerpos = "CodPlaza=1:5 CodCuerpo=8:4";
// CodConsejeria=161:3 and CodLocalidad=163:7 share column 163. That is why the third character of
// every district and council code equals the first digit of its province.
const char* const kConvocatorias =
    "CodConvocatoria=1:7 NomConvocatoria=8:50 Consejeria=58:50 Localidad=108:53 CodConsejeria=161:3 "
    "CodLocalidad=163:7 CodArea=171:8 CodZona=179:8 Demarcacion=187:2";
const char* const kOferta = "CodConvocatoria=1:5";
const char* const kZonas = "CodArea=1:2 CodZona=3:2 Zona=5:50:cp850 CodProvincia=55:2 CodInstitucion=57:3";
const char* const kAreas = "CodArea=1:2 CodProvincia=3:2 Area=5:50";
const char* const kSituaciones = "CodSituacion=1:2 esOtras=3:1 Situacion=4:60";
const char* const kInstituciones = "CodInstitucion=1:2 CodLocalidad=3:7";

// A province's code is its position plus one, zero-padded to two digits: the first is "01" and the
// last is "52".
constexpr std::array<const char*, 52> kNombresProvincias = {
    "Araba/Álava", "Albacete", "Alicante/Alacant", "Almería", "Ávila", "Badajoz", "Illes Balears",
    "Barcelona", "Burgos", "Cáceres", "Cádiz", "Castellón/Castelló", "Ciudad Real", "Córdoba",
    "A Coruña", "Cuenca", "Girona", "Granada", "Guadalajara", "Gipuzkoa", "Huelva", "Huesca", "Jaén",
    "León", "Lleida", "La Rioja", "Lugo", "Madrid", "Málaga", "Murcia", "Navarra", "Ourense",
    "Asturias", "Palencia", "Las Palmas", "Pontevedra", "Salamanca", "S.C. de Tenerife", "Cantabria",
    "Segovia", "Sevilla", "Soria", "Tarragona", "Teruel", "Toledo", "Valencia/València", "Valladolid",
    "Bizkaia", "Zamora", "Zaragoza", "Ceuta", "Melilla"};

// The 20 bases and 20 surnames give 400 distinct names. From the 401st locality on, a number is
// appended to keep the names apart.
constexpr std::array<const char*, 20> kBasesLocalidad = {
    "Villanueva", "Villafranca", "Torrecilla", "Fuentelapeña", "Cañada", "Alcalá", "Castillejo",
    "Puebla", "Santa María", "San Martín", "Valdepeñas", "Peñaranda", "Aldeanueva", "Navalcán",
    "Quintanilla", "Mirandilla", "Almodóvar", "Benamocarra", "Villaseca", "Torremejía"};
constexpr std::array<const char*, 20> kApellidosLocalidad = {
    "de la Sierra", "del Río", "de Abajo", "de Arriba", "del Campo", "de los Olivos", "de la Vega",
    "del Monte", "de Órbigo", "de Jarama", "de Henares", "del Páramo", "de la Peña", "de Almanzora",
    "del Condado", "de Guadalix", "de la Ribera", "de Tajuña", "de Campos", "del Pinar"};
// Each province has four areas, and each area is named after its province and one of these points.
constexpr std::array<const char*, 4> kPuntos = {"Norte", "Sur", "Este", "Oeste"};
// A post's name is chosen by the group of its first body: A gives the first entry and E the last.
// A post without bodies takes the first entry.
constexpr std::array<const char*, 5> kPlazaDeGrupo = {
    "Médico Titular de A.P.D.", "Enfermero de A.P.D.", "Técnico Especialista de Laboratorio",
    "Auxiliar de Enfermería de A.P.D.", "Celador de Centro de Salud"};

struct Situacion
{
    const char* codigo;
    const char* esOtras;
    const char* nombre;
};
// Only the last situation is marked with "1" in esOtras.
constexpr std::array<Situacion, 8> kSituacionesAdministrativas = {{
    {"01", "0", "Servicios especiales"},
    {"02", "0", "Servicio en otras Administraciones Públicas"},
    {"03", "0", "Excedencia voluntaria por interés particular"},
    {"04", "0", "Excedencia voluntaria por agrupación familiar"},
    {"05", "0", "Excedencia por cuidado de familiares"},
    {"06", "0", "Suspensión firme de funciones"},
    {"07", "0", "Expectativa de destino"},
    {"08", "1", "Otra"},
}};

// Written as conf.xml exactly as it stands, with its five tabs.
const char* const kConfSintetica = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Configuracion Nombre="Concurso de Sanitarios Locales (catálogo sintético)" numPlazasPorPag="35">
  <Gaceta>
    <Texto>Catálogo sintético para pruebas de carga</Texto>
  </Gaceta>
  <Tab>
    <NombreTab>Datos Personales</NombreTab>
    <Visibilidad>S</Visibilidad>
    <TituloTab>Datos Personales</TituloTab>
    <TituloSobreGrid>DATOS PERSONALES Y ADMINISTRATIVOS</TituloSobreGrid>
  </Tab>
  <Tab>
    <NombreTab>Cursos</NombreTab>
    <Visibilidad>S</Visibilidad>
    <TituloTab>Cursos</TituloTab>
    <TituloSobreGrid>CURSOS DE FORMACIÓN DE FUNCIONARIOS</TituloSobreGrid>
  </Tab>
  <Tab>
    <NombreTab>Plazas Vacantes</NombreTab>
    <Visibilidad>S</Visibilidad>
    <TituloTab>Plazas Vacantes</TituloTab>
    <TituloSobreGrid>PLAZAS VACANTES SOLICITADAS POR ORDEN DE PREFERENCIA</TituloSobreGrid>
  </Tab>
  <Tab>
    <NombreTab>Plazas Resultas</NombreTab>
    <Visibilidad>S</Visibilidad>
    <TituloTab>Plazas Resultas</TituloTab>
    <TituloSobreGrid>PLAZAS A RESULTAS SOLICITADAS POR ORDEN DE PREFERENCIA</TituloSobreGrid>
  </Tab>
  <Tab>
    <NombreTab>Cursos Realizados</NombreTab>
    <Visibilidad>S</Visibilidad>
    <TituloTab>Cursos Realizados</TituloTab>
    <TituloSobreGrid>CURSOS REALIZADOS Y DOCUMENTOS QUE SE APORTAN</TituloSobreGrid>
  </Tab>
</Configuracion>
)xml";

// Split into lines and written to ficheros/FicheroTexto.txt.
const char* const kTextoSintetico =
    "Catálogo sintético de Marbel para pruebas de carga.\n"
    "Los nombres de cuerpos, localidades y plazas son inventados.\n";

// splitmix64: small, fast, and the same sequence on every machine.
class Sorteo
{
public:
    explicit Sorteo(quint64 semilla) : m_estado(semilla) {}
    // Each call adds a fixed increment to the state and mixes the result. The sequence therefore
    // depends only on the seed and on how many draws came before.
    quint64 Siguiente()
    {
        quint64 z = (m_estado += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Gives a value from 0 to n-1. n must be positive, because the draw is reduced modulo n.
    int Entero(int n) { return int(Siguiente() % quint64(n)); }
    // The top 53 bits of a draw, scaled into the range from 0 up to but not including 1.
    double Real() { return double(Siguiente() >> 11) * (1.0 / 9007199254740992.0); }

private:
    quint64 m_estado;
};

constexpr char kBase36[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Digits are filled from the right and padded with zeros. For example, Base36(40, 3): 40 % 36 = 4
// gives "4", 40 / 36 = 1 gives "1", then 0 gives "0", so the result is "014".
QString Base36(int valor, int cifras)
{
    QString s(cifras, QLatin1Char('0'));
    for (int i = cifras - 1; i >= 0; --i, valor /= 36) s[i] = QLatin1Char(kBase36[valor % 36]);
    return s;
}

// Lines of one catalog file being written.
class FicheroGenerado
{
public:
    // The layout is parsed once, and every line of the file is composed against it.
    FicheroGenerado(QString nombre, const char* disposicion)
        : m_nombre(std::move(nombre)), m_disposicion(DisposicionFija(disposicion))
    {
    }
    // Throws Fallo when the fields do not fit the layout. Genera catches it before anything is
    // written to disk, so nothing is left half-written.
    void Anade(const QStringList& campos)
    {
        QString linea, error;
        if (!ComponeLinea(m_disposicion, campos, linea, error))
            throw Fallo(fallos::LlamadaNoValida, m_nombre + QStringLiteral(": ") + error);
        AnadeLineaCatalogo(m_datos, linea, true);
        ++m_lineas;
    }
    const QString& Nombre() const { return m_nombre; }
    const QByteArray& Datos() const { return m_datos; }
    int Lineas() const { return m_lineas; }

private:
    QString m_nombre;
    DisposicionCatalogo m_disposicion;
    QByteArray m_datos;
    int m_lineas = 0;
};

// The defaults used when the command line leaves a size out.
struct Tamanos
{
    int cuerpos = 100;
    int plazas = 20000;
    int localidades = 8000;
};

// The sixteen files of a synthetic catalog, F0001.enc first.
std::vector<FicheroGenerado> GeneraCatalogo(const Tamanos& t)
{
    // The fixed seed makes repeated runs with the same sizes produce identical files.
    Sorteo sorteo(20240312);
    std::vector<FicheroGenerado> f;
    // Exactly sixteen files are created, so emplace_back never reallocates, and the references
    // that nuevo returns stay valid.
    f.reserve(16); // the references handed out below stay valid
    const auto nuevo = [&f](int n, const char* disposicion) -> FicheroGenerado& {
        // The name is padded to four digits: n = 3 gives "F0003.enc".
        f.emplace_back(QStringLiteral("F%1.enc").arg(n, 4, 10, QLatin1Char('0')), disposicion);
        return f.back();
    };
    const int nProvincias = int(kNombresProvincias.size());
    const auto codProvincia = [](int p) { return QStringLiteral("%1").arg(p + 1, 2, 10, QLatin1Char('0')); };
    const auto nombreProvincia = [](int p) { return QString::fromUtf8(kNombresProvincias[size_t(p)]); };

    // F0001, F0002: every province.
    for (int n : {1, 2}) {
        FicheroGenerado& prov = nuevo(n, kProvincias);
        for (int p = 0; p < nProvincias; ++p) prov.Anade({codProvincia(p), nombreProvincia(p)});
    }

    // Localities: round the provinces; within a province, round its four areas and each area's
    // four zones. Area codes never begin with "D", which starts the provincial councils' codes.
    const auto codArea = [](int a) {
        // These are the 35 characters of base 36 without "D". Only the first character of an area
        // code avoids "D"; the second may still be one.
        static const QString primeros = QStringLiteral("0123456789ABCEFGHIJKLMNOPQRSTUVWXYZ");
        // Two characters. For example, a = 207 gives primeros[5] = "5" and kBase36[27] = "R", so
        // the code is "5R".
        return QString(primeros.at(a / 36)) + QLatin1Char(kBase36[a % 36]);
    };
    // Four areas per province, 208 in all.
    const int nAreas = nProvincias * 4;
    // Locality j goes to province j % 52. Its area within that province moves on once every 52
    // localities: j = 0 is area 0, j = 52 is area 1, and j = 53 is area 4, the first area of
    // province 2.
    const auto areaDe = [&](int j) { return (j % nProvincias) * 4 + (j / nProvincias) % 4; };
    // The zone within the area moves on once every 208 localities. For example, j = 208 falls in
    // area 0, zone 1.
    const auto zonaDe = [&](int j) { return areaDe(j) * 4 + (j / (nProvincias * 4)) % 4; };
    std::vector<QString> nombreLocalidad(size_t(t.localidades));
    std::vector<QString> nombreZona(size_t(nAreas * 4));
    FicheroGenerado& loc = nuevo(3, kLocalidades);
    for (int j = 0; j < t.localidades; ++j) {
        QString nombre = QString::fromUtf8(kBasesLocalidad[size_t(j % 20)]) + QLatin1Char(' ')
                         + QString::fromUtf8(kApellidosLocalidad[size_t((j / 20) % 20)]);
        // For example, j = 400 is named "Villanueva de la Sierra 2".
        if (j >= 400) nombre += QLatin1Char(' ') + QString::number(j / 400 + 1);
        nombreLocalidad[size_t(j)] = nombre;
        // A zone takes the name of the first locality that falls in it. Zones that get no locality
        // are named at F0013.
        if (nombreZona[size_t(zonaDe(j))].isEmpty()) nombreZona[size_t(zonaDe(j))] = nombre;
        // The three base-36 characters are unique across the whole file, which bounds
        // --localidades at 36³.
        loc.Anade({codProvincia(j % nProvincias), Base36(j, 3), nombre});
    }

    // F0004, F0005: bodies round the groups A to E; the last one, of group "X", has no posts.
    static const QString letras = QStringLiteral("ABCDE");
    std::vector<QString> codCuerpo;
    std::array<std::vector<int>, 5> cuerposDeGrupo;
    FicheroGenerado& cuerpos = nuevo(4, kCuerpos);
    for (int k = 0; k < t.cuerpos; ++k) {
        // With more than one body, the last one goes to group X and is left out of cuerposDeGrupo,
        // so no post is linked to it. A single body belongs to group A.
        const bool x = t.cuerpos > 1 && k == t.cuerpos - 1;
        const QChar grupo = x ? QLatin1Char('X') : letras.at(k % 5);
        // The group letter followed by the body's index in three digits. For example, k = 7 gives
        // "C007".
        codCuerpo.push_back(grupo + QStringLiteral("%1").arg(k, 3, 10, QLatin1Char('0')));
        if (!x) cuerposDeGrupo[size_t(k % 5)].push_back(k);
        cuerpos.Anade({codCuerpo.back(),
                       x ? QStringLiteral("Cuerpo a extinguir nº %1").arg(k + 1)
                         : QStringLiteral("Cuerpo sanitario nº %1 del grupo %2").arg(k + 1).arg(grupo)});
    }
    // Only A to E are listed; X has no entry here.
    FicheroGenerado& grupos = nuevo(5, kGrupos);
    for (QChar g : letras) grupos.Anade({QString(g)});

    // F0006: one district per area and one provincial council per province. The third character
    // of each code is the first digit of its province (it is also column 163 of the calls).
    const auto codDistrito = [&](int a) { return codArea(a) + codProvincia(a / 4).at(0); };
    const auto codDiputacion = [&](int p) {
        const QString c = codProvincia(p);
        return QStringLiteral("D") + c.at(1) + c.at(0);
    };
    // There are 208 districts followed by 52 councils. Each council uses the code of its
    // province's first area.
    FicheroGenerado& consejerias = nuevo(6, kConsejerias);
    for (int a = 0; a < nAreas; ++a)
        consejerias.Anade({codDistrito(a),
                           QStringLiteral("Distrito Sanitario %1 %2")
                               .arg(nombreProvincia(a / 4), QLatin1String(kPuntos[size_t(a % 4)])),
                           codArea(a), codProvincia(a / 4)});
    for (int p = 0; p < nProvincias; ++p)
        consejerias.Anade({codDiputacion(p), QStringLiteral("Diputación Provincial de ") + nombreProvincia(p),
                           codArea(p * 4), codProvincia(p)});

    // The posts: each in one locality, linked to two bodies of one group.
    struct Plaza
    {
        int localidad;
        bool deDiputacion;
        int demarcacion;
        int cuerpo1, cuerpo2; // -1: none
    };
    std::vector<Plaza> plazas(size_t(t.plazas));
    std::vector<int> todos;
    for (const auto& g : cuerposDeGrupo) todos.insert(todos.end(), g.begin(), g.end());
    // After sorting, a body is drawn by its number rather than by the order in which the groups
    // were gathered.
    std::sort(todos.begin(), todos.end());
    for (Plaza& p : plazas) {
        p.localidad = sorteo.Entero(t.localidades);
        // About 15% of posts belong to a council; the rest belong to their area's district.
        p.deDiputacion = sorteo.Real() < 0.15;
        p.demarcacion = 1 + sorteo.Entero(5);
        p.cuerpo1 = p.cuerpo2 = -1;
        // A post left with no bodies keeps -1 in both slots. It is skipped in F0007 and F0008 and
        // named as group A in the calls.
        if (todos.empty()) continue;
        p.cuerpo1 = todos[size_t(sorteo.Entero(int(todos.size())))];
        const auto& mismos = cuerposDeGrupo[size_t(p.cuerpo1 % 5)];
        if (mismos.size() > 1) {
            // The draw covers every slot but the last. If it hits the first body, the last slot
            // takes its place, so each other body of the group is equally likely. For example,
            // with {0, 5, 10} and cuerpo1 = 5, a draw of 0 gives 0, and a draw of 5 is replaced by
            // 10.
            int otro = mismos[size_t(sorteo.Entero(int(mismos.size()) - 1))];
            if (otro == p.cuerpo1) otro = mismos.back();
            p.cuerpo2 = otro;
        }
    }
    // Five digits, which is enough for indices up to 99999, the most --plazas allows.
    const auto codPlaza = [](int i) { return QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')); };

    FicheroGenerado& plazasGrupos = nuevo(7, kPlazasGrupos);
    // A post's group is that of its first body.
    for (int i = 0; i < t.plazas; ++i)
        if (plazas[size_t(i)].cuerpo1 >= 0)
            plazasGrupos.Anade({codPlaza(i), QString(letras.at(plazas[size_t(i)].cuerpo1 % 5))});
    FicheroGenerado& plazasCuerpos = nuevo(8, kPlazasCuerpos);
    for (int i = 0; i < t.plazas; ++i) {
        const Plaza& p = plazas[size_t(i)];
        // A post gets one or two lines, one for each body it has.
        for (int c : {p.cuerpo1, p.cuerpo2})
            if (c >= 0) plazasCuerpos.Anade({codPlaza(i), codCuerpo[size_t(c)]});
    }

    // F0009 and F0010: the same posts in both calls.
    for (int n : {9, 10}) {
        // The same posts are written in both call files, and the draws for these posts were all
        // made earlier. Only the file name differs between F0009 and F0010.
        FicheroGenerado& conv = nuevo(n, kConvocatorias);
        for (int i = 0; i < t.plazas; ++i) {
            const Plaza& p = plazas[size_t(i)];
            // CodLocalidad is the province code followed by the locality code. For example, j = 53
            // is in province "02", and Base36(53, 3) = "01H", giving "0201H".
            const int j = p.localidad;
            const int provincia = j % nProvincias;
            const int area = areaDe(j);
            const QString consejeria = p.deDiputacion ? codDiputacion(provincia) : codDistrito(area);
            const QString nomConsejeria =
                p.deDiputacion ? QStringLiteral("Diputación Provincial de ") + nombreProvincia(provincia)
                               : QStringLiteral("Distrito Sanitario %1 %2")
                                     .arg(nombreProvincia(provincia), QLatin1String(kPuntos[size_t(area % 4)]));
            const int grupo = p.cuerpo1 >= 0 ? p.cuerpo1 % 5 : 0;
            conv.Anade({codPlaza(i), QString::fromUtf8(kPlazaDeGrupo[size_t(grupo)]), nomConsejeria,
                        nombreLocalidad[size_t(j)] + QStringLiteral(" (") + nombreProvincia(provincia)
                            + QLatin1Char(')'),
                        consejeria, codProvincia(provincia) + Base36(j, 3), codArea(area),
                        Base36(zonaDe(j), 2), QStringLiteral("%1").arg(p.demarcacion, 2, 10, QLatin1Char('0'))});
        }
    }
    // F0011, F0012: four posts in five offered, drawn apart for each.
    for (int n : {11, 12}) {
        // The draws continue from the same sequence, so F0011 and F0012 offer different sets of
        // posts.
        FicheroGenerado& oferta = nuevo(n, kOferta);
        for (int i = 0; i < t.plazas; ++i)
            if (sorteo.Real() < 0.8) oferta.Anade({codPlaza(i)});
    }

    FicheroGenerado& zonas = nuevo(13, kZonas);
    // There are 832 zones, four per area. Zone z belongs to area z / 4, and its two-character code
    // is unique.
    for (int z = 0; z < nAreas * 4; ++z) {
        const int a = z / 4;
        const QString nombre = nombreZona[size_t(z)].isEmpty()
                                   ? QStringLiteral("Zona Básica nº %1").arg(z + 1)
                                   : nombreZona[size_t(z)];
        zonas.Anade({codArea(a), Base36(z, 2), nombre, codProvincia(a / 4), codDistrito(a)});
    }
    FicheroGenerado& areas = nuevo(14, kAreas);
    for (int a = 0; a < nAreas; ++a)
        areas.Anade({codArea(a), codProvincia(a / 4),
                     nombreProvincia(a / 4) + QLatin1Char(' ') + QLatin1String(kPuntos[size_t(a % 4)])});
    FicheroGenerado& situaciones = nuevo(15, kSituaciones);
    for (const Situacion& s : kSituacionesAdministrativas)
        situaciones.Anade({QString::fromUtf8(s.codigo), QString::fromUtf8(s.esOtras), QString::fromUtf8(s.nombre)});

    // F0016: each district has centres in every locality of its area, each council in the first
    // locality of its province.
    FicheroGenerado& centros = nuevo(16, kInstituciones);
    // The institution code is the district's two-character area code; the third character is
    // dropped.
    for (int j = 0; j < t.localidades; ++j) centros.Anade({codDistrito(areaDe(j)).left(2), Base36(j, 3)});
    // Locality p lies in province p whenever p is below 52. The bound covers folders with fewer
    // localities than provinces.
    for (int p = 0; p < std::min(nProvincias, t.localidades); ++p)
        centros.Anade({codDiputacion(p).left(2), Base36(p, 3)});
    return f;
}

// False when the text is not a number or falls outside the given bounds.
bool LeeTamano(const QString& texto, int minimo, int maximo, int& valor)
{
    bool bien = false;
    valor = texto.toInt(&bien);
    return bien && valor >= minimo && valor <= maximo;
}

int Genera(Contexto& ctx)
{
    Tamanos t;
    QString destino;
    bool sobrescribir = false;
    const QStringList& args = ctx.argumentos;
    // The bounds come from the widths of the codes: body indices 0 to 999, post codes of five
    // digits, and locality codes of three base-36 characters.
    struct Opcion
    {
        const char* nombre;
        int* valor;
        int minimo, maximo;
    };
    // Codes bound the sizes: body codes have three digits, post codes five, locality codes three
    // base-36 characters.
    const Opcion opciones[] = {{"--cuerpos", &t.cuerpos, 1, 1000},
                               {"--plazas", &t.plazas, 0, 100000},
                               {"--localidades", &t.localidades, 1, 36 * 36 * 36}};
    // Options and DIR may come in any order, and a repeated option keeps its last value. A second
    // plain word or an unknown "--" word clears DIR, which leads to the usage message.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const Opcion* opcion = nullptr;
        for (const Opcion& o : opciones)
            if (args[i] == QLatin1String(o.nombre)) opcion = &o;
        if (opcion) {
            // A missing value or one outside the bounds stops the command with code 2.
            if (i + 1 >= args.size() || !LeeTamano(args[i + 1], opcion->minimo, opcion->maximo, *opcion->valor)) {
                ctx.errores << opcion->nombre << " espera un número de " << opcion->minimo << " a "
                            << opcion->maximo << "\n";
                return 2;
            }
            ++i;
        } else if (args[i] == QLatin1String("--sobrescribir")) {
            sobrescribir = true;
        } else if (destino.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            destino = args[i];
        } else {
            destino.clear();
            break;
        }
    }
    if (destino.isEmpty()) {
        ctx.errores << "Uso: " << PrefijoUso << "catalogo generar " << AyudaGenerar << "\n";
        return 2;
    }
    // A folder with anything in it may be a real program folder: its catalog and conf.xml are
    // replaced only when asked for.
    const QFileInfo infoDestino(destino);
    if (infoDestino.exists() && !infoDestino.isDir()) {
        ctx.errores << destino << " no es una carpeta.\n";
        return 1;
    }
    // The emptiness check counts hidden and system entries as well.
    if (infoDestino.isDir() && !sobrescribir &&
        !QDir(destino).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        ctx.errores
            << "La carpeta " << destino
            << " no está vacía (puede ser una carpeta del programa con su catálogo): no se ha escrito "
               "nada.\nPara sustituir su catálogo, FicheroTexto.txt y conf.xml, repita la orden con "
               "--sobrescribir (usuarios.xml y las solicitudes guardadas se conservan).\n";
        return 1;
    }

    std::vector<FicheroGenerado> ficheros;
    try {
        // The whole catalog is built in memory first, so a layout error stops the command before
        // any file is written.
        ficheros = GeneraCatalogo(t);
    } catch (const Fallo& f) {
        ctx.errores << f.Descripcion() << "\n";
        return 1;
    }

    QDir carpeta(destino);
    const QString rutaFicheros = carpeta.filePath(QStringLiteral("ficheros"));
    // This also creates "ficheros" itself. A folder that already exists counts as success.
    if (!QDir().mkpath(rutaFicheros + QStringLiteral("/temp"))) {
        ctx.errores << "no se puede crear " << rutaFicheros << "/temp\n";
        return 1;
    }
    QString error;
    for (const FicheroGenerado& f : ficheros) {
        // Writing stops at the first file that fails, with that file's error.
        if (!GuardaFicheroSeguro(rutaFicheros + QLatin1Char('/') + f.Nombre(), f.Datos(), &error)) {
            ctx.errores << error << "\n";
            return 1;
        }
    }
    QByteArray texto;
    for (const QString& l : SeparaLineas(QString::fromUtf8(kTextoSintetico))) AnadeLineaCatalogo(texto, l, false);
    bool bien = GuardaFicheroSeguro(rutaFicheros + QStringLiteral("/FicheroTexto.txt"), texto, &error)
                && GuardaFicheroSeguro(carpeta.filePath(QStringLiteral("conf.xml")), QByteArray(kConfSintetica), &error);
    // A users' file already there keeps its passwords.
    const QString usuarios = carpeta.filePath(QStringLiteral("usuarios.xml"));
    // Written only when the folder has no users' file yet.
    if (bien && !QFile::exists(usuarios))
        bien = GuardaFicheroSeguro(usuarios, QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Usuarios/>\n"),
                                   &error);
    if (!bien) {
        ctx.errores << error << "\n";
        return 1;
    }
    // Prints each file's name and number of lines, separated by a tab.
    for (const FicheroGenerado& f : ficheros) ctx.salida << f.Nombre() << "\t" << f.Lineas() << "\n";
    return 0;
}

// The same help text used in the usage message, plus a short note about what the command does.
[[maybe_unused]] const bool registradoGenerar = RegistraSubcomandoCatalogo(
    QStringLiteral("generar"),
    AyudaGenerar + QStringLiteral("   (una carpeta del programa sintética; DIR vacía o --sobrescribir)"),
    &Genera);

} // namespace
} // namespace marbel::admin
