#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/FileSystem.h"
#include "Tools/Testing/TemporaryFolder.h"

inline bool PathExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

inline std::string ReadFileText(const std::string& path)
{
    std::string text;
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0)
        return text;
    char buffer[4096];
    for (ssize_t n; (n = read(descriptor, buffer, sizeof(buffer))) > 0;)
        text.append(buffer, size_t(n));
    close(descriptor);
    return text;
}

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_Name(name)
    {
        const char* old = getenv(name);
        m_HadValue = old != nullptr;
        if (old)
            m_OldValue = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_HadValue)
            setenv(m_Name.c_str(), m_OldValue.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::string m_OldValue;
    bool m_HadValue = false;
};

// Makes a folder the file system's current directory, then restores it.
class ScopedCurrentDirectory
{
public:
    explicit ScopedCurrentDirectory(const std::string& path)
        : m_Previous(GetFileSystem().SetCurrentDirectory(path.c_str()).CStr())
    {
    }
    ~ScopedCurrentDirectory() { GetFileSystem().SetCurrentDirectory(m_Previous.c_str()); }

private:
    std::string m_Previous;
};

// Deletes every file and folder of the "mem:/" file system; the caller holds
// the memory handler.
inline void DeleteMemoryFiles()
{
    FileSystem& fileSystem = GetFileSystem();
    DirectoryEntries entries(kMemFile);
    fileSystem.Enumerate("mem:/", entries, true, 0);
    // Entries come in key order, a folder before what it holds: backwards,
    // every entry still exists when its turn comes.
    for (size_t i = entries.Size(); i-- > 0;)
        EXPECT_TRUE(fileSystem.Delete(entries[i].path, true)) << entries[i].path;
}
