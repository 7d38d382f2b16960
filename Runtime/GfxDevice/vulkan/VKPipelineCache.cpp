// The pipeline cache file. It lives in the application's temporary cache
// folder, beside the OpenGL program cache's folder: every folder made for it
// below the temporary folder is private to the user (mode 0700, owner
// checked, never a link), the file is read without following links and
// written under a temporary name that is then renamed over it.
#include "Runtime/GfxDevice/vulkan/VKPipelineCache.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/Foundation/Files/PrivateFolders.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/StaticInit/StartupGlobals.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"

using namespace VulkanEntryPoints;

namespace
{
// The leading slash is needed because the name is appended directly to the folder path.
constexpr char kFileName[] = "/vulkan_pso_cache.bin";
// Holds the handle as a 64-bit integer, which fits VkPipelineCache both where it is a pointer type
// and where Vulkan defines it as a 64-bit integer. Zero stands for no cache.
std::atomic<uint64_t> s_Published{0};

// Loops because read may return fewer bytes than asked. On failure the target may already be
// partly filled, so callers must not use it.
bool ReadExactly(int fd, void* into, size_t size)
{
    uint8_t* bytes = static_cast<uint8_t*>(into);
    size_t done = 0;
    while (done < size)
    {
        const ssize_t got = read(fd, bytes + done, size - done);
        // A signal interrupted the call before any data arrived, so the same range is read again.
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before the requested size, which counts as failure just like a
        // read error.
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}
} // namespace

VulkanPipelineCacheFileHeader MakeEngineHeader(uint32_t dataSize, uint32_t driverVersion)
{
    const EngineVersion& version = StartupGlobals::GetEngineVersion();
    // The leading 1 is the format number CheckEngineHeader compares with, so the two must change
    // together.
    return {1,
            {uint32_t(version.m_Major), uint32_t(version.m_Minor), uint32_t(version.m_Patch),
             uint32_t(version.m_ReleaseType), uint32_t(version.m_ReleaseNumber)},
            dataSize,
            driverVersion};
}

bool CheckEngineHeader(const VulkanPipelineCacheFileHeader& header, uint64_t fileSize)
{
    // The file size is compared with the header size before the subtraction, which would otherwise
    // wrap for a short file. A 1000-byte file admits data sizes from 33 to 968. The lower bound
    // also keeps Load's subtraction of the driver header above zero.
    if (header.dataSize <= 32 || fileSize < sizeof(header) || header.dataSize > fileSize - sizeof(header))
        return false;
    // Only the version fields of this header are used, so both arguments can be zero. The stored
    // driverVersion is not compared here; matching the driver is left to CheckDriverHeader.
    const VulkanPipelineCacheFileHeader running = MakeEngineHeader(0, 0);
    return header.format == 1 &&
           memcmp(header.engineVersion, running.engineVersion, sizeof(running.engineVersion)) == 0;
}

bool CheckDriverHeader(const VKDriverCacheHeader& header, const VkPhysicalDeviceProperties& properties,
                       bool skipHeaderVersion)
{
    return header.vendorID == properties.vendorID && header.deviceID == properties.deviceID &&
           (skipHeaderVersion || header.headerVersion == VK_PIPELINE_CACHE_HEADER_VERSION_ONE) &&
           memcmp(header.uuid, properties.pipelineCacheUUID, VK_UUID_SIZE) == 0;
}

bool DriverHeaderChanged(const VKDriverCacheHeader& header, const VKDriverCacheHeader& stored, bool skipHeaderVersion)
{
    return header.vendorID != stored.vendorID || header.deviceID != stored.deviceID ||
           memcmp(header.uuid, stored.uuid, VK_UUID_SIZE) != 0 ||
           (!skipHeaderVersion && header.headerVersion != stored.headerVersion);
}

std::string GetPipelineCacheFilePath()
{
    const std::string folder = MakePrivateTemporaryCacheFolder();
    return folder.empty() ? std::string() : folder + kFileName;
}

// A null path selects the default location, while an empty string is kept and means no file is
// opened.
VKPipelineCache::VKPipelineCache(VkDevice device, const VkPhysicalDeviceProperties& properties, const char* path)
    : m_Device(device), m_Properties(properties), m_Path(path != nullptr ? path : GetPipelineCacheFilePath())
{
    std::vector<uint8_t> data;
    // The result can be ignored: a refused file leaves data empty, and the cache is then created
    // without initial data.
    Load(data);
    VkPipelineCacheCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO;
    info.initialDataSize = data.size();
    info.pInitialData = data.empty() ? nullptr : data.data();
    // The entry point is a loaded pointer that may be null. m_Cache then stays null, which Save
    // and Destroy both accept.
    if (vkCreatePipelineCache != nullptr)
        vkCreatePipelineCache(m_Device, &info, nullptr, &m_Cache);
}

VKPipelineCache::~VKPipelineCache()
{
    Destroy();
}

bool VKPipelineCache::Load(std::vector<uint8_t>& data)
{
    data.clear();
    // Both stored values are cleared first and set again only after a complete read, so after a
    // refused file Save compares against size 0.
    m_StoredHeader = {};
    m_StoredSize = 0;
    const char* path = m_Path.c_str();
    const int fd = m_Path.empty() ? -1 : open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    // The check is made on the open descriptor, so it describes the very file that is read. The
    // order matters too: info is filled only once fd is known to be valid.
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        if (fd >= 0)
            close(fd);
        PrintfConsole("Vulkan PSO: cache data not found [path=%s]\n", path);
        return false;
    }
    bool loaded = false;
    VulkanPipelineCacheFileHeader header;
    VKDriverCacheHeader driver;
    const bool skipVersion = GetGraphicsCaps().vk.skipCacheHeaderVersion;
    if (!ReadExactly(fd, &header, sizeof(header)))
        PrintfConsole("Vulkan PSO: Failed to read from cache data file [path=%s]\n", path);
    else if (!CheckEngineHeader(header, uint64_t(info.st_size)))
        PrintfConsole("Vulkan PSO: Invalid or outdated sorvi cache header [path=%s]\n", path);
    else if (!ReadExactly(fd, &driver, sizeof(driver)))
        PrintfConsole("Vulkan PSO: Failed to read header from cache data file [path=%s]\n", path);
    else if (!CheckDriverHeader(driver, m_Properties, skipVersion))
        PrintfConsole("Vulkan PSO: Incompatible header found [Size=%lld] [Version=%d] [Vendor=%x] [Device=%x]\n",
                      static_cast<long long>(sizeof(driver)), int(driver.headerVersion), driver.vendorID,
                      driver.deviceID);
    else
    {
        // The size was checked against the file: nothing larger is allocated.
        data.resize(header.dataSize);
        // These 32 bytes were already consumed from the file for checking, but the driver expects
        // its header at the front of the initial data. With a data size of 1000, the read below
        // fetches the other 968.
        memcpy(data.data(), &driver, sizeof(driver));
        if (ReadExactly(fd, data.data() + sizeof(driver), header.dataSize - sizeof(driver)))
        {
            m_StoredHeader = driver;
            m_StoredSize = header.dataSize;
            loaded = true;
            PrintfConsole("Vulkan PSO: Cache data successfully loaded [size=%d,path=%s]\n", int(header.dataSize), path);
        }
        else
        {
            PrintfConsole("Vulkan PSO: Failed to read cache data [path=%s]\n", path);
            // Swapping with an empty vector drops the partial data and its memory, so the
            // constructor sees no initial data.
            std::vector<uint8_t>().swap(data);
        }
    }
    close(fd);
    return loaded;
}

void VKPipelineCache::Save()
{
    if (m_Cache == VK_NULL_HANDLE || vkGetPipelineCacheData == nullptr)
        return;
    size_t size = 0;
    vkGetPipelineCacheData(m_Device, m_Cache, &size, nullptr);
    // 32 bytes is the driver header alone, with nothing after it worth storing. CheckEngineHeader
    // would refuse such a file as well.
    if (size <= 32)
    {
        PrintfConsole("Vulkan PSO: No pipeline cache data available, skipping save to disk size[%lld]\n",
                      static_cast<long long>(size));
        return;
    }
    VKDriverCacheHeader header = {};
    size_t headerSize = sizeof(header);
    // Asks for the first 32 bytes only. The size is both input and output, so the test below
    // catches a driver that wrote less.
    vkGetPipelineCacheData(m_Device, m_Cache, &headerSize, &header);
    if (headerSize != sizeof(header) || header.headerSize != headerSize)
    {
        PrintfConsole("Vulkan PSO: Inconsistent pipeline cache header size[%lld], newDataSize[%lld]\n",
                      static_cast<long long>(headerSize), static_cast<long long>(size));
        return;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Load applies the same test, so data it would refuse is not written.
    if (!CheckDriverHeader(header, m_Properties, caps.vk.skipCacheHeaderVersion))
    {
        PrintfConsole("Vulkan PSO: Invalid vulkan pipeline cache header, skipping save to disk\n");
        return;
    }
    // With the flag set, the buffer has room for the stored size plus the current one: 1000 stored
    // and 1200 reported give 2200. That sum always exceeds the stored size, so the early exit
    // below cannot trigger on it, and the size actually extracted decides later.
    size_t bufferSize = caps.vk.cacheSizeOldPlusNew ? size_t(m_StoredSize) + size : size;
    const bool headerChanged = DriverHeaderChanged(header, m_StoredHeader, caps.vk.skipCacheHeaderVersion);
    if (!headerChanged && uint64_t(bufferSize) <= m_StoredSize)
    {
        PrintfConsole("Vulkan PSO: Pipeline cache has not changed skipping save handle[%" PRIx64 "]\n",
                      uint64_t(m_Cache));
        return;
    }
    // The engine header and the data go out as one block.
    std::vector<uint8_t> file(sizeof(VulkanPipelineCacheFileHeader) + bufferSize);
    size_t newSize = bufferSize;
    const VkResult result =
        vkGetPipelineCacheData(m_Device, m_Cache, &newSize, file.data() + sizeof(VulkanPipelineCacheFileHeader));
    // Keeps the size within the buffer, since it later sets how many bytes are written from it.
    newSize = std::min(newSize, bufferSize);
    PrintfConsole("Vulkan PSO: data extracted [first call size=%d, new size=%d, old size=%d, incomplete=%d]\n",
                  int(size), int(newSize), int(m_StoredSize), result == VK_INCOMPLETE ? 1 : 0);
    const bool sizeChanged = newSize > m_StoredSize;
    if (!headerChanged && !sizeChanged)
    {
        PrintfConsole("Vulkan PSO: Pipeline cache has not changed skipping save handle[%" PRIx64 "]\n",
                      uint64_t(m_Cache));
        return;
    }
    // Built only now because dataSize must be the extracted size, not the buffer's. If 1200 bytes
    // were extracted into room for 2200, the file gets 32 + 1200 bytes and the unused tail is left
    // out.
    const VulkanPipelineCacheFileHeader engine = MakeEngineHeader(uint32_t(newSize), m_Properties.driverVersion);
    memcpy(file.data(), &engine, sizeof(engine));
    const FileReplaceResult written =
        m_Path.empty() ? kFileReplaceNotCreated : WriteFileReplacing(m_Path, file.data(), sizeof(engine) + newSize);
    if (written == kFileReplaceNotCreated)
    {
        PrintfConsole("Vulkan PSO: Failed to open pipeline cache data file for writing path[%s]\n", m_Path.c_str());
        // The stored header and size stay as they were, so a later Save compares against the same
        // baseline.
        return;
    }
    const bool success = written == kFileReplaced;
    PrintfConsole("Vulkan PSO: Saved size[%d] path[%s] success=%d headerChanged=%d sizeChanged=%d\n", int(newSize),
                  m_Path.c_str(), success ? 1 : 0, headerChanged ? 1 : 0, sizeChanged ? 1 : 0);
    m_StoredHeader = header;
    m_StoredSize = newSize;
}

void VKPipelineCache::Destroy()
{
    if (m_Cache != VK_NULL_HANDLE && vkDestroyPipelineCache != nullptr)
        vkDestroyPipelineCache(m_Device, m_Cache, nullptr);
    // Clearing the handle makes a repeated call harmless, such as the destructor's after an
    // explicit Destroy.
    m_Cache = VK_NULL_HANDLE;
}

VkPipelineCache GetPublishedPipelineCache()
{
    // Pairs with the release store in PublishPipelineCache: a thread that sees the handle also
    // sees what the publishing thread wrote before it.
    return reinterpret_cast<VkPipelineCache>(s_Published.load(std::memory_order_acquire));
}

// Stores a copy of the handle without taking ownership. Destroy does not touch this copy, so it is
// cleared by publishing a null handle.
void PublishPipelineCache(VkPipelineCache cache)
{
    s_Published.store(reinterpret_cast<uint64_t>(cache), std::memory_order_release);
}
