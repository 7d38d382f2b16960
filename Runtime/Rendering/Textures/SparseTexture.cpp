/*
 * Manages a texture whose storage lives on the graphics device and is filled one tile at a time.
 * Create makes the storage and learns the tile size from the device; until it has succeeded, tile
 * updates are refused. UpdateTile converts colours to the texture's format and passes them to
 * UpdateTileRaw, which does the upload. m_Created tells whether there is storage to use or delete,
 * and every path that ends the texture's life goes through DeleteDeviceTexture.
 */
#include "Runtime/Rendering/Textures/SparseTexture.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Image/Image.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(SparseTexture)

namespace
{
constexpr int kMaxSparseSize = 16384;

// A partly covered tile counts as a whole one: width 1000 with 256-wide tiles gives 1255 / 256 =
// 4.
int DivideRoundingUp(int value, int divisor)
{
    return divisor > 0 ? (value + divisor - 1) / divisor : 0;
}
} // namespace

SparseTexture::~SparseTexture()
{
    DeleteDeviceTexture();
}

// Can be called repeatedly, as by BeforeDestroy and then the destructor: clearing m_Created makes
// the second call do nothing. The flag is cleared even when there is no device left.
void SparseTexture::DeleteDeviceTexture()
{
    if (!m_Created)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteTexture(m_TexID);
    m_Created = false;
}

void SparseTexture::BeforeDestroy()
{
    DeleteDeviceTexture();
    Super::BeforeDestroy();
}

// The tile contents are lost, as there are no CPU pixels to restore them from; Create and new tile
// uploads are needed afterwards.
void SparseTexture::UnloadFromGfxDevice(bool)
{
    DeleteDeviceTexture();
}

bool SparseTexture::Create(int width, int height, TextureFormat format, int mipCount, bool linear)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!IsValidTextureFormat(format))
    {
        ErrorString("Invalid texture format for SparseTexture");
        return false;
    }
    if (caps.supportsSparseTextures == 0)
    {
        ErrorString("Sparse textures are not supported");
        return false;
    }
    if (width < 1 || width > kMaxSparseSize || height < 1 || height > kMaxSparseSize)
    {
        ErrorString("SparseTexture has out of range width / height");
        return false;
    }
    // The bound must be tested first, because the format is used as an index into the caps table.
    if (format >= kGraphicsCapsTextureFormatCount || !caps.supportsTextureFormat[format])
    {
        ErrorString("SparseTexture format is not supported on this platform");
        return false;
    }
    const int fullChain = CalculateMipMapCount3D(width, height, 1);
    if (mipCount == -1)
        mipCount = fullChain;
    // 1024x512 has a full chain of 11 levels, so a request for 20 becomes 11 and a request for 0
    // becomes 1.
    mipCount = std::clamp(mipCount, 1, fullChain);
    GfxDevice* device = GetGfxDevice();
    // Checked before the fields are set, so a missing device leaves the object unchanged.
    if (device == nullptr)
        return false;
    m_Width = width;
    m_Height = height;
    m_MipCount = mipCount;
    m_Format = format;
    m_Created = true;
    m_ColorSpace = linear ? 0 : 1;
    const SparseTextureInfo info = device->CreateSparseTexture(m_TexID, width, height, format, mipCount);
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    // At least 1, because the tile size is used as a divisor when tile indices are checked.
    m_TileWidth = std::max(1, info.tileWidth);
    m_TileHeight = std::max(1, info.tileHeight);
    return true;
}

void SparseTexture::GetTileSizeForMip(int mip, int& width, int& height) const
{
    // Shifting a 32-bit int by 32 or more is undefined, hence the clamp. With width 1024 and
    // 256-wide tiles, mip 2 gives 256, mip 3 gives 128 and mip 10 gives 1.
    const int shift = std::clamp(mip, 0, 31);
    width = std::min(m_TileWidth, std::max(1, m_Width >> shift));
    height = std::min(m_TileHeight, std::max(1, m_Height >> shift));
}

// Missing hardware support is refused without a message; the other problems are logged, and only
// the first one found is reported.
bool SparseTexture::CheckTile(int tileX, int tileY, int mip) const
{
    if (GetGraphicsCaps().supportsSparseTextures == 0)
        return false;
    const char* problem = nullptr;
    if (!m_Created)
        problem = "Uploading sparse texture tile before the texture is initialized!";
    else if (mip < 0 || mip >= m_MipCount)
        problem = "Invalid mip level for sparse texture tile upload";
    else if (tileX < 0 || tileX >= DivideRoundingUp(m_Width, m_TileWidth))
        problem = "Invalid tile X index for sparse texture tile upload";
    else if (tileY < 0 || tileY >= DivideRoundingUp(m_Height, m_TileHeight))
        problem = "Invalid tile Y index for sparse texture tile upload";
    if (problem != nullptr)
        ErrorStringObject(problem, this);
    return problem == nullptr;
}

bool SparseTexture::UpdateTileRaw(int tileX, int tileY, int mip, const uint8_t* bytes, int byteCount)
{
    if (!CheckTile(tileX, tileY, mip))
        return false;
    int tileWidth = 0, tileHeight = 0;
    GetTileSizeForMip(mip, tileWidth, tileHeight);
    const uint32_t needed = CalculateImageSize(tileWidth, tileHeight, m_Format);
    // The sign is tested before the cast, since -1 would turn into 4294967295 and pass as enough
    // data. A 128x128 tile in RGBA32 needs 65536 bytes.
    if (bytes != nullptr && (byteCount < 0 || uint32_t(byteCount) < needed))
    {
        ErrorStringObject("Not enough data passed for sparse texture tile upload", this);
        return false;
    }
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return false;
    // A release passes a length of 0 whatever byteCount says. The last argument is the bytes per
    // row, 65536 / 128 = 512 for that tile; the height is never below 1, so the division is
    // defined.
    device->UploadSparseTextureTile(m_TexID, tileX, tileY, mip, bytes, bytes != nullptr ? size_t(byteCount) : 0,
                                    int32_t(needed / uint32_t(tileHeight)));
    return true;
}

bool SparseTexture::UpdateTile(int tileX, int tileY, int mip, const ColorRGBA32* colours, int colourCount)
{
    // UpdateTileRaw checks again, but the tile size is needed here before that call.
    if (!CheckTile(tileX, tileY, mip))
        return false;
    // Comes before the null test, so a tile of a compressed texture can be released only through
    // UpdateTileRaw.
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Can't upload color data into a compressed sparse texture", this);
        return false;
    }
    if (colours == nullptr)
        return UpdateTileRaw(tileX, tileY, mip, nullptr, 0);
    int tileWidth = 0, tileHeight = 0;
    GetTileSizeForMip(mip, tileWidth, tileHeight);
    // Compared in 64 bits; surplus colours are accepted.
    if (int64_t(colourCount) < int64_t(tileWidth) * tileHeight)
    {
        ErrorStringObject("Not enough data passed for sparse texture tile upload", this);
        return false;
    }
    // The colours already have the texture's layout, 4 bytes each, so no converted copy is needed.
    if (m_Format == kTexFormatRGBA32)
        return UpdateTileRaw(tileX, tileY, mip, reinterpret_cast<const uint8_t*>(colours), colourCount * 4);
    const int rowBytes = GetRowBytesFromWidthAndFormat(tileWidth, m_Format);
    const size_t size = size_t(rowBytes) * size_t(tileHeight);
    uint8_t* converted = static_cast<uint8_t*>(
        LabelAlloc(size, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (converted == nullptr)
        return false;
    // The cast only satisfies ImageView, which takes a writable pointer; this view serves as the
    // source of the blit.
    ImageView source(tileWidth, tileHeight, tileWidth * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colours));
    ImageView destination(tileWidth, tileHeight, rowBytes, m_Format, converted);
    destination.BlitImage(source, kImageBlitConvert);
    const bool uploaded = UpdateTileRaw(tileX, tileY, mip, converted, int(size));
    // Freed whether or not the upload succeeded, and only after UpdateTileRaw has returned, since
    // it reads from this buffer.
    LabelFree(converted, kMemTempAlloc);
    return uploaded;
}

void SparseTexture::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{171, "SparseTexture"};
    info.facts.collector = kCollectorHoldsNoReferences;
    RegisterObjectClass<SparseTexture>(registry, info);
}
