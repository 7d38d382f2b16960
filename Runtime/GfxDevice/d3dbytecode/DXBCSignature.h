#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The input and output signature chunks (ISGN, OSGN): the element count and
// the offset of the first element (8), then 24 bytes per element (name
// offset from the chunk start, semantic index, system value, component type,
// register, mask, read-write mask, two zero bytes), then the names, each
// ended by a zero byte, the whole padded to 4 bytes with 0xAB.

// System values of signature elements.
enum DXBCSystemValue : uint32_t
{
    kDXBCSystemValueNone = 0,
    kDXBCSystemValuePosition = 1,
    kDXBCSystemValueVertexId = 6,
    kDXBCSystemValueInstanceId = 8,
    kDXBCSystemValueTarget = 64,
};

enum DXBCComponentType : uint32_t
{
    kDXBCComponentUInt = 1,
    kDXBCComponentSInt = 2,
    kDXBCComponentFloat = 3,
};

constexpr size_t kDXBCSignatureElementSize = 24;

struct DXBCSignatureElement
{
    const char* name = "";
    uint32_t semanticIndex = 0;
    uint32_t systemValue = kDXBCSystemValueNone;
    uint32_t componentType = kDXBCComponentFloat;
    uint32_t reg = 0;
    uint8_t mask = 0xF;
    uint8_t readWriteMask = 0xF;
};

// The chunk's bytes (without its FourCC and size).
std::vector<uint8_t> WriteDXBCSignature(const DXBCSignatureElement* elements, size_t count);
