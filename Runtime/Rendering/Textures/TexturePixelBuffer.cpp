/*
 * Keeps a texture's pixels in one heap buffer and ties that buffer to a device texture.
 * AcceptStoredLength judges the length of stored pixels and AdoptStoredBytes makes a zeroed buffer
 * for them; OnCreatedOrLoaded tries the streamed upload first and falls back to the kind's
 * UploadPixels. FinishUpload and FillStreamedUpload set m_Uploaded, and DeleteDeviceTexture acts
 * only while it is set. The free functions convert whole levels to and from colour arrays and
 * compute where the levels of a volume lie.
 */
#include "Runtime/Rendering/Textures/TexturePixelBuffer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Rendering/Image/Image.h"
#include "Runtime/Rendering/Textures/AsyncUploadManager.h"

uint8_t* TexturePixelBuffer::AllocateFilled(uint64_t size, size_t padding, int fill)
{
    // The pixel readers load whole words: 16 zero bytes end every buffer.
    constexpr size_t kReadSlack = 16;
    // Summed in 64 bits, so a total that does not fit 32 bits is refused instead of being cut. A
    // size of 0 still gives a real buffer.
    if (size + padding + kReadSlack > 0xFFFFFFFFull)
        return nullptr;
    const size_t filled = size_t(size) + padding;
    uint8_t* data = static_cast<uint8_t*>(
        LabelAlloc(filled + kReadSlack, 32, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (data != nullptr)
    {
        // The fill covers the padding as well; only the tail after it is zero whatever fill is.
        std::memset(data, fill, filled);
        std::memset(data + filled, 0, kReadSlack);
    }
    return data;
}

// The old buffer is freed first, so data must not be the pointer already held. Null, which
// AllocateFilled returns on failure, leaves the buffer empty with size 0 whatever size says.
void TexturePixelBuffer::Adopt(uint8_t* data, uint32_t size)
{
    Free();
    m_Data = data;
    m_Size = data != nullptr ? size : 0;
}

void TexturePixelBuffer::Free()
{
    if (m_Data != nullptr)
        LabelFree(m_Data, kMemTexture);
    m_Data = nullptr;
    m_Size = 0;
}

void WriteLevelPixels(const TextureLevel& level, int count, const ColorRGBA* colours)
{
    SetImagePixels(level.data, level.width, level.height, level.format, 0, 0, level.width, level.height, count,
                   colours);
}

bool WriteLevelPixels32(const TextureLevel& level, int count, const ColorRGBA32* colours, const Object* context)
{
    // Multiplied in 64 bits, as 65536 x 65536 overflows int. The count must match exactly because
    // the source view below spans width x height pixels of four bytes in the caller's array.
    if (int64_t(count) != int64_t(level.width) * level.height)
    {
        ErrorStringObject("SetPixels32 called with invalid number of pixels in the array", context);
        return false;
    }
    ImageView source(level.width, level.height, level.width * 4, kTexFormatRGBA32, const_cast<ColorRGBA32*>(colours));
    ImageView destination(level.width, level.height, GetRowBytesFromWidthAndFormat(level.width, level.format),
                          level.format, level.data);
    return destination.BlitImage(source, kImageBlitConvert);
}

namespace
{
bool CheckReadBuffer(const TextureLevel& level, int bufferSize, const char* operation, const Object* context)
{
    if (int64_t(bufferSize) >= int64_t(level.width) * level.height)
        return true;
    ErrorStringObject(FormatString("%s called with insufficient pixel buffer size (%d), must be at least %dx%d",
                                   operation, bufferSize, level.width, level.height)
                          .CStr(),
                      context);
    return false;
}
} // namespace

bool ReadLevelPixels(const TextureLevel& level, int bufferSize, ColorRGBA* colours, const Object* context)
{
    if (!CheckReadBuffer(level, bufferSize, "GetPixels", context))
        return false;
    GetImagePixels(level.data, level.width, level.height, level.format, 0, 0, level.width, level.height, colours);
    return true;
}

bool ReadLevelPixels32(const TextureLevel& level, int bufferSize, ColorRGBA32* colours, const Object* context)
{
    if (!CheckReadBuffer(level, bufferSize, "GetPixels32", context))
        return false;
    GetImagePixels32(level.data, level.width, level.height, level.format, 0, 0, level.width, level.height, colours);
    return true;
}

// Each axis halves per level and stops at 1: for 8 x 4 x 2 texels of 4 bytes, mip 2 is 2 x 1 x 1,
// so 8 bytes. The mip must be from 0 to 31 for the shifts to be defined.
uint64_t CalculateVolumeLevelSize(int width, int height, int depth, TextureFormat format, int mip)
{
    const uint64_t w = uint64_t(std::max(1, width >> mip));
    const uint64_t h = uint64_t(std::max(1, height >> mip));
    const uint64_t d = uint64_t(std::max(1, depth >> mip));
    return uint64_t(GetBytesFromTextureFormat(format)) * w * h * d;
}

// Levels lie one after another from mip 0. With 8 x 4 x 2 texels of 4 bytes, mip 2 starts at 256 +
// 32 = 288. Passing the mip count gives the size of the whole chain.
uint64_t CalculateVolumeMipOffset(int width, int height, int depth, TextureFormat format, int mip)
{
    uint64_t offset = 0;
    for (int level = 0; level < mip; ++level)
        offset += CalculateVolumeLevelSize(width, height, depth, format, level);
    return offset;
}

PixelBufferTexture::~PixelBufferTexture()
{
    DeleteDeviceTexture();
}

// Releases only the device copy; m_Pixels stays. BeforeDestroy and the destructor both come here,
// and the flag turns the second call into a no-op.
void PixelBufferTexture::DeleteDeviceTexture()
{
    if (!m_Uploaded)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
}

void PixelBufferTexture::BeforeDestroy()
{
    DeleteDeviceTexture();
    Super::BeforeDestroy();
}

void PixelBufferTexture::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    if ((int(mode) == 0 || int(mode) == 4) && m_Pixels.GetData() == nullptr)
        return;
    if (!UploadFromStreamedData())
        UploadPixels();
}

void PixelBufferTexture::OnLoadedThreaded()
{
    Super::OnLoadedThreaded();
    QueueAsyncUpload(*this, 0);
}

bool PixelBufferTexture::HasAvailableData() const
{
    if (m_Pixels.GetData() != nullptr)
        return true;
    if (!IsPersistent())
        return false;
    return GetSerializedFileRegistry().IsObjectAvailable(GetInstanceID());
}

// Discarded pixels cannot be sent again from memory, so an unforced unload leaves the device copy
// alone. UploadToGfxDevice skips textures by the same two flags.
void PixelBufferTexture::UnloadFromGfxDevice(bool forceUnloadAll)
{
    if ((m_DataDiscarded || m_KeepOnDevice) && !forceUnloadAll)
        return;
    DeleteDeviceTexture();
}

void PixelBufferTexture::UploadToGfxDevice()
{
    if (m_DataDiscarded || m_KeepOnDevice)
        return;
    if (ReloadFromFileIfNoData(m_Pixels.GetData(), m_IsReadable))
        return;
    UploadPixels();
}

void PixelBufferTexture::FinishUpload()
{
    RegisterTextureID(m_TexID, this);
    ApplySettings();
    if (GfxDevice* device = GetGfxDevice())
        device->SetTextureName(m_TexID, GetName());
    m_Uploaded = true;
}

bool PixelBufferTexture::AcceptStoredLength(bool numbersValid, uint64_t expected, uint64_t maximum, uint64_t length,
                                            bool streamed, const char* description) const
{
    // With 288 bytes expected, a length of 288 passes, while 0 passes only for a streamed texture.
    // numbersValid is separate because expected means nothing when the sizes behind it are bad.
    const bool valid = numbersValid && expected <= maximum && (length == expected || (streamed && length == 0));
    if (!valid)
        ErrorStringObject(FormatString("%s '%s' has invalid data (%s, %llu bytes): no pixels kept",
                                       GetType()->className, GetName(), description,
                                       static_cast<unsigned long long>(length))
                              .CStr(),
                          this);
    return valid;
}

// The old pixels and device texture go before valid is looked at, so a refused read leaves an
// empty texture, not the previous one.
bool PixelBufferTexture::AdoptStoredBytes(bool valid, uint32_t length, bool keepBytes, size_t padding)
{
    DeleteDeviceTexture();
    m_Pixels.Free();
    if (!valid)
        return false;
    // A length of 0 normally gets no buffer and still succeeds; keepBytes asks for one even then.
    // Padding is allocated but left out of m_Size, which holds length alone.
    if (length != 0 || keepBytes)
        m_Pixels.Adopt(TexturePixelBuffer::AllocateFilled(length, padding, 0), length);
    return length == 0 || m_Pixels.GetData() != nullptr;
}

bool PixelBufferTexture::CheckElementAndMip(const char* kind, int element, int elementCount, int mip) const
{
    if (element < 0 || element >= elementCount)
    {
        ErrorStringObject(
            FormatString("Invalid %s array element (has %i elements, got index %i)", kind, elementCount, element)
                .CStr(),
            this);
        return false;
    }
    if (mip < 0 || mip >= m_MipCount)
    {
        ErrorStringObject(FormatString("Invalid %s mip level (has %i mips, got mip %i)", kind, m_MipCount, mip).CStr(),
                          this);
        return false;
    }
    return true;
}

void PixelBufferTexture::FillStreamedUpload(AsyncUploadCommand& command, TextureFormat format, int width, int height,
                                            uint64_t bytesPerImage, uint64_t dataSize)
{
    command.format = format;
    ResolveStreamedDataPath(m_StreamData.path.CStr(), command.path);
    command.fileOffset = m_StreamData.offset;
    command.width = width;
    command.height = height;
    command.imageCount = GetDataDepth();
    // Clamped, since a plain cast would turn 0x100000000 into 0.
    command.bytesPerImage = uint32_t(std::min<uint64_t>(bytesPerImage, 0xFFFFFFFFull));
    command.dataSize = dataSize;
    if (HasMipMap())
        command.flags |= kAsyncUploadHasMipMaps;
    // Raised once the command is described, not when its bytes arrive, so DeleteDeviceTexture also
    // covers a texture whose upload is still under way.
    m_Uploaded = true;
}

// The first image begins at offset 0 of the buffer, so no element or mip offset is needed. Width
// and height must describe an image that fits the buffer.
bool PixelBufferTexture::ExtractFirstImage(ImageView& destination, int blitMode, int width, int height,
                                           TextureFormat format) const
{
    if (m_Pixels.GetData() == nullptr || m_Pixels.GetSize() == 0)
        return false;
    ImageView source(width, height, GetRowBytesFromWidthAndFormat(width, format), format,
                     const_cast<uint8_t*>(m_Pixels.GetData()));
    destination.BlitImage(source, blitMode);
    return true;
}
