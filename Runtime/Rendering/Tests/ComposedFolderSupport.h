#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Data folders for the rendering tests, written by the composer program built
// beside the test program (which registers every engine class, as the player
// does) from a readable description.

// A program built beside this test program: "Player/SorviPlayer",
// "Tools/sorvi-compose".
inline std::string BuiltProgramPath(const char* relative)
{
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / relative).string();
}

inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes the description beside the folder and composes the folder from it,
// with the game scripts of the assembly when one (a path relative to this
// program) is given; the composer's complaint (empty on success).
inline std::string ComposeFolderFromDescription(const std::string& description, const std::string& folder,
                                                const char* gameAssembly = nullptr)
{
    const std::string file = folder + ".game";
    const std::string output = folder + ".compose.txt";
    std::ofstream(file) << description;
    const std::string scripts = gameAssembly == nullptr ? std::string()
                                                        : " '" + BuiltProgramPath("Managed/SorviEngine.dll") + "' '" +
                                                              BuiltProgramPath(gameAssembly) + "'";
    const std::string command = BuiltProgramPath("Tools/sorvi-compose") + " '" + file + "' '" + folder + "'" + scripts +
                                " > '" + output + "' 2>&1";
    // A healthy folder composes without a word: anything the composer says
    // (an error it logged) is a complaint too.
    const bool composed = std::system(command.c_str()) == 0;
    const std::string complaint = ReadFileBytes(output);
    if (composed)
        return complaint;
    return complaint.empty() ? "sorvi-compose failed" : complaint;
}
