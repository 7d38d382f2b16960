#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Objects/PPtr.h"

class Flare;

// The halo and lens-flare lists a light keeps its entries in: the cameras
// draw them and stand above the lights, so they install it. Each method is
// the list's own of the same name.
class LightEffectsInterface
{
public:
    virtual int32_t AddHalo() = 0;
    virtual void UpdateHalo(int32_t handle, const Vector3f& position, ColorRGBA32 color, float size,
                            uint32_t layerMask) = 0;
    virtual void RemoveHalo(int32_t handle) = 0;
    // The flare asset the reference names, or null.
    virtual const Flare* ResolveFlare(const PPtr<Flare>& flare) = 0;
    // The instance ID a reference to the flare asset holds (0 for none).
    virtual int32_t GetFlareInstanceID(const Flare* flare) = 0;
    virtual int32_t AddFlare() = 0;
    virtual void UpdateFlare(int32_t slot, const Flare* flare, const Vector3f& position, bool directional,
                             float brightness, const ColorRGBA& color, float fadeSpeed, uint32_t layerMask,
                             uint32_t ignoreMask) = 0;
    virtual void RemoveFlare(int32_t slot) = 0;

protected:
    ~LightEffectsInterface() = default;
};

// Without the cameras' lists there is no halo and no flare: no entry is made.
class NullLightEffectsInterface final : public LightEffectsInterface
{
public:
    int32_t AddHalo() override { return 0; }
    void UpdateHalo(int32_t, const Vector3f&, ColorRGBA32, float, uint32_t) override {}
    void RemoveHalo(int32_t) override {}
    const Flare* ResolveFlare(const PPtr<Flare>&) override { return nullptr; }
    int32_t GetFlareInstanceID(const Flare*) override { return 0; }
    int32_t AddFlare() override { return -1; }
    void UpdateFlare(int32_t, const Flare*, const Vector3f&, bool, float, const ColorRGBA&, float, uint32_t,
                     uint32_t) override
    {
    }
    void RemoveFlare(int32_t) override {}
};

Seam<LightEffectsInterface>& LightEffectsSeam();
