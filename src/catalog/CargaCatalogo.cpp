#include "CargaCatalogo.h"

#include <new>

#include "FallosCatalogo.h"
#include "LectorCatalogo.h"
#include "ListasPlazas.h"
#include "ServicioMensajes.h"
#include "TablasCatalogo.h"
#include "ValoresConfiguracion.h"
#include "XmlDocumento.h"

namespace marbel {
namespace {

// Loads conf.xml; a file that is missing, unreadable or not XML fails naming it, with the parser's
// reason and position.
void CargaConf(XmlDocumento& conf, const QString& ruta)
{
    if (conf.Carga(ruta)) return;
    const QString motivo = conf.Motivo();
    if (motivo == u"no existe")
        throw FalloFichero(fallos::FicheroNoEncontrado, descripciones::FicheroNoEncontrado, ruta);
    // The legacy line keeps its short description; the parser's reason and position go on a line
    // of their own, after the path.
    if (motivo.startsWith(u"no es un XML válido: "))
        throw FalloFichero(fallos::XmlNoValido, QStringLiteral("No es un XML válido"), ruta,
                           motivo.mid(21, 1).toUpper() + motivo.mid(22));
    throw FalloFichero(fallos::ErrorAccesoRuta, descripciones::ErrorAccesoRuta, ruta,
                       motivo.at(0).toUpper() + motivo.mid(1));
}

// The text of a node of conf.xml that must be there; `nodo` names it as whoever edits the file
// finds it.
QString TextoObligatorio(const XmlDocumento& xml, const QString& ruta, const QString& fichero, const QString& nodo)
{
    const XmlNodo encontrado = xml.SeleccionaNodo(ruta);
    if (!encontrado)
        throw FalloFichero(fallos::VariableNoEstablecida, descripciones::VariableNoEstablecida, fichero,
                           QStringLiteral("Falta %1.").arg(nodo));
    return encontrado.Texto();
}

} // namespace

ResultadoCarga CargaCatalogo(const QString& carpetaPrograma, const QString& rutaFicheros, Catalogo& cat,
                             ServicioMensajes& mensajes, ProgresoCarga& progreso, const QString& rutaTrabajo,
                             const CompruebaPlazasPorHoja& plazasPorHoja)
{
    LectorCatalogo lector(rutaFicheros, mensajes, rutaTrabajo);
    const int16_t paso = kPasoProgreso;
    const auto avanza = [&] { progreso.Suma(paso); };
    int linea = 0;
    const auto falla = [&](const Fallo& f) {
        // The pointer goes back to normal before the message, or it stays busy over the whole
        // program.
        if (linea > 1) progreso.PunteroEspera(false);
        mensajes.Muestra(QStringLiteral("Error en línea ") + QString::number(linea) + QStringLiteral(".") +
                             f.Descripcion() + QStringLiteral(" ") + QString::number(f.Numero()) +
                             LineasDeFichero(f),
                         ServicioMensajes::TituloPrograma, ServicioMensajes::Icono::Ninguno,
                         ServicioMensajes::Botones::Aceptar);
        return ResultadoCarga{ResultadoCarga::Estado::Fallida, linea, f.Numero(), f.Descripcion(),
                              LineasDeFichero(f)};
    };
    try {
        linea = 1;
        progreso.PunteroEspera(true);

        linea = 2;
        progreso.MuestraTexto(lector.LeeTexto(QStringLiteral("FicheroTexto.txt")));

        linea = 3;
        const QString rutaConf = carpetaPrograma + QStringLiteral("/conf.xml");
        XmlDocumento conf;
        CargaConf(conf, rutaConf);
        const QString nombre = TextoObligatorio(conf, QStringLiteral("//Configuracion/@Nombre"), rutaConf,
                                                QStringLiteral("el atributo Nombre del elemento <Configuracion>"));
        TextoObligatorio(conf, QStringLiteral("//Configuracion/Gaceta/Texto"), rutaConf,
                         QStringLiteral("el elemento <Texto> del elemento <Gaceta> de <Configuracion>"));
        // The settings the form reads later are checked now, by the same rule: a wrong one stops
        // here rather than after the whole catalog has loaded.
        if (const QString motivo = CompruebaValoresConf(conf); !motivo.isEmpty())
            throw FalloFichero(fallos::LlamadaNoValida, descripciones::LlamadaNoValida, rutaConf,
                               motivo.at(0).toUpper() + motivo.mid(1));
        // More posts a page than a printed sheet takes with its barcode would print pages whose
        // rows run onto the next sheet.
        if (plazasPorHoja)
            if (const XmlNodo n = conf.SeleccionaNodo(QStringLiteral("//Configuracion/@numPlazasPorPag")))
                if (const std::optional<int> plazas = LeePlazasPorPagina(n.Texto()))
                    if (const QString motivo = plazasPorHoja(*plazas); !motivo.isEmpty())
                        throw FalloFichero(fallos::LlamadaNoValida, descripciones::LlamadaNoValida, rutaConf,
                                           motivo);

        linea = 4;
        progreso.MuestraTitulo(nombre + QStringLiteral(" ") + QStringLiteral(MARBEL_VERSION));

        linea = 5;
        progreso.FijaMaximo(660);
        progreso.FijaMaximo(progreso.Maximo() + paso * 4 * TablaDe(cat.rsCuerpos).RecordCount());
        progreso.FijaValor(0);

        linea = 6;
        CreaRsAreas(cat.rsAreas);
        lector.CargaSituaciones(cat.rsSituaciones);
        CreaRsZonas(cat.rsZonas);
        lector.CargaGrupos(cat.rsGrupos);
        CreaRsAreas(cat.rsAreas2);
        CreaRsZonas2(cat.rsZonas2);

        linea = 7;
        lector.RellenaZonas(QStringLiteral("F0013.enc"), cat.rsZonas);
        lector.RellenaAreas(QStringLiteral("F0014.enc"), cat.rsAreas);
        lector.RellenaAreas(QStringLiteral("F0014.enc"), cat.rsAreas2);
        lector.RellenaZonas2(QStringLiteral("F0013.enc"), cat.rsZonas2);

        linea = 8;
        progreso.FijaMaximo(progreso.Maximo() + paso * TablaDe(cat.rsGrupos).RecordCount());
        avanza();

        linea = 9;
        lector.CargaLocalidades(cat.rsLocalidades);
        cat.rsLocalidadesClon = cat.rsLocalidades->Clone();
        avanza();
        progreso.Refresca();

        linea = 10;
        CreaRsCursos(cat.rsSolCursos);
        avanza();
        lector.CargaInstituciones(cat.rsInstituciones);
        progreso.Refresca();

        linea = 11;
        lector.CargaConsejerias(cat.rsConsejerias);
        lector.CargaConsejerias(cat.rsConsejerias2);
        avanza();

        linea = 12;
        CreaRsProvincias(cat.rsProvincias);
        avanza();
        lector.RellenaProvincias(QStringLiteral("F0002.enc"), cat.rsProvincias);
        avanza();
        CreaRsProvincias(cat.rsProvincias2);
        avanza();
        progreso.Refresca();
        lector.RellenaProvincias(QStringLiteral("F0001.enc"), cat.rsProvincias2);
        avanza();

        linea = 13;
        CreaRsSolicitud(cat.rsSolResultas);
        avanza();
        CreaRsSolicitud(cat.rsSolVacantes);
        avanza();

        linea = pasos_carga::Convocatorias;
        // These two report their own failure, and the program cannot go on without them.
        if (!lector.CargaConvocatorias(QStringLiteral("F0010.enc"), cat.rsConvocatorias10, cat.rsAreas)) {
            progreso.PunteroEspera(false);
            return {ResultadoCarga::Estado::FinPrograma, linea, 0, QString(), QString()};
        }
        avanza();
        if (!lector.CargaConvocatorias(QStringLiteral("F0009.enc"), cat.rsConvocatorias9, cat.rsAreas)) {
            progreso.PunteroEspera(false);
            return {ResultadoCarga::Estado::FinPrograma, linea, 0, QString(), QString()};
        }
        avanza();

        linea = 15;
        lector.CargaPlazasCuerpos(cat.rsPlazasCuerpos);
        avanza();
        lector.CargaPlazasGrupos(cat.rsPlazasGrupos);
        avanza();
        progreso.Refresca();

        linea = 16;
        lector.CreaRsOferta(QStringLiteral("R"), cat.rsOfertaResultas, cat);
        avanza();
        lector.CreaRsOferta(QStringLiteral("V"), cat.rsOfertaVacantes, cat);
        avanza();

        linea = 17;
        CargaPlazasPorCuerpo(cat.rsCuerpos, cat.aPlazasCuerpo, cat, progreso, paso);
        avanza();

        linea = 18;
        CargaPlazasPorGrupo(cat.rsGrupos, cat.aPlazasGrupo, cat, progreso, paso);
        avanza();

        linea = 19;
        lector.CargaLocalidades(cat.rsLocalidadesVac);
        progreso.Suma(1);
        lector.CargaLocalidades(cat.rsLocalidadesRes);

        linea = 20;
        CreaRsDocumentos(cat.rsSolDocumentos);
        progreso.Suma(1);

        linea = pasos_carga::Ultimo;
        progreso.CargaFinalizada();
        progreso.PunteroEspera(false);
        progreso.FijaValor(progreso.Maximo());
        return {};
    } catch (const Fallo& f) {
        return falla(f);
    } catch (const std::bad_alloc&) {
        // A table that does not fit in memory: reported as any failure, with what it took given
        // back on the way out (the working file too).
        return falla(Fallo(fallos::MemoriaInsuficiente, descripciones::MemoriaInsuficiente));
    }
}

ResultadoCarga CargaCuerposInicio(const QString& rutaFicheros, Catalogo& cat, ServicioMensajes& mensajes,
                                  const QString& rutaTrabajo)
{
    try {
        LectorCatalogo(rutaFicheros, mensajes, rutaTrabajo).CargaCuerpos(cat.rsCuerpos);
        return {};
    } catch (const Fallo& f) {
        return {ResultadoCarga::Estado::Fallida, 0, f.Numero(), f.Descripcion(), LineasDeFichero(f)};
    } catch (const std::bad_alloc&) {
        return {ResultadoCarga::Estado::Fallida, 0, fallos::MemoriaInsuficiente, descripciones::MemoriaInsuficiente,
                LineasDeFichero(rutaFicheros + QStringLiteral("F0004.enc"), {})};
    }
}

} // namespace marbel
