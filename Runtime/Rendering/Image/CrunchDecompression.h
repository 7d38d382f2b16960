#pragma once

#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Rendering/Image/TextureFormat.h"

// What the crunched-texture decoder reports of a crunched file.
struct CrunchTextureInfo
{
    uint32_t structSize = 36; // set before the query
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t levels = 0;
    uint32_t faces = 0;
    uint32_t bytesPerBlock = 0;
    uint32_t userData0 = 0;
    uint32_t userData1 = 0;
    uint32_t format = 0; // 0 DXT1, 1 DXT3, 2 DXT5
};

// The decoder of crunched texture files. This build has none: no area installs
// one, so the player keeps the null decoder and every crunched texture fails to
// unpack (and is not uploaded); tests install theirs with ScopedSeamInstall.
class CrunchDecoderInterface
{
public:
    virtual ~CrunchDecoderInterface() = default;
    // A context for the data, or null.
    virtual void* BeginUnpack(const void* data, uint32_t size) = 0;
    virtual bool GetTextureInfo(const void* data, uint32_t size, CrunchTextureInfo& info) = 0;
    // Unpacks one level of every face into destinations[face]; destinationSize
    // is what each destination can take from its start.
    virtual bool UnpackLevel(void* context, void** destinations, uint32_t faceCount, uint32_t destinationSize,
                             uint32_t rowPitch, uint32_t level) = 0;
    virtual uint32_t GetBytesPerBlock(uint32_t formatCode) = 0;
    // False when the context is not valid.
    virtual bool EndUnpack(void* context) = 0;
};

// No decoder: nothing unpacks.
class NullCrunchDecoderInterface final : public CrunchDecoderInterface
{
public:
    void* BeginUnpack(const void*, uint32_t) override { return nullptr; }
    bool GetTextureInfo(const void*, uint32_t, CrunchTextureInfo&) override { return false; }
    bool UnpackLevel(void*, void**, uint32_t, uint32_t, uint32_t, uint32_t) override { return false; }
    uint32_t GetBytesPerBlock(uint32_t) override { return 0; }
    bool EndUnpack(void*) override { return false; }
};

Seam<CrunchDecoderInterface>& CrunchDecoderSeam();

// Unpacks crunched data into plain DXT blocks: imageCount images, each the full
// chain of width x height in the unpacked format, of which the first mipCount
// levels are written. size is the crunched size in and the unpacked size out;
// format is set from the file. The buffer (alignment 16) is freed with
// LabelFree(buffer, label). Null on failure, with one error logged.
uint8_t* UnpackCrunchedTexture(const uint8_t* data, uint32_t& size, TextureFormat& format, int mipCount, int width,
                               int height, int imageCount, MemoryLabel label);
