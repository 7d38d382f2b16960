/*
 * Converts managed strings to engine strings and raises managed exceptions by class name, both
 * through ScriptingBindingServicesSeam. The printf-style functions hand their arguments to Raise,
 * which formats them and passes the text to RaiseText, while fixed messages go to RaiseText
 * directly. With the null services a raise is only an error log line and control returns to the
 * caller, so code after a raise can still run.
 */
#include "Runtime/Mono/Runtime/ScriptingBindingHelpers.h"

#include <cstdarg>
#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Strings/UTF8.h"

void NullScriptingBindingServicesInterface::RaiseException(const char* exceptionClass, const char* message)
{
    ErrorString(FormatString("%s: %s", exceptionClass, message));
}

// The runtime is optional: a process that never loads it logs its exceptions.
SORVI_DEFINE_SEAM(ScriptingBindingServicesSeam, ScriptingBindingServicesInterface,
                  NullScriptingBindingServicesInterface, Mono, OptionalUntil(Mono))

namespace
{
void RaiseText(const char* exceptionClass, const char* message)
{
    ScriptingBindingServicesSeam()->RaiseException(exceptionClass, message);
}

void Raise(const char* exceptionClass, const char* format, va_list args)
{
    // The message is built on the stack; vsnprintf cuts longer text at the capacity and still
    // terminates it.
    char message[kScriptingExceptionMessageCapacity];
    vsnprintf(message, sizeof(message), format, args);
    RaiseText(exceptionClass, message);
}
} // namespace

String ScriptingStringToEngineString(ScriptingStringPtr text)
{
    String result;
    if (text == nullptr)
        return result;
    int32_t length = 0;
    const uint16_t* units = ScriptingBindingServicesSeam()->StringChars(text, &length);
    if (units == nullptr || length <= 0)
        return result;
    // Every character, zero ones too; an unpaired surrogate becomes U+FFFD.
    if (!result.Resize(static_cast<size_t>(length) * 3))
        return String();
    // Three bytes per UTF-16 unit is the worst case: a lone unit needs at most three, and a
    // surrogate pair turns two units into four bytes where six are reserved. The second Resize
    // trims the rest, so a single U+00E9 reserves three bytes and keeps two.
    const size_t written =
        ConvertUTF16toWellFormedUTF8Buffer(units, static_cast<size_t>(length), result.GetMutableData());
    result.Resize(written);
    return result;
}

bool ScriptingStringHasUnpairedSurrogate(ScriptingStringPtr text)
{
    int32_t length = 0;
    // A null string leaves units null, so the loop never runs and the answer is false.
    const uint16_t* units = text != nullptr ? ScriptingBindingServicesSeam()->StringChars(text, &length) : nullptr;
    for (int32_t i = 0; units != nullptr && i < length; ++i)
    {
        const bool high = units[i] >= 0xD800 && units[i] <= 0xDBFF;
        const bool low = units[i] >= 0xDC00 && units[i] <= 0xDFFF;
        // The bound is tested before the next unit is read. D83D DE00 is skipped as a pair,
        // whereas DE00 D83D answers true at its first unit.
        if (high && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            ++i;
        else if (high || low)
            return true;
    }
    return false;
}

void RaiseNullReferenceExceptionFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Raise("NullReferenceException", format, args);
    va_end(args);
}

void RaiseNullReferenceException()
{
    RaiseText("NullReferenceException", "");
}

// Answers true when the pointer was null and the exception has been raised, so the caller can
// return early.
bool RaiseNullReferenceIfNull(const void* pointer)
{
    if (pointer != nullptr)
        return false;
    RaiseText("NullReferenceException", "(null)");
    return true;
}

void RaiseArgumentNullException(const char* parameterName)
{
    // The name travels as plain text, not as a format, so a percent sign in it is harmless.
    RaiseText("ArgumentNullException", parameterName != nullptr ? parameterName : "");
}

// Each expansion is a variadic function bound to one exception class. The names need not match:
// RaiseOutOfRangeException raises IndexOutOfRangeException.
#define SORVI_DEFINE_RAISE(function, exceptionClass)                                                                   \
    void function(const char* format, ...)                                                                             \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        Raise(exceptionClass, format, args);                                                                           \
        va_end(args);                                                                                                  \
    }
SORVI_DEFINE_RAISE(RaiseArgumentException, "ArgumentException")
SORVI_DEFINE_RAISE(RaiseOutOfRangeException, "IndexOutOfRangeException")
SORVI_DEFINE_RAISE(RaiseArgumentOutOfRangeException, "ArgumentOutOfRangeException")
SORVI_DEFINE_RAISE(RaiseInvalidOperationException, "InvalidOperationException")
#undef SORVI_DEFINE_RAISE

void RaiseSorviException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Raise("SorviException", format, args);
    va_end(args);
}
