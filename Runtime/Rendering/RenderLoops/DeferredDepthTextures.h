#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Rendering/RenderLoops/RenderObjectOrdering.h"

class RenderTexture;
class Texture;
struct RenderPassContext;
struct ShaderGlobalState;

// Whether the deferred paths resolve their depth buffer into a texture on
// a device of this kind (Direct3D 9 also needs its depth-resolve capabilities).
bool ResolvesDeferredDepth(GraphicsApiKind api, bool direct3D9CanResolve);
// Resolves the active depth buffer into "Deferred Depth"; on success the
// texture becomes the depth target and the depth texture.
void ResolveDeferredDepth(RenderTexture* activeTarget, RenderTexture*& outDepthTarget, Texture*& outDepthTexture,
                          bool& outDepthTextureMade);
// The forward objects' depth into the active depth buffer (all of them when
// the depth texture is wanted, else the shadow receivers that cast shadows).
void RenderForwardObjectsDepth(RenderPassContext& context, RenderTexture* activeTarget,
                               const DynamicArray<VisibleObjectEntry>& forwardObjects, RenderTexture* colorTarget,
                               RenderSurfaceHandle depthSurface, bool depthTextureWanted);
// The base-pass depth of the pre-pass objects into "Deferred BasePassDepth".
RenderTexture* RenderPrepassBaseDepth(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& objects,
                                      ShaderGlobalState& passContext);
// The depth-normals texture from the published depth and normals; null
// without the combine shader or the texture.
RenderTexture* CombineDepthNormals(RenderPassContext& context, ShaderGlobalState& passContext);
