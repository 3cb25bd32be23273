/*
 * Reads the engine version from the environment, keeping the default unless the value is a whole
 * number above zero.
 */
#include "VersionWord.h"

#include <QtGlobal>

namespace marbel {

int ObtenVersionWord()
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(kVariableVersionWord, &ok);
    return ok && v > 0 ? v : kVersionWordPorDefecto;
}

} // namespace marbel
