#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

// Stored forms of the identity values the project settings carry.

// A GUID: four 32-bit words "data[0]" to "data[3]".
template <> struct SerializeTraits<GUID>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsCompound = true;
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction> static void Transfer(GUID& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.data[0], "data[0]");
        transfer.Transfer(data.data[1], "data[1]");
        transfer.Transfer(data.data[2], "data[2]");
        transfer.Transfer(data.data[3], "data[3]");
    }
};

// A 128-bit hash: its sixteen bytes in memory order, never byte-swapped.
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
