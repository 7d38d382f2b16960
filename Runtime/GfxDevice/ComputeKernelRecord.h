#pragma once

#include <cstdint>
#include <vector>

// What a device reports when it resolves a compute kernel's resources: the
// uniforms of back ends without constant buffers (property id, location,
// size in bytes).
struct ComputeUniformEntry
{
    int32_t nameID = -1;
    int32_t location = -1;
    int32_t size = 0;
};

struct ComputeKernelRecord
{
    std::vector<ComputeUniformEntry> uniforms;
};
