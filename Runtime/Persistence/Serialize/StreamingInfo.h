#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Serialize/TransferProtocol.h"

// Where data kept outside the serialized file lies: a range of the file at
// path. The reading side loads the data itself. Stored as `offset` and
// `size` ("unsigned int") and `path` ("string", aligned after).
struct StreamingInfo
{
    uint32_t offset = 0;
    uint32_t size = 0;
    String path;

    static const char* GetTypeString() { return "StreamingInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(offset, "offset");
        transfer.Transfer(size, "size");
        transfer.Transfer(path, "path");
    }
};
