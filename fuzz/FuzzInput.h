#pragma once

// Helpers shared by the fuzz targets: cutting the input into pieces, and
// handing it to readers that open files.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The input as NUL-separated texts (a final piece without a NUL counts too).
inline std::vector<std::string> SplitAtNul(const uint8_t* data, size_t size)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
        {
            pieces.push_back(piece);
            piece.clear();
        }
        else
            piece.push_back(char(data[i]));
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

// Writes the input to a file of this process (in TMPDIR, else /tmp) named
// after the target and returns its path. The file goes when the process exits.
inline const char* WriteInputFile(const char* name, const uint8_t* data, size_t size)
{
    static const std::string path = [name]
    {
        const char* folder = getenv("TMPDIR");
        return std::string(folder && *folder ? folder : "/tmp") + "/sorvi-fuzz-" + name + "-" +
               std::to_string(getpid());
    }();
    // Registered after the path is made, so it runs before the path is destroyed.
    static const bool removedAtExit = (atexit([] { unlink(path.c_str()); }), true);
    (void)removedAtExit;
    FILE* out = fopen(path.c_str(), "wb");
    if (!out || (size && fwrite(data, 1, size, out) != size) || fclose(out) != 0)
        __builtin_trap();
    return path.c_str();
}
