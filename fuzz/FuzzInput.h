#pragma once

// Helpers shared by the fuzz targets: cutting the input into pieces.

#include <cstddef>
#include <cstdint>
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
