/*
 * Translates the engine's blend, depth, stencil, raster and sampler descriptions into Direct3D 11
 * state objects and keeps one object per distinct key. Plain functions first build a key or a
 * Direct3D description; D3D11StateObjects then looks the key up by its raw bytes and creates the
 * object on a miss, remembering failures as null. Blend states are created as soon as the device
 * is asked for them. Depth, stencil and raster descriptions are only stored at that point, because
 * their final objects also depend on switches such as reversed depth or flipped faces. The handles
 * given out point into these caches and live as long as they do.
 */
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11States.h"

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11.h"

namespace
{
// Engine comparison 0 is "always"; 1 to 8 are Direct3D's own values.
D3D11_COMPARISON_FUNC Compare(uint8_t function)
{
    // Values above 8 are no Direct3D comparison and also become "always". Example: 4 passes
    // through as less-equal.
    return function == 0 || function > 8 ? D3D12_COMPARISON_FUNC_ALWAYS : static_cast<D3D11_COMPARISON_FUNC>(function);
}

// Engine operations 0 to 7 are Direct3D's 1 to 8 in the same order, so 2 becomes 3, replace.
// Anything larger keeps the stencil value.
D3D11_STENCIL_OP StencilOp(uint8_t operation)
{
    return operation < 8 ? static_cast<D3D11_STENCIL_OP>(operation + 1) : D3D12_STENCIL_OP_KEEP;
}

// Engine blend factors 0 to 10 as colour and as alpha factors.
constexpr uint8_t kColorFactors[11] = {1, 2, 9, 3, 10, 5, 4, 7, 8, 11, 6};
// Differs from the colour table at 2, 3, 4 and 6: Direct3D refuses colour factors in the alpha
// slots, so their alpha counterparts stand there.
constexpr uint8_t kAlphaFactors[11] = {1, 2, 7, 5, 8, 5, 6, 7, 8, 11, 6};

// The array reference fixes the table size at 11, matching the bound below. A factor outside it
// becomes 1, Direct3D's zero factor.
D3D11_BLEND Factor(const uint8_t (&table)[11], uint8_t factor)
{
    return static_cast<D3D11_BLEND>(factor < 11 ? table[factor] : 1);
}

// Operations 0 to 4 are add, subtract, reverse subtract, min and max; the
// logic operations (5 to 20) off the logic path and the advanced ones blend
// with add.
D3D11_BLEND_OP BlendOp(uint8_t operation)
{
    return static_cast<D3D11_BLEND_OP>(operation < 5 ? operation + 1 : 1);
}

// Engine bit 3 red ... bit 0 alpha; Direct3D bit 0 red ... bit 3 alpha.
UINT8 WriteMask(uint8_t mask)
{
    // Reverses the order of the four bits. Red and blue, binary 1010, give 1 and 4, so the result
    // is binary 0101. Higher input bits are dropped.
    return static_cast<UINT8>(((mask & 8) >> 3) | ((mask & 4) >> 1) | ((mask & 2) << 1) | ((mask & 1) << 3));
}

// With reversed depth nearer means greater, so the ordered comparisons swap direction. Equal,
// not-equal, never and always don't depend on direction and stay. Applying it twice gives the
// original back.
uint8_t ReverseCompare(uint8_t function)
{
    switch (function)
    {
    case 2: // less
        return 5;
    case 5: // greater
        return 2;
    case 4: // less-equal
        return 7;
    case 7: // greater-equal
        return 4;
    default:
        return function;
    }
}

// The cache key is the object's memory, padding included. Keys must therefore start zeroed, as the
// Make functions do with "= {}"; stray padding bytes would make equal keys look different and
// create duplicates.
template <class Key> std::string Bytes(const Key& key)
{
    return std::string(reinterpret_cast<const char*>(&key), sizeof(key));
}

// snprintf returns the untruncated length, which is then used as the data size. The formats used
// here stay within 64 characters even with two 11-character numbers; a longer one needs a larger
// buffer.
void Name(ID3D11DeviceChild* object, const char* format, int a, int b)
{
    if (object == nullptr)
        return;
    char text[64];
    const int length = snprintf(text, sizeof(text), format, a, b);
    object->SetPrivateData(WKPDID_D3DDebugObjectName, 0, nullptr);
    object->SetPrivateData(WKPDID_D3DDebugObjectName, static_cast<UINT>(length), text);
}

// The stored copy of a description, one per distinct bytes.
template <class Desc> Desc* Intern(std::map<std::string, std::unique_ptr<Desc>>& map, const Desc& desc)
{
    // The lookup inserts an empty pointer for new bytes, which is then filled. The description
    // lives on the heap, so its address stays the same as the map grows, and equal descriptions
    // give the same pointer.
    std::unique_ptr<Desc>& stored = map[Bytes(desc)];
    if (stored == nullptr)
        stored = std::make_unique<Desc>(desc);
    return stored.get();
}

// Null entries are normal: they record creations that failed.
template <class Map> void ReleaseAll(Map& map)
{
    for (auto& entry : map)
        if (entry.second != nullptr)
            entry.second->Release();
    map.clear();
}
} // namespace

// Bit 1 of flags asks for alpha to coverage and bit 0 for separate blending per target. Each takes
// effect only if the matching argument allows it.
D3D11_BLEND_DESC BuildD3D11BlendDesc(const BlendStateDesc& desc, bool alphaToCoverageAllowed, bool separateTargets)
{
    D3D11_BLEND_DESC made = {};
    made.AlphaToCoverageEnable = alphaToCoverageAllowed && (desc.flags & 2) != 0;
    made.IndependentBlendEnable = separateTargets && (desc.flags & 1) != 0;
    // Without independent blending Direct3D applies target 0 to all targets, so the other seven
    // stay zero.
    const int targets = made.IndependentBlendEnable ? 8 : 1;
    for (int i = 0; i < targets; ++i)
    {
        const BlendTargetDesc& from = desc.rt[i];
        D3D11_RENDER_TARGET_BLEND_DESC& to = made.RenderTarget[i];
        // Source times one plus destination times zero, for colour and alpha alike, is the source
        // itself. Blending is then switched off with the same result. The test uses engine
        // factors, where 1 is one and 0 is zero.
        const bool replaces = from.srcBlend == 1 && from.dstBlend == 0 && from.srcBlendAlpha == 1 &&
                              from.dstBlendAlpha == 0 && from.blendOp == 0 && from.blendOpAlpha == 0;
        to.BlendEnable = !replaces;
        to.SrcBlend = Factor(kColorFactors, from.srcBlend);
        to.DestBlend = Factor(kColorFactors, from.dstBlend);
        to.SrcBlendAlpha = Factor(kAlphaFactors, from.srcBlendAlpha);
        to.DestBlendAlpha = Factor(kAlphaFactors, from.dstBlendAlpha);
        to.BlendOp = BlendOp(from.blendOp);
        to.BlendOpAlpha = BlendOp(from.blendOpAlpha);
        to.RenderTargetWriteMask = WriteMask(from.writeMask);
    }
    return made;
}

// The operations start at 5: 7 picks index 2, a plain copy. Values outside 5 to 20 give a no-op
// instead of reading beyond the table.
D3D11_LOGIC_OP GetD3D11LogicOp(uint8_t blendOp)
{
    static constexpr D3D11_LOGIC_OP kLogicOps[16] = {
        D3D11_LOGIC_OP_CLEAR,         D3D11_LOGIC_OP_SET,          D3D11_LOGIC_OP_COPY,
        D3D11_LOGIC_OP_COPY_INVERTED, D3D11_LOGIC_OP_NOOP,         D3D11_LOGIC_OP_INVERT,
        D3D11_LOGIC_OP_AND,           D3D11_LOGIC_OP_NAND,         D3D11_LOGIC_OP_OR,
        D3D11_LOGIC_OP_NOR,           D3D11_LOGIC_OP_XOR,          D3D11_LOGIC_OP_EQUIV,
        D3D11_LOGIC_OP_AND_REVERSE,   D3D11_LOGIC_OP_AND_INVERTED, D3D11_LOGIC_OP_OR_REVERSE,
        D3D11_LOGIC_OP_OR_INVERTED};
    return blendOp >= 5 && blendOp <= 20 ? kLogicOps[blendOp - 5] : D3D11_LOGIC_OP_NOOP;
}

// Only target 0 is consulted, since Direct3D does not allow logic operations together with
// independent blending. That is also why a set bit 0 in flags rules them out.
bool UsesD3D11LogicOp(const BlendStateDesc& desc, bool hasBlendLogicOps)
{
    return hasBlendLogicOps && desc.rt[0].blendOp >= 5 && desc.rt[0].blendOp <= 20 && (desc.flags & 1) == 0;
}

D3D11_BLEND_DESC1 BuildD3D11LogicBlendDesc(const BlendStateDesc& desc, bool alphaToCoverageAllowed)
{
    // The zeroed description leaves BlendEnable and IndependentBlendEnable off, which Direct3D
    // requires when LogicOpEnable is set. Target 0 thus speaks for all targets.
    D3D11_BLEND_DESC1 made = {};
    made.AlphaToCoverageEnable = alphaToCoverageAllowed && (desc.flags & 2) != 0;
    D3D11_RENDER_TARGET_BLEND_DESC1& target = made.RenderTarget[0];
    target.LogicOpEnable = TRUE;
    target.LogicOp = GetD3D11LogicOp(desc.rt[0].blendOp);
    target.RenderTargetWriteMask = WriteMask(desc.rt[0].writeMask);
    return made;
}

// Either description may be null and then leaves its key bytes zero. Reversal and face flip go
// into the key, so each variant gets its own object. With reverseZ, a depthFunc of 4 is stored as
// 7.
D3D11DepthStencilKey MakeD3D11DepthStencilKey(const DepthStateDesc* depth, const StencilStateDesc* stencil,
                                              bool facesFlipped, bool reverseZ)
{
    D3D11DepthStencilKey key = {};
    if (stencil != nullptr)
        memcpy(key.stencil, stencil, sizeof(key.stencil));
    if (depth != nullptr)
    {
        key.depth[0] = depth->depthWrite;
        key.depth[1] = reverseZ ? ReverseCompare(depth->depthFunc) : depth->depthFunc;
    }
    key.facesFlipped = facesFlipped ? 1 : 0;
    return key;
}

D3D11_DEPTH_STENCIL_DESC BuildD3D11DepthStencilDesc(const D3D11DepthStencilKey& key)
{
    D3D11_DEPTH_STENCIL_DESC desc = {};
    // No depth description is the key's zero bytes: no writes and "always",
    // the same as no test.
    desc.DepthEnable = key.depth[0] != 0 || key.depth[1] != 0;
    // Direct3D writes depth only while the depth test is enabled, so the write flag alone has to
    // enable it too. Write 1 with function 0 gives an enabled test that always passes, and the
    // depth is written.
    desc.DepthWriteMask = key.depth[0] != 0 ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
    desc.DepthFunc = Compare(key.depth[1]);
    // Bytes 0 to 2 are enable, read mask and write mask. Bytes 4 to 7 are the front face's
    // comparison, pass, fail and depth-fail; 8 to 11 repeat that for the back. Direct3D's struct
    // wants fail, depth-fail, pass, comparison, hence the order of the indices below. Changing the
    // layout of StencilStateDesc breaks this.
    const uint8_t* s = key.stencil;
    desc.StencilEnable = s[0] != 0;
    desc.StencilReadMask = s[1];
    desc.StencilWriteMask = s[2];
    desc.FrontFace = {StencilOp(s[6]), StencilOp(s[7]), StencilOp(s[5]), Compare(s[4])};
    desc.BackFace = {StencilOp(s[10]), StencilOp(s[11]), StencilOp(s[9]), Compare(s[8])};
    // When the winding is flipped, what Direct3D takes for a front face is the engine's back face,
    // so the two sets trade places.
    if (key.facesFlipped)
        std::swap(desc.FrontFace, desc.BackFace);
    return desc;
}

D3D11RasterKey MakeD3D11RasterKey(const RasterStateDesc& desc, const D3D11RasterSwitches& switches)
{
    D3D11RasterKey key = {};
    // -1 means that no cull mode is forced. Any other value replaces the description's and also
    // decides whether faces can be flipped below.
    key.cullMode = switches.forcedCullMode != -1 ? switches.forcedCullMode : desc.cullMode;
    // The sum is made in float and the fraction cut off toward zero: 2 plus 0.75 gives 2.
    key.depthBias = static_cast<int32_t>(static_cast<float>(desc.depthBias) + switches.globalDepthBias);
    key.slopeBias = static_cast<float>(static_cast<double>(desc.slopeScaledDepthBias) +
                                       static_cast<double>(switches.globalSlopeBias));
    // Two reversals cancel out, so only differing switches flip the faces. Without culling the
    // winding doesn't matter; leaving the flag 0 then lets both cases share one object.
    key.facesFlipped = key.cullMode != 0 && switches.invertedWinding != switches.userBackface ? 1 : 0;
    if (switches.reverseZ)
    {
        // Negated after the global bias was added, so that part turns around as well. With
        // reversed depth, moving away from the viewer means a smaller value.
        key.depthBias = -key.depthBias;
        key.slopeBias = -key.slopeBias;
    }
    key.invertProjection = switches.invertProjection ? 1 : 0;
    key.wireframe = switches.wireframe ? 1 : 0;
    key.scissor = switches.scissor ? 1 : 0;
    return key;
}

// Returns false for an unknown cull mode, but fills in the remaining fields all the same.
// GetRasterizer still reads desc for the name after such a failure.
bool BuildD3D11RasterizerDesc(const D3D11RasterKey& key, D3D11_RASTERIZER_DESC& desc)
{
    desc = {};
    desc.FillMode = key.wireframe ? D3D11_FILL_WIREFRAME : D3D11_FILL_SOLID;
    bool known = true;
    if (key.cullMode == 0)
        desc.CullMode = D3D11_CULL_NONE;
    else if (key.cullMode == 1)
        desc.CullMode = key.facesFlipped ? D3D11_CULL_BACK : D3D11_CULL_FRONT;
    else if (key.cullMode == 2)
        desc.CullMode = key.facesFlipped ? D3D11_CULL_FRONT : D3D11_CULL_BACK;
    else
    {
        LogMessage("Unsupported cull mode!", 0, __FILE__, __LINE__, kLogModeError);
        known = false;
    }
    // An inverted projection mirrors the image and with it the winding on screen, so the front
    // face test is turned to match.
    desc.FrontCounterClockwise = key.invertProjection;
    desc.DepthBias = key.depthBias;
    desc.DepthBiasClamp = 0.0f;
    desc.SlopeScaledDepthBias = key.slopeBias;
    // Has to be set explicitly, since the zeroed description would turn depth clipping off.
    desc.DepthClipEnable = TRUE;
    desc.ScissorEnable = key.scissor;
    desc.MultisampleEnable = TRUE;
    desc.AntialiasedLineEnable = FALSE;
    return known;
}

D3D11_SAMPLER_DESC BuildD3D11SamplerDesc(const D3D11SamplerKey& key, int32_t featureLevelClass)
{
    static constexpr D3D11_FILTER kFilters[3] = {D3D12_FILTER_MIN_MAG_MIP_POINT, D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT,
                                                 D3D12_FILTER_MIN_MAG_MIP_LINEAR};
    // Trilinear comparison falls back to linear filtering of one mip.
    static constexpr D3D11_FILTER kComparisonFilters[3] = {D3D12_FILTER_COMPARISON_MIN_MAG_MIP_POINT,
                                                           D3D12_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT,
                                                           D3D12_FILTER_COMPARISON_MIN_MAG_LINEAR_MIP_POINT};
    // Filter modes beyond the tables fall back to point filtering.
    const int mode = key.filterMode < 3 ? key.filterMode : 0;
    D3D11_SAMPLER_DESC desc = {};
    // Flag 2 without flag 4 selects a comparison filter. This is tested first, so such a sampler
    // is never anisotropic, whatever its anisotropy value.
    if ((key.flags & 2) != 0 && (key.flags & 4) == 0)
        desc.Filter = kComparisonFilters[mode];
    else if (key.anisotropy > 1 && featureLevelClass >= 2)
        desc.Filter = D3D12_FILTER_ANISOTROPIC;
    else
        desc.Filter = kFilters[mode];
    // Only mode 0 wraps; every other mode clamps. All three axes get the same mode.
    const D3D11_TEXTURE_ADDRESS_MODE address =
        key.wrapMode == 0 ? D3D12_TEXTURE_ADDRESS_MODE_WRAP : D3D12_TEXTURE_ADDRESS_MODE_CLAMP;
    desc.AddressU = desc.AddressV = desc.AddressW = address;
    desc.MipLODBias = key.mipBias;
    desc.MaxAnisotropy = key.anisotropy;
    // Direct3D uses this only with a comparison filter, so it does no harm to set it for ordinary
    // samplers.
    desc.ComparisonFunc = featureLevelClass < 3 ? D3D12_COMPARISON_FUNC_LESS_EQUAL : D3D12_COMPARISON_FUNC_GREATER;
    desc.MinLOD = -FLT_MAX;
    desc.MaxLOD = FLT_MAX;
    return desc;
}

// ID3D11Device1 is needed only for logic operations. If the query fails the pointer stays null and
// GetBlend takes the ordinary path.
D3D11StateObjects::D3D11StateObjects(ID3D11Device* device) : m_Device(device)
{
    if (m_Device != nullptr &&
        FAILED(m_Device->QueryInterface(SORVI_IID(ID3D11Device1), reinterpret_cast<void**>(&m_Device1))))
        m_Device1 = nullptr;
}

// Blend entries are heap records that own their object, so both have to go. The handles returned
// by CreateBlendState point at these records and are invalid from here on.
D3D11StateObjects::~D3D11StateObjects()
{
    for (auto& entry : m_Blends)
    {
        if (entry.second->object != nullptr)
            entry.second->object->Release();
        delete entry.second;
    }
    m_Blends.clear();
    ReleaseAll(m_DepthStencils);
    ReleaseAll(m_Rasterizers);
    ReleaseAll(m_Samplers);
    if (m_Device1 != nullptr)
        m_Device1->Release();
}

// The key is the description alone. The three switches are not part of it, so the first call for a
// description settles the result, and callers must pass the same switches throughout.
const D3D11BlendRecord* D3D11StateObjects::GetBlend(const BlendStateDesc& desc, bool alphaToCoverageAllowed,
                                                    bool separateTargets, bool logicOps)
{
    // A single lookup both finds an entry and reserves one. The new entry holds null until the
    // record is stored a few lines below.
    auto [at, added] = m_Blends.emplace(Bytes(desc), nullptr);
    if (!added)
        return at->second;
    // The record exists even if creation fails. It then carries a null object, so the caller still
    // gets the description and the device isn't asked again.
    auto* record = new D3D11BlendRecord;
    record->desc = desc;
    at->second = record;
    if (UsesD3D11LogicOp(desc, logicOps && m_Device1 != nullptr))
    {
        const D3D11_BLEND_DESC1 logic = BuildD3D11LogicBlendDesc(desc, alphaToCoverageAllowed);
        ID3D11BlendState1* object = nullptr;
        if (SUCCEEDED(m_Device1->CreateBlendState1(&logic, &object)))
            record->object = object;
        Name(record->object, "BlendState-%d-%d", 0, 0);
        return record;
    }
    const D3D11_BLEND_DESC made = BuildD3D11BlendDesc(desc, alphaToCoverageAllowed, separateTargets);
    if (m_Device == nullptr || FAILED(m_Device->CreateBlendState(&made, &record->object)))
        record->object = nullptr;
    // The name shows Direct3D's factor values, not the engine's: a plain replace reads 2 and 1.
    Name(record->object, "BlendState-%d-%d", made.RenderTarget[0].SrcBlend, made.RenderTarget[0].DestBlend);
    return record;
}

ID3D11DepthStencilState* D3D11StateObjects::GetDepthStencil(const D3D11DepthStencilKey& key)
{
    // Null stays in the map if creation fails, so later calls return it at once without another
    // attempt.
    auto [at, added] = m_DepthStencils.emplace(Bytes(key), nullptr);
    if (!added)
        return at->second;
    const D3D11_DEPTH_STENCIL_DESC desc = BuildD3D11DepthStencilDesc(key);
    if (m_Device == nullptr || FAILED(m_Device->CreateDepthStencilState(&desc, &at->second)))
        at->second = nullptr;
    Name(at->second, "DepthStencilState-%d-%d", desc.DepthWriteMask, desc.DepthFunc);
    return at->second;
}

ID3D11RasterizerState* D3D11StateObjects::GetRasterizer(const D3D11RasterKey& key)
{
    auto [at, added] = m_Rasterizers.emplace(Bytes(key), nullptr);
    if (!added)
        return at->second;
    D3D11_RASTERIZER_DESC desc;
    // An unknown cull mode stops before the device is called. As the null is cached, the error is
    // logged once per key and not on each use.
    if (!BuildD3D11RasterizerDesc(key, desc) || m_Device == nullptr ||
        FAILED(m_Device->CreateRasterizerState(&desc, &at->second)))
        at->second = nullptr;
    Name(at->second, "RasterizerState-%d-%d", desc.FrontCounterClockwise, desc.FillMode);
    return at->second;
}

// featureLevelClass influences the filter and comparison but is not in the key, so it must not
// change during the life of this cache.
ID3D11SamplerState* D3D11StateObjects::GetSampler(const D3D11SamplerKey& key, int32_t featureLevelClass)
{
    auto [at, added] = m_Samplers.emplace(Bytes(key), nullptr);
    if (!added)
        return at->second;
    const D3D11_SAMPLER_DESC desc = BuildD3D11SamplerDesc(key, featureLevelClass);
    if (m_Device == nullptr || FAILED(m_Device->CreateSamplerState(&desc, &at->second)))
        at->second = nullptr;
    Name(at->second, "SamplerState-%d-%d", key.filterMode, key.wrapMode);
    return at->second;
}

// Created on first use with the device of that moment. If there is none yet, creations made
// through it yield null objects, and these are cached as well.
D3D11StateObjects& GfxDeviceD3D11::GetStateObjects()
{
    if (m_StateObjects == nullptr)
        m_StateObjects = std::make_unique<D3D11StateObjects>(GetD3D11Device());
    return *m_StateObjects;
}

DeviceBlendState* GfxDeviceD3D11::CreateBlendState(const BlendStateDesc& desc)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const D3D11BlendRecord* record =
        GetStateObjects().GetBlend(desc, caps.d3d11FeatureLevel >= 3, caps.hasSeparateMRTBlend, caps.hasBlendLogicOps);
    // The handle is the record's address in disguise, which SetBlendState casts back. The cache
    // keeps ownership, so callers must not delete it.
    return reinterpret_cast<DeviceBlendState*>(const_cast<D3D11BlendRecord*>(record));
}

// The description records are the stored descriptions themselves.
DeviceDepthState* GfxDeviceD3D11::CreateDepthState(const DepthStateDesc& desc)
{
    // No Direct3D object is made here: Direct3D combines depth and stencil in one object, and its
    // key needs both descriptions plus the switches.
    return reinterpret_cast<DeviceDepthState*>(Intern(m_DepthDescs, desc));
}

DeviceStencilState* GfxDeviceD3D11::CreateStencilState(const StencilStateDesc& desc)
{
    return reinterpret_cast<DeviceStencilState*>(Intern(m_StencilDescs, desc));
}

DeviceRasterState* GfxDeviceD3D11::CreateRasterState(const RasterStateDesc& desc)
{
    // Only stored for now. MakeD3D11RasterKey later merges it with switches such as wireframe,
    // scissor and global bias.
    return reinterpret_cast<DeviceRasterState*>(Intern(m_RasterDescs, desc));
}

void GfxDeviceD3D11::SetBlendState(const DeviceBlendState* state)
{
    const auto* record = reinterpret_cast<const D3D11BlendRecord*>(state);
    // Comparing addresses is enough, since equal descriptions share one record. A blend state set
    // on the context by other means is not noticed here.
    if (record == m_CurrentBlend)
        return;
    m_CurrentBlend = record;
    ID3D11DeviceContext* context = GetD3D11Context();
    // A null object selects Direct3D's default, which is no blending. The null factor stands for
    // all ones, and the full mask leaves every sample enabled.
    if (context != nullptr)
        context->OMSetBlendState(record != nullptr ? record->object : nullptr, nullptr, 0xFFFFFFFFu);
}
