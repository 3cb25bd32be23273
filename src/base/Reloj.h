#pragma once
#include <QDateTime>

namespace marbel {

// The one source of "now": dates are checked against today, and file and barcode names carry
// the time. Tests fix it.
class Reloj
{
public:
    static QDateTime Ahora();
    static QDate Hoy() { return Ahora().date(); }
    static void Fija(const QDateTime& momento); // an invalid QDateTime returns to the system clock
};

} // namespace marbel
