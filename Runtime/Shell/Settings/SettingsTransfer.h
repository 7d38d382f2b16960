#pragma once

#include <cstdint>

#include "Runtime/Foundation/Utilities/GUID.h"
#include "Runtime/Foundation/Hashing/Hash128Transfer.h"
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
