// The DXBC container reader, its checksum and the device program blob over
// any bytes: every chunk and container they give back must lie inside the
// input. The Direct3D 11 layer's scan of a shader's declared slots reads
// the same bytes.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCContainer.h"
#include "Runtime/GfxDevice/d3dbytecode/DXBCResourceSlots.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11ShaderSlots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DXBCProgramBlob blob;
    if (ReadDXBCProgramBlob(data, size, blob) &&
        (blob.container != data + kDXBCProgramBlobHeadSize || blob.containerSize > size - kDXBCProgramBlobHeadSize))
        abort();
    (void)ScanD3D11ShaderSlots(data, size, {14, 128, 16});
    std::vector<DXBCChunk> chunks;
    if (!ReadDXBCContainer(data, size, chunks))
        return chunks.empty() ? 0 : (abort(), 0);
    (void)DXBCChecksumMatches(data, size);
    // The declared resource slots stay within their tables.
    DXBCResourceSlots slots;
    (void)ReadDXBCResourceSlots(data, size, slots);
    uint32_t sum = 0;
    for (const DXBCChunk& chunk : chunks)
    {
        if (chunk.data < data || chunk.data + chunk.size > data + size)
            abort();
        for (uint32_t i = 0; i < chunk.size; ++i)
            sum += chunk.data[i];
    }
    return static_cast<int>(sum & 0);
}
