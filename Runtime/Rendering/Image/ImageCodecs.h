#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Rendering/Image/Image.h"

// A pull source over bytes in memory.
struct MemoryReadSource
{
    const uint8_t* data = nullptr;
    size_t remaining = 0;

    // Copies up to count bytes; returns how many were delivered.
    static size_t Read(void* context, void* destination, size_t count);
};

using ImageReadFunction = size_t (*)(void* context, void* destination, size_t count);

// A decoder over a pull source. Any failure sets the failed flag (and zeroes
// the size); after that Decode does nothing.
class ImageReader
{
public:
    virtual ~ImageReader() = default;
    // Stores the source and reads the header.
    virtual void SetSource(void* context, ImageReadFunction read);
    virtual void ReadHeader() = 0;
    // Writes height rows of rowBytes into the destination in the format
    // (bottom row first when flipping).
    virtual void Decode(uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format) = 0;

    bool Failed() const { return m_Failed; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

    // Pulls bytes from the source; for the library callbacks.
    size_t Pull(void* destination, size_t count)
    {
        return m_Read != nullptr ? m_Read(m_Context, destination, count) : 0;
    }

protected:
    void Fail();

    bool m_Failed = false;
    int m_Width = 0;
    int m_Height = 0;
    void* m_Context = nullptr;
    ImageReadFunction m_Read = nullptr;
    void* m_StateA = nullptr;
    void* m_StateB = nullptr;
};

class PngImageReader : public ImageReader
{
public:
    ~PngImageReader() override;
    void ReadHeader() override;
    void Decode(uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format) override;

private:
    void Destroy();
    bool m_StrictChecksums = false;
};

class JpegImageReader : public ImageReader
{
public:
    ~JpegImageReader() override;
    void ReadHeader() override;
    void Decode(uint8_t* destination, int rowBytes, bool flipVertically, TextureFormat format) override;

private:
    void Destroy();
};

// Encoders; true when the output is not empty afterwards. Rows are written
// from the last image row to the first, so a file's top row is the image's
// last stored row.
bool EncodeImageToPNG(const ImageView& image, DynamicArray<uint8_t>& output);
bool EncodeImageToJPG(const ImageView& image, DynamicArray<uint8_t>& output, int quality);
// Flags: bit 0 32-bit float channels (else half); compression by the first set
// of bit 1 (ZIP), bit 2 (RLE), bit 3 (PIZ), else none.
bool EncodeImageToEXR(const ImageView& image, DynamicArray<uint8_t>& output, int flags);
bool WriteImageToPNGFile(const ImageView& image, const char* path);

// The compression type the EXR encoder chooses for its flags (tinyexr numbering).
int GetEXRCompressionForFlags(int flags);
