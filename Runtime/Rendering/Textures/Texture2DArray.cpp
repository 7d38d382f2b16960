/*
 * Keeps the texels of a 2D texture array in one memory buffer and sends them to the graphics
 * device as a whole. Create sizes the buffer, the pixel getters and setters reach one level of one
 * slice through GetLevel, and Apply rebuilds smaller levels on request before uploading. The
 * setters change memory alone, so their result needs an Apply call to reach the device. On
 * loading, ValidateStoredData judges the stored length and AdoptReadBuffer then derives the slice
 * and texel sizes from what was accepted.
 */
#include "Runtime/Rendering/Textures/Texture2DArray.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Textures/AsyncUploadManager.h"

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Texture2DArray)

namespace
{
// This is 2147483647 bytes, so a total that passes the test also fits the 32-bit sizes that Create
// stores.
constexpr uint64_t kMaxArrayBytes = 0x7FFFFFFFull;
}

// Each check and the allocation come before the first change to a member, so a failed call leaves
// the previous contents and device texture in place.
bool Texture2DArray::Create(int width, int height, int depth, TextureFormat format, bool mipChain)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.supports2DArrayTextures)
    {
        ErrorStringObject("Texture2DArray is not supported on this platform/GPU", this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(FormatString("Invalid texture format (%i) for Texture2DArray", format).CStr(), this);
        return false;
    }
    const struct
    {
        int value, maximum;
        const char* name;
    } ranges[] = {{width, caps.maxTextureSize, "width"},
                  {height, caps.maxTextureSize, "height"},
                  {depth, caps.maxTextureArraySlices, "depth"}};
    for (const auto& range : ranges)
        if (range.value < 1 || range.value > range.maximum)
        {
            ErrorStringObject(FormatString("Texture2DArray has out of range %s (got %i max supported %i)", range.name,
                                           range.value, range.maximum)
                                  .CStr(),
                              this);
            return false;
        }
    // The depth passed is 1 because slices do not shrink from level to level; each one carries a
    // full chain of its own.
    const int mipCount = mipChain ? CalculateMipMapCount3D(width, height, 1) : 1;
    const uint64_t sliceSize = CalculateMipChainSize(width, height, format, mipCount);
    // The product is taken in 64 bits. For example, 2048 slices of 4194304 bytes make 8589934592,
    // which would wrap to 0 in 32 bits and pass the limit.
    const uint64_t total = uint64_t(depth) * sliceSize;
    if (total > kMaxArrayBytes || sliceSize == 0)
    {
        ErrorStringObject("Texture2DArray is too large; only support up to 2GB sizes", this);
        return false;
    }
    uint8_t* data = TexturePixelBuffer::AllocateFilled(total, 0, 0xFF);
    if (data == nullptr)
        return false;
    DeleteDeviceTexture();
    m_Pixels.Adopt(data, uint32_t(total));
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_SliceSize = uint32_t(sliceSize);
    m_TexelSize = Vector2f(1.0f / float(width), 1.0f / float(height));
    return true;
}

// Finds a level by skipping whole slices and then the larger levels of its own slice. For 4x4
// texels of 4 bytes with 3 levels, a slice takes 64 + 16 + 4 = 84 bytes, so slice 2, mip 1 starts
// at 2 * 84 + 64 = 232. An empty request fails without a message.
bool Texture2DArray::GetLevel(int count, const void* colours, int slice, int mip, TextureLevel& level) const
{
    if (count == 0 || colours == nullptr)
        return false;
    if (m_Pixels.GetData() == nullptr || m_Pixels.GetSize() == 0)
    {
        ErrorStringObject("Texture2DArray has no data", this);
        return false;
    }
    if (!CheckElementAndMip("Texture2DArray", slice, m_Depth, mip))
        return false;
    level.data =
        m_Pixels.GetData() + size_t(slice) * m_SliceSize + CalculateMipChainSize(m_Width, m_Height, m_Format, mip);
    level.width = std::max(1, m_Width >> mip);
    level.height = std::max(1, m_Height >> mip);
    level.format = m_Format;
    return true;
}

bool Texture2DArray::SetPixels(int count, const ColorRGBA* colours, int slice, int mip)
{
    TextureLevel level;
    if (!GetLevel(count, colours, slice, mip, level))
        return false;
    WriteLevelPixels(level, count, colours);
    return true;
}

bool Texture2DArray::SetPixels32(int count, const ColorRGBA32* colours, int slice, int mip)
{
    TextureLevel level;
    return GetLevel(count, colours, slice, mip, level) && WriteLevelPixels32(level, count, colours, this);
}

bool Texture2DArray::GetPixels(int bufferSize, ColorRGBA* colours, int slice, int mip) const
{
    TextureLevel level;
    return GetLevel(bufferSize, colours, slice, mip, level) && ReadLevelPixels(level, bufferSize, colours, this);
}

bool Texture2DArray::GetPixels32(int bufferSize, ColorRGBA32* colours, int slice, int mip) const
{
    TextureLevel level;
    return GetLevel(bufferSize, colours, slice, mip, level) && ReadLevelPixels32(level, bufferSize, colours, this);
}

void Texture2DArray::Apply(bool updateMipMaps)
{
    if (updateMipMaps && m_MipCount > 1 && m_Pixels.GetData() != nullptr)
    {
        // A compressed format keeps its stored smaller levels, and the upload below still takes
        // place.
        if (IsCompressedTextureFormat(m_Format))
            ErrorStringObject("Rebuilding mipmaps of compressed 2DArray textures is not supported", this);
        else
            for (int slice = 0; slice < m_Depth; ++slice)
                CreateMipMaps(m_Pixels.GetData() + size_t(slice) * m_SliceSize, m_Width, m_Height, 1, m_Format);
    }
    UploadPixels();
}

void Texture2DArray::UploadPixels()
{
    GfxDevice* device = GetGfxDevice();
    if (!GetGraphicsCaps().supports2DArrayTextures || m_Pixels.GetData() == nullptr || m_SliceSize == 0 ||
        device == nullptr)
        return;
    device->UploadTexture2DArray(m_TexID, m_Pixels.GetData(), m_SliceSize, m_Width, m_Height, m_Depth, m_Format,
                                 m_MipCount, 0, GetActiveTextureColorSpace());
    FinishUpload();
}

void Texture2DArray::FillAsyncUploadDesc(AsyncUploadCommand& command)
{
    // The chain is computed from the dimensions because m_SliceSize is 0 while the pixel buffer is
    // empty, as it is when the bytes stay in the resource file.
    const uint64_t chain =
        m_Width > 0 && m_Height > 0 ? CalculateMipChainSize(m_Width, m_Height, m_Format, std::max(m_MipCount, 1)) : 0;
    FillStreamedUpload(command, m_Format, m_Width, m_Height, chain, chain * uint64_t(std::max(m_Depth, 0)));
}

bool Texture2DArray::ExtractImage(ImageView& destination, int blitMode, bool, int) const
{
    return ExtractFirstImage(destination, blitMode, m_Width, m_Height, m_Format);
}

bool Texture2DArray::ValidateStoredData(uint64_t length, bool streamed) const
{
    bool valid = m_Width >= 0 && m_Height >= 0 && m_Depth >= 0 && m_MipCount >= 1 && m_MipCount <= 32 &&
                 IsValidTextureFormat(m_Format);
    uint64_t expected = 0;
    // A texture with a zero dimension is accepted with an expected size of 0; its level count is
    // then bound just by the limit of 32 above. Otherwise the count may not exceed the full chain,
    // so an 8x8 texture with 5 levels is refused.
    if (valid && m_Width > 0 && m_Height > 0 && m_Depth > 0)
    {
        valid = m_MipCount <= CalculateMipMapCount3D(m_Width, m_Height, 1);
        expected =
            valid ? MultiplySizes(CalculateMipChainSize64(m_Width, m_Height, m_Format, m_MipCount), uint64_t(m_Depth))
                  : 0;
    }
    return AcceptStoredLength(
        valid, expected, kMaxArrayBytes, length, streamed,
        FormatString("format %d, size %dx%dx%d, %d mips", m_Format, m_Width, m_Height, m_Depth, m_MipCount).CStr());
}

void Texture2DArray::AdoptReadBuffer(bool valid, uint32_t length, bool keepBytes)
{
    if (!AdoptStoredBytes(valid, length, keepBytes, 0))
    {
        m_Width = m_Height = m_Depth = 0;
        m_MipCount = 1;
        m_Format = kTexFormatARGB32;
    }
    // Derived from the accepted bytes: 4096 bytes in 4 slices give 1024. The test also avoids
    // dividing by a depth of 0, which the reset above leaves behind.
    m_SliceSize = m_Depth != 0 && m_Pixels.GetSize() != 0 ? m_Pixels.GetSize() / uint32_t(m_Depth) : 0;
    m_TexelSize = Vector2f(1.0f / float(std::max(m_Width, 1)), 1.0f / float(std::max(m_Height, 1)));
}

void Texture2DArray::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{187, "Texture2DArray"};
    info.facts.collector = kCollectorHoldsNoReferences;
    RegisterObjectClass<Texture2DArray>(registry, info);
}
