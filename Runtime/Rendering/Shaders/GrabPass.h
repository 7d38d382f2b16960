#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

// How a grab pass copies the current target into a texture: the render
// textures and their temporary pool stand above the shaders and install it.
class GrabPassInterface
{
public:
    // Grabs the current target into a temporary texture for the current
    // camera and publishes it under the name id (-1: the unnamed grab).
    virtual void GrabForCurrentCamera(int32_t grabTextureName) = 0;

protected:
    ~GrabPassInterface() = default;
};

// Without render textures a grab pass draws nothing.
class NullGrabPassInterface final : public GrabPassInterface
{
public:
    void GrabForCurrentCamera(int32_t) override {}
};

Seam<GrabPassInterface>& GrabPassSeam();
