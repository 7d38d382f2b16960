/*
 * Print formats a line and asks Take whether it may go out. Take and Flush share one record for
 * each key under the lock and leave printing a held count to PrintHeld.
 */
#include "Runtime/Foundation/Logging/LogLineLimiter.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "Runtime/Foundation/Logging/LogAssert.h"

LogLineLimiter::LogLineLimiter(Clock clock, uint32_t intervalMs) : m_Clock(std::move(clock)), m_Interval(intervalMs) {}

void LogLineLimiter::PrintHeld(Line& line, uint32_t now)
{
    PrintfConsole("Log: {%llu} more in the last {%u} ms: %s", static_cast<unsigned long long>(line.held),
                  now - line.printedAt, line.last.c_str());
    line.held = 0;
    line.last.clear();
}

void LogLineLimiter::Print(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    if (Take(format, text))
        PrintfConsole("%s", text);
}

bool LogLineLimiter::Take(const std::string& key, const std::string& text)
{
    const uint32_t now = m_Clock();
    std::lock_guard<std::mutex> guard(m_Lock);
    auto [entry, first] = m_Lines.try_emplace(key);
    Line& line = entry->second;
    // Unsigned subtraction stays right when the clock wraps: printed at 0xFFFFFFF0 and asked at
    // 0x10 gives 32 ms. A new key skips the test, since its printedAt is still 0.
    if (!first && now - line.printedAt < m_Interval)
    {
        ++line.held;
        line.last = text;
        return false;
    }
    if (line.held != 0)
        PrintHeld(line, now);
    line.printedAt = now;
    return true;
}

void LogLineLimiter::Flush()
{
    const uint32_t now = m_Clock();
    std::lock_guard<std::mutex> guard(m_Lock);
    for (auto entry = m_Lines.begin(); entry != m_Lines.end();)
    {
        Line& line = entry->second;
        const bool over = now - line.printedAt >= m_Interval;
        if (over && line.held != 0)
        {
            PrintHeld(line, now);
            // Printing the count starts a new interval, so the record stays until a later Flush
            // finds that interval over and nothing held.
            line.printedAt = now;
        }
        else if (over)
        {
            // Forgotten: its next line is printed at once, as it would be.
            entry = m_Lines.erase(entry);
            continue;
        }
        ++entry;
    }
}
