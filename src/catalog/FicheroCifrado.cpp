#include "FicheroCifrado.h"

#include <QFile>
#include <QFileInfo>
#include <array>

#include "Fallo.h"
#include "FallosCatalogo.h"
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

} // namespace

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
    const QFileInfo info(ruta);
    if (!info.exists()) throw Fallo(fallos::FicheroNoEncontrado, descripciones::FicheroNoEncontrado);
    QFile fichero(ruta);
    if (info.isDir() || !fichero.open(QIODevice::ReadOnly))
        throw Fallo(fallos::ErrorAccesoRuta, descripciones::ErrorAccesoRuta);
    QByteArray datos = fichero.readAll();
    if (fichero.error() != QFileDevice::NoError)
        throw Fallo(fallos::ErrorAccesoRuta, descripciones::ErrorAccesoRuta);
    return datos;
}

QString DescifraFichero(const QString& carpeta, const QString& nombre, ServicioMensajes& mensajes)
{
    QFile salida(carpeta + QStringLiteral("temp.tmp"));
    QByteArray plano;
    try {
        const QByteArray cifrado = LeeFicheroEntero(carpeta + nombre);
        if (!salida.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw Fallo(fallos::ErrorAccesoRuta, descripciones::ErrorAccesoRuta);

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
        while (p < fin) {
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
                        // The lines before this one are already in the working file.
                        plano.truncate(inicio);
                        throw Fallo(fallos::LlamadaNoValida, descripciones::LlamadaNoValida);
                    }
                    *destino++ = char(b);
                }
                plano.append("\r\n", 2);
            }
            p = finLinea;
            if (p < fin && *p == '\r') ++p;
            if (p < fin && *p == '\n') ++p;
        }
        if (salida.write(plano) != plano.size())
            throw Fallo(fallos::ErrorAccesoRuta, descripciones::ErrorAccesoRuta);
        salida.close();
        return QStringLiteral("temp.tmp");
    } catch (const Fallo& f) {
        if (salida.isOpen()) {
            salida.write(plano);
            salida.close();
        }
        mensajes.Muestra(QStringLiteral("Se ha producido el siguiente error ") + QString::number(f.Numero()) +
                             QStringLiteral("-") + f.Descripcion(),
                         ServicioMensajes::TituloPrograma, ServicioMensajes::Icono::Critico,
                         ServicioMensajes::Botones::Aceptar);
        return QString();
    }
}

} // namespace marbel
