#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Shell/System/SystemInfo.h"

// Whether a count a script gives (sub-meshes, line positions) could be held:
// its storage alone must fit in half the machine's physical memory. A count
// past that is refused before anything is allocated, so that no allocation
// that would only succeed on paper (and then fill the memory as it is
// written) is made. An unknown memory size lets every count through to the
// allocation, which refuses what it cannot give.
inline bool ScriptCountFitsInMemory(size_t count, size_t elementSize)
{
    const uint64_t usable = (uint64_t(GetPhysicalMemoryMB()) << 20) / 2;
    return usable == 0 || elementSize == 0 || uint64_t(count) <= usable / elementSize;
}
