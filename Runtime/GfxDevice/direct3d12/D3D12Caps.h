#pragma once

#include <cstddef>
#include <cstdint>

// What the Direct3D 12 device reads of its own capabilities besides the
// engine's capability record: the feature-level index (5 for level 11.0, 6
// for 11.1, 7 for 12.0, 8 for 12.1), the memory architecture, tiled
// resources, logic operations and the 3D texture size.
struct D3D12CapsRecord
{
    int32_t featureLevelIndex = 0;
    bool unifiedMemory = false;
    bool cacheCoherentUMA = false;
    bool tileBasedRenderer = false;
    bool tiledResourcesSupported = false;
    int32_t tiledResourcesTier = 0;
    bool logicOps = false;
    int32_t max3DTextureSize = 0;
    bool hardware = true;
    int32_t budgetMB = 0;
};

D3D12CapsRecord& GetD3D12Caps();
// Fills the engine's capability record and the one above from the adapter
// and the device, and prints the renderer summary.
void FillCapsD3D12();
// The vendor's name by its identifier, else "Unknown (ID=<hex id>)".
const char* GetD3D12VendorName(uint32_t vendorId, char* fallback, size_t capacity);
