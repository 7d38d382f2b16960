#pragma once

#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9Layer.h"

// What every part of the Direct3D 9 device shares: the text of a result
// code, sample counts as multisample types and the bits of a format.

// Unknown codes are formatted into one static buffer shared by all callers.
const char* D3D9ErrorText(HRESULT result);
// 0 and 1 are no multisampling; 2 to 16 their own type; anything else is
// logged and taken as none.
D3DMULTISAMPLE_TYPE SampleCountToD3D9(int count);
// Bits per pixel; a format not in the table is logged and counted as 32.
int D3D9FormatBits(D3DFORMAT format);
