#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Foundation/Files/FileSystem.h"

// A fresh folder below the system temporary folder, removed with everything
// in it when the object goes away.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        char pattern[] = "/tmp/sorvi-files-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        m_Path = made ? made : "";
    }
    ~TemporaryFolder()
    {
        if (!m_Path.empty())
            nftw(m_Path.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

    // Writes a file below the folder and returns its path.
    std::string Write(const std::string& name, const std::string& contents) const
    {
        const std::string path = *this / name;
        const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(descriptor, 0) << path;
        if (descriptor >= 0)
        {
            EXPECT_EQ(write(descriptor, contents.data(), contents.size()), ssize_t(contents.size()));
            close(descriptor);
        }
        return path;
    }
    std::string MakeFolder(const std::string& name) const
    {
        const std::string path = *this / name;
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0) << path;
        return path;
    }

private:
    static int RemoveEntry(const char* path, const struct stat*, int, FTW*)
    {
        chmod(path, 0755);
        remove(path);
        return 0;
    }
    std::string m_Path;
};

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
