/*
 * Creates, selects, copies and destroys the eye textures of a VR device, with the graphics work
 * done through the rendering seam. Build makes one set per device stage and, in copy mode, an
 * extra engine set in the requested layout. SelectStage then picks the set for the frame,
 * GetEyeTexture hands its textures to the cameras, and CopyToDevice moves the result into the
 * stage's set when copy mode is on. Until SelectStage has run after a Build, there is no current
 * set and GetEyeTexture answers null.
 */
#include "Runtime/Devices/VR/VREyeTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace
{
// Depth requests of the device -> render texture depth formats.
constexpr int kDepthFormatMap[][2] = {{0, 2}, {1, 1}, {2, 0}};

VRRenderingInterface& Rendering()
{
    return VRRenderingSeam().Get();
}

// Prefers the requested layout, then two textures, then whatever is left. The last case can return
// several bits: with supported 6 and requested 1 it returns 6, and CreateSet settles on double
// wide because it tests that bit before the array bit.
int LayoutOf(int supported, int requested)
{
    if (supported == 0)
        return kVRLayoutNone;
    if ((supported & requested) != 0)
        return requested;
    if ((supported & kVRLayoutTwoTextures) != 0)
        return kVRLayoutTwoTextures;
    return supported;
}

bool HasTextures(const EyeTextureSet* set)
{
    return set != nullptr && set->layout != kVRLayoutNone && set->texture[0] != nullptr &&
           (set->layout != kVRLayoutTwoTextures || set->texture[1] != nullptr);
}
} // namespace

int RoundEyeSize(float value)
{
    return static_cast<int>(std::floor(value + 0.5f));
}

VREyeTextures::VREyeTextures() = default;

VREyeTextures::~VREyeTextures()
{
    Release();
}

int VREyeTextures::GetDepthFormat() const
{
    for (const auto& entry : kDepthFormatMap)
        if (entry[0] == depthFormatRequest)
            return entry[1];
    ErrorString("The assigned VR depth buffer format is invalid.  Defaulting to a 24 bit depth buffer.");
    return 2;
}

VREyeTextureDescription VREyeTextures::Describe(int w, int h, bool isArray, int vrUsage, bool forDevice, int samples,
                                                const char* name) const
{
    VREyeTextureDescription d;
    d.width = w;
    d.height = h;
    d.colorFormat = colorFormat;
    // In copy mode the cameras draw into the engine set, so the device's textures take depth
    // format 0 whatever the device requested.
    d.depthFormat = forDevice && m_CopyMode ? 0 : GetDepthFormat();
    d.sRGB = linearColorSpace;
    d.antiAliasing = samples;
    d.vrUsage = vrUsage;
    d.optionByte = eyeTextureOption == 0;
    d.isArray = isArray;
    d.forDevice = forDevice;
    d.name = name;
    return d;
}

// Creates nothing. It uses the same clamp and rounding as Build, but describes a single-eye
// texture whatever the layout, and relies on the copy mode decided by the last Build.
int64_t VREyeTextures::EstimateLeftEyeMemory(float scale) const
{
    scale = std::clamp(scale, 0.01f, 10.0f);
    const int w = RoundEyeSize(float(width) * scale), h = RoundEyeSize(float(height) * scale);
    return Rendering().EstimateEyeTextureMemory(
        Describe(w, h, false, 1, !m_CopyMode, antiAliasing, "RTEyeTextureLeft0"));
}

namespace
{
struct SurfaceSlot
{
    VREyeSurfaces* surfaces;
    VREyeSurfaces::Entry entry;
};

// Called back with the id of the texture being made; it completes the prepared entry and registers
// it, so that a later Attach with this id can find the eye.
void RegisterSurfaceSlot(void* context, int32_t textureId)
{
    SurfaceSlot& slot = *static_cast<SurfaceSlot*>(context);
    slot.entry.textureId = textureId;
    slot.surfaces->Register(slot.entry);
}
} // namespace

void* VREyeTextures::CreateTexture(int w, int h, bool isArray, int vrUsage, bool forDevice, int samples,
                                   const char* name, const VREyeSurfaces::Entry& entry)
{
    VREyeTextureDescription d = Describe(w, h, isArray, vrUsage, forDevice, samples, name);
    // An estimate of zero or less counts as a failure, and the creation is not attempted.
    if (Rendering().EstimateEyeTextureMemory(d) <= 0)
        return nullptr;
    // The slot lives on this stack frame and its address goes into the description, so the
    // callback may run only while CreateEyeTexture is running.
    SurfaceSlot slot{surfaces, entry};
    slot.entry.singlePassInstancing = singlePassInstancing != 0;
    if (forDevice && surfaces != nullptr)
    {
        d.textureIdKnown = &RegisterSurfaceSlot;
        d.textureIdContext = &slot;
    }
    const int eye = entry.eye & 1;
    if (forDevice)
    {
        // Both are null for the eye's first device texture after a Build; textures of later stages
        // receive what the first one lent.
        d.sharedColorSurface = eyeColorSurfaces[eye];
        d.sharedDepthSurface = eyeDepthSurfaces[eye];
    }
    void* texture = Rendering().CreateEyeTexture(d);
    // The eye's first device texture lends its surfaces to the other stages;
    // the colour surface only when it is a multisampled one of its own.
    if (texture != nullptr && forDevice && !m_SurfacesKept[eye])
    {
        void* color = nullptr;
        void* depth = nullptr;
        Rendering().GetShareableEyeSurfaces(texture, &color, &depth);
        eyeColorSurfaces[eye] = samples > 1 ? color : nullptr;
        eyeDepthSurfaces[eye] = depth;
        // A flag marks the eye as done because the pointers cannot: the colour surface stays null
        // with one sample, and a later stage would otherwise replace the lender.
        m_SurfacesKept[eye] = true;
    }
    return texture;
}

// Only forgets the pointers; the surfaces belong to the textures that lent them.
void VREyeTextures::ClearSharedSurfaces()
{
    for (int eye = 0; eye < 2; ++eye)
    {
        eyeColorSurfaces[eye] = eyeDepthSurfaces[eye] = nullptr;
        m_SurfacesKept[eye] = false;
    }
}

// Fills one set in the first layout whose bit is present. On failure a left texture already made
// stays in the set for Release to destroy. Without any layout bit the set stays empty and this
// still counts as success.
bool VREyeTextures::CreateSet(EyeTextureSet& set, int layout, bool forDevice, int samples, int index)
{
    const int w = RoundEyeSize(float(width) * m_TextureScale), h = RoundEyeSize(float(height) * m_TextureScale);
    char name[64];
    VREyeSurfaces::Entry entry;
    entry.set = index;
    if ((layout & kVRLayoutTwoTextures) != 0)
    {
        set.layout = entry.layout = kVRLayoutTwoTextures;
        std::snprintf(name, sizeof(name), "RTEyeTexture%s%d", "Left", index);
        set.texture[0] = CreateTexture(w, h, false, 1, forDevice, samples, name, entry);
        if (set.texture[0] == nullptr)
            return false;
        entry.eye = 1;
        std::snprintf(name, sizeof(name), "RTEyeTexture%s%d", "Right", index);
        set.texture[1] = CreateTexture(w, h, false, 1, forDevice, samples, name, entry);
        return set.texture[1] != nullptr;
    }
    if ((layout & kVRLayoutDoubleWide) != 0)
    {
        set.layout = entry.layout = kVRLayoutDoubleWide;
        std::snprintf(name, sizeof(name), "RTEyeTextureDoubleWide%d", index);
        // Each half is rounded up to a multiple of 128 before doubling: a width of 1000 becomes
        // 1024 per eye and 2048 in all, while 1024 stays 1024.
        set.texture[0] = CreateTexture(2 * ((w + 127) / 128 * 128), h, false, 2, forDevice, samples, name, entry);
        return set.texture[0] != nullptr;
    }
    if ((layout & kVRLayoutArray) != 0)
    {
        set.layout = entry.layout = kVRLayoutArray;
        std::snprintf(name, sizeof(name), "RTEyeTextureArray%d", index);
        set.texture[0] = CreateTexture(w, h, true, 2, forDevice, samples, name, entry);
        return set.texture[0] != nullptr;
    }
    set.layout = kVRLayoutNone;
    return true;
}

// Old textures are destroyed before new ones are made. After a failure the textures made so far
// are kept and cleared, and stay until the next Build, Release or destruction.
bool VREyeTextures::Build(float scale)
{
    m_TextureScale = std::clamp(scale, 0.01f, 10.0f);
    Release();
    ClearSharedSurfaces();
    const int deviceLayout = LayoutOf(supportedLayouts, requestedLayout);
    // Instancing forces the copy even when the layouts match. For example, supported 1 with
    // requested 2 gives device layout 1, so cameras use a double-wide engine set that is copied
    // into two textures.
    m_CopyMode = deviceLayout != requestedLayout || singlePassInstancing != 0;
    bool ok = true;
    m_DeviceSets.assign(size_t(std::max(stageCount, 0)), EyeTextureSet());
    // In copy mode the device's textures get one sample, since the anti-aliasing is applied to the
    // engine set instead.
    for (int i = 0; ok && i < int(m_DeviceSets.size()); ++i)
        ok = CreateSet(m_DeviceSets[size_t(i)], deviceLayout, true, m_CopyMode ? 1 : antiAliasing, i);
    if (ok && m_CopyMode)
        ok = CreateSet(m_EngineSet, requestedLayout, false, antiAliasing, 0);
    std::vector<void*> created;
    for (const EyeTextureSet& set : m_DeviceSets)
        for (void* texture : set.texture)
            if (texture != nullptr)
                created.push_back(texture);
    for (void* texture : m_EngineSet.texture)
        if (texture != nullptr)
            created.push_back(texture);
    if (!created.empty())
        Rendering().ClearEyeTextures(created.data(), int(created.size()));
    m_Current = m_CopyTarget = nullptr;
    return ok;
}

bool VREyeTextures::ReleaseSet(EyeTextureSet& set)
{
    bool freed = false;
    for (int eye = 0; eye < 2; ++eye)
    {
        if (set.texture[eye] != nullptr)
        {
            Rendering().DestroyEyeTexture(set.texture[eye]);
            freed = true;
        }
        set.texture[eye] = nullptr;
        set.surface[eye] = nullptr;
    }
    set.layout = kVRLayoutNone;
    return freed;
}

bool VREyeTextures::Release()
{
    bool freed = ReleaseSet(m_EngineSet);
    // ReleaseSet stands left of the ||, so it still runs for the remaining sets once freed is
    // true.
    for (EyeTextureSet& set : m_DeviceSets)
        freed = ReleaseSet(set) || freed;
    m_DeviceSets.clear();
    // Both may point into the vector just emptied, so they must not outlive it.
    m_Current = m_CopyTarget = nullptr;
    // The shared surfaces went with the textures.
    ClearSharedSurfaces();
    return freed;
}

void VREyeTextures::SelectStage(unsigned frameIndex)
{
    if (stageCount <= 0 || m_DeviceSets.empty())
        return;
    // Frames cycle through the stages: with three sets, frame 7 uses set 1.
    EyeTextureSet& set = m_DeviceSets[frameIndex % m_DeviceSets.size()];
    if (m_CopyMode)
    {
        m_Current = &m_EngineSet;
        m_CopyTarget = &set;
    }
    else
        m_Current = &set;
}

void* VREyeTextures::GetEyeTexture(int eye) const
{
    if (m_Current == nullptr)
        return nullptr;
    if (m_Current->layout == kVRLayoutDoubleWide || m_Current->layout == kVRLayoutArray)
        return m_Current->texture[0];
    return m_Current->texture[eye & 1];
}

void VREyeTextures::CopyToDevice(float viewportScale)
{
    // A set without textures (a device that takes none) receives nothing.
    if (!m_CopyMode || !HasTextures(m_Current) || !HasTextures(m_CopyTarget))
        return;
    const EyeTextureSet& source = *m_Current;
    const EyeTextureSet& target = *m_CopyTarget;
    const bool sourceWide = source.layout == kVRLayoutDoubleWide, targetWide = target.layout == kVRLayoutDoubleWide;
    VRRenderingInterface& rendering = Rendering();
    // Either both are double wide and one whole copy is enough, or neither is and each eye is
    // copied alone. From an array to two textures, eye 1 reads slice 1 and writes texture 1, with
    // -1 passed as the slice of the side that is no array.
    if (sourceWide == targetWide)
    {
        const int copies = sourceWide ? 1 : 2;
        for (int eye = 0; eye < copies; ++eye)
        {
            const bool sourceArray = source.layout == kVRLayoutArray, targetArray = target.layout == kVRLayoutArray;
            rendering.CopyEyeTexture(
                sourceArray || sourceWide ? source.texture[0] : source.texture[eye], sourceArray ? eye : -1, 0, -1,
                targetArray || targetWide ? target.texture[0] : target.texture[eye], targetArray ? eye : -1);
        }
        return;
    }
    if (sourceWide && target.layout == kVRLayoutArray)
    {
        // Splits the real width, which includes the rounding from CreateSet: 2048 gives halves
        // starting at 0 and 1024.
        const int half = rendering.GetTextureWidth(source.texture[0]) / 2;
        for (int eye = 0; eye < 2; ++eye)
            rendering.CopyEyeTexture(source.texture[0], -1, eye * half, half, target.texture[0], eye);
        return;
    }
    if (sourceWide)
    {
        // The right eye's offset shrinks with the viewport scale: at 0.8 it starts at 0.4 of the
        // source width instead of 0.5.
        for (int eye = 0; eye < 2; ++eye)
            rendering.BlitEyeTexture(source.texture[0], target.texture[eye], Vector2f(0.5f, 1.0f),
                                     Vector2f(float(eye) * 0.5f * viewportScale, 0.0f));
        return;
    }
    // Only a double-wide target is left here. An array source holds both eyes in one texture, so
    // it is passed for both.
    void* right = source.layout == kVRLayoutTwoTextures ? source.texture[1] : source.texture[0];
    rendering.DrawEyesIntoHalves(source.texture[0], right, target.texture[0]);
}
