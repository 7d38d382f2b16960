// UTF-8 to UTF-16 and back, on the bytes and on the bytes read as UTF-16.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/UTF8.h"
#include "Runtime/Foundation/Utilities/UTF16Buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);

    // The raw direction: exactly the documented capacity.
    std::vector<uint16_t> units(size);
    size_t unitCount = 0;
    if (ConvertUTF8toUTF16Buffer(text, size, units.data(), &unitCount) && unitCount > size)
        __builtin_trap();

    DynamicArray<uint16_t> array(kMemString);
    if (ConvertUTF8toUTF16(text, size, array))
    {
        // Back to UTF-8: well-formed BMP input comes back unchanged or with U+FFFD.
        String back(kMemString);
        (void)ConvertUTF16toUTF8(array, back);
    }
    const String asString(text, size, kMemString);
    (void)ConvertUTF8StringToUTF16(asString, array);

    // The bytes as UTF-16 units, unpaired surrogates and all.
    const size_t count = size / 2;
    DynamicArray<uint16_t> wide(count, kMemString);
    if (count)
        memcpy(wide.Data(), data, count * 2);
    String utf8(kMemString);
    (void)ConvertUTF16toUTF8(wide, utf8);
    std::vector<char> raw(count * 4 + 1);
    if (ConvertUTF16toUTF8Buffer(wide.Data(), count, raw.data()) > count * 4)
        __builtin_trap();
    (void)IsAsciiUTF16(wide.Data(), count);
    std::vector<char> ascii(count + 1);
    (void)CopyAsciiUTF16ToBytes(ascii.data(), wide.Data(), count);

    // The scripting runtime's buffer from a NUL-terminated text.
    const std::string terminated(text, size);
    UTF16Buffer buffer;
    buffer.FromUTF8(terminated.c_str(), kMemString);
    UTF16Buffer copy(buffer);
    return 0;
}
