/*
 * Checks three choices made while Vulkan is set up: which instance layers and extensions are
 * enabled and which device features are requested. Layers and Extensions build the lists a driver
 * would report, the function under test fills a caller's list or struct, and Names turns a list
 * into strings to compare. The first two tests also compare the captured console messages, so
 * wording and order of the log lines are part of what they fix.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/GfxDevice/vulkan/Tests/VKTestSupport.h"
#include "Runtime/GfxDevice/vulkan/VKContext.h"

namespace
{
DynamicArray<VkLayerProperties> Layers(std::initializer_list<const char*> names)
{
    DynamicArray<VkLayerProperties> layers(kMemGfxDevice);
    for (const char* name : names)
    {
        // The zeroed struct and the copy of at most size - 1 characters together keep the name
        // terminated, since strncpy adds no terminator to a name it has to cut.
        VkLayerProperties layer = {};
        strncpy(layer.layerName, name, sizeof(layer.layerName) - 1);
        layers.PushBack(layer);
    }
    return layers;
}

DynamicArray<VkExtensionProperties> Extensions(std::initializer_list<const char*> names)
{
    DynamicArray<VkExtensionProperties> extensions(kMemGfxDevice);
    for (const char* name : names)
    {
        VkExtensionProperties extension = {};
        strncpy(extension.extensionName, name, sizeof(extension.extensionName) - 1);
        extensions.PushBack(extension);
    }
    return extensions;
}

// Copies into std::string make EXPECT_EQ compare the text; const char* elements would be compared
// by address.
std::vector<std::string> Names(const DynamicArray<const char*>& list)
{
    return std::vector<std::string>(list.begin(), list.end());
}
} // namespace

TEST(VulkanLayersTest, LayersOnlyWithTheOptionAndTheValidationLayerAlone)
{
    const auto available =
        Layers({"VK_LAYER_LUNARG_image", "VK_LAYER_KHRONOS_validation", "VK_LAYER_GOOGLE_threading"});
    // All four calls below fill this same list, so the expectations hold only if a call replaces
    // what the one before it left there.
    DynamicArray<const char*> enabled;
    {
        // Command line and capture live only for their block, so the first case runs without the
        // option that the second one sets.
        VKTestCommandLine commandLine({});
        ConsoleCapture log;
        ChooseInstanceLayers(available, enabled);
        EXPECT_TRUE(enabled.Empty());
        EXPECT_TRUE(log.Messages().empty());
    }
    {
        VKTestCommandLine commandLine({"-force-vulkan-layers"});
        ConsoleCapture log;
        ChooseInstanceLayers(available, enabled);
        EXPECT_EQ(Names(enabled), std::vector<std::string>{"VK_LAYER_KHRONOS_validation"});
        EXPECT_EQ(log.Messages(),
                  std::vector<std::string>{"[Vulkan init] layer enabled: VK_LAYER_KHRONOS_validation\n"});
        // Without the validation layer the older ones are taken in the table's order.
        ChooseInstanceLayers(Layers({"VK_LAYER_LUNARG_image", "VK_LAYER_GOOGLE_threading", "other"}), enabled);
        // The driver reported these two the other way round, and the unknown "other" is dropped.
        EXPECT_EQ(Names(enabled), (std::vector<std::string>{"VK_LAYER_GOOGLE_threading", "VK_LAYER_LUNARG_image"}));
        // A fresh capture, because log already holds the messages of the calls above.
        ConsoleCapture none;
        ChooseInstanceLayers(Layers({"VK_LAYER_MESA_overlay"}), enabled);
        EXPECT_TRUE(enabled.Empty());
        EXPECT_TRUE(none.Messages().empty());
    }
}

TEST(VulkanExtensionsTest, WantedExtensionsAreEnabledOnceInReportedOrder)
{
    // Both kinds of repeat are covered: VK_KHR_surface is wanted and comes twice,
    // VK_EXT_debug_report is not enabled and comes twice.
    const auto available = Extensions(
        {"VK_KHR_xlib_surface", "VK_EXT_debug_report", "VK_KHR_surface", "VK_KHR_surface", "VK_EXT_debug_report"});
    DynamicArray<const char*> enabled;
    ConsoleCapture log;
    SelectInstanceExtensions(available, kWantedInstanceExtensions, kWantedInstanceExtensionCount, enabled);
    EXPECT_EQ(Names(enabled), (std::vector<std::string>{"VK_KHR_xlib_surface", "VK_KHR_surface"}));
    // The entries point at the wanted list, not at the driver's copies.
    EXPECT_EQ(enabled[0], kWantedInstanceExtensions[2]);
    // The count is that of the reported entries, five, but only four name lines follow: the second
    // VK_KHR_surface is skipped silently, while the extension that was not enabled is logged each
    // time.
    const std::vector<std::string> expected = {
        "[Vulkan init] extensions: count=5\n",
        "[Vulkan init] extensions: name=VK_KHR_xlib_surface, enabled=1\n",
        "[Vulkan init] extensions: name=VK_EXT_debug_report, enabled=0\n",
        "[Vulkan init] extensions: name=VK_KHR_surface, enabled=1\n",
        "[Vulkan init] extensions: name=VK_EXT_debug_report, enabled=0\n",
    };
    EXPECT_EQ(log.Messages(), expected);
}

TEST(VulkanExtensionsTest, EnabledFeaturesAreTheSupportedOnesOfTheList)
{
    VkPhysicalDeviceFeatures supported;
    memset(&supported, 0xFF, sizeof(supported));
    // VkPhysicalDeviceFeatures consists of VkBool32 members only, from robustBufferAccess to
    // inheritedQueries, so a pointer can walk it like an array.
    for (VkBool32* f = &supported.robustBufferAccess; f <= &supported.inheritedQueries; ++f)
        *f = VK_TRUE;
    // Left uninitialised, so the count below is right only if CopyEnabledFeatures writes the
    // unsupported and unlisted members too.
    VkPhysicalDeviceFeatures enabled;
    CopyEnabledFeatures(supported, enabled);
    EXPECT_TRUE(enabled.samplerAnisotropy);
    EXPECT_TRUE(enabled.sparseResidencyAliased);
    EXPECT_TRUE(enabled.robustBufferAccess);
    EXPECT_FALSE(enabled.fullDrawIndexUint32);
    EXPECT_FALSE(enabled.wideLines);
    EXPECT_FALSE(enabled.inheritedQueries);
    int count = 0;
    for (const VkBool32* f = &enabled.robustBufferAccess; f <= &enabled.inheritedQueries; ++f)
        count += *f != VK_FALSE ? 1 : 0;
    // With everything supported this is the length of the feature list; adding or removing a
    // feature there changes the number.
    EXPECT_EQ(count, 38);
    // The second copy goes into the same struct, so a value from the first one must not survive.
    supported.geometryShader = VK_FALSE;
    CopyEnabledFeatures(supported, enabled);
    EXPECT_FALSE(enabled.geometryShader);
}
