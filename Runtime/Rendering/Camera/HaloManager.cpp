/*
 * Owns a list of heap-allocated halo entries that callers hold by pointer. AddHalo hands one out,
 * UpdateHalo fills it and marks it used, and RemoveHalo or the destructor frees it.
 */
#include "Runtime/Rendering/Camera/HaloManager.h"

#include <algorithm>

HaloManager::~HaloManager()
{
    for (HaloEntry* entry : m_Entries)
        delete entry;
}

HaloEntry* HaloManager::AddHalo()
{
    HaloEntry* entry = new HaloEntry();
    m_Entries.push_back(entry);
    return entry;
}

void HaloManager::RemoveHalo(HaloEntry* entry, const Object*)
{
    auto it = std::find(m_Entries.begin(), m_Entries.end(), entry);
    // A null, foreign or already removed pointer is not in the list, so it is never deleted here.
    if (it == m_Entries.end())
        return;
    m_Entries.erase(it);
    delete entry;
}

void HaloManager::UpdateHalo(HaloEntry* entry, const Vector3f& position, const ColorRGBA32& color, float size,
                             uint32_t layerMask, const Object* owner)
{
    if (entry == nullptr)
        return;
    entry->position = position;
    entry->color = color;
    entry->size = size;
    entry->layerMask = layerMask;
    entry->owner = owner;
    entry->used = true;
}

HaloManager& GetHaloManager()
{
    static HaloManager manager;
    return manager;
}
