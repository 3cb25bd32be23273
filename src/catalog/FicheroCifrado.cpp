#include "FicheroCifrado.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

void MuestraFallo(const Fallo& f, ServicioMensajes& mensajes)
{
    mensajes.Muestra(QStringLiteral("Se ha producido el siguiente error ") + QString::number(f.Numero()) +
                         QStringLiteral("-") + f.Descripcion() + LineasDeFichero(f),
                     ServicioMensajes::TituloPrograma, ServicioMensajes::Icono::Critico,
                     ServicioMensajes::Botones::Aceptar);
}

// A failure of the working file at `ruta`, from errno, with what to do about a read-only folder.
FalloFichero FalloTrabajo(const QString& carpeta, const QString& ruta, const QString& etapa)
{
    const int numero = errno;
    QString detalle = etapa + QStringLiteral(": ") + DescripcionErrorSistema(numero) + u'.';
    if (!CarpetaAdmiteEscritura(carpeta)) detalle += QStringLiteral("\n") + AvisoCarpetaSoloLectura;
    return FalloFichero(fallos::ErrorAccesoRuta, descripciones::ErrorAccesoRuta, ruta, detalle);
}

// Writes `plano` into a working file of this run alone in `carpeta` and returns its name. The file
// is made new (O_EXCL, no link followed) under a name no other run uses, so two loads at once never
// read each other's table, and nothing found in the folder is written through. It is scratch: no
// flush to disk. On failure nothing is left and FalloFichero names the file and the reason.
QString EscribeFicheroTrabajo(const QString& carpeta, const QByteArray& plano)
{
    FicheroTrabajo trabajo(carpeta);
    const QString nombre = trabajo.Escribe(plano);
    trabajo.Suelta();
    return nombre;
}

// Of eight bytes, whether any is CR or LF or leaves 0-255 when the offset is added: the bytes any
// of which is below n (n <= 128) are found without a test per byte.
constexpr quint64 kUnos = 0x0101010101010101ull;
static_assert(kDesplazamientoCatalogo > 0 && kDesplazamientoCatalogo <= 128);
inline quint64 AlgunoMenor(quint64 v, quint64 n)
{
    return (v - kUnos * n) & ~v & (kUnos * 0x80);
}
inline bool OchoConFinOFuera(quint64 v)
{
    return (AlgunoMenor(v ^ (kUnos * '\r'), 1) | AlgunoMenor(v ^ (kUnos * '\n'), 1) |
            AlgunoMenor(~v, quint64(kDesplazamientoCatalogo))) != 0;
}

} // namespace

QString NombreFicheroTrabajo()
{
    return QStringLiteral("temp.%1.%2.tmp")
        .arg(QString::number(::getpid()), QString::number(QRandomGenerator::global()->generate64(), 36));
}

bool CarpetaAdmiteEscritura(const QString& carpeta)
{
    return ::access(QFile::encodeName(carpeta).constData(), W_OK) == 0;
}

const QString AvisoCarpetaSoloLectura = QStringLiteral(
    "La carpeta del programa no admite escritura (quizá está instalado en una carpeta de solo lectura). "
    "Ejecútelo con --carpeta CARPETA, una carpeta del programa en la que se pueda escribir.");

FicheroTrabajo::FicheroTrabajo(const QString& carpeta) : m_carpeta(carpeta) {}

FicheroTrabajo::~FicheroTrabajo()
{
    Quita();
}

void FicheroTrabajo::Quita()
{
    if (m_fd < 0) return;
    ::close(m_fd);
    ::unlink(QFile::encodeName(m_ruta).constData());
    m_fd = -1;
}

void FicheroTrabajo::Suelta()
{
    if (m_fd < 0) return;
    const int cerrado = ::close(m_fd);
    m_fd = -1;
    if (cerrado != 0) {
        FalloFichero f = FalloTrabajo(m_carpeta, m_ruta, QStringLiteral("Error al cerrar el fichero"));
        ::unlink(QFile::encodeName(m_ruta).constData());
        throw f;
    }
}

QString FicheroTrabajo::Escribe(const QByteArray& plano)
{
    const auto falla = [&](const QString& etapa) {
        FalloFichero f = FalloTrabajo(m_carpeta, m_ruta, etapa);
        Quita();
        return f;
    };
    if (m_fd < 0) {
        for (int intento = 0; m_fd < 0; ++intento) {
            m_nombre = NombreFicheroTrabajo();
            m_ruta = m_carpeta + m_nombre;
            // 0600: the plain text of the catalog is nobody else's to read while it lies here.
            m_fd = ::open(QFile::encodeName(m_ruta).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
            if (m_fd < 0 && (errno != EEXIST || intento >= 100))
                throw falla(QStringLiteral("No se puede crear un fichero en su carpeta"));
        }
        // What was just created is a plain file; anything else is refused, not written onto.
        struct stat st
        {
        };
        if (::fstat(m_fd, &st) != 0) throw falla(QStringLiteral("No se puede comprobar el fichero"));
        if (!S_ISREG(st.st_mode)) {
            errno = EINVAL;
            throw falla(QStringLiteral("No es un fichero normal"));
        }
    } else if (::lseek(m_fd, 0, SEEK_SET) != 0) {
        throw falla(QStringLiteral("Error al escribir"));
    }
    // Written from its start over what it held (the file read before), then cut where the text
    // ends: the pages it has are written again rather than freed and taken anew.
    if (!EscribeTodo(m_fd, plano) || ::ftruncate(m_fd, plano.size()) != 0)
        throw falla(QStringLiteral("Error al escribir"));
    return m_nombre;
}

QString DescifraLinea(const QString& linea, int16_t desplazamiento)
{
    return DesplazaLinea(linea, desplazamiento);
}

QString CifraLinea(const QString& linea, int16_t desplazamiento)
{
    // Negating INT16_MIN leaves 16 bits; DesplazaLinea reports it as an overflow.
    return DesplazaLinea(linea, -int(desplazamiento));
}

QByteArray LeeFicheroEntero(const QString& ruta, qint64 tamanoMaximo)
{
    QByteArray datos;
    QString motivo;
    switch (LeeFicheroRegular(ruta, datos, &motivo, true, tamanoMaximo)) {
    case FalloLectura::Ninguno:
        return datos;
    case FalloLectura::NoExiste:
        throw FalloFichero(fallos::FicheroNoEncontrado, descripciones::FicheroNoEncontrado, ruta);
    case FalloLectura::DemasiadoGrande:
        throw FalloFichero(fallos::FormatoNoValido, descripciones::FormatoNoValido, ruta,
                           Capitaliza(motivo) + QStringLiteral(": no es un fichero del catálogo, o está dañado."));
    case FalloLectura::SinMemoria:
        throw FalloFichero(fallos::MemoriaInsuficiente, descripciones::MemoriaInsuficiente, ruta,
                           Capitaliza(motivo) + u'.');
    default:
        throw FalloFichero(fallos::ErrorAccesoRuta, descripciones::ErrorAccesoRuta, ruta, Capitaliza(motivo));
    }
}

QString DescifraFichero(const QString& carpeta, const QString& nombre, ServicioMensajes& mensajes,
                        const QString& carpetaTrabajo, LecturaTrabajo* lectura, bool quitaRestos,
                        FicheroTrabajo* trabajo)
{
    const QString& carpetaTemp = carpetaTrabajo.isEmpty() ? carpeta : carpetaTrabajo;
    // Working files of runs that were killed while reading.
    if (quitaRestos) QuitaRestosHuerfanos(carpetaTemp, QStringLiteral("temp."));
    try {
        const QByteArray cifrado = LeeFicheroEntero(carpeta + nombre);

        // One table for the whole file: the plain byte of each scrambled byte, kFinLinea for CR and
        // LF, or kFuera when adding the offset leaves 0-255. Same rule as DescifraLinea, without a
        // text per line.
        constexpr int16_t kFinLinea = -2, kFuera = -1;
        static const std::array<int16_t, 256> tabla = [] {
            std::array<int16_t, 256> t{};
            for (int b = 0; b < 256; ++b) {
                const int suma = b + kDesplazamientoCatalogo;
                t[size_t(b)] = b == '\r' || b == '\n'     ? kFinLinea
                               : suma >= 0 && suma <= 255 ? int16_t(suma)
                                                          : kFuera;
            }
            return t;
        }();
        // The character of each plain byte, as pagina_codigo::DesdeWindows1252 reads it.
        static const std::array<char16_t, 256> caracteres = [] {
            QByteArray todos(256, Qt::Uninitialized);
            for (int b = 0; b < 256; ++b)
                todos[b] = char(b);
            const QString t = pagina_codigo::DesdeWindows1252(todos);
            std::array<char16_t, 256> c{};
            for (int b = 0; b < 256; ++b)
                c[size_t(b)] = t[b].unicode();
            return c;
        }();

        // A line of n bytes becomes at most n + 2 (its CR LF): the largest growth is a one-byte
        // last line without an end, and one-byte lines each ended by a single CR or LF.
        const qsizetype maximo = cifrado.size() + cifrado.size() / 2 + 4;
        QByteArray plano(maximo, Qt::Uninitialized);
        char* const inicioPlano = plano.data();
        char* o = inicioPlano;
        const auto* p = reinterpret_cast<const unsigned char*>(cifrado.constData());
        const auto* const fin = p + cifrado.size();
        int numeroLinea = 0; // of the catalog file, empty lines counted
        qsizetype escritas = 0;
        while (p < fin) {
            ++numeroLinea;
            // A line ends at CR LF, CR or LF.
            const unsigned char* q = p;
            char* linea = o;
            // Eight bytes at a time while none ends the line or leaves the range.
            for (; fin - q >= 8; q += 8, linea += 8) {
                quint64 v;
                std::memcpy(&v, q, sizeof v);
                if (OchoConFinOFuera(v)) break;
                v += kUnos * quint64(kDesplazamientoCatalogo); // no byte carries into the next
                std::memcpy(linea, &v, sizeof v);
            }
            for (; q < fin; ++q) {
                const int b = tabla[*q];
                if (b < 0) {
                    if (b == kFinLinea) break;
                    throw FalloFichero(fallos::LlamadaNoValida, descripciones::LlamadaNoValida,
                                       carpeta + nombre, QStringLiteral("Línea %1").arg(numeroLinea));
                }
                *linea++ = char(b);
            }
            if (q > p) {
                *linea++ = '\r';
                *linea++ = '\n';
                o = linea;
                ++escritas;
            }
            p = q;
            if (p < fin && *p == '\r') ++p;
            if (p < fin && *p == '\n') ++p;
        }
        plano.truncate(o - inicioPlano);
        const QString nombreTrabajo =
            trabajo ? trabajo->Escribe(plano) : EscribeFicheroTrabajo(carpetaTemp, plano);
        if (lectura) {
            QString t(plano.size(), Qt::Uninitialized);
            char16_t* d = reinterpret_cast<char16_t*>(t.data());
            const char* c = plano.constData();
            const char* const finPlano = c + plano.size();
#ifdef __SSE2__
            // ASCII, the bulk of a catalog, is its own character: sixteen bytes at a time are
            // widened while none has its top bit set.
            const __m128i cero = _mm_setzero_si128();
            for (; finPlano - c >= 16; c += 16, d += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
                if (_mm_movemask_epi8(v) != 0) {
                    for (int k = 0; k < 16; ++k)
                        d[k] = caracteres[static_cast<unsigned char>(c[k])];
                    continue;
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(v, cero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(v, cero));
            }
#endif
            for (; c != finPlano; ++c)
                *d++ = caracteres[static_cast<unsigned char>(*c)];
            lectura->texto = std::move(t);
            lectura->lineas = escritas;
        }
        return nombreTrabajo;
    } catch (const Fallo& f) {
        MuestraFallo(f, mensajes);
    } catch (const std::bad_alloc&) {
        // What was taken is given back on the way out, the working file included.
        MuestraFallo(FalloFichero(fallos::MemoriaInsuficiente, descripciones::MemoriaInsuficiente, carpeta + nombre),
                     mensajes);
    }
    return QString();
}

} // namespace marbel
