#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>

// Helpers for code that runs inside a crash signal handler. None of them
// allocates, takes a lock or touches stdio; they use only async-signal-safe
// system calls (open, read, write, close, fstat, pipe2, readlink).

// printf-style formatting into a fixed buffer, always NUL-terminated when the
// capacity is not 0. Conversions: %d %i %u %x %X %p %s %c %%, the flags '-'
// and '0', a width (digits or '*'), a precision for %s (digits or '*') and
// the length modifiers h, l, ll, z, j and t. %p writes 16 upper-case hex
// digits without a "0x" prefix. Answers the length written.
int SafeFormat(char* buffer, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
int SafeVFormat(char* buffer, size_t capacity, const char* format, va_list args);

// Writes all bytes, retrying after interruptions; false when the descriptor
// refuses them.
bool SafeWrite(int descriptor, const void* data, size_t size);
bool SafeWriteText(int descriptor, const char* text);

// Whether two descriptors name the same open file (the log and standard
// error are often one file once the log redirects both).
bool SafeSameFile(int a, int b);

// Reads memory that may not be mapped: the bytes are pushed through a pipe,
// and the kernel refuses unreadable addresses instead of faulting.
class SafeMemoryReader
{
public:
    SafeMemoryReader() = default;
    ~SafeMemoryReader() { Close(); }
    SafeMemoryReader(const SafeMemoryReader&) = delete;
    SafeMemoryReader& operator=(const SafeMemoryReader&) = delete;

    // Creates the pipe (non-blocking, closed on exec); true when it exists.
    bool Open();
    void Close();
    bool IsOpen() const { return m_Pipe[0] >= 0; }
    // Copies size bytes (at most 4096 per call) from address; false when any
    // of them cannot be read.
    bool Read(const void* address, void* out, size_t size) const;

private:
    int m_Pipe[2] = {-1, -1};
};

// One line of /proc/<pid>/maps. The path points into the reader's line
// buffer and is valid only during the callback; empty for anonymous memory.
struct MemoryMapping
{
    uintptr_t start;
    uintptr_t end;
    uint64_t offset;
    char permissions[5];
    const char* path;
    size_t pathLength;
};

// Calls back for every mapping of the process, in address order; the callback
// answers false to stop. False when the list cannot be opened. A pid of 0
// means the calling process.
bool ForEachMemoryMapping(bool (*callback)(const MemoryMapping& mapping, void* user), void* user, int pid = 0);

// The mapping that holds address; false when none does.
bool FindMemoryMapping(uintptr_t address, MemoryMapping& out, char* pathBuffer, size_t pathCapacity);

// Writes a time as the crash reporter's time stamp "%d-%02d-%02d_%02d%02d%02d"
// (year, month, day, hour, minute, second) in local time, given the seconds
// east of UTC. Seconds are rounded down to an even number, the two-second
// resolution of the DOS date and time form.
void FormatCrashTimeStamp(char* out, size_t capacity, time_t utcSeconds, long utcOffsetSeconds);
// Seconds east of UTC of the local time zone at that moment (not signal-safe).
long GetUtcOffsetSeconds(time_t at);

// Looks up "Key:" in a /proc text file such as /proc/meminfo or
// /proc/self/status and answers the first number after it; false when the
// file or the key is missing.
bool ReadProcNumber(const char* path, const char* key, uint64_t& value);
