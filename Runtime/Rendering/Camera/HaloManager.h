#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Object;

// One halo the halo layer draws.
struct HaloEntry
{
    Vector3f position;
    ColorRGBA32 color;
    float size = 0.0f;
    uint32_t layerMask = 0;
    const Object* owner = nullptr;
    bool used = false;
};

// The halos of lights and halo components, drawn by the cameras' halo layers.
// STAND-IN: HaloManager: keeps the entries; no halo layer draws them yet
class HaloManager
{
public:
    HaloManager() = default;
    ~HaloManager();
    HaloManager(const HaloManager&) = delete;
    HaloManager& operator=(const HaloManager&) = delete;

    // A new entry; null when none can be given.
    HaloEntry* AddHalo();
    void RemoveHalo(HaloEntry* entry, const Object* owner);
    void UpdateHalo(HaloEntry* entry, const Vector3f& position, const ColorRGBA32& color, float size,
                    uint32_t layerMask, const Object* owner);
    size_t GetHaloCount() const { return m_Entries.size(); }

private:
    std::vector<HaloEntry*> m_Entries;
};

HaloManager& GetHaloManager();
