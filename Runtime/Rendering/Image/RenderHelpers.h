#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/Rendering/Image/ColorSpaceConversion.h"

#include <cstddef>
#include <cstdint>

struct AABB;

// Red, green and blue through LinearToGammaSpace; alpha unchanged.
ColorRGBA LinearToGammaColor(const ColorRGBA& color);
// Converts only in a gamma project (colour space 0) / a linear project (1).
ColorRGBA LinearToGammaColorIfGammaProject(const ColorRGBA& color);
ColorRGBA LinearToGammaColorIfLinearProject(const ColorRGBA& color);

// floor(x + 0.5).
int RoundHalfUpToInt(float x);
// Rounds x and y, and the right and top edges, to integers.
RectInt RectfToRectInt(const Rectf& rect);
// Roots of a x^2 + b x + c (a near 0 solves the linear case); the count.
int SolveQuadratic(float a, float b, float c, float& root1, float& root2);
// Roots of x^3 + a x^2 + b x + c, in double precision; the count (1 or 3).
int SolveCubic(double a, double b, double c, double& root1, double& root2, double& root3);
// False when a centre or extent component is infinite or NaN.
bool IsFinite(const AABB& box);

// An array of 32-bit values in temporary job memory: storage, size, capacity.
struct TempJobIntArray
{
    int32_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};
// Storage for n values (16-byte aligned, "TempJobAlloc"), size 0, capacity n;
// false (and an empty array) when memory ran out.
bool AllocTempJobIntArray(TempJobIntArray& array, size_t n);
// Releases the storage and clears the array.
void FreeTempJobIntArray(TempJobIntArray& array);
// Five arrays, each with the capacity of its count.
bool AllocTempJobIntArrays5(const size_t counts[5], TempJobIntArray arrays[5]);
