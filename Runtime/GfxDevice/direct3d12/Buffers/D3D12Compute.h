#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// A compute program: its own copy of the bytecode, which its pipeline states
// point at until the program is released.
struct D3D12ComputeProgram
{
    std::vector<uint8_t> code;
};

// A compute constant buffer: the CPU copy and where it was last uploaded
// (0: never since the frame began).
struct D3D12ComputeConstantBuffer
{
    uint32_t size = 0;
    std::vector<uint8_t> data;
    bool dirty = true;
    uint64_t gpuAddress = 0;
};

// What the next dispatch binds, by register. Zero handles are the null views
// and the default sampler; counts are one past the highest slot filled.
struct D3D12ComputeTables
{
    static constexpr uint32_t kSlots = 32;
    static constexpr uint32_t kConstantBufferSlots = 80;

    D3D12_CPU_DESCRIPTOR_HANDLE views[kSlots] = {};
    ID3D12Resource* viewResources[kSlots] = {};
    D3D12_CPU_DESCRIPTOR_HANDLE samplers[kSlots] = {};
    D3D12ComputeConstantBuffer* constantBuffers[kConstantBufferSlots] = {};
    D3D12_CPU_DESCRIPTOR_HANDLE unordered[kSlots] = {};
    ID3D12Resource* unorderedResources[kSlots] = {};
    uint8_t viewCount = 0;
    uint8_t constantBufferCount = 0;
    uint8_t samplerCount = 0;
    uint8_t unorderedCount = 0;

    // Views, samplers and UAVs 0-15 back to empty; their counts to 0 (the
    // constant-buffer count is kept).
    void ResetResources();
};

// The resource layout key of a dispatch: stage 0's counts, the UAV count with
// the compute bit.
void BuildComputeLayoutKey(const D3D12ComputeTables& tables, uint8_t key[16]);
