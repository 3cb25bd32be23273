#include "ImpresionSolicitud.h"

#include <QDir>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <algorithm>

#include "CodigoBarrasPDF417.h"
#include "CodigoBarrasSolicitud.h"
#include "ImpresionDocumento.h"
#include "ComprobacionesEntrada.h"
#include "ConfiguracionSolicitud.h"
#include "Reloj.h"
#include "TablasCatalogo.h"
#include "ValoresConfiguracion.h"

namespace marbel {

namespace {

int Filas(const RecordsetPtr& t)
{
    return t && t->State() == Recordset::adStateOpen ? t->RecordCount() : 0;
}

// Reads a list's rows by position, leaving its cursor where the form's grid has it.
class LectorFilas
{
public:
    explicit LectorFilas(const RecordsetPtr& t) : m_t(t) {}
    QString Texto(int fila, const char* campo) const
    {
        const int i = m_t->FieldIndex(QString::fromLatin1(campo));
        return i >= 0 ? m_t->TextAt(fila, i) : QString();
    }
    qint64 Numero(int fila, const char* campo) const
    {
        const int i = m_t->FieldIndex(QString::fromLatin1(campo));
        return i >= 0 ? m_t->ValueAt(fila, i).toLongLong() : 0;
    }

private:
    const RecordsetPtr& m_t;
};

// The barcode picture as the printed page takes it: at half its resolution (300 dpi: the symbol's
// modules are an even number of its pixels wide, so they stay whole and equal), with black first
// in its two colours. The PDF writer stores every pixel of a picture in 24 bits: compressing the
// pictures of many pages of posts at 600 dpi took most of the time of printing them.
QImage ImagenParaPdf(const QImage& simbolo)
{
    QImage mono =
        simbolo
            .scaled(simbolo.width() / 2, simbolo.height() / 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    if (mono.isNull() || mono.colorCount() != 2) return mono;
    const QRgb negro = qRgb(0, 0, 0), blanco = qRgb(255, 255, 255);
    if (mono.color(0) == negro && mono.color(1) == blanco) return mono;
    // Index 0 is white: the bits flip with the colours, the pixels stay as they are.
    mono.invertPixels();
    mono.setColorTable({negro, blanco});
    return mono;
}

// The barcodes of the printed copy: each picture is made in memory from its text
// (GeneraImagenCodBarras: substituted, the height × 1.3) and, unless the copy is a draft, placed
// in the document by table. `donde` names the page for a failure.
class CodigosImpresion
{
public:
    CodigosImpresion(DocumentoWord& doc, const ParametrosGuardado& p) : m_doc(doc), m_p(p) {}

    // The picture at the end of a cell's text.
    bool PonEnCelda(int tabla, int fila, int columna, QString texto, int16_t alto, const QString& donde,
                    QString& error)
    {
        QImage imagen;
        QSizeF tamano;
        if (!Haz(std::move(texto), alto, donde, imagen, tamano, error)) return false;
        return imagen.isNull() || m_doc.InsertaImagenEnCelda(tabla, fila, columna, imagen, tamano) ||
               Falla(donde, NoSePone(), error);
    }

    // The picture in a paragraph of its own, right below the table (before what follows it: the
    // continuation's page break, or the list's marker), centred.
    bool PonDebajo(int tabla, QString texto, const QString& donde, QString& error)
    {
        QImage imagen;
        QSizeF tamano;
        if (!Haz(std::move(texto), ImpresionSolicitud::kAltoPaginaPlazas, donde, imagen, tamano, error))
            return false;
        return imagen.isNull() ||
               m_doc.InsertaImagenTrasTabla(tabla, imagen, tamano, documento::Alineacion::Centro) ||
               Falla(donde, NoSePone(), error);
    }

    // The last picture that could not be made had too much text for a symbol.
    bool NoCabe() const { return m_noCabe; }

private:
    // Makes the picture and, unless the copy is a draft, gives it as the page takes it, with its
    // size on the page; a draft's stays null. For a draft a picture that cannot be made does not
    // matter: none would be placed.
    bool Haz(QString texto, int16_t alto, const QString& donde, QImage& imagen, QSizeF& tamano,
             QString& error)
    {
        int16_t ancho = ImpresionSolicitud::kAnchoCodigo;
        QString fallo;
        const QImage simbolo = GeneraImagenCodBarras(texto, ancho, alto, &fallo);
        if (simbolo.isNull()) {
            // The text, substituted, may not fit in a symbol, or the symbol in its rectangle.
            m_noCabe = !CodigoBarrasPDF417(texto).EsValido();
            return m_p.borrador || Falla(donde, fallo, error);
        }
        if (m_p.borrador) return true;
        imagen = ImagenParaPdf(simbolo);
        // Twips to points: 20 a point.
        tamano = QSizeF(ancho / 20.0, alto / 20.0);
        return !imagen.isNull() || Falla(donde, NoSePone(), error);
    }

    static QString NoSePone() { return QStringLiteral("no se ha podido poner su imagen en el documento"); }

    static bool Falla(const QString& donde, const QString& fallo, QString& error)
    {
        error = QStringLiteral("No se ha podido hacer el código de barras de %1: %2").arg(donde, fallo);
        return false;
    }

    DocumentoWord& m_doc;
    const ParametrosGuardado& m_p;
    bool m_noCabe = false;
};

// The size of the letter of a table's first row (its heading), 0 when it has none of its own.
double TamanoCabecera(const documento::Documento& modelo, int numero)
{
    int n = 0;
    for (const documento::Bloque& b : modelo.cuerpo) {
        if (!b.EsTabla() || ++n != numero) continue;
        const documento::Tabla& t = *b.tabla;
        if (t.filas.empty()) return 0;
        for (const documento::Celda& c : t.filas.front().celdas)
            for (const documento::Bloque& cb : c.bloques) {
                if (cb.EsTabla()) continue;
                for (const documento::Tramo& tr : cb.parrafo.tramos)
                    if (tr.Longitud() > 0 && tr.formato.tamano > 0) return tr.formato.tamano;
            }
        return 0;
    }
    return 0;
}

// Goes on in a continuation table on the next page, its heading in the letter of the template's
// heading (the rows' letter is larger: "preferencia" would break inside the word).
void ContinuaEnNuevaPagina(EscritorLista& escritor, DocumentoWord& doc, double tamanoCabecera)
{
    escritor.NuevaPagina();
    if (tamanoCabecera <= 0) return;
    const int t = escritor.TablaActual();
    doc.SeleccionaCelda(t, 1, 1);
    doc.MueveDerecha(DocumentoWord::Unidad::Celda, doc.NumeroCeldas(t, 1) - 1, true);
    doc.FijaTamano(tamanoCabecera);
}

// Documents, 35 rows a page: the row's number in the list, then its texts.
void EscribeDocumentos(DocumentoSolicitud& documento, const RecordsetPtr& docs, ProgresoGeneral& progreso,
                       std::vector<ImpresionSolicitud::HojaLista>& hojas)
{
    const int total = Filas(docs);
    if (total == 0) return;
    EscritorLista tabla(documento, ListaSolicitud::Documentos,
                        {QStringLiteral("Nº Documento"), QStringLiteral("Documento"),
                         QStringLiteral("Horas / Créditos"), QStringLiteral("Fecha"),
                         QStringLiteral("Centro")});
    const LectorFilas l(docs);
    DocumentoWord& doc = documento.Documento();
    const double cabecera = TamanoCabecera(doc.Modelo(), tabla.TablaActual());
    for (int i = 0; i < total; ++i) {
        progreso.Avanza();
        if (!tabla.Disponible()) continue;
        tabla.Escribe({QString::number(i + 1), l.Texto(i, "Documento"), l.Texto(i, "Horas"),
                       l.Texto(i, "Fecha"), l.Texto(i, "Centro")});
        const bool finHoja = (i + 1) % ImpresionSolicitud::kFilasPorPaginaCursos == 0 || i + 1 == total;
        if (finHoja)
            hojas.push_back({ListaSolicitud::Documentos, i / ImpresionSolicitud::kFilasPorPaginaCursos + 1,
                             tabla.TablaActual(), false});
        if (finHoja && i + 1 < total) ContinuaEnNuevaPagina(tabla, doc, cabecera);
    }
}

QStringList CabecerasVacantes(VarianteWord v)
{
    const QString orden = QStringLiteral("Orden\vpreferencia");
    const QString codigo = QStringLiteral("Código\v(5 Dígitos)\vConvocatoria");
    if (v == VarianteWord::W97)
        return {orden,
                codigo,
                QStringLiteral("Denominación"),
                QStringLiteral("Institución Sanitaria"),
                QStringLiteral("Localidad o Z.B.S.(Provincia)"),
                QStringLiteral("Área")};
    return {orden,
            codigo,
            QStringLiteral("DENOMINACIÓN"),
            QStringLiteral("CONSEJERÍA"),
            QStringLiteral("Localidad y Provincia"),
            QStringLiteral("Área"),
            QStringLiteral("Demarcación")};
}

// The first heading row of a Resultas continuation; the second (the post's columns under
// "PUESTO DE TRABAJO") is made by CompletaCabeceraResultas.
QStringList CabecerasResultas(VarianteWord v)
{
    QStringList c{QStringLiteral("Orden\vpreferencia"),
                  QStringLiteral("Código\v(5 Dígitos)"),
                  QStringLiteral("PUESTO DE TRABAJO"),
                  QString(),
                  QString(),
                  QString()};
    if (v == VarianteWord::WXP) c << QString();
    return c;
}

QStringList SubcabecerasResultas(VarianteWord v)
{
    QStringList c{QStringLiteral("Denominación"), QStringLiteral("Institución Sanitaria"),
                  QStringLiteral("Z.B.S."), QStringLiteral("Área")};
    if (v == VarianteWord::WXP) c << QStringLiteral("Demarcación");
    return c;
}

// A Resultas continuation has two heading rows, as the template's table: order and code span both,
// "PUESTO DE TRABAJO" spans the post's columns over their own headings. The continuation comes
// with one heading row and the empty row for the first post.
void CompletaCabeceraResultas(DocumentoWord& doc, int tabla, VarianteWord v, double tamanoCabecera)
{
    const QStringList sub = SubcabecerasResultas(v);
    // The row for the first post, like the empty one, which becomes the second heading row.
    doc.AnadeFila(tabla);
    for (int c = 0; c < sub.size(); ++c) {
        doc.SeleccionaCelda(tabla, 2, c + 3);
        doc.FijaNegrita(true);
        if (tamanoCabecera > 0) doc.FijaTamano(tamanoCabecera);
        doc.EscribeTexto(sub[c]);
    }
    doc.SeleccionaCelda(tabla, 1, 3);
    doc.MueveDerecha(DocumentoWord::Unidad::Celda, int(sub.size()) - 1, true);
    doc.CombinaCeldas();
    doc.SeleccionaCelda(tabla, 1, 3);
    doc.FijaAlineacion(documento::Alineacion::Centro);
    for (int c : {2, 1}) {
        doc.SeleccionaCelda(tabla, 1, c);
        doc.MueveAbajo(1, true);
        doc.CombinaCeldas();
    }
}

// A list of chosen posts, page by page, each page's table followed by its barcode. A page ends
// after the row whose order is a multiple of the rows a page, or, when more than 31 rows would be
// left for the last page, after the 31st of them (TerminaPaginaPlazas); and after the last row.
bool EscribePlazas(DocumentoSolicitud& documento, ListaSolicitud lista, const RecordsetPtr& plazas,
                   const ParametrosGuardado& p, const QString& clave, ProgresoGeneral& progreso,
                   std::vector<ImpresionSolicitud::HojaLista>& hojas, QString& error)
{
    const int total = Filas(plazas);
    if (total == 0) return true;
    const bool vacantes = lista == ListaSolicitud::Vacantes;
    const VarianteWord v = documento.Variante();
    EscritorLista tabla(documento, lista, vacantes ? CabecerasVacantes(v) : CabecerasResultas(v));
    if (!tabla.Disponible()) {
        // The template leaves the page out: its posts have no table to go in.
        progreso.Avanza(total);
        return true;
    }
    DocumentoWord& doc = documento.Documento();
    const double cabecera = TamanoCabecera(doc.Modelo(), tabla.TablaActual());
    CodigosImpresion codigos(doc, p);
    // By the rule conf.xml was read with: a value outside it is not printed as some other layout.
    const std::optional<int> porPagina = LeePlazasPorPagina(p.numPlazasPorPag);
    if (!porPagina) {
        error = QStringLiteral("No se puede imprimir la solicitud: en conf.xml, %1.")
                    .arg(MotivoPlazasPorPagina(p.numPlazasPorPag));
        return false;
    }
    const LectorFilas l(plazas);
    // Demarcation: only the newer variant's Vacantes.
    const bool conDemarcacion = vacantes && v == VarianteWord::WXP;
    int pagina = 1;
    QString datos;
    for (int i = 0; i < total; ++i) {
        progreso.Avanza();
        const qint64 orden = l.Numero(i, "Orden");
        const QString codigo = l.Texto(i, "CodConvocatoria");
        QStringList fila{l.Texto(i, "Orden"),           codigo,
                         l.Texto(i, "NomConvocatoria"), l.Texto(i, "Consejeria"),
                         l.Texto(i, "Localidad"),       l.Texto(i, "Area")};
        if (conDemarcacion) fila << l.Texto(i, "Demarcacion");
        tabla.Escribe(fila);
        datos += DatosPaginaPlaza(orden, codigo);

        const bool ultima = i + 1 == total;
        if (!ultima && !TerminaPaginaPlazas(orden, total, *porPagina)) continue;
        const QString numero = QString::number(pagina).rightJustified(3, QLatin1Char('0'));
        const QString texto = vacantes
                                  ? QStringLiteral("W") + clave + QStringLiteral("V") + numero + datos + 'F'
                                  : clave + QStringLiteral("R") + numero + datos + 'F';
        const int acabada = tabla.TablaActual();
        hojas.push_back({lista, pagina, acabada, !p.borrador});
        if (!ultima) {
            ContinuaEnNuevaPagina(tabla, doc, cabecera);
            if (!vacantes) CompletaCabeceraResultas(doc, tabla.TablaActual(), v, cabecera);
        }
        const QString donde =
            QStringLiteral("la hoja %1 de %2").arg(pagina).arg(vacantes ? "Vacantes" : "Resultas");
        if (!codigos.PonDebajo(acabada, texto, donde, error)) return false;
        datos.clear();
        ++pagina;
    }
    return true;
}

} // namespace

ImpresionSolicitud::ImpresionSolicitud() = default;
ImpresionSolicitud::~ImpresionSolicitud() = default;

bool ImpresionSolicitud::ComponePaginas(DocumentoSolicitud& documento, const RegistroSolicitud& registro,
                                        const ParametrosGuardado& parametros, const QDateTime& momento,
                                        ProgresoGeneral& progreso, QString& error, std::vector<HojaLista>* hojas)
{
    std::vector<HojaLista> propias;
    std::vector<HojaLista>& listas = hojas ? *hojas : propias;
    listas.clear();
    // The courses went in with the save: 35 to a table, from the template's on.
    if (const int cursos = Filas(registro.rsSolCursos); cursos > 0)
        if (const int primera = documento.Tabla(ListaSolicitud::Cursos); primera > 0)
            for (int h = 0; h * kFilasPorPaginaCursos < cursos; ++h)
                listas.push_back({ListaSolicitud::Cursos, h + 1, primera + h, false});
    DocumentoWord& doc = documento.Documento();
    const QString clave = ClaveSolicitud(registro) + momento.toString(QStringLiteral("dd/MM/yyyy")) +
                          momento.toString(QStringLiteral("HH:mm:ss"));

    // The barcode holds ISO-8859-1 only: a character it cannot carry (from a file saved before
    // the form kept its fields to what prints) would be read by the office as another.
    if (!parametros.borrador)
        if (const QChar c = CaracterNoImprimible(parametros.cadenaCodBarras); !c.isNull()) {
            const QString campo = parametros.cadenaCodBarras.split(u'|').filter(QString(c)).value(0);
            error = QStringLiteral("El dato «%1» tiene el carácter «%2» (U+%3), que el código de barras no puede "
                                   "llevar: corríjalo en el formulario y vuelva a imprimir.")
                        .arg(campo, QString(c))
                        .arg(c.unicode(), 4, 16, QLatin1Char('0'));
            return false;
        }

    // The first page's barcode: a line break in place of what the first cell of the second table
    // held (only a placeholder), then the picture, centred.
    CodigosImpresion codigos(doc, parametros);
    const bool hayCelda = doc.FijaTextoCelda(2, 1, 1, QStringLiteral("\v"));
    if (!hayCelda && !parametros.borrador) {
        error =
            QStringLiteral("La plantilla no tiene la tabla donde va el código de barras de la primera hoja.");
        return false;
    }
    if (!codigos.PonEnCelda(2, 1, 1,
                            QStringLiteral("U") + clave + QStringLiteral("P001") + parametros.cadenaCodBarras,
                            kAltoPrimeraPagina, QStringLiteral("la primera hoja"), error)) {
        // The record holds the personal data as typed: only very long texts make it too long.
        if (codigos.NoCabe())
            error += QStringLiteral("\nAcorte los textos más largos de los datos personales.");
        return false;
    }
    if (hayCelda) doc.FijaAlineacionCelda(2, 1, 1, documento::Alineacion::Centro);

    EscribeDocumentos(documento, registro.rsSolDocumentos, progreso, listas);
    if (!EscribePlazas(documento, ListaSolicitud::Vacantes, registro.rsSolVacantes, parametros, clave,
                       progreso, listas, error) ||
        !EscribePlazas(documento, ListaSolicitud::Resultas, registro.rsSolResultas, parametros, clave,
                       progreso, listas, error))
        return false;

    // Where continuations would start: nothing of it is printed.
    for (ListaSolicitud l : {ListaSolicitud::Resultas, ListaSolicitud::Vacantes, ListaSolicitud::Cursos,
                             ListaSolicitud::Documentos})
        doc.ReemplazaTodo(DatosLista(l).marca, QString());
    return true;
}

QString ImpresionSolicitud::HojaPartida(const ImpresionDocumento& impresion, const std::vector<HojaLista>& hojas)
{
    const std::vector<ImpresionDocumento::HojasTabla> colocadas = impresion.HojasTablas();
    for (const HojaLista& h : hojas) {
        const auto t = std::find_if(colocadas.begin(), colocadas.end(),
                                    [&](const ImpresionDocumento::HojasTabla& c) { return c.tabla == h.tabla; });
        const bool entera = t != colocadas.end() && t->primeraFila == t->ultimaFila &&
                            (!h.conCodigo || t->imagen == t->ultimaFila);
        if (entera) continue;
        static const char* const nombres[] = {"Cursos", "Documentos", "Vacantes", "Resultas"};
        return QStringLiteral("La hoja %1 de %2 no cabe en una hoja de papel: sus filas%3 quedarían en hojas "
                              "distintas.")
            .arg(h.pagina)
            .arg(QLatin1String(nombres[int(h.lista)]))
            .arg(h.conCodigo ? QStringLiteral(" y su código de barras") : QString());
    }
    return {};
}

namespace {

// Whether pages of `porHoja` posts, every row two lines tall, fit their sheets with their
// barcodes in a document made from `plantilla`: two pages of Vacantes and two of Resultas, so that
// a list's first sheet (under the page's title) and a continuation are both tried.
bool CabenPlazasPorHoja(PlantillaGuardada& plantilla, VarianteWord variante, int porHoja)
{
    DocumentoWord doc;
    if (!doc.AbrePlantilla(plantilla.ruta, plantilla)) return false;
    DocumentoSolicitud documento(doc, variante);
    RegistroSolicitud registro;
    CreaRsSolicitud(registro.rsSolVacantes);
    CreaRsSolicitud(registro.rsSolResultas);
    // The tallest row: each cell two lines of the row's letter (a longer text is typed smaller).
    const QString alta = QStringLiteral("M\vM");
    for (const RecordsetPtr& t : {registro.rsSolVacantes, registro.rsSolResultas})
        for (int i = 1; i <= 2 * porHoja; ++i) {
            t->AddNew();
            t->SetValue("IdSolicitud", qlonglong(i));
            t->SetValue("Orden", qlonglong(i));
            t->SetValue("CodConvocatoria", QStringLiteral("99999"));
            for (const char* campo : {"NomConvocatoria", "Consejeria", "Localidad", "Area", "Demarcacion"})
                t->SetValue(QString::fromLatin1(campo), alta);
            t->Update();
        }
    ParametrosGuardado p;
    p.numPlazasPorPag = QString::number(porHoja);
    ProgresoGeneralMudo progreso;
    std::vector<ImpresionSolicitud::HojaLista> hojas;
    QString error;
    // The key and time of a barcode have a fixed length: any will do.
    const QString clave = QStringLiteral("99999999R00005A31/12/209923:59:59");
    for (ListaSolicitud l : {ListaSolicitud::Vacantes, ListaSolicitud::Resultas})
        if (!EscribePlazas(documento, l, l == ListaSolicitud::Vacantes ? registro.rsSolVacantes : registro.rsSolResultas,
                           p, clave, progreso, hojas, error))
            return false;
    if (hojas.empty()) return true;
    const ImpresionDocumento impresion(doc.Modelo());
    return ImpresionSolicitud::HojaPartida(impresion, hojas).isEmpty();
}

} // namespace

int ImpresionSolicitud::PlazasPorHojaMaximas(const QString& plantilla, VarianteWord variante, QString* error,
                                             int porHoja)
{
    QFile f(plantilla);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("No se puede leer la plantilla %1: %2").arg(plantilla, f.errorString());
        return -1;
    }
    // Templates do not change while the program runs: each is measured once, and what was tried
    // on it is kept.
    struct Medida
    {
        int cabe = 0;                          // fits
        int noCabe = kMaxPlazasPorHoja + 1;    // does not
    };
    static QHash<QByteArray, Medida> medidas;
    const QByteArray clave =
        QCryptographicHash::hash(f.read(64 << 20), QCryptographicHash::Sha256) + char('0' + int(variante));
    auto m = medidas.find(clave);
    // Read once, and every probe below made from it.
    PlantillaGuardada guardada;
    guardada.ruta = plantilla;
    if (m == medidas.end()) {
        DocumentoWord prueba;
        if (!prueba.AbrePlantilla(plantilla, guardada, error)) return -1;
        DocumentoSolicitud documento(prueba, variante);
        Medida nueva;
        if (documento.Tabla(ListaSolicitud::Vacantes) <= 0 && documento.Tabla(ListaSolicitud::Resultas) <= 0)
            nueva.noCabe = 1; // no page of posts at all
        m = medidas.insert(clave, nueva);
    }
    Medida& medida = *m;
    if (medida.noCabe - medida.cabe <= 1 || (porHoja > 0 && porHoja <= medida.cabe)) return medida.cabe;
    // The value asked about first: when it fits, nothing else needs laying out.
    if (porHoja > medida.cabe && porHoja < medida.noCabe) {
        (CabenPlazasPorHoja(guardada, variante, porHoja) ? medida.cabe : medida.noCabe) = porHoja;
        if (porHoja <= medida.cabe) return medida.cabe;
    }
    // The most that fits, between what fits and what does not.
    while (medida.noCabe - medida.cabe > 1) {
        const int medio = (medida.cabe + medida.noCabe) / 2;
        (CabenPlazasPorHoja(guardada, variante, medio) ? medida.cabe : medida.noCabe) = medio;
    }
    return medida.cabe;
}

QString ImpresionSolicitud::MotivoPlazasPorHoja(const QString& carpetaPrograma, const QString& rutaFicheros,
                                                int porHoja)
{
    ConfiguracionSolicitud conf;
    // A conf.xml that cannot be read is reported by what reads it.
    if (!LeeConfiguracionSolicitud(carpetaPrograma, conf)) return {};
    const VarianteWord variante = VarianteDe(DocumentoWord::Version());
    const QString plantilla = rutaFicheros + conf.ClaveTabs + QLatin1Char('/') + NombrePlantilla(variante);
    // A missing template is reported when an application is saved.
    if (!QFileInfo::exists(plantilla)) return {};
    const int maximo = PlazasPorHojaMaximas(plantilla, variante, nullptr, porHoja);
    if (maximo < 0 || porHoja <= maximo || maximo == 0) return {};
    return QStringLiteral("El atributo numPlazasPorPag del elemento <Configuracion> vale «%1»: en una hoja de la "
                          "solicitud impresa caben como mucho %2 plazas con su código de barras (plantilla %3)")
        .arg(porHoja)
        .arg(maximo)
        .arg(QDir::toNativeSeparators(plantilla));
}

QString ImpresionSolicitud::RutaPdfJuntoASolicitud(const ParametrosGuardado& parametros)
{
    return parametros.ruta + parametros.fichero.left(parametros.fichero.size() - 4) + QStringLiteral(".pdf");
}

bool ImpresionSolicitud::Imprime(DocumentoSolicitud& documento, const RegistroSolicitud& registro,
                                 const ParametrosGuardado& parametros, ProgresoGeneral& progreso,
                                 QString& error)
{
    // A new print replaces the one still open.
    CierraImpresion();
    m_ultimoPdf.clear();
    std::vector<HojaLista> hojas;
    if (!ComponePaginas(documento, registro, parametros, Reloj::Ahora(), progreso, error, &hojas)) {
        error = QStringLiteral("No se ha impreso la solicitud.\n") + error;
        return false;
    }

    auto impresion = std::make_unique<ImpresionDocumento>(documento.Documento().Modelo());
    // A page of a list that would not fit its sheet is not printed: the office would read a
    // barcode whose rows are on another sheet, the applicant sign a sheet of posts without one.
    if (const QString fuera = HojaPartida(*impresion, hojas); !fuera.isEmpty()) {
        error = QStringLiteral("No se ha impreso la solicitud.\n") + fuera;
        return false;
    }
    const bool aPdf = !m_salidaPdf.isEmpty() || !m_impresora || !m_impresora->HayImpresora();
    const QString pdf = m_salidaPdf.isEmpty() ? RutaPdfJuntoASolicitud(parametros) : m_salidaPdf;
    QString fallo;
    const DestinoImpresion destino = aPdf ? DestinoImpresion::Pdf(pdf) : DestinoImpresion::Impresora(m_impresora);
    if (!impresion->Envia(destino, &fallo)) {
        error = QStringLiteral("No se ha impreso la solicitud.\n") + fallo;
        return false;
    }
    m_abierta = std::move(impresion);
    if (aPdf) {
        m_ultimoPdf = pdf;
        const QString donde = QDir::toNativeSeparators(QFileInfo(pdf).absoluteFilePath());
        error = m_salidaPdf.isEmpty()
                    ? QStringLiteral(
                          "No hay ninguna impresora instalada: la solicitud se ha impreso en el fichero "
                          "PDF\n%1")
                          .arg(donde)
                    : QStringLiteral("La solicitud se ha impreso en el fichero PDF\n%1").arg(donde);
    } else {
        error.clear();
    }
    return true;
}

bool ImpresionSolicitud::HayImpresionAbierta() const
{
    return m_abierta != nullptr;
}

void ImpresionSolicitud::CierraImpresion()
{
    m_abierta.reset();
}

} // namespace marbel
