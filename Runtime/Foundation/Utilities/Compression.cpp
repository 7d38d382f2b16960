/*
 * Creates and destroys compressors and decompressors chosen by kind number, hiding LZ4 and LZMA
 * behind two common interfaces. LZ4 works on whole blocks in both directions, while LZMA is decode
 * only and can also run as a stream. Each object carries the memory label it was created with, and
 * the destroy functions read it back to free the memory, so these objects must not go through
 * plain delete.
 */
#include "Runtime/Foundation/Utilities/Compression.h"

#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/LzmaDecompression.h"

#include <climits>
#include <cstdio>
#include <lz4.h>
#include <new>

namespace
{
// LZ4 works on int sizes.
constexpr size_t kLz4SizeLimit = 0x7FFFFFFF;

class Lz4Compressor final : public Compressor
{
public:
    explicit Lz4Compressor(MemoryLabel label) : Compressor(label) {}

    int GetKind() const override { return kCompressionLz4; }

    size_t GetMaxCompressedSize(size_t sourceSize) const override
    {
        // Sizes that do not fit LZ4's int are refused here; LZ4's own, lower input limit shows up
        // as a bound of 0. An input of 65536 bytes gives 65536 + 257 + 16 = 65809.
        if (sourceSize >= kLz4SizeLimit)
            return 0;
        const int bound = LZ4_compressBound(static_cast<int>(sourceSize));
        return bound > 0 ? static_cast<size_t>(bound) : 0;
    }

    bool Compress(const void* src, size_t srcSize, void* dst, size_t* dstSize) override
    {
        // A null source is accepted only with size 0. The capacity is checked as well because it
        // is also narrowed to int below.
        if (dstSize == nullptr || srcSize >= kLz4SizeLimit || *dstSize >= kLz4SizeLimit || dst == nullptr ||
            (src == nullptr && srcSize != 0))
            return false;
        const int written = LZ4_compress_default(static_cast<const char*>(src), static_cast<char*>(dst),
                                                 static_cast<int>(srcSize), static_cast<int>(*dstSize));
        // LZ4 returns 0 when the output does not fit, and *dstSize then keeps the capacity. A
        // buffer of GetMaxCompressedSize bytes is always large enough.
        if (written <= 0)
            return false;
        *dstSize = static_cast<size_t>(written);
        return true;
    }

    bool CompressStream(const void*, size_t, void*, size_t*, bool) override { return false; }
    void EndStream() override {}
    bool IsStreaming() const override { return false; }
};

// Decodes whole LZ4 blocks, and serves the LZ4HC kind too, since both kinds share one block
// format.
class Lz4Decompressor final : public Decompressor
{
public:
    explicit Lz4Decompressor(MemoryLabel label) : Decompressor(label) {}

    int GetKind() const override { return kCompressionLz4; }

    // The safe decoder never reads or writes outside the given sizes, so any
    // input bytes are harmless.
    bool Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize) override
    {
        if (srcSize == nullptr || dstSize == nullptr || *srcSize >= kLz4SizeLimit || src == nullptr ||
            (dst == nullptr && *dstSize != 0))
            return false;
        // A larger capacity is clamped rather than refused: a 3 GiB buffer is offered to LZ4 as
        // 0x7FFFFFFF bytes. An oversized input is rejected above, because a block cannot be
        // decoded from a part of its bytes.
        const int capacity = static_cast<int>(*dstSize < kLz4SizeLimit ? *dstSize : kLz4SizeLimit);
        const int produced = LZ4_decompress_safe(static_cast<const char*>(src), static_cast<char*>(dst),
                                                 static_cast<int>(*srcSize), capacity);
        // Success means that LZ4 used up the whole input, so *srcSize already holds the bytes
        // consumed and is left alone. On failure neither size changes, though dst may hold partial
        // output.
        if (produced < 0)
            return false;
        *dstSize = static_cast<size_t>(produced);
        return true;
    }

    bool BeginStream() override { return false; }
    bool DecompressStream(const void*, size_t*, void*, size_t*, size_t, bool) override { return false; }
    void EndStream() override {}
};

// Forwards to the LZMA functions and owns at most one stream handle, which is null whenever no
// stream is open.
class LzmaDecompressor final : public Decompressor
{
public:
    explicit LzmaDecompressor(MemoryLabel label) : Decompressor(label) {}
    // Releases a stream that the caller left open.
    ~LzmaDecompressor() override { EndStream(); }

    int GetKind() const override { return kCompressionLzma; }

    // A 5-byte properties header, then the data, decoded in one call.
    bool Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize) override
    {
        return LzmaDecompressBuffer(src, srcSize, dst, dstSize);
    }

    bool BeginStream() override { return LzmaCreateStream(&m_Stream); }

    bool DecompressStream(const void* src, size_t* srcSize, void* dst, size_t* dstSize, size_t offset,
                          bool finish) override
    {
        // Pieces are refused until BeginStream has produced a handle, and again after EndStream.
        if (m_Stream == nullptr)
            return false;
        return LzmaDecompressStream(m_Stream, src, srcSize, dst, dstSize, offset, finish);
    }

    void EndStream() override
    {
        if (m_Stream)
            LzmaDestroyStream(m_Stream);
        // Clearing the handle lets EndStream run repeatedly, as happens when the destructor
        // follows an explicit call.
        m_Stream = nullptr;
    }

private:
    void* m_Stream = nullptr;
};

// The format must contain exactly one %d; text beyond 127 characters is cut.
void ReportUnsupported(const char* format, int kind)
{
    char message[128];
    std::snprintf(message, sizeof(message), format, kind);
    ErrorString(message);
}
} // namespace

Compressor* CreateCompressor(int kind, MemoryLabel label)
{
    switch (kind)
    {
    case kCompressionNone:
        return nullptr;
    case kCompressionLz4:
        return NewLabelledReported<Lz4Compressor>(label, label);
    // LZMA and LZ4HC also land here, although CreateDecompressor accepts both.
    default:
        ReportUnsupported("Compressing this format (%d) is not supported on this platform.", kind);
        return nullptr;
    }
}

Decompressor* CreateDecompressor(int kind, MemoryLabel label)
{
    switch (kind)
    {
    case kCompressionNone:
        return nullptr;
    case kCompressionLzma:
        return NewLabelledReported<LzmaDecompressor>(label, label);
    case kCompressionLz4:
    case kCompressionLz4HC:
        return NewLabelledReported<Lz4Decompressor>(label, label);
    default:
        ReportUnsupported("Decompressing this format (%d) is not supported on this platform.", kind);
        return nullptr;
    }
}

void DestroyCompressor(Compressor* compressor)
{
    if (compressor == nullptr)
        return;
    // The label lives inside the object, so it is copied out before the destructor ends the
    // object's lifetime.
    const MemoryLabel label = compressor->GetLabel();
    compressor->~Compressor();
    LabelFree(compressor, label);
}

void DestroyDecompressor(Decompressor* decompressor)
{
    if (decompressor == nullptr)
        return;
    const MemoryLabel label = decompressor->GetLabel();
    // The virtual destructor runs the derived one first, which closes any open LZMA stream before
    // the memory goes.
    decompressor->~Decompressor();
    LabelFree(decompressor, label);
}
