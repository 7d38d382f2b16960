/*
 * Finds out whether a window on the X server could present without waiting for vertical blank. The
 * extension list must be enabled when the instance is created, because the later probe looks up
 * surface commands on that instance. The probe makes a temporary window and surface, asks the
 * devices for their present modes and removes both again.
 */
#include "Runtime/GfxDevice/d3dplatform/DXGIPresentModes.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/vkloader/VKEntryPoints.h"

namespace
{
constexpr const char* kSurfaceExtensions[] = {VK_KHR_SURFACE_EXTENSION_NAME, VK_KHR_XLIB_SURFACE_EXTENSION_NAME};

// Yields null when the instance does not offer the command, so callers test the result before use.
template <class Function> Function InstanceCommand(VkInstance instance, const char* name)
{
    return reinterpret_cast<Function>(VulkanEntryPoints::vkGetInstanceProcAddr(instance, name));
}

// One device with the immediate mode is enough. A device whose query fails or lists no modes is
// skipped and does not end the search.
bool OffersImmediate(VkInstance instance, VkSurfaceKHR surface, const std::vector<VkPhysicalDevice>& devices)
{
    auto getModes = InstanceCommand<PFN_vkGetPhysicalDeviceSurfacePresentModesKHR>(
        instance, "vkGetPhysicalDeviceSurfacePresentModesKHR");
    if (getModes == nullptr)
        return false;
    for (VkPhysicalDevice device : devices)
    {
        uint32_t count = 0;
        if (getModes(device, surface, &count, nullptr) != VK_SUCCESS || count == 0)
            continue;
        std::vector<VkPresentModeKHR> modes(count);
        if (getModes(device, surface, &count, modes.data()) != VK_SUCCESS)
            continue;
        modes.resize(count);
        if (std::find(modes.begin(), modes.end(), VK_PRESENT_MODE_IMMEDIATE_KHR) != modes.end())
            return true;
    }
    return false;
}
} // namespace

std::vector<const char*> DXGIWindowSurfaceExtensions()
{
    auto enumerate = VulkanEntryPoints::vkEnumerateInstanceExtensionProperties;
    uint32_t count = 0;
    if (enumerate == nullptr || enumerate(nullptr, &count, nullptr) != VK_SUCCESS)
        return {};
    std::vector<VkExtensionProperties> offered(count);
    if (count != 0 && enumerate(nullptr, &count, offered.data()) != VK_SUCCESS)
        return {};
    offered.resize(count);
    // All or nothing: if either extension is missing the list is empty, which the factory takes as
    // having no window surfaces. The returned pointers refer to string literals and stay valid.
    for (const char* wanted : kSurfaceExtensions)
        if (std::none_of(offered.begin(), offered.end(),
                         [wanted](const VkExtensionProperties& p) { return strcmp(p.extensionName, wanted) == 0; }))
            return {};
    return {std::begin(kSurfaceExtensions), std::end(kSurfaceExtensions)};
}

bool DXGISurfaceOffersImmediatePresent(VkInstance instance, const std::vector<VkPhysicalDevice>& devices)
{
    auto createSurface = InstanceCommand<PFN_vkCreateXlibSurfaceKHR>(instance, "vkCreateXlibSurfaceKHR");
    auto destroySurface = InstanceCommand<PFN_vkDestroySurfaceKHR>(instance, "vkDestroySurfaceKHR");
    // Checked before the display is opened, so this early return has nothing to clean up.
    if (createSurface == nullptr || destroySurface == nullptr || devices.empty())
        return false;
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    // A 1x1 window that is not mapped, so nothing appears on screen; it exists just to carry the
    // surface.
    const ::Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    bool immediate = false;
    VkXlibSurfaceCreateInfoKHR info = {};
    info.sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR;
    info.dpy = display;
    info.window = window;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    if (createSurface(instance, &info, nullptr, &surface) == VK_SUCCESS)
    {
        immediate = OffersImmediate(instance, surface, devices);
        // The surface refers to the window and the display connection, so it is destroyed first,
        // then the window, then the connection.
        destroySurface(instance, surface, nullptr);
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return immediate;
}
