/*
 * Transforms a run of vertices into one tightly packed float stream for batching.
 * TransformVerticesForBatching loads the matrices and constants into a BatchTransform, then picks
 * one loop according to the channels the source has and the flags. The loops chain small writers
 * that return the advanced output pointer, so the order of calls is the output layout: position,
 * normal, colour, empty texture coordinate, extra data, tangent. Channels that are neither read
 * nor made take up no space.
 */
#include "Runtime/Rendering/Mesh/TransformVertices.h"

#include <cstring>
#include <emmintrin.h>

namespace
{
// What one loop needs, loaded once before it runs.
struct BatchTransform
{
    // Column by column: elements 0 to 2 are the x axis and 12 to 14 the translation. n holds its
    // three columns the same way.
    float m[16];
    float n[9];
    float negate; // -1 with the negate flag, else 1
    uint32_t color;
    // Moves forward by extraStride bytes for each vertex written, so it is a cursor and not a
    // fixed base.
    const uint8_t* extra;
    uint32_t extraStride;
    uint32_t extraFloats;
};

// Offsets are in bytes, so the addition happens before the cast to float.
inline const float* At(const uint8_t* p, int offset)
{
    return reinterpret_cast<const float*>(p + offset);
}

// The bottom row of the matrix is ignored and there is no divide by w, so the matrix is taken to
// be affine.
inline float* WritePosition(float* out, const BatchTransform& t, const float* p)
{
    out[0] = t.m[0] * p[0] + t.m[4] * p[1] + t.m[8] * p[2] + t.m[12];
    out[1] = t.m[1] * p[0] + t.m[5] * p[1] + t.m[9] * p[2] + t.m[13];
    out[2] = t.m[2] * p[0] + t.m[6] * p[1] + t.m[10] * p[2] + t.m[14];
    return out + 3;
}

// Directions take no translation. The result is not normalised, so a scaling matrix changes its
// length.
inline float* WriteNormal(float* out, const BatchTransform& t, const float* v)
{
    out[0] = t.n[0] * v[0] + t.n[3] * v[1] + t.n[6] * v[2];
    out[1] = t.n[1] * v[0] + t.n[4] * v[1] + t.n[7] * v[2];
    out[2] = t.n[2] * v[0] + t.n[5] * v[1] + t.n[8] * v[2];
    return out + 3;
}

// Tangents lie along the surface, so they use the position matrix without its translation, not the
// normal matrix. The w component is a sign and is copied unchanged.
inline float* WriteTangent(float* out, const BatchTransform& t, const float* v)
{
    out[0] = t.m[0] * v[0] + t.m[4] * v[1] + t.m[8] * v[2];
    out[1] = t.m[1] * v[0] + t.m[5] * v[1] + t.m[9] * v[2];
    out[2] = t.m[2] * v[0] + t.m[6] * v[1] + t.m[10] * v[2];
    out[3] = v[3];
    return out + 4;
}

// Advances the cursor inside t, which is why t is a non-const reference. Without extra data it
// returns out as it came, so the next channel follows directly.
inline float* WriteExtra(float* out, BatchTransform& t)
{
    if (t.extra == nullptr)
        return out;
    memcpy(out, t.extra, t.extraFloats * 4);
    t.extra += t.extraStride;
    return out + t.extraFloats;
}

// Positions alone, four lanes at a time: the columns are scaled and summed in
// the scalar order (x, then y, then z, then the translation), so every value
// is the scalar loop's. All but the last vertex store a fourth lane that the
// next vertex overwrites.
void PositionLoop(float* out, const BatchTransform& t, uint32_t count, const uint8_t* source, uint32_t stride)
{
    const __m128 c0 = _mm_loadu_ps(t.m), c1 = _mm_loadu_ps(t.m + 4), c2 = _mm_loadu_ps(t.m + 8),
                 c3 = _mm_loadu_ps(t.m + 12);
    // v + 1 < count leaves out the last vertex and also copes with a count of 0, where count - 1
    // would wrap around. With two vertices, the wide store fills floats 0 to 3 and the scalar
    // write then fills 3 to 5, ending exactly at the packed size.
    for (uint32_t v = 0; v + 1 < count; ++v, source += stride, out += 3)
    {
        const float* p = At(source, 0);
        // The components are loaded one by one, so no fourth float is read past a source position.
        __m128 r = _mm_mul_ps(c0, _mm_set1_ps(p[0]));
        r = _mm_add_ps(r, _mm_mul_ps(c1, _mm_set1_ps(p[1])));
        r = _mm_add_ps(r, _mm_mul_ps(c2, _mm_set1_ps(p[2])));
        _mm_storeu_ps(out, _mm_add_ps(r, c3));
    }
    if (count != 0)
        WritePosition(out, t, At(source, 0));
}

// The plain loops: source channels only.
template <bool Normal, bool Tangent>
void PlainLoop(float* out, BatchTransform t, uint32_t count, const uint8_t* source, int normalOffset, int tangentOffset,
               uint32_t stride)
{
    // t was passed by value, so moving its extra cursor does not affect the caller's copy.
    for (uint32_t v = 0; v < count; ++v, source += stride)
    {
        out = WritePosition(out, t, At(source, 0));
        if constexpr (Normal)
            out = WriteNormal(out, t, At(source, normalOffset));
        // Extra data goes before the tangent, and SynthesizingLoop keeps the same order.
        out = WriteExtra(out, t);
        if constexpr (Tangent)
            out = WriteTangent(out, t, At(source, tangentOffset));
    }
}

// The synthesising loops: what the source lacks is written from the flags.
template <bool Normal, bool Tangent>
void SynthesizingLoop(float* out, BatchTransform t, uint32_t count, const uint8_t* source, int normalOffset,
                      int tangentOffset, uint32_t stride, uint32_t flags)
{
    // The third column of the normal matrix is where it sends (0, 0, 1), so made normals face
    // along the transformed z axis, or against it with the negate flag. The value is the same for
    // all vertices and is computed once.
    const float normal[3] = {t.n[6] * t.negate, t.n[7] * t.negate, t.n[8] * t.negate};
    // The first matrix column is the transformed x axis, including a sign change from
    // kTransformNegateX. w carries the negate factor.
    const float tangent[4] = {t.m[0], t.m[1], t.m[2], t.negate};
    const bool makeNormal = (flags & kTransformSynthesizeNormal) != 0;
    const bool makeTangent = (flags & kTransformSynthesizeTangent) != 0;
    const bool color = (flags & kTransformWriteColor) != 0;
    const bool texCoord = (flags & kTransformWriteEmptyTexCoord) != 0;
    for (uint32_t v = 0; v < count; ++v, source += stride)
    {
        out = WritePosition(out, t, At(source, 0));
        // A normal in the source wins over the synthesise flag, so the two cannot both be written.
        // Tangents below follow the same rule.
        if constexpr (Normal)
            out = WriteNormal(out, t, At(source, normalOffset));
        else if (makeNormal)
        {
            memcpy(out, normal, 12);
            out += 3;
        }
        if (color)
        {
            // Copies the bits. An assignment would convert the integer to a float value and change
            // the stored colour.
            memcpy(out, &t.color, 4);
            out += 1;
        }
        if (texCoord)
        {
            out[0] = 0.0f;
            out[1] = 0.0f;
            out += 2;
        }
        out = WriteExtra(out, t);
        if constexpr (Tangent)
            out = WriteTangent(out, t, At(source, tangentOffset));
        else if (makeTangent)
        {
            memcpy(out, tangent, 16);
            out += 4;
        }
    }
}
} // namespace

// A negative normalOffset or tangentOffset means that the source lacks that channel. The
// destination needs room for vertexCount packed vertices: position, normal, 8 extra bytes and
// tangent make 12 + 12 + 8 + 16 = 48 bytes each. The result is the number of extra floats per
// vertex, or 0 without extra data.
int TransformVerticesForBatching(float* destination, const Matrix4x4f& matrix, uint32_t vertexCount,
                                 const uint8_t* source, int normalOffset, int tangentOffset, uint32_t sourceStride,
                                 const uint8_t* extraSource, uint32_t extraStride, uint32_t extraBytes, uint32_t flags,
                                 uint32_t color)
{
    BatchTransform t;
    // Works on a copy, so the sign flags below leave the caller's matrix as it was.
    memcpy(t.m, matrix.m_Data, sizeof(t.m));
    if (flags & kTransformNegateX)
        t.m[0] = -t.m[0];
    if (flags & kTransformNegateY)
        t.m[5] = -t.m[5];
    t.negate = (flags & kTransformNegateSynthesized) ? -1.0f : 1.0f;
    t.color = color;
    t.extra = extraSource;
    t.extraStride = extraStride;
    // Extra data is copied in whole floats, so a remainder below 4 bytes is dropped: 10 bytes give
    // 2 floats.
    t.extraFloats = extraBytes / 4;
    const bool normal = normalOffset >= 0;
    const bool tangent = tangentOffset >= 0;
    // The normal matrix only where normals are read or made: most batched
    // meshes are small, and for positions alone it cost about a third of
    // their loop.
    if (normal || (flags & kTransformSynthesizeNormal) != 0)
    {
        Matrix3x3f normalMatrix;
        normalMatrix.FromMatrix4x4(matrix);
        if (flags & kTransformNonUniformScale)
            normalMatrix.InvertTranspose();
        memcpy(t.n, normalMatrix.m_Data, sizeof(t.n));
    }
    else
        memset(t.n, 0, sizeof(t.n));
    // kTransformNegateSynthesized is left out because it adds no channel. On its own it still
    // selects a plain loop, where it has no effect.
    const uint32_t synthesis =
        kTransformSynthesizeNormal | kTransformWriteColor | kTransformWriteEmptyTexCoord | kTransformSynthesizeTangent;
    if ((flags & synthesis) == 0)
    {
        // The choice is made once per call, so the channel tests are resolved at compile time and
        // not repeated per vertex. PositionLoop is used only without extra data, because its
        // fourth lane relies on the next position following directly.
        if (normal && tangent)
            PlainLoop<true, true>(destination, t, vertexCount, source, normalOffset, tangentOffset, sourceStride);
        else if (normal)
            PlainLoop<true, false>(destination, t, vertexCount, source, normalOffset, tangentOffset, sourceStride);
        else if (tangent)
            PlainLoop<false, true>(destination, t, vertexCount, source, normalOffset, tangentOffset, sourceStride);
        else if (extraSource == nullptr)
            PositionLoop(destination, t, vertexCount, source, sourceStride);
        else
            PlainLoop<false, false>(destination, t, vertexCount, source, normalOffset, tangentOffset, sourceStride);
    }
    else
    {
        // The source channels are still template arguments here, while the flags are passed along
        // and tested inside the loop.
        if (normal && tangent)
            SynthesizingLoop<true, true>(destination, t, vertexCount, source, normalOffset, tangentOffset, sourceStride,
                                         flags);
        else if (normal)
            SynthesizingLoop<true, false>(destination, t, vertexCount, source, normalOffset, tangentOffset,
                                          sourceStride, flags);
        else if (tangent)
            SynthesizingLoop<false, true>(destination, t, vertexCount, source, normalOffset, tangentOffset,
                                          sourceStride, flags);
        else
            SynthesizingLoop<false, false>(destination, t, vertexCount, source, normalOffset, tangentOffset,
                                           sourceStride, flags);
    }
    // Depends on extraSource and extraBytes alone, so the result is the same even when vertexCount
    // is 0.
    return extraSource != nullptr ? static_cast<int>(extraBytes / 4) : 0;
}
