// A key folder's values file of the preference store, as another program
// may have left it: read, searched, changed and read again. Once a file is
// read, a change keeps every other value, and a file that is not read is
// never replaced.

#include <string>
#include <sys/stat.h>

#include "Runtime/Foundation/Files/PreferenceStore.h"
#include "fuzz/TemporaryConfigHome.h"

namespace
{
constexpr char kKey[] = "Software\\Fuzz\\Values";

// The key's values file, its folder made once.
const std::string& ValuesPath()
{
    static const TemporaryConfigHome home("sorvi-fuzz-prefs");
    static const std::string path = []
    {
        if (!PreferenceStore::SetDword(kKey, "made", 1))
            __builtin_trap();
        return std::string(PreferenceStore::GetKeyFolder(kKey).CStr()) + "/%values";
    }();
    return path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = ValuesPath();
    if (!WriteFileInPlace(path, data, size))
        return 0;
    const bool read = PreferenceStore::SetDword(kKey, "fuzz", 7);
    uint32_t value = 0;
    if (read != PreferenceStore::GetDword(kKey, "fuzz", value) || (read && value != 7))
        __builtin_trap();
    struct stat status;
    if (!read && (stat(path.c_str(), &status) != 0 || uint64_t(status.st_size) != size))
        __builtin_trap(); // a file the store did not read was replaced
    if (read && (!PreferenceStore::DeleteValue(kKey, "fuzz") || PreferenceStore::HasValue(kKey, "fuzz")))
        __builtin_trap();
    return 0;
}
