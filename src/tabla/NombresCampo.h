#pragma once
#include <QString>
#include <QStringView>

#include "Fallo.h"

namespace marbel {

// Field names, keywords and indexed texts match without regard to case. Quick for the plain ASCII
// they nearly always are.
inline bool IgualesSinMayusculas(QStringView a, QStringView b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        if (x >= 0x80 || y >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
        if (x >= u'A' && x <= u'Z') x += 32;
        if (y >= u'A' && y <= u'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

// What the table says of a name none of its fields has, whether in a call or in an expression.
inline Fallo CampoInexistente(QStringView nombre)
{
    return Fallo(fallos::CampoNoEncontrado,
                 QStringLiteral("No se encuentra el campo \"%1\" en la tabla.").arg(nombre));
}

} // namespace marbel
