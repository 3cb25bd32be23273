// The list file of an application (the ".xml" beside its document): the input is the file. It is
// read into the four tables as reloading an application reads it; a file that is refused must
// leave the tables as they were, and one that is read must come back the same when written and
// read again (every value is escaped on writing). A file that is read must also have lost nothing
// on the way: walked apart, it holds only the format's elements where the format has them, as
// many entries as rows were read, no attribute but the root's mark, nothing else; no value
// longer than its field nor list longer than the limits; and its bytes are in the encoding it
// declares.
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <vector>

#include "ComunFuzz.h"
#include "TablasCatalogo.h"
#include "XMLSolicitud.h"
#include "XmlDocumento.h"

using namespace marbel;
using namespace marbel::fuzz;

namespace {

struct Listas
{
    RecordsetPtr vacantes, resultas, cursos, documentos;
    Listas()
    {
        CreaRsSolicitud(vacantes);
        CreaRsSolicitud(resultas);
        CreaRsCursos(cursos);
        CreaRsDocumentos(documentos);
    }
    std::vector<RecordsetPtr> Todas() const { return {vacantes, resultas, cursos, documentos}; }
};

// Every value of every row, in order: what two readings must share.
QStringList Contenido(const Listas& l)
{
    QStringList valores;
    for (const RecordsetPtr& rs : l.Todas()) {
        valores << QStringLiteral("#%1").arg(rs->RecordCount());
        if (rs->RecordCount() == 0) continue;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            for (int i = 0; i < rs->FieldCount(); ++i)
                valores << (rs->Value(i).isNull() ? QStringLiteral("<nulo>") : rs->Text(i));
    }
    return valores;
}

// The child elements the format has under each element, by the path of names from the root.
const QHash<QString, QStringList>& Formato()
{
    static const QHash<QString, QStringList> formato = [] {
        const QStringList plaza = {"CodConvocatoria", "NomConvocatoria", "Orden",   "Localidad",
                                   "Consejeria",      "IdSolicitud",     "CodArea", "CodZona",
                                   "Demarcacion",     "Area",            "Zona"};
        QHash<QString, QStringList> f;
        f[""] = {"Plazas"};
        f["Plazas"] = {"Vacantes", "Resultas", "Cursos", "Documentos"};
        f["Plazas/Vacantes"] = {"Plaza"};
        f["Plazas/Resultas"] = {"Plaza"};
        f["Plazas/Cursos"] = {"CursoRealizado"};
        f["Plazas/Documentos"] = {"Doc"};
        f["Plazas/Vacantes/Plaza"] = plaza;
        f["Plazas/Resultas/Plaza"] = plaza;
        f["Plazas/Cursos/CursoRealizado"] = {"Curso", "NHoras", "Ano", "Centro", "IdCurso"};
        f["Plazas/Documentos/Doc"] = {"Documento", "IdDocumento", "Horas", "Fecha", "Centro"};
        return f;
    }();
    return formato;
}

// Walks `nodo` (at `ruta`) and its descendants: false at the first thing the format does not
// have there. Counts the elements of each path.
bool SoloDelFormato(const XmlNodo& nodo, const QString& ruta, QHash<QString, int>& cuantos)
{
    const bool valor = !Formato().contains(ruta);
    const bool entrada = ruta.count(u'/') == 2; // each of its fields once
    QStringList vistos;
    for (const XmlNodo& a : nodo.Atributos())
        if (ruta != QLatin1String("Plazas") || a.Nombre() != QLatin1String("Guardado")) return false;
    for (const XmlNodo& h : nodo.Nodos()) {
        switch (h.Tipo()) {
        case XmlNodo::Clase::Texto:
            if (!valor && !h.Texto().trimmed().isEmpty()) return false;
            break;
        case XmlNodo::Clase::Elemento: {
            if (valor || !Formato().value(ruta).contains(h.Nombre())) return false;
            if (entrada && vistos.contains(h.Nombre())) return false;
            vistos << h.Nombre();
            const QString hija = ruta.isEmpty() ? h.Nombre() : ruta + u'/' + h.Nombre();
            ++cuantos[hija];
            if (!SoloDelFormato(h, hija, cuantos)) return false;
            break;
        }
        case XmlNodo::Clase::Instruccion:
            if (!ruta.isEmpty() || h.Nombre() != QLatin1String("xml")) return false;
            break;
        default:
            return false;
        }
    }
    return true;
}

// Whether a file that declares a single-byte encoding is really UTF-8 with some character beyond
// ASCII: read as it says, it would come out as «MÃ©dico».
bool Utf8QueDeclaraUnByte(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF") || !bytes.startsWith("<?xml")) return false;
    static const QRegularExpression unByte(
        QStringLiteral(R"(^<\?xml[^>]*\sencoding\s*=\s*["'](iso-?8859-1|iso_8859-1|latin-?1|l1|windows-1252|cp1252)["'])"),
        QRegularExpression::CaseInsensitiveOption);
    const qsizetype fin = bytes.indexOf("?>");
    if (fin < 0 || !unByte.match(QString::fromLatin1(bytes.left(fin))).hasMatch()) return false;
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return false;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString texto = utf8.decode(bytes); // decoding happens as the result is taken
    return !texto.isNull() && !utf8.hasError();
}

// Every value within its field's width, every list within the limits.
bool DentroDeLosLimites(const Listas& l)
{
    for (const RecordsetPtr& rs : l.Todas()) {
        if (rs->RecordCount() > LimitesListas{}.entradas) return false;
        for (int fila = 0; fila < rs->RecordCount(); ++fila)
            for (int i = 0; i < rs->FieldCount(); ++i)
                if (rs->FieldType(i) == Recordset::adVarChar && rs->FieldSize(i) > 0 &&
                    rs->TextViewAt(fila, i).size() > rs->FieldSize(i))
                    return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    IniciaQt(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tamano)
{
    ReiniciaEstado();
    const QString carpeta = SubcarpetaTemporal(QStringLiteral("listas"));
    const QString nombre = QStringLiteral("11111111H____A50A.xml");
    EscribeFichero(carpeta + nombre, Bytes(datos, tamano));

    Listas leidas;
    const LecturaXML lectura =
        LeeXMLSolicitud(carpeta, nombre, leidas.resultas, leidas.vacantes, leidas.cursos, leidas.documentos);
    if (!lectura.Leido()) {
        Traza(lectura.motivo);
        MARBEL_FUZZ_EXIGE(lectura.estado == LecturaXML::Estado::Danado);
        MARBEL_FUZZ_EXIGE(!lectura.motivo.isEmpty());
        for (const RecordsetPtr& rs : leidas.Todas())
            MARBEL_FUZZ_EXIGE(rs->RecordCount() == 0);
        return 0;
    }
    // Nothing was left out: the file walked apart holds what the format has and no more, with
    // one row read for each entry.
    {
        XmlDocumento doc;
        MARBEL_FUZZ_EXIGE(doc.CargaBytes(Bytes(datos, tamano)));
        QHash<QString, int> cuantos;
        MARBEL_FUZZ_EXIGE(SoloDelFormato(doc.Documento(), QString(), cuantos));
        MARBEL_FUZZ_EXIGE(cuantos.value("Plazas/Vacantes/Plaza") == leidas.vacantes->RecordCount());
        MARBEL_FUZZ_EXIGE(cuantos.value("Plazas/Resultas/Plaza") == leidas.resultas->RecordCount());
        MARBEL_FUZZ_EXIGE(cuantos.value("Plazas/Cursos/CursoRealizado") == leidas.cursos->RecordCount());
        MARBEL_FUZZ_EXIGE(cuantos.value("Plazas/Documentos/Doc") == leidas.documentos->RecordCount());
    }
    MARBEL_FUZZ_EXIGE(!Utf8QueDeclaraUnByte(Bytes(datos, tamano)));
    MARBEL_FUZZ_EXIGE(DentroDeLosLimites(leidas));
    const QStringList contenido = Contenido(leidas);
    Traza(QStringLiteral("leída: %1 vacantes, %2 resultas, %3 cursos, %4 documentos")
              .arg(leidas.vacantes->RecordCount())
              .arg(leidas.resultas->RecordCount())
              .arg(leidas.cursos->RecordCount())
              .arg(leidas.documentos->RecordCount()));

    // Written as saving writes it, and read again. The bytes and the check before writing must
    // agree with composing the text and parsing it.
    QByteArray bytes;
    ComponeBytesXMLSolicitud(leidas.vacantes, leidas.resultas, leidas.cursos, leidas.documentos, lectura.marca,
                             bytes);
    const QString texto = ComponeXMLSolicitud(leidas.vacantes, leidas.resultas, leidas.cursos,
                                              leidas.documentos, lectura.marca);
    MARBEL_FUZZ_EXIGE(bytes == BytesXMLSolicitud(texto));
    const bool valido = EsXMLSolicitudValido(bytes);
    MARBEL_FUZZ_EXIGE(valido == EsXMLValido(texto));
    // A value holding a character XML does not admit goes to the trace file on saving instead.
    if (!valido) return 0;
    const QString copia = QStringLiteral("copia.xml");
    EscribeFichero(carpeta + copia, bytes);
    Listas releidas;
    const LecturaXML relectura = LeeXMLSolicitud(carpeta, copia, releidas.resultas, releidas.vacantes,
                                                 releidas.cursos, releidas.documentos);
    MARBEL_FUZZ_EXIGE(relectura.Leido());
    MARBEL_FUZZ_EXIGE(relectura.marca == lectura.marca);
    MARBEL_FUZZ_EXIGE(Contenido(releidas) == contenido);
    return 0;
}
