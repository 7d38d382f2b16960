/*
 * Lets binding code read managed strings and raise managed exceptions through a table of function
 * pointers, of which one file-wide copy is kept. Without the matching pointer, a string converts
 * to empty and an exception becomes an error log line. The two raising functions format their text
 * through the same helper.
 */
#include "Runtime/Mono/ScriptingBindingHelpers.h"

#include <cstdarg>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Strings/UTF8.h"

namespace
{
ScriptingBindingServices s_Services;

void Raise(const char* exceptionClass, const char* format, va_list args)
{
    const String message = FormatStringV(format, args);
    if (s_Services.raiseException != nullptr)
        s_Services.raiseException(exceptionClass, message.CStr());
    else
        ErrorString(FormatString("%s: %s", exceptionClass, message.CStr()));
}
} // namespace

void SetScriptingBindingServices(const ScriptingBindingServices& services)
{
    // The table is copied, so the caller's struct need not outlive this call.
    s_Services = services;
}

const ScriptingBindingServices& GetScriptingBindingServices()
{
    return s_Services;
}

String ScriptingStringToEngineString(ScriptingStringPtr text)
{
    String result;
    if (text == nullptr || s_Services.stringChars == nullptr)
        return result;
    int32_t length = 0;
    const uint16_t* units = s_Services.stringChars(text, &length);
    if (units == nullptr || length <= 0)
        return result;
    // The converter asks for room of four bytes per unit.
    if (!result.Resize(static_cast<size_t>(length) * 4))
        return String();
    // The buffer gets its largest possible size first and is then cut to the bytes written: 3
    // ASCII units reserve 12 bytes and end as 3.
    const size_t written = ConvertUTF16toUTF8Buffer(units, static_cast<size_t>(length), result.GetMutableData());
    result.Resize(written);
    return result;
}

void RaiseNullReferenceExceptionFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Raise("NullReferenceException", format, args);
    va_end(args);
}

void RaiseSorviException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Raise("SorviException", format, args);
    va_end(args);
}
