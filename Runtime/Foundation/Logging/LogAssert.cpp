#include "Runtime/Foundation/Logging/LogAssert.h"

#include "Runtime/Foundation/Strings/String.h"

LogType GetLogType(uint32_t mode)
{
    if (mode & kLogTypeExceptionMask)
        return kLogTypeException;
    if (mode & kLogTypeErrorMask)
        return kLogTypeError;
    if (mode & kLogTypeAssertMask)
        return kLogTypeAssert;
    if (mode & kLogTypeWarningMask)
        return kLogTypeWarning;
    return kLogTypeLog;
}

const char* LogMacroText(const String& text)
{
    return text.CStr();
}

void LogMessage(const char* message, int errorCode, const char* file, int line, uint32_t mode, const Object*, int, int)
{
    if (!message)
        message = "";
    if (errorCode != 0)
        printf("%s\n \n(Error: %i Filename: %s Line: %i)\n\n", message, errorCode, file ? file : "", line);
    else if (mode & kLogModeWithLocationMask || GetLogType(mode) != kLogTypeLog)
        printf("%s\n \n(Filename: %s Line: %i)\n\n", message, file ? file : "", line);
    else
        printf("%s\n", message);
    fflush(stdout);
}

void PrintfConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    fflush(stdout);
}
