/*
 * Creates the textures that realtime GI writes to or shows in debug views. A kind selects a row of
 * constants for name, format, usage mode, colour space and filtering, which are applied to a new
 * texture before its pixels are allocated, cleared and uploaded.
 */
#include "Runtime/GI/Realtime/GITextures.h"

#include <cstring>

#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Textures/Texture2D.h"

namespace
{
constexpr uint32_t kHideFlagsGI = 61;
constexpr int kFormatRGBA32 = 4;
constexpr int kFormatRGB9e5 = 22;

struct GITextureKindInfo
{
    const char* suffix;
    int format;
    int lightmapFormat;
    int colorSpace;
    bool pointFilter;
};

// Indexed by kind; the irradiance row is the RGBM fallback.
constexpr GITextureKindInfo kKinds[] = {
    {" Charting", kFormatRGBA32, 0, 1, true},
    {" Albedo", kFormatRGBA32, 0, 1, true},
    {" Emissive RGBM", kFormatRGBA32, 2, 0, true},
    {" Irradiance RGBM", kFormatRGBA32, 2, 0, false},
    {" Directionality RGBM", kFormatRGBA32, 2, 0, false},
    {" Baked", kFormatRGBA32, 0, 1, false},
    {" Baked Dir", kFormatRGBA32, 0, 1, false},
    {" Input Workspace", kFormatRGBA32, 0, 1, true},
};
constexpr GITextureKindInfo kOtherKind = {"", kFormatRGBA32, 0, 1, false};
// RGB9e5 stores high range colour directly, so its usage mode differs from the RGBM rows.
constexpr GITextureKindInfo kIrradianceRGB9e5 = {" Irradiance RGB9e5", kFormatRGB9e5, 0, 0, false};

const GITextureKindInfo& KindInfo(int kind)
{
    // The count comparison comes first because it guards the index into the capability array.
    if (kind == kGITextureIrradiance && kFormatRGB9e5 < kGraphicsCapsTextureFormatCount &&
        GetGraphicsCaps().supportsTextureFormat[kFormatRGB9e5])
        return kIrradianceRGB9e5;
    // Rows are found by position, so a new kind needs its row at the matching index.
    if (kind < 0 || kind >= int(sizeof(kKinds) / sizeof(kKinds[0])))
        return kOtherKind;
    return kKinds[kind];
}
} // namespace

Texture2D* CreateGITexture(int width, int height, int kind)
{
    const GITextureKindInfo& info = KindInfo(kind);
    Texture2D* texture = Object::Produce<Texture2D>();
    texture->Reset();
    texture->OnCreatedOrLoaded(4);
    texture->SetHideFlags(kHideFlagsGI);
    texture->SetName(FormatString("Sorvi GI (%dx%d)%s", width, height, info.suffix).CStr());
    texture->SetUsageMode(info.lightmapFormat);
    texture->SetStoredColorSpace(info.colorSpace);
    if (info.pointFilter)
        texture->SetFilterMode(0);
    // A failed allocation still returns the object, not null, but without the clear and upload
    // below.
    if (!texture->InitTexture(width, height, TextureFormat(info.format), 0, 1, 1))
        return texture;
    // Must precede the clear, which would otherwise write to shared pixels.
    texture->UnshareTextureData();
    if (TextureImageData* data = texture->GetImageData())
        std::memset(data->GetData(), 0, data->GetImageSize());
    texture->ApplyWithoutMipMaps();
    texture->ApplySettings();
    return texture;
}
