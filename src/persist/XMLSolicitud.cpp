#include "XMLSolicitud.h"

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

// How a value goes into the file.
enum class Escritura
{
    Escapado,
    AmpersandABlanco, // Curso, the Centro of a course, Documento
};

void AnadeValor(QString& s, const QString& valor, Escritura modo)
{
    for (qsizetype i = 0; i < valor.size(); ++i) {
        const QChar c = valor[i];
        switch (c.unicode()) {
        case u'&':
            s += modo == Escritura::AmpersandABlanco ? QStringLiteral(" ") : QStringLiteral("&amp;");
            break;
        case u'<':
            s += QStringLiteral("&lt;");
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

void AnadeElemento(QString& s, const char* nombre, const QString& valor, Escritura modo)
{
    s += u'<';
    s += QLatin1String(nombre);
    s += u'>';
    AnadeValor(s, valor, modo);
    s += QLatin1String("</");
    s += QLatin1String(nombre);
    s += u'>';
}

// One element per row of the table, from its first row to its end.
template <size_t N>
void AnadeFilas(QString& s, const RecordsetPtr& tabla, const char* elemento, const char* const (&campos)[N],
                const std::initializer_list<const char*>& conBlancos)
{
    if (!tabla || tabla->State() != Recordset::adStateOpen) return;
    int indices[N];
    Escritura modos[N];
    for (size_t i = 0; i < N; ++i) {
        indices[i] = tabla->FieldIndex(QLatin1String(campos[i]));
        modos[i] = Escritura::Escapado;
        for (const char* b : conBlancos)
            if (qstrcmp(b, campos[i]) == 0) modos[i] = Escritura::AmpersandABlanco;
    }
    if (tabla->RecordCount() == 0) return;
    tabla->MoveFirst();
    while (!tabla->Eof()) {
        s += u'<';
        s += QLatin1String(elemento);
        s += u'>';
        for (size_t i = 0; i < N; ++i)
            AnadeElemento(s, campos[i], indices[i] >= 0 ? tabla->Text(indices[i]) : QString(), modos[i]);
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

// The entries of one container, read field by field into new rows.
void LeeEntradas(const XmlNodo& contenedor, const QString& elemento, const RecordsetPtr& tabla)
{
    if (!contenedor || !tabla || tabla->State() != Recordset::adStateOpen) return;
    QHash<QString, int> campos;
    for (int i = 0; i < tabla->FieldCount(); ++i)
        campos.insert(tabla->FieldName(i), i);
    for (const XmlNodo& entrada : contenedor.Hijos()) {
        if (entrada.Nombre() != elemento) continue;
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
            // Numbers take the value the text spells; one that spells none stays empty.
            bool ok = false;
            const qlonglong n = texto.trimmed().toLongLong(&ok);
            tabla->SetValue(*it, ok ? QVariant(n) : QVariant());
        }
    }
    tabla->Update();
}

} // namespace

QString ComponeXMLSolicitud(const RecordsetPtr& vacantes, const RecordsetPtr& resultas, const RecordsetPtr& cursos,
                            const RecordsetPtr& documentos)
{
    const auto filas = [](const RecordsetPtr& t) {
        return t && t->State() == Recordset::adStateOpen ? qsizetype(t->RecordCount()) : 0;
    };
    QString s;
    s.reserve(200 + (filas(vacantes) + filas(resultas)) * 400 + (filas(cursos) + filas(documentos)) * 250);
    s += DeclaracionXMLSolicitud;
    s += QLatin1String("<Plazas><Vacantes>");
    AnadeFilas(s, vacantes, "Plaza", CamposPlaza, {});
    s += QLatin1String("</Vacantes><Resultas>");
    AnadeFilas(s, resultas, "Plaza", CamposPlaza, {});
    s += QLatin1String("</Resultas><Cursos>");
    AnadeFilas(s, cursos, "CursoRealizado", CamposCurso, {"Curso", "Centro"});
    s += QLatin1String("</Cursos><Documentos>");
    AnadeFilas(s, documentos, "Doc", CamposDoc, {"Documento"});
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
                                 const RecordsetPtr& documentos, const QString& rutaTraza)
{
    const QString s = ComponeXMLSolicitud(vacantes, resultas, cursos, documentos);
    EscrituraXML r;
    if (!EsXMLValido(s)) {
        // The text is kept for whoever looks into it; a failure to write it changes nothing more.
        GuardaFicheroSeguro(rutaTraza, pagina_codigo::AWindows1252(s) + "\r\n");
        r.estado = EscrituraXML::Estado::FormatoErroneo;
        r.error = MensajeFormatoErroneo;
        return r;
    }
    if (!GuardaFicheroSeguro(ruta + nombre, BytesXMLSolicitud(s), &r.error)) r.estado = EscrituraXML::Estado::NoEscrito;
    return r;
}

bool LeeXMLSolicitud(const QString& ruta, const QString& nombre, const RecordsetPtr& resultas,
                     const RecordsetPtr& vacantes, const RecordsetPtr& cursos, const RecordsetPtr& documentos)
{
    XmlDocumento doc;
    if (!doc.Carga(ruta + nombre)) return false;
    LeeEntradas(doc.SeleccionaNodo(QStringLiteral("//Vacantes")), QStringLiteral("Plaza"), vacantes);
    LeeEntradas(doc.SeleccionaNodo(QStringLiteral("//Resultas")), QStringLiteral("Plaza"), resultas);
    LeeEntradas(doc.SeleccionaNodo(QStringLiteral("//Cursos")), QStringLiteral("CursoRealizado"), cursos);
    LeeEntradas(doc.SeleccionaNodo(QStringLiteral("//Documentos")), QStringLiteral("Doc"), documentos);
    return true;
}

} // namespace marbel
