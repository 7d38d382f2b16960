#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"

// One built-in texture entry: the texture id, then four words read by the
// shader value packing (the second is the entry's property name id: its index
// with the built-in texture flag).
struct BuiltinTextureEntry
{
    int32_t textureID;
    int32_t words[4];
};
constexpr uint32_t kBuiltinTextureNameFlag = 0xC0000000u;

// The values of the built-in shader parameters a device keeps, indexed as in
// the built-in name tables. The layout is the packed one the shader value
// packing reads: 113 vectors, 19 matrices, 23 texture entries.
struct BuiltinShaderParamValues
{
    BuiltinShaderParamValues();

    Vector4f vectors[kBuiltinShaderVectorParamCount];
    Matrix4x4f matrices[kBuiltinShaderMatrixParamCount];
    BuiltinTextureEntry textures[kBuiltinShaderTextureParamCount];
};
static_assert(sizeof(Vector4f) == 16 && sizeof(Matrix4x4f) == 64);
static_assert(sizeof(BuiltinShaderParamValues) == 3484);

// Built-in matrix indices the device writes itself.
enum BuiltinMatrixIndex
{
    kBuiltinMatrixProjection = 0,
    kBuiltinMatrixView = 1,
    kBuiltinMatrixInverseView = 2,
    kBuiltinMatrixViewProjection = 3
};
// Built-in vector indices the device writes itself.
constexpr int kBuiltinVectorProjectionParams = 38;
constexpr int kBuiltinVectorStereoEyeIndex = 111;
