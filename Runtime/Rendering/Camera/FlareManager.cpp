/*
 * Stores flare entries in a vector whose indices stay fixed, because deleted entries go on a free
 * list for reuse instead of being erased. AddFlare makes an entry allocated, but it counts as used
 * only once UpdateFlare has filled it; GetFlare and GetFlareCount go by the used flag.
 */
#include "Runtime/Rendering/Camera/FlareManager.h"

namespace
{
bool IsIndexIn(int32_t index, size_t size)
{
    return index >= 0 && static_cast<size_t>(index) < size;
}
} // namespace

int32_t FlareManager::AddFlare()
{
    if (!m_FreeIndices.empty())
    {
        const int32_t index = m_FreeIndices.back();
        m_FreeIndices.pop_back();
        m_Entries[index] = FlareEntry();
        m_Entries[index].allocated = true;
        return index;
    }
    m_Entries.emplace_back();
    m_Entries.back().allocated = true;
    return static_cast<int32_t>(m_Entries.size()) - 1;
}

void FlareManager::DeleteFlare(int32_t index)
{
    // Skipping an unallocated index keeps a second delete from queuing it twice, which would later
    // give two flares the same index.
    if (!IsIndexIn(index, m_Entries.size()) || !m_Entries[index].allocated)
        return;
    m_Entries[index] = FlareEntry();
    m_FreeIndices.push_back(index);
}

void FlareManager::UpdateFlare(int32_t index, const Flare* flare, const Vector3f& position, bool directional,
                               float brightness, const ColorRGBA& color, float fadeSpeed, uint32_t layerMask,
                               uint32_t ignoreLayers)
{
    if (!IsIndexIn(index, m_Entries.size()) || !m_Entries[index].allocated)
        return;
    // The values follow the field order of FlareEntry; the last two set used and allocated.
    m_Entries[index] = {flare,     position,  directional,  brightness, color,
                        fadeSpeed, layerMask, ignoreLayers, true,       true};
}

const FlareEntry* FlareManager::GetFlare(int32_t index) const
{
    return IsIndexIn(index, m_Entries.size()) && m_Entries[index].used ? &m_Entries[index] : nullptr;
}

int32_t FlareManager::GetFlareCount() const
{
    int32_t count = 0;
    for (const FlareEntry& e : m_Entries)
        count += e.used ? 1 : 0;
    return count;
}

FlareManager& GetFlareManager()
{
    static FlareManager manager;
    return manager;
}
