#include "Runtime/Foundation/Utilities/GUID.h"

#include "Runtime/Foundation/Strings/String.h"

#include <cerrno>
#include <cstddef>
#include <sys/random.h>

namespace
{
constexpr int kGuidFailure = static_cast<int>(0x80004005u); // the system's generic failure code

bool FillRandom(void* buffer, size_t size)
{
    uint8_t* p = static_cast<uint8_t*>(buffer);
    while (size > 0)
    {
        const ssize_t got = getrandom(p, size, 0);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}
} // namespace

int GUID::Init()
{
    if (!FillRandom(data, sizeof(data)))
    {
        data[0] = data[1] = data[2] = data[3] = 0;
        return kGuidFailure;
    }
    // Version 4 in the top nibble of the third 16-bit field, variant 10b in
    // the top bits of the eighth byte, as the system's GUIDs carry them.
    data[1] = (data[1] & 0x0FFFFFFFu) | 0x40000000u;
    data[2] = (data[2] & ~0xC0u) | 0x80u;
    return 0;
}

String GUIDToString(const GUID& guid)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    char text[32];
    for (int w = 0; w < 4; ++w)
        for (int d = 0; d < 8; ++d)
            text[w * 8 + d] = kDigits[(guid.data[w] >> (28 - 4 * d)) & 15];
    return String(text, sizeof(text), kMemString);
}
