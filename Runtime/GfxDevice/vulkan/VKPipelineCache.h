#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/vkloader/VKIncludes.h"

// The file "vulkan_pso_cache.bin": a 32-byte engine header followed by the
// driver's pipeline cache data, which begins with the driver's own header.
struct VulkanPipelineCacheFileHeader
{
    uint32_t format;
    // Major, minor, patch, release type, release number.
    uint32_t engineVersion[5];
    uint32_t dataSize;
    uint32_t driverVersion;
};
static_assert(sizeof(VulkanPipelineCacheFileHeader) == 32, "the engine header is 32 bytes");

// The standard header a driver's cache data begins with.
struct VKDriverCacheHeader
{
    uint32_t headerSize;
    uint32_t headerVersion;
    uint32_t vendorID;
    uint32_t deviceID;
    uint8_t uuid[VK_UUID_SIZE];
};
static_assert(sizeof(VKDriverCacheHeader) == 32, "the driver header is 32 bytes");

// The engine header of the running build for data of the size.
VulkanPipelineCacheFileHeader MakeEngineHeader(uint32_t dataSize, uint32_t driverVersion);
// The format and the running build's version; the data size must be above
// 32 and fit in the file after the header.
bool CheckEngineHeader(const VulkanPipelineCacheFileHeader& header, uint64_t fileSize);
// The driver header names this physical device and driver build.
bool CheckDriverHeader(const VKDriverCacheHeader& header, const VkPhysicalDeviceProperties& properties,
                       bool skipHeaderVersion);
bool DriverHeaderChanged(const VKDriverCacheHeader& header, const VKDriverCacheHeader& stored, bool skipHeaderVersion);

// The cache file's path in the application's temporary cache folder (made
// private to the user on the way); empty when the folder cannot be had.
std::string GetPipelineCacheFilePath();

// The device's VkPipelineCache, filled from the file when the device is made
// and written back at most once when it shuts down.
class VKPipelineCache
{
public:
    // Loads path (GetPipelineCacheFilePath() when null) and creates the cache.
    VKPipelineCache(VkDevice device, const VkPhysicalDeviceProperties& properties, const char* path = nullptr);
    ~VKPipelineCache();
    VKPipelineCache(const VKPipelineCache&) = delete;
    VKPipelineCache& operator=(const VKPipelineCache&) = delete;

    // The driver data of the file (its header first); empty when the file is
    // missing or refused.
    bool Load(std::vector<uint8_t>& data);
    // Writes the driver's data when its header changed or it grew.
    void Save();
    void Destroy();

    VkPipelineCache GetHandle() const { return m_Cache; }
    const std::string& GetPath() const { return m_Path; }

private:
    VkDevice m_Device;
    VkPhysicalDeviceProperties m_Properties;
    VkPipelineCache m_Cache = VK_NULL_HANDLE;
    VKDriverCacheHeader m_StoredHeader = {};
    uint64_t m_StoredSize = 0;
    std::string m_Path;
};

// The cache handle pipelines are created with; null while no device has one.
VkPipelineCache GetPublishedPipelineCache();
void PublishPipelineCache(VkPipelineCache cache);
