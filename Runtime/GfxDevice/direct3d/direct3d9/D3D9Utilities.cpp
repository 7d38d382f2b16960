/*
 * Translates between Direct3D 9 values and what the rest of the device code works with, by
 * searching small constant tables and by one range check. Unknown input never stops the caller: it
 * yields a formatted text, no multisampling or 32 bits, and the latter two also log an error.
 */
#include "Runtime/GfxDevice/direct3d/direct3d9/D3D9Utilities.h"

#include <cstdio>

#include "Runtime/Foundation/Strings/StringUtility.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/d3dplatform/d3d9/D3D9LayerFormats.h"

namespace
{
// Codes are held unsigned because those with the top bit set, such as 0x88760868, don't fit a
// signed 32-bit HRESULT without narrowing.
struct ErrorRow
{
    uint32_t code;
    const char* text;
};

// Searched in order: the first row of a code wins.
constexpr ErrorRow kErrorTable[] = {
    {0x0876086F, "no mipmap autogen"},
    {0x88760818, "wrong texture format"},
    {0x88760819, "unsupported color op"},
    {0x8876081A, "unsupported color arg"},
    {0x8876081B, "unsupported alpha op"},
    {0x8876081C, "unsupported alpha arg"},
    {0x8876081D, "too many texture operations"},
    {0x8876081E, "conflicting texture filters"},
    {0x8876081F, "unsupported factor value"},
    {0x88760821, "conflicting render states"},
    {0x88760822, "unsupported texture filter"},
    {0x88760826, "conflicting texture palettes"},
    {0x88760827, "internal driver error"},
    {0x88760866, "requested item not found"},
    {0x88760867, "more data than fits into buffer"},
    {0x88760868, "device lost"},
    {0x88760869, "device not reset"},
    {0x8876086A, "queried technique not available"},
    {0x8876017C, "out of VRAM"},
    {0x8876086B, "invalid device"},
    {0x8876086C, "invalid call"},
    {0x8876086D, "driver invalid call"},
    {0x8876021C, "was still drawing"},
    {0x00000000, "S_OK"},
    {0x80004005, "E_FAIL"},
    {0x80070057, "E_INVALIDARG"},
    {0x8007000E, "out of memory"},
};

struct FormatBitsRow
{
    D3DFORMAT format;
    int bits;
};

// Bits per pixel, averaged over a block for compressed formats: DXT1 stores 4 x 4 pixels in 8
// bytes, which makes 4 bits each. The rows with 0 are known formats without storage to count, so
// they are answered without an error being logged.
constexpr FormatBitsRow kFormatBits[] = {
    {D3DFMT_UNKNOWN, 0},
    {kD3D9FourCCNULL, 0},
    {D3DFMT_DXT1, 4},
    {D3DFMT_A8, 8},
    {D3DFMT_L8, 8},
    {D3DFMT_DXT3, 8},
    {D3DFMT_DXT5, 8},
    {D3DFMT_R5G6B5, 16},
    {D3DFMT_X1R5G5B5, 16},
    {D3DFMT_A1R5G5B5, 16},
    {D3DFMT_A4R4G4B4, 16},
    {D3DFMT_X4R4G4B4, 16},
    {D3DFMT_A8L8, 16},
    {D3DFMT_D16_LOCKABLE, 16},
    {D3DFMT_D15S1, 16},
    {D3DFMT_D16, 16},
    {D3DFMT_L16, 16},
    {D3DFMT_R16F, 16},
    {kD3D9FourCCDF16, 16},
    // Counted as 32, as the device lays it out.
    {D3DFMT_R8G8B8, 32},
    {D3DFMT_A8R8G8B8, 32},
    {D3DFMT_X8R8G8B8, 32},
    {D3DFMT_A2B10G10R10, 32},
    {D3DFMT_A8B8G8R8, 32},
    {D3DFMT_A2R10G10B10, 32},
    {D3DFMT_D24S8, 32},
    {D3DFMT_D24X8, 32},
    {D3DFMT_D24X4S4, 32},
    {D3DFMT_G16R16F, 32},
    {D3DFMT_R32F, 32},
    {kD3D9FourCCINTZ, 32},
    {D3DFMT_A16B16G16R16F, 64},
    {D3DFMT_G32R32F, 64},
    {D3DFMT_A32B32G32R32F, 128},
};

// The longest text is 22 characters, 8 hex digits and the terminator, 31 bytes. It stays valid
// until the next unknown code overwrites it, so use or copy it at once.
char s_UnknownErrorText[64];
} // namespace

// Known codes return string literals that live as long as the program; the shared buffer is
// touched for unknown codes alone.
const char* D3D9ErrorText(HRESULT result)
{
    const uint32_t code = static_cast<uint32_t>(result);
    for (const ErrorRow& row : kErrorTable)
        if (row.code == code)
            return row.text;
    snprintf(s_UnknownErrorText, sizeof(s_UnknownErrorText), "unknown error, code 0x%X", code);
    return s_UnknownErrorText;
}

D3DMULTISAMPLE_TYPE SampleCountToD3D9(int count)
{
    // 1 has to be caught before the cast below, since the enumerator with value 1 is
    // D3DMULTISAMPLE_NONMASKABLE and not a single sample.
    if (count == 0 || count == 1)
        return D3DMULTISAMPLE_NONE;
    // The enumerators from 2 to 16 equal their sample counts, so 4 becomes
    // D3DMULTISAMPLE_4_SAMPLES by a plain cast. Whether the adapter supports that count is not
    // asked here.
    if (count >= 2 && count <= 16)
        return static_cast<D3DMULTISAMPLE_TYPE>(count);
    ErrorString("Unknown sample count");
    return D3DMULTISAMPLE_NONE;
}

int D3D9FormatBits(D3DFORMAT format)
{
    for (const FormatBitsRow& row : kFormatBits)
        if (row.format == format)
            return row.bits;
    ErrorString(FormatString("Unknown D3D format %x", static_cast<unsigned>(format)).CStr());
    // Callers divide the result by 8 for bytes per pixel, so an unknown format counts as 4 bytes.
    return 32;
}
