/*
 * Reads what the adapter and the Direct3D 12 device can do and writes it into two places: the
 * engine's GraphicsCaps and one static D3D12CapsRecord. FillCapsD3D12 drives the whole pass and
 * needs the device to exist already. It fetches the adapter description once and hands it to the
 * helpers, which fill names and memory, the device's own record, fixed limits and then the
 * per-format answers. The format step compares against the feature-level index in the record, so
 * the record has to be read before it. The static record is replaced only near the end, once the
 * memory budget is known, and the summary is printed last.
 */
#include "Runtime/GfxDevice/direct3d12/D3D12Caps.h"

#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Types/GpuVendorNames.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Textures/D3D12TextureManager.h"
#include "Runtime/GfxDevice/Types/GraphicsCapsAnswers.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12Caps.def"

// The device answers every capability of the record (its list, GfxDeviceD3D12Caps.def).
#define GRAPHICS_CAP(Type, name, value) GRAPHICS_CAPS_ANSWERED(GFX_D3D12_CAPS_##name, name)
#include "Runtime/GfxDevice/Types/GraphicsCaps.def"

namespace
{
// The one record shared through GetD3D12Caps. Until FillCapsD3D12 assigns it, it holds the
// defaults, whose feature-level index 0 is below the 5 that FeatureLevelIndex gives at the least.
D3D12CapsRecord s_Caps;

// The ids DXGI adapters report beyond the common ones.
constexpr GpuVendorName kD3D12Vendors[] = {
    {0x4D4F4351, "Qualcomm"},
    {0x4144564E, "NVIDIA"},
};

// The engine's render-texture formats: the DXGI format each renders into,
// the support bit it needs and the lowest feature-level index that has it
// (-1: never).
struct RenderFormatEntry
{
    // The linear format is the one tested for support; the sRGB one is used only for its own
    // sample mask. Rows without an sRGB variant repeat the same format, so both masks come out
    // equal.
    DXGI_FORMAT format;
    DXGI_FORMAT srgbFormat;
    uint32_t needed;
    // Compared with FeatureLevelIndex, not with a D3D_FEATURE_LEVEL value: a row with 6 is refused
    // on level 11.0 (index 5) and goes on to the device query from 11.1 (index 6).
    int32_t minimumIndex;
};
constexpr uint32_t kRT = D3D12_FORMAT_SUPPORT1_RENDER_TARGET;
constexpr uint32_t kDS = D3D12_FORMAT_SUPPORT1_DEPTH_STENCIL;
// A row's position is the index into the render-texture arrays of GraphicsCaps, so rows must keep
// their order. Formats that cannot be rendered keep a placeholder row with -1, since removing it
// would shift the rows after it.
constexpr RenderFormatEntry kRenderFormats[] = {
    {DXGI_FORMAT_R8G8B8A8_UNORM, DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, kRT, 0},
    {DXGI_FORMAT_D32_FLOAT_S8X24_UINT, DXGI_FORMAT_D32_FLOAT_S8X24_UINT, kDS, 3},
    {DXGI_FORMAT_R16G16B16A16_FLOAT, DXGI_FORMAT_R16G16B16A16_FLOAT, kRT, 2},
    {DXGI_FORMAT_D32_FLOAT_S8X24_UINT, DXGI_FORMAT_D32_FLOAT_S8X24_UINT, kDS, 3},
    {DXGI_FORMAT_B5G6R5_UNORM, DXGI_FORMAT_B5G6R5_UNORM, kRT, 6},
    {DXGI_FORMAT_B4G4R4A4_UNORM, DXGI_FORMAT_B4G4R4A4_UNORM, kRT, 6},
    {DXGI_FORMAT_B5G5R5A1_UNORM, DXGI_FORMAT_B5G5R5A1_UNORM, kRT, 6},
    {DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_UNKNOWN, kRT, -1},
    {DXGI_FORMAT_R10G10B10A2_UNORM, DXGI_FORMAT_R10G10B10A2_UNORM, kRT, 3},
    {DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_UNKNOWN, kRT, -1},
    {DXGI_FORMAT_R16G16B16A16_UNORM, DXGI_FORMAT_R16G16B16A16_UNORM, kRT, 4},
    {DXGI_FORMAT_R32G32B32A32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT, kRT, 3},
    {DXGI_FORMAT_R32G32_FLOAT, DXGI_FORMAT_R32G32_FLOAT, kRT, 3},
    {DXGI_FORMAT_R16G16_FLOAT, DXGI_FORMAT_R16G16_FLOAT, kRT, 3},
    {DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32_FLOAT, kRT, 3},
    {DXGI_FORMAT_R16_FLOAT, DXGI_FORMAT_R16_FLOAT, kRT, 3},
    {DXGI_FORMAT_R8_UNORM, DXGI_FORMAT_R8_UNORM, kRT, 3},
    {DXGI_FORMAT_R32G32B32A32_SINT, DXGI_FORMAT_R32G32B32A32_SINT, kRT, 3},
    {DXGI_FORMAT_R32G32_SINT, DXGI_FORMAT_R32G32_SINT, kRT, 3},
    {DXGI_FORMAT_R32_SINT, DXGI_FORMAT_R32_SINT, kRT, 3},
    {DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_FORMAT_B8G8R8A8_UNORM_SRGB, kRT, 0},
    {DXGI_FORMAT_UNKNOWN, DXGI_FORMAT_UNKNOWN, kRT, -1},
    {DXGI_FORMAT_R11G11B10_FLOAT, DXGI_FORMAT_R11G11B10_FLOAT, kRT, 3},
    {DXGI_FORMAT_R8G8_UNORM, DXGI_FORMAT_R8G8_UNORM, kRT, 4},
};
// The depth formats of the sample masks after "no depth buffer".
constexpr DXGI_FORMAT kDepthFormats[] = {DXGI_FORMAT_D16_UNORM, DXGI_FORMAT_D24_UNORM_S8_UINT};

// Turns the level into a small ordered number, so that a minimum can be tested with one
// comparison.
int32_t FeatureLevelIndex(D3D_FEATURE_LEVEL level)
{
    switch (level)
    {
    case D3D_FEATURE_LEVEL_11_1:
        return 6;
    case D3D_FEATURE_LEVEL_12_0:
        return 7;
    case D3D_FEATURE_LEVEL_12_1:
        return 8;
    default:
        return 5;
    }
}

// True only when all the requested bits are present; a failed query counts as no support.
bool FormatHas(ID3D12Device* device, DXGI_FORMAT format, uint32_t bits)
{
    D3D12_FEATURE_DATA_FORMAT_SUPPORT support = {format, D3D12_FORMAT_SUPPORT1_NONE, D3D12_FORMAT_SUPPORT2_NONE};
    return SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_FORMAT_SUPPORT, &support, sizeof(support))) &&
           (support.Support1 & bits) == bits;
}

// Bit n for every n of 2, 4 and 8 samples with at least one quality level.
uint32_t SampleMask(ID3D12Device* device, DXGI_FORMAT format)
{
    // With 2 and 4 samples available but not 8, the mask is 0x14 (bits 2 and 4). Bit 1 is never
    // set here, as single sampling is not asked about.
    uint32_t mask = 0;
    for (UINT samples : {2u, 4u, 8u})
    {
        D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS levels = {};
        levels.Format = format;
        levels.SampleCount = samples;
        if (SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &levels, sizeof(levels))) &&
            levels.NumQualityLevels > 0)
            mask |= 1u << samples;
    }
    return mask;
}

// Encodes the adapter's 16-bit text as UTF-8, one to three bytes per unit. For example 0xE9
// becomes C3 A9, and 0x2122 becomes E2 84 A2.
std::string NarrowName(const WCHAR* text)
{
    std::string name;
    // DXGI's description array holds 128 characters, so stopping at 127 keeps the read inside it
    // even if no terminator is found.
    for (size_t i = 0; i < 127 && text[i] != 0; ++i)
    {
        const uint32_t c = text[i];
        if (c < 0x80)
            name += static_cast<char>(c);
        else if (c < 0x800)
        {
            name += static_cast<char>(0xC0 | (c >> 6));
            name += static_cast<char>(0x80 | (c & 0x3F));
        }
        else
        {
            name += static_cast<char>(0xE0 | (c >> 12));
            name += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            name += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return name;
}

// Picks one memory figure in MiB: dedicated video memory first, then dedicated system memory, then
// shared memory.
int32_t VideoMemoryMB(const DXGI_ADAPTER_DESC& desc)
{
    const uint64_t dedicated = desc.DedicatedVideoMemory >> 20;
    // Below 512 MiB of dedicated memory, half of the shared memory is added, because a shift by 21
    // gives MiB divided by two. With 128 MiB dedicated and 8192 MiB shared the result is 128 +
    // 4096 = 4224.
    if (dedicated != 0)
        return static_cast<int32_t>(
            desc.DedicatedVideoMemory < (512ull << 20) ? dedicated + (desc.SharedSystemMemory >> 21) : dedicated);
    // Requires at least one whole MiB, so the shift cannot return 0 and hide the shared memory
    // below.
    if (desc.DedicatedSystemMemory > 0xFFFFF)
        return static_cast<int32_t>(desc.DedicatedSystemMemory >> 20);
    return static_cast<int32_t>(desc.SharedSystemMemory >> 20);
}
} // namespace

D3D12CapsRecord& GetD3D12Caps()
{
    return s_Caps;
}

const char* GetD3D12VendorName(uint32_t vendorId, char* fallback, size_t capacity)
{
    return GpuVendorNameOrUnknown(vendorId, kD3D12Vendors, fallback, capacity);
}

namespace
{
// The adapter's names, ids and memory, and the feature level's text.
void FillD3D12AdapterCaps(GraphicsCaps& caps, const DXGI_ADAPTER_DESC& adapter)
{
    const std::string name = NarrowName(adapter.Description);
    char unknown[32];
    caps.rendererString = String(name.c_str());
    caps.vendorString = String(GetD3D12VendorName(adapter.VendorId, unknown, sizeof(unknown)));
    caps.vendorID = static_cast<int32_t>(adapter.VendorId);
    caps.rendererID = static_cast<int32_t>(adapter.DeviceId);
    const int level = static_cast<int>(GetD3D12FeatureLevel());
    char version[64];
    // The level's hexadecimal digits carry the version: 0xC100 gives 12 and 1, printed as "level
    // 12.1".
    snprintf(version, sizeof(version), "Direct3D 12 [level %i.%i]", (level >> 12) & 0xF, (level >> 8) & 0xF);
    caps.fixedVersionString = String(version);
    caps.videoMemoryMB = static_cast<float>(VideoMemoryMB(adapter));
}

// What the device's own record holds: its memory architecture, tiled
// resources and the limits this device keeps.
D3D12CapsRecord ReadD3D12Record(ID3D12Device* device, const DXGI_ADAPTER_DESC& adapter)
{
    D3D12CapsRecord record;
    record.featureLevelIndex = FeatureLevelIndex(GetD3D12FeatureLevel());
    // The zeroed structure asks about node 0. If the query fails, the three architecture flags
    // keep their false defaults.
    D3D12_FEATURE_DATA_ARCHITECTURE architecture = {};
    if (SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_ARCHITECTURE, &architecture, sizeof(architecture))))
    {
        record.unifiedMemory = architecture.UMA != FALSE;
        record.cacheCoherentUMA = architecture.CacheCoherentUMA != FALSE;
        record.tileBasedRenderer = architecture.TileBasedRenderer != FALSE;
    }
    D3D12_FEATURE_DATA_D3D12_OPTIONS options = {};
    if (SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof(options))))
    {
        // Tiers above 3 are stored as 3, while tier 0 means tiled resources are unsupported. A
        // failed query leaves tier 0 and false.
        const int tier = static_cast<int>(options.TiledResourcesTier);
        record.tiledResourcesTier = tier > 3 ? 3 : tier;
        record.tiledResourcesSupported = tier > 0;
    }
    // vkd3d ignores LogicOpEnable, so logic operations are reported absent
    // whatever the options say.
    record.logicOps = false;
    record.max3DTextureSize = 2048;
    // False for exactly this vendor and device pair. An absent adapter leaves both ids at 0 and so
    // counts as hardware; the flag decides whether the summary may print a driver line.
    record.hardware = !(adapter.VendorId == 0x1414 && adapter.DeviceId == 0x8C);
    return record;
}

// What every device of feature level 11.0 and up has.
void FillD3D12FixedCaps(GraphicsCaps& caps)
{
    // Nothing in this function queries the device. Answers that vary by format belong in
    // FillD3D12FormatCaps.
    caps.maxTextureSize = 16384;
    caps.maxRenderTextureSize = 16384;
    caps.maxCubeMapSize = 16384;
    caps.maxAnisotropy = 16;
    caps.maxMRTs = 8;
    // Feature level 11.0 takes textures and render textures of any size.
    caps.npot = caps.npotRenderTextureSupport = 2;
    caps.shaderLevel = 50;
    caps.usesReverseZ = true;
    caps.has3DTexture = true;
    caps.hasAnisoFilter = true;
    caps.hasMipLevelBias = true;
    caps.hasSeparateAlphaBlend = true;
    caps.hasSeparateMRTBlend = true;
    caps.hasSRGB = true;
    caps.hasMultiSample = true;
    caps.hasRenderToTexture = true;
    caps.hasRenderToCubemap = true;
    caps.hasRenderToMipmaps = true;
    caps.supportsDepthTextures = true;
    caps.hasNativeDepthTexture = true;
    caps.hasNativeShadowMap = true;
    caps.maxTextureArraySlices = 2048;
    caps.maxRandomWriteTargets = 8;
    caps.hasComputeShaders = true;
    caps.maxBufferedFrames = 3;
}

// The render texture, texture and depth formats with their sample counts.
void FillD3D12FormatCaps(GraphicsCaps& caps, ID3D12Device* device, const D3D12CapsRecord& record)
{
    const size_t formatCount = sizeof(kRenderFormats) / sizeof(kRenderFormats[0]);
    // Stops at the shorter of the table and the engine's array, so neither is overrun if one of
    // them grows.
    for (size_t i = 0; i < formatCount && i < static_cast<size_t>(kGraphicsCapsRenderTextureFormatCount); ++i)
    {
        const RenderFormatEntry& entry = kRenderFormats[i];
        // Skipped rows leave their entries in caps as they were, and DXGI_FORMAT_UNKNOWN is never
        // passed to the device.
        if (entry.minimumIndex < 0)
            continue;
        // The level is tested first, so the device is not asked about a format whose minimum is
        // not met. The sample masks below are filled either way, so a non-zero mask alone does not
        // mean the format is supported.
        caps.supportsRenderTextureFormat[i] =
            record.featureLevelIndex >= entry.minimumIndex && FormatHas(device, entry.format, entry.needed);
        caps.renderTextureSampleMask[i] = SampleMask(device, entry.format);
        caps.renderTextureSampleMaskSRGB[i] = SampleMask(device, entry.srgbFormat);
    }
    for (int format = 0; format < kGraphicsCapsTextureFormatCount; ++format)
        caps.supportsTextureFormat[format] = D3D12TextureManager::IsTextureFormatSupported(format);
    // Half-float textures, and the render textures filtered as they are (the
    // half-float, depth and shadow-map formats), are filtered where the
    // device samples its half-float format with filtering.
    caps.hasHalfFloatFiltering = FormatHas(device, DXGI_FORMAT_R16G16B16A16_FLOAT, D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE);
    // Entry 0 stands for no depth buffer. With all bits set, combining it with a colour mask by
    // AND removes no sample count.
    caps.depthSampleMask[0] = 0xFFFFFFFFu;
    for (size_t i = 0; i < 2; ++i)
        caps.depthSampleMask[i + 1] = SampleMask(device, kDepthFormats[i]);
}

void PrintD3D12Caps(const GraphicsCaps& caps, const D3D12CapsRecord& record, const DXGI_ADAPTER_DESC& adapter)
{
    PrintfConsole("Direct3D:\n");
    PrintfConsole("    Version:         %s\n", caps.fixedVersionString.CStr());
    PrintfConsole("    Renderer:        %s (ID=0x%x)\n", caps.rendererString.CStr(), adapter.DeviceId);
    PrintfConsole("    Vendor:          %s\n", caps.vendorString.CStr());
    PrintfConsole("    VRAM:            %i MB\n", static_cast<int>(caps.videoMemoryMB));
    PrintfConsole("    App VRAM Budget: %i MB\n", record.budgetMB);
    // The driver line needs both a hardware adapter and a non-empty version string.
    if (record.hardware && !caps.driverVersionString.Empty())
        PrintfConsole("    Driver:          %s\n", caps.driverVersionString.CStr());
    if (record.tileBasedRenderer)
        PrintfConsole("    Tile Based Renderer\n");
    if (record.unifiedMemory)
        PrintfConsole("    Unified Memory Architecture\n");
    if (record.cacheCoherentUMA)
        PrintfConsole("    Cache Coherent UMA\n");
}
} // namespace

void FillCapsD3D12()
{
    GraphicsCaps& caps = GetGraphicsCaps();
    ID3D12Device* device = GetD3D12Device();
    // Stays zeroed without an adapter, which gives an empty renderer name, zero ids and 0 MB of
    // memory instead of a failure.
    DXGI_ADAPTER_DESC adapter = {};
    if (GetDXGIAdapter() != nullptr)
        GetDXGIAdapter()->GetDesc(&adapter);
    FillD3D12AdapterCaps(caps, adapter);
    D3D12CapsRecord record = ReadD3D12Record(device, adapter);
    FillD3D12FixedCaps(caps);
    FillD3D12FormatCaps(caps, device, record);
    // The budget covers node 0's local memory segment and is converted from bytes to MiB. It stays
    // 0 when there is no adapter.
    DXGI_QUERY_VIDEO_MEMORY_INFO budget = {};
    if (GetDXGIAdapter() != nullptr)
        GetDXGIAdapter()->QueryVideoMemoryInfo(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, &budget);
    record.budgetMB = static_cast<int32_t>(budget.Budget >> 20);
    // Published as a whole after the budget is set, so the shared record never holds a mix of old
    // and new values.
    s_Caps = record;
    PrintD3D12Caps(caps, record, adapter);
}
