#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Flare;

// One lens flare: its asset, where it comes from and how it looks.
struct FlareEntry
{
    const Flare* flare = nullptr;
    Vector3f position;
    bool directional = false;
    float brightness = 0.0f;
    ColorRGBA color;
    float fadeSpeed = 0.0f;
    uint32_t layerMask = 0;
    uint32_t ignoreLayers = 0;
    // Set by UpdateFlare.
    bool used = false;
    bool allocated = false;
};

// The lens flares of lights and lens-flare components, drawn by the cameras' flare layers.
// STAND-IN: FlareManager: keeps the entries; no flare layer draws them yet
class FlareManager
{
public:
    // The index of a new entry.
    int32_t AddFlare();
    void DeleteFlare(int32_t index);
    void UpdateFlare(int32_t index, const Flare* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBA& color, float fadeSpeed, uint32_t layerMask, uint32_t ignoreLayers);
    // Null for an index that holds no entry or one not yet updated.
    const FlareEntry* GetFlare(int32_t index) const;
    int32_t GetFlareCount() const;

private:
    std::vector<FlareEntry> m_Entries;
    std::vector<int32_t> m_FreeIndices;
};

FlareManager& GetFlareManager();
