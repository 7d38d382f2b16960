#pragma once

#include <cstdint>

class Camera;
class CameraRenderLoopFunction;
struct CameraMatrices;
struct CullResults;
struct ShaderGlobalState;

// A scriptable pipeline's hand-off: it is offered cameras and answers whether
// it drew them. The pipeline stands above the loops; its caller passes it.
using ScriptedCameraRender = bool (*)(Camera* const* cameras, int count);

// The render of one culled camera and its steps, run by the built-in loops on
// the camera's state. The cameras below reach Render and CleanupAfterRendering
// through their loops seam, which the top of rendering installs.
namespace CameraRendering
{
// The whole render: the script hooks around it, the depth textures, the
// render loop (the default one for null) unless the scripted hand-off takes
// the camera, flares, image effects, the GUI layer, the camera events and
// the clean-up.
void Render(Camera& camera, CullResults& cullResults, ShaderGlobalState& context, const CameraMatrices* matrices,
            uint32_t flags, CameraRenderLoopFunction* renderLoop = nullptr, ScriptedCameraRender scripted = nullptr);
// The render loop with its set-up and AfterRender.
void DoRender(Camera& camera, CullResults& cullResults, ShaderGlobalState& context, uint32_t flags,
              CameraRenderLoopFunction& renderLoop);
// "OnPostRender", the GI debug view and the end of the stereo eyes.
void AfterRender(Camera& camera, ShaderGlobalState& context, uint32_t flags);
// The depth and depth-normals textures the camera's mode and path ask for.
void RenderDepthTextures(Camera& camera, CullResults& cullResults, ShaderGlobalState& context, uint32_t flags);
void RenderDepthTexture(Camera& camera, CullResults& cullResults, ShaderGlobalState& context, uint32_t flags);
void RenderDepthNormalsTexture(Camera& camera, CullResults& cullResults, ShaderGlobalState& context, uint32_t flags);
void RenderFlares(Camera& camera, CullResults& cullResults, ShaderGlobalState& context, uint32_t flags);
void RenderGUILayer(Camera& camera, ShaderGlobalState& context, uint32_t flags);
// The opaque or the final image effects, with their camera events.
void RenderImageEffects(Camera& camera, ShaderGlobalState& context, bool opaque);
// Releases the render's temporaries (null cull results: only the camera's).
void CleanupAfterRendering(Camera& camera, CullResults* cullResults);
} // namespace CameraRendering

// The process-wide default render loop function (the built-in loop with the
// camera's own state), made on first use.
CameraRenderLoopFunction& GetDefaultCameraRenderLoopFunction();
