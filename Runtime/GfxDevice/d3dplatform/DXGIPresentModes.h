#pragma once

#include <vector>

#include "Runtime/GfxDevice/vkloader/VKIncludes.h"

// The instance extensions a window surface needs (VK_KHR_surface and
// VK_KHR_xlib_surface) when the loader offers both, else none.
std::vector<const char*> DXGIWindowSurfaceExtensions();

// Whether a window surface on the X server of $DISPLAY offers an immediate
// (tearing) present mode on any of the devices. The surface is made on an
// unmapped 1x1 window of its own and goes again at once; false without an X
// server or when the instance was made without the surface extensions.
bool DXGISurfaceOffersImmediatePresent(VkInstance instance, const std::vector<VkPhysicalDevice>& devices);
