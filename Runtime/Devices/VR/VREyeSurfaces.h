#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

// Which device stage and eye each device eye texture is, by its device
// texture id, so that a graphics device making or releasing the texture's
// colour surface (on its rendering thread when it has one) finds the eye it
// belongs to. Textures register on the main thread before their surfaces
// exist; the surface is attached when it is made and the entry goes with it.
class VREyeSurfaces
{
public:
    struct Entry
    {
        int32_t textureId = 0;
        int set = 0;
        int eye = 0;
        int layout = 0;
        bool singlePassInstancing = false;
        void* surface = nullptr;
    };

    void Register(const Entry& entry);
    // Finds the latest entry of the texture and keeps the surface with it.
    bool Attach(int32_t textureId, void* surface, Entry& found);
    // Finds the entry of the surface and forgets it.
    bool Detach(void* surface, Entry& found);
    // The surface made for an eye of a stage, or null.
    void* GetSurface(int set, int eye) const;
    void Clear();

private:
    mutable std::mutex m_Lock;
    std::vector<Entry> m_Entries;
};
