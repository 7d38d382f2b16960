#pragma once

#include "Runtime/GfxDevice/vkloader/VKIncludes.h"

struct GraphicsCaps;
struct VKContext;

// Fills the capability record from what the context's physical device
// reports (features, properties, memory and the format tables) and logs the
// device. Runs once, before the device object exists.
void ReadVulkanCaps(GraphicsCaps& caps, const VKContext& context);

// The name of a PCI vendor id, or null when the table lacks it.
const char* GetVulkanVendorName(uint32_t vendorID);
