#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

// The tests' temporary folder: a fresh folder "<prefix>-XXXXXX" below the
// temporary folder ($TMPDIR, else /tmp), removed with everything in it
// (read-only entries too; links are removed, never followed) when the object
// goes away, also when the test failed.
class TemporaryFolder
{
public:
    explicit TemporaryFolder(const char* prefix = "sorvi-test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        const char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr) << pattern;
        m_Path = made != nullptr ? made : "";
    }
    ~TemporaryFolder()
    {
        if (!m_Path.empty())
            nftw(m_Path.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // Empty when the folder could not be made.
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
    static int RemoveEntry(const char* path, const struct stat* info, int, FTW*)
    {
        if (info != nullptr && !S_ISLNK(info->st_mode))
            chmod(path, 0755);
        remove(path);
        return 0;
    }
    std::string m_Path;
};
