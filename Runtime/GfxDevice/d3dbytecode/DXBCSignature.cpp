/*
 * Serializes signature elements in one pass, filling a table sized up front and appending each
 * name behind it.
 */
#include "Runtime/GfxDevice/d3dbytecode/DXBCSignature.h"

#include <cstring>

namespace
{
// Writes the low byte first on any host; the four bytes must already exist.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
} // namespace

std::vector<uint8_t> WriteDXBCSignature(const DXBCSignatureElement* elements, size_t count)
{
    std::vector<uint8_t> bytes(8 + kDXBCSignatureElementSize * count, 0);
    Put32(bytes, 0, static_cast<uint32_t>(count));
    Put32(bytes, 4, 8);
    for (size_t i = 0; i < count; ++i)
    {
        const DXBCSignatureElement& e = elements[i];
        const size_t at = 8 + kDXBCSignatureElementSize * i;
        // The name is appended at the end of this pass, so the current size is its offset. For
        // POSITION and TEXCOORD the names start at 8 + 48 = 56 and 65, and the 74 bytes are then
        // padded to 76.
        Put32(bytes, at, static_cast<uint32_t>(bytes.size()));
        Put32(bytes, at + 4, e.semanticIndex);
        Put32(bytes, at + 8, e.systemValue);
        Put32(bytes, at + 12, e.componentType);
        Put32(bytes, at + 16, e.reg);
        bytes[at + 20] = e.mask;
        bytes[at + 21] = e.readWriteMask;
        bytes.insert(bytes.end(), e.name, e.name + std::strlen(e.name) + 1);
    }
    bytes.resize((bytes.size() + 3) & ~size_t(3), 0xAB);
    return bytes;
}
