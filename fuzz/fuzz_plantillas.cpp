// The description of the application templates, plantillas.xml: the input is the description.
// It is loaded with the project's own conf.xml, its legal-order texts read both ways (the loaded
// description, and TextoOrdenConvocatoria on the file as saving reads it) and two templates
// composed from it: every page visible in the older variant, and some pages hidden in the newer.
#include "ComunFuzz.h"
#include "DocumentoWord.h"
#include "PlantillasSolicitud.h"

using namespace marbel;
using namespace marbel::fuzz;

namespace {

// Bodies of the sample with a legal-order text, one without, and codes that only look like one.
const QString kCuerpos[] = {QStringLiteral("A5"), QStringLiteral("A1"), QStringLiteral(" A5 "),
                            QStringLiteral("B2"), QStringLiteral("")};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Composing a template measures text: fonts need a GUI application.
    IniciaQt(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tamano)
{
    ReiniciaEstado();
    const QString ruta = SubcarpetaTemporal(QStringLiteral("plantillas")) + QStringLiteral("plantillas.xml");
    EscribeFichero(ruta, Bytes(datos, tamano));

    PlantillasSolicitud plantillas;
    QString error;
    const bool cargada =
        plantillas.Carga(ruta, CarpetaFuentes() + QStringLiteral("/data/programa/conf.xml"), &error);
    // Saving reads the same texts from the file: it accepts the description exactly when loading
    // does, and finds the same text for each body.
    for (const QString& cuerpo : kCuerpos) {
        QString texto, errorTexto;
        const bool leido = TextoOrdenConvocatoria(ruta, cuerpo, texto, &errorTexto);
        MARBEL_FUZZ_EXIGE(leido == cargada);
        if (leido)
            MARBEL_FUZZ_EXIGE(plantillas.TextoOrden(cuerpo) == texto);
        else
            MARBEL_FUZZ_EXIGE(!errorTexto.isEmpty() && texto.isEmpty());
    }
    if (!cargada) {
        Traza(error);
        MARBEL_FUZZ_EXIGE(!error.isEmpty());
        return 0;
    }
    const struct
    {
        const char* clave;
        VarianteWord variante;
    } composiciones[] = {{"DOT_11111", VarianteWord::W97}, {"DOT_10100", VarianteWord::WXP}};
    for (const auto& c : composiciones) {
        DocumentoWord doc;
        QString errorCompone;
        if (plantillas.Compone(QString::fromLatin1(c.clave), c.variante, doc, &errorCompone)) {
            Traza(QStringLiteral("%1: %2 campos, %3 tablas")
                      .arg(QLatin1String(c.clave))
                      .arg(doc.NombresCampos().size())
                      .arg(doc.NumeroTablas()));
        } else {
            Traza(errorCompone);
            MARBEL_FUZZ_EXIGE(!errorCompone.isEmpty());
        }
    }
    return 0;
}
