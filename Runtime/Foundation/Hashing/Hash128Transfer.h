#pragma once

#include "Runtime/Foundation/Serialize/TransferProtocol.h"
#include "Runtime/Foundation/Hashing/Hash128.h"

// A 128-bit hash: its sixteen bytes "bytes[0]" to "bytes[15]" in memory
// order, each a "UInt8", so no transfer ever byte-swaps it.
template <> struct SerializeTraits<Hash128>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = true;
    static const char* GetTypeString() { return "Hash128"; }
    template <class TransferFunction> static void Transfer(Hash128& data, TransferFunction& transfer)
    {
        static const char* const kNames[16] = {
            "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
            "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(data.bytes[i], kNames[i]);
    }
};
