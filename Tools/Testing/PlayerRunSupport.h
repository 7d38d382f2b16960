#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// What the player-level tests of the areas share: a scratch folder for a
// copy of the player and its composed data folder, and a batch run of it.

// A unique folder under the temporary folder ("<prefix>-XXXXXX"), removed
// with its contents.
class PlayerScratchFolder
{
public:
    explicit PlayerScratchFolder(const char* prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_Path = pattern;
    }
    ~PlayerScratchFolder()
    {
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    PlayerScratchFolder(const PlayerScratchFolder&) = delete;
    PlayerScratchFolder& operator=(const PlayerScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

// The log of a batch run (null device, log to standard output) of the
// player with the extra arguments, cut off after 120 s.
inline std::string RunPlayerInBatchMode(const std::string& player, const std::string& extraArguments = "")
{
    const std::string command =
        "timeout 120 '" + player + "' -batchmode -nographics -logfile - " + extraArguments + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t count;
        while ((count = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, count);
        pclose(pipe);
    }
    return output;
}
