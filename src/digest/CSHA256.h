#pragma once
#include <QString>
#include <cstdint>

namespace marbel {

// SHA-256 of the Secure Hash Standard (FIPS 180). The message is the text taken one byte per
// character: the low 8 bits of each 16-bit code, so Latin-1 texts hash as their Latin-1 bytes and a
// character above 255 counts only by its low byte. User DNIs and passwords are stored this way.
class CSHA256
{
public:
    // The digest as 64 lower-case hexadecimal digits.
    QString SHA256(const QString& sMessage) const;

private:
    static void ComprimeBloque(uint32_t estado[8], const unsigned char bloque[64]);
};

// The digest in upper case, as the user file stores it.
QString HashSHA256(const QString& texto);

} // namespace marbel
