#pragma once

#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// Gives a Direct3D 12 object a readable name; nothing happens for null. Each
// byte becomes one 16-bit character of its signed value (no UTF-8 decoding).
void SetDebugName(ID3D12Object* object, const char* text);
// A printf-formatted name.
void SetDebugNameFormat(ID3D12Object* object, const char* format, ...) __attribute__((format(printf, 2, 3)));
