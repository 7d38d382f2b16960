// The grab pass's textures: the current target copied into temporary render
// textures, the unnamed one kept until the next grab, the named ones for the frame.
#include "Runtime/Rendering/Renderers/RenderTextures/GrabPassTextures.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/RenderingInstalls.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/GrabPass.h"

namespace
{
// The unnamed grab texture and this frame's named ones.
RenderTexture* s_UnnamedGrab = nullptr;
// Pairs of shader property index and pool texture, searched in order. The textures stay borrowed
// from the pool until ReleaseGrabTextures hands them back.
std::vector<std::pair<int32_t, RenderTexture*>> s_NamedGrabs;

RenderTexture* NewGrabTexture(RenderTexturePool& pool, int width, int height, int format)
{
    RenderTexture* texture = pool.GetTemporary(width, height, 0, format, 0, 0, 0, 1);
    if (texture != nullptr)
        texture->SetName("GrabPass Temp");
    return texture;
}

RenderTexture* GrabIntoTemporary(const CurrentCameraInfo& camera, int32_t nameId, bool unnamed, bool copy, bool* reused)
{
    *reused = false;
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return nullptr;
    // The grab takes the size of the active render texture, or of the camera's pixel rectangle
    // when none is active.
    const RenderTexture* active = RenderTexture::GetActive(0);
    const int width = active != nullptr ? active->GetWidth() : camera.pixelRect.width;
    const int height = active != nullptr ? active->GetHeight() : camera.pixelRect.height;
    RenderTexture* texture = nullptr;
    if (unnamed)
    {
        // The previous unnamed grab goes back before the next is requested, so at most one is held
        // at a time.
        pool->ReleaseTemporary(s_UnnamedGrab);
        s_UnnamedGrab = texture = NewGrabTexture(*pool, width, height, camera.targetColorFormat);
    }
    else
    {
        // A name grabbed earlier and not yet released returns its texture without a new copy, so
        // later users of that name see the first grab's pixels.
        for (const auto& named : s_NamedGrabs)
            if (named.first == nameId)
            {
                *reused = true;
                return named.second;
            }
        texture = NewGrabTexture(*pool, width, height, camera.targetColorFormat);
        // A failed request is not recorded, so the next grab of the same name tries again.
        if (texture != nullptr)
            s_NamedGrabs.emplace_back(nameId, texture);
    }
    if (texture == nullptr)
        return nullptr;
    // Create leaves the texel size alone when the surfaces already exist, so a reused texture may
    // still carry a negative height; the next call corrects the sign.
    texture->Create();
    texture->CorrectVerticalTexelSize(false);
    if (copy)
        texture->GrabPixels(camera.pixelRect.x, camera.pixelRect.y, width, height);
    texture->SetFilterMode(1);
    return texture;
}

class GrabPass final : public GrabPassInterface
{
public:
    void GrabForCurrentCamera(int32_t grabTextureName) override;
};

GrabPass s_GrabPass;
} // namespace

void GrabPass::GrabForCurrentCamera(int32_t grabTextureName)
{
    CurrentCameraInfo camera;
    if (!GetCurrentCameraInfo(&camera))
        return;
    static FastPropertyName s_GrabTexture;
    if (!s_GrabTexture.IsValid())
        s_GrabTexture.Init("_GrabTexture");
    // A name of -1 means the unnamed grab, published as _GrabTexture; other values are used
    // directly as the property index.
    const bool unnamed = grabTextureName == -1;
    const int32_t nameId = unnamed ? s_GrabTexture.index : grabTextureName;
    bool reused = false;
    if (RenderTexture* texture = GrabIntoTemporary(camera, nameId, unnamed, true, &reused))
        texture->SetGlobalShaderProperty(nameId);
}

void ReleaseGrabTextures()
{
    if (RenderTexturePool* pool = GetTemporaryRenderTexturePool())
    {
        pool->ReleaseTemporary(s_UnnamedGrab);
        for (const auto& named : s_NamedGrabs)
            pool->ReleaseTemporary(named.second);
    }
    // Forgetting the pointers afterwards keeps a second call from releasing the same textures
    // again.
    ForgetGrabTextures();
}

void ForgetGrabTextures()
{
    s_UnnamedGrab = nullptr;
    s_NamedGrabs.clear();
}

void InstallGrabPass()
{
    GrabPassSeam().Install(&s_GrabPass);
}
