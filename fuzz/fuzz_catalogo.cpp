// Catalog files: unscrambling and the loader of each table.
//
// The first byte of the input picks the catalog file it stands for (its remainder modulo the
// number of files); the rest is that file's content, scrambled as the catalog tools write it.
// The file goes through its loader exactly as the program loads it (DescifraFichero, the working
// file, the columns of each line); the tables a loader looks things up in come from the small
// sample catalog in fuzz/muestra/. Each line of the content also goes through DescifraLinea, and
// what unscrambles must scramble back to itself. A file a loader takes must be made of its
// table's lines: none wider than the file's last column, none that is not blank without its key
// columns, and no empty file where every catalog has rows (formato::FormaFichero).
#include <algorithm>
#include <functional>

#include "Catalogo.h"
#include "ComunFuzz.h"
#include "FallosCatalogo.h"
#include "FicheroCifrado.h"
#include "FormatoCatalogo.h"
#include "LectorCatalogo.h"
#include "PaginasCodigo.h"
#include "TablasCatalogo.h"

using namespace marbel;
using namespace marbel::fuzz;

namespace {

struct Cargador
{
    const char* fichero;
    std::function<void(LectorCatalogo& lector, Catalogo& cat, const QString& fichero)> carga;
    const formato::FormaFichero* forma = nullptr; // none for the plain text
};

// The tables the loaders of calls and offers read: loaded afresh for each input from the sample,
// since a loader moves their cursors and filters.
void CargaReferencias(Catalogo& cat, bool conConvocatorias)
{
    MensajesMudos mensajes;
    LectorCatalogo lector(SubcarpetaTemporal(QStringLiteral("muestra")) + QStringLiteral("ficheros/"),
                          mensajes, SubcarpetaTemporal(QStringLiteral("trabajo-muestra")));
    CreaRsAreas(cat.rsAreas);
    lector.RellenaAreas(QStringLiteral("F0014.enc"), cat.rsAreas);
    if (!conConvocatorias) return;
    MARBEL_FUZZ_EXIGE(
        lector.CargaConvocatorias(QStringLiteral("F0010.enc"), cat.rsConvocatorias10, cat.rsAreas));
    MARBEL_FUZZ_EXIGE(
        lector.CargaConvocatorias(QStringLiteral("F0009.enc"), cat.rsConvocatorias9, cat.rsAreas));
}

const std::vector<Cargador>& Cargadores()
{
    static const std::vector<Cargador> cargadores = {
        {"F0004.enc", [](LectorCatalogo& l, Catalogo& c, const QString&) { l.CargaCuerpos(c.rsCuerpos); },
         &formato::FormaCuerpos},
        {"F0005.enc", [](LectorCatalogo& l, Catalogo& c, const QString&) { l.CargaGrupos(c.rsGrupos); },
         &formato::FormaGrupos},
        {"F0003.enc",
         [](LectorCatalogo& l, Catalogo& c, const QString&) { l.CargaLocalidades(c.rsLocalidades); },
         &formato::FormaLocalidades},
        {"F0006.enc",
         [](LectorCatalogo& l, Catalogo& c, const QString&) { l.CargaConsejerias(c.rsConsejerias); },
         &formato::FormaConsejerias},
        {"F0007.enc",
         [](LectorCatalogo& l, Catalogo& c, const QString&) { l.CargaPlazasGrupos(c.rsPlazasGrupos); },
         &formato::FormaPlazasGrupos},
        {"F0008.enc",
         [](LectorCatalogo& l, Catalogo& c, const QString&) { l.CargaPlazasCuerpos(c.rsPlazasCuerpos); },
         &formato::FormaPlazasCuerpos},
        {"F0015.enc",
         [](LectorCatalogo& l, Catalogo& c, const QString&) { l.CargaSituaciones(c.rsSituaciones); },
         &formato::FormaSituaciones},
        {"F0016.enc",
         [](LectorCatalogo& l, Catalogo& c, const QString&) { l.CargaInstituciones(c.rsInstituciones); },
         &formato::FormaInstituciones},
        {"F0010.enc",
         [](LectorCatalogo& l, Catalogo& c, const QString& f) {
             CargaReferencias(c, false);
             // It reports its own failure; thrown here only so that the file counts as not taken.
             if (!l.CargaConvocatorias(f, c.rsConvocatorias10, c.rsAreas))
                 throw Fallo(fallos::FormatoNoValido, QStringLiteral("error al cargar plazas"));
         },
         &formato::FormaConvocatorias},
        {"F0002.enc",
         [](LectorCatalogo& l, Catalogo& c, const QString& f) {
             CreaRsProvincias(c.rsProvincias);
             l.RellenaProvincias(f, c.rsProvincias);
         },
         &formato::FormaProvincias},
        {"F0014.enc",
         [](LectorCatalogo& l, Catalogo& c, const QString& f) {
             CreaRsAreas(c.rsAreas2);
             l.RellenaAreas(f, c.rsAreas2);
         },
         &formato::FormaAreas},
        {"F0013.enc",
         [](LectorCatalogo& l, Catalogo& c, const QString& f) {
             CreaRsZonas(c.rsZonas);
             l.RellenaZonas(f, c.rsZonas);
         },
         &formato::FormaZonas},
        {"F0013.enc",
         [](LectorCatalogo& l, Catalogo& c, const QString& f) {
             CreaRsZonas2(c.rsZonas2);
             l.RellenaZonas2(f, c.rsZonas2);
         },
         &formato::FormaZonas},
        {"F0012.enc",
         [](LectorCatalogo& l, Catalogo& c, const QString&) {
             CargaReferencias(c, true);
             l.CreaRsOferta(QStringLiteral("R"), c.rsOfertaResultas, c);
         },
         &formato::FormaOferta},
        {"F0011.enc",
         [](LectorCatalogo& l, Catalogo& c, const QString&) {
             CargaReferencias(c, true);
             l.CreaRsOferta(QStringLiteral("V"), c.rsOfertaVacantes, c);
         },
         &formato::FormaOferta},
        {"FicheroTexto.txt", [](LectorCatalogo& l, Catalogo&, const QString& f) { l.LeeTexto(f); }},
    };
    return cargadores;
}

// Every line of the content, unscrambled on its own: a line that unscrambles scrambles back to
// itself.
void DescifraLineas(const QByteArray& contenido)
{
    const QString texto = pagina_codigo::DesdeWindows1252(contenido);
    for (const QStringView linea : QStringView(texto).split(u'\n')) {
        const QString l = linea.toString();
        try {
            const QString plana = DescifraLinea(l, kDesplazamientoCatalogo);
            MARBEL_FUZZ_EXIGE(plana.size() == l.size());
            MARBEL_FUZZ_EXIGE(CifraLinea(plana) == l);
        } catch (const Fallo&) {
            // A character that leaves the code page: the documented failure.
        }
    }
}

// Whether the plain lines of `contenido` are those of `forma`, as a loader that took the file
// promises; nothing to say (true) when a line does not unscramble, since then no loader takes it.
// The plain text is made as the working file is (each line that is not empty, then CR LF) and cut
// into lines as the loaders cut it.
bool LineasDeLaForma(const QByteArray& contenido, const formato::FormaFichero& forma)
{
    int ancho = 0;
    for (const auto& c : forma.columnas)
        if (c.inicio > 0) ancho = std::max(ancho, c.inicio + c.largo - 1);
    const QString texto = pagina_codigo::DesdeWindows1252(contenido);
    QString plano;
    int lineas = 0;
    for (const QStringView trozo : QStringView(texto).split(u'\n'))
        for (const QStringView cifrada : trozo.split(u'\r')) {
            if (cifrada.isEmpty()) continue;
            try {
                plano += DescifraLinea(cifrada.toString(), kDesplazamientoCatalogo) + QStringLiteral("\r\n");
            } catch (const Fallo&) {
                return true;
            }
            ++lineas;
        }
    if (lineas == 0) return forma.admiteVacio;
    plano.chop(1); // the last LF ends the last line
    for (QString linea : plano.split(u'\n')) {
        if (linea.endsWith(u'\r')) linea.chop(1);
        while (linea.endsWith(u' '))
            linea.chop(1);
        if (linea.size() > ancho) return false;
        if (linea.isEmpty()) continue;
        for (const auto& c : forma.columnas) {
            const QString columna = linea.mid(c.inicio - 1, c.largo);
            if (c.clave && columna.count(u' ') == columna.size()) return false;
        }
    }
    return true;
}

// Every table the loaders filled is walked to its end, reading each field.
void RecorreTablas(const Catalogo& cat)
{
    for (const RecordsetPtr& rs : TablasPorNombre(cat)) {
        if (!rs || rs->State() != Recordset::adStateOpen || rs->RecordCount() == 0) continue;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext())
            for (int i = 0; i < rs->FieldCount(); ++i)
                (void)rs->Text(i);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    IniciaQt(false);
    CopiaCarpeta(CarpetaFuzz() + QStringLiteral("/muestra/ficheros/"),
                 SubcarpetaTemporal(QStringLiteral("muestra")) + QStringLiteral("ficheros/"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tamano)
{
    if (tamano == 0) return 0;
    ReiniciaEstado();
    const Cargador& cargador = Cargadores()[datos[0] % Cargadores().size()];
    const QByteArray contenido = Bytes(datos + 1, tamano - 1);
    DescifraLineas(contenido);

    const QString carpeta = SubcarpetaTemporal(QStringLiteral("catalogo"));
    const QString fichero = QString::fromLatin1(cargador.fichero);
    EscribeFichero(carpeta + fichero, contenido);
    MensajesMudos mensajes;
    LectorCatalogo lector(carpeta, mensajes, SubcarpetaTemporal(QStringLiteral("trabajo")));
    Catalogo cat;
    try {
        cargador.carga(lector, cat, fichero);
        Traza(fichero + QStringLiteral(": cargado"));
        if (cargador.forma) MARBEL_FUZZ_EXIGE(LineasDeLaForma(contenido, *cargador.forma));
    } catch (const Fallo& f) {
        // A damaged file fails with its number and description, as documented.
        Traza(fichero + QStringLiteral(": ") + f.Descripcion());
    }
    RecorreTablas(cat);
    QFile::remove(carpeta + fichero);
    return 0;
}
