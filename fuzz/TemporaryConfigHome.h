#pragma once

// What the preference store's fuzz targets share: a configuration home of
// their own for the run, and files put in place as another program would.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// A temporary configuration home (XDG_CONFIG_HOME), removed at the end of the run.
class TemporaryConfigHome
{
public:
    explicit TemporaryConfigHome(const char* prefix)
    {
        std::string home = std::string("/tmp/") + prefix + "-XXXXXX";
        if (mkdtemp(home.data()) == nullptr)
            __builtin_trap();
        m_Path = home;
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    }
    ~TemporaryConfigHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }

private:
    std::string m_Path;
};

// Written aside and renamed into place, as another store would: a new file,
// never taken for the one read before.
inline bool WriteFileInPlace(const std::string& path, const void* data, size_t size)
{
    const std::string aside = path + ".fuzz";
    FILE* file = fopen(aside.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = fwrite(data, 1, size, file) == size;
    return fclose(file) == 0 && written && rename(aside.c_str(), path.c_str()) == 0;
}
