// The office reader's barcode texts: what a PDF417 symbol of a printed application decodes to.
// The input is a batch of such texts separated by the byte 0x1E (the record separator, which no
// barcode text holds); each one is taken apart (InterpretaCodigoBarras) and added to a reader as
// a page of its own (LectorSolicitudes::AgregaCodigo), and the reader then puts the applications
// together and checks them, as it does after reading scanned pages.
#include "ComunFuzz.h"
#include "HojaCodigoBarras.h"
#include "LectorSolicitudes.h"

using namespace marbel;
using namespace marbel::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    IniciaQt(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tamano)
{
    ReiniciaEstado();
    const QList<QByteArray> textos = Bytes(datos, tamano).split('\x1e');
    LectorSolicitudes lector;
    int pagina = 0;
    for (const QByteArray& texto : textos) {
        HojaCodigoBarras hoja;
        QString error;
        if (InterpretaCodigoBarras(texto, hoja, &error)) {
            MARBEL_FUZZ_EXIGE(error.isEmpty());
            MARBEL_FUZZ_EXIGE(hoja.clave.size() == HojaCodigoBarras::kLargoClave);
            if (hoja.tipo == HojaCodigoBarras::Tipo::Primera)
                MARBEL_FUZZ_EXIGE(hoja.campos.size() == HojaCodigoBarras::kCampos);
            else
                MARBEL_FUZZ_EXIGE(!hoja.plazas.isEmpty());
            for (const QString& campo : hoja.campos)
                (void)DeshaceSustitucionesCodBarras(campo);
            (void)hoja.Nombre();
        } else {
            MARBEL_FUZZ_EXIGE(!error.isEmpty());
        }
        lector.AgregaCodigo({QStringLiteral("lote.pdf"), ++pagina}, texto);
    }
    const QList<SolicitudLeida> solicitudes = lector.Solicitudes();
    const QList<ProblemaLectura> problemas = lector.Problemas();
    for (const SolicitudLeida& s : solicitudes) {
        MARBEL_FUZZ_EXIGE(s.campos.isEmpty() || s.campos.size() == HojaCodigoBarras::kCampos);
        // What is wrong with an application is among the reader's problems too.
        MARBEL_FUZZ_EXIGE(problemas.size() >= s.problemas.size());
        for (const SolicitudLeida::Plaza& p : s.vacantes + s.resultas)
            MARBEL_FUZZ_EXIGE(!p.codigo.isEmpty());
    }
    for (const ProblemaLectura& p : problemas)
        Traza(p.Linea());
    for (const SolicitudLeida& s : solicitudes)
        Traza(QStringLiteral("%1: %2 hojas, %3 campos, %4 vacantes, %5 resultas")
                  .arg(s.clave)
                  .arg(s.hojas.size())
                  .arg(s.campos.size())
                  .arg(s.vacantes.size())
                  .arg(s.resultas.size()));
    return 0;
}
