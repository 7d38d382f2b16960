#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Persistence/Serialize/OffsetPtr.h"

// Four float lanes for SIMD loads; a float3 carries no meaning in its fourth
// lane. Stored data holds three floats for a float3 and four for a float4;
// a blob image (which is memory) holds all four lanes of both.
struct alignas(16) float3
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    static const char* GetTypeString() { return "float3"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        if constexpr (requires { TransferFunction::IsBlobWrite(); })
            transfer.Transfer(w, "w");
    }
};

struct alignas(16) float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    static const char* GetTypeString() { return "float4"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

// Element types of blob arrays, as their stored form names them and how
// many stored bytes an element takes at least (for checking stored counts).
template <class T> struct BlobElementTraits
{
    static constexpr bool kIsScalar = false;
    static constexpr size_t kMinStoredSize = 4;
};
#define SORVI_BLOB_SCALAR(Type)                                                                                        \
    template <> struct BlobElementTraits<Type>                                                                         \
    {                                                                                                                  \
        static constexpr bool kIsScalar = true;                                                                        \
        static constexpr size_t kMinStoredSize = sizeof(Type);                                                         \
    };
SORVI_BLOB_SCALAR(uint32_t)
SORVI_BLOB_SCALAR(int32_t)
SORVI_BLOB_SCALAR(float)
SORVI_BLOB_SCALAR(bool)
SORVI_BLOB_SCALAR(uint8_t)
#undef SORVI_BLOB_SCALAR
template <> struct BlobElementTraits<float3>
{
    static constexpr bool kIsScalar = false;
    static constexpr size_t kMinStoredSize = 12;
};
template <> struct BlobElementTraits<float4>
{
    static constexpr bool kIsScalar = false;
    static constexpr size_t kMinStoredSize = 16;
};
template <> struct BlobElementTraits<Vector2f>
{
    static constexpr bool kIsScalar = false;
    static constexpr size_t kMinStoredSize = 8;
};
