#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

struct zip; // libzip's archive, kept out of the other files of the package

namespace marbel::ooxml {

// The ZIP container of a package. Read part by part: each part is inflated in pieces up to its
// limits (its own size, the total so far, the ratio to its compressed size), whatever sizes the
// ZIP declares. Composed whole from its parts.
class PaqueteZip
{
public:
    struct Parte
    {
        QString nombre;
        QByteArray datos;
        bool comprimir = true;
        // Deflate's level, 1 (fastest) to 9 (smallest); 0 takes libzip's own, the smallest.
        int nivel = 0;
    };

    PaqueteZip() = default;
    ~PaqueteZip();
    PaqueteZip(const PaqueteZip&) = delete;
    PaqueteZip& operator=(const PaqueteZip&) = delete;

    // `bytes` are read where they are, not copied: they must outlive the package.
    bool Abre(const QByteArray& bytes, QString* error);
    // The part's bytes; false when there is no such part. A part that breaks a limit or cannot be
    // inflated throws Rechazo.
    bool Lee(const QString& nombre, QByteArray& datos);

    static bool Compone(const std::vector<Parte>& partes, QByteArray& salida, QString* error);

private:
    ::zip* m_zip = nullptr;
    qint64 m_total = 0; // bytes inflated so far
};

} // namespace marbel::ooxml
