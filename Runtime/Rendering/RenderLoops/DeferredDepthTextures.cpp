/*
 * Makes the depth and depth-normals textures that the deferred paths share with later rendering.
 * Each function takes a deferred temporary or uses the caller's targets, makes them active, and
 * then clears, draws or resolves into them, so the active target has changed when it returns. A
 * missing device, material or texture ends a function early with a null result or untouched
 * outputs. CombineDepthNormals reads depth and normals that were published earlier, so it has to
 * run after them.
 */
#include "Runtime/Rendering/RenderLoops/DeferredDepthTextures.h"

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/GraphicsBlit.h"
#include "Runtime/Rendering/RenderLoops/DeferredShading.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Scene/RenderNodeSource.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"

namespace
{
constexpr int kResolvedDepthType = 5;
constexpr int kBasePassDepthType = 6;
constexpr int kDepthNormalsType = 4;
constexpr int kColorFormatDepth = 1;

// Kept as an instance id, not a pointer, so a material destroyed in the meantime is simply not
// found and gets made again.
int32_t s_CombineMaterial = 0;

Material* GetCombineDepthNormalsMaterial()
{
    if (Material* material = static_cast<Material*>(Object::FindByInstanceID(s_CombineMaterial)))
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr;
    // Without the shader nothing is stored, so the next call looks for it again.
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, 61);
    s_CombineMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// True for an object that receives shadows and whose subshader has a shadow caster pass, which is
// what can put it into the depth buffer. A missing shader or parsed form counts as no.
bool CastsShadowsIntoDepth(const VisibleObjectEntry& object, const RenderNode& node)
{
    if ((node.nodeData.flags & RendererFlags::kReceiveShadows) == 0 || object.shader == nullptr)
        return false;
    const ParsedShader* form = object.shader->GetParsedForm();
    if (form == nullptr)
        return false;
    // A negative index means that no subshader was picked for the object, so the shader's active
    // one is asked: index 2 asks subshader 2, -1 asks the active one.
    const int sub = object.subShaderIndex >= 0 ? object.subShaderIndex : form->GetActiveSubShaderIndex();
    return form->GetSubShaderShadowCaster(sub, nullptr) != nullptr;
}
} // namespace

bool ResolvesDeferredDepth(GraphicsApiKind api, bool direct3D9CanResolve)
{
    switch (api)
    {
    case kGfxApiD3D11:
    case kGfxApiOpenGLES3:
    case kGfxApiXboxOne:
    case kGfxApiOpenGLCore:
    case kGfxApiD3D12:
        return true;
    // Direct3D 9 is the one kind whose answer depends on the caller's capability flag.
    case kGfxApiD3D9:
        return direct3D9CanResolve;
    default:
        return false;
    }
}

// The three outputs are written together and only after the resolve, so on an early return they
// keep the caller's values. The caller must therefore set them before the call.
void ResolveDeferredDepth(RenderTexture* activeTarget, RenderTexture*& outDepthTarget, Texture*& outDepthTexture,
                          bool& outDepthTextureMade)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !ResolvesDeferredDepth(device->GetRenderer(), false))
        return;
    // The texture takes the active target's depth format so that the two match; without a target,
    // 24-bit depth is assumed.
    const int depthFormat = activeTarget != nullptr ? activeTarget->GetDepthFormat() : kDepthFormat24;
    RenderTexture* texture =
        TakeDeferredTemporary(kResolvedDepthType, -1, -1, depthFormat, kColorFormatDepth, 4, 1, "Deferred Depth");
    if (texture == nullptr)
        return;
    device->ResolveDepthIntoTexture(texture->GetColorSurface(), texture->GetDepthSurface());
    outDepthTarget = texture;
    outDepthTexture = texture;
    outDepthTextureMade = true;
}

// Filters the objects first and binds the targets only if some are left, so an empty result leaves
// the current targets bound.
void RenderForwardObjectsDepth(RenderPassContext& context, RenderTexture*,
                               const DynamicArray<VisibleObjectEntry>& forwardObjects, RenderTexture* colorTarget,
                               RenderSurfaceHandle depthSurface, bool depthTextureWanted)
{
    if (forwardObjects.Empty() || context.shared == nullptr)
        return;
    ShaderGlobalState* passContext = GetShaderGlobalState();
    GfxDevice* device = GetGfxDevice();
    if (passContext == nullptr || device == nullptr)
        return;
    DynamicArray<VisibleObjectEntry> objects(kMemTempAlloc);
    // A wanted depth texture has to hold every forward object. Otherwise just the objects accepted
    // by CastsShadowsIntoDepth are drawn.
    if (depthTextureWanted)
        objects = forwardObjects;
    else
        for (size_t i = 0; i < forwardObjects.Size(); ++i)
            if (CastsShadowsIntoDepth(forwardObjects[i], context.nodeQueue->GetNode(forwardObjects[i].nodeIndex)))
                objects.PushBack(forwardObjects[i]);
    if (objects.Empty())
        return;
    RenderTexture* targets[1] = {colorTarget};
    BindDeferredTargets(1, targets, depthSurface, 0);
    RenderLoopPassesSeam()->RenderDepthOnlyObjects(objects, *context.shared, context.noReplacement, false,
                                                   *passContext);
}

RenderTexture* RenderPrepassBaseDepth(RenderPassContext& context, const DynamicArray<VisibleObjectEntry>& objects,
                                      ShaderGlobalState& passContext)
{
    GfxDevice* device = GetGfxDevice();
    RenderTexture* texture = TakeDeferredTemporary(kBasePassDepthType, -1, -1, kDepthFormat24, kColorFormatDepth, 0, 1,
                                                   "Deferred BasePassDepth");
    if (device == nullptr || texture == nullptr)
        return texture;
    // The temporary may hold an earlier user's contents, so it is made active and cleared, with
    // depth at the far value 1, before anything draws into it.
    RenderTexture::SetActive(texture);
    const ColorRGBA clear(0, 0, 0, 0);
    device->Clear(7, &clear, 1.0f, 0);
    // The base pass draws with the camera's own view, whatever view matrix was set before.
    device->SetViewMatrix(&context.camera->GetWorldToCameraMatrix());
    RenderNodeQueue& queue = *context.nodeQueue;
    DrawState state;
    state.Init(passContext, queue, false, false);
    DrawObjectsPassesOfType(objects, queue, kRenderPathPrepass, kPassPrepassBase, state, passContext, nullptr, nullptr);
    return texture;
}

RenderTexture* CombineDepthNormals(RenderPassContext&, ShaderGlobalState& passContext)
{
    // Material and device are checked before the temporary is taken, so these failures take no
    // texture.
    Material* material = GetCombineDepthNormalsMaterial();
    GfxDevice* device = GetGfxDevice();
    if (material == nullptr || device == nullptr)
        return nullptr;
    RenderTexture* texture =
        TakeDeferredTemporary(kDepthNormalsType, -1, -1, kDepthFormatNone, 0, 0, 1, "Camera DepthNormals");
    if (texture == nullptr)
        return nullptr;
    RenderTexture::SetActive(texture);
    const ColorRGBA clear(0.5f, 0.5f, 1.0f, 1.0f);
    device->Clear(1, &clear, 1.0f, 0);
    // The blit has no source texture; the material works from textures published as shader
    // globals.
    Graphics::BlitMaterial(passContext, nullptr, texture, material, 0, 0, -1, Vector2f(1, 1), Vector2f(0, 0));
    // Both names point to the same texture, and they are set after the blit, when its contents are
    // complete.
    SetGlobalTextureProperty(passContext, "_CameraDepthNormalsTexture", texture);
    SetGlobalTextureProperty(passContext, "_LastCameraDepthNormalsTexture", texture);
    return texture;
}
