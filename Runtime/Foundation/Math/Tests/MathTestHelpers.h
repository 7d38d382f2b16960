#pragma once

#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Matrix4x4.h"

// Records the fields a value type hands to a transfer, in order.
struct RecordingTransfer
{
    struct Field
    {
        std::string name;
        double value;
    };
    std::vector<Field> fields;

    template <class T> void Transfer(T& value, const char* name) { fields.push_back({name, double(value)}); }
};

inline Matrix4x4f MatrixFromRows(const float (&rows)[4][4])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    return m;
}
