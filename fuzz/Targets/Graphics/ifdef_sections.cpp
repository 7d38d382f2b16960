// The stage sections of a combined program text, asked for in the order the
// OpenGL device asks, each call on the previous call's remaining text.

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    String text(reinterpret_cast<const char*>(data), size, kMemString);
    for (const char* stage : {"VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL"})
    {
        String remaining;
        const String section = ExtractIfdefSections(stage, text, remaining);
        if (section.Length() + remaining.Length() > text.Length())
            __builtin_trap();
        text = remaining;
    }
    return 0;
}
