#pragma once
#include <QChar>
#include <QStringView>
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "NombresCampo.h"

namespace marbel {

// A text key carries its hash: the table's buckets are walked comparing hashes first, and the
// hash of a text is worked out once. The key views the stored text itself (blocks are never
// overwritten), so neither building nor searching copies a text.
struct ClaveTexto
{
    QStringView texto;
    size_t hash;

    explicit ClaveTexto(QStringView t) : texto(t), hash(Calcula(t)) {}

    static size_t Calcula(QStringView v) noexcept
    {
        size_t h = 1469598103934665603ull;
        for (QChar c : v) {
            char32_t u = c.unicode();
            if (u < 0x80) {
                if (u >= U'A' && u <= U'Z') u += 32;
            } else {
                u = QChar::toCaseFolded(u);
            }
            h = (h ^ size_t(u)) * 1099511628211ull;
        }
        return h;
    }
    bool operator==(const ClaveTexto& o) const noexcept
    {
        return hash == o.hash && IgualesSinMayusculas(texto, o.texto);
    }
};

struct HashClaveTexto
{
    size_t operator()(const ClaveTexto& k) const noexcept { return k.hash; }
};

// One field's hash index: for each value, the ids of the rows that hold it, ascending. Texts are
// indexed without regard to case.
struct IndiceCampo
{
    std::unordered_map<ClaveTexto, std::vector<int>, HashClaveTexto> textos;
    std::unordered_map<qint64, std::vector<int>> numeros; // 64-bit fields; never-set values are left out

    static void InsertaOrdenado(std::vector<int>& ids, int id)
    {
        if (ids.empty() || ids.back() < id) {
            ids.push_back(id);
            return;
        }
        auto it = std::lower_bound(ids.begin(), ids.end(), id);
        if (it == ids.end() || *it != id) ids.insert(it, id);
    }

    static void QuitaOrdenado(std::vector<int>& ids, int id)
    {
        auto it = std::lower_bound(ids.begin(), ids.end(), id);
        if (it != ids.end() && *it == id) ids.erase(it);
    }
};

} // namespace marbel
