#include "GuardadoWord.h"

#include <QFile>

#include "FicheroSeguro.h"
#include "PlantillasSolicitud.h"
#include "Reloj.h"
#include "XMLSolicitud.h"

namespace marbel {

namespace {

int Filas(const RecordsetPtr& t)
{
    return t && t->State() == Recordset::adStateOpen ? t->RecordCount() : 0;
}

QString Texto(const RegistroSolicitud& r, const char* control)
{
    const CampoSolicitud* c = r.Control(QString::fromLatin1(control));
    return c ? c->texto : QString();
}

bool Marcado(const RegistroSolicitud& r, const char* control)
{
    const CampoSolicitud* c = r.Control(QString::fromLatin1(control));
    return c && c->marcado;
}

// The check boxes of a current post, written unchecked by the newer variant when there is none.
bool EsDeDestinoActual(const QString& clave)
{
    for (const char* c : {"REDSA", "SSOTROS", "DEFINITIVO", "TEMPORAL"})
        if (clave.compare(QLatin1String(c), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Courses and documents fill a page with this many rows.
constexpr int FilasPorPaginaCursos = 35;

} // namespace

GuardadoWord::GuardadoWord(QString carpetaPrograma) : m_carpetaPrograma(std::move(carpetaPrograma)) {}

QString GuardadoWord::NombreFicheroListas(const QString& fichero)
{
    return fichero.left(fichero.size() - 4) + QStringLiteral(".xml");
}

QString GuardadoWord::FechaImpresion()
{
    return Reloj::Ahora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

void GuardadoWord::EscribeMarcadores(DocumentoWord& doc, const RegistroSolicitud& registro,
                                     const ParametrosGuardado& parametros)
{
    const CampoSolicitud* cuerpo = registro.Control(QStringLiteral("cboCuerpo"));
    const QString codigo = cuerpo ? cuerpo->valor.trimmed() : QString();
    const QString orden =
        TextoOrdenConvocatoria(parametros.rutaFicheros + NombreDescripcionPlantillas, codigo);
    const std::pair<QString, QString> marcadores[] = {
        {QStringLiteral("ORDENSAN"), orden},
        {QStringLiteral("DNICAB"), Texto(registro, "txtDNI")},
        {QStringLiteral("FECHAIMPR"), FechaImpresion()},
        {QStringLiteral("BORRADOR"), parametros.borrador ? QStringLiteral("BORRADOR") : QString()},
    };
    for (const auto& [nombre, texto] : marcadores)
        if (doc.SeleccionaMarcador(nombre)) doc.EscribeTexto(texto);
}

void GuardadoWord::EscribeCampos(DocumentoSolicitud& documento, const RegistroSolicitud& registro,
                                 ProgresoGeneral& progreso)
{
    DocumentoWord& doc = documento.Documento();
    const bool nueva = documento.Variante() == VarianteWord::WXP;
    const bool sinDestino = Marcado(registro, "OptNo");
    for (const CampoSolicitud& c : registro.campos) {
        progreso.Avanza();
        if (c.clave.isEmpty()) continue;
        // The newer variant writes only the fields the document has; the older one tries every
        // field and a missing one is simply not written.
        if (nueva && !doc.ExisteCampo(c.clave)) continue;
        switch (c.tipo) {
        case CampoSolicitud::Tipo::Texto:
            doc.FijaResultadoCampo(c.clave, c.texto);
            break;
        case CampoSolicitud::Tipo::Lista:
            // The template repeats a list's text in a second field.
            doc.FijaResultadoCampo(c.clave, c.texto);
            doc.FijaResultadoCampo(c.clave + QLatin1Char('1'), c.texto);
            break;
        case CampoSolicitud::Tipo::Opcion:
            doc.FijaValorCasilla(c.clave, nueva && sinDestino && EsDeDestinoActual(c.clave) ? false : c.marcado);
            break;
        }
    }
}

void GuardadoWord::EscribeCursos(DocumentoSolicitud& documento, const RegistroSolicitud& registro,
                                 ProgresoGeneral& progreso)
{
    const RecordsetPtr& cursos = registro.rsSolCursos;
    const int total = Filas(cursos);
    if (total == 0) return;
    EscritorLista tabla(documento, ListaSolicitud::Cursos,
                        {QStringLiteral("Curso"), QStringLiteral("N Horas"), QStringLiteral("Año"),
                         QStringLiteral("Centro")});
    const int curso = cursos->FieldIndex(QStringLiteral("Curso")), horas = cursos->FieldIndex(QStringLiteral("NHoras")),
              ano = cursos->FieldIndex(QStringLiteral("Ano")), centro = cursos->FieldIndex(QStringLiteral("Centro"));
    const auto texto = [&](int campo) { return campo >= 0 ? cursos->Text(campo) : QString(); };
    int escritas = 0;
    cursos->MoveFirst();
    while (!cursos->Eof()) {
        progreso.Avanza();
        if (tabla.Disponible()) {
            tabla.Escribe({texto(curso), texto(horas), texto(ano), texto(centro)});
            ++escritas;
            if (escritas % FilasPorPaginaCursos == 0 && escritas < total) tabla.NuevaPagina();
        }
        cursos->MoveNext();
    }
}

bool GuardadoWord::Imprime(DocumentoSolicitud& documento, const RegistroSolicitud& registro,
                           const ParametrosGuardado& parametros, ProgresoGeneral& progreso, QString& error)
{
    return m_impresion.Imprime(documento, registro, parametros, progreso, error);
}

ResultadoGuardado GuardadoWord::Guarda(const RegistroSolicitud& registro, const ParametrosGuardado& parametros,
                                       ProgresoGeneral& progreso)
{
    ResultadoGuardado resultado;
    const VarianteWord variante = VarianteDe(parametros.versionWord);
    const QString plantilla =
        parametros.rutaFicheros + parametros.claveTabs + QLatin1Char('/') + NombrePlantilla(variante);
    DocumentoWord doc;
    if (!doc.AbrePlantilla(plantilla, &resultado.error)) return resultado;
    DocumentoSolicitud documento(doc, variante);

    progreso.FijaMaximo(162 + Filas(registro.rsSolCursos) + Filas(registro.rsSolDocumentos) +
                        Filas(registro.rsSolVacantes) + Filas(registro.rsSolResultas));
    EscribeMarcadores(doc, registro, parametros);
    EscribeCampos(documento, registro, progreso);
    EscribeCursos(documento, registro, progreso);

    // Both files are composed before either is written. The document is written once, whole: the
    // previous application stays on disk until the new one is complete.
    QByteArray paquete;
    if (!doc.Bytes(paquete, &resultado.error)) return resultado;
    const QString nombreListas = NombreFicheroListas(parametros.fichero);
    const QString rutaListas = parametros.ruta + nombreListas;
    QByteArray listasAnteriores;
    const bool habiaListas = LeeFicheroRegular(rutaListas, listasAnteriores) == FalloLectura::Ninguno;

    const EscrituraXML listas =
        EscribeXMLSolicitud(nombreListas, parametros.ruta, registro.rsSolVacantes, registro.rsSolResultas,
                            registro.rsSolCursos, registro.rsSolDocumentos, m_carpetaPrograma + QStringLiteral("/traza.txt"));
    if (listas.estado == EscrituraXML::Estado::NoEscrito) {
        // Without its lists the document would not be the application: neither is written.
        resultado.error = QStringLiteral("No se ha guardado la solicitud.\n") + listas.error;
        return resultado;
    }
    QString error;
    if (!GuardaFicheroSeguro(parametros.ruta + parametros.fichero, paquete, &error)) {
        // The list file just written goes back to what it was, so the two files still match.
        if (listas.estado == EscrituraXML::Estado::Escrito) {
            if (habiaListas)
                GuardaFicheroSeguro(rutaListas, listasAnteriores);
            else
                QFile::remove(rutaListas);
        }
        resultado.error = QStringLiteral("No se ha guardado la solicitud.\n") + error;
        return resultado;
    }
    resultado.guardado = true;
    if (listas.estado == EscrituraXML::Estado::FormatoErroneo) resultado.error = listas.error;

    if (parametros.imprimir) {
        QString fallo;
        resultado.impreso = Imprime(documento, registro, parametros, progreso, fallo);
        // Also when it printed: where the PDF file is.
        if (!fallo.isEmpty()) resultado.error = resultado.error.isEmpty() ? fallo : resultado.error + "\n" + fallo;
    }
    progreso.Llena();
    return resultado;
}

bool GuardadoWord::Recupera(const QString& fichero, const QString& ruta, RegistroSolicitud& registro,
                            ProgresoGeneral& progreso, QString* error)
{
    progreso.FijaAccion(QStringLiteral("Recuperando información de la solicitud ..."));
    DocumentoWord doc;
    QString motivo;
    if (!doc.AbrePlantilla(ruta + fichero, &motivo)) {
        // Said rather than an empty form shown: saving that would replace the application.
        if (error) *error = motivo;
        return false;
    }
    progreso.FijaMaximo(324);
    int servicios = 0;
    for (CampoSolicitud& c : registro.campos) {
        progreso.Avanza();
        if (c.clave.isEmpty()) continue;
        switch (c.tipo) {
        case CampoSolicitud::Tipo::Texto:
            if (const auto r = doc.ResultadoCampo(c.clave)) c.texto = c.valor = *r;
            break;
        case CampoSolicitud::Tipo::Lista:
            if (const auto r = doc.ResultadoCampo(c.clave)) {
                // The list finds its item by this text; its code and columns are the form's to read.
                c.texto = *r;
                c.valor.clear();
                c.columnas.clear();
            }
            break;
        case CampoSolicitud::Tipo::Opcion:
            if (const auto v = doc.ValorCasilla(c.clave)) {
                c.marcado = *v;
                if (*v && (c.clave == QLatin1String("REDSA") || c.clave == QLatin1String("SSOTROS"))) ++servicios;
            }
            break;
        }
    }
    // The current post has no field of its own: a health service checked means there is one. The
    // "Sí" is set as well, or the post's data would stay hidden and the next save would clear
    // its check boxes.
    CampoSolicitud* si = registro.Control(QStringLiteral("OptSi"));
    CampoSolicitud* no = registro.Control(QStringLiteral("OptNo"));
    if (no) no->marcado = servicios == 0;
    if (si) si->marcado = servicios > 0;

    LeeXMLSolicitud(ruta, NombreFicheroListas(fichero), registro.rsSolResultas, registro.rsSolVacantes,
                    registro.rsSolCursos, registro.rsSolDocumentos);
    progreso.Llena();
    for (const RecordsetPtr& t : {registro.rsSolCursos, registro.rsSolVacantes, registro.rsSolResultas,
                                  registro.rsSolDocumentos})
        if (Filas(t) > 0) t->MoveFirst();
    doc.Cierra();
    if (error) error->clear();
    return true;
}

} // namespace marbel
