// The list file of an application (the ".xml" beside its document): the input is the file. It is
// read into the four tables as reloading an application reads it; a file that is refused must
// leave the tables as they were, and one that is read must come back the same when written and
// read again (every value is escaped on writing).
#include <vector>

#include "ComunFuzz.h"
#include "TablasCatalogo.h"
#include "XMLSolicitud.h"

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
