#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/d3dplatform/D3D12Includes.h"

// The Direct3D 12 descriptions of the engine's state records, and the root
// signatures of resource layouts.

// Engine compare function (0 disabled, 1 never ... 8 always) to Direct3D
// 12's, less and greater exchanged for the reversed depth the device renders
// with.
D3D12_COMPARISON_FUNC TranslateCompareFunction(int32_t engine);

// The blend description of a record (null: Direct3D 12's default). The caps
// say whether logic operations and separate blending per target exist.
void BuildBlendDesc(const BlendStateDesc* record, bool logicOps, bool separateBlend, D3D12_BLEND_DESC& desc);
// The rasterizer description of a record (null: solid, no culling, depth
// clip on) under the pipeline key's flags (bit 0 user backface mode, bit 1
// inverted world winding, bit 2 inverted projection, bit 3 wireframe), the
// device's global biases and a forced cull mode (-1 none).
struct D3D12RasterInputs
{
    const RasterStateDesc* record = nullptr;
    uint32_t flags = 0;
    float globalDepthBias = 0.0f;
    float globalSlopeBias = 0.0f;
    int32_t forcedCullMode = -1;
};
void BuildRasterizerDesc(const D3D12RasterInputs& inputs, D3D12_RASTERIZER_DESC& desc);

// Engine primitive topology (0 triangles, 1 strip, 2 quads, 3 lines, 4 line
// strip, 5 points) to the pipeline's topology type, and to the input
// primitive a geometry program must declare for it (0 for another value).
D3D12_PRIMITIVE_TOPOLOGY_TYPE TopologyType(int32_t topology);
uint8_t GeometryInputForTopology(int32_t topology);
// True without a geometry program (input 0), else when its declared input
// primitive is the topology's.
bool IsTopologyValidForGeometryShader(uint8_t geometryInput, int32_t topology);

void BuildDepthStencilDesc(const DepthStateDesc* depth, const StencilStateDesc* stencil,
                           D3D12_DEPTH_STENCIL_DESC& desc);

// Resource layout key: SRV counts of the five stages (vertex, fragment,
// geometry, hull, domain), then CBV counts, then sampler counts, then the UAV
// count in bits 0-6 and the compute flag (everything visible to every stage)
// in bit 7.
constexpr size_t kD3D12LayoutKeySize = 16;
constexpr uint8_t kD3D12NoRootTable = 0xFF;

// The root parameters of a layout key: per stage one table of its SRVs then
// CBVs, one of its samplers, and one table of the UAVs.
struct D3D12RootSignatureLayout
{
    D3D12_DESCRIPTOR_RANGE ranges[16];
    D3D12_ROOT_PARAMETER parameters[11];
    uint32_t parameterCount = 0;
    uint8_t resourceTables[5];
    uint8_t samplerTables[5];
    uint8_t uavTable = kD3D12NoRootTable;
};
void BuildRootSignatureLayout(const uint8_t key[kD3D12LayoutKeySize], D3D12RootSignatureLayout& layout);

struct D3D12RootSignatureRecord
{
    uint8_t key[kD3D12LayoutKeySize];
    ID3D12RootSignature* rootSignature;
    uint8_t resourceTables[5];
    uint8_t samplerTables[5];
    uint8_t uavTable;
};

// The root signature of a layout key, serialised and created on the device;
// null (after "d3d12: could not create a root signature [%x]\n") when either
// step fails, so that nothing is stored and the draw needing it is skipped.
D3D12RootSignatureRecord* CreateRootSignatureRecord(const uint8_t key[kD3D12LayoutKeySize]);
void DestroyRootSignatureRecord(D3D12RootSignatureRecord* record);
