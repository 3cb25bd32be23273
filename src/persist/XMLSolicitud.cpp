#include "XMLSolicitud.h"

#include <QFileInfo>
#include <QHash>

#include "FicheroSeguro.h"
#include "PaginasCodigo.h"
#include "XmlDocumento.h"

namespace marbel {

namespace {

// The child elements of each entry, in the order they are written.
const char* const CamposPlaza[] = {"CodConvocatoria", "NomConvocatoria", "Orden",       "Localidad",
                                   "Consejeria",      "IdSolicitud",     "CodArea",     "CodZona",
                                   "Demarcacion",     "Area",            "Zona"};
const char* const CamposCurso[] = {"Curso", "NHoras", "Ano", "Centro", "IdCurso"};
const char* const CamposDoc[] = {"Documento", "IdDocumento", "Horas", "Fecha", "Centro"};

void AnadeValor(QString& s, const QString& valor)
{
    for (qsizetype i = 0; i < valor.size(); ++i) {
        const QChar c = valor[i];
        switch (c.unicode()) {
        case u'&':
            s += QStringLiteral("&amp;");
            break;
        case u'<':
            s += QStringLiteral("&lt;");
            break;
        case u'\r':
            // A reader turns a bare carriage return into a line feed: only a reference keeps it.
            s += QStringLiteral("&#13;");
            break;
        case u'>':
            // Only "]]>" is forbidden in text; a lone ">" stays as it always was written.
            if (i >= 2 && valor[i - 1] == u']' && valor[i - 2] == u']')
                s += QStringLiteral("&gt;");
            else
                s += c;
            break;
        default:
            if (c.unicode() > 0xFF) {
                // ISO-8859-1 has no byte for it: a character reference keeps it.
                if (c.isHighSurrogate() && i + 1 < valor.size() && valor[i + 1].isLowSurrogate()) {
                    s += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, valor[i + 1]));
                    ++i;
                } else {
                    s += QStringLiteral("&#%1;").arg(c.unicode());
                }
            } else {
                s += c;
            }
        }
    }
}

void AnadeElemento(QString& s, const char* nombre, const QString& valor)
{
    s += u'<';
    s += QLatin1String(nombre);
    s += u'>';
    AnadeValor(s, valor);
    s += QLatin1String("</");
    s += QLatin1String(nombre);
    s += u'>';
}

// One element per row of the table, from its first row to its end.
template <size_t N>
void AnadeFilas(QString& s, const RecordsetPtr& tabla, const char* elemento, const char* const (&campos)[N])
{
    if (!tabla || tabla->State() != Recordset::adStateOpen) return;
    int indices[N];
    for (size_t i = 0; i < N; ++i)
        indices[i] = tabla->FieldIndex(QLatin1String(campos[i]));
    if (tabla->RecordCount() == 0) return;
    tabla->MoveFirst();
    while (!tabla->Eof()) {
        s += u'<';
        s += QLatin1String(elemento);
        s += u'>';
        for (size_t i = 0; i < N; ++i)
            AnadeElemento(s, campos[i], indices[i] >= 0 ? tabla->Text(indices[i]) : QString());
        s += QLatin1String("</");
        s += QLatin1String(elemento);
        s += u'>';
        tabla->MoveNext();
    }
}

bool CaracterXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The entries of one container, read field by field into new rows. `lista` names the container
// in notices ("Vacantes").
void LeeEntradas(const XmlNodo& contenedor, const QString& elemento, const RecordsetPtr& tabla, const QString& lista,
                 QStringList& avisos)
{
    if (!contenedor || !tabla || tabla->State() != Recordset::adStateOpen) return;
    QHash<QString, int> campos;
    for (int i = 0; i < tabla->FieldCount(); ++i)
        campos.insert(tabla->FieldName(i), i);
    int numero = 0;
    for (const XmlNodo& entrada : contenedor.Hijos()) {
        if (entrada.Nombre() != elemento) continue;
        ++numero;
        tabla->AddNew();
        std::vector<bool> leido(size_t(tabla->FieldCount()), false);
        for (const XmlNodo& valor : entrada.Hijos()) {
            const auto it = campos.constFind(valor.Nombre());
            if (it == campos.constEnd() || leido[size_t(*it)]) continue;
            leido[size_t(*it)] = true;
            const QString texto = valor.Texto();
            if (tabla->FieldType(*it) == Recordset::adVarChar) {
                tabla->SetValue(*it, texto);
                continue;
            }
            // Numbers take the value the text spells; one that spells none stays empty, and is said.
            bool ok = false;
            const qlonglong n = texto.trimmed().toLongLong(&ok);
            tabla->SetValue(*it, ok ? QVariant(n) : QVariant());
            if (!ok && !texto.trimmed().isEmpty())
                avisos << QStringLiteral("%1, entrada %2: «%3» no es un número en %4; se deja vacío.")
                              .arg(lista)
                              .arg(numero)
                              .arg(texto.left(40), valor.Nombre());
        }
    }
    tabla->Update();
}

} // namespace

QString ComponeXMLSolicitud(const RecordsetPtr& vacantes, const RecordsetPtr& resultas, const RecordsetPtr& cursos,
                            const RecordsetPtr& documentos, const QString& marca)
{
    const auto filas = [](const RecordsetPtr& t) {
        return t && t->State() == Recordset::adStateOpen ? qsizetype(t->RecordCount()) : 0;
    };
    QString s;
    s.reserve(200 + (filas(vacantes) + filas(resultas)) * 400 + (filas(cursos) + filas(documentos)) * 250);
    s += DeclaracionXMLSolicitud;
    if (marca.isEmpty()) {
        s += QLatin1String("<Plazas>");
    } else {
        QString valor;
        AnadeValor(valor, marca);
        s += QLatin1String("<Plazas Guardado=\"");
        // A reader turns blanks of other kinds into spaces in an attribute: references keep them.
        s += valor.replace(u'"', QStringLiteral("&quot;"))
                 .replace(u'\t', QStringLiteral("&#9;"))
                 .replace(u'\n', QStringLiteral("&#10;"));
        s += QLatin1String("\">");
    }
    s += QLatin1String("<Vacantes>");
    AnadeFilas(s, vacantes, "Plaza", CamposPlaza);
    s += QLatin1String("</Vacantes><Resultas>");
    AnadeFilas(s, resultas, "Plaza", CamposPlaza);
    s += QLatin1String("</Resultas><Cursos>");
    AnadeFilas(s, cursos, "CursoRealizado", CamposCurso);
    s += QLatin1String("</Cursos><Documentos>");
    AnadeFilas(s, documentos, "Doc", CamposDoc);
    s += QLatin1String("</Documentos></Plazas>");
    return s;
}

bool EsXMLValido(const QString& texto)
{
    for (qsizetype i = 0; i < texto.size(); ++i) {
        char32_t c = texto[i].unicode();
        if (texto[i].isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(texto[i], texto[i + 1]);
            ++i;
        }
        if (!CaracterXml(c)) return false;
    }
    XmlDocumento doc;
    return doc.CargaTexto(texto);
}

QByteArray BytesXMLSolicitud(const QString& texto)
{
    // Every character above 0xFF was written as a reference.
    return texto.toLatin1();
}

EscrituraXML EscribeXMLSolicitud(const QString& nombre, const QString& ruta, const RecordsetPtr& vacantes,
                                 const RecordsetPtr& resultas, const RecordsetPtr& cursos,
                                 const RecordsetPtr& documentos, const QString& rutaTraza, const QString& marca,
                                 unsigned modoNuevo)
{
    const QString s = ComponeXMLSolicitud(vacantes, resultas, cursos, documentos, marca);
    EscrituraXML r;
    if (!EsXMLValido(s)) {
        // The text is kept for whoever looks into it; a failure to write it changes nothing more.
        GuardaFicheroSeguro(rutaTraza, pagina_codigo::AWindows1252(s) + "\r\n");
        r.estado = EscrituraXML::Estado::FormatoErroneo;
        r.error = MensajeFormatoErroneo;
        return r;
    }
    if (!GuardaFicheroSeguro(ruta + nombre, BytesXMLSolicitud(s), &r.error, EnlaceAlGuardar::Rechaza, modoNuevo))
        r.estado = EscrituraXML::Estado::NoEscrito;
    return r;
}

LecturaXML LeeXMLSolicitud(const QString& ruta, const QString& nombre, const RecordsetPtr& resultas,
                           const RecordsetPtr& vacantes, const RecordsetPtr& cursos, const RecordsetPtr& documentos)
{
    LecturaXML r;
    const auto danado = [&](const QString& motivo) {
        r.estado = LecturaXML::Estado::Danado;
        r.motivo = motivo;
        return r;
    };
    XmlDocumento doc;
    if (!doc.Carga(ruta + nombre)) {
        if (QFileInfo(ruta + nombre).isSymLink() || QFileInfo::exists(ruta + nombre)) return danado(doc.Motivo());
        r.estado = LecturaXML::Estado::NoExiste;
        r.motivo = doc.Motivo();
        return r;
    }
    // Only the four lists right under the root are read: a file that holds them anywhere else was
    // not written by the program.
    const XmlNodo raiz = doc.Raiz();
    if (!raiz || raiz.Nombre() != QLatin1String("Plazas"))
        return danado(QStringLiteral("no es un fichero de listas de una solicitud (su elemento raíz no es <Plazas>)"));
    XmlNodo listas[4];
    const char* const nombres[] = {"Vacantes", "Resultas", "Cursos", "Documentos"};
    for (const XmlNodo& hijo : raiz.Hijos())
        for (int i = 0; i < 4; ++i)
            if (hijo.Nombre() == QLatin1String(nombres[i])) {
                if (listas[i]) return danado(QStringLiteral("la lista <%1> aparece dos veces").arg(nombres[i]));
                listas[i] = hijo;
            }
    for (int i = 0; i < 4; ++i)
        if (!listas[i]) return danado(QStringLiteral("le falta la lista <%1>").arg(nombres[i]));
    r.marca = raiz.SeleccionaNodo(QStringLiteral("@Guardado")).Texto();
    LeeEntradas(listas[0], QStringLiteral("Plaza"), vacantes, QStringLiteral("Vacantes"), r.avisos);
    LeeEntradas(listas[1], QStringLiteral("Plaza"), resultas, QStringLiteral("Resultas"), r.avisos);
    LeeEntradas(listas[2], QStringLiteral("CursoRealizado"), cursos, QStringLiteral("Cursos"), r.avisos);
    LeeEntradas(listas[3], QStringLiteral("Doc"), documentos, QStringLiteral("Documentos"), r.avisos);
    return r;
}

} // namespace marbel
