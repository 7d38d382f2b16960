/*
 * Holds an array of square cube maps as CPU pixels and sends them to the graphics device.
 * InitCubemapArray or the serialized read fills m_Pixels and sets the face size, on which all
 * later offsets depend. Pixel reads and writes go through CheckPixelAccess, which turns face,
 * element and mip into a pointer inside that buffer. Writes stay on the CPU until Apply uploads
 * the whole buffer. Stored data is checked by ValidateStoredData before AdoptReadBuffer takes it
 * over.
 */
#include "Runtime/Rendering/Textures/CubemapArray.h"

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

SORVI_IMPLEMENT_OBJECT_SERIALIZE(CubemapArray)

namespace
{
// One byte below 2 GB, so every accepted total also fits the 32-bit sizes kept by the buffer and
// m_BytesPerFace.
constexpr uint64_t kMaxCubeArrayBytes = 0x7FFFFFFFull;

void LogRange(const char* what, int value, int maximum, const Object* context)
{
    ErrorStringObject(
        FormatString("TextureCubeArray has out of range %s (got %i max supported %i)", what, value, maximum).CStr(),
        context);
}
} // namespace

// All checks and the allocation come before any change to the object, so a false return leaves the
// previous pixels and fields as they were.
bool CubemapArray::InitCubemapArray(int width, int height, int count, TextureFormat format, bool mipChain)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.supportsCubemapArrayTextures)
    {
        ErrorStringObject("TextureCubeArray is not supported on this platform/GPU", this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(FormatString("Invalid texture format (%i) for TextureCubeArray", format).CStr(), this);
        return false;
    }
    if (width < 1 || width > caps.maxTextureSize)
    {
        LogRange("width", width, caps.maxTextureSize, this);
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        LogRange("height", height, caps.maxTextureSize, this);
        return false;
    }
    // The product is taken in 64 bits because a large count times six would overflow int. With a
    // limit of 2048 slices, 341 cubes (2046 faces) pass and 342 do not.
    if (count < 1 || int64_t(count) * 6 > caps.maxTextureArraySlices)
    {
        LogRange("cubemap count", count, caps.maxTextureArraySlices / 6, this);
        return false;
    }
    // For width 4 with mipmaps the chain has 3 levels; in RGBA32 a face takes 64 + 16 + 4 = 84
    // bytes, and two cubes take 12 × 84 = 1008.
    const int mipCount = mipChain ? CalculateMipMapCount3D(width, width, 1) : 1;
    const uint64_t bytesPerFace = CalculateMipChainSize(width, width, format, mipCount);
    const uint64_t total = 6 * uint64_t(count) * bytesPerFace;
    // A face size of zero needs its own test, as its total of zero would pass the upper limit.
    if (total > kMaxCubeArrayBytes || bytesPerFace == 0)
    {
        ErrorStringObject("TextureCubeArray is too large; only support up to 2GB sizes", this);
        return false;
    }
    uint8_t* data = TexturePixelBuffer::AllocateFilled(total, 0, 0xFF);
    if (data == nullptr)
        return false;
    // Must come before the assignments below, since it sets m_BytesPerFace back to zero. It also
    // drops the device texture, which still has the old layout.
    ReleaseData();
    m_Pixels.Adopt(data, uint32_t(total));
    m_Width = width;
    m_CubemapCount = count;
    m_Format = format;
    m_MipCount = mipCount;
    m_BytesPerFace = uint32_t(bytesPerFace);
    m_TexelSize = Vector2f(1.0f / float(width), 1.0f / float(width));
    return true;
}

// Shared gate of the four pixel methods. On success the level points straight into m_Pixels, so it
// is valid only until the buffer is replaced or freed. An empty request or null colours fail
// without a message; the other failures are logged.
bool CubemapArray::CheckPixelAccess(int face, int element, int mip, int count, const void* colours,
                                    TextureLevel& level) const
{
    if (count == 0 || colours == nullptr)
        return false;
    if (m_Pixels.GetData() == nullptr || m_Pixels.GetSize() == 0)
    {
        ErrorStringObject("CubemapArray has no data", this);
        return false;
    }
    if (face < 0 || face > 5)
    {
        ErrorStringObject(FormatString("Invalid CubemapArray face %i", face).CStr(), this);
        return false;
    }
    if (!CheckElementAndMip("CubemapArray", element, m_CubemapCount, mip))
        return false;
    // Element 1, face 2 is face 8. With the 84-byte faces of a width 4 RGBA32 array, its mip 1
    // starts at 8 × 84 + 64 = 736, because the chain size for mip levels is the sum of the levels
    // before it.
    const size_t faceIndex = size_t(element) * 6 + size_t(face);
    level.data =
        m_Pixels.GetData() + faceIndex * m_BytesPerFace + CalculateMipChainSize(m_Width, m_Width, m_Format, mip);
    level.width = level.height = std::max(1, m_Width >> mip);
    level.format = m_Format;
    return true;
}

// True means that the target level was valid; unlike SetPixels32, the result does not depend on
// the write itself.
bool CubemapArray::SetPixels(int count, const ColorRGBA* colours, int face, int element, int mip)
{
    TextureLevel level;
    if (!CheckPixelAccess(face, element, mip, count, colours, level))
        return false;
    WriteLevelPixels(level, count, colours);
    return true;
}

bool CubemapArray::SetPixels32(int count, const ColorRGBA32* colours, int face, int element, int mip)
{
    TextureLevel level;
    return CheckPixelAccess(face, element, mip, count, colours, level) &&
           WriteLevelPixels32(level, count, colours, this);
}

bool CubemapArray::GetPixels(int bufferSize, ColorRGBA* colours, int face, int element, int mip) const
{
    TextureLevel level;
    return CheckPixelAccess(face, element, mip, bufferSize, colours, level) &&
           ReadLevelPixels(level, bufferSize, colours, this);
}

bool CubemapArray::GetPixels32(int bufferSize, ColorRGBA32* colours, int face, int element, int mip) const
{
    TextureLevel level;
    return CheckPixelAccess(face, element, mip, bufferSize, colours, level) &&
           ReadLevelPixels32(level, bufferSize, colours, this);
}

// Works on the CPU pixels only, overwriting the smaller levels from level 0 of each face. A
// texture with one level or no pixels is left alone without a message.
void CubemapArray::RebuildMipMap()
{
    if (m_MipCount == 1 || m_Pixels.GetData() == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed CubemapArray textures is not supported", this);
        return;
    }
    for (int face = 0; face < 6 * m_CubemapCount; ++face)
        CreateMipMaps(m_Pixels.GetData() + size_t(face) * m_BytesPerFace, m_Width, m_Width, 1, m_Format);
}

void CubemapArray::Apply(bool updateMipMaps)
{
    // A refused rebuild, as for compressed formats, does not stop the upload; the levels then go
    // up as they are.
    if (updateMipMaps)
        RebuildMipMap();
    UploadPixels();
}

void CubemapArray::UploadPixels()
{
    GfxDevice* device = GetGfxDevice();
    // The last test keeps the device from reading past the end of the buffer, since it is given a
    // face size and a cube count but no total length.
    if (!GetGraphicsCaps().supportsCubemapArrayTextures || device == nullptr || m_Pixels.GetData() == nullptr ||
        m_Pixels.GetSize() == 0 || m_BytesPerFace == 0 ||
        size_t(m_BytesPerFace) * 6 * size_t(m_CubemapCount) > m_Pixels.GetSize())
        return;
    // The device takes the size of one face (with its mips): it reads six
    // faces of that size for every cube.
    device->UploadTextureCubeArray(m_TexID, m_Pixels.GetData(), m_BytesPerFace, m_Width, m_CubemapCount, m_Format,
                                   m_MipCount, 0, GetActiveTextureColorSpace());
    FinishUpload();
}

// Width, cube count and format keep their values; the empty buffer is what makes later pixel
// access and uploads fail.
void CubemapArray::ReleaseData()
{
    m_Pixels.Free();
    m_BytesPerFace = 0;
    DeleteDeviceTexture();
}

void CubemapArray::FillAsyncUploadDesc(AsyncUploadCommand& command)
{
    // Worked out from the serialized fields, because m_BytesPerFace is zero when the buffer is
    // empty.
    const uint64_t chain = m_Width > 0 ? CalculateMipChainSize(m_Width, m_Width, m_Format, std::max(m_MipCount, 1)) : 0;
    FillStreamedUpload(command, m_Format, m_Width, m_Width, chain, chain * uint64_t(std::max(GetDataDepth(), 0)));
}

bool CubemapArray::ValidateStoredData(uint64_t length, bool streamed) const
{
    // These tests come first so that the size calculations below run only with a known format and
    // a positive mip count. Zero width or zero cubes is allowed and expects zero bytes.
    bool valid =
        m_Width >= 0 && m_CubemapCount >= 0 && m_MipCount >= 1 && m_MipCount <= 32 && IsValidTextureFormat(m_Format);
    uint64_t expected = 0;
    if (valid && m_Width > 0 && m_CubemapCount > 0)
    {
        // A width of 4 has at most 3 levels, so a stored count of 4 is rejected.
        valid = m_MipCount <= CalculateMipMapCount3D(m_Width, m_Width, 1);
        expected = valid ? MultiplySizes(CalculateMipChainSize64(m_Width, m_Width, m_Format, m_MipCount),
                                         6 * uint64_t(m_CubemapCount))
                         : 0;
    }
    return AcceptStoredLength(
        valid, expected, kMaxCubeArrayBytes, length, streamed,
        FormatString("format %d, size %d, %d cubes, %d mips", m_Format, m_Width, m_CubemapCount, m_MipCount).CStr());
}

void CubemapArray::AdoptReadBuffer(bool valid, uint32_t length, bool keepBytes)
{
    m_BytesPerFace = 0;
    if (!AdoptStoredBytes(valid, length, keepBytes, 0))
    {
        // Rejected data becomes an empty texture, so no stored size outlives the bytes it
        // described.
        m_Width = m_CubemapCount = 0;
        m_MipCount = 1;
        m_Format = kTexFormatARGB32;
    }
    // The test for zero cubes also prevents a division by zero. For 1008 bytes and 2 cubes the
    // result is 1008 / 12 = 84.
    m_BytesPerFace =
        m_CubemapCount != 0 && m_Pixels.GetSize() != 0 ? m_Pixels.GetSize() / uint32_t(6 * m_CubemapCount) : 0;
    m_TexelSize = Vector2f(1.0f / float(std::max(m_Width, 1)), 1.0f / float(std::max(m_Width, 1)));
}

void CubemapArray::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{188, "CubemapArray"};
    info.facts.collector = kCollectorHoldsNoReferences;
    RegisterObjectClass<CubemapArray>(registry, info);
}
