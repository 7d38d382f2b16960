/*
 * Runs a camera's image effects as a chain in which one effect's output is the next one's source.
 * RenderImageEffects is the way in: it fires the event before the effects, has the textures picked
 * from the current camera stack, stores the result as the camera's current target and fires the
 * event after. Intermediates come from the temporary pool and go back once the next effect has
 * read them, while the chain's input stays with its owner.
 */
#include "Runtime/Rendering/RenderLoops/ImageEffects.h"

#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/CameraStack.h"
#include "Runtime/Rendering/Camera/GraphicsBlit.h"
#include "Runtime/Rendering/RenderLoops/CameraRendering.h"
#include "Runtime/Rendering/RenderLoops/RenderLoop.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

namespace
{
constexpr int kTextureDimensionArray = 5;

bool IsFloatFormat(int format)
{
    return format == 2 || (format >= 11 && format <= 15) || format == 22;
}

// A chain temporary of camera size; null when the pool gives none.
RenderTexture* GetChainTemporary(bool hdr, bool array, bool sRGB)
{
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    GfxDevice* device = GetGfxDevice();
    if (pool == nullptr || device == nullptr)
        return nullptr;
    const int format = hdr ? device->GetDefaultFloatRenderTextureFormat() : device->GetDefaultRenderTextureFormat();
    // An array input gets two-slice array temporaries, so the layout stays the same along the
    // chain. The pool's default VR usage is read for each texture, which is why RenderImageEffects
    // sets it before the chain starts.
    RenderTexture* texture = pool->GetTemporaryDesc(-1, -1, 0, format, array ? kTempRT2DArray : 0, array ? 2 : 1,
                                                    sRGB ? 2 : 1, pool->GetDefaultVRUsage(), 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("ImageEffects Temp");
    texture->Create();
    return texture;
}

void BindOrBackBuffer(RenderTexture* texture)
{
    if (texture != nullptr)
        texture->Create();
    RenderTexture::SetActive(texture);
}

// Gives an intermediate of the chain back unless it is the chain's input.
void ReturnUnlessInput(RenderTexture* texture, RenderTexture* input)
{
    // The input belongs to the caller; handing it to the pool would let another user draw over it.
    if (texture == nullptr || texture == input)
        return;
    if (RenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->ReleaseTemporary(texture);
}

CameraStackState* CurrentStack()
{
    CameraRegistry* registry = GetCameraRegistry();
    // The cast is unchecked, so the current render state must be a CameraStackState; a null state
    // stays null.
    return registry != nullptr ? static_cast<CameraStackState*>(registry->GetCurrentRenderState()) : nullptr;
}

// The texture the stack's cameras are drawing into at this point.
RenderTexture* StackCurrentTexture(CameraStackState* stack)
{
    if (stack == nullptr || stack->kind == kCameraStackDirect)
        return nullptr;
    if (stack->kind == kCameraStackTexture)
    {
        // An explicit stack target wins. Without one, a camera that is not the last works in its
        // own target texture, and the last one gets null.
        if (stack->target.targetTexture != nullptr)
            return stack->target.targetTexture;
        if (stack->currentCamera != nullptr && !stack->IsLastCamera())
            return stack->currentCamera->GetTargetTexture();
        return nullptr;
    }
    return CameraStacks::GetStackTarget(*stack);
}
} // namespace

int GetImageEffectOrder(const ImageEffectEntry& entry)
{
    const Component* component = dynamic_cast<const Component*>(entry.component);
    GameObject* gameObject = component != nullptr ? component->GetGameObject() : nullptr;
    if (gameObject == nullptr)
        return -1;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        if (gameObject->GetComponentAtIndex(i) == component)
            return static_cast<int>(i);
    return -1;
}

void RunImageEffectChain(ShaderGlobalState& context, RenderTexture* source, RenderTexture* destination,
                         const DynamicArray<ImageEffectEntry>& entries)
{
    if (!DeviceSupportsRenderTextures())
        return;
    // The effects may change the camera's lists; run a copy.
    DynamicArray<ImageEffectEntry> chain(kMemTempAlloc);
    chain.Assign(entries.Data(), entries.Size());
    const size_t n = chain.Size();
    if (n == 0)
    {
        // With no effect to run, the image must still reach the destination, unless it is already
        // there.
        if (source != destination)
            Graphics::Blit(context, source, destination);
        return;
    }
    RenderTexture* const input = source;
    // The input's format decides for the temporaries; a null source counts as LDR, non-array and
    // not sRGB.
    bool hdr = source != nullptr && IsFloatFormat(source->GetColorFormat());
    const bool array = source != nullptr && source->GetDimension() == kTextureDimensionArray;
    const bool sRGB = source != nullptr && source->GetSRGBReadWrite();
    // The last entry is left out, as it writes straight to the destination. With entries A, B and
    // C, A goes from the input to T1, B from T1 to T2, T1 is released, and C, after the loop, goes
    // from T2 to the destination.
    for (size_t i = 0; i + 1 < n; ++i)
    {
        // Cleared before the temporary is taken, so the effect's own output is already LDR;
        // nothing sets it back for the rest of the chain.
        if (chain[i].transformsToLDR)
            hdr = false;
        RenderTexture* temporary = GetChainTemporary(hdr, array, sRGB);
        BindOrBackBuffer(temporary);
        if (chain[i].callback != nullptr)
            chain[i].callback(chain[i].component, source, temporary);
        // Must follow the callback, which still reads this texture; from here on the pool may give
        // it to a later effect.
        ReturnUnlessInput(source, input);
        source = temporary;
    }
    // This is the case of a single opaque effect, which gets one texture as both source and
    // destination.
    if (source == destination)
    {
        // Reading and writing one texture: read from a copy.
        RenderTexture* temporary = GetChainTemporary(hdr, array, sRGB);
        Graphics::Blit(context, source, temporary);
        ReturnUnlessInput(source, input);
        source = temporary;
    }
    BindOrBackBuffer(destination);
    const ImageEffectEntry& last = chain[n - 1];
    if (last.callback != nullptr)
        last.callback(last.component, source, destination);
    ReturnUnlessInput(source, input);
}

RenderTexture* RunOpaqueImageEffects(CameraRenderLoop& loop, ShaderGlobalState& context)
{
    CameraStackState* stack = CurrentStack();
    RenderTexture* current = StackCurrentTexture(stack);
    RunImageEffectChain(context, current, current, loop.GetOpaqueImageEffects());
    return stack != nullptr ? CameraStacks::GetStackTarget(*stack) : loop.GetCamera().GetTargetTexture();
}

RenderTexture* RunFinalImageEffects(CameraRenderLoop& loop, ShaderGlobalState& context)
{
    Camera& camera = loop.GetCamera();
    CameraStackState* stack = CurrentStack();
    RenderTexture* current = StackCurrentTexture(stack);
    const int kind = stack != nullptr ? stack->kind : kCameraStackDirect;
    const bool last = stack == nullptr || stack->IsLastCamera();
    RenderTexture* destination = current;
    // For the other kinds, the last camera of the stack delivers to its own target texture, while
    // an earlier one writes to the stack's target. Direct and texture stacks work in place.
    if (kind != kCameraStackTexture && kind != kCameraStackDirect)
        destination = last ? camera.GetTargetTexture() : CameraStacks::GetStackTarget(*stack);
    RunImageEffectChain(context, current, destination, loop.GetFinalImageEffects());
    // The stack can't be null here, because last is true without one.
    if (!last)
        return CameraStacks::GetStackTarget(*stack);
    return kind == kCameraStackDirect ? nullptr : camera.GetTargetTexture();
}

void CameraRendering::RenderImageEffects(Camera& camera, ShaderGlobalState& context, bool opaque)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    const bool stereo = device->GetSinglePassStereo() && pool != nullptr;
    if (stereo)
        pool->SetDefaultVRUsageFromRenderFlags(kRenderFlagSinglePassStereo);
    RenderNodeQueue empty(kMemTempJobAlloc);
    camera.ExecuteRenderEvent(opaque ? kCameraEventBeforeImageEffectsOpaque : kCameraEventBeforeImageEffects, context,
                              &empty);
    // The target is stored before the setup below, which runs with the bind flag, so the event
    // after the effects works on their result.
    camera.SetCurrentTargetTexture(opaque ? RunOpaqueImageEffects(camera.GetRenderLoop(), context)
                                          : RunFinalImageEffects(camera.GetRenderLoop(), context));
    camera.SetupRenderDefault(context, kRenderFlagBindTarget);
    camera.ExecuteRenderEvent(opaque ? kCameraEventAfterImageEffectsOpaque : kCameraEventAfterImageEffects, context,
                              &empty);
    if (stereo)
        pool->SetDefaultVRUsageFromRenderFlags(0);
}
