/*
 * Computes 32-bit CRCs over raw bytes, zero-terminated strings and UTF-16 text, a byte at a time
 * through one shared table. The text functions begin and end the state themselves, while
 * Crc32Update only advances a state that its caller carries. UTF-16 is hashed as its UTF-8 form,
 * so ASCII text gives the same value in either encoding.
 */
#include "Runtime/Foundation/Utilities/CRC32.h"

#include "Runtime/Foundation/Strings/UTF8.h"

namespace
{
struct Crc32Table
{
    uint32_t entries[256];

    Crc32Table()
    {
        for (uint32_t i = 0; i < 256; ++i)
        {
            // Eight shifts, low bit first: 128 shifts down to 1 in seven steps and the eighth
            // folds in the constant, so entries[128] is 0xEDB88320.
            uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
            entries[i] = c;
        }
    }
};
} // namespace

const uint32_t* GetCrc32Table()
{
    // Built once, thread-safely, before the first CRC is taken.
    static const Crc32Table table;
    return table.entries;
}

uint32_t Crc32Update(uint32_t state, const void* data, size_t length)
{
    const uint32_t* table = GetCrc32Table();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i)
        state = (state >> 8) ^ table[(state ^ p[i]) & 0xFF];
    return state;
}

uint32_t ComputeCRC32OfString(const char* text)
{
    if (text == nullptr)
        return 0;
    const uint32_t* table = GetCrc32Table();
    uint32_t state = Crc32Begin();
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
        state = (state >> 8) ^ table[(state ^ *p) & 0xFF];
    return Crc32End(state);
}

uint32_t ComputeCRC32OfUTF16(const uint16_t* units, size_t count)
{
    if (units == nullptr || count == 0)
        return 0;
    const uint32_t* table = GetCrc32Table();
    uint32_t state = Crc32Begin();
    bool ascii = true;
    for (size_t i = 0; i < count && ascii; ++i)
        ascii = units[i] <= 127;
    // Units up to 127 are their own UTF-8 byte, so no conversion is needed.
    if (ascii)
    {
        for (size_t i = 0; i < count; ++i)
            state = (state >> 8) ^ table[(state ^ units[i]) & 0xFF];
        return Crc32End(state);
    }
    // Convert in pieces on the stack, never splitting a surrogate pair.
    constexpr size_t kPieceUnits = 64;
    char utf8[kPieceUnits * 4];
    for (size_t done = 0; done < count;)
    {
        size_t n = count - done < kPieceUnits ? count - done : kPieceUnits;
        // With 100 units and a high surrogate at index 63, the pieces are 63 and 37 units long.
        if (done + n < count && n > 1 && units[done + n - 1] >= 0xD800 && units[done + n - 1] <= 0xDBFF)
            --n;
        const size_t bytes = ConvertUTF16toUTF8Buffer(units + done, n, utf8);
        state = Crc32Update(state, utf8, bytes);
        done += n;
    }
    return Crc32End(state);
}
