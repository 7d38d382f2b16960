#pragma once

#include <cstdint>

// A layer mask as stored: a "BitField" with its bits in "m_Bits".
struct CullingMaskField
{
    uint32_t m_Bits = 0;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
    }
};
