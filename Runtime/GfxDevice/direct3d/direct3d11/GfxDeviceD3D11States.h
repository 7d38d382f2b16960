#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/d3dplatform/d3d11/D3D11Layer.h"

// How the Direct3D 11 device turns the engine's state descriptions into
// layer state objects. The descriptions are interned by their bytes; the
// depth-stencil and rasterizer objects are keyed by what the device-wide
// switches make of them at draw time.

// The engine's blend, depth, stencil and raster records the device hands out.
struct D3D11BlendRecord
{
    BlendStateDesc desc;
    ID3D11BlendState* object = nullptr;
};

// The blend description of an engine description (the path without logic
// operations). Blending is off for a target that is exactly one/zero,
// one/zero with add and add.
D3D11_BLEND_DESC BuildD3D11BlendDesc(const BlendStateDesc& desc, bool alphaToCoverageAllowed, bool separateTargets);

// The logic operation of engine blend operations 5 to 20, in the order of
// Direct3D's: clear, set, copy, copy-inverted, no-op, invert, and, nand, or,
// nor, xor, equivalent, and-reverse, and-inverted, or-reverse, or-inverted.
D3D11_LOGIC_OP GetD3D11LogicOp(uint8_t blendOp);
// Whether a description takes the logic-operation path: target 0's colour
// operation is a logic operation, targets do not blend separately and the
// device has logic operations.
bool UsesD3D11LogicOp(const BlendStateDesc& desc, bool hasBlendLogicOps);
// The blend description of that path: target 0 applies the logic operation
// with blending off and its write mask; every other field is zero.
D3D11_BLEND_DESC1 BuildD3D11LogicBlendDesc(const BlendStateDesc& desc, bool alphaToCoverageAllowed);

struct D3D11DepthStencilKey
{
    uint8_t stencil[12];
    uint8_t depth[2];
    uint8_t facesFlipped;
    uint8_t zero;
};
static_assert(sizeof(D3D11DepthStencilKey) == 16);

// The key of the current descriptions (null: none); under reversed depth the
// comparison is mirrored (less and greater, less-equal and greater-equal).
D3D11DepthStencilKey MakeD3D11DepthStencilKey(const DepthStateDesc* depth, const StencilStateDesc* stencil,
                                              bool facesFlipped, bool reverseZ);
D3D11_DEPTH_STENCIL_DESC BuildD3D11DepthStencilDesc(const D3D11DepthStencilKey& key);

struct D3D11RasterKey
{
    int32_t cullMode;
    int32_t depthBias;
    float slopeBias;
    uint8_t facesFlipped;
    uint8_t invertProjection;
    uint8_t wireframe;
    uint8_t scissor;
};
static_assert(sizeof(D3D11RasterKey) == 16);

// The device-wide switches a rasterizer object depends on.
struct D3D11RasterSwitches
{
    int32_t forcedCullMode = -1;
    float globalDepthBias = 0.0f;
    float globalSlopeBias = 0.0f;
    bool invertedWinding = false;
    bool userBackface = false;
    bool invertProjection = false;
    bool wireframe = false;
    bool scissor = false;
    bool reverseZ = false;
};
D3D11RasterKey MakeD3D11RasterKey(const RasterStateDesc& desc, const D3D11RasterSwitches& switches);
// False (logged "Unsupported cull mode!") for a cull mode outside 0 to 2.
bool BuildD3D11RasterizerDesc(const D3D11RasterKey& key, D3D11_RASTERIZER_DESC& desc);

struct D3D11SamplerKey
{
    float mipBias;
    uint8_t filterMode; // 0 point, 1 bilinear, 2 trilinear
    uint8_t wrapMode;   // 0 repeat, 1 clamp
    uint8_t anisotropy;
    uint8_t flags; // bit 0 mip maps, bit 1 comparison, bit 2 comparison suppressed
};
static_assert(sizeof(D3D11SamplerKey) == 8);

// `featureLevelClass` as GraphicsCaps' d3d11FeatureLevel (2: 9.3, 3: 10.0).
D3D11_SAMPLER_DESC BuildD3D11SamplerDesc(const D3D11SamplerKey& key, int32_t featureLevelClass);

// The state objects of one device, made on the layer once per distinct key
// and named for debuggers; a refused object is kept as null.
class D3D11StateObjects
{
public:
    explicit D3D11StateObjects(ID3D11Device* device);
    ~D3D11StateObjects();
    D3D11StateObjects(const D3D11StateObjects&) = delete;
    D3D11StateObjects& operator=(const D3D11StateObjects&) = delete;

    // With logic operations (GraphicsCaps hasBlendLogicOps) a description of
    // the logic path is made by the Direct3D 11.1 device.
    const D3D11BlendRecord* GetBlend(const BlendStateDesc& desc, bool alphaToCoverageAllowed, bool separateTargets,
                                     bool logicOps = false);
    ID3D11DepthStencilState* GetDepthStencil(const D3D11DepthStencilKey& key);
    ID3D11RasterizerState* GetRasterizer(const D3D11RasterKey& key);
    ID3D11SamplerState* GetSampler(const D3D11SamplerKey& key, int32_t featureLevelClass);
    size_t GetBlendCount() const { return m_Blends.size(); }

private:
    ID3D11Device* m_Device;
    ID3D11Device1* m_Device1 = nullptr;
    std::map<std::string, D3D11BlendRecord*> m_Blends;
    std::map<std::string, ID3D11DepthStencilState*> m_DepthStencils;
    std::map<std::string, ID3D11RasterizerState*> m_Rasterizers;
    std::map<std::string, ID3D11SamplerState*> m_Samplers;
};
