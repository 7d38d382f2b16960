/*
 * Turns a managed string into a shader property id, choosing the conversion by the length and
 * characters of the text.
 */
#include "Runtime/Rendering/Shaders/ScriptingPropertyName.h"

#include "Runtime/Mono/Runtime/ScriptingAPI.h"

FastPropertyName ScriptingStringToPropertyName(ScriptingStringPtr text)
{
    FastPropertyName name;
    if (!text)
        return name;
    const uint16_t* characters = ScriptingStringChars(text);
    const int32_t length = ScriptingStringLength(text);
    constexpr int32_t kFastPathLength = 255;
    // Characters up to 127 are the same single byte in UTF-8, so both paths look up identical text
    // for a name.
    bool ascii = characters != nullptr && length >= 0 && length <= kFastPathLength;
    for (int32_t i = 0; ascii && i < length; ++i)
        ascii = characters[i] <= 127;
    if (ascii)
    {
        // Has room for the 255 characters of the longest fast-path name and the terminator.
        char buffer[260];
        for (int32_t i = 0; i < length; ++i)
            buffer[i] = char(characters[i]);
        buffer[length] = '\0';
        // A local name cannot wait in the queue for the registry.
        name.index = GetPropertyIDFromString(buffer);
        return name;
    }
    const String utf8 = ScriptingStringToUTF8(text);
    name.index = GetPropertyIDFromString(utf8.CStr());
    return name;
}
