#pragma once

#include "Runtime/Rendering/Textures/TexturePixelBuffer.h"

class TypeRegistry;

// Depth slices of one size and format, each slice with its whole mip chain,
// one after the other in one buffer. Registered as "Texture2DArray", 187.
class Texture2DArray : public PixelBufferTexture
{
    SORVI_DECLARE_OBJECT_CLASS(Texture2DArray, Texture)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    Texture2DArray(MemoryLabel label, ObjectCreationMode mode) : PixelBufferTexture(label, mode) {}

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDataDepth() const override { return m_Depth; }
    int GetDimension() const override { return kTexDim2DArray; }
    void FillAsyncUploadDesc(AsyncUploadCommand& command) override;
    bool ExtractImage(ImageView& destination, int blitMode, bool matchMip, int imageIndex) const override;

    bool Create(int width, int height, int depth, TextureFormat format, bool mipChain);
    TextureFormat GetFormat() const { return m_Format; }
    uint32_t GetSliceSize() const { return m_SliceSize; }

    bool SetPixels(int count, const ColorRGBA* colours, int slice, int mip);
    bool SetPixels32(int count, const ColorRGBA32* colours, int slice, int mip);
    bool GetPixels(int bufferSize, ColorRGBA* colours, int slice, int mip) const;
    bool GetPixels32(int bufferSize, ColorRGBA32* colours, int slice, int mip) const;
    void Apply(bool updateMipMaps);

    static void RegisterClass(TypeRegistry& registry);

protected:
    void UploadPixels() override;

private:
    // The level, or false with the access checks' message.
    bool GetLevel(int count, const void* colours, int slice, int mip, TextureLevel& level) const;
    // The stored length must be depth slices of the size's mip chain.
    // Streamed bytes (length 0) stay in the resource file.
    bool ValidateStoredData(uint64_t length, bool streamed) const;
    // Invalid data leaves the texture empty; the bytes are then skipped.
    void AdoptReadBuffer(bool valid, uint32_t length, bool keepBytes);

    int m_Width = 0;
    int m_Height = 0;
    int m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    uint32_t m_SliceSize = 0;
};

template <class TransferFunction> void Texture2DArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    uint32_t dataSize = m_Pixels.GetSize();
    transfer.Transfer(m_Width, "m_Width", 0x10);
    transfer.Transfer(m_Height, "m_Height", 0x10);
    transfer.Transfer(m_Depth, "m_Depth", 0x10);
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_MipCount, "m_MipCount", 0x10);
    transfer.Transfer(dataSize, "m_DataSize", 0x10);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    uint32_t length = m_Pixels.GetSize();
    transfer.TransferTypelessData(length, "image data");
    if constexpr (TransferFunction::IsReading())
    {
        const bool keepBytes = !ShouldStreamImageData(transfer);
        AdoptReadBuffer(ValidateStoredData(length, !keepBytes), length, keepBytes);
        transfer.TransferTypelessDataBytes(length, m_Pixels.GetData());
    }
    else
        transfer.TransferTypelessDataBytes(length, m_Pixels.GetData());
    transfer.Transfer(m_StreamData, "m_StreamData");
}
