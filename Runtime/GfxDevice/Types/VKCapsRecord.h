#pragma once

#include <cstdint>

// Declared as the Vulkan headers declare them, so that the capability record
// does not need the Vulkan headers.
struct VkPhysicalDeviceProperties;
struct VkPhysicalDeviceLimits;

// The Vulkan device's own section of the graphics capabilities, written once
// when the device starts (ReadVulkanCaps) and only read afterwards.
struct VKCapsRecord
{
    // Some memory heap is not device-local: uploads go through staging memory.
    bool discreteMemory = false;
    bool hasLazilyAllocatedMemory = false;
    // Some memory type is host-visible and host-cached.
    bool hostCachedMemory = false;
    bool debugNamesEnabled = false;
    // Vendor workarounds.
    bool recreateCommandPools = false;
    bool rebindForBaseVertex = false;
    bool readbackThroughCopy = false;
    bool cacheSizeOldPlusNew = false;
    bool skipCacheHeaderVersion = false;
    bool keepFragmentStage = false;
    bool imaginationQuirk = false;
    // 0 none, 1 and 2 the two vendor forms of push-constant use.
    int pushConstantMode = 0;
    bool hasGeometryShaders = false;
    bool hasTessellationShaders = false;
    bool hasClipDistance = false;
    bool hasCubeArrayImages = false;
    bool hasWireframe = false;
    // VK_KHR_maintenance2 is on: an image view may leave out usage of its
    // image (an sRGB view of a linear storage image).
    bool hasViewUsage = false;
    float timestampPeriod = 0.0f;
    // Scaled by 10^-6 by the camera code.
    float projectionEpsilon = 0.0f;
    // The depth-stencil VkFormat of depth surfaces; 0 when none qualifies.
    uint32_t depthStencilFormat = 0;
    // Sample counts n allowed, as bit n of a mask.
    uint32_t depth16SampleCounts = 0;
    uint32_t depthStencilSampleCounts = 0;
    uint32_t noDepthSampleCounts = 0;
    // Copies of what the physical device reports.
    const VkPhysicalDeviceProperties* physicalDeviceProperties = nullptr;
    const VkPhysicalDeviceLimits* physicalDeviceLimits = nullptr;

    bool operator==(const VKCapsRecord&) const = default;
};
