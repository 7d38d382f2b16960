// The passes a camera's render runs, which the lights and renderers below
// the loops reach.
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
// Forwards each pass of the interface to the free function of the same name, so that code below
// the render loops can run a pass through the seam without calling the loops directly. The class
// has no state: what a pass needs comes in as arguments, and one static object serves every
// caller. InstallRenderLoopPasses connects that object to the seam.
class BuiltinRenderLoopPasses final : public RenderLoopPassesInterface
{
public:
    // The leading :: is needed here and in the methods below: without it the name would find the
    // member itself, which would call itself without end.
    void RenderForwardObjects(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& objects,
                              CullResults& cullResults, bool opaque, bool disableDynamicBatching,
                              bool clearCameraTarget, uint32_t renderFlags) override
    {
        ::RenderForwardObjects(context, objects, cullResults, opaque, disableDynamicBatching, clearCameraTarget,
                               renderFlags);
    }
    // The camera's depth texture pass comes through here, with batching left on.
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

// Has to run before cameras render, because their depth and depth-normals passes reach the free
// functions through this seam.
void InstallRenderLoopPasses()
{
    RenderLoopPassesSeam().Install(&s_BuiltinRenderLoopPasses);
}
