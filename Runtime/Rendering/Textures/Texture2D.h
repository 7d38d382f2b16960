#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Runtime/Rendering/Textures/TextureImageData.h"

class GfxDevice;

// One upload of a texture id: the data of a whole mip chain and its shape.
struct TextureUploadRequest
{
    DeviceTextureId texture;
    const uint8_t* data = nullptr;
    uint32_t imageSize = 0;
    int width = 0;
    int height = 0;
    int mipCount = 1;
    TextureFormat format = kTexFormatARGB32;
    uint32_t uploadFlags = 0; // bit 0 unless crunched data was decompressed; bit 1 readable
    int usageMode = 0;
    int colorSpace = 0;
    int masterTextureLimit = 0;
    GfxDevice* device = nullptr;
};

// Uploads one mip chain, skipping top levels for the master texture limit and
// the device's size limit; crunched data is unpacked first. False when nothing
// was uploaded.
bool PerformTextureUpload(const TextureUploadRequest& request);
// Moves offset, width and height past the skipped top levels; false when the
// texture stays larger than the device allows.
bool ComputeSkippedMips(int limit, TextureFormat format, int mipCount, uint32_t& offset, int& width, int& height,
                        int& skipped);
// The upload size of one axis.
int GetGLSize(int size, bool mipMaps, TextureFormat format);

// A 2D texture with its CPU-side image data (registered as "Texture2D", 28).
class Texture2D : public Texture
{
    SORVI_DECLARE_OBJECT_CLASS(Texture2D, Texture)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    static void RegisterClass(TypeRegistry& registry);

    // Texture flags.
    enum
    {
        kFlagMipChain = 1 << 0,
        kFlagNoFill = 1 << 2,
        kFlagKeepDeviceTextures = 1 << 3,
        kFlagNativeTexture = 1 << 4,
    };

    Texture2D(MemoryLabel label, ObjectCreationMode mode);
    ~Texture2D() override;

    void BeforeDestroy() override;
    // Uploads the image data unless bit 0x20 of the mode is set or the pixels are streamed.
    void OnCreatedOrLoaded(AwakeMode mode) override;
    // Queues the streamed upload when the pixel bytes stay in a resource file.
    void OnLoadedThreaded() override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override { return sizeof(Texture2D); }

    void ApplySettings() override;
    DeviceTextureId GetTextureID() const override { return m_UnscaledTextureUploaded ? m_UnscaledTexID : m_TexID; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    Vector2f GetTexelSize() const override;
    bool IsNonPowerOfTwoUsable() const override;
    bool HasAvailableData() const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDimension() const override { return m_Dimension; }
    void FillAsyncUploadDesc(AsyncUploadCommand& command) override;
    bool UploadFromStreamedData() override;
    bool IsReadable() const override { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageView& destination, int blitMode, bool matchMip, int imageIndex) const override;

    virtual void UploadTexture();
    TextureFormat GetStoredFormat() const { return m_StoredFormat; }
    // Sizes above 16384, invalid or unsupported formats and image sizes that
    // overflow are refused. mipCount -1 takes the full chain with
    // kFlagMipChain, else 1. A native texture handle registers that texture
    // under the main id instead of CPU pixels.
    bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount, int mipCount,
                     void* nativeTexture = nullptr);
    void ApplyWithMipMaps();
    void ApplyWithoutMipMaps();
    // Regenerates levels 1 and up of every image from level 0.
    void RebuildMipMap();

    // The image data's format when there is one, else the stored one (unset reads as 5).
    TextureFormat GetTextureFormat() const;
    int CountMipmaps() const;
    int GetImageCount() const { return m_ImageData != nullptr ? m_ImageData->GetImageCount() : 0; }
    TextureImageData* GetImageData() const { return m_ImageData; }
    DeviceTextureId GetMainTextureID() const { return m_TexID; }
    DeviceTextureId GetUnscaledTextureID() const { return m_UnscaledTexID; }
    // Whether the padded second device texture exists.
    bool IsUnscaledTextureUploaded() const { return m_UnscaledTextureUploaded; }
    bool IsUploaded() const { return m_TextureUploaded; }
    void SetDataDiscarded(bool discarded) { m_DataDiscarded = discarded; }

    // Makes the image data private before it is written.
    void UnshareTextureData();
    // A writable view of one level; false without image data or for compressed formats.
    bool GetWriteImageReference(ImageView& out, int imageIndex, int mip);
    // The first byte of image n of the image data, for reading; null without
    // image data. The index is not checked against the image count.
    const uint8_t* GetImageAddress(int imageIndex) const;
    // Crunched formats are re-initialised to the given length first.
    bool LoadRawTextureData(const uint8_t* data, size_t length);
    // The main and the second image to upload, each holding one reference.
    void PrepareUploadImages(TextureImageData*& main, TextureImageData*& second);

    // Pixel access and editing.
    bool CheckPixelAccess() const;
    void SetPixel(int image, int x, int y, const ColorRGBA& colour);
    ColorRGBA GetPixel(int image, int x, int y) const;
    ColorRGBA GetPixelBilinear(int image, float u, float v) const;
    void SetPixels(int x, int y, int blockWidth, int blockHeight, int colourCount, const ColorRGBA* colours, int mip,
                   int image);
    bool GetPixels(int x, int y, int blockWidth, int blockHeight, int mip, ColorRGBA* colours, int image) const;
    bool GetPixels32Block(int x, int y, int blockWidth, int blockHeight, int mip, ColorRGBA32* colours,
                          int image) const;
    bool GetPixels32(int mip, ColorRGBA32* buffer, int bufferSize) const;
    void SetAllPixels32(int mip, const ColorRGBA32* colours, int count);
    void SetBlockOfPixels32(int x, int y, int blockWidth, int blockHeight, int mip, const ColorRGBA32* colours);
    void ReadPixels(int image, int sourceX, int sourceY, int width, int height, int destinationX, int destinationY,
                    bool flip, bool recalculateMipMaps);
    bool Resize(int width, int height, TextureFormat format, bool hasMipMap);
    bool Resize(int width, int height);
    void Apply(bool updateMipMaps, bool makeNoLongerReadable);
    void Compress(bool highQuality);
    bool EncodeToPNG(DynamicArray<uint8_t>& output);
    bool EncodeToJPG(DynamicArray<uint8_t>& output, int quality);
    bool EncodeToEXR(DynamicArray<uint8_t>& output, int flags);

protected:
    // For the kinds that upload their image data their own way.
    void MarkUploaded() { m_TextureUploaded = true; }
    void ReleaseImageData();

private:
    void DestroyDeviceTextures();
    bool InitTextureInternal(int width, int height, TextureFormat format, uint32_t imageSize, int imageCount,
                             int mipCount, int flags);
    // Block-compressed levels are decoded on the CPU before the blit.
    bool ExtractCompressedImage(ImageView& destination, int blitMode, int imageIndex, int mip) const;
    // The stored-form helpers of the transfer.
    bool ValidateStoredData(int width, int height, TextureFormat format, int mipCount, int imageCount,
                            uint32_t imageSize, uint64_t dataLength, bool bytesStreamed);
    void CreateReadImageData(int width, int height, TextureFormat format, int mipCount, int imageCount,
                             uint32_t imageSize, uint32_t length, bool keepBytes);
    void SwapReadBytes();
    bool CheckImageIndex(int image, const char* operation) const;
    // The no-data or not-readable report of the pixel accessors, once per texture.
    bool ReportMissingPixels() const;
    // The checks of the block readers: 1 read, 0 an empty block (success), -1 refused.
    int CheckBlockRead(int blockWidth, int blockHeight, int mip, int image) const;
    bool EncodeCommon(DynamicArray<uint8_t>& output, int kind, int parameter);

    int m_Dimension = 0;
    int m_Width = 0;
    int m_Height = 0;
    TextureFormat m_StoredFormat = -1;
    int m_GLWidth = 0;
    int m_GLHeight = 0;
    int m_TextureFlags = 0;
    bool m_IsPowerOfTwo = true;
    bool m_TextureUploaded = false;
    bool m_UnscaledTextureUploaded = false;
    bool m_IsReadable = true;
    bool m_DataDiscarded = false;
    DeviceTextureId m_UnscaledTexID;
    TextureImageData* m_ImageData = nullptr;
};

template <class TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    constexpr bool kReading = TransferFunction::IsReading();
    if constexpr (kReading)
        UnshareTextureData();
    const TextureImageData* data = m_ImageData;
    int width = data != nullptr ? data->GetWidth() : 0;
    int height = data != nullptr ? data->GetHeight() : 0;
    int imageSize = data != nullptr ? int(data->GetImageSize()) : 0;
    int format = data != nullptr ? data->GetFormat() : GetTextureFormat();
    int mipCount = data != nullptr ? data->GetMipCount() : 1;
    int imageCount = data != nullptr ? data->GetImageCount() : 0;
    transfer.Transfer(width, "m_Width", 0x10);
    transfer.Transfer(height, "m_Height", 0x10);
    transfer.Transfer(imageSize, "m_CompleteImageSize", 0x10);
    transfer.Transfer(format, "m_TextureFormat", 0x1);
    bool oldMipFlag = false;
    bool readOldMipFlag = false;
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
    {
        if (transfer.IsVersion(1))
        {
            transfer.Transfer(oldMipFlag, "m_MipMap");
            readOldMipFlag = true;
        }
        else
            transfer.Transfer(mipCount, "m_MipCount", 0x10);
    }
    else
        transfer.Transfer(mipCount, "m_MipCount", 0x10);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", 0x10);
    transfer.Transfer(m_Dimension, "m_TextureDimension", 0x1);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_UsageMode, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");

    uint32_t length = data != nullptr && data->GetData() != nullptr ? data->GetImageSize() * uint32_t(imageCount) : 0;
    transfer.TransferTypelessData(length, "image data");
    if constexpr (kReading)
    {
        if (readOldMipFlag)
            mipCount = oldMipFlag
                           ? CalculateMipMapCount3D(GetGLSize(width, true, format), GetGLSize(height, true, format), 1)
                           : 1;
        const bool keepBytes = !ShouldStreamImageData(transfer);
        if (ValidateStoredData(width, height, format, mipCount, imageCount, uint32_t(imageSize), length,
                               !keepBytes && length == 0))
            CreateReadImageData(width, height, format, mipCount, imageCount, uint32_t(imageSize), length, keepBytes);
        else
            CreateReadImageData(0, 0, kTexFormatARGB32, 1, 0, 0, 0, false);
        uint8_t* destination = m_ImageData != nullptr && length != 0 ? m_ImageData->GetData() : nullptr;
        transfer.TransferTypelessDataBytes(length, destination);
        if (destination != nullptr && transfer.HasOption(kTransferOptionSwapEndian))
            SwapReadBytes();
    }
    else
    {
        transfer.TransferTypelessDataBytes(length, data != nullptr ? data->GetData() : nullptr);
    }
    transfer.Transfer(m_StreamData, "m_StreamData");
}

// Whether a pixel read-back must rebuild the mip chain: the padded second
// texture exists, or the texture has mipmaps.
bool Texture2DNeedsMipUpdate(const Texture2D& texture);
