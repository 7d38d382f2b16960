#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/direct3d12/Pipelines/D3D12GraphicsPipeline.h"

// One Direct3D 12 program stage: its bytecode and the per-stage resource
// counts that size its root signature.
class D3D12GpuProgram final : public GpuProgram
{
public:
    // The stage and level of a program type of 13 to 22; types below 15 warn
    // and keep level 1.
    explicit D3D12GpuProgram(int32_t programType);

    // Takes a blob's counts and bytecode; false (and an empty program) when
    // the head is not version 1 or no whole container follows it.
    bool ParseBlob(const uint8_t* blob, size_t size);

    int32_t stage = kShaderStageNone;
    DynamicArray<uint8_t> bytecode{kMemGfxDevice};
    const uint8_t* bytecodeAddress = nullptr;
    size_t bytecodeLength = 0;
    // The bytecode as pipeline keys point at it.
    D3D12ShaderBytecodeRecord code;
    uint8_t srvCount = 0;
    uint8_t cbvCount = 0;
    uint8_t samplerCount = 0;
    uint8_t uavCount = 0;
    uint8_t geometryInput = 0;
};

// The program of a type and blob, or null (with an error) for a type outside
// 13 to 22. An accepted blob's counts are checked against the binding tier.
D3D12GpuProgram* CreateD3D12GpuProgram(int32_t programType, const uint8_t* blob, size_t size, uint32_t bindingTier);

// False, with an error naming the count, when a program uses more than the
// resource-binding tier allows per stage.
bool CheckBindingTier(const D3D12GpuProgram& program, uint32_t bindingTier);
