#include "Runtime/Foundation/Serialize/CacheReaderBase.h"

#include "Runtime/Foundation/Logging/LogAssert.h"

const void* CacheReaderBase::GetAddressOfMemory() const
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}
