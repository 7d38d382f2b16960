// Joystick numbers and axis indices read back from the preferences.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Shell/Settings/InputBindingText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t value = 0;
    (void)ParseBindingNumber(text.c_str(), value);
    return 0;
}
