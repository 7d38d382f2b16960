// The attribute text of legacy material curves, as stored in clips.

#include <string>

#include "Runtime/Animation/Legacy/LegacyMaterialAttribute.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    LegacyMaterialAttribute parsed;
    (void)ParseLegacyMaterialAttribute(text.c_str(), parsed);
    return 0;
}
