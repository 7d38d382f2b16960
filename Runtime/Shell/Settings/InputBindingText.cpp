#include "Runtime/Shell/Settings/InputBindingText.h"

#include <cerrno>
#include <cstdlib>

bool ParseBindingNumber(const char* text, int32_t& out)
{
    if (text == nullptr || text[0] == 0)
        return false;
    const char* digits = text + ((text[0] == '-' || text[0] == '+') ? 1 : 0);
    if (*digits == 0)
        return false;
    for (const char* c = digits; *c != 0; ++c)
        if (*c < '0' || *c > '9')
            return false;
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    if (errno != 0 || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = int32_t(value);
    return true;
}
