/*
 * Fills the renderer's GraphicsCaps, and the Direct3D 11 record beside it, from the created
 * device. The device's feature level is first reduced to a class from 0 to 6, and most answers
 * come from comparing that class or looking it up in a table. The device's own answers to format,
 * multisample and query checks are then added, in places replacing what the class suggested. The
 * steps depend on their order, because later ones read strings and format flags that earlier ones
 * wrote into the same record.
 */
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Caps.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/UTF8.h"
#include "Runtime/GfxDevice/Types/GpuVendorNames.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Bootstrap.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/D3D11Formats.h"
#include "Runtime/GfxDevice/Types/GraphicsCapsAnswers.h"
#include "Runtime/GfxDevice/direct3d/direct3d11/GfxDeviceD3D11Caps.def"

// The device answers every capability of the record (its list, GfxDeviceD3D11Caps.def).
#define GRAPHICS_CAP(Type, name, value) GRAPHICS_CAPS_ANSWERED(GFX_D3D11_CAPS_##name, name)
#include "Runtime/GfxDevice/Types/GraphicsCaps.def"

namespace
{
// Shared by the whole back end through GetD3D11Caps, which returns it by reference, so callers see
// later changes and can make their own.
D3D11CapsRecord s_Caps;

// The ids DXGI adapters report beyond the common ones.
constexpr GpuVendorName kD3D11Vendors[] = {
    {0x80ee, "VirtualBox"},
    {0x4d4f4351, "Qualcomm"},
    {0x4144564e, "NVIDIA"},
};

// The position in this table is the class: 0 to 2 are levels 9_1 to 9_3, 3 is 10_0, 4 is 10_1, 5
// is 11_0 and 6 is 11_1. Each comparison of a class with a number below relies on this order, and
// so do the rows of kClassLimits.
constexpr D3D_FEATURE_LEVEL kClassLevels[] = {D3D_FEATURE_LEVEL_9_1,  D3D_FEATURE_LEVEL_9_2,  D3D_FEATURE_LEVEL_9_3,
                                              D3D_FEATURE_LEVEL_10_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_11_0,
                                              D3D_FEATURE_LEVEL_11_1};

// What each feature-level class allows.
struct ClassLimits
{
    int maxTextureSize;
    int maxCubeMapSize;
    int maxAnisotropy;
    int maxMRTs;
    int shaderCaps;
};

// One row for each entry of kClassLevels, in the same order. Class 4, level 10_1, allows 8192
// textures and cube maps, anisotropy 16, 8 targets and shader caps 41.
constexpr ClassLimits kClassLimits[] = {
    {2048, 512, 2, 1, 20},   {2048, 512, 16, 1, 20},    {4096, 4096, 16, 1, 20},   {8192, 8192, 16, 8, 40},
    {8192, 8192, 16, 8, 41}, {16384, 16384, 16, 8, 50}, {16384, 16384, 16, 8, 50},
};
} // namespace

// Whether timestamp queries and their disjoint query can both be made; the
// test queries are released at once.
bool CanMakeTimerQueries(ID3D11Device& device)
{
    bool made = true;
    for (D3D11_QUERY kind : {D3D11_QUERY_TIMESTAMP, D3D11_QUERY_TIMESTAMP_DISJOINT})
    {
        const D3D11_QUERY_DESC desc = {kind, 0};
        ID3D11Query* query = nullptr;
        // A success code that comes without a query object counts as a failure as well.
        if (FAILED(device.CreateQuery(&desc, &query)) || query == nullptr)
            made = false;
        if (query != nullptr)
            query->Release();
    }
    return made;
}

D3D11CapsRecord& GetD3D11Caps()
{
    return s_Caps;
}

// A level missing from the table gets class 0, and with it the lowest limits.
int GetD3D11FeatureLevelClass(D3D_FEATURE_LEVEL level)
{
    for (int i = 0; i < 7; ++i)
        if (kClassLevels[i] == level)
            return i;
    return 0;
}

const char* GetD3D11VendorName(uint32_t vendorId, char* fallback, size_t capacity)
{
    return GpuVendorNameOrUnknown(vendorId, kD3D11Vendors, fallback, capacity);
}

// Shifting by 20 turns bytes into megabytes, and shifting by 21 takes half of them. An adapter
// with 256 MB of its own and 4096 MB shared reports 256 + 2048 = 2304. One with no dedicated
// memory of either kind reports all of its shared memory. The result is at least 128, also for an
// empty description.
int GetD3D11VideoMemoryMB(const DXGI_ADAPTER_DESC& desc)
{
    uint64_t megabytes = desc.DedicatedVideoMemory >> 20;
    if (megabytes != 0 && megabytes < 512)
        megabytes += desc.SharedSystemMemory >> 21;
    if (megabytes == 0)
        megabytes = desc.DedicatedSystemMemory >> 20;
    if (megabytes == 0)
        megabytes = desc.SharedSystemMemory >> 20;
    return megabytes < 128 ? 128 : static_cast<int>(megabytes);
}

namespace
{
// The adapter's names, ids and memory, and the device's feature level class.
int FillD3D11AdapterCaps(ID3D11Device* device, GraphicsCaps& caps)
{
    // Starts zeroed, so without a device or an adapter the ids are 0, the renderer name is empty
    // and the memory comes out as 128 MB.
    DXGI_ADAPTER_DESC desc = {};
    IDXGIDevice* dxgiDevice = nullptr;
    if (device != nullptr &&
        SUCCEEDED(device->QueryInterface(SORVI_IID(IDXGIDevice), reinterpret_cast<void**>(&dxgiDevice))))
    {
        IDXGIAdapter* adapter = nullptr;
        if (SUCCEEDED(dxgiDevice->GetAdapter(&adapter)))
        {
            adapter->GetDesc(&desc);
            adapter->Release();
        }
        dxgiDevice->Release();
    }
    // The description is a fixed array of 128 units; the bound stops the count if no terminator is
    // found.
    size_t units = 0;
    while (units < 128 && desc.Description[units] != 0)
        ++units;
    char renderer[1024] = {};
    const size_t bytes = ConvertUTF16toUTF8Buffer(reinterpret_cast<const uint16_t*>(desc.Description), units, renderer);
    // The clamp keeps the terminator inside the buffer, at index 1023 at the most.
    renderer[bytes < sizeof(renderer) ? bytes : sizeof(renderer) - 1] = 0;
    caps.rendererString = String(renderer);
    char unknown[32];
    caps.vendorString = String(GetD3D11VendorName(desc.VendorId, unknown, sizeof(unknown)));
    caps.vendorID = static_cast<int32_t>(desc.VendorId);
    caps.rendererID = static_cast<int32_t>(desc.DeviceId);
    caps.driverVersionString = String();
    caps.driverLibraryString = String();
    // Without a device the level is taken as 9_1, so everything derived from the class stays at
    // its lowest.
    const D3D_FEATURE_LEVEL level = device != nullptr ? device->GetFeatureLevel() : D3D_FEATURE_LEVEL_9_1;
    const int c = GetD3D11FeatureLevelClass(level);
    s_Caps.featureLevelClass = c;
    caps.d3d11FeatureLevel = c;
    char version[64];
    // The level keeps its major number in bits 12 to 15 and its minor number in bits 8 to 11: 11_1
    // is 0xb100 and prints as "level 11.1".
    snprintf(version, sizeof(version), "Direct3D 11.0 [level %i.%i]", (level >> 12) & 0xF, (level >> 8) & 0xF);
    caps.fixedVersionString = String(version);
    caps.videoMemoryMB = static_cast<float>(GetD3D11VideoMemoryMB(desc));
    s_Caps.warpRasterizer = desc.VendorId == 0x1414 && desc.DeviceId == 0x8c;
    PrintfConsole("Direct3D:\n");
    PrintfConsole("    Version:  %s\n", version);
    PrintfConsole("    Renderer: %s (ID=0x%x)\n", renderer, desc.DeviceId);
    PrintfConsole("    Vendor:   %s\n", caps.vendorString.CStr());
    PrintfConsole("    VRAM:     %i MB\n", static_cast<int>(caps.videoMemoryMB));
    return c;
}

// What the feature level class allows.
void FillD3D11ClassCaps(int c, GraphicsCaps& caps)
{
    // No range check is needed, as GetD3D11FeatureLevelClass returns only 0 to 6 and the table has
    // seven rows.
    const ClassLimits& limits = kClassLimits[c];
    caps.usesReverseZ = c >= 3;
    caps.maxTextureSize = limits.maxTextureSize;
    caps.maxRenderTextureSize = limits.maxTextureSize;
    caps.maxCubeMapSize = limits.maxCubeMapSize;
    caps.maxAnisotropy = limits.maxAnisotropy;
    caps.has3DTexture = true;
    caps.supports2DArrayTextures = c >= 3;
    if (caps.supports2DArrayTextures)
        caps.maxTextureArraySlices = 2048;
    caps.supportsCubemapArrayTextures = c >= 4;
    caps.maxTexUnits = c >= 3 ? 32 : 16;
    // 2 stands from class 3 on, 1 below it; the render texture and image effect values that follow
    // are copies of this one.
    caps.npot = c >= 3 ? 2 : 1;
    // Render textures take the sizes textures take: from 10.0 any size.
    caps.npotRenderTextureSupport = caps.npot;
    caps.imageEffectsLevel = caps.npot;
    caps.hasSeparateMRTBlend = c >= 4;
    // A first answer from the class alone; with a device, FillD3D11TargetCaps replaces it by one
    // that also checks the format.
    caps.supports3DRenderTextures = c >= 5;
    caps.maxRandomWriteTargets = c >= 5 ? 8 : (c >= 3 ? 1 : 0);
    caps.hasInstancing = c >= 3;
    caps.hasComputeShaders = c >= 5;
    caps.maxMRTs = c < 3 ? 1 : (limits.maxMRTs < 8 ? limits.maxMRTs : 8);
    caps.shaderCaps = limits.shaderCaps;
    caps.shaderLevel = limits.shaderCaps;
    // From class 3 on, activeTier keeps the value the caller's record already had.
    if (c < 3)
        caps.activeTier = 0;
}

void FillD3D11FormatCaps(int c, GraphicsCaps& caps)
{
    // The loops stop at the shorter of the two counts, so neither the Direct3D 11 table nor the
    // array in the record is overrun.
    for (int f = 0; f < kD3D11TextureFormatCount && f < kGraphicsCapsTextureFormatCount; ++f)
        caps.supportsTextureFormat[f] = IsTextureFormatSupported(f);
    // Has to follow the loop, which would otherwise overwrite this entry with the table's answer.
    caps.supportsTextureFormat[9] = true;
    // Entries 7 and 9 are passed over and keep what the record already held. The others need at
    // least their minimum class: a format with minimum 5 is off at class 4 and on at class 5.
    for (int f = 0; f < kD3D11RenderTextureFormatCount && f < kGraphicsCapsRenderTextureFormatCount; ++f)
        if (f != 7 && f != 9)
            caps.supportsRenderTextureFormat[f] = c >= GetRenderTextureMinimumClass(f);
}

// What the device answers when asked: sample counts, timer queries, logic
// operations, targets and tiled resources.
void FillD3D11QueriedCaps(ID3D11Device* device, int c, GraphicsCaps& caps)
{
    const char* renderer = caps.rendererString.CStr();
    if (device != nullptr)
    {
        FillD3D11SampleMasks(*device, c, caps);
        // The name test comes first, so on a matching adapter below class 3 no test queries are
        // made.
        caps.hasTimerQuery = !(c < 3 && strstr(renderer, "Capture Adapter") != nullptr) && CanMakeTimerQueries(*device);
        // ID3D11Device1 serves only as a sign that the runtime knows the options query; the
        // question itself goes to the base device. If the interface is missing, hasBlendLogicOps
        // is left as it was.
        ID3D11Device1* device1 = nullptr;
        if (SUCCEEDED(device->QueryInterface(SORVI_IID(ID3D11Device1), reinterpret_cast<void**>(&device1))))
        {
            D3D11_FEATURE_DATA_D3D11_OPTIONS options = {};
            caps.hasBlendLogicOps =
                SUCCEEDED(device->CheckFeatureSupport(D3D11_FEATURE_D3D11_OPTIONS, &options, sizeof(options))) &&
                options.OutputMergerLogicOp;
            device1->Release();
        }
        // Reads the render texture flags 1 and 3, so FillD3D11FormatCaps must have run before.
        FillD3D11TargetCaps(*device, c, caps);
        // Tiers above 2 are reported as 2, lower ones as they are. A runtime that does not know
        // this query leaves the field unchanged.
        D3D11_FEATURE_DATA_D3D11_OPTIONS1 options1 = {};
        if (SUCCEEDED(device->CheckFeatureSupport(D3D11_FEATURE_D3D11_OPTIONS1, &options1, sizeof(options1))))
            caps.supportsSparseTextures =
                options1.TiledResourcesTier >= 2 ? 2 : static_cast<int>(options1.TiledResourcesTier);
    }
    s_Caps.adreno3xxLevel9 = c < 3 && strstr(renderer, "Adreno 3") != nullptr;
    // Our DXGI offers no IDXGIFactory2, so windowed stereo stays off.
    caps.hasStereoscopic3D = false;
    caps.copyTextureSupport = 31;
}

// What every Direct3D 11 device has, and the depth and shadow formats.
void FillD3D11FixedCaps(int c, GraphicsCaps& caps)
{
    caps.hasAnisoFilter = true;
    caps.hasMipLevelBias = true;
    caps.alwaysTrueCapsC = true;
    caps.hasAutoMipmapGeneration = true;
    caps.alwaysFalseCapsB = false;
    caps.requiredVertexChannels = 142;
    s_Caps.maxVSyncCount = 4;
    caps.maxSimultaneousTextures = 8;
    caps.hasSeparateAlphaBlend = c > 0;
    caps.hasHalfFloatVertices = c >= 2;
    s_Caps.level10CapsD = c >= 3 ? 1 : 0;
    s_Caps.belowLevel10Caps = c < 3;
    // The depth and shadow fields from here on copy render texture flags 1 and 3, so they too need
    // FillD3D11FormatCaps to have run.
    caps.depthFormatCapsA = caps.supportsRenderTextureFormat[1];
    caps.depthFormatCapsB = caps.supportsRenderTextureFormat[1];
    caps.shadowMapFormatCapsB = caps.supportsRenderTextureFormat[3];
    // The renderer draws shadows only on a device with a native shadow-map
    // format, and a point light's only with cube targets (10.0 on).
    caps.hasNativeShadowMap = caps.supportsRenderTextureFormat[3];
    s_Caps.shadowMapFormatCapsA = caps.supportsRenderTextureFormat[3];
}
} // namespace

void FillD3D11GraphicsCaps(GraphicsCaps& caps)
{
    // Null until InitializeD3D11 has succeeded. The record is then still filled, for class 0,
    // while the sample masks, timer queries and target checks are skipped.
    ID3D11Device* device = GetD3D11Device();
    const int c = FillD3D11AdapterCaps(device, caps);
    FillD3D11ClassCaps(c, caps);
    FillD3D11FormatCaps(c, caps);
    FillD3D11QueriedCaps(device, c, caps);
    FillD3D11FixedCaps(c, caps);
}

void FillD3D11TargetCaps(ID3D11Device& device, int featureLevelClass, GraphicsCaps& caps)
{
    // All the requested bits must be present, so a format that can be rendered to but not used as
    // a cube map fails the cube target check. A failed call counts as no support.
    const auto has = [&device](DXGI_FORMAT format, UINT bits)
    {
        UINT support = 0;
        return SUCCEEDED(device.CheckFormatSupport(format, &support)) && (support & bits) == bits;
    };
    const bool ten = featureLevelClass >= 3;
    const UINT target = D3D11_FORMAT_SUPPORT_RENDER_TARGET;
    // sRGB reads and writes (linear rendering) from 10.0, where the device
    // renders and samples the sRGB form of its default format.
    caps.hasSRGB = ten && has(DXGI_FORMAT_R8G8B8A8_UNORM_SRGB, target | D3D11_FORMAT_SUPPORT_SHADER_SAMPLE);
    caps.hasRenderToCubemap = ten && has(DXGI_FORMAT_R8G8B8A8_UNORM, target | D3D11_FORMAT_SUPPORT_TEXTURECUBE);
    caps.supports3DRenderTextures =
        featureLevelClass >= 5 && has(DXGI_FORMAT_R8G8B8A8_UNORM, target | D3D11_FORMAT_SUPPORT_TEXTURE3D);
    // Render textures keep their mip chains: their targets are views of one
    // level and GenerateMips fills the rest, of 3D textures too.
    caps.hasRenderToMipmaps = has(DXGI_FORMAT_R8G8B8A8_UNORM, target | D3D11_FORMAT_SUPPORT_MIP);
    // Half-float textures, and the render textures filtered as they are (the
    // half-float, depth and shadow-map formats), are filtered where the
    // device samples its half-float format with filtering.
    caps.hasHalfFloatFiltering = has(DXGI_FORMAT_R16G16B16A16_FLOAT, D3D11_FORMAT_SUPPORT_SHADER_SAMPLE);
    // Combines two answers set just above, so it has to stay after both.
    caps.hasRenderTo3DMipmaps = caps.hasRenderToMipmaps && caps.supports3DRenderTextures;
    // Depth surfaces are sampled from 10.0 (their typeless formats), shadow
    // maps with comparison.
    caps.supportsDepthRenderTextures = caps.supportsRenderTextureFormat[1];
    caps.supportsDepthTextures =
        ten && caps.supportsRenderTextureFormat[1] && has(DXGI_FORMAT_D32_FLOAT, D3D11_FORMAT_SUPPORT_DEPTH_STENCIL);
    // Depth render textures are those depth surfaces, sampled directly.
    caps.hasNativeDepthTexture = caps.supportsDepthTextures;
    caps.supportsShadowCompare = ten && caps.supportsRenderTextureFormat[3] &&
                                 has(DXGI_FORMAT_R32_FLOAT, D3D11_FORMAT_SUPPORT_SHADER_SAMPLE_COMPARISON);
}

// In each mask, bit n stands for n samples: 2, 4 and 8 samples set 0x4, 0x10 and 0x100, and a
// format with all three gets 0x114. A format of -1 means there is none and gives 0, as does a
// count for which the device reports no quality levels.
void FillD3D11SampleMasks(ID3D11Device& device, int featureLevelClass, GraphicsCaps& caps)
{
    const auto maskOf = [&device](int32_t dxgiFormat)
    {
        uint32_t mask = 0;
        for (UINT samples : {2u, 4u, 8u})
        {
            UINT levels = 0;
            if (dxgiFormat != -1 &&
                SUCCEEDED(
                    device.CheckMultisampleQualityLevels(static_cast<DXGI_FORMAT>(dxgiFormat), samples, &levels)) &&
                levels > 0)
                mask |= 1u << samples;
        }
        return mask;
    };
    // Covers the whole array of the record; entries beyond the Direct3D 11 table get 0, so no old
    // value remains.
    for (int f = 0; f < kGraphicsCapsRenderTextureFormatCount; ++f)
    {
        const bool known = f < kD3D11RenderTextureFormatCount;
        caps.renderTextureSampleMask[f] = known ? maskOf(GetD3D11RenderTextureDXGIFormat(f, false)) : 0;
        caps.renderTextureSampleMaskSRGB[f] = known ? maskOf(GetD3D11RenderTextureDXGIFormat(f, true)) : 0;
    }
    const bool belowTen = featureLevelClass < 3;
    // The typeless depth formats belong to level 10.0 and up, so lower classes are asked about the
    // plain depth formats.
    caps.depthSampleMask[1] = maskOf(belowTen ? DXGI_FORMAT_D16_UNORM : DXGI_FORMAT_R16_TYPELESS);
    caps.depthSampleMask[2] = maskOf(belowTen ? DXGI_FORMAT_D24_UNORM_S8_UINT : DXGI_FORMAT_R32G8X24_TYPELESS);
    // Entry 0 does not come from the device: every bit is set, so a test for any sample count
    // passes.
    caps.depthSampleMask[0] = ~0u;
}
