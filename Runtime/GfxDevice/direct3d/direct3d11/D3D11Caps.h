#pragma once

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// What the Direct3D 11 device knows of itself beside the shared
// capabilities: the feature-level class its code paths branch on and whether
// the adapter is the WARP rasterizer.
struct D3D11CapsRecord
{
    // 0 to 6 for 9_1, 9_2, 9_3, 10_0, 10_1, 11_0 and 11_1; 0 for any other.
    int featureLevelClass = 0;
    bool warpRasterizer = false;
    // Flags only this device's code paths read: an Adreno 3xx below 10.0,
    // the longest vertical-sync interval, the level-10 and below-10 markers
    // and the shadow-map format flag of render-texture format 3.
    bool adreno3xxLevel9 = false;
    int maxVSyncCount = 0;
    int level10CapsD = 0;
    bool belowLevel10Caps = false;
    bool shadowMapFormatCapsA = false;
};

D3D11CapsRecord& GetD3D11Caps();
int GetD3D11FeatureLevelClass(D3D_FEATURE_LEVEL level);
// The vendor's name, or "Unknown (ID=%x)" written into the fallback.
const char* GetD3D11VendorName(uint32_t vendorId, char* fallback, size_t capacity);
// The video memory in MB an adapter description gives.
int GetD3D11VideoMemoryMB(const DXGI_ADAPTER_DESC& desc);

// Describes the adapter of the created device (GetD3D11Device) into caps,
// logs the "Direct3D:" block and sets what the feature-level class decides.
void FillD3D11GraphicsCaps(GraphicsCaps& caps);
// What render textures may be, as the device reports its formats: sRGB,
// cube and 3D targets, rendering into mips, depth and shadow-map textures.
void FillD3D11TargetCaps(ID3D11Device& device, int featureLevelClass, GraphicsCaps& caps);
// The multisample masks of every render-texture format (linear and sRGB) and
// of the two depth formats: bit n for each count n of 2, 4 and 8 the device
// makes with a quality level; depth entry 0 allows every count.
void FillD3D11SampleMasks(ID3D11Device& device, int featureLevelClass, GraphicsCaps& caps);
