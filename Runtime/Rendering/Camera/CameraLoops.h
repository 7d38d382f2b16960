#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

class Camera;
class CameraRenderLoop;
class CameraRenderLoopFunction;
struct CameraFrameShared;
struct CameraMatrices;
struct CullResults;
struct ShaderGlobalState;

// What a camera reaches of the built-in render loops that draw it: they stand
// above the cameras and install it. Each method is the loops' own.
class CameraLoopsInterface
{
public:
    // The camera's loop state, made with the camera and destroyed with it.
    virtual CameraRenderLoop* CreateRenderLoop(Camera& camera) = 0;
    virtual void DestroyRenderLoop(CameraRenderLoop* loop) = 0;
    virtual bool HasImageEffects(const CameraRenderLoop& loop) = 0;
    // The loops' render of one culled camera (the default loop function for
    // null) and the release of its temporaries.
    virtual void Render(Camera& camera, CullResults& cullResults, ShaderGlobalState& context,
                        const CameraMatrices* matrices, uint32_t flags, CameraRenderLoopFunction* renderLoop) = 0;
    virtual void CleanupAfterRendering(Camera& camera, CullResults* cullResults) = 0;
    // Lets go of a cull's shared frame data.
    virtual void ReleaseFrameShared(CameraFrameShared& shared) = 0;

protected:
    ~CameraLoopsInterface() = default;
};

// Without the loops a camera has no loop state and draws nothing.
class NullCameraLoopsInterface final : public CameraLoopsInterface
{
public:
    CameraRenderLoop* CreateRenderLoop(Camera&) override { return nullptr; }
    void DestroyRenderLoop(CameraRenderLoop*) override {}
    bool HasImageEffects(const CameraRenderLoop&) override { return false; }
    void Render(Camera&, CullResults&, ShaderGlobalState&, const CameraMatrices*, uint32_t,
                CameraRenderLoopFunction*) override
    {
    }
    void CleanupAfterRendering(Camera&, CullResults*) override {}
    void ReleaseFrameShared(CameraFrameShared&) override {}
};

Seam<CameraLoopsInterface>& CameraLoopsSeam();
