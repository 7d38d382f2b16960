// A program's packed values as Direct3D 9 shader constants.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9ShaderConstants.h"

namespace
{
// One upload as the recorder saw it. The three register files share this one shape, so a case can
// compare its whole list of uploads, in order, with a single equality check.
struct Call
{
    char file; // 'f', 'i' or 'b'
    uint32_t first;
    std::vector<float> values; // floats as sent; integers converted to float
    bool operator==(const Call& o) const { return file == o.file && first == o.first && values == o.values; }
};

struct Recorder
{
    std::vector<Call> calls;
    // Float registers gather here and reach calls only through Flush, while integer and boolean
    // uploads are recorded by the callbacks as they happen.
    D3D9ConstantCache cache;

    D3D9ConstantSetter Setter()
    {
        D3D9ConstantSetter s;
        s.floats = &cache;
        // The callbacks cast this pointer back, so the recorder must stay alive and in place while
        // the setter is in use.
        s.context = this;
        s.ints = [](void* c, uint32_t first, const int32_t* v, uint32_t n) {
            // For integers n counts registers of four components; the boolean callback below
            // counts single values instead.
            static_cast<Recorder*>(c)->calls.push_back({'i', first, std::vector<float>(v, v + n * 4)});
        };
        s.bools = [](void* c, uint32_t first, const int32_t* v, uint32_t n) {
            static_cast<Recorder*>(c)->calls.push_back({'b', first, std::vector<float>(v, v + n)});
        };
        return s;
    }
    std::vector<Call> Flush()
    {
        cache.Flush(
            [](void* c, uint32_t first, const float* v, uint32_t n) {
                static_cast<Recorder*>(c)->calls.push_back({'f', first, std::vector<float>(v, v + n * 4)});
            },
            this);
        return calls;
    }
};

ValueParameter Value(int32_t index, int32_t type, uint8_t rows, uint8_t columns, bool matrix)
{
    return {0, index, 0, type, rows, columns, uint8_t(matrix ? 1 : 0)};
}

// One value's header and elements, then the end header.
std::vector<uint32_t> Section(uint32_t value, uint32_t elements, const std::vector<float>& data)
{
    // The low half holds the value's position in the list and the high half its element count:
    // value 1 with 2 elements gives 0x00020001.
    std::vector<uint32_t> out = {value | elements << 16};
    for (float f : data)
    {
        uint32_t bits;
        // Copies the bit pattern, so 1.0f is stored as 0x3F800000 and not as the integer 1.
        memcpy(&bits, &f, 4);
        out.push_back(bits);
    }
    out.push_back(0xFFFF);
    return out;
}

std::vector<float> Matrix(float base)
{
    std::vector<float> m(16);
    for (int i = 0; i < 16; ++i)
        m[i] = base + float(i); // column-major: element (row r, column c) at c * 4 + r
    return m;
}
} // namespace

TEST(D3D9ShaderConstantsTest, ValuesBecomeTheirRegisters)
{
    ValueParameterList list;
    // The push order matters, as the sections name values by position: Section(4, ...) means the
    // 4x4 matrix at register 20, not register 4.
    list.values.PushBack(Value(0, 0, 1, 1, false)); // float scalar
    list.values.PushBack(Value(8, 0, 3, 4, true));  // 4x3 matrix
    list.values.PushBack(Value(2, 1, 1, 4, false)); // integer vector
    list.values.PushBack(Value(3, 2, 1, 4, false)); // boolean vector
    list.values.PushBack(Value(20, 0, 4, 4, true)); // 4x4 matrix
    struct Case
    {
        const char* name;
        std::vector<uint32_t> section;
        std::vector<Call> expected;
    };
    std::vector<float> twoMatrices = Matrix(0);
    const std::vector<float> second = Matrix(100);
    twoMatrices.insert(twoMatrices.end(), second.begin(), second.end());
    // In the case of two 4x3 matrices the first one fills four registers, 8 to 11, its fourth row
    // included, and the last only its three rows, 12 to 14. That makes seven registers, or 28
    // floats, in one call. The integer case expects truncation towards zero, so -1.7 becomes -1.
    const std::vector<Case> cases = {
        {"one scalar", Section(0, 1, {5}), {{'f', 0, {5, 0, 0, 0}}}},
        {"four scalars", Section(0, 4, {1, 2, 3, 4}), {{'f', 0, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}}}},
        // A row a register: row r of a column-major matrix is (r, 4 + r, 8 + r, 12 + r).
        {"4x3 matrix", Section(1, 1, Matrix(0)), {{'f', 8, {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14}}}},
        {"two 4x3 matrices", Section(1, 2, twoMatrices), {{'f', 8, {0,   4,   8,   12,  1,   5,   9,   13,  2,   6,
                                                                    10,  14,  3,   7,   11,  15,  100, 104, 108, 112,
                                                                    101, 105, 109, 113, 102, 106, 110, 114}}}},
        {"4x4 matrix", Section(4, 1, Matrix(0)), {{'f', 20, {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}}}},
        {"integer vector", Section(2, 1, {1.7f, -1.7f, 2.0f, 0.5f}), {{'i', 2, {1, -1, 2, 0}}}},
        // Booleans: the first component of each element, one register each.
        {"boolean vectors", Section(3, 2, {1, 0, 0, 0, 0, 1, 1, 1}), {{'b', 3, {1, 0}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new recorder for each case keeps registers cached by one case out of the next one's
        // flush.
        Recorder r;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(c.section.data());
        const uint8_t* end = ApplyD3D9ValueSection(r.Setter(), list, bytes);
        // The returned pointer must lie past the end header too, where a following section would
        // start.
        EXPECT_EQ(end, bytes + c.section.size() * 4);
        EXPECT_EQ(r.Flush(), c.expected);
    }
}
