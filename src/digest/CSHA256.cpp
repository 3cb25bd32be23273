/*
 * Computes SHA-256 over a QString, taking one byte from each UTF-16 code unit. SHA256 starts a
 * local state from H0 and passes each whole 64-byte block of the text straight to ComprimeBloque.
 * It then builds the padded tail as one or two more blocks and writes the eight state words as
 * hexadecimal. The object keeps no state between calls, so one instance can hash any number of
 * texts. HashSHA256 is the same digest in upper case.
 */
#include "CSHA256.h"

#include <array>
#include <bit>
#include <cstring>

namespace marbel {
namespace {

// Round constants: ComprimeBloque adds K[t] in step t of its 64 steps.
constexpr std::array<uint32_t, 64> K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Starting state, copied afresh at the start of every SHA256 call so that one digest never affects
// the next.
constexpr std::array<uint32_t, 8> H0 = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

// The bit functions of the standard's compression step; std::rotr from <bit> rotates a 32-bit word
// right.
inline uint32_t Ch(uint32_t x, uint32_t y, uint32_t z) { return (x & y) ^ (~x & z); }
inline uint32_t Maj(uint32_t x, uint32_t y, uint32_t z) { return (x & y) ^ (x & z) ^ (y & z); }
inline uint32_t Sigma0(uint32_t x) { return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22); }
inline uint32_t Sigma1(uint32_t x) { return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25); }
inline uint32_t sigma0(uint32_t x) { return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3); }
inline uint32_t sigma1(uint32_t x) { return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10); }

// Low byte of each of n characters into `destino`.
inline void CopiaBytesBajos(unsigned char* destino, const char16_t* origen, qsizetype n)
{
    // The cast keeps only the low 8 bits, so U+00E9 gives 0xE9.
    for (qsizetype i = 0; i < n; ++i) destino[i] = static_cast<unsigned char>(origen[i]);
}

} // namespace

void CSHA256::ComprimeBloque(uint32_t estado[8], const unsigned char bloque[64])
{
    uint32_t w[64];
    // Reads the block as sixteen big-endian words: bytes 0x61 0x62 0x63 0x80 become 0x61626380.
    for (int t = 0; t < 16; ++t) {
        const unsigned char* p = bloque + 4 * t;
        w[t] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    }
    // Expands the 16 words to 64; each new word comes from four earlier ones, so the order of t
    // matters.
    for (int t = 16; t < 64; ++t) w[t] = sigma1(w[t - 2]) + w[t - 7] + sigma0(w[t - 15]) + w[t - 16];

    uint32_t a = estado[0], b = estado[1], c = estado[2], d = estado[3];
    uint32_t e = estado[4], f = estado[5], g = estado[6], h = estado[7];
    for (int t = 0; t < 64; ++t) {
        const uint32_t t1 = h + Sigma1(e) + Ch(e, f, g) + K[t] + w[t];
        const uint32_t t2 = Sigma0(a) + Maj(a, b, c);
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adds the mixed values back onto the state the block started from, so each block builds on
    // every block before it.
    estado[0] += a;
    estado[1] += b;
    estado[2] += c;
    estado[3] += d;
    estado[4] += e;
    estado[5] += f;
    estado[6] += g;
    estado[7] += h;
}

QString CSHA256::SHA256(const QString& sMessage) const
{
    uint32_t estado[8];
    std::memcpy(estado, H0.data(), sizeof estado);

    // size() counts UTF-16 units, so a character outside the BMP enters as two bytes: the low byte
    // of each surrogate.
    const char16_t* datos = reinterpret_cast<const char16_t*>(sMessage.utf16());
    const qsizetype longitud = sMessage.size();

    // Whole blocks straight from the text; only the tail goes through padding.
    unsigned char bloque[64];
    qsizetype hecho = 0;
    // With 130 characters this loop compresses two blocks and leaves hecho at 128, so resto is 2.
    for (; longitud - hecho >= 64; hecho += 64) {
        CopiaBytesBajos(bloque, datos + hecho, 64);
        ComprimeBloque(estado, bloque);
    }

    // The tail, the 0x80 byte, zeros, and the length in bits in the last 8 bytes (one or two blocks).
    const qsizetype resto = longitud - hecho;
    // Zero-filled and 128 bytes long, room for two blocks; resto is below 64, so cola[resto] is
    // always in range.
    unsigned char cola[128] = {};
    CopiaBytesBajos(cola, datos + hecho, resto);
    cola[resto] = 0x80;
    // The tail, the 0x80 byte and 8 length bytes must fit in one block: resto 55 gives 64 (one
    // block), resto 56 gives 65 (two blocks).
    const qsizetype bloquesCola = resto + 1 + 8 <= 64 ? 1 : 2;
    const uint64_t bits = static_cast<uint64_t>(longitud) << 3;
    unsigned char* finCola = cola + 64 * bloquesCola;
    // The bit count goes big-endian into the last 8 bytes: 3 characters give 24 bits, so the last
    // byte is 0x18 and the seven before it are 0.
    for (int i = 1; i <= 8; ++i) finCola[-i] = static_cast<unsigned char>(bits >> (8 * (i - 1)));
    for (qsizetype i = 0; i < bloquesCola; ++i) ComprimeBloque(estado, cola + 64 * i);

    static const char digitos[] = "0123456789abcdef";
    QString hex(64, Qt::Uninitialized);
    QChar* salida = hex.data();
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) salida[8 * i + j] = QLatin1Char(digitos[(estado[i] >> (28 - 4 * j)) & 0xf]);
    return hex;
}

QString HashSHA256(const QString& texto)
{
    // The same digest as SHA256, with the hexadecimal letters upper-cased.
    return CSHA256().SHA256(texto).toUpper();
}

} // namespace marbel
