#pragma once

#include <cstdint>
#include <vector>

// What a device reports when it resolves a compute kernel's resources.

// A uniform: property id, location (or byte offset inside a constant
// buffer), size in bytes, base type (0 float, 1 integer, other unsigned),
// array size (0 a single value), rows and columns.
struct ComputeUniformEntry
{
    int32_t nameID = -1;
    int32_t location = -1;
    int32_t size = 0;
    int32_t type = 0;
    int32_t arraySize = 0;
    int32_t rows = 1;
    int32_t columns = 1;
};

// A binding of the kernel: property id, bind point (texture and image
// units, buffer and block bindings), and for storage buffers the binding
// and byte offset of their atomic counter (-1 without one).
struct ComputeResourceBinding
{
    int32_t nameID = -1;
    int32_t bindPoint = -1;
    int32_t counterBinding = -1;
    int32_t counterOffset = -1;
};

// The layout of a constant buffer the caller keeps: name, byte size and
// members (locations are byte offsets).
struct ComputeConstantBufferLayout
{
    int32_t nameID = -1;
    int32_t size = 0;
    std::vector<ComputeUniformEntry> members;
};

struct ComputeKernelRecord
{
    // The loose uniforms of back ends without constant buffers.
    std::vector<ComputeUniformEntry> uniforms;
    std::vector<ComputeConstantBufferLayout> constantBufferLayouts;
    std::vector<ComputeResourceBinding> constantBuffers;
    std::vector<ComputeResourceBinding> textures;
    // Parallel to textures: sampler kind << 16 | texture unit (kind 4: no
    // separate sampler).
    std::vector<int32_t> samplers;
    std::vector<ComputeResourceBinding> buffers;
    // Images and random-write buffers.
    std::vector<ComputeResourceBinding> randomWrites;
    int32_t threadGroupSize[3] = {0, 0, 0};
};
