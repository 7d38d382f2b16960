#pragma once

#include "Runtime/Rendering/Textures/TexturePixelBuffer.h"

class TypeRegistry;

// A volume of width × height × depth texels; its mip levels lie one after the
// other in one buffer. Registered as "Texture3D", 117.
class Texture3D : public PixelBufferTexture
{
    SORVI_DECLARE_OBJECT_CLASS(Texture3D, Texture)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    Texture3D(MemoryLabel label, ObjectCreationMode mode) : PixelBufferTexture(label, mode) {}

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDataDepth() const override { return m_Depth; }
    int GetDimension() const override { return kTexDim3D; }
    void FillAsyncUploadDesc(AsyncUploadCommand& command) override;
    bool ExtractImage(ImageView& destination, int blitMode, bool matchMip, int imageIndex) const override;

    bool Create(int width, int height, int depth, TextureFormat format, bool mipChain);
    TextureFormat GetFormat() const { return m_Format; }

    bool SetPixels(int count, const ColorRGBA* colours, int mip);
    bool SetPixels32(int count, const ColorRGBA32* colours, int mip);
    // The caller's buffer holds width × height × depth colours of the level.
    bool GetPixels(ColorRGBA* colours, int mip) const;
    bool GetPixels32(ColorRGBA32* colours, int mip) const;
    void Apply(bool updateMipMaps);
    // The top level's bytes as they are stored (formats the colour writers
    // do not take, such as four-float texels); size must match the level.
    bool SetLevelBytes(const void* bytes, size_t size);
    const uint8_t* GetLevelBytes() const { return m_Pixels.GetData(); }

    static void RegisterClass(TypeRegistry& registry);

protected:
    void UploadPixels() override;

private:
    bool GetLevel(const void* colours, int mip, TextureLevel& level) const;
    uint64_t GetChainSize() const;
    // Streamed bytes (length 0) stay in the resource file.
    bool ValidateStoredData(uint64_t length, bool streamed) const;
    // Invalid data leaves the texture empty; the bytes are then skipped.
    void AdoptReadBuffer(bool valid, uint32_t length, bool keepBytes);

    int m_Width = 0;
    int m_Height = 0;
    int m_Depth = 0;
    TextureFormat m_Format = kTexFormatARGB32;
};

template <class TransferFunction> void Texture3D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    uint32_t dataSize = m_Pixels.GetSize();
    transfer.Transfer(m_Width, "m_Width", 0x10);
    transfer.Transfer(m_Height, "m_Height", 0x10);
    transfer.Transfer(m_Depth, "m_Depth", 0x10);
    transfer.Transfer(m_Format, "m_Format");
    if constexpr (IsTypeTreeReadTransfer<TransferFunction>())
    {
        if (transfer.IsVersion(1))
        {
            bool mipMap = false;
            transfer.Transfer(mipMap, "m_MipMap");
            m_MipCount = mipMap ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth) : 1;
        }
        else
            transfer.Transfer(m_MipCount, "m_MipCount", 0x10);
    }
    else
        transfer.Transfer(m_MipCount, "m_MipCount", 0x10);
    transfer.Align();
    transfer.Transfer(dataSize, "m_DataSize", 0x10);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    uint32_t length = m_Pixels.GetSize();
    transfer.TransferTypelessData(length, "image data");
    if constexpr (TransferFunction::IsReading())
    {
        const bool keepBytes = !ShouldStreamImageData(transfer);
        AdoptReadBuffer(ValidateStoredData(length, !keepBytes), length, keepBytes);
    }
    transfer.TransferTypelessDataBytes(length, m_Pixels.GetData());
    transfer.Transfer(m_StreamData, "m_StreamData");
}
