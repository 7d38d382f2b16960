#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Objects/BaseObject.h"

class Texture2D;

// Small routines of the engine kept beside the GI code: the reader side of
// the spin reader-writer lock word, a locked sorted set of ints, the creation
// of an empty registered texture and one step of harmonics accumulation.

// The spin reader-writer lock word: 0 free, n > 0 held by n readers,
// kWriter held by one writer. Changed only atomically.
struct ReadWriteSpinLock
{
    static constexpr int32_t kWriter = -15;
    std::atomic<int32_t> word{0};
};

// Holds a reader hold on a lock word from construction to destruction.
class SpinReadGuard
{
public:
    // Returns once the guard holds a reader hold (spins while a writer has it).
    explicit SpinReadGuard(std::atomic<int32_t>* word);
    ~SpinReadGuard() { m_Word->fetch_sub(1, std::memory_order_seq_cst); }
    SpinReadGuard(const SpinReadGuard&) = delete;
    SpinReadGuard& operator=(const SpinReadGuard&) = delete;

private:
    std::atomic<int32_t>* m_Word;
};

// Ascending signed ints in [begin, end), read under the lock word.
struct LockedSortedIntSet
{
    ReadWriteSpinLock lock;
    const int32_t* begin = nullptr;
    const int32_t* end = nullptr;

    bool Contains(int32_t value);
};

// Makes a registered object in the given label: constructed, given its
// instance id, reset, then awoken with the mode (each in this order).
template <class T> T* NewRegisteredObject(int32_t mode, MemoryLabel label)
{
    constexpr size_t alignment = alignof(T) < 16 ? 16 : alignof(T);
    void* memory = LabelAlloc(sizeof(T), alignment, label, 0, "", 18);
    T* object = new (memory) T(label, kCreateObjectDefault);
    Object::RegisterNewInstance(object);
    object->Reset();
    object->OnCreatedOrLoaded(mode);
    return object;
}

// An empty, registered texture; callers pass mode 4 and kMemBaseObject.
Texture2D* NewTexture2D(int32_t mode, MemoryLabel label);

// coefficients[c][k] += colour[c] lane × basis[k] for k = 0..8, four
// coefficients per multiply and add. basis: twelve floats (nine used) in
// three aligned groups of four; colour: one aligned group of four per channel
// (red, green, blue) with the channel's weight in every lane.
void AddWeightedBasis(SphericalHarmonicsL2& coefficients, const float* basis, const float* colour);
