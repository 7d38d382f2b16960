/*
 * Keeps one process-wide list of webcam devices added by native code; lookups by name take the
 * first match, so of two entries with the same name the later one is never used to make a texture.
 */
#include "Runtime/Media/Video/CustomWebCamDevices.h"

#include <cstring>

namespace
{
std::vector<CustomWebCamDevice>& Entries()
{
    static std::vector<CustomWebCamDevice> entries;
    return entries;
}

// The pointer leads into the vector, so it holds only until the next add or clear.
const CustomWebCamDevice* Find(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const CustomWebCamDevice& device : Entries())
        if (std::strcmp(device.name.CStr(), name) == 0)
            return &device;
    return nullptr;
}
} // namespace

void AddCustomWebCamDevice(const CustomWebCamDevice& device)
{
    Entries().push_back(device);
}

void RemoveCustomWebCamDevices()
{
    Entries().clear();
}

bool HasCustomWebCamDevice(const char* name)
{
    return Find(name) != nullptr;
}

BaseVideoTexture* CreateCustomWebCamTexture(const char* name)
{
    const CustomWebCamDevice* device = Find(name);
    return device != nullptr && device->factory != nullptr ? device->factory(name) : nullptr;
}

int AppendCustomWebCamDevices(std::vector<WebCamDeviceEntry>& devices)
{
    for (const CustomWebCamDevice& device : Entries())
    {
        bool listed = false;
        // Entries appended earlier in this call are compared too, so duplicate custom names are
        // listed once, while the returned count still includes them.
        for (const WebCamDeviceEntry& entry : devices)
            listed = listed || std::strcmp(entry.name.CStr(), device.name.CStr()) == 0;
        if (!listed)
            devices.push_back(WebCamDeviceEntry{device.name, device.frontFacing ? 1 : 0});
    }
    return int(Entries().size());
}
