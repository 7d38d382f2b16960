#pragma once

#include <cstddef>
#include <cstdint>

// The resource registers a shader model 4 or 5 program declares (the SHDR or
// SHEX chunk of its container): for each shader-resource (t#) and
// unordered-access (u#) register, the dimension its declaration names
// (DXBCResourceDimension numbering; kDXBCRawBuffer and kDXBCStructuredBuffer
// for the raw and structured forms), 0 where none is declared, and the
// kind of value a typed declaration returns (its first component's); for
// each sampler register its mode.
constexpr uint8_t kDXBCRawBuffer = 11;
constexpr uint8_t kDXBCStructuredBuffer = 12;

enum class DXBCValueKind : uint8_t
{
    Float,
    UnsignedInteger,
    SignedInteger,
};

// How a sampler (s#) register is declared: a comparison sampler serves only
// the comparing sample instructions, a default one only the others.
enum class DXBCSamplerMode : uint8_t
{
    None,
    Default,
    Comparison,
    Mono,
};

struct DXBCResourceSlots
{
    static constexpr uint32_t kViews = 128;
    static constexpr uint32_t kUnordered = 64;
    static constexpr uint32_t kSamplers = 16;
    uint8_t views[kViews] = {};
    uint8_t unordered[kUnordered] = {};
    DXBCValueKind viewKinds[kViews] = {};
    DXBCValueKind unorderedKinds[kUnordered] = {};
    DXBCSamplerMode samplers[kSamplers] = {};
};

// False for bytes that are no container with a program chunk. Declarations
// of registers past the tables are left out; reading stops at the first
// instruction that does not fit the chunk.
bool ReadDXBCResourceSlots(const uint8_t* data, size_t size, DXBCResourceSlots& slots);
