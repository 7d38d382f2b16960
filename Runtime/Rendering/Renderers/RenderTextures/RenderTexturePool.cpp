/*
 * Hands out short-lived render textures and recycles them by exact description instead of making
 * new surfaces for each request. A request is normalised into a description, matched against the
 * free list, and only then served by a new texture; either way the texture is recorded as taken
 * until ReleaseTemporary moves it back to the free list. A per-frame hook ages that list and
 * destroys what stays idle too long. Both lists hold instance IDs rather than pointers, so a
 * texture destroyed elsewhere is simply not found.
 */
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Shell/Loop/PlayerLoopPhases.h"

namespace
{
RenderTexturePool* s_Pool = nullptr;
constexpr int kFrameMaxAge = 15;

// Then the text module's frame hook (its purge of unused generated texts).
void AgeTemporaryRenderTextures()
{
    // The pool may not exist yet or may already be gone, but the text module's hook still has to
    // run.
    if (s_Pool != nullptr)
        s_Pool->Update(kFrameMaxAge);
    RunPlayerLoopHook(PlayerLoopHook::kTextModuleFrame);
}

bool IsPowerOfTwoValue(int value)
{
    // Clearing the lowest set bit leaves 0 only for a power of two: 256 & 255 is 0, while 96 & 95
    // is 64.
    return value > 0 && (value & (value - 1)) == 0;
}

RenderTexture* FindTexture(int32_t instanceId)
{
    return ObjectCast<RenderTexture>(Object::FindByInstanceID(instanceId));
}

int CameraRelative(int requested, int cameraSize)
{
    // A negative request is a divisor of the camera size: -2 with a 1920 pixel wide camera gives
    // 960, and 0 gives the full 1920.
    return requested < 0 ? cameraSize / -requested : cameraSize;
}
} // namespace

RenderTexturePool::~RenderTexturePool()
{
    ReleaseAll();
}

RenderTexture* RenderTexturePool::GetTemporary(int width, int height, int depthFormat, int colorFormat, int flags,
                                               int readWrite, int vrUsage, int antiAliasing)
{
    return GetTemporaryDesc(width, height, depthFormat, colorFormat, flags, 1, readWrite, vrUsage, antiAliasing);
}

RenderTexture* RenderTexturePool::GetTemporaryForScript(int width, int height, int depthBuffer, int format,
                                                        int readWrite, int antiAliasing)
{
    // Scripts pass depth in bits: 0 or less means none, 1 to 16 the 16-bit format, and anything
    // larger the 24-bit one.
    const int depthFormat = depthBuffer <= 0 ? 0 : (depthBuffer <= 16 ? 1 : 2);
    return GetTemporary(width, height, depthFormat, format, kTempRTCreateLazily, readWrite, m_DefaultVRUsage,
                        antiAliasing);
}

RenderTexture* RenderTexturePool::GetTemporaryDesc(int width, int height, int depthFormat, int colorFormat, int flags,
                                                   int volumeDepth, int readWrite, int vrUsage, int antiAliasing)
{
    // Resolved before the description is built, so that a request for the default format and one
    // for the concrete format it stands for can share a pooled texture.
    colorFormat = ResolveDefaultRenderTextureFormat(colorFormat);
    TemporaryRenderTextureDesc desc;
    desc.sRGB = GetActiveColorSpace() == 1 && readWrite != 1 && colorFormat != GetDefaultHDRRenderTextureFormat();
    // The cube flag wins when both the cube and array flags are set.
    desc.dimension = (flags & kTempRTCube) != 0 ? kTexDimCube : ((flags & kTempRT2DArray) != 0 ? kTexDim2DArray : 2);
    const bool cube = desc.dimension == kTexDimCube;
    if (width < 1 || height < 1)
    {
        // Camera-relative sizes need a current camera and are refused for cubes.
        CurrentCameraInfo camera;
        if (cube || !GetCurrentCameraInfo(&camera))
            return nullptr;
        width = CameraRelative(width, camera.pixelRect.width);
        height = CameraRelative(height, camera.pixelRect.height);
    }
    if (cube && (!IsPowerOfTwoValue(width) || width != height))
        return nullptr;
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return nullptr;
    desc.width = width;
    desc.height = height;
    desc.volumeDepth = volumeDepth;
    desc.depthFormat = depthFormat;
    desc.colorFormat = colorFormat;
    desc.vrUsage = vrUsage;
    desc.antiAliasing = antiAliasing;
    desc.depthSurfaceFlag = (flags & kTempRTDepthSurfaceFlag) != 0;
    desc.randomWrite = (flags & kTempRTRandomWrite) != 0;
    if (RenderTexture* reused = ReuseFree(desc, flags))
        return reused;
    return CreateNew(desc, flags);
}

RenderTexture* RenderTexturePool::ReuseFree(const TemporaryRenderTextureDesc& desc, int flags)
{
    for (auto entry = m_Free.begin(); entry != m_Free.end(); ++entry)
    {
        if (!(entry->desc == desc))
            continue;
        RenderTexture* texture = FindTexture(entry->instanceId);
        if (texture == nullptr)
            continue;
        // The entry's ID and description are copied out before erase, which invalidates the
        // iterator.
        m_Taken[entry->instanceId] = entry->desc;
        m_Free.erase(entry);
        --m_FreeCount;
        GLTextureSettings& settings = texture->GetSettings();
        // The previous user may have changed filtering or wrapping, so the sampler settings go
        // back to fixed values before the texture is handed out again.
        settings = GLTextureSettings();
        settings.m_FilterMode = 1;
        settings.m_Aniso = 0;
        settings.m_MipBias = 0.0f;
        settings.m_WrapMode = 1;
        texture->ApplySettings();
        const bool lazily = (flags & kTempRTCreateLazily) != 0;
        texture->SetDiscardOnReuse(lazily);
        if (lazily)
            texture->DiscardContents(true, true);
        texture->CorrectVerticalTexelSize(false);
        return texture;
    }
    return nullptr;
}

RenderTexture* RenderTexturePool::CreateNew(const TemporaryRenderTextureDesc& desc, int flags)
{
    RenderTexture* texture = Object::Produce<RenderTexture>();
    if (texture == nullptr)
        return nullptr;
    ++m_CreationCounter;
    texture->SetHideFlags(61);
    texture->SetName(FormatString("TempBuffer %d %ix%i", m_CreationCounter, desc.width, desc.height).CStr());
    // Setters are refused once surfaces exist, so the whole description has to be applied before
    // Create below.
    texture->SetWidth(desc.width);
    texture->SetHeight(desc.height);
    texture->SetColorFormat(desc.colorFormat);
    texture->SetDepthFormat(desc.depthFormat);
    texture->SetDimension(desc.dimension);
    texture->SetSRGBReadWrite(desc.sRGB);
    texture->SetVRUsage(desc.vrUsage);
    texture->SetAntiAliasing(desc.antiAliasing);
    texture->SetDepthSurfaceFlag(desc.depthSurfaceFlag);
    texture->SetRandomWrite(desc.randomWrite);
    texture->SetVolumeDepth(desc.volumeDepth);
    texture->OnCreatedOrLoaded(kAwakeModeDefault);
    // With the lazy flag no surfaces are made here; the first SetActive on the texture creates
    // them.
    if ((flags & kTempRTCreateLazily) == 0)
        texture->Create();
    m_Taken[texture->GetInstanceID()] = desc;
    return texture;
}

void RenderTexturePool::ReleaseTemporary(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    auto taken = m_Taken.find(texture->GetInstanceID());
    // Releasing the same texture twice also ends here, because the first release removed it from
    // the taken map.
    if (taken == m_Taken.end())
    {
        ErrorStringObject("Attempting to release RenderTexture that were not gotten as a temp buffer", texture);
        return;
    }
    m_Free.push_back(FreeEntry{m_FrameCounter, taken->first, taken->second});
    ++m_FreeCount;
    m_Taken.erase(taken);
}

void RenderTexturePool::Update(int maxAge)
{
    ++m_FrameCounter;
    for (auto entry = m_Free.begin(); entry != m_Free.end();)
    {
        const int age = m_FrameCounter - entry->releaseFrame;
        // A texture survives 15 updates after its release with the frame hook's limit and is
        // destroyed on the 16th. A negative age fails the test too, so such an entry is dropped
        // rather than kept.
        if (age <= maxAge && age >= 0)
        {
            ++entry;
            continue;
        }
        if (RenderTexture* texture = FindTexture(entry->instanceId))
            DestroyObjectInstance(texture);
        entry = m_Free.erase(entry);
        --m_FreeCount;
    }
}

void RenderTexturePool::ReleaseUnused()
{
    for (const FreeEntry& entry : m_Free)
        if (RenderTexture* texture = FindTexture(entry.instanceId))
            DestroyObjectInstance(texture);
    m_Free.clear();
    m_FreeCount = 0;
}

// Unlike ReleaseUnused, this also destroys textures that are still taken, so pointers held by
// callers must not be used afterwards.
void RenderTexturePool::ReleaseAll()
{
    for (const auto& taken : m_Taken)
        if (RenderTexture* texture = FindTexture(taken.first))
            DestroyObjectInstance(texture);
    for (const FreeEntry& entry : m_Free)
        if (RenderTexture* texture = FindTexture(entry.instanceId))
            DestroyObjectInstance(texture);
    m_Taken.clear();
    m_Free.clear();
    m_FreeCount = 0;
}

void RenderTexturePool::SetDefaultVRUsageFromRenderFlags(uint32_t renderFlags)
{
    // Any one of the three bits selects 2. The result affects later script requests only, since
    // other callers pass their own usage.
    m_DefaultVRUsage = (renderFlags & (0x2u | 0x100u | 0x200u)) != 0 ? 2 : 0;
}

void CreateRenderTexturePool()
{
    if (s_Pool == nullptr)
        s_Pool = new RenderTexturePool();
}

void InstallTemporaryRenderTextureAgeing()
{
    SetPlayerLoopPhase(PlayerLoopPhase::kAgeTemporaryRenderTextures, &AgeTemporaryRenderTextures);
}

void DestroyRenderTexturePool()
{
    // The destructor looks up and destroys the remaining textures, so the object system must still
    // be running at this point.
    delete s_Pool;
    s_Pool = nullptr;
}

// Null before CreateRenderTexturePool and after DestroyRenderTexturePool.
RenderTexturePool* GetTemporaryRenderTexturePool()
{
    return s_Pool;
}
