#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

// A region of a resource file holding sound or video data.
struct StreamedResource
{
    String m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }

    bool operator==(const StreamedResource& other) const
    {
        return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }

    // The same fields in the same order for every transfer: the path
    // ("string"), then the offset and the size ("UInt64", 8 bytes each).
    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source");
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }
};
