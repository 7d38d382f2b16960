/*
 * Turns queue text into a number by upper-casing it, matching a known name at its start and adding
 * the offset that follows. "Geometry+1" matches GEOMETRY, leaves "+1" and gives 2001.
 */
#include "Runtime/Rendering/Shaders/ShaderPass.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

// The render queue of a pass or shader tag: a queue name, optionally followed
// by a signed offset ("Geometry+1"), matched without regard to case.
namespace
{
// Changes only ASCII letters, so the locale has no effect; null becomes an empty string, which
// matches no queue.
std::string UpperQueueText(const char* text)
{
    std::string out(text != nullptr ? text : "");
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}
} // namespace

// On false, *queue is left unwritten.
bool ParseRenderQueue(const char* text, int32_t* queue)
{
    static const struct
    {
        const char* name;
        int32_t value;
    } kQueues[] = {
        {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
    const std::string upper = UpperQueueText(text);
    for (const auto& q : kQueues)
    {
        const size_t n = strlen(q.name);
        if (upper.size() < n || upper.compare(0, n, q.name) != 0)
            continue;
        if (upper.size() == n)
        {
            *queue = q.value;
            return true;
        }
        const char* rest = upper.c_str() + n;
        char* end = nullptr;
        errno = 0;
        const long offset = strtol(rest, &end, 10);
        // The 4000 margin equals the largest base value, so the addition below cannot overflow
        // int32_t.
        if (end != rest && errno == 0 && offset >= INT32_MIN + 4000 && offset <= INT32_MAX - 4000)
        {
            *queue = q.value + int32_t(offset);
            return true;
        }
    }
    return false;
}
