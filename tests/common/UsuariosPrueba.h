#pragma once
// Entries of usuarios.xml written the way the program writes them, with digests computed
// independently of the program's own SHA-256.
#include <QCryptographicHash>
#include <QString>

namespace marbel::pruebas {

inline QString Digesto(const QString& texto)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(texto.toLatin1(), QCryptographicHash::Sha256).toHex().toUpper());
}

inline QString Entrada(const QString& dni, const QString& pwd)
{
    return "<Usuario><DNI>" + Digesto(dni) + "</DNI><Pwd>" + Digesto(pwd) + "</Pwd></Usuario>";
}

} // namespace marbel::pruebas
