#include "OrdenPlazas.h"

#include <QHash>
#include <algorithm>

namespace marbel {

namespace {

const QString kOrden = QStringLiteral("Orden");

// Whether a clone holds a row whose field equals `valor`; the search starts at the first row, since
// a clone left at its end by the last search would otherwise find nothing.
bool Contiene(Recordset& clon, int campo, const QString& valor)
{
    if (clon.RecordCount() == 0) return false;
    clon.MoveFirst();
    clon.FindEqual(campo, valor);
    return !clon.Eof();
}

// A code as the table's filters compare it, in any case. Short ASCII codes (every code of the
// catalog) pack into one number, so sets and maps of them copy no text; others keep their text.
struct Clave
{
    explicit Clave(QStringView codigo)
    {
        if (codigo.size() <= 9) {
            // Seven bits a character, none of them 0: two different codes never give one number.
            for (QChar c : codigo) {
                char16_t u = c.unicode();
                if (u == 0 || u >= 128) {
                    numero = 0;
                    break;
                }
                if (u >= u'a' && u <= u'z') u -= 32;
                numero = (numero << 7) | u;
            }
        }
        if (numero == 0) texto = codigo.toString().toCaseFolded();
    }
    quint64 numero = 0; // 0: the code is in `texto`
    QString texto;
};

// A set of codes, or a map from codes to a value, by their keys.
template <typename V> class PorCodigo
{
public:
    const V* Busca(QStringView codigo) const
    {
        const Clave k(codigo);
        if (k.numero) {
            const auto it = m_numeros.constFind(k.numero);
            return it == m_numeros.cend() ? nullptr : &*it;
        }
        const auto it = m_textos.constFind(k.texto);
        return it == m_textos.cend() ? nullptr : &*it;
    }
    // Keeps the first value given for a code.
    void Anade(QStringView codigo, const V& valor)
    {
        const Clave k(codigo);
        if (k.numero) {
            if (!m_numeros.contains(k.numero)) m_numeros.insert(k.numero, valor);
        } else if (!m_textos.contains(k.texto)) {
            m_textos.insert(k.texto, valor);
        }
    }
    void Reserva(qsizetype n) { m_numeros.reserve(n); }

private:
    QHash<quint64, V> m_numeros;
    QHash<QString, V> m_textos;
};

// The names of the areas and zones by their codes, looked up in the catalog tables through cursors
// of their own (the filters the pages set on the tables do not hide a name) the way a filter on
// the code finds them: the first row, codes compared in any case. The names are kept in one block
// of text that the rows they are copied into share, so a long insertion copies no text.
class NombresCatalogo
{
public:
    NombresCatalogo(const RecordsetPtr& areas, const RecordsetPtr& zonas)
    {
        QString texto;
        Lee(areas, QStringLiteral("CodArea"), QStringLiteral("Area"), m_areas, texto);
        Lee(zonas, QStringLiteral("CodZona"), QStringLiteral("Zona"), m_zonas, texto);
        m_bloque = std::make_shared<const QString>(std::move(texto));
    }

    // Copies the name of the area (or zone) `codigo` into field `campo` of the current row of
    // `destino`; leaves it as it is when the code is empty or unknown.
    void CopiaArea(const QString& codigo, Recordset& destino, int campo) const
    {
        Copia(m_areas, codigo, destino, campo);
    }
    void CopiaZona(const QString& codigo, Recordset& destino, int campo) const
    {
        Copia(m_zonas, codigo, destino, campo);
    }

private:
    using Posiciones = PorCodigo<std::pair<qsizetype, qsizetype>>; // code -> (start, length) in the block

    static void Lee(const RecordsetPtr& tabla, const QString& campoCodigo, const QString& campoNombre,
                    Posiciones& posiciones, QString& texto)
    {
        if (!tabla || tabla->State() != Recordset::adStateOpen) return;
        const RecordsetPtr todas = tabla->Clone();
        const int codigo = todas->FieldIndex(campoCodigo);
        const int nombre = todas->FieldIndex(campoNombre);
        if (codigo < 0 || nombre < 0) return;
        for (int p = 0, n = todas->RecordCount(); p < n; ++p) {
            const QString clave = todas->TextAt(p, codigo);
            if (clave.isEmpty() || posiciones.Busca(clave)) continue;
            const QString valor = todas->TextAt(p, nombre);
            posiciones.Anade(clave, {texto.size(), valor.size()});
            texto += valor;
        }
    }

    void Copia(const Posiciones& posiciones, const QString& codigo, Recordset& destino, int campo) const
    {
        if (codigo.isEmpty() || campo < 0) return;
        const auto* sitio = posiciones.Busca(codigo);
        if (!sitio) return;
        destino.SetValue(campo, QStringView(*m_bloque).sliced(sitio->first, sitio->second), m_bloque);
    }

    Posiciones m_areas, m_zonas;
    std::shared_ptr<const QString> m_bloque;
};

// Runs `cambia` on every row of a clone of `tabla` that `filtro` lets through.
template <typename F> void RecorreFiltradas(const RecordsetPtr& tabla, const QString& filtro, F cambia)
{
    const RecordsetPtr clon = tabla->Clone();
    clon->SetFilter(filtro);
    // The view is fixed when the filter is set: rows that leave it while changing are still visited once.
    for (int i = 0, n = clon->RecordCount(); i < n; ++i) {
        clon->SetAbsolutePosition(i);
        cambia(*clon);
    }
}

} // namespace

qint64 SiguienteNumero(const RecordsetPtr& tabla, const QString& nombre, bool conPrefijoId)
{
    if (!tabla) return 0;
    const QString campo = conPrefijoId ? QStringLiteral("Id") + nombre : nombre;
    const RecordsetPtr clon = tabla->Clone();
    const int n = clon->RecordCount();
    if (n == 0) return 0;
    const int i = clon->FieldIndex(campo);
    qint64 mayor = 0;
    for (int p = 0; p < n; ++p) {
        const QVariant v = clon->ValueAt(p, i);
        if (!v.isNull()) mayor = std::max(mayor, v.toLongLong());
    }
    return mayor + 1;
}

std::optional<qint64> LeeOrden(const QString& caja)
{
    bool ok = false;
    const qint64 n = caja.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

qint64 CalculaOrden(const RecordsetPtr& tabla, const QString& cajaOrden)
{
    const qint64 siguiente = SiguienteNumero(tabla, kOrden, false);
    const qint64 alFinal = siguiente == 0 ? 1 : siguiente;
    const std::optional<qint64> pedida = LeeOrden(cajaOrden);
    if (!pedida || *pedida >= siguiente) return alFinal;
    // A position before the first is the first: an order below 1 would break the numbering 1..n.
    const qint64 posicion = std::max<qint64>(*pedida, 1);
    DesplazaOrden(tabla, posicion, kOrden, 1);
    return posicion;
}

void DesplazaOrden(const RecordsetPtr& tabla, qint64 posicion, const QString& campo, qint64 incremento)
{
    if (!tabla) return;
    const int i = tabla->FieldIndex(campo);
    RecorreFiltradas(tabla, campo + QStringLiteral(">=") + QString::number(posicion), [&](Recordset& fila) {
        fila.SetValue(i, QVariant(fila.Value(i).toLongLong() + incremento));
    });
}

void ReordenaPlazas(const RecordsetPtr& tabla, const QString& campo, qint64 anterior, qint64 nuevo)
{
    if (!tabla || anterior == nuevo) return;
    const int i = tabla->FieldIndex(campo);
    // Moving up, the rows from the new place to the old one go one down; moving down, the reverse.
    const bool sube = anterior > nuevo;
    const QString filtro =
        sube ? QStringLiteral("%1 < %2 AND %1 >= %3").arg(campo).arg(anterior).arg(nuevo)
             : QStringLiteral("%1 >= %2 AND %1 <= %3").arg(campo).arg(anterior + 1).arg(nuevo);
    const qint64 paso = sube ? 1 : -1;
    RecorreFiltradas(tabla, filtro,
                     [&](Recordset& fila) { fila.SetValue(i, QVariant(fila.Value(i).toLongLong() + paso)); });
}

void RenumeraOrden(const RecordsetPtr& tabla, const QString& campo)
{
    if (!tabla) return;
    const int i = tabla->FieldIndex(campo);
    // The table's own cursor: the grid that shows it shows the new order.
    tabla->SetSort(campo + QStringLiteral(" ASC"));
    const int n = tabla->RecordCount();
    for (int p = 0; p < n; ++p) {
        tabla->SetAbsolutePosition(p);
        tabla->SetValue(i, QVariant(qint64(p) + 1));
    }
}

bool ExistePlaza(const QString& codigo, const RecordsetPtr& tabla)
{
    if (!tabla) return false;
    const RecordsetPtr clon = tabla->Clone();
    return Contiene(*clon, clon->FieldIndex(QStringLiteral("CodConvocatoria")), codigo);
}

qint64 AnadePlaza(const RecordsetPtr& tabla, const PlazaElegida& plaza, const QString& cajaOrden,
                  const RecordsetPtr& areas, const RecordsetPtr& zonas)
{
    const qint64 id = SiguienteNumero(tabla, QStringLiteral("Solicitud"), true);
    const qint64 orden = CalculaOrden(tabla, cajaOrden);
    const NombresCatalogo nombres(areas, zonas);
    Recordset& t = *tabla;
    t.AddNew();
    t.SetValue(QStringLiteral("IdSolicitud"), QVariant(id));
    t.SetValue(QStringLiteral("Orden"), QVariant(orden));
    t.SetValue(QStringLiteral("CodConvocatoria"), plaza.CodConvocatoria);
    t.SetValue(QStringLiteral("NomConvocatoria"), plaza.NomConvocatoria);
    t.SetValue(QStringLiteral("Consejeria"), plaza.Consejeria);
    t.SetValue(QStringLiteral("Localidad"), plaza.Localidad);
    t.SetValue(QStringLiteral("CodArea"), plaza.CodArea);
    t.SetValue(QStringLiteral("CodZona"), plaza.CodZona);
    t.SetValue(QStringLiteral("Demarcacion"), plaza.Demarcacion);
    nombres.CopiaArea(plaza.CodArea, t, t.FieldIndex(QStringLiteral("Area")));
    nombres.CopiaZona(plaza.CodZona, t, t.FieldIndex(QStringLiteral("Zona")));
    t.Update();
    t.SetSort(QStringLiteral("Orden ASC"));
    return id;
}

bool CambiaOrdenPlaza(const RecordsetPtr& tabla, const QString& criterioFila, qint64 anterior, qint64 nuevo)
{
    if (!tabla || tabla->RecordCount() == 0) return false;
    const RecordsetPtr fila = tabla->Clone();
    fila->MoveFirst();
    fila->Find(criterioFila);
    if (fila->Eof()) return false;
    ReordenaPlazas(tabla, kOrden, anterior, nuevo);
    fila->SetValue(kOrden, QVariant(nuevo));
    RenumeraOrden(tabla, kOrden);
    return true;
}

int InsertaTodas(const RecordsetPtr& origen, const RecordsetPtr& destino, const RecordsetPtr& areas,
                 const RecordsetPtr& zonas, bool conDemarcacion, const std::function<void(int, int)>& avance)
{
    if (!origen || !destino || origen->State() != Recordset::adStateOpen) return 0;
    const int total = origen->RecordCount();
    if (total == 0) return 0;
    qint64 orden = destino->RecordCount() + 1;
    qint64 id = SiguienteNumero(destino, QStringLiteral("Solicitud"), true);

    // The fields copied from the post, by their places in each table.
    QStringList campos = {QStringLiteral("CodConvocatoria"), QStringLiteral("NomConvocatoria"),
                          QStringLiteral("Consejeria"),      QStringLiteral("Localidad"),
                          QStringLiteral("CodArea"),         QStringLiteral("CodZona")};
    if (conDemarcacion) campos << QStringLiteral("Demarcacion");
    std::vector<std::pair<int, int>> copias; // (destino, origen)
    for (const QString& n : campos)
        copias.emplace_back(destino->FieldIndex(n), origen->FieldIndex(n));
    const int codigoOrigen = origen->FieldIndex(QStringLiteral("CodConvocatoria"));
    const int areaOrigen = origen->FieldIndex(QStringLiteral("CodArea"));
    const int zonaOrigen = origen->FieldIndex(QStringLiteral("CodZona"));
    const int idDestino = destino->FieldIndex(QStringLiteral("IdSolicitud"));
    const int ordenDestino = destino->FieldIndex(kOrden);
    const int areaDestino = destino->FieldIndex(QStringLiteral("Area"));
    const int zonaDestino = destino->FieldIndex(QStringLiteral("Zona"));
    const NombresCatalogo nombres(areas, zonas);

    // The codes in the list, compared as the table's filters compare texts (in any case); each
    // post added joins them, so a post the source repeats goes in once.
    PorCodigo<bool> elegidas;
    {
        const RecordsetPtr todas = destino->Clone();
        const int campo = todas->FieldIndex(QStringLiteral("CodConvocatoria"));
        const int n = todas->RecordCount();
        elegidas.Reserva(n + total);
        for (int p = 0; p < n; ++p)
            elegidas.Anade(todas->TextAt(p, campo), true);
    }
    int anadidas = 0;
    origen->MoveFirst();
    for (int hechas = 1; !origen->Eof(); origen->MoveNext(), ++hechas) {
        const QString codigo = origen->Text(codigoOrigen);
        if (elegidas.Busca(codigo)) continue;
        elegidas.Anade(codigo, true);
        destino->AddNew();
        destino->SetValue(idDestino, QVariant(id));
        destino->SetValue(ordenDestino, QVariant(orden));
        for (const auto& [d, o] : copias)
            destino->CopyValue(d, *origen, o);
        nombres.CopiaArea(origen->Text(areaOrigen), *destino, areaDestino);
        nombres.CopiaZona(origen->Text(zonaOrigen), *destino, zonaDestino);
        destino->Update();
        ++id;
        ++orden;
        ++anadidas;
        if (orden % 300 == 0 && avance) avance(hechas, total);
    }
    return anadidas;
}

} // namespace marbel
