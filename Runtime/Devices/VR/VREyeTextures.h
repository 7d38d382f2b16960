#pragma once

#include <vector>

#include "Runtime/Devices/VR/VREyeSurfaces.h"
#include "Runtime/Devices/VR/VRRenderingInterface.h"

// Eye texture layouts, as bits of VRDeviceInfo::eyeTextureLayouts.
enum VREyeTextureLayout
{
    kVRLayoutNone = 0,
    kVRLayoutTwoTextures = 1,
    kVRLayoutDoubleWide = 2,
    kVRLayoutArray = 4
};

// The textures of one device stage, or the engine's own set. Layouts 2 and 4
// use only the first texture.
struct EyeTextureSet
{
    void* texture[2] = {nullptr, nullptr};
    void* surface[2] = {nullptr, nullptr};
    int layout = kVRLayoutNone;
};

// The render textures cameras render their eyes into while a device is
// active, in the layout the stereo path wants, copied into the device's own
// layout when the two differ.
class VREyeTextures
{
public:
    VREyeTextures();
    ~VREyeTextures();
    VREyeTextures(const VREyeTextures&) = delete;
    VREyeTextures& operator=(const VREyeTextures&) = delete;

    int requestedLayout = kVRLayoutTwoTextures;
    int supportedLayouts = 0;
    int singlePassInstancing = 0;
    int width = 0;
    int height = 0;
    int stageCount = 0;
    int eyeTextureOption = 0;
    int colorFormat = 0;
    int depthFormatRequest = 0;
    int antiAliasing = 1;
    bool linearColorSpace = false;
    // Where device textures register so that their surfaces find their eye
    // (the device's; may be null).
    VREyeSurfaces* surfaces = nullptr;
    // Per eye: the first device texture's multisampled colour surface (with
    // anti-aliasing) and its depth surface, which the eye's textures of the
    // other stages render into as well.
    void* eyeColorSurfaces[2] = {nullptr, nullptr};
    void* eyeDepthSurfaces[2] = {nullptr, nullptr};

    // Makes the sets at the scale (clamped to [0.01, 10]); false when any
    // texture could not be made.
    bool Build(float scale);
    // Destroys every texture; true when there was at least one.
    bool Release();
    // The set cameras render into for this frame.
    void SelectStage(unsigned frameIndex);
    // The texture an eye renders into (the one shared texture of layouts 2
    // and 4).
    void* GetEyeTexture(int eye) const;
    // Copies what the cameras rendered into the device's set of this frame.
    void CopyToDevice(float viewportScale);

    // The depth format of the textures for the device's request; an unknown
    // request logs an error and answers 24-bit.
    int GetDepthFormat() const;
    // The estimated memory of the left eye texture at a scale.
    int64_t EstimateLeftEyeMemory(float scale) const;

    bool IsCopyMode() const { return m_CopyMode; }
    float GetTextureScale() const { return m_TextureScale; }
    const EyeTextureSet* GetCurrent() const { return m_Current; }
    const EyeTextureSet* GetCopyTarget() const { return m_CopyTarget; }
    const EyeTextureSet& GetEngineSet() const { return m_EngineSet; }
    const std::vector<EyeTextureSet>& GetDeviceSets() const { return m_DeviceSets; }

private:
    bool CreateSet(EyeTextureSet& set, int layout, bool forDevice, int samples, int index);
    void* CreateTexture(int w, int h, bool isArray, int vrUsage, bool forDevice, int samples, const char* name,
                        const VREyeSurfaces::Entry& slot);
    VREyeTextureDescription Describe(int w, int h, bool isArray, int vrUsage, bool forDevice, int samples,
                                     const char* name) const;
    bool ReleaseSet(EyeTextureSet& set);
    void ClearSharedSurfaces();

    std::vector<EyeTextureSet> m_DeviceSets;
    EyeTextureSet m_EngineSet;
    EyeTextureSet* m_Current = nullptr;
    EyeTextureSet* m_CopyTarget = nullptr;
    float m_TextureScale = 1.0f;
    bool m_CopyMode = false;
    // Whether the eye's first device texture was made (its surfaces kept).
    bool m_SurfacesKept[2] = {false, false};
};

// Rounds halves up (the eye texture sizes).
int RoundEyeSize(float value);
