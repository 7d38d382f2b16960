/*
 * Unpacks one stage's shader values from a byte buffer and sends them to the registers their type
 * calls for. ApplyD3D9ValueSection reads a header, finds the parameter it names and passes the
 * data to the matrix, scalar or vector path. Scalars are widened and then join the vector path,
 * which splits into float writes and integer or boolean sends.
 */
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9ShaderConstants.h"

#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kFloatType = 0, kIntType = 1;
constexpr uint8_t kMatrixFlag = 1;
// Conversions below this many bytes stay on the stack.
constexpr size_t kStackBytes = 2000;

// A scratch array of `count` 32-bit words, on the stack when small.
class Scratch
{
public:
    explicit Scratch(size_t count)
    {
        // The heap starts at 500 words (500 * 4 + 3 = 2003); 499 words give 1999 and still fit the
        // stack array. An empty m_Heap afterwards means the stack is in use, also for a count of
        // 0.
        if (count * 4 + 3 >= kStackBytes)
            m_Heap.resize(count);
        m_Words = m_Heap.empty() ? m_Stack : m_Heap.data();
        // Zeroing matters to SetScalars, which writes one word in four and leaves the rest as
        // zeros.
        memset(m_Words, 0, count * 4);
    }
    uint32_t* Words() { return m_Words; }
    float* Floats() { return reinterpret_cast<float*>(m_Words); }
    int32_t* Ints() { return reinterpret_cast<int32_t*>(m_Words); }

private:
    uint32_t m_Stack[kStackBytes / 4];
    std::vector<uint32_t> m_Heap;
    uint32_t* m_Words;
};

// Integer or boolean registers of `elements` elements of 4 floats.
void SendIntegers(const D3D9ConstantSetter& setter, const ValueParameter& p, const float* data, uint32_t elements)
{
    Scratch converted(size_t(elements) * 4);
    if (p.type == kIntType)
    {
        for (uint32_t i = 0; i < elements * 4; ++i)
            converted.Ints()[i] = static_cast<int32_t>(data[i]);
        setter.ints(setter.context, uint32_t(p.index), converted.Ints(), elements);
        return;
    }
    // Booleans are packed one per element: elements (1,0,0,0) and (0,0,0,0) become the two words 1
    // and 0. The array is sized for integers, four words an element, so there is room to spare.
    for (uint32_t i = 0; i < elements; ++i)
        converted.Ints()[i] = static_cast<int32_t>(data[i * 4]);
    setter.bools(setter.context, uint32_t(p.index), converted.Ints(), elements);
}

void SetVectors(const D3D9ConstantSetter& setter, const ValueParameter& p, const float* data, uint32_t n)
{
    if (p.type == kFloatType)
        setter.floats->Write(uint32_t(p.index), data, n);
    else
        SendIntegers(setter, p, data, n);
}

void SetScalars(const D3D9ConstantSetter& setter, const ValueParameter& p, const float* data, uint32_t n)
{
    Scratch widened(size_t(n) * 4);
    for (uint32_t i = 0; i < n; ++i)
        widened.Floats()[i * 4] = data[i];
    SetVectors(setter, p, widened.Floats(), n);
}

void SetMatrices(const D3D9ConstantSetter& setter, const ValueParameter& p, const float* data, uint32_t n)
{
    // With n at 0 the unsigned (n - 1) * 4 below would wrap to a huge register count.
    if (n == 0)
        return;
    Scratch rows(size_t(n) * 16);
    for (uint32_t m = 0; m < n; ++m)
        for (uint32_t row = 0; row < 4; ++row)
            for (uint32_t column = 0; column < 4; ++column)
                rows.Floats()[m * 16 + row * 4 + column] = data[m * 16 + column * 4 + row];
    // Earlier matrices take four registers each, and the last one just its used rows: two matrices
    // with rowCount 3 write 2 * 4 - 1 = 7 registers. Matrices go to the float cache whatever
    // p.type says.
    setter.floats->Write(uint32_t(p.index), rows.Floats(), (n - 1) * 4 + p.rowCount);
}
} // namespace

const uint8_t* ApplyD3D9ValueSection(const D3D9ConstantSetter& setter, const ValueParameterList& values,
                                     const uint8_t* buffer)
{
    // The buffer carries no length, so it must hold the end header. A header 0x00020005 means
    // value 5 with 2 elements; if that value is a scalar, 8 bytes follow and the next header
    // starts right after them.
    for (;;)
    {
        uint32_t header;
        memcpy(&header, buffer, 4);
        buffer += 4;
        if ((header & 0xFFFFu) == 0xFFFFu)
            return buffer;
        const ValueParameter& p = values.values[static_cast<int16_t>(header & 0xFFFFu)];
        const uint32_t n = header >> 16;
        const float* data = reinterpret_cast<const float*>(buffer);
        if (p.flags & kMatrixFlag)
        {
            SetMatrices(setter, p, data, n);
            // Data advances by whole matrices of 16 floats, even when rowCount sends fewer rows.
            buffer += size_t(n) * 64;
        }
        else if (p.colCount == 1)
        {
            SetScalars(setter, p, data, n);
            buffer += size_t(n) * 4;
        }
        else
        {
            SetVectors(setter, p, data, n);
            buffer += size_t(n) * 16;
        }
    }
}
