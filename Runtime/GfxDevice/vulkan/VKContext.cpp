/*
 * Brings Vulkan up once for the process and keeps the result in a single static VKContext.
 * CreateVKContext runs the steps in a fixed order, because each one reads what an earlier one
 * stored: the library, the instance with its layers and extensions, the instance's entry points,
 * the physical device and queue family, and then the logical device. Layer and extension names are
 * matched against constant tables, and the table's pointer is stored, so the lists in the context
 * outlive the temporary enumeration arrays. The hook seam lets outside code extend instance
 * creation and learn of the new instance before the device is made.
 */
#include "Runtime/GfxDevice/vulkan/VKContext.h"

#include <cstring>
#include <set>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/GfxDevice/vulkan/VKCommandRecorder.h"
#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"
#include "Runtime/GfxDevice/vulkan/VKFormats.h"

using namespace VulkanEntryPoints;

// These are wishes, not requirements: SelectExtensions enables the names that are reported and
// leaves out the rest without failing.
const char* const kWantedInstanceExtensions[kWantedInstanceExtensionCount] = {"VK_KHR_surface", "VK_KHR_display",
                                                                              "VK_KHR_xlib_surface"};
// maintenance2: views of a storage image that leave out its storage usage.
const char* const kWantedDeviceExtension[kWantedDeviceExtensionCount] = {"VK_KHR_swapchain", "VK_KHR_maintenance2"};
// The validation layer has to stay at index 0, because ChooseInstanceLayers tests that entry by
// itself. The others are enabled in the order given here.
const char* const kCandidateLayers[kCandidateLayerCount] = {
    "VK_LAYER_KHRONOS_validation",    "VK_LAYER_GOOGLE_threading",       "VK_LAYER_LUNARG_parameter_validation",
    "VK_LAYER_LUNARG_object_tracker", "VK_LAYER_LUNARG_core_validation", "VK_LAYER_LUNARG_device_limits",
    "VK_LAYER_LUNARG_image",          "VK_LAYER_LUNARG_swapchain",       "VK_LAYER_GOOGLE_unique_objects",
};

namespace
{
constexpr const char kContextSource[] = "Runtime/GfxDevice/vulkan/VKContext";

VKContext s_Context;

// Constant initialisation makes the hook and its seam usable even from static initialisers in
// other source files.
constinit NullVKInstanceHookInterface s_NullInstanceHook;
constinit Seam<VKInstanceHookInterface> s_InstanceHookSeam("GfxDevice", "VKInstanceHookInterface", SeamNeed::kOptional,
                                                           s_NullInstanceHook);

// Shared by the instance and the device selection. The outer loop runs over what is available, so
// the enabled list follows the reported order and not the order of the wanted table.
void SelectExtensions(const DynamicArray<VkExtensionProperties>& available, const char* const* wanted, int wantedCount,
                      DynamicArray<const char*>& enabled)
{
    enabled.Clear();
    PrintfConsole("[Vulkan init] extensions: count=%d\n", static_cast<int>(available.Size()));
    for (const VkExtensionProperties& extension : available)
    {
        const char* name = extension.extensionName;
        // The instance list joins the extensions of several sources, so one name can turn up
        // twice. If both the loader and a layer report VK_KHR_surface, the second is skipped and
        // not logged.
        bool seen = false;
        for (const char* already : enabled)
            seen = seen || strcmp(already, name) == 0;
        if (seen)
            continue;
        bool appended = false;
        for (int i = 0; i < wantedCount && !appended; ++i)
        {
            if (strcmp(wanted[i], name) == 0)
            {
                // The table's pointer is stored, not the name inside the available array, which is
                // gone once the caller returns.
                enabled.PushBack(wanted[i]);
                appended = true;
            }
        }
        PrintfConsole("[Vulkan init] extensions: name=%s, enabled=%d\n", name, appended ? 1 : 0);
    }
}

// Gives create-info structures a null pointer next to a zero count.
template <typename T> const T* DataOrNull(const DynamicArray<T>& list)
{
    return list.Empty() ? nullptr : list.Data();
}
} // namespace

Seam<VKInstanceHookInterface>& VKInstanceHookSeam()
{
    return s_InstanceHookSeam;
}

// Only the device handle marks the context as complete. After a failed attempt it is still null,
// so the next call runs through the steps again.
VKContext* CreateVKContext()
{
    // One context for the process: a second device creation reuses it.
    if (s_Context.device != VK_NULL_HANDLE)
        return &s_Context;
    // Must come first, since creating the instance already calls Vulkan functions.
    if (!LoadVulkanLibrary())
        return nullptr;
    VKContext& context = s_Context;
    context.instance = CreateVKInstance(context);
    if (context.instance == VK_NULL_HANDLE)
        return nullptr;
    // Device enumeration and creation below use functions that are resolved for this instance. The
    // hook runs before the device is created, so a messenger it installs also receives the
    // messages of device creation.
    LoadVulkanEntryPoints(context.instance);
    VKInstanceHookSeam().Get().InstanceCreated(context.instance);
    if (!CreateVKDevice(context))
        return nullptr;
    // These two run after the last step that can return null. The fences need the logical device,
    // while the format properties need just the physical one.
    CreateFrameFences(context.device, 3);
    InitFormatProperties(context.physicalDevice);
    return &context;
}

VkInstance CreateVKInstance(VKContext& context)
{
    VkApplicationInfo application = {};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "Sorvi";
    application.applicationVersion = 1;
    application.pEngineName = "Sorvi";
    application.engineVersion = 1;
    // With version 1.0 requested, later additions such as maintenance2 have to be enabled as
    // extensions.
    application.apiVersion = VK_MAKE_VERSION(1, 0, 0);

    uint32_t layerCount = 0;
    vkEnumerateInstanceLayerProperties(&layerCount, nullptr);
    DynamicArray<VkLayerProperties> layers(layerCount, kMemGfxDevice);
    if (layerCount != 0)
    {
        CheckVkResult(vkEnumerateInstanceLayerProperties(&layerCount, layers.Data()), kContextSource, __LINE__);
        // The second call writes back how many entries it filled, which can be fewer than the
        // first call announced.
        layers.Resize(layerCount);
    }
    // Layers are chosen before extensions, because each enabled layer can add extensions of its
    // own to the list searched below.
    ChooseInstanceLayers(layers, context.enabledLayers);

    DynamicArray<VkExtensionProperties> extensions(kMemGfxDevice);
    // A null layer name asks for the extensions of the loader and the drivers; the calls in the
    // loop append to the same list.
    EnumerateInstanceExtensions(nullptr, extensions);
    for (const char* layer : context.enabledLayers)
        EnumerateInstanceExtensions(layer, extensions);
    SelectInstanceExtensions(extensions, kWantedInstanceExtensions, kWantedInstanceExtensionCount,
                             context.enabledInstanceExtensions);

    // What a hook adds goes to creation only; the context's list stays the engine's.
    DynamicArray<const char*> requested(context.enabledInstanceExtensions);
    // Stays null when the hook does not write to it, and the create info then has no chained
    // structure.
    const void* next = nullptr;
    VKInstanceHookSeam().Get().ExtendInstance(requested, &next);

    VkInstanceCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pNext = next;
    info.pApplicationInfo = &application;
    info.enabledLayerCount = static_cast<uint32_t>(context.enabledLayers.Size());
    info.ppEnabledLayerNames = DataOrNull(context.enabledLayers);
    info.enabledExtensionCount = static_cast<uint32_t>(requested.Size());
    info.ppEnabledExtensionNames = DataOrNull(requested);
    VkInstance instance = VK_NULL_HANDLE;
    const VkResult result = vkCreateInstance(&info, nullptr, &instance);
    CheckVkResult(result, kContextSource, __LINE__);
    return result == VK_SUCCESS ? instance : VK_NULL_HANDLE;
}

void ChooseInstanceLayers(const DynamicArray<VkLayerProperties>& available, DynamicArray<const char*>& enabled)
{
    // Without the command line option the list stays empty, and so does the device's layer list,
    // which is read from the same array.
    enabled.Clear();
    if (!HasCommandLineArgument(CommandLineOption::ForceVulkanLayers))
        return;
    std::set<std::string> names;
    // The name is a fixed-size array; bounding the length keeps the read inside it even without a
    // terminator.
    for (const VkLayerProperties& layer : available)
        names.insert(std::string(layer.layerName, strnlen(layer.layerName, VK_MAX_EXTENSION_NAME_SIZE)));
    if (names.count(kCandidateLayers[0]) != 0)
        enabled.PushBack(kCandidateLayers[0]);
    else
    {
        // Starts at 1 because entry 0 was just found to be missing. None, some or all of the older
        // layers may be added.
        for (int i = 1; i < kCandidateLayerCount; ++i)
            if (names.count(kCandidateLayers[i]) != 0)
                enabled.PushBack(kCandidateLayers[i]);
    }
    for (const char* layer : enabled)
        PrintfConsole("[Vulkan init] layer enabled: %s\n", layer);
}

void EnumerateInstanceExtensions(const char* layer, DynamicArray<VkExtensionProperties>& list)
{
    uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(layer, &count, nullptr);
    // A layer without extensions leaves the list as it was.
    if (count == 0)
        return;
    // Appends behind the existing entries. With 10 in the list and 4 announced, the list grows to
    // 14 and the call writes from index 10; if it then fills just 3, the last resize trims the
    // list to 13.
    const size_t start = list.Size();
    list.Resize(start + count);
    vkEnumerateInstanceExtensionProperties(layer, &count, list.Data() + start);
    list.Resize(start + count);
}

void SelectInstanceExtensions(const DynamicArray<VkExtensionProperties>& available, const char* const* wanted,
                              int wantedCount, DynamicArray<const char*>& enabled)
{
    SelectExtensions(available, wanted, wantedCount, enabled);
}

void SelectDeviceExtensions(const DynamicArray<VkExtensionProperties>& available, const char* const* wanted,
                            int wantedCount, DynamicArray<const char*>& enabled)
{
    SelectExtensions(available, wanted, wantedCount, enabled);
}

void CopyEnabledFeatures(const VkPhysicalDeviceFeatures& s, VkPhysicalDeviceFeatures& e)
{
    // Clearing first keeps every feature that is not named below switched off, even if the device
    // supports it.
    e = VkPhysicalDeviceFeatures{};
// Copying the supported value means a feature is requested only where it exists; vkCreateDevice
// fails when an unsupported one is asked for. Shaders that need a further feature need a line
// here.
#define COPY_FEATURE(name) e.name = s.name;
    COPY_FEATURE(robustBufferAccess)
    COPY_FEATURE(imageCubeArray)
    COPY_FEATURE(independentBlend)
    COPY_FEATURE(geometryShader)
    COPY_FEATURE(tessellationShader)
    COPY_FEATURE(logicOp)
    COPY_FEATURE(depthClamp)
    COPY_FEATURE(fillModeNonSolid)
    COPY_FEATURE(samplerAnisotropy)
    COPY_FEATURE(textureCompressionETC2)
    COPY_FEATURE(textureCompressionASTC_LDR)
    COPY_FEATURE(textureCompressionBC)
    COPY_FEATURE(fragmentStoresAndAtomics)
    COPY_FEATURE(shaderTessellationAndGeometryPointSize)
    COPY_FEATURE(shaderImageGatherExtended)
    COPY_FEATURE(shaderStorageImageExtendedFormats)
    COPY_FEATURE(shaderStorageImageMultisample)
    COPY_FEATURE(shaderStorageImageReadWithoutFormat)
    COPY_FEATURE(shaderStorageImageWriteWithoutFormat)
    COPY_FEATURE(shaderUniformBufferArrayDynamicIndexing)
    COPY_FEATURE(shaderSampledImageArrayDynamicIndexing)
    COPY_FEATURE(shaderStorageBufferArrayDynamicIndexing)
    COPY_FEATURE(shaderStorageImageArrayDynamicIndexing)
    COPY_FEATURE(shaderClipDistance)
    COPY_FEATURE(shaderCullDistance)
    COPY_FEATURE(shaderFloat64)
    COPY_FEATURE(shaderInt64)
    COPY_FEATURE(shaderResourceResidency)
    COPY_FEATURE(shaderResourceMinLod)
    COPY_FEATURE(sparseBinding)
    COPY_FEATURE(sparseResidencyBuffer)
    COPY_FEATURE(sparseResidencyImage2D)
    COPY_FEATURE(sparseResidencyImage3D)
    COPY_FEATURE(sparseResidency2Samples)
    COPY_FEATURE(sparseResidency4Samples)
    COPY_FEATURE(sparseResidency8Samples)
    COPY_FEATURE(sparseResidency16Samples)
    COPY_FEATURE(sparseResidencyAliased)
#undef COPY_FEATURE
}

bool CreateVKDevice(VKContext& context)
{
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(context.instance, &count, nullptr);
    DynamicArray<VkPhysicalDevice> physicalDevices(count, kMemGfxDevice);
    if (count != 0)
        vkEnumeratePhysicalDevices(context.instance, &count, physicalDevices.Data());
    if (count == 0)
        return false;
    // The first device reported is taken, without comparing it with the others.
    context.physicalDevice = physicalDevices[0];

    uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(context.physicalDevice, &familyCount, nullptr);
    DynamicArray<VkQueueFamilyProperties> families(familyCount, kMemGfxDevice);
    vkGetPhysicalDeviceQueueFamilyProperties(context.physicalDevice, &familyCount, families.Data());
    // The sentinel also ends the search: the loop runs while no family is chosen. With families of
    // transfer, graphics and graphics, index 1 is picked.
    context.queueFamilyIndex = kNoQueueFamily;
    for (uint32_t i = 0; i < familyCount && context.queueFamilyIndex == kNoQueueFamily; ++i)
        if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) != 0)
            context.queueFamilyIndex = i;
    if (context.queueFamilyIndex == kNoQueueFamily)
        return false;

    // One value for the one queue. queueInfo points at this local, so it has to live until
    // vkCreateDevice returns.
    const float priority = 0.0f;
    VkDeviceQueueCreateInfo queueInfo = {};
    queueInfo.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queueInfo.queueFamilyIndex = context.queueFamilyIndex;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;

    VkPhysicalDeviceFeatures supported = {};
    vkGetPhysicalDeviceFeatures(context.physicalDevice, &supported);
    // The result stays in the context, where later code can look up what was enabled.
    CopyEnabledFeatures(supported, context.enabledFeatures);

    uint32_t layerCount = 0;
    vkEnumerateDeviceLayerProperties(context.physicalDevice, &layerCount, nullptr);
    DynamicArray<VkLayerProperties> deviceLayers(layerCount, kMemGfxDevice);
    if (layerCount != 0)
        vkEnumerateDeviceLayerProperties(context.physicalDevice, &layerCount, deviceLayers.Data());

    uint32_t extensionCount = 0;
    vkEnumerateDeviceExtensionProperties(context.physicalDevice, nullptr, &extensionCount, nullptr);
    DynamicArray<VkExtensionProperties> extensions(extensionCount, kMemGfxDevice);
    if (extensionCount != 0)
        vkEnumerateDeviceExtensionProperties(context.physicalDevice, nullptr, &extensionCount, extensions.Data());
    extensions.Resize(extensionCount);
    SelectDeviceExtensions(extensions, kWantedDeviceExtension, kWantedDeviceExtensionCount,
                           context.enabledDeviceExtensions);

    VkDeviceCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queueInfo;
    // The device repeats the instance's layers for implementations that still know device layers;
    // newer ones ignore the list.
    info.enabledLayerCount = static_cast<uint32_t>(context.enabledLayers.Size());
    info.ppEnabledLayerNames = DataOrNull(context.enabledLayers);
    info.enabledExtensionCount = static_cast<uint32_t>(context.enabledDeviceExtensions.Size());
    info.ppEnabledExtensionNames = DataOrNull(context.enabledDeviceExtensions);
    info.pEnabledFeatures = &context.enabledFeatures;
    const VkResult result = vkCreateDevice(context.physicalDevice, &info, nullptr, &context.device);
    CheckVkResult(result, kContextSource, __LINE__);
    if (result != VK_SUCCESS)
    {
        // CreateVKContext takes a non-null device for a finished context, so a failed creation
        // must leave null here.
        context.device = VK_NULL_HANDLE;
        return false;
    }
    vkGetDeviceQueue(context.device, context.queueFamilyIndex, 0, &context.queues[0]);
    // Both slots hold one VkQueue, and Vulkan wants access to a queue serialised by the caller.
    // Work on either slot therefore needs the same lock.
    context.queues[1] = context.queues[0];
    return true;
}
