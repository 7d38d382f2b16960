#pragma once

#include <vector>

#include "Runtime/Foundation/Strings/String.h"

class BaseVideoTexture;

// Webcam devices that native code adds by name, each with the function that
// makes its texture. Main thread only.
using CustomWebCamFactory = BaseVideoTexture* (*)(const char* name);

struct CustomWebCamDevice
{
    String name;
    bool frontFacing = false;
    CustomWebCamFactory factory = nullptr;
};

// A device as the device list reports it: its name and flags (1 front facing).
struct WebCamDeviceEntry
{
    String name;
    int flags = 0;
};

void AddCustomWebCamDevice(const CustomWebCamDevice& device);
void RemoveCustomWebCamDevices();
bool HasCustomWebCamDevice(const char* name);
// The texture of the first entry of that name; null when there is none.
BaseVideoTexture* CreateCustomWebCamTexture(const char* name);
// Appends every entry whose name the list does not hold yet; the number of custom entries.
int AppendCustomWebCamDevices(std::vector<WebCamDeviceEntry>& devices);
