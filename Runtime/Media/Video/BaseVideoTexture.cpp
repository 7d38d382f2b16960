/*
 * Keeps the process-wide list of loaded video textures and carries each one's picture from CPU
 * memory to the graphics device. InitVideoMemory sets the size, makes a black image and has
 * CreateGPUTexture upload it whole; UploadTextureData then sends later pictures into that same
 * device texture. Loading adds a texture to the list and BeforeDestroy takes it out, and the
 * static broadcasts call the virtual methods of those listed. The list has no lock, so loading,
 * destroying and broadcasting must not overlap on different threads.
 */
#include "Runtime/Media/Video/BaseVideoTexture.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Media/Video/VideoYUVConversion.h"
#include "Runtime/Objects/TypeRegistry.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(BaseVideoTexture)

namespace
{
// The live video textures in the order they were first loaded.
std::vector<BaseVideoTexture*>& LiveVideoTextures()
{
    // A function-local static is made on first use, so it does not depend on the order of static
    // initialisers.
    static std::vector<BaseVideoTexture*> textures;
    return textures;
}

bool IsPowerOfTwoSize(int value)
{
    // A power of two has one bit set: 16 & 15 is 0, while 12 & 11 is 8. Testing for positive first
    // rules out zero and keeps value - 1 from overflowing.
    return value > 0 && (value & (value - 1)) == 0;
}

// A copy of the list: a broadcast may make or destroy textures.
template <class Function> void ForEachLiveTexture(Function&& function)
{
    const std::vector<BaseVideoTexture*> textures = LiveVideoTextures();
    // Each pointer is looked up in the real list before use, as an earlier call may have destroyed
    // it. If A destroys B in a list of A, B, C, then B is skipped and C still runs. Textures added
    // meanwhile wait for the next broadcast.
    for (BaseVideoTexture* texture : textures)
        if (std::find(LiveVideoTextures().begin(), LiveVideoTextures().end(), texture) != LiveVideoTextures().end())
            function(*texture);
}
} // namespace

BaseVideoTexture::BaseVideoTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    // Matches the default size of 16 by 16.
    m_TexelSize = Vector2f(1.0f / 16.0f, 1.0f / 16.0f);
}

BaseVideoTexture::~BaseVideoTexture()
{
    // In a destructor the virtual call reaches this class's version, so a subclass that overrides
    // it must free its own memory in its own destructor.
    ReleaseVideoMemory();
}

void BaseVideoTexture::RegisterClass(TypeRegistry& registry)
{
    RegisterObjectClass<BaseVideoTexture>(registry, {237, "BaseVideoTexture", "", true});
}

void BaseVideoTexture::OnCreatedOrLoaded(AwakeMode awakeMode)
{
    Super::OnCreatedOrLoaded(awakeMode);
    std::vector<BaseVideoTexture*>& live = LiveVideoTextures();
    // Loading can happen more than once for an object; a second entry would have it called twice
    // per broadcast.
    if (std::find(live.begin(), live.end(), this) == live.end())
        live.push_back(this);
    BuildMovieYUVTables();
}

void BaseVideoTexture::BeforeDestroy()
{
    std::vector<BaseVideoTexture*>& live = LiveVideoTextures();
    // Leaving the list first keeps broadcasts away from a texture whose device texture is gone.
    // Erasing does nothing if it was never added.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteTexture(m_TexID);
    Super::BeforeDestroy();
}

bool BaseVideoTexture::ExtractImage(ImageView& destination, int blitMode, bool, int) const
{
    if (m_Image == nullptr)
        return false;
    // The row stride is in bytes: 640 pixels of four bytes give 2560.
    const ImageView source(m_Width, m_Height, m_Width * 4, kTexFormatARGB32, m_Image);
    return destination.BlitImage(source, blitMode);
}

void BaseVideoTexture::InitVideoMemory(int width, int height)
{
    // This only warns; the set-up goes on with the size as given.
    if ((!IsPowerOfTwoSize(width) || !IsPowerOfTwoSize(height)) && GetGraphicsCaps().npot == 0)
        WarningString("Warning! Video texture requires non-power-of-two-textures support in hardware.");
    m_Width = width;
    m_Height = height;
    // A zero side gets a texel size of 1, which avoids dividing by zero.
    m_TexelSize = Vector2f(width != 0 ? 1.0f / float(width) : 1.0f, height != 0 ? 1.0f / float(height) : 1.0f);
    // Without a CPU image there are no pixels to upload, so CreateGPUTexture only sets the
    // sampling parameters.
    if (!m_KeepsCPUImage)
    {
        CreateGPUTexture();
        return;
    }
    // The spare row makes the row count height + 1, which the largest int could not hold.
    if (height == std::numeric_limits<int>::max())
    {
        ErrorString("integer overflow in addition");
        return;
    }
    // The product is formed in 64 bits so the limits below test the true size. 1920 by 1080 gives
    // 1920 * 1081 = 2075520 pixels, or 8302080 bytes; 32768 by 32768 passes the pixel limit but
    // fails the byte limit.
    const uint64_t pixels = uint64_t(uint32_t(std::max(width, 0))) * uint64_t(uint32_t(std::max(height, 0)) + 1);
    if (pixels > 0xFFFFFFFFull || pixels * 4 > 0xFFFFFFFFull)
    {
        ErrorString("integer overflow in multiplication");
        return;
    }
    ReleaseVideoMemory();
    // One spare row before the picture; the image starts after it.
    uint32_t* block = new (std::nothrow) uint32_t[size_t(pixels)];
    if (block == nullptr)
        return;
    m_Image = block + std::max(width, 0);
    // Opaque black in ARGB byte order: 255, 0, 0, 0.
    const uint8_t black[4] = {255, 0, 0, 0};
    uint32_t value = 0;
    // Copying the bytes keeps alpha first in memory on either byte order, which a written integer
    // constant would not.
    std::memcpy(&value, black, 4);
    std::fill_n(m_Image, size_t(std::max(width, 0)) * size_t(std::max(height, 0)), value);
    CreateGPUTexture();
}

void BaseVideoTexture::ReleaseVideoMemory()
{
    if (m_Image != nullptr)
        delete[](m_Image - m_Width);
    m_Image = nullptr;
}

void BaseVideoTexture::CreateGPUTexture()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const int colorSpace = GetActiveTextureColorSpace();
    // A size of zero or less, or a failed image allocation, skips the upload but still sets the
    // parameters below.
    if (m_KeepsCPUImage && m_Image != nullptr && m_Width > 0 && m_Height > 0)
    {
        device->DeleteTexture(m_TexID);
        device->UploadTexture2D(m_TexID, kTexDim2D, reinterpret_cast<const uint8_t*>(m_Image),
                                size_t(m_Width) * size_t(m_Height) * 4, m_Width, m_Height, GetUploadFormat(false), 1, 0,
                                0, colorSpace);
        RegisterTextureID(m_TexID, this);
        m_UpdatedThisFrame = true;
    }
    // Bilinear, clamped, no mip maps.
    device->SetTextureParams(m_TexID, kTexDim2D, 1, 1, 1, 1, false, 0, 0.0f);
}

bool BaseVideoTexture::UploadTextureData()
{
    if (m_Image == nullptr)
    {
        // With no image, a texture that keeps none counts as updated, while one that should have
        // an image reports false.
        m_UpdatedThisFrame = !m_KeepsCPUImage;
        return m_UpdatedThisFrame;
    }
    if (GfxDevice* device = GetGfxDevice())
        device->UploadTextureSubData2D(m_TexID, reinterpret_cast<const uint8_t*>(m_Image),
                                       size_t(m_Width) * size_t(m_Height) * 4, 0, 0, 0, m_Width, m_Height,
                                       kTexFormatARGB32, GetActiveTextureColorSpace());
    m_UpdatedThisFrame = true;
    return true;
}

void BaseVideoTexture::UpdateVideoTextures()
{
    ForEachLiveTexture(
        [](BaseVideoTexture& texture)
        {
            // The flag is cleared for paused textures too, so it cannot linger from an earlier
            // frame. It comes before Update, which may upload and set it again.
            texture.m_UpdatedThisFrame = false;
            if (texture.IsPlaying())
                texture.Update();
        });
}

void BaseVideoTexture::PauseVideoTextures()
{
    ForEachLiveTexture([](BaseVideoTexture& texture) { texture.Pause(); });
}

void BaseVideoTexture::ResetVideoTextures()
{
    ForEachLiveTexture(
        [](BaseVideoTexture& texture)
        {
            // Playback stops before the device texture is released and made anew. The last two
            // calls do nothing unless a subclass overrides them.
            texture.Stop();
            texture.ReleaseGPUTexture();
            texture.RecreateForVideoSize();
        });
}

void BaseVideoTexture::BroadcastFirstHook()
{
    ForEachLiveTexture([](BaseVideoTexture& texture) { texture.OnFirstBroadcast(); });
}

void BaseVideoTexture::BroadcastSecondHook()
{
    ForEachLiveTexture([](BaseVideoTexture& texture) { texture.OnSecondBroadcast(); });
}

size_t BaseVideoTexture::GetLiveVideoTextureCount()
{
    return LiveVideoTextures().size();
}
