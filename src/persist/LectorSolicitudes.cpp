/*
 * Reads scanned files page by page, decodes the PDF417 barcodes on each page and groups the
 * decoded sheets into applications, each with the problems found. LeeFichero opens a file through
 * LectorPaginas and hands each page image to LeePagina, which counts the symbols and passes each
 * decoded text to AgregaCodigo. Files, pages and barcodes that cannot be read go to
 * AgregaProblema. Each call that adds input clears m_agrupado, so Solicitudes and Problemas
 * regroup lazily through Agrupa the next time either is asked. Agrupa rebuilds its results from
 * m_hojas and m_problemasFicheros, so repeating it does not duplicate anything.
 */
#include "LectorSolicitudes.h"

#include <QHash>
#include <QMap>
#include <algorithm>

#include "CodigoBarrasEscaneado.h"
#include "LectorPaginas.h"

namespace marbel {
namespace {

using Tipo = HojaCodigoBarras::Tipo;

// The same date and time always give the same phrase, so it serves both as the printing's label
// and as the value compared in momentosDeClave.
QString Momento(const QString& fecha, const QString& hora)
{
    return QStringLiteral("impresa el %1 a las %2").arg(fecha, hora);
}

// "V001 (a.pdf, página 3)"
QString Situacion(const HojaLeida& h)
{
    return QStringLiteral("%1 (%2)").arg(h.hoja.Nombre(), h.origen.Texto());
}

// Joins with commas and " y " before the last: {a, b, c} gives "a, b y c". One part is returned as
// is, and an empty list gives "" through value(0).
QString Lista(const QStringList& partes)
{
    if (partes.size() <= 1) return partes.value(0);
    return partes.mid(0, partes.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" y ") +
           partes.last();
}

// The key of the first page's own data: DNI, the body's second character, the group, padded as
// the key is.
QString ClaveDeCampos(const QStringList& campos)
{
    // Field 4 is padded to 9 characters, the body's second character (field 19) to 5 with leading
    // zeros, and field 20 to 1. For body "A5" and an empty group this is the DNI padded, then
    // "00005", then " ". Padding never cuts, so a value longer than its width cannot match the
    // key.
    const QString cuerpo = campos.value(19);
    return campos.value(4).leftJustified(9, QLatin1Char(' ')) +
           (cuerpo.size() > 1 ? cuerpo.mid(1, 1) : QString()).rightJustified(5, QLatin1Char('0')) +
           campos.value(20).leftJustified(1, QLatin1Char(' '));
}

} // namespace

// Page 0 stands for the whole file, as used for problems of a file that could not be opened.
QString OrigenLectura::Texto() const
{
    return pagina > 0 ? QStringLiteral("%1, página %2").arg(fichero).arg(pagina) : fichero;
}

QString ProblemaLectura::Linea() const
{
    return origen.fichero.isEmpty() ? texto : origen.Texto() + QStringLiteral(": ") + texto;
}

// Reading a new file invalidates any grouping made so far.
void LectorSolicitudes::LeeFichero(const QString& ruta)
{
    m_agrupado = false;
    LectorPaginas paginas;
    QString error;
    // A file that cannot be opened is one problem at page 0, and its pages are not tried.
    if (!paginas.Abre(ruta, &error)) {
        AgregaProblema({ruta, 0}, error);
        return;
    }
    // Counts symbols found on this file's pages, read or not; `fallos` keeps a file with
    // unreadable pages out of the "no barcode" list, because its missing pages may have held one.
    int simbolos = 0;
    bool fallos = false;
    for (int i = 0; i < paginas.Paginas(); ++i) {
        const OrigenLectura origen{ruta, i + 1};
        const QImage imagen = paginas.Pagina(i, &error);
        if (imagen.isNull()) {
            AgregaProblema(origen, error);
            fallos = true;
            continue;
        }
        simbolos += LeePagina(origen, imagen);
    }
    // Pages without a barcode are normal (courses, documents, scanned one to a file); only a
    // batch without any barcode at all is worth a word, file by file.
    if (simbolos == 0 && !fallos) m_sinCodigos << ruta;
}

// Returns the symbols found on the page, decoded or not, so that LeeFichero can tell a file with
// no barcode at all. The same count is added to m_simbolos across every file, which Agrupa uses to
// decide whether files without barcodes are reported. However many symbols fail on a page, only
// one problem is recorded for it.
int LectorSolicitudes::LeePagina(const OrigenLectura& origen, const QImage& pagina)
{
    const LecturaPaginaPDF417 lectura = LeeCodigosPDF417Escaneados(pagina);
    m_simbolos += int(lectura.codigos.size()) + lectura.sinLeer;
    if (lectura.sinLeer > 0)
        AgregaProblema(origen, QStringLiteral("hay un código de barras que no se ha podido leer "
                                              "(¿está borroso, manchado o cortado?)"));
    for (const QByteArray& texto : lectura.codigos)
        AgregaCodigo(origen, texto);
    return int(lectura.codigos.size()) + lectura.sinLeer;
}

// InterpretaCodigoBarras may fill the sheet's key even when it reports an error; the message then
// names the sheet, and the sheet is kept for grouping.
void LectorSolicitudes::AgregaCodigo(const OrigenLectura& origen, const QByteArray& texto)
{
    m_agrupado = false;
    HojaLeida h{{}, origen, texto};
    QString error;
    if (!InterpretaCodigoBarras(texto, h.hoja, &error)) {
        AgregaProblema(origen,
                       h.hoja.clave.isEmpty() ? error : h.hoja.Nombre() + QStringLiteral(": ") + error);
        // A page that says whose it is still counts, so that it is not reported missing as well.
        if (h.hoja.clave.isEmpty()) return;
    }
    m_hojas << h;
}

void LectorSolicitudes::AgregaProblema(const OrigenLectura& origen, const QString& texto)
{
    m_agrupado = false;
    m_problemasFicheros << ProblemaLectura{origen, texto};
}

QList<SolicitudLeida> LectorSolicitudes::Solicitudes() const
{
    Agrupa();
    return m_solicitudes;
}

QList<ProblemaLectura> LectorSolicitudes::Problemas() const
{
    Agrupa();
    return m_problemas;
}

// Const, but it rebuilds the mutable results; it returns at once while m_agrupado holds.
void LectorSolicitudes::Agrupa() const
{
    if (m_agrupado) return;
    m_agrupado = true;
    m_solicitudes.clear();
    // Starting from the file problems each time keeps regrouping from adding the same application
    // problems twice.
    m_problemas = m_problemasFicheros;
    // Files without barcodes are reported only when no file of the batch had any symbol at all.
    if (m_simbolos == 0)
        for (const QString& f : m_sinCodigos)
            m_problemas << ProblemaLectura{{f, 0},
                                           QStringLiteral("no hay ningún código de barras en el fichero")};

    // One application is one key printed at one moment; a reprint is another.
    QStringList orden;
    QHash<QString, QList<const HojaLeida*>> grupos;
    QMap<QString, QStringList> momentosDeClave; // printings of each key, with a first page or not
    for (const HojaLeida& h : m_hojas) {
        // Key, date and hour together identify one printing; `orden` keeps the groups in the order
        // their first sheet was read.
        const QString k = h.hoja.clave + h.hoja.fecha + h.hoja.hora;
        if (!grupos.contains(k)) {
            orden << k;
            // Each printing of a key is recorded once, when its group first appears; a key printed
            // at two moments gets two entries.
            momentosDeClave[h.hoja.clave] << Momento(h.hoja.fecha, h.hoja.hora);
        }
        // Pointers into m_hojas, which does not change while Agrupa runs.
        grupos[k] << &h;
    }

    for (const QString& k : orden) {
        const QList<const HojaLeida*>& hojas = grupos[k];
        SolicitudLeida s;
        s.clave = hojas.first()->hoja.clave;
        s.fecha = hojas.first()->hoja.fecha;
        s.hora = hojas.first()->hoja.hora;
        const QString etiqueta =
            QStringLiteral("solicitud %1 (%2)").arg(s.clave.trimmed(), Momento(s.fecha, s.hora));
        // Each problem is kept twice: as a full line in the application and in the overall list.
        const auto problema = [&](const OrigenLectura& origen, const QString& texto) {
            const ProblemaLectura p{origen, etiqueta + QStringLiteral(": ") + texto};
            s.problemas << p.Linea();
            m_problemas << p;
        };

        // The pages of each kind by number, the first of each number kept; repeats reported.
        QMap<int, const HojaLeida*> porTipo[3];
        // Kinds index the array by their value; on a repeated number the first sheet read wins,
        // and the message says whether the repeat is identical or different.
        for (const HojaLeida* h : hojas) {
            QMap<int, const HojaLeida*>& mapa = porTipo[int(h->hoja.tipo)];
            const HojaLeida* antes = mapa.value(h->hoja.numero);
            if (!antes) {
                mapa.insert(h->hoja.numero, h);
            } else if (antes->texto == h->texto) {
                problema(h->origen, QStringLiteral("la hoja %1 está repetida (ya leída en %2)")
                                        .arg(h->hoja.Nombre(), antes->origen.Texto()));
            } else {
                problema(h->origen,
                         QStringLiteral("hay dos hojas %1 distintas (la otra, en %2); se toma aquella")
                             .arg(h->hoja.Nombre(), antes->origen.Texto()));
            }
        }

        // The first page.
        const QMap<int, const HojaLeida*>& primeras = porTipo[int(Tipo::Primera)];
        // Without a first page, the message lists every sheet read of this printing and, when the
        // same key was printed at another moment, names those other printings as a likely mix-up.
        if (primeras.isEmpty()) {
            QStringList leidas;
            for (const HojaLeida* h : hojas)
                leidas << Situacion(*h);
            QStringList otras = momentosDeClave.value(s.clave);
            // This printing's own moment is taken out, leaving only the others.
            otras.removeAll(Momento(s.fecha, s.hora));
            QString texto = QStringLiteral("falta la primera página (P001); %1 %2")
                                .arg(hojas.size() == 1 ? QStringLiteral("su única hoja leída es")
                                                       : QStringLiteral("sus hojas leídas son"),
                                     Lista(leidas));
            if (!otras.isEmpty())
                texto += QStringLiteral(": en el lote hay otra impresión de la misma solicitud (%1); "
                                        "¿se han mezclado dos impresiones?")
                             .arg(Lista(otras));
            else
                texto +=
                    QStringLiteral(": ¿falta esa página o %1 de otra solicitud?")
                        .arg(hojas.size() == 1 ? QStringLiteral("es una hoja") : QStringLiteral("son hojas"));
            problema(hojas.first()->origen, texto);
        } else {
            // A first page numbered other than 001 was reported when it was read.
            const HojaLeida* p = primeras.first();
            s.hojas << *p;
            // The check against the key and the copy of the fields happen only when the page has
            // exactly the expected number of fields.
            if (p->hoja.campos.size() == HojaCodigoBarras::kCampos) {
                if (ClaveDeCampos(p->hoja.campos) != s.clave)
                    problema(p->origen,
                             QStringLiteral("los datos de la primera página (DNI %1, cuerpo %2, grupo %3) "
                                            "no corresponden a su clave")
                                 .arg(p->hoja.campos[4], p->hoja.campos[19], p->hoja.campos[20]));
                // The fields are stored with the barcode's character substitutions undone.
                for (const QString& c : p->hoja.campos)
                    s.campos << DeshaceSustitucionesCodBarras(c);
            }
        }

        // Pages of posts: numbered from 001 with no gap, the orders following on. Without a first
        // page, only gaps between pages read are sure: a lone V002 may be a stray page.
        const bool completa = !primeras.isEmpty();
        for (const Tipo tipo : {Tipo::Vacantes, Tipo::Resultas}) {
            const QMap<int, const HojaLeida*>& mapa = porTipo[int(tipo)];
            QList<SolicitudLeida::Plaza>& plazas = tipo == Tipo::Vacantes ? s.vacantes : s.resultas;
            int esperada = 1;
            int siguienteOrden = 1;
            for (auto it = mapa.cbegin(); it != mapa.cend(); ++it) {
                const HojaLeida& h = *it.value();
                const int numero = it.key();
                // Whether this page's place is known: where the pages begin is, given the first.
                const bool sabida = completa || it != mapa.cbegin();
                bool seguida = sabida;
                if (numero > esperada && sabida) {
                    HojaCodigoBarras falta = h.hoja;
                    falta.numero = esperada;
                    QString texto = QStringLiteral("falta la hoja %1").arg(falta.Nombre());
                    // A gap of several pages becomes one range: esperada 2 and numero 5 give
                    // "faltan las hojas V002 a V004".
                    if (numero - esperada > 1) {
                        const QString primera = falta.Nombre();
                        falta.numero = numero - 1;
                        texto = QStringLiteral("faltan las hojas %1 a %2").arg(primera, falta.Nombre());
                    }
                    problema(h.origen, texto + QStringLiteral(" (antes de %1)").arg(h.hoja.Nombre()));
                    seguida = false;
                } else if (numero < esperada) {
                    // Only the number 0 gets here: pages are numbered from 001.
                    problema(h.origen,
                             QStringLiteral("la hoja %1 no puede existir: las páginas empiezan en 001")
                                 .arg(h.hoja.Nombre()));
                }
                esperada = numero + 1;
                s.hojas << h;
                // Orders run 1, 2, ... n across the pages; across a missing page they jump, and
                // that is said already. One line a page is enough.
                bool dicho = !seguida;
                for (const PlazaCodigoBarras& p : h.hoja.plazas) {
                    // Only the first break in the orders of a page is reported: after orders 1 to
                    // 10 on V001, a V002 starting at 12 reports "tras el orden 10 viene el 12".
                    if (!dicho && p.orden != siguienteOrden) {
                        problema(h.origen,
                                 siguienteOrden == 1
                                     ? QStringLiteral("la hoja %1 empieza en el orden %2, no en el 1")
                                           .arg(h.hoja.Nombre())
                                           .arg(p.orden)
                                     : QStringLiteral("en la hoja %1, tras el orden %2 viene el %3")
                                           .arg(h.hoja.Nombre())
                                           .arg(siguienteOrden - 1)
                                           .arg(p.orden));
                        dicho = true;
                    }
                    siguienteOrden = p.orden + 1;
                    // Each post keeps the name of the sheet it was read on.
                    plazas.append({p.orden, p.codigo, h.hoja.Nombre()});
                }
            }
        }
        m_solicitudes << s;
    }
}

} // namespace marbel
