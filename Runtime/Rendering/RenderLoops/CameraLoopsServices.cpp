// The built-in loops' side of a camera: its loop state, its render and the
// clean-up after it, and the release of a cull's shared frame data.
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/Camera/CameraLoops.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/RenderingInstalls.h"

namespace
{
class CameraLoops final : public CameraLoopsInterface
{
public:
    CameraRenderLoop* CreateRenderLoop(Camera& camera) override { return new CameraRenderLoop(camera); }
    void DestroyRenderLoop(CameraRenderLoop* loop) override { delete loop; }
    bool HasImageEffects(const CameraRenderLoop& loop) override { return loop.HasImageEffects(); }
    void Render(Camera& camera, CullResults& cullResults, ShaderGlobalState& context, const CameraMatrices* matrices,
                uint32_t flags, CameraRenderLoopFunction* renderLoop) override
    {
        camera.Render(cullResults, context, matrices, flags, renderLoop);
    }
    void CleanupAfterRendering(Camera& camera, CullResults* cullResults) override
    {
        camera.CleanupAfterRendering(cullResults);
    }
    void ReleaseFrameShared(CameraFrameShared& shared) override { shared.Release(); }
};

CameraLoops s_CameraLoops;
} // namespace

void InstallCameraLoops()
{
    CameraLoopsSeam().Install(&s_CameraLoops);
}
