#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/d3dbytecode/DXBCSkinningPrograms.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// One entry of the GPU-skinning program table: the vertex program that
// skins one vertex format with one bone count, and the bytes it writes per
// vertex.
struct GpuSkinningProgram
{
    const uint8_t* bytecode = nullptr;
    size_t size = 0;
    uint32_t stride = 0;
};

// The twelve skinning programs, assembled once per device object. Entry
// 4 * variant + format holds program 3 * format + variant.
class GpuSkinningPrograms
{
public:
    GpuSkinningPrograms();
    GpuSkinningPrograms(const GpuSkinningPrograms&) = delete;
    GpuSkinningPrograms& operator=(const GpuSkinningPrograms&) = delete;

    const GpuSkinningProgram& GetEntry(int index) const { return m_Entries[index]; }
    // The entry for a skinned mesh's channel mask and bones per vertex (1, 2
    // or 4; any other count takes the four-bone variant).
    const GpuSkinningProgram& Get(uint32_t channelMask, int bonesPerVertex) const;

private:
    std::vector<uint8_t> m_Bytecode[kSkinningProgramCount];
    GpuSkinningProgram m_Entries[kSkinningProgramCount];
};

// The vertex-format index of a skinned mesh's channel mask (bit 0 position,
// bit 1 normal, bit 7 tangent); another mask logs and gives 0.
int GetGpuSkinningFormatIndex(uint32_t channelMask);

struct GpuSkinningInfo;
// The bone buffer of a skinning record (boneCount x 48 bytes of the default
// heap), or null before its first bones.
ID3D12Resource* GetD3D12SkinBoneBuffer(const GpuSkinningInfo* info);
