/*
 * Holds a fixed moment in a function-local static; Ahora returns it while valid, else the system
 * clock.
 */
#include "Reloj.h"

namespace marbel {
namespace {
QDateTime& Fijado()
{
    static QDateTime momento;
    return momento;
}
} // namespace

QDateTime Reloj::Ahora()
{
    return Fijado().isValid() ? Fijado() : QDateTime::currentDateTime();
}

void Reloj::Fija(const QDateTime& momento)
{
    Fijado() = momento;
}

} // namespace marbel
