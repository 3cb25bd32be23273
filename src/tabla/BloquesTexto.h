#pragma once
#include <QString>
#include <QStringView>
#include <algorithm>
#include <memory>
#include <vector>

namespace marbel {

// The characters of a table's texts live in blocks; a cell is a view into one of them. Copying a
// text to another table copies the view, and that table then keeps the block alive too. A block
// is never written after a view into it has been handed out.
class BloquesTexto
{
public:
    static constexpr qsizetype kBloque = 32 * 1024;

    // A lasting copy of `texto`.
    QStringView Guarda(QStringView texto)
    {
        if (texto.isEmpty()) return {};
        if (!m_actual || m_actual->capacity() - m_actual->size() < texto.size()) {
            m_actual = std::make_shared<QString>();
            m_actual->reserve(std::max(kBloque, texto.size()));
            m_bloques.push_back(m_actual);
        }
        const qsizetype inicio = m_actual->size();
        m_actual->append(texto); // within capacity: the block does not move
        return QStringView(m_actual->constData() + inicio, texto.size());
    }

    // Keeps alive a block that someone else filled.
    void Retiene(const std::shared_ptr<const QString>& bloque)
    {
        if (m_bloques.empty() || m_bloques.back() != bloque) m_bloques.push_back(bloque);
    }

    // Keeps alive every block of another table, whose texts were copied in.
    void Retiene(const std::shared_ptr<const BloquesTexto>& otro)
    {
        for (auto it = m_ajenos.rbegin(); it != m_ajenos.rend(); ++it)
            if (it->get() == otro.get()) return;
        m_ajenos.push_back(otro);
    }

private:
    std::vector<std::shared_ptr<const QString>> m_bloques;    // shared with whoever filled them
    std::vector<std::shared_ptr<const BloquesTexto>> m_ajenos; // other tables' blocks, copied from
    std::shared_ptr<QString> m_actual;                         // the block being filled
};

} // namespace marbel
