/*
 * Keeps a mutex-guarded list that ties each device eye texture to its stage, eye and colour
 * surface. An entry starts without a surface in Register, gains one in Attach and is dropped by
 * Detach, so the calls for one texture have to come in that order. Callers get copies of entries,
 * which stay usable after the lock is released.
 */
#include "Runtime/Devices/VR/VREyeSurfaces.h"

void VREyeSurfaces::Register(const Entry& entry)
{
    std::lock_guard<std::mutex> hold(m_Lock);
    // A texture id names one texture: a new registration replaces an old one.
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (it->textureId == entry.textureId && it->surface == nullptr)
        {
            m_Entries.erase(it);
            break;
        }
    m_Entries.push_back(entry);
    m_Entries.back().surface = nullptr;
}

// Searches newest first and skips entries that already hold a surface, so two live textures with
// the same id each keep their own. Id 0 is refused, as is a null surface.
bool VREyeSurfaces::Attach(int32_t textureId, void* surface, Entry& found)
{
    if (textureId == 0 || surface == nullptr)
        return false;
    std::lock_guard<std::mutex> hold(m_Lock);
    for (auto it = m_Entries.rbegin(); it != m_Entries.rend(); ++it)
        if (it->textureId == textureId && it->surface == nullptr)
        {
            it->surface = surface;
            found = *it;
            return true;
        }
    return false;
}

bool VREyeSurfaces::Detach(void* surface, Entry& found)
{
    if (surface == nullptr)
        return false;
    std::lock_guard<std::mutex> hold(m_Lock);
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (it->surface == surface)
        {
            found = *it;
            m_Entries.erase(it);
            return true;
        }
    return false;
}

void* VREyeSurfaces::GetSurface(int set, int eye) const
{
    std::lock_guard<std::mutex> hold(m_Lock);
    for (auto it = m_Entries.rbegin(); it != m_Entries.rend(); ++it)
        if (it->set == set && it->eye == eye && it->surface != nullptr)
            return it->surface;
    return nullptr;
}

// Forgets the entries only; the surfaces themselves are not destroyed here.
void VREyeSurfaces::Clear()
{
    std::lock_guard<std::mutex> hold(m_Lock);
    m_Entries.clear();
}
