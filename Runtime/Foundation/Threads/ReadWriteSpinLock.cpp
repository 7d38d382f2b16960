#include "Runtime/Foundation/Threads/ReadWriteSpinLock.h"

#include <cstddef>

void SpinReadGuard::Acquire(std::atomic<int32_t>* word)
{
    // The first attempt expects a free word; a failed one retries at once
    // with the value it saw, pausing only while a writer holds the word.
    int32_t expected = 0;
    while (!word->compare_exchange_strong(expected, expected + 1, std::memory_order_seq_cst))
    {
        if (expected == ReadWriteSpinLock::kWriter)
        {
            expected = 0;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }
}

bool LockedSortedIntSet::Contains(int32_t value)
{
    SpinReadGuard guard(&lock.word);
    const int32_t* position = begin;
    ptrdiff_t count = end - begin;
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
