// The location of the first frame of a managed stack trace.

#include <string>

#include "Runtime/Mono/Runtime/StackTraceText.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const String text(reinterpret_cast<const char*>(data), size, kMemString);
    String file;
    int32_t line = -1;
    ExtractFileAndLineFromStackTrace(text, file, line);
    if (line < -1 || file.Size() > size)
        __builtin_trap();
    return 0;
}
