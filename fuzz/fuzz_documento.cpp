// The document reader: the input is a document file as the program opens it (a saved
// application, a template, the manual), an Office Open XML package: a ZIP of XML parts. It is
// opened from its bytes, everything a reloading reads of it is read (fields, check boxes,
// bookmarks, tables, pictures, the text), and what opened is written back and opened again: the
// copy must hold the same text and the same fields.
#include "ComunFuzz.h"
#include "DocumentoOoxml.h"
#include "DocumentoWord.h"

using namespace marbel;
using namespace marbel::fuzz;

namespace {

// What a reloading reads of a document, as one list to compare two openings by.
QStringList Lectura(const DocumentoWord& doc)
{
    QStringList r;
    r << doc.Texto();
    for (const QString& campo : doc.NombresCampos()) {
        r << campo << doc.ResultadoCampo(campo).value_or(QStringLiteral("<sin resultado>"));
        if (const std::optional<bool> v = doc.ValorCasilla(campo)) r << QString::number(*v ? 1 : 0);
    }
    for (const QString& marcador : doc.NombresMarcadores())
        r << marcador << doc.TextoMarcador(marcador).value_or(QStringLiteral("<sin texto>"));
    const int tablas = doc.NumeroTablas();
    r << QString::number(tablas);
    for (int t = 1; t <= tablas; ++t) {
        const int filas = doc.NumeroFilas(t);
        r << QStringLiteral("%1x%2").arg(filas).arg(doc.NumeroColumnas(t));
        for (int f = 1; f <= filas; ++f)
            for (int c = 1; c <= doc.NumeroCeldas(t, f); ++c)
                r << doc.TextoCelda(t, f, c).value_or(QStringLiteral("<sin celda>"));
    }
    r << QString::number(doc.NumeroImagenes());
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Pictures are decoded and text measured: a GUI application.
    IniciaQt(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tamano)
{
    ReiniciaEstado();
    const QByteArray paquete = Bytes(datos, tamano);

    // The model alone: a failure leaves it as it was.
    documento::Documento modelo;
    QString error;
    const bool leido = DocumentoOoxml::Lee(paquete, modelo, &error);
    if (!leido) MARBEL_FUZZ_EXIGE(!error.isEmpty());

    DocumentoWord doc;
    QString errorDoc;
    const bool abierto = doc.AbreBytes(paquete, &errorDoc);
    MARBEL_FUZZ_EXIGE(abierto == leido);
    if (!abierto) {
        Traza(errorDoc);
        MARBEL_FUZZ_EXIGE(!errorDoc.isEmpty());
        return 0;
    }
    const QStringList lectura = Lectura(doc);
    Traza(QStringLiteral("%1 campos, %2 tablas, %3 imágenes")
              .arg(doc.NombresCampos().size())
              .arg(doc.NumeroTablas())
              .arg(doc.NumeroImagenes()));
    if (doc.NumeroImagenes() > 0) {
        (void)doc.Imagen(1);
        (void)doc.TamanoImagen(1);
    }

    QByteArray copia;
    QString errorCopia;
    MARBEL_FUZZ_EXIGE(doc.Bytes(copia, &errorCopia));
    DocumentoWord otro;
    MARBEL_FUZZ_EXIGE(otro.AbreBytes(copia, &errorCopia));
    MARBEL_FUZZ_EXIGE(Lectura(otro) == lectura);
    return 0;
}
