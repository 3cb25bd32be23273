#pragma once
// ZIP packages for the document tests: documents "written by another program", made here part by
// part, and a look inside the packages the engine writes.
#include <QByteArray>
#include <QString>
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

// The least a word-processing package needs: content types, the package's relationship and the
// document, whose body is given (with the prefix `p` for the main namespace).
inline QByteArray DocxMinimo(const QByteArray& cuerpo, const QByteArray& p = "w")
{
    const QByteArray documento = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + p +
                                 ":document xmlns:" + p +
                                 "=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><" + p +
                                 ":body>" + cuerpo + "</" + p + ":body></" + p + ":document>";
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
    return ComponeZip(
        {{"[Content_Types].xml", tipos}, {"_rels/.rels", rels}, {"word/document.xml", documento}});
}

} // namespace marbel::pruebas
