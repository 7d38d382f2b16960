#pragma once

// Console lines that may come again and again (a flood of bad datagrams, a
// script that throws in every frame), each printed at most once an interval:
// the first at once; those within the interval after it are counted, and the
// count is printed with the last of them once the interval is over (at the
// next such line, or at Flush). A line is known by its key: the format given
// to Print, or the key given to Take. A flood so costs one line a second, not
// one line each.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

class LogLineLimiter
{
public:
    using Clock = std::function<uint32_t()>;
    // Milliseconds from the clock.
    explicit LogLineLimiter(Clock clock, uint32_t intervalMs = 1000);

    // Prints the format with its arguments, the format being the line's key.
    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Whether the caller is to print the line of the key now (the count of
    // those held before it has been printed); false when it is held, counted
    // with its text (which the count's line ends with).
    bool Take(const std::string& key, const std::string& text);
    // Prints the counts of the lines whose interval is over, and forgets the
    // lines that have nothing held and no interval running.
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
    std::unordered_map<std::string, Line> m_Lines;
};
