/*
 * Fills the list tables of an application document. DocumentoSolicitud finds a list's table by its
 * bookmark and types rows in that table's letter, shrinking a text that would not fit two lines.
 * It also opens continuation tables on new pages, copying the old table's look. EscritorLista
 * drives it row by row: it uses the template's empty last row first, then adds one row per value
 * list. NuevaPagina moves it to a continuation table. Per table, measurements are cached, and
 * fitted sizes are kept for the life of the DocumentoSolicitud.
 */
#include "DocumentoSolicitud.h"

namespace marbel {

namespace {

// The letter of a table's last row: what its rows are typed in.
documento::Formato FormatoUltimaFila(const documento::Documento& doc, int numero, const documento::Formato& porDefecto)
{
    // Counts only the tables at the top level of the body, from 1. When the table is not found,
    // has no rows, or its first cell holds only tables, the default is returned.
    int n = 0;
    for (const documento::Bloque& b : doc.cuerpo) {
        if (!b.EsTabla() || ++n != numero) continue;
        const documento::Tabla& t = *b.tabla;
        if (t.filas.empty() || t.filas.back().celdas.empty()) break;
        for (const documento::Bloque& c : t.filas.back().celdas.front().bloques) {
            if (c.EsTabla()) continue;
            for (const documento::Tramo& tr : c.parrafo.tramos)
                if (tr.Longitud() > 0) return tr.formato;
            return c.parrafo.formatoMarca;
        }
        break;
    }
    return porDefecto;
}

} // namespace

// "8.0" gives W97. "8.5", "16.0", an empty text or an unreadable one give WXP.
VarianteWord VarianteDe(const QString& versionWord)
{
    bool ok = false;
    const double v = versionWord.trimmed().toDouble(&ok);
    return ok && v <= 8 ? VarianteWord::W97 : VarianteWord::WXP;
}

QString NombrePlantilla(VarianteWord variante)
{
    return variante == VarianteWord::W97 ? QStringLiteral("PlantillaW97.dot") : QStringLiteral("PlantillaWXP.dot");
}

const DatosListaDocumento& DatosLista(ListaSolicitud lista)
{
    // Indexed by the enum's value, so the rows must stay in the order Cursos, Documentos,
    // Vacantes, Resultas.
    static const DatosListaDocumento datos[] = {
        {QStringLiteral("TablaCursos"), QStringLiteral("-&C&-")},
        {QStringLiteral("TablaDocumentos"), QStringLiteral("-&D&-")},
        {QStringLiteral("TablaVacantes"), QStringLiteral("-&V&-")},
        {QStringLiteral("TablaResultas"), QStringLiteral("-&R&-")},
    };
    return datos[int(lista)];
}

int DocumentoSolicitud::Tabla(ListaSolicitud lista)
{
    if (!m_doc.SeleccionaMarcador(DatosLista(lista).marcadorTabla)) return 0;
    return m_doc.TablaSeleccion();
}

void DocumentoSolicitud::EscribeFila(int tabla, int fila, const QStringList& valores)
{
    // Letter, borders and widths are read once per table, for as many columns as that first row
    // has. A later row with more values gets width 0 for the extra columns, so they are not
    // resized.
    if (tabla != m_tablaMedida) {
        // The row's letter and its columns, the same for every row of the table.
        m_tablaMedida = tabla;
        m_formatoFila = FormatoUltimaFila(m_doc.Modelo(), tabla, m_doc.Modelo().predeterminado);
        m_bordesFila = m_doc.Bordes(tabla);
        m_anchos.clear();
        for (int c = 1; c <= valores.size(); ++c)
            m_anchos << m_doc.AnchoColumna(tabla, c);
    }
    for (int c = 0; c < valores.size(); ++c) {
        // A cell that cannot be selected is skipped, and the later values still go to their own
        // columns.
        if (!m_doc.SeleccionaCelda(tabla, fila, c + 1)) continue;
        m_doc.EscribeTexto(valores[c]);
        const double tamano = TamanoEnFila(valores[c], m_anchos.value(c));
        if (tamano > 0) {
            m_doc.SeleccionaCelda(tabla, fila, c + 1);
            m_doc.FijaTamano(tamano);
        }
    }
}

double DocumentoSolicitud::TamanoEnFila(const QString& texto, double ancho)
{
    const double nominal = m_formatoFila.tamano > 0 ? m_formatoFila.tamano : m_doc.Modelo().predeterminado.tamano;
    // Returning 0 means "keep the row's letter", so EscribeFila leaves the size alone.
    if (texto.isEmpty() || ancho <= 0 || nominal <= 0) return 0;
    // Lists repeat their names: each is measured once per column.
    const QString clave = QString::number(ancho) + QChar(1) + QString::number(nominal) + QChar(1) + texto;
    if (const auto t = m_tamanos.constFind(clave); t != m_tamanos.cend()) return *t;
    documento::Formato f = m_formatoFila;
    f.tamano = nominal;
    const double cabe = ImpresionDocumento::TamanoQueCabe(texto, f, m_doc.Modelo().predeterminado.fuente, ancho,
                                                          m_bordesFila, kLineasPorFila, kTamanoMinimo);
    // With a nominal 10 and a fit of 8, 8 is cached and returned. A fit of 10 or more stores 0.
    const double r = cabe < nominal ? cabe : 0;
    m_tamanos.insert(clave, r);
    return r;
}

int DocumentoSolicitud::AnadeContinuacion(int tabla, ListaSolicitud lista, const QStringList& cabeceras)
{
    // Everything about the old table is read before the cursor moves, because the new table is
    // built from these values.
    const int columnas = std::max<int>(1, int(cabeceras.size()));
    const int filas = m_doc.NumeroFilas(tabla);
    const documento::Formato letra = FormatoUltimaFila(m_doc.Modelo(), tabla, m_doc.Modelo().predeterminado);
    const double alto = m_doc.AltoFila(tabla, filas);
    const bool bordes = m_doc.Bordes(tabla);

    bool enMarca = false;
    if (m_variante == VarianteWord::W97) {
        // The marker's paragraph is split before it; the page break and the table go above it,
        // so that the marker stays below for the next page.
        if (m_doc.Busca(DatosLista(lista).marca)) {
            m_doc.Contrae();
            m_doc.EscribeTexto(QStringLiteral("\n"));
            m_doc.MueveArriba();
            enMarca = true;
        }
    }
    // The older variant also lands here when the marker is missing.
    if (!enMarca) {
        // Below the table: from its last row down, out of it.
        m_doc.SeleccionaCelda(tabla, filas, 1);
        m_doc.Contrae(true);
        m_doc.MueveAbajo();
    }
    m_doc.InsertaSaltoPagina();
    // Row 1 takes the heading and row 2 is left empty for the next data row, which is why the
    // height is set on row 2. On failure, 0 is returned and the caller keeps its table.
    const int nueva = m_doc.AnadeTabla(2, columnas);
    if (nueva <= 0) return 0;

    for (int c = 1; c <= columnas; ++c) {
        const double ancho = m_doc.AnchoColumna(tabla, c);
        if (ancho > 0) m_doc.FijaAnchoColumna(nueva, c, ancho);
    }
    m_doc.FijaBordes(nueva, bordes);
    if (alto > 0) m_doc.FijaAltoFila(nueva, 2, alto);
    m_doc.SeleccionaTabla(nueva);
    if (letra.tamano > 0) m_doc.FijaTamano(letra.tamano);
    if (!letra.fuente.isEmpty()) m_doc.FijaFuente(letra.fuente);
    // The whole table is made plain first, and then only the heading cells are made bold.
    m_doc.FijaNegrita(false);
    for (int c = 1; c <= columnas; ++c) {
        m_doc.SeleccionaCelda(nueva, 1, c);
        m_doc.FijaNegrita(true);
        m_doc.EscribeTexto(cabeceras.value(c - 1));
    }
    return nueva;
}

EscritorLista::EscritorLista(DocumentoSolicitud& doc, ListaSolicitud lista, QStringList cabecerasContinuacion)
    : m_doc(doc), m_lista(lista), m_cabeceras(std::move(cabecerasContinuacion))
{
    // 0 when the template lacks the list, and then Escribe and NuevaPagina do nothing.
    m_tabla = m_doc.Tabla(lista);
}

void EscritorLista::Escribe(const QStringList& valores)
{
    if (m_tabla <= 0) return;
    DocumentoWord& d = m_doc.Documento();
    // The first row fills the table's empty last row. Each later one appends a row and writes into
    // the new last row.
    if (!m_primeraFila) d.AnadeFila(m_tabla);
    m_primeraFila = false;
    m_doc.EscribeFila(m_tabla, d.NumeroFilas(m_tabla), valores);
}

void EscritorLista::NuevaPagina()
{
    if (m_tabla <= 0) return;
    const int nueva = m_doc.AnadeContinuacion(m_tabla, m_lista, m_cabeceras);
    // If no continuation table could be made, later rows go on in the current table.
    if (nueva <= 0) return;
    m_tabla = nueva;
    m_primeraFila = true;
}

} // namespace marbel
