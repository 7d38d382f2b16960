#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// How each engine texture format is uploaded: the format the upload takes
// and its linear and sRGB DXGI formats. A texture format of -1 marks an
// entry the device does not support.
struct D3D11UploadFormat
{
    int32_t textureFormat;
    int32_t linearFormat;
    int32_t srgbFormat;
};

constexpr int kD3D11TextureFormatCount = 62;
constexpr int kD3D11RenderTextureFormatCount = 24;

// Fills entries 1 to 27 (every entry is unsupported before).
void InitD3D11FormatTable();
// The entry of a format, with the substitutes of the device's feature-level
// class (GetD3D11Caps): alpha-only and 16-bit formats below 10.0, BGRA32
// always. Logs a positive format whose entry is unsupported.
const D3D11UploadFormat& GetUploadFormat(int32_t format);
// The same without the log line, for callers that only ask.
const D3D11UploadFormat& FindUploadFormat(int32_t format);
// DXGI formats of an engine render-texture format; -1 where none exists.
int32_t GetD3D11RenderTextureDXGIFormat(int32_t format, bool sRGB);
// The same as a shader reads it: depth and shadow maps read through their
// typeless family's readable format.
int32_t GetD3D11RenderTextureSRVFormat(int32_t format, bool sRGB);
// The lowest feature-level class a render-texture format needs (9: never).
int32_t GetRenderTextureMinimumClass(int32_t format);
// Whether the device samples 2D textures of the format's upload format.
bool IsTextureFormatSupported(int32_t format);
