#pragma once

#include <atomic>
#include <cstdint>

// Thin wrappers over the Linux futex calls that the blocking primitives of
// this folder sleep on. Both take the address of a 32-bit atomic word.

// Sleeps while the word holds expected. Returns on a wake-up, when the word
// already differs, or when a signal interrupts the sleep (returns false then);
// callers always re-check their condition.
bool FutexWait(std::atomic<int32_t>* word, int32_t expected);
// The same, giving up after about milliseconds (returns true then).
bool FutexWaitFor(std::atomic<int32_t>* word, int32_t expected, uint32_t milliseconds);
// Wakes at most count sleepers of the word.
void FutexWake(std::atomic<int32_t>* word, int32_t count);

// One processor pause for spin loops.
inline void CpuPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}
