#pragma once

#include "Runtime/GfxDevice/direct3d/platform/d3d11/D3D11Layer.h"

// The sample count a render texture of a format gets: the request halved
// until the device reports a quality level for it (1 always works). A change
// is logged with the texture's size.
int ChooseD3D11RenderTextureSampleCount(ID3D11Device& device, DXGI_FORMAT format, int requested, int width, int height);
