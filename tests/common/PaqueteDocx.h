#pragma once
// ZIP packages for the document tests: documents "written by another program", made here part by
// part, and a look inside the packages the engine writes.
#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>
#include <zip.h>

namespace marbel::pruebas {

using PartesZip = std::vector<std::pair<QString, QByteArray>>;

inline QByteArray ComponeZip(const PartesZip& partes)
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* destino = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* z = zip_open_from_source(destino, ZIP_TRUNCATE, &ze);
    zip_source_keep(destino);
    for (const auto& [nombre, datos] : partes) {
        zip_source_t* s = zip_source_buffer(z, datos.constData(), zip_uint64_t(datos.size()), 0);
        zip_file_add(z, nombre.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8);
    }
    zip_close(z);
    QByteArray salida;
    zip_source_open(destino);
    zip_source_seek(destino, 0, SEEK_END);
    salida.resize(qsizetype(zip_source_tell(destino)));
    zip_source_seek(destino, 0, SEEK_SET);
    zip_source_read(destino, salida.data(), zip_uint64_t(salida.size()));
    zip_source_close(destino);
    zip_source_free(destino);
    zip_error_fini(&ze);
    return salida;
}

inline PartesZip LeeZip(const QByteArray& zip)
{
    PartesZip partes;
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* fuente = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &ze);
    zip_t* z = zip_open_from_source(fuente, ZIP_RDONLY, &ze);
    if (!z) {
        zip_source_free(fuente);
        zip_error_fini(&ze);
        return partes;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        QByteArray datos(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        zip_fread(f, datos.data(), st.size);
        zip_fclose(f);
        partes.emplace_back(QString::fromUtf8(st.name), datos);
    }
    zip_discard(z);
    zip_error_fini(&ze);
    return partes;
}

inline QByteArray ParteZip(const QByteArray& zip, const QString& nombre)
{
    for (const auto& [n, datos] : LeeZip(zip))
        if (n == nombre) return datos;
    return {};
}

inline QByteArray CambiaParteZip(const QByteArray& zip, const QString& nombre, const QByteArray& datos)
{
    PartesZip partes = LeeZip(zip);
    for (auto& [n, d] : partes)
        if (n == nombre) d = datos;
    return ComponeZip(partes);
}

// --- Packages no word processor writes -------------------------------------------------------

// A part whose bytes are made as the ZIP is written, piece by piece: `trozo(desde, destino, largo)`
// fills `destino` with the bytes from `desde` on. So a test can pack hundreds of megabytes without
// holding them.
struct ParteGenerada
{
    QString nombre;
    zip_uint64_t tamano;
    std::function<void(zip_uint64_t desde, char* destino, size_t largo)> trozo;
};

struct EstadoParteGenerada
{
    ParteGenerada parte;
    zip_uint64_t posicion = 0;
};

inline zip_int64_t FuenteGenerada(void* datos, void* destino, zip_uint64_t largo, zip_source_cmd_t orden)
{
    auto* e = static_cast<EstadoParteGenerada*>(datos);
    switch (orden) {
    case ZIP_SOURCE_OPEN:
        e->posicion = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const zip_uint64_t n = std::min(largo, e->parte.tamano - e->posicion);
        if (n > 0) e->parte.trozo(e->posicion, static_cast<char*>(destino), size_t(n));
        e->posicion += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        zip_stat_t* st = static_cast<zip_stat_t*>(destino);
        zip_stat_init(st);
        st->size = e->parte.tamano;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        delete e;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

// A ZIP of parts given whole and parts made as it is written, deflated.
inline QByteArray ComponeZipGenerado(const PartesZip& partes, const std::vector<ParteGenerada>& generadas)
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* destino = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* z = zip_open_from_source(destino, ZIP_TRUNCATE, &ze);
    zip_source_keep(destino);
    for (const auto& [nombre, datos] : partes)
        zip_file_add(z, nombre.toUtf8().constData(),
                     zip_source_buffer(z, datos.constData(), zip_uint64_t(datos.size()), 0),
                     ZIP_FL_ENC_UTF_8);
    for (const ParteGenerada& g : generadas)
        zip_file_add(z, g.nombre.toUtf8().constData(),
                     zip_source_function(z, FuenteGenerada, new EstadoParteGenerada{g}), ZIP_FL_ENC_UTF_8);
    zip_close(z);
    QByteArray salida;
    zip_source_open(destino);
    zip_source_seek(destino, 0, SEEK_END);
    salida.resize(qsizetype(zip_source_tell(destino)));
    zip_source_seek(destino, 0, SEEK_SET);
    zip_source_read(destino, salida.data(), zip_uint64_t(salida.size()));
    zip_source_close(destino);
    zip_source_free(destino);
    zip_error_fini(&ze);
    return salida;
}

// One entry of a ZIP written byte by byte: its stored bytes (already deflated when `metodo` is 8),
// and what its headers claim, however false.
struct EntradaCruda
{
    QByteArray nombre;
    QByteArray guardado;
    quint16 metodo = 8;
    quint32 crc = 0;
    quint64 tamanoDeclarado = 0; // uncompressed; from 4 GB on it goes in a ZIP64 extra field
};

// The deflated bytes and CRC of `datos`, as libzip stores them.
inline EntradaCruda Desinflable(const QByteArray& nombre, const QByteArray& datos)
{
    const QByteArray zip = ComponeZip({{QString::fromUtf8(nombre), datos}});
    const auto u16 = [&](qsizetype i) { return qFromLittleEndian<quint16>(zip.constData() + i); };
    const auto u32 = [&](qsizetype i) { return qFromLittleEndian<quint32>(zip.constData() + i); };
    const qsizetype fin = zip.size() - 22;              // end of central directory, no comment
    const qsizetype central = qsizetype(u32(fin + 16)); // the one entry's central header
    const qsizetype local = qsizetype(u32(central + 42));
    EntradaCruda e;
    e.nombre = nombre;
    e.metodo = u16(central + 10);
    e.crc = u32(central + 16);
    e.tamanoDeclarado = u32(central + 24);
    e.guardado = zip.mid(local + 30 + u16(local + 26) + u16(local + 28), qsizetype(u32(central + 20)));
    return e;
}

inline QByteArray ZipCrudo(const std::vector<EntradaCruda>& entradas)
{
    QByteArray zip, central;
    const auto pon16 = [](QByteArray& b, quint16 v) { b.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto pon32 = [&](QByteArray& b, quint32 v) {
        pon16(b, quint16(v & 0xFFFF));
        pon16(b, quint16(v >> 16));
    };
    const auto pon64 = [&](QByteArray& b, quint64 v) {
        pon32(b, quint32(v & 0xFFFFFFFF));
        pon32(b, quint32(v >> 32));
    };
    for (const EntradaCruda& e : entradas) {
        const bool zip64 = e.tamanoDeclarado >= 0xFFFFFFFFu;
        QByteArray extra;
        if (zip64) {
            pon16(extra, 0x0001);
            pon16(extra, 16);
            pon64(extra, e.tamanoDeclarado);
            pon64(extra, quint64(e.guardado.size()));
        }
        const quint32 desplazamiento = quint32(zip.size());
        const auto cabecera = [&](QByteArray& b) {
            pon16(b, zip64 ? 45 : 20); // version needed
            pon16(b, 0x0800);          // UTF-8 names
            pon16(b, e.metodo);
            pon16(b, 0);
            pon16(b, 0x21); // time and date: 1980-01-01
            pon32(b, e.crc);
            pon32(b, zip64 ? 0xFFFFFFFFu : quint32(e.guardado.size()));
            pon32(b, zip64 ? 0xFFFFFFFFu : quint32(e.tamanoDeclarado));
            pon16(b, quint16(e.nombre.size()));
            pon16(b, quint16(extra.size()));
        };
        pon32(zip, 0x04034b50);
        cabecera(zip);
        zip.append(e.nombre).append(extra).append(e.guardado);
        pon32(central, 0x02014b50);
        pon16(central, zip64 ? 45 : 20); // version made by
        cabecera(central);
        pon16(central, 0); // comment
        pon16(central, 0); // disk
        pon16(central, 0); // internal attributes
        pon32(central, 0); // external attributes
        pon32(central, desplazamiento);
        central.append(e.nombre).append(extra);
    }
    const quint32 inicioCentral = quint32(zip.size());
    zip.append(central);
    pon32(zip, 0x06054b50);
    pon16(zip, 0);
    pon16(zip, 0);
    pon16(zip, quint16(entradas.size()));
    pon16(zip, quint16(entradas.size()));
    pon32(zip, quint32(central.size()));
    pon32(zip, inicioCentral);
    pon16(zip, 0);
    return zip;
}

// The start and end of a main document part around its body's content (prefix `p` for the main
// namespace).
inline QByteArray InicioDocumento(const QByteArray& p = "w")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + p + ":document xmlns:" + p +
           "=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><" + p + ":body>";
}
inline QByteArray FinDocumento(const QByteArray& p = "w")
{
    return "</" + p + ":body></" + p + ":document>";
}

// The content types and the package's relationship to word/document.xml.
inline PartesZip PartesFijasDocx()
{
    const QByteArray tipos =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
        "Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></"
        "Types>";
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    return {{"[Content_Types].xml", tipos}, {"_rels/.rels", rels}};
}

// The least a word-processing package needs: content types, the package's relationship and the
// document, whose body is given (with the prefix `p` for the main namespace).
inline QByteArray DocxMinimo(const QByteArray& cuerpo, const QByteArray& p = "w")
{
    PartesZip partes = PartesFijasDocx();
    partes.emplace_back("word/document.xml", InicioDocumento(p) + cuerpo + FinDocumento(p));
    return ComponeZip(partes);
}

} // namespace marbel::pruebas
