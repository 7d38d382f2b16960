// The skinning kernels, included once for each instruction set by
// Skinning.cpp (SORVI_SKIN_WIDE set for the AVX build, which blends two
// matrix columns per operation); both give the same values bit for bit.

struct Columns
{
    __m128 c0, c1, c2, c3;
};

SORVI_SKIN_INLINE Columns Load(const Matrix4x4f& m)
{
    return {_mm_loadu_ps(m.m_Data), _mm_loadu_ps(m.m_Data + 4), _mm_loadu_ps(m.m_Data + 8),
            _mm_loadu_ps(m.m_Data + 12)};
}

#if !SORVI_SKIN_WIDE
SORVI_SKIN_INLINE Columns Blend(const Columns& a, __m128 wa, const Columns& b, __m128 wb)
{
    return {
        _mm_add_ps(_mm_mul_ps(a.c0, wa), _mm_mul_ps(b.c0, wb)), _mm_add_ps(_mm_mul_ps(a.c1, wa), _mm_mul_ps(b.c1, wb)),
        _mm_add_ps(_mm_mul_ps(a.c2, wa), _mm_mul_ps(b.c2, wb)), _mm_add_ps(_mm_mul_ps(a.c3, wa), _mm_mul_ps(b.c3, wb))};
}

SORVI_SKIN_INLINE Columns Add(const Columns& a, const Columns& b)
{
    return {_mm_add_ps(a.c0, b.c0), _mm_add_ps(a.c1, b.c1), _mm_add_ps(a.c2, b.c2), _mm_add_ps(a.c3, b.c3)};
}
#else
// Columns 0-1 and 2-3 of a matrix, eight lanes each: the blend of two
// columns takes one multiply and one add.
struct ColumnPairs
{
    __m256 c01, c23;
};

SORVI_SKIN_INLINE ColumnPairs LoadPairs(const Matrix4x4f& m)
{
    return {_mm256_loadu_ps(m.m_Data), _mm256_loadu_ps(m.m_Data + 8)};
}

SORVI_SKIN_INLINE ColumnPairs Blend(const ColumnPairs& a, const float& wa, const ColumnPairs& b, const float& wb)
{
    const __m256 va = _mm256_broadcast_ss(&wa);
    const __m256 vb = _mm256_broadcast_ss(&wb);
    return {_mm256_add_ps(_mm256_mul_ps(a.c01, va), _mm256_mul_ps(b.c01, vb)),
            _mm256_add_ps(_mm256_mul_ps(a.c23, va), _mm256_mul_ps(b.c23, vb))};
}

SORVI_SKIN_INLINE Columns Split(const ColumnPairs& p)
{
    return {_mm256_castps256_ps128(p.c01), _mm256_extractf128_ps(p.c01, 1), _mm256_castps256_ps128(p.c23),
            _mm256_extractf128_ps(p.c23, 1)};
}
#endif

// The weighted sum of the vertex's bone matrices (each column's products and
// sums in the same order on every path).
template <int Bones>
SORVI_SKIN_INLINE Columns VertexMatrix(const Matrix4x4f* matrices, const void* influences, uint32_t v)
{
    if constexpr (Bones == 1)
        return Load(matrices[static_cast<const int32_t*>(influences)[v]]);
#if SORVI_SKIN_WIDE
    else if constexpr (Bones == 2)
    {
        const BoneInfluence2& b = static_cast<const BoneInfluence2*>(influences)[v];
        return Split(
            Blend(LoadPairs(matrices[b.boneIndex[0]]), b.weight[0], LoadPairs(matrices[b.boneIndex[1]]), b.weight[1]));
    }
    else
    {
        const BoneInfluence& b = static_cast<const BoneInfluence*>(influences)[v];
        const ColumnPairs m01 =
            Blend(LoadPairs(matrices[b.boneIndex[0]]), b.weight[0], LoadPairs(matrices[b.boneIndex[1]]), b.weight[1]);
        const ColumnPairs m23 =
            Blend(LoadPairs(matrices[b.boneIndex[2]]), b.weight[2], LoadPairs(matrices[b.boneIndex[3]]), b.weight[3]);
        return Split({_mm256_add_ps(m01.c01, m23.c01), _mm256_add_ps(m01.c23, m23.c23)});
    }
#else
    else if constexpr (Bones == 2)
    {
        const BoneInfluence2& b = static_cast<const BoneInfluence2*>(influences)[v];
        return Blend(Load(matrices[b.boneIndex[0]]), _mm_set1_ps(b.weight[0]), Load(matrices[b.boneIndex[1]]),
                     _mm_set1_ps(b.weight[1]));
    }
    else
    {
        const BoneInfluence& b = static_cast<const BoneInfluence*>(influences)[v];
        const Columns m01 = Blend(Load(matrices[b.boneIndex[0]]), _mm_set1_ps(b.weight[0]),
                                  Load(matrices[b.boneIndex[1]]), _mm_set1_ps(b.weight[1]));
        const Columns m23 = Blend(Load(matrices[b.boneIndex[2]]), _mm_set1_ps(b.weight[2]),
                                  Load(matrices[b.boneIndex[3]]), _mm_set1_ps(b.weight[3]));
        return Add(m01, m23);
    }
#endif
}

// Four floats at any byte address.
SORVI_SKIN_INLINE __m128 Load4(const uint8_t* p)
{
    return _mm_loadu_ps(reinterpret_cast<const float*>(p));
}

SORVI_SKIN_INLINE void Store4(uint8_t* p, __m128 v)
{
    _mm_storeu_ps(reinterpret_cast<float*>(p), v);
}

// m's 3x3 part times (x, y, z) of v (plus the translation for points); the
// fourth lane is v's own, or (Keep false, where the next attribute's store
// covers it) whatever the product gives.
template <bool Point, bool Keep = true> SORVI_SKIN_INLINE __m128 Transform(const Columns& m, __m128 v)
{
    __m128 r = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.c0, _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0))),
                                     _mm_mul_ps(m.c1, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)))),
                          _mm_mul_ps(m.c2, _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2))));
    if constexpr (Point)
        r = _mm_add_ps(r, m.c3);
    if constexpr (Keep)
    {
        // Keep lane 3 of the source: {r0, r1, r2, v3}.
        const __m128 keep = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
        r = _mm_or_ps(_mm_andnot_ps(keep, r), _mm_and_ps(keep, v));
    }
    return r;
}

// Packed: each attribute follows the one before it at 12 bytes, so that
// every store but the last has its fourth lane overwritten by the next. The
// vertex is read whole before it is written (the output may be the input).
template <int Channels, int Bones, bool Packed>
SORVI_SKIN_INLINE void SkinVertices(const uint8_t* source, uint32_t vertexCount, uint32_t normalOffset,
                                    uint32_t tangentOffset, uint32_t sourceStride, uint8_t* dest, uint32_t destStride,
                                    const Matrix4x4f* matrices, const void* influences)
{
    for (uint32_t v = 0; v < vertexCount; ++v)
    {
        const Columns m = VertexMatrix<Bones>(matrices, influences, v);
        const uint8_t* in = source + size_t(v) * sourceStride;
        uint8_t* out = dest + size_t(v) * destStride;
        const __m128 position = Load4(in);
        __m128 normal = position, tangent = position;
        if constexpr (Channels >= 1)
            normal = Load4(in + normalOffset);
        if constexpr (Channels >= 2)
            tangent = Load4(in + tangentOffset);
        Store4(out, Transform<true, !(Packed && Channels >= 1)>(m, position));
        if constexpr (Channels >= 1)
            Store4(out + normalOffset, Transform<false, !(Packed && Channels >= 2)>(m, normal));
        if constexpr (Channels >= 2)
            Store4(out + tangentOffset, Transform<false>(m, tangent));
    }
}

template <int Channels, int Bones>
void SkinKernelImpl(const uint8_t* source, uint32_t vertexCount, uint32_t normalOffset, uint32_t tangentOffset,
                    uint32_t sourceStride, uint8_t* dest, uint32_t destStride, const Matrix4x4f* matrices,
                    const void* influences)
{
    const bool packed = Channels >= 1 && normalOffset == 12 && (Channels < 2 || tangentOffset == 24);
    if (packed)
        SkinVertices<Channels, Bones, true>(source, vertexCount, normalOffset, tangentOffset, sourceStride, dest,
                                            destStride, matrices, influences);
    else
        SkinVertices<Channels, Bones, false>(source, vertexCount, normalOffset, tangentOffset, sourceStride, dest,
                                             destStride, matrices, influences);
}

const SkinKernel kKernels[3][3] = {
    {SkinKernelImpl<0, 1>, SkinKernelImpl<0, 2>, SkinKernelImpl<0, 4>},
    {SkinKernelImpl<1, 1>, SkinKernelImpl<1, 2>, SkinKernelImpl<1, 4>},
    {SkinKernelImpl<2, 1>, SkinKernelImpl<2, 2>, SkinKernelImpl<2, 4>},
};
