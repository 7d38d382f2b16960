/*
 * Runs the pipeline cache against a fake driver and a real file, covering what a load accepts,
 * what it refuses and when a save writes. The fixture puts three fake functions into the
 * entry-point table; they reach the test's state through g_Cache, so a test sets what the driver
 * will answer and reads back what the cache was created with. The file is a 32-byte engine header
 * followed by the driver's data, which begins with a 32-byte header of its own.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKFakeDriver.h"
#include "Runtime/GfxDevice/vulkan/Tests/VKTestSupport.h"
#include "Runtime/GfxDevice/vulkan/VKPipelineCache.h"

namespace fs = std::filesystem;

namespace
{
// The driver's side of the cache: what it was created with and what it answers.
struct FakeCacheDriver
{
    // A copy of the bytes passed at creation; empty shows that no file data was accepted.
    std::vector<uint8_t> initial;
    std::vector<uint8_t> data;
    int created = 0;
    int destroyed = 0;
};
// The fake entry points have no parameter for test state, so they find it here. The fixture sets
// it on construction and clears it on destruction.
FakeCacheDriver* g_Cache = nullptr;

VkResult CreateCache(VkDevice, const VkPipelineCacheCreateInfo* info, const VkAllocationCallbacks*,
                     VkPipelineCache* cache)
{
    // Copied, because the caller's buffer need not live beyond the call. A size of 0 gives an
    // empty vector.
    const uint8_t* bytes = static_cast<const uint8_t*>(info->pInitialData);
    g_Cache->initial.assign(bytes, bytes + info->initialDataSize);
    ++g_Cache->created;
    *cache = reinterpret_cast<VkPipelineCache>(uintptr_t(0xCAC4E));
    return VK_SUCCESS;
}
void DestroyCache(VkDevice, VkPipelineCache, const VkAllocationCallbacks*)
{
    ++g_Cache->destroyed;
}
VkResult GetCacheData(VkDevice, VkPipelineCache, size_t* size, void* data)
{
    // Vulkan's two-call form: a null pointer asks for the size. With a buffer, as many bytes as
    // fit are copied and size becomes that count, so a buffer of 100 for 150 bytes yields
    // VK_INCOMPLETE.
    if (data == nullptr)
    {
        *size = g_Cache->data.size();
        return VK_SUCCESS;
    }
    const size_t count = std::min(*size, g_Cache->data.size());
    memcpy(data, g_Cache->data.data(), count);
    *size = count;
    return count < g_Cache->data.size() ? VK_INCOMPLETE : VK_SUCCESS;
}

// The defaults agree with the fixture's properties, whose UUID bytes are 7 as well, so a test can
// change one value and get just that mismatch.
VKDriverCacheHeader Header(uint32_t vendor, uint32_t device, uint32_t version = 1, uint8_t uuidByte = 7)
{
    VKDriverCacheHeader header = {};
    // Four 32-bit fields and a 16-byte UUID.
    header.headerSize = 32;
    header.headerVersion = version;
    header.vendorID = vendor;
    header.deviceID = device;
    memset(header.uuid, uuidByte, sizeof(header.uuid));
    return header;
}

// Driver data: the header and size - 32 bytes of pipelines.
std::vector<uint8_t> DriverData(const VKDriverCacheHeader& header, size_t size)
{
    std::vector<uint8_t> data(size, 0x5A);
    // The size has to be at least 32, or this copy would run past the end of the vector.
    memcpy(data.data(), &header, sizeof(header));
    return data;
}

class VulkanPipelineCacheTest : public ::testing::Test
{
protected:
    // Members are constructed before this body runs, so driver exists when its address is taken,
    // and the three entry points are set after the fake has been constructed.
    VulkanPipelineCacheTest()
    {
        g_Cache = &driver;
        using namespace VulkanEntryPoints;
        vkCreatePipelineCache = CreateCache;
        vkDestroyPipelineCache = DestroyCache;
        vkGetPipelineCacheData = GetCacheData;
        properties.vendorID = 0x10005;
        properties.deviceID = 0;
        properties.driverVersion = 1;
        memset(properties.pipelineCacheUUID, 7, VK_UUID_SIZE);
        // The process id keeps test processes that run side by side out of each other's folder.
        folder = fs::temp_directory_path() / ("sorvi-pso-" + std::to_string(getpid()));
        fs::create_directories(folder);
        path = (folder / "vulkan_pso_cache.bin").string();
    }
    ~VulkanPipelineCacheTest() override
    {
        fs::remove_all(folder);
        g_Cache = nullptr;
    }

    // Writes a file of the engine header and the driver data.
    void Plant(const VulkanPipelineCacheFileHeader& header, const std::vector<uint8_t>& data)
    {
        // Truncating drops what an earlier call left, so the file is exactly the header plus this
        // data.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&header), sizeof(header));
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    }
    // What loading the file prints, and the bytes the cache was created with.
    std::string LoadMessages()
    {
        // The capture must exist before the cache, whose constructor does the loading and
        // printing. The text is taken before the cache is destroyed.
        ConsoleCapture console;
        VKPipelineCache cache(FakeDevice(), properties, path.c_str());
        return console.Text();
    }

    ScopedFakeVulkan fake;
    FakeCacheDriver driver;
    VkPhysicalDeviceProperties properties = {};
    fs::path folder;
    std::string path;
};
} // namespace

TEST_F(VulkanPipelineCacheTest, AFileSavedByOneRunIsLoadedByTheNext)
{
    std::string text = LoadMessages();
    EXPECT_NE(text.find("Vulkan PSO: cache data not found [path=" + path + "]\n"), std::string::npos) << text;
    EXPECT_TRUE(driver.initial.empty());

    driver.data = DriverData(Header(0x10005, 0), 200);
    {
        ConsoleCapture console;
        VKPipelineCache cache(FakeDevice(), properties, path.c_str());
        cache.Save();
        text = console.Text();
    }
    // Nothing was loaded, so the old size is 0 and the save message below reports both the header
    // and the size as changed.
    EXPECT_NE(text.find("Vulkan PSO: data extracted [first call size=200, new size=200, old size=0, incomplete=0]\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Vulkan PSO: Saved size[200] path[" + path + "] success=1 headerChanged=1 sizeChanged=1\n"),
              std::string::npos)
        << text;
    // 32 bytes of engine header and 200 of driver data.
    EXPECT_EQ(fs::file_size(path), 232u);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // No temporary is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    text = LoadMessages();
    EXPECT_NE(text.find("Vulkan PSO: Cache data successfully loaded [size=200,path=" + path + "]\n"), std::string::npos)
        << text;
    // The driver must get back exactly its own 200 bytes, without the engine header in front.
    EXPECT_EQ(driver.initial, driver.data);
}

TEST_F(VulkanPipelineCacheTest, RefusedFilesLeaveTheCacheEmpty)
{
    // Good data for this device, used where the engine header alone is to be the reason for the
    // refusal.
    const std::vector<uint8_t> data = DriverData(Header(0x10005, 0), 100);
    VulkanPipelineCacheFileHeader other = MakeEngineHeader(100, 1);
    other.engineVersion[4] += 1;
    VulkanPipelineCacheFileHeader tiny = MakeEngineHeader(32, 1);
    VulkanPipelineCacheFileHeader overlong = MakeEngineHeader(0x7FFFFFFF, 1);
    VulkanPipelineCacheFileHeader format = MakeEngineHeader(100, 1);
    format.format = 2;
    const struct
    {
        const char* what;
        VulkanPipelineCacheFileHeader header;
        std::vector<uint8_t> data;
        // The text tells which check refused: a bad engine header gives the first message, a
        // driver header that does not match gives the second, with vendor and device in hex, so
        // 0x67DF prints as 67df.
        std::string message;
    } cases[] = {
        {"another engine version", other, data, "Vulkan PSO: Invalid or outdated sorvi cache header [path="},
        {"data of a header only", tiny, DriverData(Header(0x10005, 0), 32),
         "Vulkan PSO: Invalid or outdated sorvi cache header [path="},
        // Nothing of the claimed size is allocated for a short file.
        {"more data claimed than the file holds", overlong, data,
         "Vulkan PSO: Invalid or outdated sorvi cache header [path="},
        {"another format", format, data, "Vulkan PSO: Invalid or outdated sorvi cache header [path="},
        {"another GPU", MakeEngineHeader(100, 1), DriverData(Header(0x1002, 0x67DF), 100),
         "Vulkan PSO: Incompatible header found [Size=32] [Version=1] [Vendor=1002] [Device=67df]\n"},
        {"another driver build", MakeEngineHeader(100, 1), DriverData(Header(0x10005, 0, 1, 9), 100),
         "Vulkan PSO: Incompatible header found [Size=32] [Version=1] [Vendor=10005] [Device=0]\n"},
        {"another header version", MakeEngineHeader(100, 1), DriverData(Header(0x10005, 0, 2), 100),
         "Vulkan PSO: Incompatible header found [Size=32] [Version=2] [Vendor=10005] [Device=0]\n"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        Plant(test.header, test.data);
        const std::string text = LoadMessages();
        EXPECT_NE(text.find(test.message), std::string::npos) << text;
        // A refused file still leads to a cache: it is created once, with no initial data.
        EXPECT_TRUE(driver.initial.empty());
        EXPECT_EQ(driver.created, 1);
        // The driver state lives for the whole loop, so the count starts again for the next case.
        driver.created = 0;
    }
    // A file shorter than its engine header.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "short";
    std::string text = LoadMessages();
    EXPECT_NE(text.find("Vulkan PSO: Failed to read from cache data file [path=" + path + "]\n"), std::string::npos);
    // A link is not followed.
    Plant(MakeEngineHeader(100, 1), data);
    // The link's target is a file that would load, so the not-found message can only be due to the
    // link itself.
    const std::string link = (folder / "link.bin").string();
    fs::create_symlink(path, link);
    path = link;
    text = LoadMessages();
    EXPECT_NE(text.find("Vulkan PSO: cache data not found [path=" + link + "]\n"), std::string::npos) << text;
}

// The capability flag decides here: a driver header of version 2, refused in the cases above with
// the same device values, is accepted and its data handed on unchanged.
TEST_F(VulkanPipelineCacheTest, OnARMDevicesTheHeaderVersionIsNotCompared)
{
    GetGraphicsCaps().vk.skipCacheHeaderVersion = true;
    const std::vector<uint8_t> data = DriverData(Header(0x10005, 0, 2), 100);
    Plant(MakeEngineHeader(100, 1), data);
    const std::string text = LoadMessages();
    EXPECT_NE(text.find("Vulkan PSO: Cache data successfully loaded [size=100,"), std::string::npos) << text;
    EXPECT_EQ(driver.initial, data);
}

TEST_F(VulkanPipelineCacheTest, OnlyNewDataIsSaved)
{
    const VKDriverCacheHeader ours = Header(0x10005, 0);
    Plant(MakeEngineHeader(100, 1), DriverData(ours, 100));
    const struct
    {
        const char* what;
        std::vector<uint8_t> data;
        bool qualcomm;
        // The handle cac4e in one of these texts is the value that CreateCache gives out.
        std::string message;
        // Each case starts from a file of 32 + 100 = 132 bytes. Staying at 132 fits a skipped save
        // or data of the same size, while the grown data gives 32 + 150 = 182.
        uintmax_t fileSize;
    } cases[] = {
        {"a header only", DriverData(ours, 32), false,
         "Vulkan PSO: No pipeline cache data available, skipping save to disk size[32]\n", 132},
        {"nothing new", DriverData(ours, 100), false,
         "Vulkan PSO: Pipeline cache has not changed skipping save handle[cac4e]\n", 132},
        {"grown", DriverData(ours, 150), false,
         "Vulkan PSO: Saved size[150] path[" + path + "] success=1 headerChanged=0 sizeChanged=1\n", 182},
        // Data the running driver would not accept is not kept.
        {"a header of another version", DriverData(Header(0x10005, 0, 2), 60), false,
         "Vulkan PSO: Invalid vulkan pipeline cache header, skipping save to disk\n", 132},
        // Sized as old plus new: the driver writes what it has.
        {"old plus new", DriverData(ours, 100), true,
         "Vulkan PSO: data extracted [first call size=100, new size=100, old size=100, incomplete=0]\n", 132},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Planted again for each case: the grown one leaves 182 bytes behind, which would change
        // the old size that the next case starts from.
        Plant(MakeEngineHeader(100, 1), DriverData(ours, 100));
        GetGraphicsCaps().vk.cacheSizeOldPlusNew = test.qualcomm;
        driver.data = test.data;
        std::string text;
        {
            ConsoleCapture console;
            VKPipelineCache cache(FakeDevice(), properties, path.c_str());
            cache.Save();
            text = console.Text();
        }
        EXPECT_NE(text.find(test.message), std::string::npos) << text;
        EXPECT_EQ(fs::file_size(path), test.fileSize);
    }
}

// Writing through the link would overwrite elsewhere.bin. Its text must survive, while the path
// itself becomes a regular file of 32 + 80 = 112 bytes.
TEST_F(VulkanPipelineCacheTest, ALinkWhereTheFileGoesIsReplacedNotWrittenThrough)
{
    const fs::path target = folder / "elsewhere.bin";
    std::ofstream(target) << "keep";
    fs::create_symlink(target, path);
    driver.data = DriverData(Header(0x10005, 0), 80);
    {
        VKPipelineCache cache(FakeDevice(), properties, path.c_str());
        cache.Save();
    }
    std::ifstream in(target);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(fs::file_size(path), 112u);
}
