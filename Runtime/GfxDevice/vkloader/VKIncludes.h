#pragma once

// The Vulkan headers without prototypes: every command is called through the
// entry-point table of VKEntryPoints.h, never linked. The Xlib surface
// extension needs only three X11 type names, declared here as Xlib declares
// them, so that no Vulkan source pulls in the X11 headers and their macros.
#ifndef VK_NO_PROTOTYPES
#define VK_NO_PROTOTYPES
#endif
#include <vulkan/vulkan_core.h>

typedef struct _XDisplay Display;
typedef unsigned long Window;
typedef unsigned long VisualID;
#include <vulkan/vulkan_xlib.h>
