#include "ImpresionSolicitud.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include "CodigoBarrasPDF417.h"
#include "CodigoBarrasSolicitud.h"
#include "ImpresionDocumento.h"
#include "Reloj.h"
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
void EscribeDocumentos(DocumentoSolicitud& documento, const RecordsetPtr& docs, ProgresoGeneral& progreso)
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
        if ((i + 1) % ImpresionSolicitud::kFilasPorPaginaCursos == 0 && i + 1 < total)
            ContinuaEnNuevaPagina(tabla, doc, cabecera);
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
                   QString& error)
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
                                        ProgresoGeneral& progreso, QString& error)
{
    DocumentoWord& doc = documento.Documento();
    const QString clave = ClaveSolicitud(registro) + momento.toString(QStringLiteral("dd/MM/yyyy")) +
                          momento.toString(QStringLiteral("HH:mm:ss"));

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

    EscribeDocumentos(documento, registro.rsSolDocumentos, progreso);
    if (!EscribePlazas(documento, ListaSolicitud::Vacantes, registro.rsSolVacantes, parametros, clave,
                       progreso, error) ||
        !EscribePlazas(documento, ListaSolicitud::Resultas, registro.rsSolResultas, parametros, clave,
                       progreso, error))
        return false;

    // Where continuations would start: nothing of it is printed.
    for (ListaSolicitud l : {ListaSolicitud::Resultas, ListaSolicitud::Vacantes, ListaSolicitud::Cursos,
                             ListaSolicitud::Documentos})
        doc.ReemplazaTodo(DatosLista(l).marca, QString());
    return true;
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
    if (!ComponePaginas(documento, registro, parametros, Reloj::Ahora(), progreso, error)) {
        error = QStringLiteral("No se ha impreso la solicitud.\n") + error;
        return false;
    }

    auto impresion = std::make_unique<ImpresionDocumento>(documento.Documento().Modelo());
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
