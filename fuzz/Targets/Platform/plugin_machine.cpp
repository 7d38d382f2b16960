// The machine type of a native plug-in file, read from its ELF header.

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "Runtime/Objects/PluginPreload.h"

// Puts the input in a temporary file, because the machine type is read through a path, and traps
// on a type outside the enum range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char path[] = "/tmp/sorvi-fuzz-plugin-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return 0;
    // After a short write the check is skipped, but the file is still closed and removed.
    const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (written)
    {
        const PluginMachineType type = GetPluginMachineType(String(path));
        if (type < kPluginMachineUnknown || type > kPluginMachineARM64)
            __builtin_trap();
        (void)GetPluginMachineTypeName(type);
    }
    unlink(path);
    return 0;
}
