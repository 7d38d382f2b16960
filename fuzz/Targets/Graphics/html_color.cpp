// Colour names and "#" hexadecimal colours.

#include "Runtime/Foundation/Math/ColorUtility.h"
#include "Runtime/Foundation/Strings/String.h"

// Builds a string of exactly the input's length and parses it once; acceptance and refusal both
// end normally.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const String text(reinterpret_cast<const char*>(data), size, kMemString);
    ColorRGBA32 colour;
    (void)DoTryParseHtmlColor(text, colour);
    return 0;
}
