// The structure check of assembly images, on any bytes: it answers without
// reading outside them, and gives the same answer for the same bytes; the
// type names of an image are read exactly when it is sound.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Mono/Runtime/AssemblyImageValidator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* fault = FindAssemblyImageFault(data, size);
    const char* again = FindAssemblyImageFault(data, size);
    if ((fault == nullptr) != (again == nullptr) || (fault != nullptr && strcmp(fault, again) != 0))
        __builtin_trap();
    std::vector<std::string> names;
    if (ListAssemblyTypeNames(data, size, names) != (fault == nullptr) || (fault != nullptr && !names.empty()))
        __builtin_trap();
    return 0;
}
