/*
 * Provides four entry points for depth and depth-normals rendering that accept their inputs and
 * return at once. Two take the camera's shared frame data alone, the other two also take a list of
 * visible objects. Nothing is drawn and neither the arguments nor the global shader state change,
 * so a caller finds its targets as it left them; the void casts keep the compiler quiet about
 * unread parameters.
 */
#include "Runtime/Rendering/Camera/RenderLoops/DepthPassRendering.h"

#include "Runtime/Rendering/Camera/RenderLoops/RenderObjectOrdering.h"

void RenderCameraDepthOnly(CameraFrameShared& shared, const DepthReplacement& replacement, bool disableBatching,
                           const ShaderGlobalState& passContext)
{
    (void)shared;
    (void)replacement;
    (void)disableBatching;
    (void)passContext;
}

void RenderDepthOnlyObjects(const DynamicArray<VisibleObjectEntry>& objects, CameraFrameShared& shared,
                            const DepthReplacement& replacement, bool disableBatching,
                            const ShaderGlobalState& passContext)
{
    (void)objects;
    (void)shared;
    (void)replacement;
    (void)disableBatching;
    (void)passContext;
}

void RenderCameraDepthNormals(CameraFrameShared& shared, Shader* replacement, const String& tagName,
                              const ShaderGlobalState& passContext)
{
    (void)shared;
    (void)replacement;
    (void)tagName;
    (void)passContext;
}

void RenderDepthNormalsObjects(const DynamicArray<VisibleObjectEntry>& objects, CameraFrameShared& shared,
                               Shader* replacement, const String& tagName, const ShaderGlobalState& passContext)
{
    (void)objects;
    (void)shared;
    (void)replacement;
    (void)tagName;
    (void)passContext;
}
