/*
 * Provides a spinning reader hold on an atomic word, a binary search made under that hold,
 * creation of a registered texture, and an SSE step that adds a weighted basis to harmonics
 * coefficients.
 */
#include "Runtime/GI/Enlighten/SharedRoutines.h"

#include <emmintrin.h>
#include <xmmintrin.h>

#include "Runtime/Rendering/Textures/Texture2D.h"

SpinReadGuard::SpinReadGuard(std::atomic<int32_t>* word) : m_Word(word)
{
    // The first attempt expects a free word; a failed one retries at once
    // with the value it saw, pausing only while a writer holds the word.
    int32_t expected = 0;
    while (!word->compare_exchange_strong(expected, expected + 1, std::memory_order_seq_cst))
    {
        if (expected == ReadWriteSpinLock::kWriter)
        {
            // Going back to 0 keeps a reader from ever counting up from the writer's value; the
            // next exchange succeeds only on a free word.
            expected = 0;
            _mm_pause();
        }
    }
}

bool LockedSortedIntSet::Contains(int32_t value)
{
    SpinReadGuard guard(&lock.word);
    const int32_t* position = begin;
    ptrdiff_t count = end - begin;
    // Finds the first element not below value. In {2, 5, 9}, looking for 5 narrows the count from
    // 3 to 1 to 0 and stops at index 1. An empty set skips the loop and returns false.
    while (count > 0)
    {
        const ptrdiff_t half = count / 2;
        if (position[half] < value)
        {
            position += half + 1;
            count -= half + 1;
        }
        else
            count = half;
    }
    return position != end && !(value < *position);
}

Texture2D* NewTexture2D(int32_t mode, MemoryLabel label)
{
    return NewRegisteredObject<Texture2D>(mode, label);
}

void AddWeightedBasis(SphericalHarmonicsL2& coefficients, const float* basis, const float* colour)
{
    const __m128 basisLow = _mm_load_ps(basis);
    const __m128 basisHigh = _mm_load_ps(basis + 4);
    const __m128 basisLast = _mm_load_ss(basis + 8);
    for (int c = 0; c < SphericalHarmonicsL2::kChannelCount; ++c)
    {
        // Channels lie nine floats apart, so they need unaligned loads, and the ninth value is
        // handled singly to leave the next channel untouched.
        float* channel = coefficients.sh + c * SphericalHarmonicsL2::kCoefficientCount;
        const __m128 weight = _mm_load_ps(colour + 4 * c);
        _mm_storeu_ps(channel, _mm_add_ps(_mm_loadu_ps(channel), _mm_mul_ps(weight, basisLow)));
        _mm_storeu_ps(channel + 4, _mm_add_ps(_mm_loadu_ps(channel + 4), _mm_mul_ps(weight, basisHigh)));
        _mm_store_ss(channel + 8, _mm_add_ss(_mm_load_ss(channel + 8), _mm_mul_ss(weight, basisLast)));
    }
}
