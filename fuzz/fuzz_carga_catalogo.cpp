// The whole loading of a catalog, as the program does it at start-up and after signing in:
// CargaCuerposInicio, then CargaCatalogo over every table, the post lists and conf.xml.
//
// The program folder is the small sample of fuzz/muestra/. The first byte of the input picks the
// file the rest of the input replaces (its remainder modulo the number of files): one of the
// catalog files, FicheroTexto.txt or conf.xml; the others stay as in the sample, so that the
// loading gets past them to the file under test and on to what follows it.
#include "CargaCatalogo.h"
#include "Catalogo.h"
#include "ComunFuzz.h"
#include "FicheroCifrado.h"

using namespace marbel;
using namespace marbel::fuzz;

namespace {

// Relative to the program folder.
const char* const kFicheros[] = {
    "ficheros/F0001.enc",        "ficheros/F0002.enc", "ficheros/F0003.enc", "ficheros/F0004.enc",
    "ficheros/F0005.enc",        "ficheros/F0006.enc", "ficheros/F0007.enc", "ficheros/F0008.enc",
    "ficheros/F0009.enc",        "ficheros/F0010.enc", "ficheros/F0011.enc", "ficheros/F0012.enc",
    "ficheros/F0013.enc",        "ficheros/F0014.enc", "ficheros/F0015.enc", "ficheros/F0016.enc",
    "ficheros/FicheroTexto.txt", "conf.xml",
};
constexpr size_t kNumeroFicheros = sizeof(kFicheros) / sizeof(kFicheros[0]);

QString CarpetaPrograma()
{
    return SubcarpetaTemporal(QStringLiteral("programa"));
}

// Every table, every post list, read to its end.
void RecorreCatalogo(const Catalogo& cat)
{
    for (const RecordsetPtr& rs : TablasPorNombre(cat)) {
        if (!rs || rs->State() != Recordset::adStateOpen || rs->RecordCount() == 0) continue;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            for (int i = 0; i < rs->FieldCount(); ++i)
                (void)rs->Text(i);
    }
    for (const PlazasCuerpo& p : cat.aPlazasCuerpo)
        for (const RecordsetPtr& rs : {p.rsResultas, p.rsVacantes})
            if (rs) (void)rs->RecordCount();
    for (const PlazasGrupo& p : cat.aPlazasGrupo)
        for (const RecordsetPtr& rs : {p.rsResultas, p.rsVacantes})
            if (rs) (void)rs->RecordCount();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    IniciaQt(false);
    const QString muestra = CarpetaFuzz() + QStringLiteral("/muestra/");
    CopiaCarpeta(muestra, CarpetaPrograma());
    CopiaCarpeta(muestra + QStringLiteral("ficheros/"), CarpetaPrograma() + QStringLiteral("ficheros/"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tamano)
{
    if (tamano == 0) return 0;
    ReiniciaEstado();
    const QString relativo = QString::fromLatin1(kFicheros[datos[0] % kNumeroFicheros]);
    const QString ruta = CarpetaPrograma() + relativo;
    EscribeFichero(ruta, Bytes(datos + 1, tamano - 1));

    MensajesMudos mensajes;
    ProgresoCarga progreso;
    Catalogo cat;
    const QString ficheros = CarpetaPrograma() + QStringLiteral("ficheros/");
    const QString trabajo = SubcarpetaTemporal(QStringLiteral("trabajo"));
    const ResultadoCarga inicio = CargaCuerposInicio(ficheros, cat, mensajes, trabajo);
    if (inicio.Terminada()) {
        const ResultadoCarga r = CargaCatalogo(CarpetaPrograma(), ficheros, cat, mensajes, progreso, trabajo);
        // A loading that ends otherwise has said why.
        MARBEL_FUZZ_EXIGE(r.Terminada() || mensajes.mostrados > 0);
        MARBEL_FUZZ_EXIGE(r.Terminada() || (r.paso >= 1 && r.paso <= pasos_carga::Ultimo));
        Traza(relativo + QStringLiteral(": paso %1, %2 cuerpos, %3 listas de plazas %4")
                             .arg(r.paso)
                             .arg(cat.rsCuerpos->RecordCount())
                             .arg(cat.aPlazasCuerpo.size())
                             .arg(r.descripcion));
    } else {
        Traza(relativo + QStringLiteral(": no se cargan los cuerpos: ") + inicio.descripcion);
    }
    RecorreCatalogo(cat);

    // The sample file back, for the next input.
    QFile::remove(ruta);
    QFile::copy(CarpetaFuzz() + QStringLiteral("/muestra/") + relativo, ruta);
    return 0;
}
