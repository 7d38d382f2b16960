#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

class Camera;
class ReflectionProbe;
class RenderTexture;

// How the probe registry renders a realtime probe: through a hidden camera of
// its own and the cameras' cubemap filtering, which stand above the lights
// and install it.
class ReflectionProbeCaptureInterface
{
public:
    // The camera of the instance id, or null once it is gone.
    virtual Camera* FindCamera(int32_t instanceID) = 0;
    // A disabled camera on a new hidden game object (hide flags kept out of
    // the scene and unsaved); its instance id in *instanceID. Null when it
    // cannot be made.
    virtual Camera* CreateHiddenCamera(const char* name, int32_t* instanceID) = 0;
    // Deactivates and destroys the camera and its game object.
    virtual void DestroyCamera(Camera& camera) = 0;
    // Sets the camera up as the probe sees (clip planes, clear, mask,
    // occlusion, HDR) and renders the masked faces of a cube probe, or the
    // card of a card probe, into the target.
    virtual void RenderProbe(Camera& camera, ReflectionProbe& probe, RenderTexture* target, uint32_t faceMask) = 0;
    // The blur chain and specular convolution of the probe's working
    // cubemaps (see FilterReflectionCubemapMips).
    virtual int FilterCubemapMips(RenderTexture* a, RenderTexture* b, bool keepPreviousLevel, uint32_t faceMask,
                                  int first, int last, bool final) = 0;

protected:
    ~ReflectionProbeCaptureInterface() = default;
};

// Without cameras nothing is captured: no camera is made, nothing is filtered.
class NullReflectionProbeCaptureInterface final : public ReflectionProbeCaptureInterface
{
public:
    Camera* FindCamera(int32_t) override { return nullptr; }
    Camera* CreateHiddenCamera(const char*, int32_t* instanceID) override
    {
        *instanceID = 0;
        return nullptr;
    }
    void DestroyCamera(Camera&) override {}
    void RenderProbe(Camera&, ReflectionProbe&, RenderTexture*, uint32_t) override {}
    int FilterCubemapMips(RenderTexture*, RenderTexture*, bool, uint32_t, int, int, bool) override { return -1; }
};

Seam<ReflectionProbeCaptureInterface>& ReflectionProbeCaptureSeam();
