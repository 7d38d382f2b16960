#pragma once

// Console lines that any sender's datagrams can cause, each printed at most
// once an interval: the first at once; those within the interval after it
// are counted, and the count is printed with the last of them once the
// interval is over (at the next such line, or at Flush). A flood of bad
// datagrams so costs one line a second, not one line a datagram.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

class SNetLineLimiter
{
public:
    using Clock = std::function<uint32_t()>;
    // Milliseconds from the clock.
    explicit SNetLineLimiter(Clock clock, uint32_t intervalMs = 1000);

    // The format (a literal: its address is the line's key) with its arguments.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Prints the counts of the lines whose interval is over.
    void Flush();

private:
    struct Line
    {
        uint32_t printedAt = 0;
        uint64_t held = 0;
        std::string last;
    };
    void PrintHeld(Line& line, uint32_t now);

    Clock m_Clock;
    uint32_t m_Interval;
    std::mutex m_Lock;
    std::unordered_map<const char*, Line> m_Lines;
};
