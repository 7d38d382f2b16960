/*
 * Keeps a volume texture's pixels in one CPU buffer and hands them to the graphics device.
 * Creation checks the shape and allocates the full mip chain; the pixel readers and writers then
 * find one level of that buffer through a shared lookup. Writes stay on the CPU side until Apply,
 * which can rebuild the lower mips and then uploads. The upload frees the buffer when the texture
 * is not readable, so later pixel access fails. Loading takes another route: stored sizes are
 * checked first, then either adopted or reset to an empty texture.
 */
#include "Runtime/Rendering/Textures/Texture3D.h"

#include <cstring>

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Textures/AsyncUploadManager.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Texture3D)

namespace
{
// Exclusive limit of 2 GiB for the whole mip chain; staying below it also lets the total fit the
// buffer's 32-bit size.
constexpr uint64_t kMaxVolumeBytes = 0x80000000ull;
constexpr uint32_t kMaxVolumeSize = 2048;

// A power of two shares no bit with its predecessor: 64 & 63 is 0, while 48 & 47 is 32. The sign
// test keeps 0 from passing.
bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// The offset of the level just past the last one equals the size of all levels before it. For
// 4x4x4 with 4-byte texels and 3 mips that is 256 + 32 + 4 = 292 bytes.
uint64_t VolumeChainSize(int width, int height, int depth, TextureFormat format, int mipCount)
{
    return CalculateVolumeMipOffset(width, height, depth, format, mipCount);
}
} // namespace

// Every check and the allocation come before any member changes, so a failed call leaves the
// previous texture intact. The new pixels are not uploaded here; that takes a call to Apply.
bool Texture3D::Create(int width, int height, int depth, TextureFormat format, bool mipChain)
{
    if (!(IsPowerOfTwoSize(width) && IsPowerOfTwoSize(height) && IsPowerOfTwoSize(depth)) &&
        !IsNonPowerOfTwoSupported(mipChain))
    {
        ErrorStringObject(FormatString("NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth).CStr(),
                          this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(FormatString("Invalid texture format (%d) for Texture3D", format).CStr(), this);
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject(FormatString("Texture3D does not support compressed formats (format %d)", format).CStr(),
                          this);
        return false;
    }
    // The unsigned casts turn a negative size into a huge one, so a single comparison rejects both
    // ends of the range.
    if (uint32_t(width) > kMaxVolumeSize || uint32_t(height) > kMaxVolumeSize || uint32_t(depth) > kMaxVolumeSize)
    {
        ErrorStringObject(FormatString("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)",
                                       width, height, depth, int(kMaxVolumeSize))
                              .CStr(),
                          this);
        return false;
    }
    const int mipCount = mipChain ? CalculateMipMapCount3D(width, height, depth) : 1;
    const uint64_t total = VolumeChainSize(width, height, depth, format, mipCount);
    if (total >= kMaxVolumeBytes)
    {
        ErrorStringObject(
            FormatString("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth)
                .CStr(),
            this);
        return false;
    }
    uint8_t* data = TexturePixelBuffer::AllocateFilled(total, size_t(GetBytesFromTextureFormat(format)), 0xCD);
    if (data == nullptr)
        return false;
    DeleteDeviceTexture();
    m_Pixels.Adopt(data, uint32_t(total));
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    // Sizes are raised to 1 for the division, so a zero width or height does not divide by zero.
    m_TexelSize = Vector2f(1.0f / float(std::max(width, 1)), 1.0f / float(std::max(height, 1)));
    return true;
}

uint64_t Texture3D::GetChainSize() const
{
    return VolumeChainSize(m_Width, m_Height, m_Depth, m_Format, m_MipCount);
}

// Describes one mip as a flat image with its depth slices stacked vertically, so the 2D pixel
// routines can process the whole volume. A 16x8x4 texture at mip 1 becomes 8 wide and 4 * 2 = 8
// high. Null colours fail silently, while a missing buffer or bad mip also logs an error.
bool Texture3D::GetLevel(const void* colours, int mip, TextureLevel& level) const
{
    if (colours == nullptr)
        return false;
    if (m_Pixels.GetData() == nullptr || m_Pixels.GetSize() == 0)
    {
        ErrorStringObject("Texture has no data", this);
        return false;
    }
    if (mip < 0 || mip >= m_MipCount)
    {
        ErrorStringObject("Invalid mip level", this);
        return false;
    }
    level.data = m_Pixels.GetData() + CalculateVolumeMipOffset(m_Width, m_Height, m_Depth, m_Format, mip);
    level.width = std::max(1, m_Width >> mip);
    level.height = std::max(1, m_Height >> mip) * std::max(1, m_Depth >> mip);
    level.format = m_Format;
    return true;
}

// Returns true once the level is found, whereas SetPixels32 also passes on the result of the write
// itself.
bool Texture3D::SetPixels(int count, const ColorRGBA* colours, int mip)
{
    TextureLevel level;
    if (count == 0 || !GetLevel(colours, mip, level))
        return false;
    WriteLevelPixels(level, count, colours);
    return true;
}

bool Texture3D::SetPixels32(int count, const ColorRGBA32* colours, int mip)
{
    TextureLevel level;
    return count != 0 && GetLevel(colours, mip, level) && WriteLevelPixels32(level, count, colours, this);
}

bool Texture3D::GetPixels(ColorRGBA* colours, int mip) const
{
    TextureLevel level;
    if (!GetLevel(colours, mip, level))
        return false;
    return GetImagePixels(level.data, level.width, level.height, level.format, 0, 0, level.width, level.height,
                          colours);
}

bool Texture3D::GetPixels32(ColorRGBA32* colours, int mip) const
{
    TextureLevel level;
    if (!GetLevel(colours, mip, level))
        return false;
    return GetImagePixels32(level.data, level.width, level.height, level.format, 0, 0, level.width, level.height,
                            colours);
}

bool Texture3D::SetLevelBytes(const void* bytes, size_t size)
{
    // The offset of mip 1 is the byte size of mip 0, which the caller must match exactly. The
    // buffer check matters when there is no second level to bound the copy.
    if (m_Pixels.GetData() == nullptr ||
        size != size_t(CalculateVolumeMipOffset(m_Width, m_Height, m_Depth, m_Format, 1)) || size > m_Pixels.GetSize())
        return false;
    memcpy(m_Pixels.GetData(), bytes, size);
    return true;
}

// The upload runs whether or not mips are rebuilt. Without a rebuild, the lower levels go up as
// they currently stand in the buffer.
void Texture3D::Apply(bool updateMipMaps)
{
    if (updateMipMaps && m_MipCount > 1 && m_Pixels.GetData() != nullptr)
    {
        if (IsCompressedTextureFormat(m_Format))
            ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", this);
        else
            CreateMipMaps(m_Pixels.GetData(), m_Width, m_Height, m_Depth, m_Format);
    }
    UploadPixels();
}

void Texture3D::UploadPixels()
{
    GfxDevice* device = GetGfxDevice();
    // Returning here skips the release below, so the pixels stay in memory when nothing was
    // uploaded.
    if (!GetGraphicsCaps().has3DTexture || device == nullptr || m_Pixels.GetData() == nullptr)
        return;
    device->UploadTexture3D(m_TexID, m_Pixels.GetData(), m_Pixels.GetSize(), m_Width, m_Height, m_Depth, m_Format,
                            m_MipCount, 0);
    FinishUpload();
    if (!m_IsReadable)
        m_Pixels.Free();
}

void Texture3D::FillAsyncUploadDesc(AsyncUploadCommand& command)
{
    FillStreamedUpload(command, m_Format, m_Width, m_Height, GetChainSize(), GetChainSize());
}

bool Texture3D::ExtractImage(ImageView& destination, int blitMode, bool, int) const
{
    return ExtractFirstImage(destination, blitMode, m_Width, m_Height, m_Format);
}

// A volume with a zero dimension may still be valid, but then expects zero bytes.
bool Texture3D::ValidateStoredData(uint64_t length, bool streamed) const
{
    bool valid = uint32_t(m_Width) <= kMaxVolumeSize && uint32_t(m_Height) <= kMaxVolumeSize &&
                 uint32_t(m_Depth) <= kMaxVolumeSize && m_MipCount >= 1 && m_MipCount <= 32 &&
                 IsValidTextureFormat(m_Format) && !IsCompressedTextureFormat(m_Format);
    uint64_t expected = 0;
    if (valid && m_Width > 0 && m_Height > 0 && m_Depth > 0)
    {
        // The mip count is checked against the dimensions before the chain size is computed, so a
        // bad count never reaches that calculation. An 8x8x8 volume allows at most 4 levels: 8, 4,
        // 2 and 1.
        valid = m_MipCount <= CalculateMipMapCount3D(m_Width, m_Height, m_Depth);
        expected = valid ? GetChainSize() : 0;
    }
    return AcceptStoredLength(
        valid, expected, kMaxVolumeBytes - 1, length, streamed,
        FormatString("format %d, size %dx%dx%d, %d mips", m_Format, m_Width, m_Height, m_Depth, m_MipCount).CStr());
}

// Must run between reading the length and reading the bytes, because Transfer then reads into the
// buffer set up here. The reset on refusal keeps the dimensions consistent with having no pixels.
void Texture3D::AdoptReadBuffer(bool valid, uint32_t length, bool keepBytes)
{
    const size_t padding = valid ? size_t(GetBytesFromTextureFormat(m_Format)) : 0;
    if (!AdoptStoredBytes(valid, length, keepBytes, padding))
    {
        m_Width = m_Height = m_Depth = 0;
        m_MipCount = 1;
        m_Format = kTexFormatARGB32;
    }
    // The texel size is not part of the transferred data, so it is derived again after either
    // outcome.
    m_TexelSize = Vector2f(1.0f / float(std::max(m_Width, 1)), 1.0f / float(std::max(m_Height, 1)));
}

void Texture3D::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{117, "Texture3D"};
    info.facts.collector = kCollectorHoldsNoReferences;
    RegisterObjectClass<Texture3D>(registry, info);
}
