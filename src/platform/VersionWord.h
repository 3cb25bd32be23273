#pragma once

namespace marbel {

// The major version of the document engine, which chooses the template and the saving procedure:
// 8 or less the older ones, above 8 the newer. It is 16 unless the environment variable
// MARBEL_VERSION_WORD holds a whole number (support staff use it to produce the older layout).
int ObtenVersionWord();

inline constexpr int kVersionWordPorDefecto = 16;
inline constexpr const char* kVariableVersionWord = "MARBEL_VERSION_WORD";

} // namespace marbel
