/*
 * Keeps a texture's pixels in a reference-counted CPU image and manages the device textures made
 * from it, held under a main id and a second, unscaled id. Pixels arrive through InitTexture,
 * which checks the shape before InitTextureInternal builds the storage, or from the stored form,
 * where ValidateStoredData, CreateReadImageData and SwapReadBytes run in that order. Uploads
 * follow loading, the apply calls or a refill of the device. The image can be shared, so a writer
 * calls UnshareTextureData before it takes a pixel pointer. Device textures go in BeforeDestroy,
 * CPU pixels in the destructor.
 */
#include "Runtime/Rendering/Textures/Texture2D.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"
#include "Runtime/Rendering/Image/ImageDecompression.h"
#include "Runtime/Rendering/Textures/AsyncUploadManager.h"

namespace
{
// A power of two has a single set bit, so clearing the lowest one leaves zero: 16 & 15 is 0, while
// 12 & 11 is 8. Zero and negative values are ruled out first, since 0 would pass the bit test.
bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Rounds up by doubling from 1, so 5 gives 8, 8 stays 8, and zero or a negative value gives 1. The
// cap at 1 << 30 keeps the shift from overflowing a signed int.
int NextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// Ids are allocated in the constructor and freed in BeforeDestroy through this same choice, so
// both ends prefer the real device. The result is null when there is no device at all, and callers
// must check for that.
GfxDevice* TextureIdAllocator()
{
    GfxDevice* device = GetRealGfxDevice();
    return device != nullptr ? device : GetGfxDevice();
}
} // namespace

// Rounds up to whole blocks first, then to a power of two where the device needs it. With a block
// edge of 4, a size of 10 becomes 12, and 16 if non-power-of-two sizes are unsupported for this
// mip setting.
int GetGLSize(int size, bool mipMaps, TextureFormat format)
{
    const int edge = std::max(1, GetTextureFormatBlockEdge(format));
    int result = (size + edge - 1) / edge * edge;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (IsCompressedTextureFormat(format) && caps.npot <= 1 && caps.requiresPowerOfTwoCompressedTextures)
        result = NextPowerOfTwo(result);
    if (IsNonPowerOfTwoSupported(mipMaps))
        return result;
    return NextPowerOfTwo(result);
}

Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    // Without a device the unscaled id keeps its default value. The main id is not assigned here.
    if (GfxDevice* device = TextureIdAllocator())
        m_UnscaledTexID = device->AllocateTextureID();
}

Texture2D::~Texture2D()
{
    ReleaseImageData();
}

void Texture2D::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{28, "Texture2D"};
    info.facts.collector = kCollectorHoldsNoReferences;
    RegisterObjectClass<Texture2D>(registry, info);
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

void Texture2D::ReleaseImageData()
{
    if (m_ImageData != nullptr)
        m_ImageData->Release();
    m_ImageData = nullptr;
}

// Deletes only what the upload flags say exists, then clears those flags even when no device is
// present. The ids stay allocated, so a later upload can use them again.
void Texture2D::DestroyDeviceTextures()
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr && m_TextureUploaded)
        device->DeleteTexture(m_TexID);
    if (device != nullptr && m_UnscaledTextureUploaded)
        device->DeleteTexture(m_UnscaledTexID);
    if ((m_TextureFlags & kFlagNativeTexture) != 0 && device != nullptr)
        device->UnregisterNativeTexture(m_TexID);
    m_TextureUploaded = false;
    m_UnscaledTextureUploaded = false;
}

void Texture2D::BeforeDestroy()
{
    // The device textures must go before the unscaled id is freed, because deleting them still
    // uses that id.
    DestroyDeviceTextures();
    UnregisterTextureID(m_UnscaledTexID);
    if (GfxDevice* device = TextureIdAllocator())
        device->FreeTextureID(m_UnscaledTexID);
    Super::BeforeDestroy();
}

void Texture2D::Reset()
{
    Super::Reset();
    // Only the sampling settings return to their defaults; size, format and pixels are left as
    // they are.
    m_TextureSettings = GLTextureSettings();
}

TextureFormat Texture2D::GetTextureFormat() const
{
    if (m_ImageData != nullptr)
        return m_ImageData->GetFormat();
    return m_StoredFormat == -1 ? kTexFormatARGB32 : m_StoredFormat;
}

int Texture2D::CountMipmaps() const
{
    // Computed from the data size and not from m_MipCount, so a texture with a partial chain still
    // reports the full count.
    return HasMipMap() ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

Vector2f Texture2D::GetTexelSize() const
{
    // GetTextureID hands out the unscaled texture once it is uploaded, so the texel size has to
    // follow the data size. For a width of 100 padded to 128, this gives 1/100 where m_TexelSize
    // holds 1/128.
    if (m_UnscaledTextureUploaded && m_Width > 0 && m_Height > 0)
        return Vector2f(1.0f / float(m_Width), 1.0f / float(m_Height));
    return m_TexelSize;
}

bool Texture2D::IsNonPowerOfTwoUsable() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.npot == 0)
        return false;
    // At support level 1 a compressed format can still be tied to power-of-two sizes, so the
    // format is checked before the general mip-dependent answer.
    if (caps.npot == 1 && caps.requiresPowerOfTwoCompressedTextures && IsCompressedTextureFormat(GetTextureFormat()))
        return false;
    return IsNonPowerOfTwoSupported(HasMipMap());
}

// The order matters: discarded data overrules everything, then pixels in memory or a readable
// texture count as available. Only a persistent object without either is looked up in the
// serialized files.
bool Texture2D::HasAvailableData() const
{
    if (m_DataDiscarded)
        return false;
    if (m_ImageData != nullptr || m_IsReadable)
        return true;
    if (!IsPersistent())
        return false;
    return GetSerializedFileRegistry().IsObjectAvailable(GetInstanceID());
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                            void* nativeTexture)
{
    // The unsigned casts also catch negative sizes: -1 turns into 4294967295, far above 16384.
    if (uint32_t(width) > 16384 || uint32_t(height) > 16384)
    {
        ErrorStringObject("Texture has out of range width / height", this);
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", this);
        return false;
    }
    // These formats depend on the device, so the capability table is asked. The two float formats
    // named here are accepted without that check.
    const bool needsDeviceSupport =
        (IsFloatTextureFormat(format) && format != kTexFormatARGBFloat && format != kTexFormatRGBFloat) ||
        IsHalfTextureFormat(format) || format == kTexFormat21 || format == kTexFormat22;
    if (needsDeviceSupport && !GetGraphicsCaps().supportsTextureFormat[format])
    {
        ErrorStringObject(FormatString("TextureFormat %d is not supported on this platform", format).CStr(), this);
        return false;
    }
    const bool mipChain = (flags & kFlagMipChain) != 0;
    // The full chain is counted on the upload size, which can have more levels than the data size
    // once it is rounded up.
    if (mipCount == -1)
        mipCount =
            mipChain ? CalculateMipMapCount3D(GetGLSize(width, true, format), GetGLSize(height, true, format), 1) : 1;

    // The size of crunched data does not follow from its dimensions, so it stays 0 here and
    // LoadRawTextureData supplies the real length later.
    uint64_t imageSize = 0;
    if (!IsCrunchedTextureFormat(format))
        imageSize = mipChain ? CalculateMipChainSize(width, height, format, std::max(mipCount, 1))
                             : CalculateImageSize(width, height, format);
    // Sizes beyond the image limit come back as 0.
    const bool refusedSize = imageSize == 0 && width > 0 && height > 0 && !IsCrunchedTextureFormat(format);
    // All images plus the bytes of one format unit must fit in 32 bits, and the sum is done in 64
    // so it cannot wrap. At 1073741824 bytes per image, three images pass and a fourth goes over
    // the limit. A negative image count adds nothing.
    const uint64_t total = imageSize * uint64_t(std::max(imageCount, 0)) + uint64_t(GetBytesFromTextureFormat(format));
    if (refusedSize || total > 0xFFFFFFFFull)
        return false;

    if (nativeTexture != nullptr)
    {
        if (GfxDevice* device = GetGfxDevice())
            device->RegisterNativeTexture(m_TexID, nativeTexture, kTexDim2D);
        flags |= kFlagNativeTexture;
    }
    InitTextureInternal(width, height, format, uint32_t(imageSize), imageCount, mipCount, flags);
    return true;
}

// The result tells whether both sides are powers of two, not whether the setup worked, so
// InitTexture does not pass it on.
bool Texture2D::InitTextureInternal(int width, int height, TextureFormat format, uint32_t imageSize, int imageCount,
                                    int mipCount, int flags)
{
    ReleaseImageData();
    // This has to run before m_TextureFlags is overwritten, because the old flags decide whether a
    // native texture is unregistered.
    if ((flags & kFlagKeepDeviceTextures) == 0)
        DestroyDeviceTextures();
    m_Dimension = kTexDim2D;
    m_TextureFlags = flags;
    m_Width = width;
    m_Height = height;
    m_StoredFormat = format;
    m_GLWidth = GetGLSize(width, (flags & kFlagMipChain) != 0, format);
    m_GLHeight = GetGLSize(height, (flags & kFlagMipChain) != 0, format);
    const int fullChain = CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1);
    // A count outside the chain falls back to 1 instead of being clamped: an 8x8 upload size has 4
    // levels, so asking for 5 gives 1.
    m_MipCount = (mipCount >= 1 && mipCount <= fullChain) ? mipCount : 1;
    // A native texture has no CPU pixels, so m_ImageData stays null and the methods that need
    // pixels refuse.
    if ((flags & kFlagNativeTexture) == 0)
        m_ImageData = TextureImageData::Create(GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture,
                                               width, height, format, imageSize, imageCount, m_MipCount,
                                               (flags & kFlagNoFill) == 0, true);
    m_TexelSize = Vector2f(1.0f / float(std::max(m_GLWidth, 1)), 1.0f / float(std::max(m_GLHeight, 1)));
    m_IsPowerOfTwo = IsPowerOfTwo(width) && IsPowerOfTwo(height);
    return m_IsPowerOfTwo;
}

// Each stage runs only if the one before passed, so the size helpers never see an invalid format
// or an out-of-range size. On failure it reports the error and changes nothing; the transfer then
// sets up an empty texture.
bool Texture2D::ValidateStoredData(int width, int height, TextureFormat format, int mipCount, int imageCount,
                                   uint32_t imageSize, uint64_t dataLength, bool bytesStreamed)
{
    bool valid = IsValidTextureFormat(format) && uint32_t(width) <= 16384 && uint32_t(height) <= 16384 &&
                 imageCount >= 0 && imageCount <= 0x10000 && mipCount >= 1;
    if (valid)
    {
        // Either chain length is accepted, since InitTexture counts levels on the upload size. A
        // 5x5 texture has 3 levels by itself but 4 when padded to 8x8.
        const int fullChain = CalculateMipMapCount3D(std::max(width, 1), std::max(height, 1), 1);
        const int fullUploadChain = CalculateMipMapCount3D(GetGLSize(std::max(width, 1), true, format),
                                                           GetGLSize(std::max(height, 1), true, format), 1);
        valid = mipCount <= std::max(fullChain, fullUploadChain);
    }
    if (valid)
    {
        // Crunched data is a file of its own size; every other format holds its
        // mip chains. Bytes kept in memory must all be in the file; streamed
        // bytes stay in the resource file and only their sizes are checked.
        const uint64_t chain = IsCrunchedTextureFormat(format) ? imageSize
                               : (width == 0 || height == 0)   ? 0
                                                             : CalculateMipChainSize64(width, height, format, mipCount);
        // A 4x4 image at 4 bytes per pixel with 3 levels takes 64 + 16 + 4 = 84 bytes, so two
        // images need a dataLength of exactly 168. The earlier limit on imageCount keeps this
        // product within 64 bits.
        const uint64_t total = chain * uint64_t(imageCount);
        valid = chain == imageSize && chain <= kMaxImageBytes && total <= kMaxImageBytes &&
                (bytesStreamed ? dataLength == 0 : total == dataLength);
    }
    if (!valid)
        ErrorStringObject(FormatString("Texture '%s' has invalid data (format %d, size %dx%d, %d mips, %d images, "
                                       "%llu bytes): no pixels kept",
                                       GetName(), format, width, height, mipCount, imageCount,
                                       static_cast<unsigned long long>(dataLength))
                              .CStr(),
                          this);
    return valid;
}

// Replaces size, pixels and device textures with what was read, but does not fill in the bytes;
// the transfer reads those into the new buffer afterwards. All-zero arguments leave the texture
// without image data.
void Texture2D::CreateReadImageData(int width, int height, TextureFormat format, int mipCount, int imageCount,
                                    uint32_t imageSize, uint32_t length, bool keepBytes)
{
    m_Width = width;
    m_Height = height;
    m_StoredFormat = format;
    m_MipCount = mipCount;
    m_GLWidth = GetGLSize(width, mipCount > 1, format);
    m_GLHeight = GetGLSize(height, mipCount > 1, format);
    ReleaseImageData();
    DestroyDeviceTextures();
    // When the bytes stay in a resource file, the image data is created without a buffer and only
    // describes the shape.
    const bool allocate = length != 0 || keepBytes;
    if (width > 0 || height > 0 || length != 0)
        m_ImageData = TextureImageData::Create(GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture,
                                               width, height, format, imageSize, imageCount, mipCount, false,
                                               allocate && (length != 0 || keepBytes));
    if (m_ImageData != nullptr && length != 0 && m_ImageData->GetBufferSize() < length)
        ReleaseImageData(); // out of memory: keep nothing rather than a short buffer
    m_TexelSize = Vector2f(1.0f / float(std::max(m_GLWidth, 1)), 1.0f / float(std::max(m_GLHeight, 1)));
    m_IsPowerOfTwo = IsPowerOfTwo(width) && IsPowerOfTwo(height);
}

void Texture2D::SwapReadBytes()
{
    // Every uncompressed format is swapped per element: 16-bit words for the
    // 16-bit packed and half formats, 32-bit words for the float formats.
    const TextureFormat format = m_ImageData->GetFormat();
    uint8_t* bytes = m_ImageData->GetData();
    const size_t size = size_t(m_ImageData->GetImageSize()) * size_t(m_ImageData->GetImageCount());
    // An element size of 0 means no swap, so a format not matched below keeps its bytes as read.
    int element = 0;
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444 ||
        IsHalfTextureFormat(format))
        element = 2;
    else if (IsFloatTextureFormat(format) || format == kTexFormat22)
        element = 4;
    if (element == 0 || bytes == nullptr)
        return;
    // Reverses each element in place: a half stored as 3C 00 becomes 00 3C. Trailing bytes that do
    // not fill an element are left alone.
    for (size_t i = 0; i + size_t(element) <= size; i += size_t(element))
        std::reverse(bytes + i, bytes + i + element);
}

// m_ImageData may point to a different object afterwards, so pixel pointers must be fetched after
// this call. The old reference is dropped only once the copy exists, which keeps the current
// pixels if copying fails.
void Texture2D::UnshareTextureData()
{
    if (m_ImageData == nullptr || m_ImageData->GetRefCount() == 1)
        return;
    TextureImageData* copy = m_ImageData->CreateCopy();
    if (copy == nullptr)
        return;
    m_ImageData->Release();
    m_ImageData = copy;
}

bool Texture2D::GetWriteImageReference(ImageView& out, int imageIndex, int mip)
{
    if (m_ImageData == nullptr || IsCompressedTextureFormat(m_ImageData->GetFormat()))
        return false;
    UnshareTextureData();
    return m_ImageData->GetImageReference(out, imageIndex, mip);
}

const uint8_t* Texture2D::GetImageAddress(int imageIndex) const
{
    if (m_ImageData == nullptr || m_ImageData->GetData() == nullptr)
        return nullptr;
    return m_ImageData->GetData() + size_t(imageIndex) * m_ImageData->GetImageSize();
}

bool Texture2D::LoadRawTextureData(const uint8_t* data, size_t length)
{
    if (IsCrunchedTextureFormat(GetTextureFormat()))
    {
        if (length > 0x7FFFFFFF)
            return false;
        const int mipCount = m_MipCount;
        // Crunched data varies in length, so the storage is rebuilt as one image of exactly this
        // many bytes, with the old mip count and flags.
        InitTextureInternal(m_Width, m_Height, GetTextureFormat(), uint32_t(length), 1, mipCount, m_TextureFlags);
    }
    if (m_ImageData == nullptr || m_ImageData->GetData() == nullptr || data == nullptr)
        return false;
    const size_t imageSize = size_t(m_ImageData->GetImageSize()) * size_t(m_ImageData->GetImageCount());
    // Shorter input is refused before any byte is copied; longer input is accepted and its tail
    // ignored.
    if (length < imageSize)
        return false;
    UnshareTextureData();
    memcpy(m_ImageData->GetData(), data, imageSize);
    return true;
}

bool Texture2D::ExtractImage(ImageView& destination, int blitMode, bool matchMip, int imageIndex) const
{
    if (m_ImageData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", this);
        return false;
    }
    // With matching, the level of the destination's size is read when there is one.
    int mip = 0;
    // A 64x32 destination picks level 2 of a 256x128 texture. If no level has the destination's
    // size, level 0 is used.
    if (matchMip)
    {
        for (int level = 0; level < m_ImageData->GetMipCount(); ++level)
            if (std::max(1, m_Width >> level) == destination.GetWidth() &&
                std::max(1, m_Height >> level) == destination.GetHeight())
                mip = level;
    }
    const TextureFormat format = m_ImageData->GetFormat();
    if (IsCompressedTextureFormat(format))
        return ExtractCompressedImage(destination, blitMode, imageIndex, mip);
    ImageView source;
    if (!m_ImageData->GetImageReference(source, imageIndex, mip))
        return false;
    return destination.BlitImage(source, blitMode);
}

bool Texture2D::ExtractCompressedImage(ImageView& destination, int blitMode, int imageIndex, int mip) const
{
    // Decoded whole blocks into a temporary of the rounded-up size; BC6H keeps
    // its range in half floats when the device can sample them.
    const TextureFormat format = m_ImageData->GetFormat();
    if (imageIndex < 0 || imageIndex >= m_ImageData->GetImageCount() || mip < 0 || mip >= m_ImageData->GetMipCount())
        return false;
    const int width = std::max(1, m_Width >> mip), height = std::max(1, m_Height >> mip);
    const TextureFormat decoded =
        format == kTexFormatBC6H && GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBAHalf] ? kTexFormatRGBAHalf
                                                                                                : kTexFormatRGBA32;
    // Sizes round up to a multiple of 4, so a 10x6 level decodes into 12x8 and the SubView below
    // cuts it back to 10x6.
    const int paddedWidth = (width + 3) / 4 * 4, paddedHeight = (height + 3) / 4 * 4;
    Image buffer(paddedWidth, paddedHeight, decoded);
    const uint8_t* level = m_ImageData->GetLevelData(imageIndex, mip);
    if (buffer.GetData() == nullptr || level == nullptr ||
        !DecompressNativeTextureFormat(format, decoded, width, height, level, paddedWidth, paddedHeight,
                                       buffer.GetData()))
        return false;
    // A negative mode stands for a plain converting copy, after which the destination's edges are
    // padded from the level's real size.
    if (blitMode < 0)
    {
        const bool copied = destination.BlitImage(buffer.SubView(0, 0, width, height), kImageBlitConvert);
        PadImageEdges(destination, width, height);
        return copied;
    }
    return destination.BlitImage(buffer.SubView(0, 0, width, height), blitMode);
}

void Texture2D::RebuildMipMap()
{
    if ((m_TextureFlags & kFlagMipChain) == 0 && !HasMipMap())
        return;
    if (m_ImageData == nullptr)
        return;
    if (IsCompressedTextureFormat(m_ImageData->GetFormat()))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", this);
        return;
    }
    // The level pointers below must come from the private copy, or the new mips would be written
    // into shared pixels.
    UnshareTextureData();
    for (int image = 0; image < m_ImageData->GetImageCount(); ++image)
        CreateMipMaps(m_ImageData->GetLevelData(image, 0), m_Width, m_Height, 1, m_ImageData->GetFormat());
}

// The upload follows even when the rebuild does nothing, for example for a compressed texture.
void Texture2D::ApplyWithMipMaps()
{
    RebuildMipMap();
    UploadTexture();
}

void Texture2D::ApplyWithoutMipMaps()
{
    UploadTexture();
}

void Texture2D::ApplySettings()
{
    // The settings are adjusted to the format before they are applied, and the adjusted values
    // stay stored. Both ids then get the same sampling, as GetTextureID may return either one.
    m_TextureSettings.AdjustForTextureFormat(GetTextureFormat());
    const int colorSpace = GetActiveTextureColorSpace();
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), colorSpace, GetDeviceSamplingKind(), !m_IsPowerOfTwo);
    if (m_UnscaledTextureUploaded)
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), HasMipMap(), colorSpace, GetDeviceSamplingKind(),
                                !m_IsPowerOfTwo);
}

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    // Discarded data cannot be uploaded again, as UploadToGfxDevice skips it, so the device copy
    // is kept unless unloading is forced.
    if (m_DataDiscarded && !forceUnloadAll)
        return;
    DestroyDeviceTextures();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_DataDiscarded)
        return;
    // A true result means the reload has taken over, so no upload is made from here.
    if (ReloadFromFileIfNoData(m_ImageData, m_IsReadable))
        return;
    UploadTexture();
}

void Texture2D::OnCreatedOrLoaded(AwakeMode mode)
{
    Super::OnCreatedOrLoaded(mode);
    // The tests run left to right: with bit 0x20 set the streamed upload is not even tried, and
    // CPU pixels are used only when streaming did not handle the texture.
    if ((mode & 0x20) != 0 || UploadFromStreamedData() || m_ImageData == nullptr)
        return;
    UploadTexture();
}

void Texture2D::OnLoadedThreaded()
{
    Super::OnLoadedThreaded();
    QueueAsyncUpload(*this, 1);
}

bool Texture2DNeedsMipUpdate(const Texture2D& texture)
{
    return texture.IsUnscaledTextureUploaded() || texture.HasMipMap();
}
