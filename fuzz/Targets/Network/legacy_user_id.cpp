// The text of a legacy analytics "values" file, as ReadLegacyUserId reads
// it: the identifier found stays inside the data and holds no quote.

#include <cstring>

#include "Runtime/OnlineServices/Analytics/CloudUserId.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const String id = ExtractLegacyUserId(reinterpret_cast<const char*>(data), size);
    if (id.Length() > size || memchr(id.CStr(), '"', id.Length()) != nullptr)
        __builtin_trap();
    return 0;
}
