/*
 * Fills a GraphicsCaps record for the context's physical device from driver answers, fixed values
 * and choices made by vendor id. ReadVulkanCaps queries features, properties and memory, then
 * passes them to helpers that each fill part of the record; format questions go through HasFeature
 * and sample counts through SampleMask. Order matters: s_Properties is filled before the helpers
 * that receive it, and ReadDepthFormats picks the depth-stencil format that ReadFormatSupport
 * later tests. The record keeps pointers into s_Properties, so copies of it share that storage.
 */
#include "Runtime/GfxDevice/vulkan/VKCaps.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Types/GpuVendorNames.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKFormats.h"
#include "Runtime/GfxDevice/Types/GraphicsCapsAnswers.h"
#include "Runtime/GfxDevice/vulkan/GfxDeviceVKCaps.def"

// The device answers every capability of the record (its list, GfxDeviceVKCaps.def).
#define GRAPHICS_CAP(Type, name, value) GRAPHICS_CAPS_ANSWERED(GFX_VK_CAPS_##name, name)
#include "Runtime/GfxDevice/Types/GraphicsCaps.def"

using namespace VulkanEntryPoints;

namespace
{
// The ids Vulkan drivers report beyond the common ones.
constexpr GpuVendorName kVulkanVendors[] = {
    {0x5143, "Qualcomm"},
    {0x4144564E, "NVIDIA"},
    {0x13B5, "ARM"},
    {0x1010, "Imagination Technologies"},
};

constexpr uint32_t kVendorQualcomm = 0x5143;
constexpr uint32_t kVendorImagination = 0x104A;
constexpr uint32_t kVendorARM = 0x13B5;
// NVIDIA is matched under two ids; ReadVendorCaps tests both, so a choice made for this vendor has
// to name the two.
constexpr uint32_t kVendorNVIDIA = 0x10DE;
constexpr uint32_t kVendorNVIDIAText = 0x4144564E;

// Static because the capability record points here after ReadVulkanCaps returns. A second read
// overwrites it, also for records filled earlier.
VkPhysicalDeviceProperties s_Properties;

// The two flags choose which tilings count, and a match in one of them is enough. When `bit` holds
// several features, one of them being present already gives true; the `all` lambda in
// ReadRenderTargetCaps is the strict form.
bool HasFeature(VkFormat format, bool linear, bool optimal, VkFormatFeatureFlags bit)
{
    const VkFormatProperties& p = GetVkFormatInfo(format).properties;
    return (linear && (p.linearTilingFeatures & bit) != 0) || (optimal && (p.optimalTilingFeatures & bit) != 0);
}

// A count of n samples sets bit n; counts above 16 are ignored.
uint32_t SampleMask(VkPhysicalDevice device, VkFormat format, VkImageUsageFlags usage)
{
    // The driver answers for this exact format, usage and optimal tiling. A refused combination
    // gives mask 0, meaning no sample count at all, not even 1.
    VkImageFormatProperties properties = {};
    if (vkGetPhysicalDeviceImageFormatProperties(device, format, VK_IMAGE_TYPE_2D, VK_IMAGE_TILING_OPTIMAL, usage, 0,
                                                 &properties) != VK_SUCCESS)
        return 0;
    uint32_t mask = 0;
    // Vulkan's sample-count bits equal the counts themselves, so `count` serves as both. Counts 1
    // and 4 arrive as 0x5 and leave as (1 << 1) | (1 << 4) = 18. Stopping at 16 also keeps the
    // shift within 32 bits.
    for (uint32_t count = 1; count <= 16; count <<= 1)
        if ((properties.sampleCounts & count) != 0)
            mask |= 1u << count;
    return mask;
}

// Derives the memory layout from the heaps and the host access from the memory types. A device
// with an 8 GiB local heap and a 16 GiB system heap gets discreteMemory true and videoMemoryMB
// 8192; a device with one local heap gets discreteMemory false.
void ReadMemoryCaps(GraphicsCaps& caps, const VkPhysicalDeviceMemoryProperties& memory)
{
    VKCapsRecord& vk = caps.vk;
    bool someHeapNotLocal = false;
    float deviceLocalMB = 0.0f;
    for (uint32_t i = 0; i < memory.memoryHeapCount && i < VK_MAX_MEMORY_HEAPS; ++i)
    {
        if ((memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) == 0)
            someHeapNotLocal = true;
        else
            deviceLocalMB += static_cast<float>(memory.memoryHeaps[i].size) * (1.0f / 1048576.0f);
    }
    vk.discreteMemory = memory.memoryHeapCount > 1 && someHeapNotLocal;
    // Cleared first because the loop below only ORs into these two, and the record may hold values
    // from an earlier read.
    vk.hasLazilyAllocatedMemory = false;
    vk.hostCachedMemory = false;
    const VkMemoryPropertyFlags hostCached = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_CACHED_BIT;
    for (uint32_t i = 0; i < memory.memoryTypeCount && i < VK_MAX_MEMORY_TYPES; ++i)
    {
        const VkMemoryPropertyFlags flags = memory.memoryTypes[i].propertyFlags;
        vk.hasLazilyAllocatedMemory |= (flags & VK_MEMORY_PROPERTY_LAZILY_ALLOCATED_BIT) != 0;
        // Both flags must be on the same memory type; one type that is visible and another that is
        // cached do not count.
        vk.hostCachedMemory |= (flags & hostCached) == hostCached;
    }
    caps.videoMemoryMB = deviceLocalMB;
}

void ReadDeviceStrings(GraphicsCaps& caps, const VkPhysicalDeviceProperties& p)
{
    // Vulkan packs the minor version into 10 bits and the patch into 12. For example 0x00401080
    // gives 1, 1 and 128, printed as 1.1.128.
    const uint32_t major = p.apiVersion >> 22, minor = (p.apiVersion >> 12) & 0x3FF, patch = p.apiVersion & 0xFFF;
    // The length is bounded by the size of the driver's fixed array, so the read stays inside it
    // even without a terminator.
    caps.rendererString = String(p.deviceName, strnlen(p.deviceName, VK_MAX_PHYSICAL_DEVICE_NAME_SIZE), kMemGfxDevice);
    const char* vendor = GetVulkanVendorName(p.vendorID);
    // An id with no known name is kept readable: 0xabcd would become "Unknown (ID=abcd)".
    caps.vendorString = vendor != nullptr ? String(vendor) : FormatString("Unknown (ID=%x)", p.vendorID);
    // Vendors pack driverVersion in their own ways, so it is kept as raw hex instead of being
    // split like apiVersion.
    caps.rawVersionString = FormatString("0x%08x", p.driverVersion);
    caps.driverVersionString = String();
    caps.vendorID = static_cast<int32_t>(p.vendorID);
    caps.rendererID = static_cast<int32_t>(p.deviceID);
    PrintfConsole("Vulkan API version %d.%d.%d\n", major, minor, patch);
    PrintfConsole("Vulkan vendor=[%s] id=[%x]\n", caps.vendorString.CStr(), p.vendorID);
    PrintfConsole("Vulkan renderer=[%s] id=[%x]\n", caps.rendererString.CStr(), p.deviceID);
    PrintfConsole("Vulkan device type %d\n", static_cast<int>(p.deviceType));
    PrintfConsole("Vulkan driverversion=[%s] uint=[%d]\n", caps.rawVersionString.CStr(), p.driverVersion);
    caps.fixedVersionString = FormatString("Vulkan %d.%d.%d [%s]", major, minor, patch, caps.rawVersionString.CStr());
}

// Mixes values that hold for this backend whatever the device with ones taken from the device's
// features and limits. A feature that the driver reports here is not thereby enabled; Vulkan
// requires that to be asked for at device creation.
void ReadFixedCaps(GraphicsCaps& caps, const VkPhysicalDeviceFeatures& f, const VkPhysicalDeviceLimits& limits)
{
    caps.shaderCaps = caps.shaderLevel = 50;
    caps.defaultVertexChannelMask = 142;
    caps.maxBufferedFrames = 4;
    caps.uvStartsAtBottom = false;
    caps.usesReverseZ = true;
    // The limit is stored even when anisotropic filtering is not supported, so hasAnisoFilter has
    // to be checked along with it.
    caps.maxAnisotropy = static_cast<int>(limits.maxSamplerAnisotropy);
    caps.hasAnisoFilter = f.samplerAnisotropy != VK_FALSE;
    caps.maxSimultaneousTextures = 8;
    caps.maxTexUnits = 32;
    caps.maxTextureSize = static_cast<int>(limits.maxImageDimension2D);
    caps.maxRenderTextureSize = static_cast<int>(limits.maxImageDimension2D);
    caps.maxCubeMapSize = static_cast<int>(limits.maxImageDimensionCube);
    caps.maxTextureArraySlices = static_cast<int>(limits.maxImageArrayLayers);
    caps.maxMRTs = 8;
    const int32_t storageBuffers = static_cast<int32_t>(limits.maxPerStageDescriptorStorageBuffers);
    // 65536 is a floor: a limit of 16 ends as 65536. A driver reporting 0xFFFFFFFF gives -1 after
    // the signed cast and lands on the floor too.
    caps.maxRandomWriteTargets = storageBuffers > 65536 ? storageBuffers : 65536;
    caps.hasSeparateMRTBlend = f.independentBlend != VK_FALSE;
    caps.hasBlendLogicOps = f.logicOp != VK_FALSE;
    caps.hasSeparateAlphaBlend = caps.hasBlendEquation = caps.hasBlendMinMax = true;
    caps.hasBlendAdvanced = caps.hasBlendAdvancedCoherent = false;
    caps.hasMipLevelBias = caps.hasMipMaxLevel = caps.hasStereoscopic3D = caps.hasMultiSample = true;
    caps.hasAutoMipmapGeneration = true;
    caps.hasMultiSampleAutoResolve = false;
    caps.has3DTexture = caps.supports2DArrayTextures = true;
    caps.supportsCubemapArrayTextures = f.imageCubeArray != VK_FALSE;
    caps.npot = caps.npotRenderTextureSupport = 2;
    caps.hasComputeShaders = caps.hasInstancing = caps.hasRenderToCubemap = true;
    caps.supports3DRenderTextures = false;
    caps.supportsDepthRenderTextures = caps.rawShadowDepthSampling = true;
    caps.supportsSparseTextures = 0;
    caps.copyTextureSupport = 31;

    VKCapsRecord& vk = caps.vk;
    vk.debugNamesEnabled = false;
    vk.hasGeometryShaders = f.geometryShader != VK_FALSE;
    vk.hasTessellationShaders = f.tessellationShader != VK_FALSE;
    vk.hasClipDistance = f.shaderClipDistance != VK_FALSE;
    vk.hasCubeArrayImages = f.imageCubeArray != VK_FALSE;
    vk.hasWireframe = f.fillModeNonSolid != VK_FALSE;
    vk.timestampPeriod = limits.timestampPeriod;
}

// Settings that follow from the vendor id alone, without a driver query. Each is assigned for
// every vendor, so a record that is filled again keeps nothing from another device.
void ReadVendorCaps(GraphicsCaps& caps, uint32_t vendor)
{
    caps.isTiledGPUFamily = vendor == kVendorQualcomm || vendor == kVendorImagination || vendor == kVendorARM;
    caps.isPowerVRFamily = vendor == kVendorImagination;
    VKCapsRecord& vk = caps.vk;
    // ARM gets mode 1, NVIDIA mode 2 under either of its ids, and other vendors mode 0.
    vk.pushConstantMode = vendor == kVendorARM ? 1 : (vendor == kVendorNVIDIA || vendor == kVendorNVIDIAText ? 2 : 0);
    vk.projectionEpsilon = vendor == kVendorARM ? 100.0f : 0.0f;
    const bool qualcomm = vendor == kVendorQualcomm;
    vk.cacheSizeOldPlusNew = vk.rebindForBaseVertex = vk.keepFragmentStage = qualcomm;
    vk.recreateCommandPools = vk.readbackThroughCopy = qualcomm;
    vk.skipCacheHeaderVersion = vendor == kVendorARM;
    vk.imaginationQuirk = vendor == kVendorImagination;
}

// Looks up the sample counts of 16-bit depth and settles on one combined depth-stencil format.
// Sample masks are written only for formats that support the attachment with optimal tiling, the
// tiling SampleMask asks about; otherwise the fields keep their previous values.
void ReadDepthFormats(GraphicsCaps& caps, VkPhysicalDevice device)
{
    VKCapsRecord& vk = caps.vk;
    const VkImageUsageFlags depthUsage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
    const VkFormatFeatureFlags attachment = VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT;
    if (HasFeature(VK_FORMAT_D16_UNORM, false, true, attachment))
        vk.depth16SampleCounts = SampleMask(device, VK_FORMAT_D16_UNORM, depthUsage);
    // Zero is VK_FORMAT_UNDEFINED; it stays when neither candidate fits, and ReadFormatSupport
    // then reports no stencil in depth textures.
    vk.depthStencilFormat = 0;
    // The order is the preference: D32_SFLOAT_S8 is considered only on devices that refuse
    // D24_UNORM_S8, because the first match ends the loop.
    for (VkFormat format : {VK_FORMAT_D24_UNORM_S8_UINT, VK_FORMAT_D32_SFLOAT_S8_UINT})
    {
        if (HasFeature(format, false, true, attachment))
            vk.depthStencilSampleCounts = SampleMask(device, format, depthUsage);
        if (HasFeature(format, true, true, attachment))
        {
            vk.depthStencilFormat = static_cast<uint32_t>(format);
            break;
        }
    }
    if (vk.depthStencilFormat == 0)
        PrintfConsole("Can't find any supported Vulkan depth-stencil format");
    vk.noDepthSampleCounts = 0xFFFFFFFFu;
}

// Answers per engine format index, first for textures, then for render textures, and derives the
// depth and shadow capabilities from those answers. It needs vk.depthStencilFormat, so
// ReadDepthFormats must have run.
void ReadFormatSupport(GraphicsCaps& caps, VkPhysicalDevice device)
{
    // Both bounds are needed: one limits the format table, the other the record's array.
    for (int format = 0; format < kVKTextureFormatCount && format < kGraphicsCapsTextureFormatCount; ++format)
    {
        const VkFormat linear = GetTextureFormatInfo(format, false).format;
        caps.supportsTextureFormat[format] =
            linear != VK_FORMAT_UNDEFINED && HasFeature(linear, true, true, VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT);
    }
    for (int format = 0; format < kVKRenderTextureFormatCount; ++format)
    {
        // Cleared before the support test, so an unsupported format that skips the rest of the
        // loop reports no sample counts.
        caps.renderTextureSampleMask[format] = caps.renderTextureSampleMaskSRGB[format] = 0;
        // 7 and 9 are the default and default HDR formats, answered as 0 and 2.
        const int row = format == 7 ? 0 : (format == 9 ? 2 : format);
        const VkFormat linear = GetRenderTextureVkFormat(row, false);
        // Rows 1 and 3 are depth formats, for which a color-attachment test would make no sense.
        // They count as supported as soon as the table names a Vulkan format for them.
        const bool depth = row == 1 || row == 3;
        caps.supportsRenderTextureFormat[format] =
            linear != VK_FORMAT_UNDEFINED &&
            (depth || HasFeature(linear, true, true, VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT));
        caps.supportsRandomWriteFormat[format] =
            linear != VK_FORMAT_UNDEFINED && HasFeature(linear, true, true, VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT);
        if (!caps.supportsRenderTextureFormat[format])
            continue;
        // Sample counts depend on the usage asked about, so depth and color rows have to be
        // queried with their own attachment bit.
        const VkImageUsageFlags usage =
            depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
        caps.renderTextureSampleMask[format] = SampleMask(device, linear, usage);
        caps.renderTextureSampleMaskSRGB[format] = SampleMask(device, GetRenderTextureVkFormat(row, true), usage);
    }
    // Half-float textures, and the render textures filtered as they are (the
    // half-float, depth and shadow-map formats), are filtered where the
    // device filters its half-float format.
    caps.hasHalfFloatFiltering =
        HasFeature(VK_FORMAT_R16G16B16A16_SFLOAT, false, true, VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT);
    // Indices 1 and 3 below are the depth and shadow-map rows, so these lines have to follow the
    // loop that fills them.
    caps.supportsDepthTextures = caps.supportsRenderTextureFormat[1];
    // Depth render textures are depth images sampled directly where the
    // depth format is sampled.
    caps.hasNativeDepthTexture =
        caps.supportsDepthTextures &&
        HasFeature(GetRenderTextureVkFormat(1, false), false, true,
                   VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT);
    caps.supportsShadowCompare = caps.supportsRenderTextureFormat[3];
    // The renderer draws shadows only on a device with a native shadow-map
    // format: the comparing depth format.
    caps.hasNativeShadowMap = caps.supportsShadowCompare;
    const VkFormat depthStencil = static_cast<VkFormat>(caps.vk.depthStencilFormat);
    caps.depthTextureHasStencil = caps.supportsRenderTextureFormat[1] && depthStencil != VK_FORMAT_UNDEFINED &&
                                  HasFeature(depthStencil, false, true, VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT);
}

// Linear rendering and mip levels of render textures, as the default
// render-texture format's optimal-tiling features allow: sRGB needs its sRGB
// form rendered and sampled; rendering into mips a blit source and
// destination (the levels below are blitted from the one rendered).
void ReadRenderTargetCaps(GraphicsCaps& caps)
{
    const VkFormatFeatureFlags rendered = VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT | VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT;
    const VkFormatFeatureFlags blitted = VK_FORMAT_FEATURE_BLIT_SRC_BIT | VK_FORMAT_FEATURE_BLIT_DST_BIT;
    // Unlike HasFeature, this requires the complete set of bits. A format that can be rendered,
    // sampled and used as a blit source but not as a blit destination fails the mip test.
    const auto all = [](VkFormat format, VkFormatFeatureFlags bits)
    { return (GetVkFormatInfo(format).properties.optimalTilingFeatures & bits) == bits; };
    caps.hasSRGB = all(GetRenderTextureVkFormat(0, true), rendered);
    caps.hasRenderToMipmaps = all(GetRenderTextureVkFormat(0, false), rendered | blitted);
}
} // namespace

// Returns null for an id without a name; ReadDeviceStrings relies on that to build its "Unknown"
// text.
const char* GetVulkanVendorName(uint32_t vendorID)
{
    return FindGpuVendorName(vendorID, kVulkanVendors);
}

void ReadVulkanCaps(GraphicsCaps& caps, const VKContext& context)
{
    VkPhysicalDeviceFeatures features = {};
    VkPhysicalDeviceMemoryProperties memory = {};
    vkGetPhysicalDeviceFeatures(context.physicalDevice, &features);
    // Has to precede the helpers below, which take the vendor id, limits and strings from
    // s_Properties.
    vkGetPhysicalDeviceProperties(context.physicalDevice, &s_Properties);
    vkGetPhysicalDeviceMemoryProperties(context.physicalDevice, &memory);
    caps.vk.physicalDeviceProperties = &s_Properties;
    caps.vk.physicalDeviceLimits = &s_Properties.limits;

    ReadMemoryCaps(caps, memory);
    ReadDeviceStrings(caps, s_Properties);
    ReadVendorCaps(caps, s_Properties.vendorID);
    ReadFixedCaps(caps, features, s_Properties.limits);
    ReadDepthFormats(caps, context.physicalDevice);
    ReadFormatSupport(caps, context.physicalDevice);
    ReadRenderTargetCaps(caps);
    caps.vk.hasViewUsage = false;
    // The list holds the extensions enabled on the device, so mere driver support does not set the
    // flag. An empty list leaves it false.
    for (const char* name : context.enabledDeviceExtensions)
        caps.vk.hasViewUsage |= strcmp(name, "VK_KHR_maintenance2") == 0;
}
