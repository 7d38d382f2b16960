/*
 * Formats a console line, then prints or holds it according to when a line of the same format was
 * last printed. Print and Flush share the table of lines under one lock, and both bring out a held
 * count through PrintHeld.
 */
#include "Runtime/Net/Transport/SNetLineLimiter.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "Runtime/Foundation/Logging/LogAssert.h"

SNetLineLimiter::SNetLineLimiter(Clock clock, uint32_t intervalMs) : m_Clock(std::move(clock)), m_Interval(intervalMs)
{
}

void SNetLineLimiter::PrintHeld(Line& line, uint32_t now)
{
    PrintfConsole("Log: {%llu} more in the last {%u} ms: %s", static_cast<unsigned long long>(line.held),
                  now - line.printedAt, line.last.c_str());
    line.held = 0;
    line.last.clear();
}

void SNetLineLimiter::Print(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    const uint32_t now = m_Clock();
    std::lock_guard<std::mutex> guard(m_Lock);
    auto [entry, first] = m_Lines.try_emplace(format);
    Line& line = entry->second;
    // With an interval of 1000 ms and a print at 5000, a line at 5400 is held and one at 6000 is
    // printed, after the count of those held.
    if (!first && now - line.printedAt < m_Interval)
    {
        ++line.held;
        line.last = text;
        return;
    }
    if (line.held != 0)
        PrintHeld(line, now);
    PrintfConsole("%s", text);
    line.printedAt = now;
}

void SNetLineLimiter::Flush()
{
    const uint32_t now = m_Clock();
    std::lock_guard<std::mutex> guard(m_Lock);
    for (auto& [format, line] : m_Lines)
        if (line.held != 0 && now - line.printedAt >= m_Interval)
        {
            PrintHeld(line, now);
            line.printedAt = now;
        }
}
