/*
 * Widens a byte string for ID3D12Object::SetName; the formatting variant builds its text first and
 * passes it on.
 */
#include "Runtime/GfxDevice/direct3d12/D3D12DebugName.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

void SetDebugName(ID3D12Object* object, const char* text)
{
    if (object == nullptr)
        return;
    const size_t length = strlen(text);
    std::vector<WCHAR> wide(length + 1);
    // Sign extension applies from 0x80 up: byte 0xE9 becomes 0xFFE9.
    for (size_t i = 0; i < length; ++i)
        wide[i] = static_cast<WCHAR>(static_cast<int16_t>(static_cast<int8_t>(text[i])));
    wide[length] = 0;
    object->SetName(wide.data());
}

void SetDebugNameFormat(ID3D12Object* object, const char* format, ...)
{
    // Longer results are cut to 255 characters plus the terminator.
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    SetDebugName(object, text);
}
