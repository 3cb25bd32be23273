/*
 * Wraps libzip for the package, always working in memory. Abre opens a ZIP held in a byte array,
 * Lee inflates one named part at a time into a byte array, and Compone builds a new ZIP from a
 * list of parts. Lee adds each part it reads to m_total, so the limit on the whole package holds
 * across successive calls on the same object. DescripcionZip turns libzip's errors into Spanish
 * reasons. Abre and Compone report failure through a false return and an optional message, while
 * Lee throws Rechazo on damage or a broken limit.
 */
#include "ooxml/PaqueteZip.h"

#include <algorithm>
#include <zip.h>

#include "DocumentoOoxml.h"
#include "FicheroSeguro.h"
#include "ooxml/Rechazo.h"
#include "ooxml/XmlOoxml.h"

namespace marbel::ooxml {
namespace {

// libzip's reason in Spanish: its own texts are English, and they reach the user.
QString DescripcionZip(zip_error_t* error)
{
    // Codes that mean the same thing to the user share one text; any code not listed falls to the
    // numbered message at the end.
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("no es un archivo ZIP: puede estar cortado o no ser un documento");
    case ZIP_ER_INCONS:
        return QStringLiteral("el archivo ZIP es incoherente: está dañado o cortado");
    case ZIP_ER_CRC:
        return QStringLiteral("los datos no corresponden a su suma de comprobación (CRC): están dañados");
    case ZIP_ER_EOF:
        return QStringLiteral("el fichero se acaba antes de tiempo: está cortado");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return QStringLiteral("los datos comprimidos están dañados");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("usa un método de compresión que no se admite");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("está cifrado con contraseña");
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("es un archivo ZIP de varios volúmenes, que no se admite");
    case ZIP_ER_MEMORY:
        return QStringLiteral("memoria insuficiente");
    case ZIP_ER_NOENT:
        return QStringLiteral("falta una parte del paquete");
    case ZIP_ER_READ:
    case ZIP_ER_WRITE:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
    case ZIP_ER_OPEN:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_CLOSE:
        // Only I/O errors that carry an operating-system code get that system's description
        // appended.
        if (zip_error_system_type(error) == ZIP_ET_SYS)
            return QStringLiteral("error de entrada/salida: ") + DescripcionErrorSistema(zip_error_code_system(error));
        return QStringLiteral("error de entrada/salida");
    default:
        return QStringLiteral("error número %1 de la biblioteca ZIP").arg(zip_error_code_zip(error));
    }
}

} // namespace

bool PaqueteZip::Abre(const QByteArray& bytes, QString* error)
{
    zip_error_t ze;
    zip_error_init(&ze);
    // A buffer source does not copy its data, so `bytes` must stay alive and unchanged as long as
    // this package is open.
    zip_source_t* fuente = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &ze);
    if (fuente) {
        m_zip = zip_open_from_source(fuente, ZIP_RDONLY, &ze);
        // When opening fails the source still belongs to the caller and is freed here; on success
        // the archive owns it and the destructor's zip_discard releases both.
        if (!m_zip) zip_source_free(fuente);
    }
    if (!m_zip && error) *error = DescripcionZip(&ze);
    zip_error_fini(&ze);
    return m_zip != nullptr;
}

PaqueteZip::~PaqueteZip()
{
    // The archive is read-only, so it is discarded rather than closed and nothing is written back.
    if (m_zip) zip_discard(m_zip);
}

bool PaqueteZip::Lee(const QString& nombre, QByteArray& datos)
{
    // Names are matched without regard to case. A missing part gives false instead of throwing, so
    // callers can treat it as optional.
    const zip_int64_t i = zip_name_locate(m_zip, S(nombre).c_str(), ZIP_FL_NOCASE);
    if (i < 0) return false;
    const auto danada = [&](const QString& porque) {
        return Rechazo{QStringLiteral("La parte «%1» del paquete está dañada: %2").arg(nombre, porque)};
    };
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0) throw danada(DescripcionZip(zip_get_error(m_zip)));
    const auto grande = [&](const QString& cuanto) {
        return Rechazo{QStringLiteral("La parte «%1» del paquete %2").arg(nombre, cuanto)};
    };
    // The declared size is rejected before any inflating. Capping it at 2^62 keeps the conversion
    // to qint64 from going negative when it is shown in the message.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(DocumentoOoxml::TamanoMaximoParte))
        throw grande(QStringLiteral("declara %1 sin comprimir, más de los %2 que se admiten por parte")
                         .arg(Megas(qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(1) << 62))),
                              Megas(DocumentoOoxml::TamanoMaximoParte)));
    // The most it may inflate to, and which limit that is.
    qint64 tope = DocumentoOoxml::TamanoMaximoParte;
    QString limite = QStringLiteral("pasa de los %1 que se admiten por parte").arg(Megas(tope));
    // The tightest of the three limits wins, and `limite` holds the message for that one. Each
    // part read earlier shrinks what remains of the total.
    const qint64 resto = DocumentoOoxml::TamanoMaximoTotal - m_total;
    if (resto < tope) {
        tope = resto;
        limite = QStringLiteral("hace que el paquete pase de los %1 que se admiten en total")
                     .arg(Megas(DocumentoOoxml::TamanoMaximoTotal));
    }
    // The compressed size is capped at 2^40 so that multiplying it by the ratio stays bounded. An
    // unknown compressed size counts as 0.
    const qint64 comprimido = (st.valid & ZIP_STAT_COMP_SIZE)
                                  ? qint64(std::min<zip_uint64_t>(st.comp_size, zip_uint64_t(1) << 40))
                                  : 0;
    // The 1 MiB floor lets small parts inflate freely. For example, a part compressed to 2 KB, or
    // one with no known compressed size, may still grow to 1 MiB.
    const qint64 porProporcion = std::max(qint64(1) << 20, comprimido * DocumentoOoxml::ProporcionMaxima);
    if (porProporcion < tope) {
        tope = porProporcion;
        limite = QStringLiteral("se infla más de %1 veces su tamaño comprimido (%2)")
                     .arg(DocumentoOoxml::ProporcionMaxima)
                     .arg(Megas(comprimido));
    }

    zip_file_t* f = zip_fopen_index(m_zip, zip_uint64_t(i), 0);
    if (!f) throw danada(DescripcionZip(zip_get_error(m_zip)));
    datos.clear();
    // Reading goes in 64 KiB chunks, and each chunk is checked before it is appended, so `datos`
    // never holds more than `tope` bytes.
    char trozo[64 * 1024];
    for (;;) {
        const zip_int64_t n = zip_fread(f, trozo, sizeof trozo);
        if (n < 0) {
            const QString porque = DescripcionZip(zip_file_get_error(f));
            zip_fclose(f);
            throw danada(porque);
        }
        if (n == 0) break;
        if (datos.size() + n > tope) {
            zip_fclose(f);
            datos.clear();
            throw grande(limite);
        }
        datos.append(trozo, qsizetype(n));
    }
    zip_fclose(f);
    // Inflating to any size other than the declared one counts as damage, even when the size is
    // below the limits.
    if ((st.valid & ZIP_STAT_SIZE) && zip_uint64_t(datos.size()) != st.size)
        throw danada(QStringLiteral("declara %1 bytes y tiene %2").arg(st.size).arg(datos.size()));
    // Only parts read in full count toward the total.
    m_total += datos.size();
    return true;
}

bool PaqueteZip::Compone(const std::vector<Parte>& partes, QByteArray& salida, QString* error)
{
    zip_error_t ze;
    zip_error_init(&ze);
    const auto falla = [&](const QString& motivo) {
        if (error) *error = QStringLiteral("No se ha podido componer el documento: %1").arg(motivo);
        zip_error_fini(&ze);
        return false;
    };
    // An empty buffer source grows to receive the written archive.
    zip_source_t* destino = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!destino) return falla(DescripcionZip(&ze));
    zip_t* zip = zip_open_from_source(destino, ZIP_TRUNCATE, &ze);
    if (!zip) {
        zip_source_free(destino);
        return falla(DescripcionZip(&ze));
    }
    // The ZIP is written into `destino` by zip_close, which would also free it.
    zip_source_keep(destino);
    for (const Parte& p : partes) {
        // zip_source_buffer does not copy: `partes` outlives zip_close.
        zip_source_t* s = zip_source_buffer(zip, p.datos.constData(), zip_uint64_t(p.datos.size()), 0);
        // Names are stored flagged as UTF-8.
        const zip_int64_t i = s ? zip_file_add(zip, S(p.nombre).c_str(), s, ZIP_FL_ENC_UTF_8) : -1;
        if (i < 0) {
            const QString motivo = DescripcionZip(zip_get_error(zip));
            // A source that zip_file_add did not accept still belongs to this code. Freeing
            // `destino` after discarding undoes the extra reference taken by zip_source_keep.
            if (s) zip_source_free(s);
            zip_discard(zip);
            zip_source_free(destino);
            return falla(motivo);
        }
        // A compression level is passed only when deflating; stored parts get 0.
        zip_set_file_compression(zip, zip_uint64_t(i), p.comprimir ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 p.comprimir ? zip_uint32_t(p.nivel) : 0);
    }
    // zip_close writes the whole archive into `destino`. If it fails, the archive is still open
    // and has to be discarded.
    if (zip_close(zip) != 0) {
        const QString motivo = DescripcionZip(zip_get_error(zip));
        zip_discard(zip);
        zip_source_free(destino);
        return falla(motivo);
    }
    // The written buffer is reopened and read back in full. Its length comes from seeking to the
    // end, and a negative length or a short read counts as failure.
    bool bien = zip_source_open(destino) == 0;
    if (bien) {
        zip_source_seek(destino, 0, SEEK_END);
        const zip_int64_t largo = zip_source_tell(destino);
        zip_source_seek(destino, 0, SEEK_SET);
        salida.resize(qsizetype(largo));
        bien = largo >= 0 && zip_source_read(destino, salida.data(), zip_uint64_t(largo)) == largo;
        zip_source_close(destino);
    }
    // This drops the reference kept at zip_source_keep, whether or not the read-back worked.
    zip_source_free(destino);
    if (!bien) return falla(QStringLiteral("no se pudo leer el paquete compuesto"));
    zip_error_fini(&ze);
    return true;
}

} // namespace marbel::ooxml
