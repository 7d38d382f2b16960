#pragma once

#include <cstddef>

#include "Runtime/Foundation/Memory/MemoryLabel.h"

// Compression kinds, the numbers of the archive format.
enum CompressionKind
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3,
};

class Compressor
{
public:
    virtual ~Compressor() = default;
    virtual int GetKind() const = 0;
    // Largest output for an input of this size (0 when it is too large).
    virtual size_t GetMaxCompressedSize(size_t sourceSize) const = 0;
    // dstSize: in the capacity, out the bytes written. True when output was produced.
    virtual bool Compress(const void* src, size_t srcSize, void* dst, size_t* dstSize) = 0;
    // Streaming is not offered by the compressors of this platform.
    virtual bool CompressStream(const void* src, size_t srcSize, void* dst, size_t* dstSize, bool finish) = 0;
    virtual void EndStream() = 0;
    virtual bool IsStreaming() const = 0;

    MemoryLabel GetLabel() const { return m_Label; }

protected:
    explicit Compressor(MemoryLabel label) : m_Label(label) {}

private:
    MemoryLabel m_Label;
};

class Decompressor
{
public:
    virtual ~Decompressor() = default;
    virtual int GetKind() const = 0;
    // srcSize and dstSize: in the input size and output capacity, out the
    // bytes consumed and produced. True when the data decoded.
    virtual bool Decompress(const void* src, size_t* srcSize, void* dst, size_t* dstSize) = 0;
    // Streaming decode (LZMA only): begin or reset a stream, decode a piece
    // into dst + offset, end the stream.
    virtual bool BeginStream() = 0;
    virtual bool DecompressStream(const void* src, size_t* srcSize, void* dst, size_t* dstSize, size_t offset,
                                  bool finish) = 0;
    virtual void EndStream() = 0;

    MemoryLabel GetLabel() const { return m_Label; }

protected:
    explicit Decompressor(MemoryLabel label) : m_Label(label) {}

private:
    MemoryLabel m_Label;
};

// Kind 0 gives null silently; kind 2 the LZ4 compressor; any other kind logs
// "Compressing this format (%d) is not supported on this platform." and gives null.
Compressor* CreateCompressor(int kind, MemoryLabel label);
// Kind 0 gives null; kind 1 the LZMA decompressor; kinds 2 and 3 the LZ4
// decompressor; other kinds log "Decompressing this format (%d) is not
// supported on this platform." and give null.
Decompressor* CreateDecompressor(int kind, MemoryLabel label);

// Destroy and free under the label they were created with; null is ignored.
void DestroyCompressor(Compressor* compressor);
void DestroyDecompressor(Decompressor* decompressor);
