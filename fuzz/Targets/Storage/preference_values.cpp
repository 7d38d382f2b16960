// A key folder's values file of the preference store, as another program
// may have left it: read, searched, changed and read again. Once a file is
// read, a change keeps every other value, and a file that is not read is
// never replaced.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <cstdio>
#include <sys/stat.h>

#include "Runtime/Foundation/Files/PreferenceStore.h"

namespace
{
constexpr char kKey[] = "Software\\Fuzz\\Values";

// A temporary configuration home, removed at the end of the run.
class ConfigHome
{
public:
    ConfigHome()
    {
        char home[] = "/tmp/sorvi-fuzz-prefs-XXXXXX";
        if (mkdtemp(home) == nullptr)
            __builtin_trap();
        m_Path = home;
        setenv("XDG_CONFIG_HOME", home, 1);
    }
    ~ConfigHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }

private:
    std::string m_Path;
};

// The key's values file, its folder made once.
const std::string& ValuesPath()
{
    static const ConfigHome home;
    static const std::string path = []
    {
        if (!PreferenceStore::SetDword(kKey, "made", 1))
            __builtin_trap();
        return std::string(PreferenceStore::GetKeyFolder(kKey).CStr()) + "/%values";
    }();
    return path;
}

// Written aside and renamed into place, as another store would: a new file,
// never taken for the one read before.
bool WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    const std::string aside = path + ".fuzz";
    FILE* file = fopen(aside.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && written && rename(aside.c_str(), path.c_str()) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = ValuesPath();
    if (!WriteFile(path, data, size))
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
