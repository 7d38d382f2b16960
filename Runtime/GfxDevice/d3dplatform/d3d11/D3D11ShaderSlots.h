#pragma once

#include <cstddef>
#include <cstdint>

// The slots a shader declares, read from the declarations of its token
// stream: one past the highest constant-buffer, shader-resource, sampler
// and unordered-access register of each kind. A draw's root signature holds these and no more
// (every descriptor of a bound table costs the driver at each draw).
struct D3D11ShaderSlots
{
    uint32_t constants = 0;
    uint32_t views = 0;
    uint32_t samplers = 0;
    uint32_t unordered = 0;
};

// What a container's shader chunk ("SHDR" or "SHEX") declares. A container
// whose declarations cannot be read (no shader chunk, a truncated or empty
// instruction, an index that is not an immediate, register ranges of
// shader model 5.1) answers `all`: the whole of each kind, as a shader
// might read any of it.
D3D11ShaderSlots ScanD3D11ShaderSlots(const uint8_t* bytecode, size_t length, const D3D11ShaderSlots& all);
