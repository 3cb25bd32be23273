// The settings file conf.xml: the input is the file. Three readers take it: the application form
// (LeeConfiguracionSolicitud), the templates (PlantillasSolicitud::Carga, with the project's own
// description) and the catalog loading (CargaCatalogo, which reads the competition's name and
// gazette text before any table). The program folder holds only conf.xml and FicheroTexto.txt,
// so the loading stops at its first table: what is under test is its reading of conf.xml.
#include "CargaCatalogo.h"
#include "ComunFuzz.h"
#include "ConfiguracionSolicitud.h"
#include "PlantillasSolicitud.h"
#include "TablasCatalogo.h"

using namespace marbel;
using namespace marbel::fuzz;

namespace {

QString CarpetaPrograma()
{
    return SubcarpetaTemporal(QStringLiteral("programa"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    IniciaQt(false);
    const QString ficheros = CarpetaPrograma() + QStringLiteral("ficheros/");
    QDir().mkpath(ficheros);
    QFile::copy(CarpetaFuzz() + QStringLiteral("/muestra/ficheros/FicheroTexto.txt"),
                ficheros + QStringLiteral("FicheroTexto.txt"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tamano)
{
    ReiniciaEstado();
    const QString rutaConf = CarpetaPrograma() + QStringLiteral("conf.xml");
    EscribeFichero(rutaConf, Bytes(datos, tamano));

    // The form: either every setting, or a reason and the settings untouched.
    ConfiguracionSolicitud conf;
    conf.Nombre = QStringLiteral("sin leer");
    QString error = QStringLiteral("sin error");
    if (LeeConfiguracionSolicitud(CarpetaPrograma(), conf, &error)) {
        MARBEL_FUZZ_EXIGE(error.isEmpty());
        MARBEL_FUZZ_EXIGE(conf.ClaveTabs.size() == 9 && conf.ClaveTabs.startsWith(u"DOT_"));
        for (int i = 0; i < 5; ++i) {
            MARBEL_FUZZ_EXIGE(conf.ClaveTabs[4 + i] == (conf.Visible(i) ? u'1' : u'0'));
            (void)conf.aTabs[size_t(i)].TituloSobreGrid.size();
        }
        (void)conf.Titulo(QStringLiteral(MARBEL_VERSION));
    } else {
        MARBEL_FUZZ_EXIGE(!error.isEmpty() && error != u"sin error");
        MARBEL_FUZZ_EXIGE(conf.Nombre == u"sin leer");
    }

    // The templates take the name, the gazette and the pages' headings from it.
    PlantillasSolicitud plantillas;
    QString errorPlantillas;
    if (!plantillas.Carga(CarpetaFuentes() + QStringLiteral("/data/plantillas/plantillas.xml"), rutaConf,
                          &errorPlantillas))
        MARBEL_FUZZ_EXIGE(!errorPlantillas.isEmpty());

    // The loading: it must stop, and say so, at conf.xml or at the first table, which is missing.
    MensajesMudos mensajes;
    ProgresoCarga progreso;
    Catalogo cat;
    CreaTabla(cat.rsCuerpos, formato::Cuerpos);
    const ResultadoCarga r =
        CargaCatalogo(CarpetaPrograma(), CarpetaPrograma() + QStringLiteral("ficheros/"), cat, mensajes,
                      progreso, SubcarpetaTemporal(QStringLiteral("trabajo")));
    Traza(QStringLiteral("formulario: %1; plantillas: %2; carga: paso %3")
              .arg(error.isEmpty() ? conf.ClaveTabs : error.section(u'\n', -1),
                   errorPlantillas.isEmpty() ? QStringLiteral("cargadas")
                                             : errorPlantillas.section(u'\n', 0, 0))
              .arg(r.paso));
    MARBEL_FUZZ_EXIGE(r.estado == ResultadoCarga::Estado::Fallida);
    MARBEL_FUZZ_EXIGE(r.paso == 3 || r.paso == 6);
    MARBEL_FUZZ_EXIGE(mensajes.mostrados > 0);
    return 0;
}
