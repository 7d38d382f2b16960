#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Core/GpuProgram.h"
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9ConstantCache.h"

// Where one stage's values go: float registers through the stage's cache,
// integer and boolean registers straight to the device.
struct D3D9ConstantSetter
{
    using Sink = void (*)(void* context, uint32_t first, const int32_t* values, uint32_t count);
    D3D9ConstantCache* floats = nullptr;
    void* context = nullptr;
    Sink ints = nullptr;
    Sink bools = nullptr;
};

// Applies the value section of a packed parameter buffer: 32-bit headers
// (the value's index in `values` in the low half, its element count in the
// high half) each followed by its elements, up to a header whose low half is
// 0xFFFF. Matrices (column-major) go a row a register, the last matrix's
// `rowCount` rows; scalars widen to (value, 0, 0, 0) a register; integer
// values truncate; a boolean value sends the first component of each
// element, one register an element. Gives the position after the section.
const uint8_t* ApplyD3D9ValueSection(const D3D9ConstantSetter& setter, const ValueParameterList& values,
                                     const uint8_t* buffer);
