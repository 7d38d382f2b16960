/*
 * Stateless helpers for rendering code: gamma conversion that depends on the active colour space,
 * rounding, polynomial roots, a finiteness test and integer arrays in temporary job memory. The
 * solvers return how many root arguments they wrote and leave the others untouched. Array storage
 * obtained here goes back through FreeTempJobIntArray, which passes the same memory label.
 */
#include "Runtime/Rendering/Image/RenderHelpers.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"

ColorRGBA LinearToGammaColor(const ColorRGBA& color)
{
    return ColorRGBA(LinearToGammaSpace(color.r), LinearToGammaSpace(color.g), LinearToGammaSpace(color.b), color.a);
}

ColorRGBA LinearToGammaColorIfGammaProject(const ColorRGBA& color)
{
    return GetActiveColorSpace() == 0 ? LinearToGammaColor(color) : color;
}

ColorRGBA LinearToGammaColorIfLinearProject(const ColorRGBA& color)
{
    return GetActiveColorSpace() == 1 ? LinearToGammaColor(color) : color;
}

int RoundHalfUpToInt(float x)
{
    // floor(x + 0.5) itself: subtracting 0.99999994 before truncating in
    // float would round a negative whole x + 0.5 (-2.0) down one more (-3).
    return static_cast<int>(std::floor(x + 0.5f));
}

RectInt RectfToRectInt(const Rectf& rect)
{
    RectInt out;
    out.x = RoundHalfUpToInt(rect.x);
    out.y = RoundHalfUpToInt(rect.y);
    // The size comes from the rounded edges, not from rounding the width: x 0.4 and width 1.2 give
    // edges 0 and 2, so 2 and not 1. Rectangles that meet at the same edge value still meet
    // afterwards.
    out.width = RoundHalfUpToInt(rect.x + rect.width) - out.x;
    out.height = RoundHalfUpToInt(rect.y + rect.height) - out.y;
    return out;
}

int SolveQuadratic(float a, float b, float c, float& root1, float& root2)
{
    if (std::fabs(a) < 0.00001f)
    {
        if (std::fabs(b) > 0.00001f)
        {
            root1 = -c / b;
            return 1;
        }
        return 0;
    }
    const float d = b * b - 4.0f * a * c;
    if (d < 0.0f)
        return 0;
    const float s = std::sqrt(d);
    // A zero d still counts as two equal roots. x^2 - 3x + 2 has d = 1 and gives 2, then 1; a
    // negative a swaps which is larger.
    root1 = (s - b) * (0.5f / a);
    root2 = (-s - b) * (0.5f / a);
    return 2;
}

int SolveCubic(double a, double b, double c, double& root1, double& root2, double& root3)
{
    const double a3 = a / 3.0;
    const double q = a3 * a3 * a3 - a3 * b / 2.0 + c / 2.0;
    const double p = b / 3.0 - a3 * a3;
    const double d = q * q + p * p * p;
    if (d > 0.0)
    {
        const double e = std::cbrt(std::sqrt(d) - q);
        root1 = e - (p / e + a3);
        return 1;
    }
    // Here d <= 0 forces p <= 0, so the square root is real. x^3 - x has p = -1/3 and q = 0, so t
    // is pi/2 and the roots come out as 1, -1 and 0.
    const double r = std::sqrt(-p * p * p);
    // r is 0 only for a triple root; acos then takes the clamped ratio.
    const double ratio = r != 0.0 ? -q / r : 1.0;
    const double t = std::acos(ratio < -1.0 ? -1.0 : (ratio > 1.0 ? 1.0 : ratio));
    const double cr = std::cbrt(r);
    const double g = cr != 0.0 ? cr - p / cr : 0.0;
    root1 = g * std::cos(t / 3.0) - a3;
    root2 = g * std::cos((t + 6.2831855) / 3.0) - a3;
    root3 = g * std::cos((t + 12.566371) / 3.0) - a3;
    return 3;
}

bool IsFinite(const AABB& box)
{
    const float values[6] = {box.m_Center.x, box.m_Center.y, box.m_Center.z,
                             box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    for (float v : values)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        // All exponent bits set means infinity or NaN, of either sign.
        if ((bits & 0x7F800000u) == 0x7F800000u)
            return false;
    }
    return true;
}

bool AllocTempJobIntArray(TempJobIntArray& array, size_t n)
{
    // Overwrites without freeing, so storage still held must be released first.
    array = TempJobIntArray();
    if (n > SIZE_MAX / sizeof(int32_t))
        return false;
    void* storage = LabelAlloc(n * sizeof(int32_t), 16, kMemTempJobAlloc, kAllocateOptionReturnNullIfOutOfMemory,
                               __FILE__, __LINE__);
    if (storage == nullptr)
        return false;
    array.data = static_cast<int32_t*>(storage);
    array.capacity = n;
    return true;
}

void FreeTempJobIntArray(TempJobIntArray& array)
{
    if (array.data != nullptr)
        LabelFree(array.data, kMemTempJobAlloc);
    array = TempJobIntArray();
}

bool AllocTempJobIntArrays5(const size_t counts[5], TempJobIntArray arrays[5])
{
    bool ok = true;
    // The call stands before && so that one failure does not skip the later arrays. On false the
    // caller still has to free those that succeeded.
    for (int i = 0; i < 5; ++i)
        ok = AllocTempJobIntArray(arrays[i], counts[i]) && ok;
    return ok;
}
