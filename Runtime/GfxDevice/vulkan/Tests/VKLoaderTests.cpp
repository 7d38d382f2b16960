/*
 * Checks the Vulkan loader's process-wide state, which is the open library handle and the table of
 * entry points, and the two lookups that turn an index into a command name and a VkResult into
 * text. The loader tests install a library interface through the seam, load and unload, then
 * compare the handle, the number of entries set, the console and the resolver's counters. Because
 * that state outlives a test, the fixture demands a closed loader on entry and unloads on exit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/GfxDevice/vulkan/Tests/VKTestSupport.h"

namespace
{
// The system resolver, counting opens and closes, optionally without one export.
class CountingResolver final : public VulkanLibraryInterface
{
public:
    // The name is kept as a pointer and must outlive the resolver; a string literal does. With
    // null no symbol is withheld.
    explicit CountingResolver(const char* missing = nullptr) : m_Missing(missing) {}

    void* Open(const char* name) override
    {
        // Counted before the call is forwarded, so an attempt that fails counts too.
        ++opens;
        return m_System.Open(name);
    }
    void* Resolve(void* library, const char* symbol) override
    {
        if (m_Missing != nullptr && strcmp(symbol, m_Missing) == 0)
            return nullptr;
        return m_System.Resolve(library, symbol);
    }
    int Close(void* library) override
    {
        ++closes;
        return m_System.Close(library);
    }

    int opens = 0;
    int closes = 0;

private:
    SystemVulkanLibraryInterface m_System;
    const char* m_Missing;
};

class VulkanLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(GetVulkanLibrary(), nullptr) << "another test left the loader open"; }
    void TearDown() override { UnloadVulkanLibrary(); }
};
} // namespace

TEST_F(VulkanLoaderTest, MissingBootstrapCommandReportsReleasesAndClearsEveryPointer)
{
    CountingResolver resolver("vkGetPhysicalDeviceProperties");
    ScopedSeamInstall<VulkanLibraryInterface> install(VulkanLibrarySeam(), &resolver);
    ConsoleCapture log;
    EXPECT_FALSE(LoadVulkanLibrary());
    EXPECT_EQ(log.Count("Failed to load bootstrap Vulkan functions."), 1u);
    EXPECT_EQ(GetVulkanLibrary(), nullptr);
    EXPECT_EQ(resolver.closes, 1);
    EXPECT_EQ(VulkanEntryPointTable::Capture().CountSet(), 0);
    // A failed load leaves nothing behind: the next call starts again.
    EXPECT_FALSE(LoadVulkanLibrary());
    // One open for each of the two failed loads; 1 here would mean that the first failure had been
    // remembered.
    EXPECT_EQ(resolver.opens, 2);
}

TEST_F(VulkanLoaderTest, LoadedLibraryIsKeptAndUnloadClearsTheTable)
{
    CountingResolver resolver;
    ScopedSeamInstall<VulkanLibraryInterface> install(VulkanLibrarySeam(), &resolver);
    ASSERT_TRUE(LoadVulkanLibrary());
    // Loading fills the bootstrap commands alone, so a command such as vkCreateBuffer is still
    // null at this stage.
    EXPECT_EQ(VulkanEntryPointTable::Capture().CountSet(), kVulkanBootstrapEntryCount);
    EXPECT_NE(VulkanEntryPoints::vkGetPhysicalDeviceProperties, nullptr);
    EXPECT_EQ(VulkanEntryPoints::vkCreateBuffer, nullptr);
    // A second load succeeds with the library already held, which the unchanged open count of 1
    // shows.
    EXPECT_TRUE(LoadVulkanLibrary());
    EXPECT_EQ(resolver.opens, 1);
    // Nonzero when a library was let go; the last call of the test finds none and returns 0.
    EXPECT_NE(UnloadVulkanLibrary(), 0);
    EXPECT_EQ(resolver.closes, 1);
    EXPECT_EQ(VulkanEntryPointTable::Capture().CountSet(), 0);
    EXPECT_EQ(UnloadVulkanLibrary(), 0);
}

// Having no library at all is quiet, unlike a library that lacks a command, which prints one line.
TEST_F(VulkanLoaderTest, MissingLibraryFailsSilently)
{
    class NoLibrary final : public VulkanLibraryInterface
    {
    public:
        void* Open(const char*) override { return nullptr; }
        void* Resolve(void*, const char*) override { return nullptr; }
        int Close(void*) override { return 0; }
    } none;
    ScopedSeamInstall<VulkanLibraryInterface> install(VulkanLibrarySeam(), &none);
    ConsoleCapture log;
    EXPECT_FALSE(LoadVulkanLibrary());
    EXPECT_TRUE(log.Messages().empty());
}

TEST(VulkanEntryPointsTest, TableListsTheCommandsInResolutionOrder)
{
    // Fixed positions pin the order: an entry inserted or removed ahead of one of them shifts its
    // name and fails here.
    EXPECT_STREQ(GetVulkanEntryName(0), "vkGetInstanceProcAddr");
    EXPECT_STREQ(GetVulkanEntryName(6), "vkGetPhysicalDeviceProperties");
    EXPECT_STREQ(GetVulkanEntryName(kVulkanBootstrapEntryCount + 130), "vkDestroySurfaceKHR");
    EXPECT_STREQ(GetVulkanEntryName(155), "vkCreateXlibSurfaceKHR");
    EXPECT_STREQ(GetVulkanEntryName(156), "vkGetPhysicalDeviceXlibPresentationSupportKHR");
    // Every name once.
    for (int i = 0; i < kVulkanEntryCount; ++i)
        for (int j = i + 1; j < kVulkanEntryCount; ++j)
            ASSERT_STRNE(GetVulkanEntryName(i), GetVulkanEntryName(j));
}

TEST(VulkanResultTest, NamesAndReports)
{
    const struct
    {
        // A plain int, so that values without a name can be listed too: -12 and 6 lie just past
        // the named -11 and 5 and must give the fallback text.
        int value;
        const char* name;
    } cases[] = {{0, "VK_SUCCESS"},
                 {5, "VK_INCOMPLETE"},
                 {-4, "VK_ERROR_DEVICE_LOST"},
                 {-11, "VK_ERROR_FORMAT_NOT_SUPPORTED"},
                 {-12, "Unknown error"},
                 {1000001003, "VK_SUBOPTIMAL_KHR"},
                 {-1000001004, "VK_ERROR_OUT_OF_DATE_KHR"},
                 {-1000011001, "VK_ERROR_VALIDATION_FAILED_EXT"},
                 {-1000012000, "VK_ERROR_INVALID_SHADER_NV"},
                 {6, "Unknown error"}};
    for (const auto& c : cases)
        EXPECT_STREQ(VkResultToString(static_cast<VkResult>(c.value)), c.name) << c.value;

    ConsoleCapture log;
    CheckVkResult(VK_SUCCESS, "Runtime/GfxDevice/vulkan/VKContext", 10);
    EXPECT_TRUE(log.Messages().empty());
    // VK_SUBOPTIMAL_KHR is positive, a success code in Vulkan, and is reported all the same, so
    // the sign does not decide what gets printed.
    CheckVkResult(VK_SUBOPTIMAL_KHR, "Runtime/GfxDevice/vulkan/VKSwapChain", 42);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0],
              "Vulkan error VK_SUBOPTIMAL_KHR (1000001003) file: Runtime/GfxDevice/vulkan/VKSwapChain, line: 42\n");
}
