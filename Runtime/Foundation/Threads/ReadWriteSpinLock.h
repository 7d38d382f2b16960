#pragma once

#include <atomic>
#include <cstdint>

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
    explicit SpinReadGuard(std::atomic<int32_t>* word) : m_Word(word) { Acquire(word); }
    ~SpinReadGuard() { m_Word->fetch_sub(1, std::memory_order_seq_cst); }
    SpinReadGuard(const SpinReadGuard&) = delete;
    SpinReadGuard& operator=(const SpinReadGuard&) = delete;

    // Takes one reader hold on the word; the caller gives it back with an
    // atomic decrement.
    static void Acquire(std::atomic<int32_t>* word);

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
