/*
 * Creates, fills and releases the managed Direct3D 9 textures behind engine texture ids. An upload
 * first plans its format and level count, then gets an entry whose texture has that exact shape,
 * and finally locks each level and lets FillLevel copy, convert or decompress the source into it.
 * Entries live as raw pointers in the shared resource id map, and the sampler code reads the
 * texture and its sampling settings from the same entries. A texture must be unbound from the
 * samplers before it is released or replaced, because the binding caches compare ids, not
 * pointers.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/GfxImageServices.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/D3DTextureUpload.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Textures.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Utilities.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerFormats.h"

namespace
{
// Creates the map on first use, for callers that insert or remove; lookups go through
// FindD3D9TextureEntry, which leaves a missing map missing.
GfxResourceIdMap& IdMap()
{
    if (GetGfxResourceIdMap() == nullptr)
        CreateGfxResourceIdMap();
    return *GetGfxResourceIdMap();
}

uint32_t ImageSize(int32_t width, int32_t height, int32_t format)
{
    return GfxImageServicesSeam()->CalculateImageSize(width, height, format);
}

// Next mip size, never below 1: 5 gives 2, then 1, then 1 again.
int32_t Half(int32_t size)
{
    return std::max(1, size / 2);
}

bool IsHalfOrFloat(int32_t format)
{
    return (format >= 15 && format <= 20) || format == 23;
}

constexpr int32_t kFormatAlpha8 = 1;
constexpr int32_t kFormatR16 = 9;
constexpr int32_t kFormatBC4 = 26;
constexpr int32_t kFormatBC5 = 27;

// The engine formats Direct3D 9 samples, with the engine format whose memory
// layout equals the Direct3D one (0: copied as it is).
constexpr D3D9TextureFormat kFormatRows[] = {
    {1, D3DFMT_A8, 1},
    {2, D3DFMT_A4R4G4B4, 2},
    {3, D3DFMT_X8R8G8B8, 14},
    {4, D3DFMT_A8R8G8B8, 14},
    {5, D3DFMT_A8R8G8B8, 14},
    {6, D3DFMT_A32B32G32R32F, 0},
    {7, D3DFMT_R5G6B5, 7},
    {8, D3DFMT_X8R8G8B8, 14},
    {9, D3DFMT_L16, 0},
    {10, D3DFMT_DXT1, 0},
    {11, D3DFMT_DXT3, 0},
    {12, D3DFMT_DXT5, 0},
    {13, D3DFMT_A4R4G4B4, 2},
    {15, D3DFMT_R16F, 0},
    {16, D3DFMT_G16R16F, 0},
    {17, D3DFMT_A16B16G16R16F, 17},
    {18, D3DFMT_R32F, 0},
    {19, D3DFMT_G32R32F, 0},
    {20, D3DFMT_A32B32G32R32F, 0},
    {21, static_cast<D3DFORMAT>(MakeD3D9FourCC('G', 'R', 'G', 'B')), 0},
    {26, kD3D9FourCCATI1, 0},
    {27, kD3D9FourCCATI2, 0},
};
constexpr D3D9TextureFormat kFormatFallback = {4, D3DFMT_A8R8G8B8, 14};
constexpr D3D9TextureFormat kFormatOpaque32 = {35, D3DFMT_X8R8G8B8, 14};
constexpr D3D9TextureFormat kFormatAlpha32 = {36, D3DFMT_A8R8G8B8, 14};
constexpr D3D9TextureFormat kFormatAlpha8L8 = {9, D3DFMT_A8L8, 9};

// Asks whether the device can sample the format, so the format choices below can step down to one
// it can.
bool Samples(D3DFORMAT format)
{
    return D3D9LayerFormatHas(format, kD3D9FormatTexture);
}

// One level of a 2D texture or cube face as the upload writes it.
struct LevelFill
{
    int32_t width;
    int32_t height;
    int32_t format;
    // Its layoutFormat is the engine format pixels are converted to; 0 means the source bytes
    // already match.
    D3D9TextureFormat entry;
    // The format the texture is created with. It can differ from entry.d3dFormat when 16-bit
    // single-channel data has to step down.
    D3DFORMAT d3dFormat;
    // Nonzero forces a 32-bit texture in PlanUpload and is passed on to the pixel conversion.
    int32_t usageMode;
    TextureUploadClass upload;
};

// Writes one level or slice into locked memory. The tests run from special cases to the general
// one, and the first that applies finishes the level: decompression, 16-bit single channel, half
// and float, whole blocks, usage mode conversion, plain row copy, pixel conversion. The two
// scratch buffers belong to the caller so that successive levels can reuse them.
void FillLevel(const LevelFill& level, const uint8_t* source, const D3DLOCKED_RECT& locked,
               std::vector<uint8_t>& scratch, std::vector<uint8_t>& convertScratch)
{
    auto* bits = static_cast<uint8_t*>(locked.pBits);
    if (level.upload.decompress)
    {
        int32_t rowBytes = 0;
        // Decompression goes to scratch memory first, then from there into the texture's layout.
        // It also reports the scratch row size, which the conversion needs as its source pitch. A
        // result of 0 leaves the level unwritten.
        const int32_t scratchFormat =
            DecompressToScratch(level.width, level.height, level.format, source, level.usageMode, scratch, rowBytes);
        if (scratchFormat != 0)
            GfxImageServicesSeam()->ConvertPixels(scratchFormat, scratch.data(), rowBytes, level.entry.layoutFormat,
                                                  bits, locked.Pitch, level.width, level.height);
        return;
    }
    if (level.format == kFormatR16)
    {
        // 16-bit single-channel data: kept, narrowed to its high byte, or
        // spread as grey.
        for (int32_t y = 0; y < level.height; ++y)
            for (int32_t x = 0; x < level.width; ++x)
            {
                // Source rows are tightly packed at two bytes a pixel, while destination rows step
                // by the lock's pitch. A value of 0x1234 is stored as 0x1234 in L16, 0x12 in L8
                // and 0xFF121212 in a 32-bit texture.
                uint16_t value = 0;
                memcpy(&value, source + (static_cast<size_t>(y) * level.width + x) * 2, 2);
                uint8_t* out = bits + static_cast<size_t>(y) * locked.Pitch;
                if (level.d3dFormat == D3DFMT_L16)
                    memcpy(out + x * 2, &value, 2);
                else if (level.d3dFormat == D3DFMT_L8)
                    out[x] = static_cast<uint8_t>(value >> 8);
                else
                {
                    const uint32_t grey = 0xFF000000u + (value >> 8) * 0x010101u;
                    memcpy(out + x * 4, &grey, 4);
                }
            }
        return;
    }
    if (IsHalfOrFloat(level.format))
    {
        // Copied row by row because the lock's pitch may be larger than the packed source row.
        const size_t rowBytes = GfxImageServicesSeam()->RowBytes(level.width, level.format);
        for (int32_t y = 0; y < level.height; ++y)
            memcpy(bits + static_cast<size_t>(y) * locked.Pitch, source + y * rowBytes, rowBytes);
        return;
    }
    if (level.upload.copyAsBlocks)
    {
        const uint32_t bytes = ImageSize(level.width, level.height, level.format);
        // The copy comes first so that the swap below can work in place: in each 16-byte block,
        // bytes 0-7 trade places with bytes 8-15.
        memcpy(bits, source, bytes);
        // ATI2 keeps its two channels' blocks the other way round.
        if (level.format == kFormatBC5 && level.d3dFormat == kD3D9FourCCATI2)
            for (uint32_t block = 0; block + 16 <= bytes; block += 16)
                std::swap_ranges(bits + block, bits + block + 8, bits + block + 8);
        return;
    }
    int32_t rowBytes = 0;
    const int32_t sourceRowBytes = GfxImageServicesSeam()->RowBytes(level.width, level.format);
    // A true result means the level has already been written, so neither path below may run.
    if (ConvertForUsageMode(bits, locked.Pitch, source, level.format, sourceRowBytes, level.entry.layoutFormat,
                            level.usageMode, level.width, level.height, convertScratch, rowBytes))
        return;
    // Here the memory layouts are equal and only the pitches can differ.
    if (level.entry.layoutFormat == 0)
    {
        for (int32_t y = 0; y < level.height; ++y)
            memcpy(bits + static_cast<size_t>(y) * locked.Pitch, source + static_cast<size_t>(y) * sourceRowBytes,
                   sourceRowBytes);
        return;
    }
    GfxImageServicesSeam()->ConvertPixels(level.format, source, sourceRowBytes, level.entry.layoutFormat, bits,
                                          locked.Pitch, level.width, level.height);
}

// Whether a texture kept under an id has the shape an upload asks for.
struct TextureShape
{
    D3DRESOURCETYPE type;
    UINT width;
    UINT height;
    // Compared for volume textures only; the 2D and cube uploads pass 1.
    UINT depth;
    D3DFORMAT format;
    UINT levels;
};

// The type is compared first because the casts below rely on it. Level 0 stands for the rest: the
// smaller levels follow from its size, and their number is compared separately.
bool SameShape(IDirect3DBaseTexture9* texture, const TextureShape& shape)
{
    if (texture == nullptr || texture->GetType() != shape.type || texture->GetLevelCount() != shape.levels)
        return false;
    if (shape.type == D3DRTYPE_VOLUMETEXTURE)
    {
        D3DVOLUME_DESC volume = {};
        return SUCCEEDED(static_cast<IDirect3DVolumeTexture9*>(texture)->GetLevelDesc(0, &volume)) &&
               volume.Width == shape.width && volume.Height == shape.height && volume.Depth == shape.depth &&
               volume.Format == shape.format;
    }
    const D3DRESOURCETYPE type = shape.type;
    const UINT width = shape.width;
    const UINT height = shape.height;
    const D3DFORMAT format = shape.format;
    D3DSURFACE_DESC desc = {};
    const HRESULT result = type == D3DRTYPE_TEXTURE
                               ? static_cast<IDirect3DTexture9*>(texture)->GetLevelDesc(0, &desc)
                               : static_cast<IDirect3DCubeTexture9*>(texture)->GetLevelDesc(0, &desc);
    return SUCCEEDED(result) && desc.Width == width && desc.Height == height && desc.Format == format;
}

// The entry of an id holding a texture of the asked shape: the one kept when
// it matches; else a texture made afresh (a changed size, format or level
// count would otherwise be written through the old texture's locks).
D3D9TextureEntry* EntryForUpload(DeviceTextureId id, const TextureShape& shape)
{
    const D3DRESOURCETYPE type = shape.type;
    const UINT width = shape.width;
    const UINT height = shape.height;
    const D3DFORMAT format = shape.format;
    const UINT levels = shape.levels;
    D3D9TextureEntry* entry = FindD3D9TextureEntry(id);
    if (entry != nullptr && SameShape(entry->texture, shape))
        return entry;
    // The order matters: the samplers let go while the id still names the old texture, then the
    // reference is dropped, then the pointer is cleared so that a failed creation leaves null
    // instead of a released texture. The entry itself is kept, so the filter and wrap settings
    // survive the change.
    if (entry != nullptr && entry->texture != nullptr)
    {
        UnbindD3D9TextureFromSamplers(id);
        entry->texture->Release();
        entry->texture = nullptr;
    }
    // Not checked here; the upload methods return early when there is no device.
    IDirect3DDevice9* device = GetD3D9Device();
    IDirect3DBaseTexture9* made = nullptr;
    HRESULT result = D3DERR_INVALIDCALL;
    if (type == D3DRTYPE_TEXTURE)
    {
        IDirect3DTexture9* texture = nullptr;
        // The managed pool lets every level be locked directly and keeps the contents across a
        // device reset.
        result = device->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &texture, nullptr);
        made = texture;
        if (FAILED(result))
            PrintfConsole("d3d: failed to create 2D texture id=%i w=%i h=%i mips=%i d3dfmt=%i [%s]\n", id.m_ID, width,
                          height, levels, static_cast<int>(format), D3D9ErrorText(result));
    }
    else if (type == D3DRTYPE_VOLUMETEXTURE)
    {
        IDirect3DVolumeTexture9* texture = nullptr;
        result = device->CreateVolumeTexture(width, height, shape.depth, levels, 0, format, D3DPOOL_MANAGED, &texture,
                                             nullptr);
        made = texture;
        if (FAILED(result))
            PrintfConsole("d3d: failed to create 3D texture id=%i w=%i h=%i d=%i mips=%i d3dfmt=%i [%s]\n", id.m_ID,
                          width, height, shape.depth, levels, static_cast<int>(format), D3D9ErrorText(result));
    }
    else
    {
        IDirect3DCubeTexture9* texture = nullptr;
        // Cube faces are square, so only the width is passed.
        result = device->CreateCubeTexture(width, levels, 0, format, D3DPOOL_MANAGED, &texture, nullptr);
        made = texture;
        if (FAILED(result))
            PrintfConsole("d3d: failed to create cubemap id=%i size=%i mips=%i d3dfmt=%i [%s]\n", id.m_ID, width,
                          levels, static_cast<int>(format), D3D9ErrorText(result));
    }
    if (entry == nullptr)
        entry = FindOrAddD3D9TextureEntry(id);
    // Null when creation failed. The entry is still returned, so callers have to test its texture
    // before use.
    entry->texture = made;
    return entry;
}

// Drops the entry's reference and frees the entry, but leaves the map alone; the caller has to
// remove the id as well, or the map would keep a dangling pointer.
void ReleaseEntry(D3D9TextureEntry* entry)
{
    if (entry->texture != nullptr)
        entry->texture->Release();
    delete entry;
}

// Classifies an upload and picks its Direct3D format.
LevelFill PlanUpload(int32_t width, int32_t height, int32_t format, int32_t usageMode)
{
    LevelFill plan = {width, height, format, {}, D3DFMT_UNKNOWN, usageMode, {}};
    plan.upload = ClassifyTextureUpload(format, plan.usageMode);
    int32_t target = format;
    // Formats that must be decompressed are stored as format 4, a 32-bit texture. Format 24
    // becomes the half-float format 17 where that is supported, which keeps its range.
    if (plan.upload.decompress)
        target = format == 24 && GetGraphicsCaps().supportsTextureFormat[17] ? 17 : 4;
    plan.entry = GetD3D9TextureFormat(target, plan.usageMode != 0);
    plan.d3dFormat = plan.entry.d3dFormat;
    // Without L16 the texture steps down to L8, then to 32-bit. FillLevel chooses how to write the
    // pixels from this same d3dFormat, so the two have to be changed together.
    if (format == kFormatR16 && !Samples(D3DFMT_L16))
        plan.d3dFormat = Samples(D3DFMT_L8) ? D3DFMT_L8 : D3DFMT_A8R8G8B8;
    return plan;
}

// Reports 0 when there is no device or the query fails, which callers then treat as having no mip
// support.
DWORD DeviceTextureCaps()
{
    D3DCAPS9 caps = {};
    return GetD3D9Device() != nullptr && SUCCEEDED(GetD3D9Device()->GetDeviceCaps(&caps)) ? caps.TextureCaps : 0;
}

// Number of levels to create, always at least 1. Without the given capability bit the texture gets
// just its top level, whatever mipCount says.
UINT LevelsFor(const LevelFill& plan, int32_t mipCount, DWORD mipCap)
{
    UINT levels = (DeviceTextureCaps() & mipCap) != 0 ? static_cast<UINT>(std::max(1, mipCount)) : 1u;
    // ATI1 and ATI2 keep only levels of at least one whole block.
    if (plan.d3dFormat == kD3D9FourCCATI1 || plan.d3dFormat == kD3D9FourCCATI2)
    {
        UINT whole = 0;
        // Counts levels while both sides are at least 4: a 16x16 texture with five mips keeps 16,
        // 8 and 4, so three levels. A 2x2 texture counts none and is raised to one.
        for (int32_t w = plan.width, h = plan.height; whole < levels && w >= 4 && h >= 4; w /= 2, h /= 2)
            ++whole;
        levels = std::max(1u, whole);
    }
    return levels;
}
} // namespace

// The result points into the constant table, so it stays valid and must not be freed. Formats
// without a row, such as 14, give null.
const D3D9TextureFormat* FindD3D9TextureFormatRow(int32_t format)
{
    for (const D3D9TextureFormat& row : kFormatRows)
        if (row.engineFormat == format)
            return &row;
    return nullptr;
}

// Never fails: whatever has no usable match ends up as 32-bit A8R8G8B8. The checks that depend on
// the device come before the table, since a row only says which format would fit, not that the
// device can sample it.
D3D9TextureFormat GetD3D9TextureFormat(int32_t format, bool force32Bit)
{
    if (force32Bit)
        return kFormatFallback;
    if (format == kFormatAlpha8)
    {
        // Tries A8, then A8L8, then 32-bit.
        if (Samples(D3DFMT_A8))
            return *FindD3D9TextureFormatRow(format);
        return Samples(D3DFMT_A8L8) ? kFormatAlpha8L8 : kFormatFallback;
    }
    // Block-compressed formats 10 to 12 become 32-bit where the device lacks them.
    if (format >= 10 && format <= 12 && !GetGraphicsCaps().supportsTextureFormat[format])
        return kFormatFallback;
    if (format == 34)
        return {34, D3DFMT_X8R8G8B8, 14};
    if (format == 35 || format == 36)
        return format == 36 ? kFormatAlpha32 : kFormatOpaque32;
    const D3D9TextureFormat* row = FindD3D9TextureFormatRow(format);
    return row != nullptr ? *row : kFormatFallback;
}

// Null for an unknown id and also before the map exists.
D3D9TextureEntry* FindD3D9TextureEntry(DeviceTextureId texture)
{
    GfxResourceIdMap* map = GetGfxResourceIdMap();
    return map != nullptr ? static_cast<D3D9TextureEntry*>(map->Find(texture.m_ID)) : nullptr;
}

D3D9TextureEntry* FindOrAddD3D9TextureEntry(DeviceTextureId texture)
{
    D3D9TextureEntry* entry = FindD3D9TextureEntry(texture);
    if (entry == nullptr)
    {
        entry = new D3D9TextureEntry();
        // The map now holds the only lasting pointer to the entry, which lives until
        // DeleteTexture, UnregisterNativeTexture or ReleaseD3D9Textures frees it.
        IdMap().Insert(texture.m_ID, entry);
    }
    return entry;
}

// An upload's colour space (1: sRGB) is how its texture is sampled: decoded
// through D3DSAMP_SRGBTEXTURE; a binding in place takes it at its next bind.
void GfxDeviceD3D9::NoteColorSpace(DeviceTextureId texture, D3D9TextureEntry& entry, int32_t colorSpace)
{
    const uint8_t sRGB = colorSpace == 1 ? 1 : 0;
    // An unchanged flag returns early, so repeated uploads don't force the texture to be bound
    // again.
    if (entry.sRGB == sRGB)
        return;
    entry.sRGB = sRGB;
    ForgetBoundTexture(texture, false);
}

// The source holds the levels one after another, largest first, in the engine format. A failed
// lock ends the upload and leaves the levels already written in place.
void GfxDeviceD3D9::UploadTexture2D(DeviceTextureId texture, int32_t dimension, const uint8_t* data, size_t,
                                    int32_t width, int32_t height, int32_t format, int32_t mipCount, uint32_t,
                                    int32_t usageMode, int32_t colorSpace)
{
    if (dimension != 2)
    {
        ErrorString("Incorrect texture dimension!");
        return;
    }
    if (width == 0 || height == 0 || GetD3D9Device() == nullptr)
        return;
    LevelFill level = PlanUpload(width, height, format, usageMode);
    const UINT levels = LevelsFor(level, mipCount, D3DPTEXTURECAPS_MIPMAP);
    // An earlier texture of the same shape is reused and overwritten; any other is replaced under
    // the same id.
    D3D9TextureEntry* entry = EntryForUpload(
        texture, {D3DRTYPE_TEXTURE, static_cast<UINT>(width), static_cast<UINT>(height), 1, level.d3dFormat, levels});
    auto* made = static_cast<IDirect3DTexture9*>(entry->texture);
    if (made == nullptr)
        return;
    NoteColorSpace(texture, *entry, colorSpace);
    // Declared outside the loop so that smaller levels can reuse the memory of the first.
    std::vector<uint8_t> scratch, convertScratch;
    for (UINT mip = 0; mip < levels; ++mip)
    {
        D3DLOCKED_RECT locked = {};
        const HRESULT result = made->LockRect(mip, &locked, nullptr, 0);
        if (FAILED(result))
        {
            PrintfConsole("d3d: failed to lock level %i of texture %i [%s]\n", mip, texture.m_ID,
                          D3D9ErrorText(result));
            return;
        }
        FillLevel(level, data, locked, scratch, convertScratch);
        made->UnlockRect(mip);
        // The step is the size in the source format, not in the texture's own, since a converted
        // level can take a different number of bytes.
        data += ImageSize(level.width, level.height, format);
        level.width = Half(level.width);
        level.height = Half(level.height);
    }
}

// The source holds six faces in turn, each with its own chain of levels.
void GfxDeviceD3D9::UploadTextureCube(DeviceTextureId texture, const uint8_t* data, size_t, size_t faceDataSize,
                                      int32_t width, int32_t format, int32_t mipCount, uint32_t, int32_t colorSpace)
{
    if (width == 0 || GetD3D9Device() == nullptr)
        return;
    const LevelFill plan = PlanUpload(width, width, format, 0);
    const UINT levels = LevelsFor(plan, mipCount, D3DPTEXTURECAPS_MIPCUBEMAP);
    D3D9TextureEntry* entry = EntryForUpload(
        texture, {D3DRTYPE_CUBETEXTURE, static_cast<UINT>(width), static_cast<UINT>(width), 1, plan.d3dFormat, levels});
    auto* made = static_cast<IDirect3DCubeTexture9*>(entry->texture);
    if (made == nullptr)
        return;
    NoteColorSpace(texture, *entry, colorSpace);
    std::vector<uint8_t> scratch, convertScratch;
    for (UINT face = 0; face < 6; ++face)
    {
        // Each face starts from its own offset instead of where the last one stopped: with a
        // faceDataSize of 1000, face 2 starts at byte 2000. Source levels that the texture doesn't
        // keep therefore can't shift the next face.
        const uint8_t* source = data + face * faceDataSize;
        // A fresh copy, because the mip loop below shrinks its size and each face has to start
        // again at full size.
        LevelFill level = plan;
        for (UINT mip = 0; mip < levels; ++mip)
        {
            D3DLOCKED_RECT locked = {};
            const HRESULT result = made->LockRect(static_cast<D3DCUBEMAP_FACES>(face), mip, &locked, nullptr, 0);
            if (FAILED(result))
            {
                PrintfConsole("d3d: failed to lock level %i of face %i of cubemap %i [%s]\n", mip, face, texture.m_ID,
                              D3D9ErrorText(result));
                return;
            }
            FillLevel(level, source, locked, scratch, convertScratch);
            made->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), mip);
            source += ImageSize(level.width, level.height, format);
            level.width = Half(level.width);
            level.height = Half(level.height);
        }
    }
}

// Does nothing if the map was never created. The callback frees each entry as the map drops it, so
// entry pointers held elsewhere are invalid afterwards.
void ReleaseD3D9Textures()
{
    if (GfxResourceIdMap* map = GetGfxResourceIdMap())
        map->RemoveAll([](void* value) { ReleaseEntry(static_cast<D3D9TextureEntry*>(value)); });
}

// Takes no colour space, so the entry's sRGB flag is left as it is.
void GfxDeviceD3D9::UploadTexture3D(DeviceTextureId texture, const uint8_t* data, size_t, int32_t width, int32_t height,
                                    int32_t depth, int32_t format, int32_t mipCount, uint32_t)
{
    if (GetD3D9Device() == nullptr || !GetGraphicsCaps().has3DTexture || width <= 0 || height <= 0 || depth <= 0)
        return;
    const UINT levels =
        (DeviceTextureCaps() & D3DPTEXTURECAPS_VOLUMEMAP) != 0 ? static_cast<UINT>(std::max(1, mipCount)) : 1u;
    // The upload class is left at its initial value and the usage mode at 0, as this path doesn't
    // go through PlanUpload.
    LevelFill level = {width, height, format, GetD3D9TextureFormat(format, false), D3DFMT_UNKNOWN, 0, {}};
    level.d3dFormat = level.entry.d3dFormat;
    if (format == kFormatR16)
        level.d3dFormat = Samples(D3DFMT_L16) || !Samples(D3DFMT_L8) ? D3DFMT_A8R8G8B8 : D3DFMT_L8;
    D3D9TextureEntry* entry =
        EntryForUpload(texture, {D3DRTYPE_VOLUMETEXTURE, static_cast<UINT>(width), static_cast<UINT>(height),
                                 static_cast<UINT>(depth), level.d3dFormat, levels});
    auto* made = static_cast<IDirect3DVolumeTexture9*>(entry->texture);
    if (made == nullptr)
        return;
    std::vector<uint8_t> scratch, convertScratch;
    for (UINT mip = 0; mip < levels; ++mip)
    {
        D3DLOCKED_BOX box = {};
        const HRESULT result = made->LockBox(mip, &box, nullptr, 0);
        if (FAILED(result))
        {
            PrintfConsole("d3d: failed to lock level %i of 3D texture %i [%s]\n", mip, texture.m_ID,
                          D3D9ErrorText(result));
            return;
        }
        // Each slice as a 2D level of its own.
        const uint32_t sliceBytes = ImageSize(level.width, level.height, format);
        for (int32_t slice = 0; slice < depth; ++slice)
        {
            // Slices in the texture lie SlicePitch bytes apart, while those in the source are
            // packed at sliceBytes, so the two sides advance separately.
            const D3DLOCKED_RECT locked = {box.RowPitch, static_cast<uint8_t*>(box.pBits) + slice * box.SlicePitch};
            FillLevel(level, data, locked, scratch, convertScratch);
            data += sliceBytes;
        }
        made->UnlockBox(mip);
        level.width = Half(level.width);
        level.height = Half(level.height);
        // Depth halves along with width and height: 16x8x4 is followed by 8x4x2 and then 4x2x1.
        // The slice loop reads this same variable, so it must change only after the level is done.
        depth = Half(depth);
    }
}

// Rewrites a rectangle of an existing 2D texture. It never creates or reshapes one: an unknown id,
// another texture type or an empty rectangle is ignored.
void GfxDeviceD3D9::UploadTextureSubData2D(DeviceTextureId texture, const uint8_t* data, size_t, int32_t mipLevel,
                                           int32_t x, int32_t y, int32_t width, int32_t height, int32_t format, int32_t)
{
    D3D9TextureEntry* entry = FindD3D9TextureEntry(texture);
    if (GetD3D9Device() == nullptr || entry == nullptr || entry->texture == nullptr ||
        entry->texture->GetType() != D3DRTYPE_TEXTURE ||
        (mipLevel != 0 && (DeviceTextureCaps() & D3DPTEXTURECAPS_MIPMAP) == 0) || width <= 0 || height <= 0)
        return;
    // The layout is worked out from the passed format, not read from the texture, so the two have
    // to agree.
    const D3D9TextureFormat stored = GetD3D9TextureFormat(format, false);
    auto* target = static_cast<IDirect3DTexture9*>(entry->texture);
    // Right and bottom are exclusive: x 8 with width 4 covers columns 8 to 11. The lock returns
    // the address of the rectangle's corner, so the rows below count from 0.
    const RECT rect = {x, y, x + width, y + height};
    D3DLOCKED_RECT locked = {};
    const HRESULT result = target->LockRect(static_cast<UINT>(mipLevel), &locked, &rect, 0);
    if (FAILED(result))
    {
        PrintfConsole("d3d: failed to lock sub level %i of texture %i [%s]\n", mipLevel, texture.m_ID,
                      D3D9ErrorText(result));
        return;
    }
    const int32_t rowBytes = GfxImageServicesSeam()->RowBytes(width, format);
    if (stored.layoutFormat == 0)
        for (int32_t row = 0; row < height; ++row)
            memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(row) * locked.Pitch,
                   data + static_cast<size_t>(row) * rowBytes, rowBytes);
    else
        GfxImageServicesSeam()->ConvertPixels(format, data, rowBytes, stored.layoutFormat, locked.pBits, locked.Pitch,
                                              width, height);
    target->UnlockRect(static_cast<UINT>(mipLevel));
}

void GfxDeviceD3D9::RegisterNativeTexture(DeviceTextureId texture, void* nativeTexture, int32_t)
{
    // The caller keeps its own reference.
    D3D9TextureEntry* entry = FindOrAddD3D9TextureEntry(texture);
    // Needed before the pointer changes: the id stays the same, so a cached binding would make
    // SetTextures skip the new texture.
    UnbindD3D9TextureFromSamplers(texture);
    entry->texture = static_cast<IDirect3DBaseTexture9*>(nativeTexture);
}

// Frees the entry without releasing the texture, whose reference belongs to whoever registered it.
// This is the difference from DeleteTexture.
void GfxDeviceD3D9::UnregisterNativeTexture(DeviceTextureId texture)
{
    D3D9TextureEntry* entry = FindD3D9TextureEntry(texture);
    if (entry != nullptr)
    {
        UnbindD3D9TextureFromSamplers(texture);
        delete entry;
    }
    IdMap().Remove(texture.m_ID);
}

// Unbinds first, while the texture is still alive, then releases it and finally drops the id. An
// unknown id is ignored.
void GfxDeviceD3D9::DeleteTexture(DeviceTextureId texture)
{
    D3D9TextureEntry* entry = FindD3D9TextureEntry(texture);
    if (entry == nullptr)
        return;
    UnbindD3D9TextureFromSamplers(texture);
    ReleaseEntry(entry);
    IdMap().Remove(texture.m_ID);
}

// Adds no reference, so the pointer is only good while the entry keeps its texture; an upload of
// another shape replaces it. Null for an unknown id or after a failed creation.
void* GfxDeviceD3D9::GetNativeTexturePointer(DeviceTextureId texture)
{
    D3D9TextureEntry* entry = FindD3D9TextureEntry(texture);
    return entry != nullptr ? entry->texture : nullptr;
}
