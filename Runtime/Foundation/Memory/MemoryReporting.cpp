#include "Runtime/Foundation/Memory/MemoryReporting.h"

#include <cstdarg>
#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"

void MemoryPrintConsole(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    PrintfConsole("%s", buffer);
}

void MemoryPrintConsoleText(const char* text)
{
    PrintfConsole("%s", text);
}

void MemoryLogMessage(const char* message, uint32_t mode, const char* file, int line)
{
    LogMessage(message, 0, file, line, mode);
}
