#include "LectorSolicitudes.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "CodigoBarrasEscaneado.h"
#include "LectorPaginas.h"

namespace marbel {
namespace {

using Tipo = HojaCodigoBarras::Tipo;

QString Momento(const QString& fecha, const QString& hora)
{
    return QStringLiteral("impresa el %1 a las %2").arg(fecha, hora);
}

// "V001 (a.pdf, página 3)"
QString Situacion(const HojaLeida& h)
{
    return QStringLiteral("%1 (%2)").arg(h.hoja.Nombre(), h.origen.Texto());
}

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
    const QString cuerpo = campos.value(19);
    return campos.value(4).leftJustified(9, QLatin1Char(' ')) +
           (cuerpo.size() > 1 ? cuerpo.mid(1, 1) : QString()).rightJustified(5, QLatin1Char('0')) +
           campos.value(20).leftJustified(1, QLatin1Char(' '));
}

} // namespace

QString OrigenLectura::Texto() const
{
    return pagina > 0 ? QStringLiteral("%1, página %2").arg(fichero).arg(pagina) : fichero;
}

QString ProblemaLectura::Linea() const
{
    return origen.fichero.isEmpty() ? texto : origen.Texto() + QStringLiteral(": ") + texto;
}

void LectorSolicitudes::LeeFichero(const QString& ruta)
{
    LeeFicheros({ruta});
}

int LectorSolicitudes::LeePagina(const OrigenLectura& origen, const QImage& pagina)
{
    return AgregaLectura(origen, LeeCodigosPDF417Escaneados(pagina));
}

int LectorSolicitudes::AgregaLectura(const OrigenLectura& origen, const LecturaPaginaPDF417& lectura)
{
    m_simbolos += int(lectura.codigos.size()) + lectura.sinLeer;
    if (lectura.sinLeer > 0)
        AgregaProblema(origen, QStringLiteral("hay un código de barras que no se ha podido leer "
                                              "(¿está borroso, manchado o cortado?)"));
    for (const QByteArray& texto : lectura.codigos)
        AgregaCodigo(origen, texto);
    return int(lectura.codigos.size()) + lectura.sinLeer;
}

void LectorSolicitudes::LeeFicheros(const QStringList& rutas, int hilos,
                                    const std::function<void(const ProgresoLectura&)>& aviso)
{
    m_agrupado = false;
    // The files are opened first, to know how many pages there are, and again as their pages are
    // read, so that memory holds the bytes of the files being read and not of the whole batch.
    struct Fichero
    {
        QString ruta;
        QString error; // why it does not open
        int paginas = 0;
        int primerTrabajo = 0;
    };
    std::vector<Fichero> ficheros;
    struct Trabajo
    {
        int fichero;
        int pagina;
    };
    std::vector<Trabajo> trabajos;
    for (const QString& ruta : rutas) {
        LectorPaginas paginas;
        QString error;
        const bool abre = paginas.Abre(ruta, &error);
        ficheros.push_back({ruta, abre ? QString() : error, paginas.Paginas(), int(trabajos.size())});
        for (int i = 0; i < paginas.Paginas(); ++i)
            trabajos.push_back({int(ficheros.size() - 1), i});
    }

    struct Resultado
    {
        bool listo = false;
        QString error;
        LecturaPaginaPDF417 lectura;
    };
    std::vector<Resultado> resultados(trabajos.size());
    std::mutex mutex;
    std::condition_variable hecho;
    size_t siguiente = 0;
    // A file's bytes are read once and shared by the threads reading its pages (a batch of
    // 2,000 scanned pages in one PDF may be a gigabyte); dropped once every page of it is taken.
    std::map<int, QByteArray> bytes;
    std::map<int, QString> errores; // of a file that no longer opens
    std::set<int> leyendo;          // files one thread is reading, which the others wait for
    std::condition_variable leido;
    const auto trabaja = [&] {
        int abierto = -1;
        LectorPaginas lector;
        QString errorApertura;
        for (;;) {
            size_t i;
            QByteArray datos;
            bool leer = false;
            {
                std::unique_lock<std::mutex> cierre(mutex);
                if (siguiente >= trabajos.size()) return;
                i = siguiente++;
                const int f = trabajos[i].fichero;
                bytes.erase(bytes.begin(), bytes.lower_bound(f));
                if (f != abierto) {
                    leido.wait(cierre, [&] { return !leyendo.count(f); });
                    const auto it = bytes.find(f);
                    if (it != bytes.end())
                        datos = it->second;
                    else if (!errores.count(f))
                        leer = leyendo.insert(f).second;
                }
            }
            const Trabajo& t = trabajos[i];
            Resultado r;
            if (t.fichero != abierto) {
                abierto = t.fichero;
                errorApertura.clear();
                if (leer) {
                    // Changed since it was opened first, it says so on each page.
                    lector.Abre(ficheros[size_t(t.fichero)].ruta, &errorApertura);
                    {
                        const std::lock_guard<std::mutex> cierre(mutex);
                        if (errorApertura.isEmpty())
                            bytes[t.fichero] = lector.Datos();
                        else
                            errores[t.fichero] = errorApertura;
                        leyendo.erase(t.fichero);
                    }
                    leido.notify_all();
                } else if (!datos.isNull()) {
                    lector.AbreDatos(datos, &errorApertura);
                } else {
                    const std::lock_guard<std::mutex> cierre(mutex);
                    errorApertura = errores[t.fichero];
                }
            }
            if (!errorApertura.isEmpty()) {
                r.error = errorApertura;
            } else {
                const QImage imagen = lector.Pagina(t.pagina, &r.error);
                if (!imagen.isNull()) r.lectura = LeeCodigosPDF417Escaneados(imagen);
            }
            {
                const std::lock_guard<std::mutex> cierre(mutex);
                r.listo = true;
                resultados[i] = std::move(r);
            }
            hecho.notify_all();
        }
    };
    if (hilos <= 0) hilos = QThread::idealThreadCount();
    hilos = std::clamp(hilos, 1, std::max(1, int(trabajos.size())));
    std::vector<std::thread> trabajadores;
    for (int h = 0; h < hilos; ++h)
        trabajadores.emplace_back(trabaja);

    ProgresoLectura progreso;
    progreso.paginas = int(trabajos.size());
    QSet<QString> vistas;
    // Taken in order, as each page is ready; the problems of a file that does not open in its place.
    for (const Fichero& f : ficheros) {
        if (!f.error.isEmpty()) {
            AgregaProblema({f.ruta, 0}, f.error);
            continue;
        }
        int simbolos = 0;
        bool fallos = false;
        for (int pagina = 0; pagina < f.paginas; ++pagina) {
            const size_t i = size_t(f.primerTrabajo + pagina);
            Resultado r;
            {
                std::unique_lock<std::mutex> cierre(mutex);
                hecho.wait(cierre, [&] { return resultados[i].listo; });
                r = std::move(resultados[i]);
            }
            const OrigenLectura origen{f.ruta, pagina + 1};
            const qsizetype antes = m_hojas.size();
            if (!r.error.isEmpty()) {
                AgregaProblema(origen, r.error);
                fallos = true;
            } else {
                simbolos += AgregaLectura(origen, r.lectura);
            }
            for (qsizetype k = antes; k < m_hojas.size(); ++k)
                vistas.insert(m_hojas[k].hoja.clave + m_hojas[k].hoja.fecha + m_hojas[k].hoja.hora);
            progreso.paginasLeidas = int(i + 1);
            progreso.solicitudes = int(vistas.size());
            if (aviso) aviso(progreso);
        }
        // Pages without a barcode are normal (courses, documents, scanned one to a file); only a
        // batch without any barcode at all is worth a word, file by file.
        if (simbolos == 0 && !fallos) m_sinCodigos << f.ruta;
    }
    for (std::thread& t : trabajadores)
        t.join();
}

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

QList<ProblemaLectura> LectorSolicitudes::ProblemasLectura() const
{
    Agrupa();
    return m_problemas.mid(0, m_problemasFicheros.size() + (m_simbolos == 0 ? m_sinCodigos.size() : 0));
}

void LectorSolicitudes::Agrupa() const
{
    if (m_agrupado) return;
    m_agrupado = true;
    m_solicitudes.clear();
    m_problemas = m_problemasFicheros;
    if (m_simbolos == 0)
        for (const QString& f : m_sinCodigos)
            m_problemas << ProblemaLectura{{f, 0},
                                           QStringLiteral("no hay ningún código de barras en el fichero")};

    // One application is one key printed at one moment; a reprint is another.
    QStringList orden;
    QHash<QString, QList<const HojaLeida*>> grupos;
    QMap<QString, QStringList> momentosDeClave; // printings of each key, with a first page or not
    for (const HojaLeida& h : m_hojas) {
        const QString k = h.hoja.clave + h.hoja.fecha + h.hoja.hora;
        if (!grupos.contains(k)) {
            orden << k;
            momentosDeClave[h.hoja.clave] << Momento(h.hoja.fecha, h.hoja.hora);
        }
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
        const auto problema = [&](const OrigenLectura& origen, const QString& texto) {
            const ProblemaLectura p{origen, etiqueta + QStringLiteral(": ") + texto};
            s.problemas << p.Linea();
            m_problemas << p;
        };

        // The pages of each kind by number, the first of each number kept; repeats reported.
        QMap<int, const HojaLeida*> porTipo[3];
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
        if (primeras.isEmpty()) {
            QStringList leidas;
            for (const HojaLeida* h : hojas)
                leidas << Situacion(*h);
            QStringList otras = momentosDeClave.value(s.clave);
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
            if (p->hoja.campos.size() == HojaCodigoBarras::kCampos) {
                if (ClaveDeCampos(p->hoja.campos) != s.clave)
                    problema(p->origen,
                             QStringLiteral("los datos de la primera página (DNI %1, cuerpo %2, grupo %3) "
                                            "no corresponden a su clave")
                                 .arg(p->hoja.campos[4], p->hoja.campos[19], p->hoja.campos[20]));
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
                    plazas.append({p.orden, p.codigo, h.hoja.Nombre()});
                }
            }
        }
        m_solicitudes << s;
    }
}

} // namespace marbel
