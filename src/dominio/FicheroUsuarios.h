#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace marbel {

// The user file usuarios.xml as read into memory: its entries and nothing else, 64 bytes each.
//
// The file is read strictly, because a file misread as having fewer users lets somebody in without
// their password: an optional declaration, the root <Usuarios> and in it only <Usuario> entries,
// each holding one <DNI> and one <Pwd> of 64 hexadecimal digits (either case), with blanks
// between. Anything else (another root, another element, an attribute, a comment, loose text, a
// digest that is not one, a file cut short, an empty file) makes the whole file damaged.
class FicheroUsuarios
{
public:
    // Well above any office's staff; a file beyond it is refused rather than read into memory.
    static constexpr int MaximoUsuarios = 100000;
    // The most a file of that many entries can take, even laid out generously.
    static constexpr qint64 TamanoMaximo = qint64(64) << 20;

    using Digesto = std::array<uint8_t, 32>;
    struct Entrada
    {
        Digesto dni;
        Digesto pwd;
    };

    // Reads the bytes of a file. On damage the entries stay empty and the reason is returned, in
    // Spanish, without the path ("su elemento raíz es <Personas>, no <Usuarios>"); "" when read.
    QString Lee(const QByteArray& bytes);
    // The file as the program writes it: declaration, root and one entry per user, digests in
    // upper case.
    QByteArray Bytes() const;

    int Cuenta() const { return int(m_entradas.size()); }
    // The first entry of `dni`, or null.
    const Entrada* Busca(const Digesto& dni) const;
    // Removes every entry of `dni`; whether there was one.
    bool Quita(const Digesto& dni);
    // Appends an entry as the last one; false when the file already holds MaximoUsuarios.
    bool Anade(const Digesto& dni, const Digesto& pwd);
    void Vacia() { m_entradas.clear(); }

    // 64 hexadecimal digits in either case; nothing for anything else.
    static std::optional<Digesto> DigestoDeTexto(QStringView texto);
    // The digest as 64 upper-case hexadecimal digits.
    static QString TextoDeDigesto(const Digesto& digesto);

private:
    std::vector<Entrada> m_entradas;
};

} // namespace marbel
