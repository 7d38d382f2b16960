/*
 * Declares the cube map array and defines how it is serialized. The dimensions, format and mip
 * count are serialized ahead of the image bytes, because on reading they decide which byte length
 * is acceptable. The face size is not stored but derived again after each read.
 */
#pragma once

#include "Runtime/Rendering/Textures/TexturePixelBuffer.h"

class TypeRegistry;

// An array of cube maps in one buffer: face (cube × 6 + face) after face, each
// with its whole mip chain. Registered as "CubemapArray", 188.
class CubemapArray : public PixelBufferTexture
{
    SORVI_DECLARE_OBJECT_CLASS(CubemapArray, Texture)
    SORVI_DECLARE_OBJECT_SERIALIZE()

    CubemapArray(MemoryLabel label, ObjectCreationMode mode) : PixelBufferTexture(label, mode) {}

    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Width; }
    // Counts faces, not cubes: two cubes give a depth of 12.
    int GetDataDepth() const override { return 6 * m_CubemapCount; }
    int GetDimension() const override { return kTexDimCubeArray; }
    void FillAsyncUploadDesc(AsyncUploadCommand& command) override;
    bool ExtractImage(ImageView&, int, bool, int) const override { return false; }

    bool InitCubemapArray(int width, int height, int count, TextureFormat format, bool mipChain);
    TextureFormat GetFormat() const { return m_Format; }
    int GetCubemapCount() const { return m_CubemapCount; }
    uint32_t GetBytesPerFace() const { return m_BytesPerFace; }

    bool SetPixels(int count, const ColorRGBA* colours, int face, int element, int mip);
    bool SetPixels32(int count, const ColorRGBA32* colours, int face, int element, int mip);
    bool GetPixels(int bufferSize, ColorRGBA* colours, int face, int element, int mip) const;
    bool GetPixels32(int bufferSize, ColorRGBA32* colours, int face, int element, int mip) const;
    // Changes only the CPU levels; Apply is needed for the device to see them.
    void RebuildMipMap();
    void Apply(bool updateMipMaps);
    void ReleaseData();

    static void RegisterClass(TypeRegistry& registry);

protected:
    void UploadPixels() override;

private:
    bool CheckPixelAccess(int face, int element, int mip, int count, const void* colours, TextureLevel& level) const;
    // The stored length must be 6 × count faces of the face size's mip chain.
    // Streamed bytes (length 0) stay in the resource file.
    bool ValidateStoredData(uint64_t length, bool streamed) const;
    // Expects the verdict of ValidateStoredData and sets the derived fields, also when the data
    // was refused.
    void AdoptReadBuffer(bool valid, uint32_t length, bool keepBytes);

    // Edge length of a face, used for both width and height.
    int m_Width = 0;
    int m_CubemapCount = 0;
    TextureFormat m_Format = kTexFormatARGB32;
    // Size of one face with all its mips, the stride between faces in m_Pixels. Zero means that
    // there are no faces to address or upload.
    uint32_t m_BytesPerFace = 0;
};

template <class TransferFunction> void CubemapArray::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    uint32_t dataSize = m_Pixels.GetSize();
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_CubemapCount, "m_CubemapCount");
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_MipCount, "m_MipCount");
    transfer.Transfer(dataSize, "m_DataSize");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    uint32_t length = m_Pixels.GetSize();
    transfer.TransferTypelessData(length, "image data");
    // Has to sit between the length and the bytes: the length is needed for the check, and the
    // buffer must be in place before m_Pixels.GetData() is handed over as the destination below.
    if constexpr (TransferFunction::IsReading())
    {
        // When the image data is to be streamed, the read keeps no bytes and the check is told so,
        // since the length alone then says nothing about the pixels.
        const bool keepBytes = !ShouldStreamImageData(transfer);
        AdoptReadBuffer(ValidateStoredData(length, !keepBytes), length, keepBytes);
    }
    transfer.TransferTypelessDataBytes(length, m_Pixels.GetData());
    transfer.Transfer(m_StreamData, "m_StreamData");
}
