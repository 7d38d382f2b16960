#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Core/GpuProgram.h"

// The CPU copy of one constant buffer that a program's value lists write into.
struct D3D12ConstantBufferTarget
{
    uint8_t* data = nullptr;
    uint32_t size = 0; // the registered size
    int32_t nameId = -1;
    bool dirty = false;
    // A write past the end is logged once per buffer.
    bool warnedPastEnd = false;
};

// Reads one value list of the packed stream (entries {index as a signed 16-bit
// value, count n} and their values until index -1) and writes it into the
// buffer: a matrix n x 64 bytes, a one-column value n scalars 16 bytes apart,
// any other (n - 1) x 16 + columns x 4 bytes, integer parameters truncated
// toward zero. A write whose end passes the buffer's size is skipped (values
// come from asset files). A null target reads the list and drops it. The
// stream is left after the list's end marker.
void WriteD3D12ValueList(const ValueParameterList& list, const uint8_t*& stream, D3D12ConstantBufferTarget* target);
