// The built-in loops' side of a camera: its loop state, its render and the
// clean-up after it, the release of a cull's shared frame data, and the
// passes its render runs.
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraCulling.h"
#include "Runtime/Rendering/Camera/CameraLoops.h"
#include "Runtime/Rendering/RenderLoops/CameraRendering.h"
#include "Runtime/Rendering/RenderLoops/DepthPassRendering.h"
#include "Runtime/Rendering/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Rendering/RenderLoops/MotionVectors.h"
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
        CameraRendering::Render(camera, cullResults, context, matrices, flags, renderLoop);
    }
    void CleanupAfterRendering(Camera& camera, CullResults* cullResults) override
    {
        CameraRendering::CleanupAfterRendering(camera, cullResults);
    }
    void ReleaseFrameShared(CameraFrameShared& shared) override { shared.Release(); }
};

CameraLoops s_CameraLoops;

class BuiltinRenderLoopPasses final : public RenderLoopPassesInterface
{
public:
    void RenderForwardObjects(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& objects,
                              CullResults& cullResults, bool opaque, bool disableDynamicBatching,
                              bool clearCameraTarget, uint32_t renderFlags) override
    {
        ::RenderForwardObjects(context, objects, cullResults, opaque, disableDynamicBatching, clearCameraTarget,
                               renderFlags);
    }
    void RenderCameraDepthOnly(CameraFrameShared& shared, const ReplacementShaderRecord& replacement,
                               bool disableBatching, ShaderGlobalState& passContext) override
    {
        ::RenderCameraDepthOnly(shared, replacement, disableBatching, passContext);
    }
    void RenderDepthOnlyObjects(const DynamicArray<VisibleObjectEntry>& objects, CameraFrameShared& shared,
                                const ReplacementShaderRecord& replacement, bool disableBatching,
                                ShaderGlobalState& passContext) override
    {
        ::RenderDepthOnlyObjects(objects, shared, replacement, disableBatching, passContext);
    }
    void RenderCameraDepthNormals(CameraFrameShared& shared, Shader* replacement, const char* tagName,
                                  ShaderGlobalState& passContext) override
    {
        ::RenderCameraDepthNormals(shared, replacement, tagName, passContext);
    }
    void RenderMotionVectors(RenderPassContext& context, CullResults& cullResults) override
    {
        ::RenderMotionVectors(context, cullResults);
    }
};

BuiltinRenderLoopPasses s_BuiltinRenderLoopPasses;
} // namespace

void InstallCameraLoops()
{
    CameraLoopsSeam().Install(&s_CameraLoops);
}

void InstallRenderLoopPasses()
{
    RenderLoopPassesSeam().Install(&s_BuiltinRenderLoopPasses);
}
