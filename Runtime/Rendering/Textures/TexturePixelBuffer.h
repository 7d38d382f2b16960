#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Rendering/Image/TextureFormat.h"

class Object;
class GfxDevice;
struct DeviceTextureId;

// The one flat pixel buffer of the array, volume and cube-array textures
// (label Texture, alignment 32).
class TexturePixelBuffer
{
public:
    TexturePixelBuffer() = default;
    ~TexturePixelBuffer() { Free(); }
    TexturePixelBuffer(const TexturePixelBuffer&) = delete;
    TexturePixelBuffer& operator=(const TexturePixelBuffer&) = delete;

    // A new buffer of size bytes (plus padding), every byte set to fill; null
    // when memory ran out. The current buffer is left alone.
    static uint8_t* AllocateFilled(uint64_t size, size_t padding, int fill);
    // Takes over a buffer from AllocateFilled, freeing the current one.
    void Adopt(uint8_t* data, uint32_t size);
    void Free();

    uint8_t* GetData() const { return m_Data; }
    uint32_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
};

// One level of a flat buffer, addressed as a 2D image.
struct TextureLevel
{
    uint8_t* data;
    int width;
    int height;
    TextureFormat format;
};

// Pixel access of whole levels, with the messages shared by the array kinds.
void WriteLevelPixels(const TextureLevel& level, int count, const ColorRGBA* colours);
bool WriteLevelPixels32(const TextureLevel& level, int count, const ColorRGBA32* colours, const Object* context);
bool ReadLevelPixels(const TextureLevel& level, int bufferSize, ColorRGBA* colours, const Object* context);
bool ReadLevelPixels32(const TextureLevel& level, int bufferSize, ColorRGBA32* colours, const Object* context);

// Size of one level of a volume and the offset of level mip.
uint64_t CalculateVolumeLevelSize(int width, int height, int depth, TextureFormat format, int mip);
uint64_t CalculateVolumeMipOffset(int width, int height, int depth, TextureFormat format, int mip);

#include "Runtime/Rendering/Textures/Texture.h"

// What the array, volume and cube-array kinds share: one flat pixel buffer,
// the uploaded, readable and data-discarded flags, and the life cycle of their
// device texture. Not a registered type: each kind declares Texture as its base.
class PixelBufferTexture : public Texture
{
public:
    using Super = Texture;
    PixelBufferTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    ~PixelBufferTexture() override;

    void BeforeDestroy() override;
    // Uploads unless the mode is 0 or 4 without data, or the pixels are streamed.
    void OnCreatedOrLoaded(AwakeMode mode) override;
    void OnLoadedThreaded() override;
    bool HasAvailableData() const override;
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;

    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsUploaded() const { return m_Uploaded; }
    const uint8_t* GetRawData() const { return m_Pixels.GetData(); }
    uint8_t* GetRawData() { return m_Pixels.GetData(); }
    uint32_t GetRawDataSize() const { return m_Pixels.GetSize(); }
    // The script's make-no-longer-readable flag of Apply.
    void MarkNoLongerReadable()
    {
        m_IsReadable = false;
        m_DataDiscarded = true;
    }

protected:
    // Sends the buffer to the device; the kinds decide when they can.
    virtual void UploadPixels() = 0;
    void DeleteDeviceTexture();
    // Registers the id, applies the settings and names the device texture.
    void FinishUpload();
    // The read-validation rule of the stored forms: the numbers must be valid
    // and the stored length must be the size they give (0 when the bytes are
    // streamed). Logs the description of a refused texture.
    bool AcceptStoredLength(bool numbersValid, uint64_t expected, uint64_t maximum, uint64_t length, bool streamed,
                            const char* description) const;
    // Drops the old pixels and device texture, then takes a buffer for the
    // read bytes; false when the texture is to be left empty.
    bool AdoptStoredBytes(bool valid, uint32_t length, bool keepBytes, size_t padding);
    // The streamed upload's description: format, file range, sizes, the
    // bytes of one element and of all; marks the texture uploaded.
    void FillStreamedUpload(AsyncUploadCommand& command, TextureFormat format, int width, int height,
                            uint64_t bytesPerImage, uint64_t dataSize);
    // Blits the first width × height texels of the buffer into the destination.
    bool ExtractFirstImage(ImageView& destination, int blitMode, int width, int height, TextureFormat format) const;
    // The element and mip checks of the array pixel accessors.
    bool CheckElementAndMip(const char* kind, int element, int elementCount, int mip) const;

    TexturePixelBuffer m_Pixels;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_DataDiscarded = false;
    bool m_KeepOnDevice = false;
};
