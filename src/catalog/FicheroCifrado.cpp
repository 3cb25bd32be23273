#include "FicheroCifrado.h"

#include <QFile>
#include <array>
#include <unistd.h>

#include "Fallo.h"
#include "FallosCatalogo.h"
#include "FicheroSeguro.h"
#include "PaginasCodigo.h"
#include "ServicioMensajes.h"

namespace marbel {
namespace {

// The code that `codigo` becomes after adding `desplazamiento`, as the 16-bit signed addition of
// the catalog tools does it; throws when the sum overflows or leaves the single-byte range.
int SumaCodigo(int codigo, int16_t desplazamiento)
{
    const int suma = codigo + desplazamiento;
    if (suma > INT16_MAX || suma < INT16_MIN)
        throw Fallo(fallos::Desbordamiento, descripciones::Desbordamiento);
    if (suma < 0 || suma > 255) throw Fallo(fallos::LlamadaNoValida, descripciones::LlamadaNoValida);
    return suma;
}

QString DesplazaLinea(const QString& linea, int desplazamiento)
{
    QByteArray bytes;
    bytes.reserve(linea.size());
    for (const QChar c : linea) {
        const int codigo = pagina_codigo::ByteWindows1252(c);
        if (codigo < 0) throw Fallo(fallos::LlamadaNoValida, descripciones::LlamadaNoValida);
        if (desplazamiento < INT16_MIN || desplazamiento > INT16_MAX)
            throw Fallo(fallos::Desbordamiento, descripciones::Desbordamiento);
        bytes.append(char(SumaCodigo(codigo, int16_t(desplazamiento))));
    }
    return pagina_codigo::DesdeWindows1252(bytes);
}

QString Capitaliza(const QString& texto)
{
    return texto.isEmpty() ? texto : texto.at(0).toUpper() + texto.mid(1);
}

} // namespace

bool CarpetaAdmiteEscritura(const QString& carpeta)
{
    return ::access(QFile::encodeName(carpeta).constData(), W_OK) == 0;
}

const QString AvisoCarpetaSoloLectura = QStringLiteral(
    "La carpeta del programa no admite escritura (quizá está instalado en una carpeta de solo lectura). "
    "Ejecútelo con --carpeta CARPETA, una carpeta del programa en la que se pueda escribir.");

QString DescifraLinea(const QString& linea, int16_t desplazamiento)
{
    return DesplazaLinea(linea, desplazamiento);
}

QString CifraLinea(const QString& linea, int16_t desplazamiento)
{
    // Negating INT16_MIN leaves 16 bits; DesplazaLinea reports it as an overflow.
    return DesplazaLinea(linea, -int(desplazamiento));
}

QByteArray LeeFicheroEntero(const QString& ruta)
{
    QByteArray datos;
    QString motivo;
    switch (LeeFicheroRegular(ruta, datos, &motivo)) {
    case FalloLectura::Ninguno:
        return datos;
    case FalloLectura::NoExiste:
        throw FalloFichero(fallos::FicheroNoEncontrado, descripciones::FicheroNoEncontrado, ruta);
    default:
        throw FalloFichero(fallos::ErrorAccesoRuta, descripciones::ErrorAccesoRuta, ruta, Capitaliza(motivo));
    }
}

QString DescifraFichero(const QString& carpeta, const QString& nombre, ServicioMensajes& mensajes,
                        const QString& carpetaTrabajo)
{
    const QString& carpetaTemp = carpetaTrabajo.isEmpty() ? carpeta : carpetaTrabajo;
    const QString trabajo = carpetaTemp + QStringLiteral("temp.tmp");
    QByteArray plano;
    // The working file is written whole and renamed into place: a link or a FIFO put there is
    // replaced, never written through.
    const auto guardaTrabajo = [&] {
        QString error;
        if (GuardaFicheroSeguro(trabajo, plano, &error, EnlaceAlGuardar::SustituyeElEnlace)) return;
        QString detalle = error.section(QLatin1Char('\n'), 2);
        if (!CarpetaAdmiteEscritura(carpetaTemp)) detalle += QStringLiteral("\n") + AvisoCarpetaSoloLectura;
        throw FalloFichero(fallos::ErrorAccesoRuta, descripciones::ErrorAccesoRuta, trabajo, detalle);
    };
    try {
        const QByteArray cifrado = LeeFicheroEntero(carpeta + nombre);

        // One table for the whole file: the plain byte of each scrambled byte, or -1 when adding the
        // offset leaves 0-255. Same rule as DescifraLinea, without a text per line.
        std::array<int, 256> tabla{};
        for (int b = 0; b < 256; ++b) {
            const int suma = b + kDesplazamientoCatalogo;
            tabla[b] = suma >= 0 && suma <= 255 ? suma : -1;
        }

        plano.reserve(cifrado.size() + cifrado.size() / 32);
        const char* p = cifrado.constData();
        const char* const fin = p + cifrado.size();
        int numeroLinea = 0; // of the catalog file, empty lines counted
        while (p < fin) {
            ++numeroLinea;
            // A line ends at CR LF, CR or LF.
            const char* finLinea = p;
            while (finLinea < fin && *finLinea != '\r' && *finLinea != '\n')
                ++finLinea;
            if (finLinea > p) {
                const qsizetype inicio = plano.size();
                plano.resize(inicio + (finLinea - p));
                char* destino = plano.data() + inicio;
                for (const char* q = p; q < finLinea; ++q) {
                    const int b = tabla[static_cast<unsigned char>(*q)];
                    if (b < 0) {
                        // The lines before this one still go to the working file.
                        plano.truncate(inicio);
                        try {
                            guardaTrabajo();
                        } catch (const Fallo&) {
                            // The character is what the user must hear about.
                        }
                        throw FalloFichero(fallos::LlamadaNoValida, descripciones::LlamadaNoValida,
                                           carpeta + nombre, QStringLiteral("Línea %1").arg(numeroLinea));
                    }
                    *destino++ = char(b);
                }
                plano.append("\r\n", 2);
            }
            p = finLinea;
            if (p < fin && *p == '\r') ++p;
            if (p < fin && *p == '\n') ++p;
        }
        guardaTrabajo();
        return QStringLiteral("temp.tmp");
    } catch (const Fallo& f) {
        mensajes.Muestra(QStringLiteral("Se ha producido el siguiente error ") + QString::number(f.Numero()) +
                             QStringLiteral("-") + f.Descripcion() + LineasDeFichero(f),
                         ServicioMensajes::TituloPrograma, ServicioMensajes::Icono::Critico,
                         ServicioMensajes::Botones::Aceptar);
        return QString();
    }
}

} // namespace marbel
