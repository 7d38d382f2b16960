#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/GfxDevice/vkloader/VKIncludes.h"

struct GraphicsCaps;

// Everything the Vulkan bring-up creates; one record for the process, never
// destroyed. The name lists point at constant texts, never at copies.
struct VKContext
{
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    // Graphics and present queue: the same queue (index 0 of the family).
    VkQueue queues[2] = {};
    // The first family with graphics, or kNoQueueFamily.
    uint32_t queueFamilyIndex = 0xFFFFFFFFu;
    DynamicArray<const char*> enabledLayers;
    DynamicArray<const char*> enabledInstanceExtensions;
    DynamicArray<const char*> enabledDeviceExtensions;
    VkPhysicalDeviceFeatures enabledFeatures = {};
};

constexpr uint32_t kNoQueueFamily = 0xFFFFFFFFu;

// What the engine asks of the loader and the driver.
constexpr int kWantedInstanceExtensionCount = 3;
extern const char* const kWantedInstanceExtensions[kWantedInstanceExtensionCount];
constexpr int kWantedDeviceExtensionCount = 2;
extern const char* const kWantedDeviceExtension[kWantedDeviceExtensionCount];
// The validation layer enabled alone when installed, then the older layers
// enabled one by one ("force-vulkan-layers" only).
constexpr int kCandidateLayerCount = 9;
extern const char* const kCandidateLayers[kCandidateLayerCount];

// Loads the library, creates the instance, resolves the entry points, creates
// the device and its queue, the frame fences and the format tables; once a
// context exists, later calls answer it as it is. Null when
// the loader cannot be loaded or the instance, the physical device, its
// graphics queue family or the device cannot be had.
VKContext* CreateVKContext();

VkInstance CreateVKInstance(VKContext& context);
void ChooseInstanceLayers(const DynamicArray<VkLayerProperties>& available, DynamicArray<const char*>& enabled);
void EnumerateInstanceExtensions(const char* layer, DynamicArray<VkExtensionProperties>& list);
void SelectInstanceExtensions(const DynamicArray<VkExtensionProperties>& available, const char* const* wanted,
                              int wantedCount, DynamicArray<const char*>& enabled);
void SelectDeviceExtensions(const DynamicArray<VkExtensionProperties>& available, const char* const* wanted,
                            int wantedCount, DynamicArray<const char*>& enabled);
// False when no physical device, no graphics family or no device resulted.
bool CreateVKDevice(VKContext& context);
void CopyEnabledFeatures(const VkPhysicalDeviceFeatures& supported, VkPhysicalDeviceFeatures& enabled);

// What may be added to instance creation: the debug messenger of tests that
// fail on validation messages. Nothing is added unless a test installs one.
class VKInstanceHookInterface
{
public:
    // Extensions to enable besides the engine's own, and a structure chained
    // to the instance create info (null for none).
    virtual void ExtendInstance(DynamicArray<const char*>& extensions, const void** next) = 0;
    // The instance exists and its entry points are resolved.
    virtual void InstanceCreated(VkInstance instance) = 0;

protected:
    ~VKInstanceHookInterface() = default;
};

class NullVKInstanceHookInterface final : public VKInstanceHookInterface
{
public:
    void ExtendInstance(DynamicArray<const char*>&, const void**) override {}
    void InstanceCreated(VkInstance) override {}
};

Seam<VKInstanceHookInterface>& VKInstanceHookSeam();
