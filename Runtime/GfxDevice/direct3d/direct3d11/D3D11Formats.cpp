/*
 * Translates engine texture and render-texture format numbers into DXGI ones and asks the device
 * which it can sample. Upload formats sit in a shared table that InitD3D11FormatTable fills and
 * FindUploadFormat reads; render-texture formats come from constant arrays. Some answers depend on
 * the feature-level class, so the caps must be filled before they can be relied on.
 */
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Formats.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Caps.h"

namespace
{
D3D11UploadFormat s_UploadFormats[kD3D11TextureFormatCount];
// Static storage starts as zeros, and a textureFormat of 0 does not read as unsupported, so a
// lookup that comes before InitD3D11FormatTable has to clear the table first.
bool s_TableCleared = false;

constexpr D3D11UploadFormat kUnsupported = {-1, 0, 0};

// The entries the table gets, as {format, linear, sRGB}.
constexpr D3D11UploadFormat kUploadEntries[] = {
    {1, 65, 65},  {2, 28, 29},  {3, 28, 29},  {4, 28, 29},  {5, 28, 29},  {6, 2, 2},    {7, 28, 29},
    {8, 28, 29},  {9, 56, 56},  {10, 71, 72}, {11, 74, 75}, {12, 77, 78}, {13, 28, 29}, {14, 0, 0},
    {15, 54, 54}, {16, 34, 34}, {17, 10, 10}, {18, 41, 41}, {19, 16, 16}, {20, 2, 2},   {21, 69, 69},
    {22, 67, 67}, {23, 6, 6},   {24, 95, 95}, {25, 98, 99}, {26, 80, 80}, {27, 83, 83},
};

constexpr int32_t kRenderTextureLinear[kD3D11RenderTextureFormatCount] = {
    28, 45, 10, 55, 85, 115, 86, -1, 24, -1, 11, 2, 16, 34, 41, 54, 61, 4, 18, 43, 87, -1, 26, 35};
// Indexed like the array above. The 9s sit at 7, 9 and 21, where the linear format is -1; the
// highest class is 6, so no device reaches them.
constexpr int32_t kRenderTextureMinimumClass[kD3D11RenderTextureFormatCount] = {0, 3, 2, 3, 6, 6, 6, 9, 3, 9, 4, 3,
                                                                                3, 3, 3, 3, 3, 3, 3, 3, 0, 9, 3, 4};

void ClearTable()
{
    for (D3D11UploadFormat& entry : s_UploadFormats)
        entry = kUnsupported;
    s_TableCleared = true;
}

bool BelowLevel10()
{
    return GetD3D11Caps().featureLevelClass < 3;
}
} // namespace

void InitD3D11FormatTable()
{
    ClearTable();
    for (const D3D11UploadFormat& entry : kUploadEntries)
        s_UploadFormats[entry.textureFormat] = entry;
}

const D3D11UploadFormat& GetUploadFormat(int32_t format)
{
    const D3D11UploadFormat& entry = FindUploadFormat(format);
    // Format 0 and numbers out of range also come back unsupported, but without a log line.
    if (format > 0 && format < kD3D11TextureFormatCount && entry.textureFormat == -1)
        PrintfConsole("Invalid argument passed to GetUploadFormat. Returning unknown\n");
    return entry;
}

const D3D11UploadFormat& FindUploadFormat(int32_t format)
{
    static constexpr D3D11UploadFormat kAlphaBelow10 = {1, 28, 28};
    static constexpr D3D11UploadFormat kR16AtClass0 = {9, 28, 28};
    static constexpr D3D11UploadFormat kBGRA32 = {14, 87, 87};
    if (!s_TableCleared)
        ClearTable();
    // Substitutes are tested ahead of the table, so they win over its entries: format 1 gives 28
    // at class 2 and the table's 65 at class 3.
    if (format == 1 && BelowLevel10())
        return kAlphaBelow10;
    if (format == 9 && GetD3D11Caps().featureLevelClass == 0)
        return kR16AtClass0;
    if (format == 14)
        return kBGRA32;
    if (format < 0 || format >= kD3D11TextureFormatCount)
        return kUnsupported;
    return s_UploadFormats[format];
}

int32_t GetD3D11RenderTextureDXGIFormat(int32_t format, bool sRGB)
{
    if (format < 0 || format >= kD3D11RenderTextureFormatCount)
        return -1;
    // Only formats 0 and 20 have an sRGB number of their own; for the others the flag changes
    // nothing, so format 2 gives 10 either way.
    if (sRGB && format == 0)
        return 29;
    if (sRGB && format == 20)
        return 91;
    return kRenderTextureLinear[format];
}

int32_t GetD3D11RenderTextureSRVFormat(int32_t format, bool sRGB)
{
    if (format == 1)
        return BelowLevel10() ? 46 : 21;
    if (format == 3)
        return 56;
    return GetD3D11RenderTextureDXGIFormat(format, sRGB);
}

int32_t GetRenderTextureMinimumClass(int32_t format)
{
    return format >= 0 && format < kD3D11RenderTextureFormatCount ? kRenderTextureMinimumClass[format] : 9;
}

bool IsTextureFormatSupported(int32_t format)
{
    ID3D11Device* device = GetD3D11Device();
    UINT support = 0;
    // A probe: the formats the device has no entry for are answered quietly.
    const D3D11UploadFormat& entry = FindUploadFormat(format);
    // Evaluated left to right: a missing device or an unsupported entry ends the probe before the
    // device is called.
    if (device == nullptr || entry.textureFormat == -1 ||
        FAILED(device->CheckFormatSupport(static_cast<DXGI_FORMAT>(entry.linearFormat), &support)))
        return false;
    return (support & D3D11_FORMAT_SUPPORT_TEXTURE2D) != 0;
}
