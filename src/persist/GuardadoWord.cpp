#include "GuardadoWord.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "FicheroSeguro.h"
#include "PaginasCodigo.h"
#include "PlantillasSolicitud.h"
#include "Reloj.h"
#include "RevisionListas.h"
#include "Sesion.h"
#include "Solicitudes.h"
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

QByteArray Nativa(const QString& ruta)
{
    return QFile::encodeName(ruta);
}

// Renames without replacing anything that is already at `destino`; false with errno set.
bool RenombraSinSustituir(const QString& origen, const QString& destino)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, Nativa(origen).constData(), AT_FDCWD, Nativa(destino).constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A file system without that call: a second name, then the first one goes.
    if (::link(Nativa(origen).constData(), Nativa(destino).constData()) != 0) return false;
    return ::unlink(Nativa(origen).constData()) == 0;
}

// Keeps the list file `listas` aside as `anteriores` until a new pair is in place, so that a save
// cut short between its two files can be undone: a second name for the same file (nothing copied,
// and no moment in which it is gone), or a copy where the file system has no such names. Sets
// `habia` to whether there was one to keep; false with `error` when it could not be kept.
bool ApartaAnteriores(const QString& listas, const QString& anteriores, unsigned modo, bool& habia, QString& error)
{
    habia = QFileInfo(listas).isFile();
    // A folder, FIFO or device there is nobody's leftover: it is named, never removed. (A link
    // goes: removing it touches nothing it points to.)
    if (const QString clase = ClaseNoRegular(anteriores); !clase.isEmpty() && !QFileInfo(anteriores).isSymLink()) {
        error = QStringLiteral("No se puede apartar el fichero de listas anterior mientras se guarda, porque en su "
                               "lugar hay otra cosa:\n%1\n%2, no un fichero.")
                    .arg(anteriores, clase.at(0).toUpper() + clase.mid(1));
        return false;
    }
    ::unlink(Nativa(anteriores).constData()); // left by a run that was killed
    if (!habia || ::link(Nativa(listas).constData(), Nativa(anteriores).constData()) == 0) return true;
    const int numero = errno;
    if (numero != EPERM && numero != EXDEV && numero != EOPNOTSUPP && numero != EMLINK) {
        error = QStringLiteral("No se puede apartar %1: %2.").arg(listas, DescripcionErrorSistema(numero));
        return false;
    }
    QByteArray bytes;
    QString motivo;
    if (LeeFicheroRegular(listas, bytes, &motivo) != FalloLectura::Ninguno) {
        error = QStringLiteral("No se puede leer el fichero de listas anterior\n%1\n%2.").arg(listas, motivo);
        return false;
    }
    return GuardaFicheroSeguro(anteriores, bytes, &error, EnlaceAlGuardar::Rechaza, modo);
}

// Why an application is not written when its lock file cannot be taken: the path, and what is
// in the way.
QString MensajeSinBloqueo(const QString& camino, const QString& motivo)
{
    return QStringLiteral("No se puede tomar el bloqueo de la solicitud, que impide que otra ventana de Marbel o "
                          "marbel-admin la guarden a la vez:\n%1\n%2.")
        .arg(camino, motivo.isEmpty() ? motivo : motivo.at(0).toUpper() + motivo.mid(1));
}

// A mark that no other save has: when, and 64 random bits.
QString NuevaMarca()
{
    return Reloj::Ahora().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('-') +
           QString::number(QRandomGenerator::global()->generate64(), 16);
}

// The NIF as the file name carries it: its first 9 characters, padded on the left with zeros.
QString NifDeNombre(const QString& nif)
{
    const QString parte = nif.trimmed().left(9);
    return QString(9 - parte.size(), QLatin1Char('0')) + parte;
}

// Empty tables with the fields of `modelo`, to read a file into without touching the form's.
void CreaTablasVacias(const RecordsetPtr (&modelo)[4], RecordsetPtr (&vacias)[4])
{
    for (int i = 0; i < 4; ++i) {
        vacias[i] = Recordset::Crea();
        if (modelo[i])
            for (int c = 0; c < modelo[i]->FieldCount(); ++c)
                vacias[i]->AppendField(modelo[i]->FieldName(c), modelo[i]->FieldType(c), modelo[i]->FieldSize(c));
        vacias[i]->Open();
    }
}

// Removes the rows appended to `tabla` after its first `filas` (those are kept).
void QuitaFilasDesde(const RecordsetPtr& tabla, int filas)
{
    if (Filas(tabla) <= filas) return;
    tabla->SetSort(QString());
    while (tabla->RecordCount() > filas) {
        tabla->SetAbsolutePosition(tabla->RecordCount() - 1);
        tabla->Delete();
    }
}

} // namespace

GuardadoWord::GuardadoWord(QString carpetaPrograma) : m_carpetaPrograma(std::move(carpetaPrograma)) {}

GuardadoWord::~GuardadoWord()
{
    Libera();
}

QString GuardadoWord::NombreListasAnteriores(const QString& fichero)
{
    return QLatin1Char('.') + NombreFicheroListas(fichero) + QStringLiteral(".anterior");
}

QString GuardadoWord::NombreBloqueo(const QString& fichero)
{
    return QLatin1Char('.') + fichero.left(fichero.size() - 4) + QStringLiteral(".bloqueo");
}

bool GuardadoWord::Bloquea(const QString& fichero, const QString& ruta, QString& error, bool paraGuardar)
{
    const QString camino = ruta + NombreBloqueo(fichero);
    if (m_bloqueo && m_bloqueada == camino) return true;
    Libera();
    auto bloqueo = std::make_unique<BloqueoFichero>(camino);
    switch (bloqueo->Toma()) {
    case BloqueoFichero::Resultado::Tomado:
        m_bloqueo = std::move(bloqueo);
        m_bloqueada = camino;
        return true;
    case BloqueoFichero::Resultado::Ocupado:
        error = QStringLiteral("La solicitud %1 está abierta en otra ventana de Marbel%2.\n"
                               "Ciérrela allí antes de abrirla o guardarla aquí: así ninguna de las dos borra lo que "
                               "guarde la otra.")
                    .arg(fichero, bloqueo->Quien().isEmpty() ? QString() : QStringLiteral(" (%1)").arg(bloqueo->Quien()));
        return false;
    case BloqueoFichero::Resultado::NoCreado:
        break;
    }
    // Reading goes ahead (a folder nobody may write in can still be read); a save never does
    // unlocked, or another window or marbel-admin could write the pair at the same time.
    if (!paraGuardar) return true;
    error = MensajeSinBloqueo(camino, bloqueo->Motivo());
    return false;
}

bool GuardadoWord::InstalaPar(const QString& fichero, const QString& origen, const QString& destino, QString* error)
{
    const auto falla = [&](const QString& motivo) {
        if (error) *error = motivo;
        return false;
    };
    BloqueoFichero bloqueo(destino + NombreBloqueo(fichero));
    switch (bloqueo.Toma()) {
    case BloqueoFichero::Resultado::Tomado:
        break;
    case BloqueoFichero::Resultado::Ocupado:
        return falla(QStringLiteral("La solicitud %1 está abierta en otra ventana de Marbel (%2): no se sustituye.")
                         .arg(destino + fichero, bloqueo.Quien()));
    case BloqueoFichero::Resultado::NoCreado:
        return falla(MensajeSinBloqueo(bloqueo.Ruta(), bloqueo.Motivo()) + QStringLiteral("\nNo se sustituye %1.")
                                                                            .arg(destino + fichero));
    }
    const QString listas = NombreFicheroListas(fichero);
    for (const QString& r : {destino + listas, destino + fichero})
        if (const QString clase = ClaseNoRegular(r); !clase.isEmpty())
            return falla(QStringLiteral("No se escribe en %1: %2, no un fichero.").arg(r, clase));
    const QString anteriores = destino + NombreListasAnteriores(fichero);
    bool habia = false;
    QString motivo;
    if (!ApartaAnteriores(destino + listas, anteriores, 0600, habia, motivo)) return falla(motivo);
    if (::rename(Nativa(origen + listas).constData(), Nativa(destino + listas).constData()) != 0) {
        const int numero = errno;
        ::unlink(Nativa(anteriores).constData());
        return falla(QStringLiteral("No se puede poner en su sitio %1: %2.").arg(destino + listas, DescripcionErrorSistema(numero)));
    }
    if (::rename(Nativa(origen + fichero).constData(), Nativa(destino + fichero).constData()) != 0) {
        const int numero = errno;
        if (habia)
            ::rename(Nativa(anteriores).constData(), Nativa(destino + listas).constData());
        else
            ::unlink(Nativa(destino + listas).constData());
        return falla(QStringLiteral("No se puede poner en su sitio %1: %2.").arg(destino + fichero, DescripcionErrorSistema(numero)));
    }
    ::unlink(Nativa(anteriores).constData());
    return true;
}

void GuardadoWord::Libera()
{
    m_bloqueo.reset();
    m_bloqueada.clear();
}

QString GuardadoWord::ApartaListas(const QString& fichero, const QString& ruta, QString* error)
{
    const QString listas = ruta + NombreFicheroListas(fichero);
    // Never over an earlier damaged file: each keeps a name of its own.
    for (int n = 1; n < 1000; ++n) {
        const QString destino =
            listas + (n == 1 ? QStringLiteral(".dañado") : QStringLiteral(".dañado.%1").arg(n));
        if (RenombraSinSustituir(listas, destino)) {
            if (error) error->clear();
            return destino;
        }
        if (errno != EEXIST) break;
    }
    if (error)
        *error = QStringLiteral("No se ha podido apartar el fichero dañado\n%1\n%2.")
                     .arg(listas, DescripcionErrorSistema(errno));
    return {};
}

QString GuardadoWord::NombreFicheroListas(const QString& fichero)
{
    return fichero.left(fichero.size() - 4) + QStringLiteral(".xml");
}

QString GuardadoWord::FechaImpresion()
{
    return Reloj::Ahora().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

bool GuardadoWord::EscribeMarcadores(DocumentoWord& doc, const RegistroSolicitud& registro,
                                     const ParametrosGuardado& parametros, QString& error)
{
    const CampoSolicitud* cuerpo = registro.Control(QStringLiteral("cboCuerpo"));
    const QString codigo = cuerpo ? cuerpo->valor.trimmed() : QString();
    QString orden;
    if (!TextoOrdenConvocatoria(parametros.rutaFicheros + NombreDescripcionPlantillas, codigo, orden, &error))
        return false;
    const std::pair<QString, QString> marcadores[] = {
        {QStringLiteral("ORDENSAN"), orden},
        {QStringLiteral("DNICAB"), Texto(registro, "txtDNI")},
        {QStringLiteral("FECHAIMPR"), FechaImpresion()},
        {QStringLiteral("BORRADOR"), parametros.borrador ? QStringLiteral("BORRADOR") : QString()},
    };
    for (const auto& [nombre, texto] : marcadores)
        if (doc.SeleccionaMarcador(nombre)) doc.EscribeTexto(texto);
    return true;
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

ResultadoGuardado GuardadoWord::Guarda(const RegistroSolicitud& registro, const ParametrosGuardado& pedidos,
                                       ProgresoGeneral& progreso)
{
    // The application already saved under its NIF in another letter case is this one: written
    // over, not doubled by a second pair beside it.
    ParametrosGuardado parametros = pedidos;
    parametros.fichero = SolicitudGuardadaConNombre(parametros.ruta, parametros.fichero);
    ResultadoGuardado resultado;
    const VarianteWord variante = VarianteDe(parametros.versionWord);
    const QString plantilla =
        parametros.rutaFicheros + parametros.claveTabs + QLatin1Char('/') + NombrePlantilla(variante);
    DocumentoWord doc;
    if (!doc.AbrePlantilla(plantilla, m_plantilla, &resultado.error)) return resultado;
    DocumentoSolicitud documento(doc, variante);

    progreso.FijaMaximo(162 + Filas(registro.rsSolCursos) + Filas(registro.rsSolDocumentos) +
                        Filas(registro.rsSolVacantes) + Filas(registro.rsSolResultas));
    if (!EscribeMarcadores(doc, registro, parametros, resultado.error)) {
        resultado.error = QStringLiteral("No se ha guardado la solicitud.\n") + resultado.error;
        return resultado;
    }
    EscribeCampos(documento, registro, progreso);
    EscribeCursos(documento, registro, progreso);

    // Both files are composed before either is written, and carry one mark: a document and a
    // list file with different marks are not one save, which reloading tells.
    const QString marca = NuevaMarca();
    doc.FijaPropiedad(PropiedadMarca, marca);
    QByteArray paquete;
    if (!doc.Bytes(paquete, &resultado.error)) return resultado;
    QByteArray listas;
    ComponeBytesXMLSolicitud(registro.rsSolVacantes, registro.rsSolResultas, registro.rsSolCursos,
                             registro.rsSolDocumentos, marca, listas);
    if (!EsXMLSolicitudValido(listas)) {
        // Kept for whoever looks into it. Neither file is written: a document without the lists
        // it was saved with would not be the application.
        GuardaFicheroSeguro(m_carpetaPrograma + QStringLiteral("/traza.txt"),
                            pagina_codigo::AWindows1252(QString::fromLatin1(listas)) + "\r\n");
        resultado.error = MensajeFormatoErroneo +
                          QStringLiteral("\nNo se ha guardado la solicitud: algún texto de las plazas, los cursos o "
                                         "los documentos tiene un carácter que no se puede guardar.");
        return resultado;
    }
    // A list file that the next reload would refuse is never written over the good one.
    if (const QString motivo = MotivoListasFueraDeLimites(registro.rsSolVacantes, registro.rsSolResultas,
                                                          registro.rsSolCursos, registro.rsSolDocumentos, {},
                                                          listas.size());
        !motivo.isEmpty()) {
        resultado.error = QStringLiteral("No se ha guardado la solicitud.\n") + motivo;
        return resultado;
    }
    QString error;
    if (!Bloquea(parametros.fichero, parametros.ruta, error, true)) {
        resultado.error = QStringLiteral("No se ha guardado la solicitud.\n") + error;
        return resultado;
    }
    const QString rutaListas = parametros.ruta + NombreFicheroListas(parametros.fichero);
    const QString rutaAnteriores = parametros.ruta + NombreListasAnteriores(parametros.fichero);
    const QString rutaDocumento = parametros.ruta + parametros.fichero;
    const auto noGuardada = [&](const QString& motivo) {
        resultado.error = QStringLiteral("No se ha guardado la solicitud.\n") + motivo;
        return resultado;
    };
    // Whatever stands at either path must be a file the program may replace.
    for (const QString& r : {rutaListas, rutaDocumento})
        if (const QString clase = ClaseNoRegular(r); !clase.isEmpty())
            return noGuardada(QStringLiteral("No se ha podido guardar el fichero\n%1\nNo se escribe en esa ruta: %2, "
                                             "no un fichero.")
                                  .arg(r, clase));

    // The list file written last time stays aside until the new document is written: a save
    // cut short in between is undone from it on the next reload.
    bool habiaListas = false;
    if (!ApartaAnteriores(rutaListas, rutaAnteriores, parametros.modoFicheros, habiaListas, error))
        return noGuardada(error);
    const auto quitaAnteriores = [&] {
        if (habiaListas) ::unlink(Nativa(rutaAnteriores).constData());
    };
    if (!GuardaFicheroSeguro(rutaListas, listas, &error, EnlaceAlGuardar::Rechaza,
                             parametros.modoFicheros)) {
        quitaAnteriores();
        return noGuardada(error);
    }
    if (!GuardaFicheroSeguro(rutaDocumento, paquete, &error, EnlaceAlGuardar::Rechaza, parametros.modoFicheros)) {
        // The list file goes back to what it was, so the two files still match.
        const bool devuelta = habiaListas ? ::rename(Nativa(rutaAnteriores).constData(), Nativa(rutaListas).constData()) == 0
                                          : ::unlink(Nativa(rutaListas).constData()) == 0 || errno == ENOENT;
        if (!devuelta)
            error += QStringLiteral("\nTampoco se ha podido devolver a su estado anterior el fichero\n%1\n%2: %3. "
                                    "Al abrir de nuevo la solicitud se recuperará tal como estaba.")
                         .arg(rutaListas, habiaListas ? QStringLiteral("No se puede renombrar") : QStringLiteral("No se puede borrar"),
                              DescripcionErrorSistema(errno));
        return noGuardada(error);
    }
    quitaAnteriores();
    resultado.guardado = true;

    if (parametros.imprimir) {
        QString fallo;
        resultado.impreso = Imprime(documento, registro, parametros, progreso, fallo);
        // Also when it printed: where the PDF file is.
        if (!fallo.isEmpty()) resultado.error = resultado.error.isEmpty() ? fallo : resultado.error + "\n" + fallo;
    }
    progreso.Llena();
    return resultado;
}

ResultadoRecuperacion GuardadoWord::Recupera(const QString& fichero, const QString& ruta, RegistroSolicitud& registro,
                                             ProgresoGeneral& progreso)
{
    using Estado = ResultadoRecuperacion::Estado;
    ResultadoRecuperacion r;
    progreso.FijaAccion(QStringLiteral("Recuperando información de la solicitud ..."));
    // What stands there when it is no file is said as what it is, and never opened (a FIFO would
    // hold the reading for ever).
    if (const QString motivo = MotivoSolicitudNoLegible(ruta, fichero); !motivo.isEmpty()) {
        r.error = motivo;
        return r;
    }
    // Open in one window at a time: two would each save over the other's changes.
    if (!Bloquea(fichero, ruta, r.error)) return r;
    DocumentoWord doc;
    if (!doc.AbrePlantilla(ruta + fichero, &r.error)) {
        // Said rather than an empty form shown: saving that would replace the application.
        Libera();
        return r;
    }
    // The file name says whose it is; the document must say the same, or it is someone else's
    // application under this person's name.
    if (const auto nif = doc.ResultadoCampo(QStringLiteral("NDNI"));
        nif && !nif->trimmed().isEmpty() && NifDeNombre(*nif).compare(fichero.left(9), Qt::CaseInsensitive) != 0) {
        r.error = QStringLiteral("La solicitud %1 no se abre: su nombre es el del NIF %2, pero guarda los datos del NIF "
                                 "%3.\nEs la solicitud de otra persona o se ha cambiado de nombre el fichero.")
                      .arg(ruta + fichero, fichero.left(9), nif->trimmed());
        Libera();
        return r;
    }
    progreso.FijaMaximo(324);
    int servicios = 0;
    for (CampoSolicitud& c : registro.campos) {
        progreso.Avanza();
        if (c.clave.isEmpty()) continue;
        switch (c.tipo) {
        case CampoSolicitud::Tipo::Texto:
            if (const auto t = doc.ResultadoCampo(c.clave)) c.texto = c.valor = *t;
            break;
        case CampoSolicitud::Tipo::Lista:
            if (const auto t = doc.ResultadoCampo(c.clave)) {
                // The list finds its item by this text; its code and columns are the form's to read.
                c.texto = *t;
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

    const QString marcaDocumento = doc.Propiedad(PropiedadMarca).value_or(QString());
    const QString nombreListas = NombreFicheroListas(fichero);
    const QString rutaListas = ruta + nombreListas;
    const QString rutaAnteriores = ruta + NombreListasAnteriores(fichero);
    const RecordsetPtr tablas[] = {registro.rsSolVacantes, registro.rsSolResultas, registro.rsSolCursos,
                                   registro.rsSolDocumentos};
    int antes[4];
    for (int i = 0; i < 4; ++i)
        antes[i] = Filas(tablas[i]);
    const auto lee = [&] {
        return LeeXMLSolicitud(ruta, nombreListas, registro.rsSolResultas, registro.rsSolVacantes, registro.rsSolCursos,
                               registro.rsSolDocumentos);
    };
    LecturaXML listas = lee();
    r.estado = Estado::Recuperada;
    if (listas.estado == LecturaXML::Estado::Danado) {
        r.estado = Estado::ListasDanadas;
        r.error = QStringLiteral("No se pueden leer las plazas, los cursos ni los documentos de la solicitud: su fichero "
                                 "de listas está dañado.\n%1\n%2.")
                      .arg(rutaListas, listas.motivo);
    } else if (listas.estado == LecturaXML::Estado::NoExiste) {
        // Every save writes both files: a document saved with a mark had its lists.
        if (!marcaDocumento.isEmpty())
            r.avisos << QStringLiteral("No se encuentra el fichero de listas %1: la solicitud se abre sin plazas, cursos "
                                       "ni documentos.")
                            .arg(rutaListas);
    } else if (listas.marca != marcaDocumento) {
        // A save cut short between its two files left the new lists beside the old document:
        // the lists it kept aside put the application back as it was saved before.
        LecturaXML anteriores;
        bool deshecho = false;
        if (QFileInfo(rutaAnteriores).isFile()) {
            RecordsetPtr prueba[4];
            CreaTablasVacias(tablas, prueba);
            anteriores = LeeXMLSolicitud(ruta, NombreListasAnteriores(fichero), prueba[1], prueba[0], prueba[2], prueba[3]);
            if (anteriores.Leido() && anteriores.marca == marcaDocumento) {
                for (int i = 0; i < 4; ++i)
                    QuitaFilasDesde(tablas[i], antes[i]);
                if (::rename(Nativa(rutaAnteriores).constData(), Nativa(rutaListas).constData()) == 0) {
                    listas = lee();
                    deshecho = listas.Leido();
                    r.avisos << QStringLiteral("La última vez no se llegó a terminar de guardar esta solicitud: se abre "
                                               "tal como estaba guardada antes.");
                } else {
                    r.error = QStringLiteral("La última vez no se llegó a terminar de guardar esta solicitud, y no se puede "
                                             "devolver su fichero de listas a como estaba antes:\n%1\n%2.")
                                  .arg(rutaListas, DescripcionErrorSistema(errno));
                    r.estado = Estado::NoAbierta;
                    Libera();
                    return r;
                }
            }
        }
        if (!deshecho) {
            r.estado = Estado::ParMezclado;
            r.error = QStringLiteral("El documento y el fichero de listas de la solicitud no son del mismo guardado: "
                                     "alguno se ha sustituido por otro.\n%1\n%2")
                          .arg(ruta + fichero, rutaListas);
        }
    } else if (QFileInfo(rutaAnteriores).isFile()) {
        // Left by a save cut short after both files were written: nothing to undo.
        ::unlink(Nativa(rutaAnteriores).constData());
    }
    r.avisos << listas.avisos;
    r.avisos << RevisaListasSolicitud(registro.rsSolVacantes, registro.rsSolResultas, registro.rsSolCursos,
                                      registro.rsSolDocumentos);
    progreso.Llena();
    for (const RecordsetPtr& t : {registro.rsSolCursos, registro.rsSolVacantes, registro.rsSolResultas,
                                  registro.rsSolDocumentos})
        if (Filas(t) > 0) t->MoveFirst();
    doc.Cierra();
    return r;
}

} // namespace marbel
