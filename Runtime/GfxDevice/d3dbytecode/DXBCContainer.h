#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The DXBC container that carries every Direct3D 10-12 program: "DXBC", a
// 16-byte checksum, the version 1, the total size, the chunk count and one
// offset per chunk; each chunk is a FourCC, its byte size and its bytes.
// Runtimes verify the checksum, so every container we write carries it.

constexpr uint32_t MakeDXBCFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t kDXBCMagic = MakeDXBCFourCC('D', 'X', 'B', 'C');
constexpr uint32_t kDXBCInputSignature = MakeDXBCFourCC('I', 'S', 'G', 'N');
constexpr uint32_t kDXBCOutputSignature = MakeDXBCFourCC('O', 'S', 'G', 'N');
constexpr uint32_t kDXBCShaderModel4 = MakeDXBCFourCC('S', 'H', 'D', 'R');
constexpr uint32_t kDXBCShaderModel5 = MakeDXBCFourCC('S', 'H', 'E', 'X');
// Bytes before the first chunk offset, and the first byte the checksum covers.
constexpr size_t kDXBCHeaderSize = 32;
constexpr size_t kDXBCChecksumStart = 20;

struct DXBCChunk
{
    uint32_t fourCC = 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// The container checksum of `size` container bytes (the MD5 compression
// function over the bytes from offset 20 on, with the container's own final
// block). `size` below 20 gives the checksum of no bytes.
void ComputeDXBCChecksum(const uint8_t* container, size_t size, uint32_t digest[4]);

// A container of the chunks in order, its size and checksum filled in.
std::vector<uint8_t> WriteDXBCContainer(const DXBCChunk* chunks, size_t count);

// Reads the chunk table of a container: false (and no chunks) unless the
// magic, the version, a total size equal to `size` and every chunk's header
// and bytes lie inside. The checksum is not checked here.
bool ReadDXBCContainer(const uint8_t* data, size_t size, std::vector<DXBCChunk>& chunks);

// True when a container's stored checksum is the one its bytes give.
bool DXBCChecksumMatches(const uint8_t* data, size_t size);

// The first chunk of a kind, or null.
const DXBCChunk* FindDXBCChunk(const std::vector<DXBCChunk>& chunks, uint32_t fourCC);

// A device program blob: a head of `kDXBCProgramBlobHeadSize` bytes (format
// version 1, then the counts of shader resource views, constant buffers,
// samplers and unordered-access views and a geometry program's input
// primitive), then a container. Gives the head's five bytes and the
// container's bytes (trailing bytes left out); false unless the version is 1
// and a whole container with its chunk table lies inside the blob.
constexpr size_t kDXBCProgramBlobHeadSize = 6;
struct DXBCProgramBlob
{
    uint8_t counts[5] = {};
    const uint8_t* container = nullptr;
    size_t containerSize = 0;
};
bool ReadDXBCProgramBlob(const uint8_t* blob, size_t size, DXBCProgramBlob& out);
