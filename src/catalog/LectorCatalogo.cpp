#include "LectorCatalogo.h"

#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <optional>

#include "FallosCatalogo.h"
#include "FicheroCifrado.h"
#include "IndiceCampo.h"
#include "PaginasCodigo.h"
#include "ServicioMensajes.h"
#include "TablasCatalogo.h"

namespace marbel {
namespace {

// Calls `f` with each line of `texto` (without its end: CR LF, CR or LF), in order.
template <class F> void RecorreLineas(const QString& texto, F&& f)
{
    const QChar* p = texto.constData();
    const QChar* const fin = p + texto.size();
    while (p < fin) {
        const QChar* finLinea = p;
        while (finLinea < fin && *finLinea != u'\r' && *finLinea != u'\n')
            ++finLinea;
        f(QStringView(p, finLinea));
        p = finLinea;
        if (p < fin && *p == u'\r') ++p;
        if (p < fin && *p == u'\n') ++p;
    }
}

// The text at 1-based column `inicio`, at most `largo` characters, without leading or trailing
// blanks; "" when the line ends before `inicio`.
QStringView Corta(QStringView linea, int inicio, int largo)
{
    if (inicio > linea.size()) return {};
    const char16_t* p = reinterpret_cast<const char16_t*>(linea.utf16()) + (inicio - 1);
    const char16_t* fin = p + std::min<qsizetype>(largo, linea.size() - (inicio - 1));
    // Fields are padded with blanks to their width: the blanks at the end are skipped four at a
    // time.
    constexpr quint64 kCuatroBlancos = 0x0020002000200020ull;
    while (fin - p >= 4) {
        quint64 v;
        std::memcpy(&v, fin - 4, sizeof v);
        if (v != kCuatroBlancos) break;
        fin -= 4;
    }
    while (fin != p && fin[-1] == u' ')
        --fin;
    while (p != fin && *p == u' ')
        ++p;
    return QStringView(p, fin - p);
}

struct Columna
{
    int campo;
    int inicio;
    int largo;
    bool oem; // converted from code page 850
};

std::vector<Columna> ColumnasDe(const Recordset& rs, formato::Tabla campos)
{
    std::vector<Columna> columnas;
    for (const auto& c : campos)
        if (c.inicio > 0)
            columnas.push_back({CampoDe(rs, QString::fromLatin1(c.nombre)), c.inicio, c.largo, false});
    return columnas;
}

// One row per line of a working file's text (every line ends in CR LF, and holds neither);
// `trasFila` runs on each row once its columns are set.
void AnadeFilas(Recordset& rs, const LecturaTrabajo& lectura, const std::vector<Columna>& columnas,
                const std::function<void(QStringView)>& trasFila = {})
{
    // The rows keep the file's text and view into it, instead of a copy of every field.
    const auto bloque = std::make_shared<const QString>(lectura.texto);
    rs.Reserve(int(lectura.lineas) + 1);
    // The columns are set together, unless one is converted from code page 850: then one by one,
    // in their order.
    const bool juntas =
        std::none_of(columnas.begin(), columnas.end(), [](const Columna& c) { return c.oem; });
    std::vector<int> campos;
    for (const auto& c : columnas)
        campos.push_back(c.campo);
    std::vector<QStringView> valores(columnas.size());
    const QStringView todo(*bloque);
    for (qsizetype inicio = 0; inicio < todo.size();) {
        qsizetype fin = todo.indexOf(u'\n', inicio);
        const qsizetype siguiente = fin < 0 ? todo.size() : fin + 1;
        if (fin < 0) fin = todo.size();
        if (fin > inicio && todo[fin - 1] == u'\r') --fin;
        const QStringView linea = todo.sliced(inicio, fin - inicio);
        inicio = siguiente;
        rs.AddNew();
        if (juntas) {
            for (size_t i = 0; i < columnas.size(); ++i)
                valores[i] = Corta(linea, columnas[i].inicio, columnas[i].largo);
            rs.SetValues(campos, valores.data(), bloque);
        } else {
            for (const auto& c : columnas) {
                const QStringView v = Corta(linea, c.inicio, c.largo);
                if (c.oem)
                    rs.SetValue(c.campo, OemAAnsi(v.toString()));
                else
                    rs.SetValue(c.campo, v, bloque);
            }
        }
        if (trasFila) trasFila(linea);
    }
}

// Whether the text holds anything but blanks.
bool TieneTexto(QStringView texto)
{
    for (const QChar c : texto)
        if (c != u' ') return true;
    return false;
}

// Throws when the working file's text is not made of the lines of `forma` (see FormaFichero): a
// catalog file put in another's place would otherwise load as a table of empty or jumbled fields.
void CompruebaForma(const LecturaTrabajo& lectura, const formato::FormaFichero& forma, const QString& ruta)
{
    int ancho = 0;
    std::vector<const formato::CampoCatalogo*> claves;
    for (const auto& c : forma.columnas) {
        if (c.inicio <= 0) continue;
        ancho = std::max(ancho, c.inicio + c.largo - 1);
        if (c.clave) claves.push_back(&c);
    }
    const auto rechaza = [&](const QString& motivo) {
        throw FalloFichero(fallos::FormatoNoValido, descripciones::FormatoNoValido, ruta,
                           motivo + QStringLiteral(" No es el fichero de %1 del catálogo, o está dañado.")
                                        .arg(QString::fromUtf8(forma.contenido)));
    };
    if (lectura.lineas == 0 && !forma.admiteVacio) rechaza(QStringLiteral("No tiene ninguna línea."));
    const QStringView todo(lectura.texto);
    int numero = 0; // of the lines that are not empty, as the table's rows count them
    for (qsizetype inicio = 0; inicio < todo.size();) {
        qsizetype fin = todo.indexOf(u'\n', inicio);
        const qsizetype siguiente = fin < 0 ? todo.size() : fin + 1;
        if (fin < 0) fin = todo.size();
        if (fin > inicio && todo[fin - 1] == u'\r') --fin;
        QStringView linea = todo.sliced(inicio, fin - inicio);
        inicio = siguiente;
        ++numero;
        // Blanks that pad a line past its last column say nothing.
        qsizetype largo = linea.size();
        while (largo > 0 && linea[largo - 1] == u' ')
            --largo;
        const auto cita = [&] {
            // Its columns' padding would only stretch the message.
            const QString texto = linea.left(largo).toString().simplified();
            return texto.size() > 40 ? texto.left(40) + QStringLiteral("…") : texto;
        };
        if (largo > ancho)
            rechaza(QStringLiteral("Su línea %1 («%2») tiene %3 caracteres, y las de este fichero tienen como mucho %4.")
                        .arg(numero)
                        .arg(cita())
                        .arg(largo)
                        .arg(ancho));
        if (largo == 0) continue; // a line of blanks is an empty row, as it always was
        for (const formato::CampoCatalogo* c : claves)
            if (!TieneTexto(Corta(linea, c->inicio, c->largo)))
                rechaza(QStringLiteral("Su línea %1 («%2») no tiene %3 (columnas %4 a %5).")
                            .arg(numero)
                            .arg(cita(), QString::fromLatin1(c->nombre))
                            .arg(c->inicio)
                            .arg(c->inicio + c->largo - 1));
    }
}

} // namespace

QString Entrecomilla(const QString& valor)
{
    QString literal = valor;
    literal.replace(u'\'', QStringLiteral("''"));
    return u'\'' + literal + u'\'';
}

Recordset& TablaDe(const RecordsetPtr& rs)
{
    if (!rs) throw Fallo(fallos::VariableNoEstablecida, descripciones::VariableNoEstablecida);
    return *rs;
}

int CampoDe(const Recordset& rs, const QString& nombre)
{
    const int i = rs.FieldIndex(nombre);
    if (i < 0)
        throw Fallo(fallos::CampoNoEncontrado,
                    QStringLiteral("No se encontró el elemento en la colección que corresponde al "
                                   "nombre o al ordinal solicitado (%1).")
                        .arg(nombre));
    return i;
}

bool PrimeraPorCodigo::Empaqueta(QStringView codigo, quint64& clave)
{
    if (codigo.size() > kLargoEmpaquetado) return false;
    quint64 k = quint64(codigo.size()) << 56;
    for (qsizetype i = 0; i < codigo.size(); ++i) {
        char16_t u = codigo[i].unicode();
        if (u >= 0x80) return false;
        if (u >= u'A' && u <= u'Z') u += 32;
        k |= quint64(u) << (8 * i);
    }
    clave = k;
    return true;
}

namespace {
size_t CapacidadPara(int n)
{
    size_t capacidad = 16;
    while (capacidad < size_t(n) * 2)
        capacidad *= 2;
    return capacidad;
}

size_t HuecoDe(quint64 clave, size_t mascara)
{
    return size_t((clave * 0x9E3779B97F4A7C15ull) >> 32) & mascara;
}
} // namespace

PrimeraPorCodigo::PrimeraPorCodigo(const Recordset& tabla, int campo)
    // A clone's view is the unfiltered one, and the table's own cursor stays where it is.
    : m_vista(tabla.Clone()), m_campo(campo)
{
    const int n = m_vista->RecordCount();
    m_empaquetadas.assign(CapacidadPara(n), HuecoEmpaquetado{});
    m_mascaraEmpaquetadas = m_empaquetadas.size() - 1;
    for (int p = 0; p < n; ++p) {
        quint64 clave;
        if (!Empaqueta(m_vista->TextViewAt(p, campo), clave)) {
            m_empaquetados = false;
            m_empaquetadas.clear();
            LlenaGeneral();
            return;
        }
        for (size_t i = HuecoDe(clave, m_mascaraEmpaquetadas);; i = (i + 1) & m_mascaraEmpaquetadas) {
            HuecoEmpaquetado& h = m_empaquetadas[i];
            if (h.posicion < 0) {
                h = {clave, p};
                break;
            }
            if (h.clave == clave) break; // the first row stays
        }
    }
}

void PrimeraPorCodigo::LlenaGeneral() const
{
    const int n = m_vista->RecordCount();
    m_huecos.assign(CapacidadPara(n), Hueco{});
    m_mascara = m_huecos.size() - 1;
    for (int p = 0; p < n; ++p) {
        const QStringView codigo = m_vista->TextViewAt(p, m_campo);
        const auto hash = quint32(ClaveTexto::Calcula(codigo));
        for (size_t i = hash & m_mascara;; i = (i + 1) & m_mascara) {
            Hueco& h = m_huecos[i];
            if (h.posicion < 0) {
                h = {codigo, hash, p};
                break;
            }
            if (h.hash == hash && IgualesSinMayusculas(h.codigo, codigo)) break; // the first row stays
        }
    }
}

int PrimeraPorCodigo::BuscaGeneral(QStringView codigo) const
{
    if (m_huecos.empty()) LlenaGeneral();
    const auto hash = quint32(ClaveTexto::Calcula(codigo));
    for (size_t i = hash & m_mascara;; i = (i + 1) & m_mascara) {
        const Hueco& h = m_huecos[i];
        if (h.posicion < 0) return -1;
        if (h.hash == hash && IgualesSinMayusculas(h.codigo, codigo)) return h.posicion;
    }
}

int PrimeraPorCodigo::Busca(QStringView codigo) const
{
    if (!m_empaquetados) return BuscaGeneral(codigo);
    quint64 clave;
    if (!Empaqueta(codigo, clave)) {
        // Every code of the table is that short: a longer one is none of them. A code with other
        // characters may still equal one without regard to case (the Kelvin sign is a "k").
        if (codigo.size() > kLargoEmpaquetado) return -1;
        return BuscaGeneral(codigo);
    }
    for (size_t i = HuecoDe(clave, m_mascaraEmpaquetadas);; i = (i + 1) & m_mascaraEmpaquetadas) {
        const HuecoEmpaquetado& h = m_empaquetadas[i];
        if (h.posicion < 0) return -1;
        if (h.clave == clave) return h.posicion;
    }
}

void PrimeraPorCodigo::Prepara(Codigos& codigos)
{
    codigos.empaquetados.resize(codigos.textos.size());
    for (size_t k = 0; k < codigos.textos.size(); ++k) {
        quint64 clave = 0;
        codigos.empaquetados[k] = Empaqueta(codigos.textos[k], clave) ? clave : 0;
    }
}

void PrimeraPorCodigo::Busca(const Codigos& codigos, std::vector<int>& posiciones) const
{
    const size_t n = codigos.textos.size();
    posiciones.resize(n);
    if (!m_empaquetados || codigos.empaquetados.size() != n) {
        for (size_t k = 0; k < n; ++k)
            posiciones[k] = m_empaquetados ? Busca(codigos.textos[k]) : BuscaGeneral(codigos.textos[k]);
        return;
    }
    // First every packed code's first slot, each fetched as it is known; a code that does not pack
    // is looked up on its own.
    std::vector<size_t> primeros(n);
    for (size_t k = 0; k < n; ++k) {
        if (codigos.empaquetados[k] == 0) continue;
        const size_t i = HuecoDe(codigos.empaquetados[k], m_mascaraEmpaquetadas);
        __builtin_prefetch(&m_empaquetadas[i]);
        primeros[k] = i;
    }
    for (size_t k = 0; k < n; ++k) {
        const quint64 clave = codigos.empaquetados[k];
        if (clave == 0) {
            posiciones[k] = Busca(codigos.textos[k]);
            continue;
        }
        int posicion = -1;
        for (size_t i = primeros[k];; i = (i + 1) & m_mascaraEmpaquetadas) {
            const HuecoEmpaquetado& h = m_empaquetadas[i];
            if (h.posicion < 0) break;
            if (h.clave == clave) {
                posicion = h.posicion;
                break;
            }
        }
        posiciones[k] = posicion;
    }
}

bool AdmitePrimeraPorCodigo(const Recordset& tabla, int campo)
{
    return tabla.State() == Recordset::adStateOpen && !tabla.HasFilter() && tabla.Sort().isEmpty() &&
           tabla.FieldType(campo) == Recordset::adVarChar;
}

void PonComoBusqueda(Recordset& tabla, int posicion)
{
    if (posicion >= 0) {
        tabla.SetAbsolutePosition(posicion);
    } else if (tabla.RecordCount() > 0) {
        tabla.MoveLast();
        tabla.MoveNext();
    }
}

LectorCatalogo::LectorCatalogo(const QString& rutaFicheros, ServicioMensajes& mensajes,
                               const QString& rutaTrabajo)
    : m_rutaFicheros(rutaFicheros), m_rutaTrabajo(rutaTrabajo.isEmpty() ? rutaFicheros : rutaTrabajo),
      m_mensajes(&mensajes), m_trabajo(m_rutaTrabajo)
{
}

LecturaTrabajo LectorCatalogo::LeeFicheroTrabajo(const QString& fichero, const formato::FormaFichero& forma)
{
    // DescifraFichero gives "" after a failure: reading then fails as opening the catalog folder
    // itself does, and the failure names the catalog file it was about.
    LecturaTrabajo lectura;
    const QString trabajo = DescifraFichero(m_rutaFicheros, fichero, *m_mensajes, m_rutaTrabajo, &lectura,
                                            !m_restosQuitados, &m_trabajo);
    m_restosQuitados = true;
    if (trabajo.isEmpty())
        throw FalloFichero(fallos::ErrorAccesoRuta, descripciones::ErrorAccesoRuta, m_rutaFicheros + fichero);
    // The working file is this reader's alone, made with no link followed under a name no one else
    // uses: what it holds is what was just written, so it is not read back. It is removed with
    // the reader.
    CompruebaForma(lectura, forma, m_rutaFicheros + fichero);
    return lectura;
}

void LectorCatalogo::CargaCuerpos(RecordsetPtr& rs)
{
    CreaTabla(rs, formato::Cuerpos);
    AnadeFilas(*rs, LeeFicheroTrabajo(QStringLiteral("F0004.enc"), formato::FormaCuerpos), ColumnasDe(*rs, formato::Cuerpos));
}

void LectorCatalogo::CargaGrupos(RecordsetPtr& rs)
{
    CreaTabla(rs, formato::Grupos);
    AnadeFilas(*rs, LeeFicheroTrabajo(QStringLiteral("F0005.enc"), formato::FormaGrupos), ColumnasDe(*rs, formato::Grupos));
}

void LectorCatalogo::CargaLocalidades(RecordsetPtr& rs)
{
    CreaTabla(rs, formato::Localidades);
    AnadeFilas(*rs, LeeFicheroTrabajo(QStringLiteral("F0003.enc"), formato::FormaLocalidades), ColumnasDe(*rs, formato::Localidades));
    rs->SetSort(QStringLiteral(" Localidad ASC "));
}

void LectorCatalogo::CargaConsejerias(RecordsetPtr& rs)
{
    CreaTabla(rs, formato::Consejerias);
    AnadeFilas(*rs, LeeFicheroTrabajo(QStringLiteral("F0006.enc"), formato::FormaConsejerias), ColumnasDe(*rs, formato::Consejerias));
}

void LectorCatalogo::CargaPlazasGrupos(RecordsetPtr& rs)
{
    CreaTabla(rs, formato::PlazasGrupos);
    AnadeFilas(*rs, LeeFicheroTrabajo(QStringLiteral("F0007.enc"), formato::FormaPlazasGrupos), ColumnasDe(*rs, formato::PlazasGrupos));
}

void LectorCatalogo::CargaPlazasCuerpos(RecordsetPtr& rs)
{
    CreaTabla(rs, formato::PlazasCuerpos);
    AnadeFilas(*rs, LeeFicheroTrabajo(QStringLiteral("F0008.enc"), formato::FormaPlazasCuerpos), ColumnasDe(*rs, formato::PlazasCuerpos));
}

void LectorCatalogo::CargaSituaciones(RecordsetPtr& rs)
{
    CreaTabla(rs, formato::Situaciones);
    AnadeFilas(*rs, LeeFicheroTrabajo(QStringLiteral("F0015.enc"), formato::FormaSituaciones), ColumnasDe(*rs, formato::Situaciones));
}

void LectorCatalogo::CargaInstituciones(RecordsetPtr& rs)
{
    CreaTabla(rs, formato::Instituciones);
    AnadeFilas(*rs, LeeFicheroTrabajo(QStringLiteral("F0016.enc"), formato::FormaInstituciones), ColumnasDe(*rs, formato::Instituciones));
}

bool LectorCatalogo::CargaConvocatorias(const QString& fichero, RecordsetPtr& rs, const RecordsetPtr& rsAreas)
{
    try {
        CreaTabla(rs, formato::Convocatorias);
        Recordset& tabla = *rs;
        const LecturaTrabajo texto = LeeFicheroTrabajo(fichero, formato::FormaConvocatorias);
        Recordset& areas = TablaDe(rsAreas);
        const int codArea = CampoDe(tabla, QStringLiteral("CodArea"));
        const int area = CampoDe(tabla, QStringLiteral("Area"));
        const int areaEnAreas = CampoDe(areas, QStringLiteral("Area"));
        // The area of a call is found by its code alone. rsAreas does not change meanwhile, so
        // each code is filtered for once and its answer kept for the calls that follow; calls come
        // grouped by area, so the last answer is tried first. The code is the one just stored, cut
        // again from the line.
        const std::vector<Columna> columnas = ColumnasDe(tabla, formato::Convocatorias);
        const auto columnaArea = std::find_if(columnas.begin(), columnas.end(),
                                              [&](const Columna& c) { return c.campo == codArea; });
        QHash<QString, std::optional<QString>> areaDeCodigo;
        QString ultimoCodigo;
        const std::optional<QString>* ultima = nullptr;
        QString guardado;
        AnadeFilas(tabla, texto, columnas, [&](QStringView linea) {
            if (columnaArea == columnas.end()) guardado = tabla.Text(codArea);
            const QStringView codigo = columnaArea != columnas.end()
                                           ? Corta(linea, columnaArea->inicio, columnaArea->largo)
                                           : QStringView(guardado);
            if (!ultima || codigo != ultimoCodigo) {
                ultimoCodigo = codigo.toString();
                auto it = areaDeCodigo.constFind(ultimoCodigo);
                if (it == areaDeCodigo.cend()) {
                    std::optional<QString> hallada;
                    areas.SetFilter(QStringLiteral("CodArea=") + Entrecomilla(ultimoCodigo) +
                                    QStringLiteral(" "));
                    if (areas.RecordCount() > 0) hallada = areas.Text(areaEnAreas);
                    areas.SetFilter(0);
                    it = areaDeCodigo.insert(ultimoCodigo, hallada);
                }
                ultima = &*it;
            }
            if (*ultima) tabla.SetValue(area, **ultima);
        });
        return true;
    } catch (const Fallo& f) {
        // A file that was read but is not a call file has been reported by nobody yet: the
        // message names it.
        const bool sinNombrar = f.Numero() == fallos::FormatoNoValido;
        m_mensajes->Muestra(QStringLiteral("error al cargar plazas") + (sinNombrar ? LineasDeFichero(f) : QString()),
                            ServicioMensajes::TituloPrograma, ServicioMensajes::Icono::Ninguno,
                            ServicioMensajes::Botones::Aceptar);
        return false;
    } catch (const std::bad_alloc&) {
        m_mensajes->Muestra(QStringLiteral("error al cargar plazas\n") + m_rutaFicheros + fichero + u'\n' +
                                descripciones::MemoriaInsuficiente + u'.',
                            ServicioMensajes::TituloPrograma, ServicioMensajes::Icono::Ninguno,
                            ServicioMensajes::Botones::Aceptar);
        return false;
    }
}

void LectorCatalogo::RellenaProvincias(const QString& fichero, const RecordsetPtr& rs)
{
    Recordset& tabla = TablaDe(rs);
    AnadeFilas(tabla, LeeFicheroTrabajo(fichero, formato::FormaProvincias), ColumnasDe(tabla, formato::Provincias));
}

void LectorCatalogo::RellenaAreas(const QString& fichero, const RecordsetPtr& rs)
{
    Recordset& tabla = TablaDe(rs);
    AnadeFilas(tabla, LeeFicheroTrabajo(fichero, formato::FormaAreas), ColumnasDe(tabla, formato::Areas));
}

namespace {
// The zone names of F0013.enc are code page 850 text: both zone tables convert them, since the
// choice pages show rsZonas and copy its names into the chosen posts that are printed.
void AnadeZonas(Recordset& tabla, const LecturaTrabajo& texto, formato::Tabla formato)
{
    std::vector<Columna> columnas = ColumnasDe(tabla, formato);
    const int zona = CampoDe(tabla, QStringLiteral("Zona"));
    for (auto& c : columnas)
        c.oem = c.campo == zona;
    AnadeFilas(tabla, texto, columnas);
}
} // namespace

void LectorCatalogo::RellenaZonas(const QString& fichero, const RecordsetPtr& rs)
{
    Recordset& tabla = TablaDe(rs);
    AnadeZonas(tabla, LeeFicheroTrabajo(fichero, formato::FormaZonas), formato::Zonas);
}

void LectorCatalogo::RellenaZonas2(const QString& fichero, const RecordsetPtr& rs)
{
    Recordset& tabla = TablaDe(rs);
    AnadeZonas(tabla, LeeFicheroTrabajo(fichero, formato::FormaZonas), formato::Zonas2);
}

void LectorCatalogo::CreaRsOferta(const QString& tipo, RecordsetPtr& rs, const Catalogo& cat)
{
    CreaTabla(rs, formato::Oferta);
    const QString clase = tipo.toUpper();
    QString fichero;
    RecordsetPtr referencia;
    if (clase == u"R") {
        fichero = QStringLiteral("F0012.enc");
        referencia = cat.rsConvocatorias10;
    } else if (clase == u"V") {
        fichero = QStringLiteral("F0011.enc");
        referencia = cat.rsConvocatorias9;
    } else {
        return;
    }

    Recordset& tabla = *rs;
    const LecturaTrabajo texto = LeeFicheroTrabajo(fichero, formato::FormaOferta);
    Recordset& ref = TablaDe(referencia);
    const int codigo = CampoDe(tabla, QStringLiteral("CodConvocatoria"));
    const int codigoEnReferencia = CampoDe(ref, QStringLiteral("CodConvocatoria"));
    static const char* const copiados[] = {"NomConvocatoria", "Consejeria",   "Localidad",
                                           "CodConsejeria",   "CodLocalidad", "CodProvincia",
                                           "CodArea",         "CodZona",      "Area"};
    std::vector<std::pair<int, int>> pares; // field in the offer, field in the reference
    for (const char* nombre : copiados)
        pares.emplace_back(CampoDe(tabla, QString::fromLatin1(nombre)),
                           CampoDe(ref, QString::fromLatin1(nombre)));

    const Recordset::PlanCopia plan(tabla, ref, pares);
    // Each offer is looked up rather than found (MoveFirst still fails on an empty reference),
    // and the reference is left as the find of the last offer leaves it.
    std::optional<PrimeraPorCodigo> buscador;
    int ultima = -1;
    bool buscadas = false;
    AnadeFilas(tabla, texto, ColumnasDe(tabla, formato::Oferta), [&](QStringView) {
        const QString valor = tabla.Text(codigo);
        ref.MoveFirst();
        if (!buscador && AdmitePrimeraPorCodigo(ref, codigoEnReferencia))
            buscador.emplace(ref, codigoEnReferencia);
        if (!buscador) {
            ref.FindEqual(codigoEnReferencia, valor); // Find "CodConvocatoria='<code>'"
            if (!ref.Eof()) tabla.CopyValues(ref, plan);
            return;
        }
        buscadas = true;
        ultima = buscador->Busca(valor);
        if (ultima < 0) return;
        ref.SetAbsolutePosition(ultima);
        tabla.CopyValues(ref, plan);
    });
    if (buscadas) PonComoBusqueda(ref, ultima);
}

QString LectorCatalogo::LeeTexto(const QString& nombre) const
{
    const QString texto = pagina_codigo::DesdeWindows1252(LeeFicheroEntero(m_rutaFicheros + nombre));
    QString resultado;
    resultado.reserve(texto.size() + 16);
    RecorreLineas(texto, [&](QStringView linea) {
        resultado += QStringLiteral("\r\n");
        resultado += linea;
    });
    return resultado;
}

} // namespace marbel
