// The users file usuarios.xml: the input is the file. It is loaded as the program loads it at
// sign-in, looked up as sign-in does, and then changed as setting a password does (under the
// lock, reading the file again, in the scratch folder).
//
// What must hold whatever the file says: a file that could not be read is never written over;
// after a password is set for a DNI, that password and no other signs the DNI in, and the entries
// of other DNIs are all still there.
#include "ComunFuzz.h"
#include "Sesion.h"
#include "Validacion.h"

using namespace marbel;
using namespace marbel::fuzz;

namespace {

const QString kDni = QStringLiteral("12345678Z");
const QString kPwd = QStringLiteral("CLAVE NUEVA");
// The DNIs a seed may hold: the sample user's, and one that is given a password here.
const QString kOtrosDni[] = {QStringLiteral("11111111H"), QStringLiteral("87654321X")};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    IniciaQt(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t tamano)
{
    ReiniciaEstado();
    const QString carpeta = SubcarpetaTemporal(QStringLiteral("usuarios"));
    const QString ruta = carpeta + QStringLiteral("usuarios.xml");
    const QByteArray contenido = Bytes(datos, tamano);
    EscribeFichero(ruta, contenido);

    MensajesMudos mensajes;
    Sesion sesion(carpeta, mensajes);
    MARBEL_FUZZ_EXIGE(CargaUsuarios(sesion, ruta));
    const bool danado = !sesion.usuario.FalloUsuarios.isEmpty();
    const int antes = CuentaUsuarios(sesion);
    if (danado) MARBEL_FUZZ_EXIGE(antes == 0);
    for (const QString& dni : {kDni, kOtrosDni[0], kOtrosDni[1]}) {
        const bool existe = ExisteUsuario(sesion, dni);
        const QString pwd = ObtenPwd(sesion, dni);
        (void)ValidaUsuario(sesion, dni, pwd);
        if (danado) MARBEL_FUZZ_EXIGE(!existe && pwd.isEmpty());
    }
    int otrosAntes = 0;
    for (const QString& dni : kOtrosDni)
        otrosAntes += ExisteUsuario(sesion, dni) ? 1 : 0;

    QString error;
    bool sustituida = false;
    const bool fijada = FijaPwdUsuario(sesion, kDni, kPwd, &error, &sustituida);
    Traza(QStringLiteral("%1 usuarios%2; %3")
              .arg(antes)
              .arg(danado ? QStringLiteral(", dañado") : QString(),
                   fijada ? QStringLiteral("contraseña fijada") : error));
    if (danado) {
        // Whatever was in it stays as it was.
        MARBEL_FUZZ_EXIGE(!fijada);
        MARBEL_FUZZ_EXIGE(LeeFichero(ruta) == contenido);
        return 0;
    }
    if (!fijada) {
        MARBEL_FUZZ_EXIGE(!error.isEmpty());
        return 0;
    }
    // Read back from the file, as the next sign-in reads it.
    Sesion despues(carpeta, mensajes);
    MARBEL_FUZZ_EXIGE(CargaUsuarios(despues, ruta));
    MARBEL_FUZZ_EXIGE(despues.usuario.FalloUsuarios.isEmpty());
    MARBEL_FUZZ_EXIGE(ValidaUsuario(despues, kDni, kPwd));
    MARBEL_FUZZ_EXIGE(!ValidaUsuario(despues, kDni, QStringLiteral("OTRA")));
    int otrosDespues = 0;
    for (const QString& dni : kOtrosDni)
        otrosDespues += ExisteUsuario(despues, dni) ? 1 : 0;
    MARBEL_FUZZ_EXIGE(otrosDespues == otrosAntes);

    QFile::remove(ruta);
    return 0;
}
