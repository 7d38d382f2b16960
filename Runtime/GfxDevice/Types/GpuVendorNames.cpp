/*
 * Turns a PCI vendor id into a display name by searching a built-in table, then the caller's own
 * entries, with a formatted text as the last resort.
 */
#include "Runtime/GfxDevice/Types/GpuVendorNames.h"

#include <cstdio>

namespace
{
// First match wins.
constexpr GpuVendorName kCommonVendors[] = {
    {0x0000, "REFERENCE"},
    {0x3D3D, "3dLabs"},
    {0x102B, "Matrox"},
    {0x5333, "S3"},
    {0x1039, "SIS"},
    {0x18CA, "XGI"},
    {0x8086, "Intel"},
    {0x1002, "ATI"},
    {0x10DE, "NVIDIA"},
    {0x1023, "Trident"},
    {0x104A, "Imagination Technologies"},
    {0x1106, "VIA/S3"},
    {0x121A, "3dfx"},
    {0x1AB8, "Parallels"},
    {0x1414, "Microsoft"},
    {0x15AD, "VMWare"},
};
} // namespace

const char* FindGpuVendorName(uint32_t vendorId, std::span<const GpuVendorName> extra)
{
    for (const GpuVendorName& vendor : kCommonVendors)
        if (vendor.id == vendorId)
            return vendor.name;
    // Reached only when the common table has no match, so an entry here cannot rename a common id
    // such as 0x10DE.
    for (const GpuVendorName& vendor : extra)
        if (vendor.id == vendorId)
            return vendor.name;
    return nullptr;
}

const char* GpuVendorNameOrUnknown(uint32_t vendorId, std::span<const GpuVendorName> extra, char* fallback,
                                   size_t capacity)
{
    if (const char* name = FindGpuVendorName(vendorId, extra))
        return name;
    // For id 0x1234 this writes "Unknown (ID=1234)", cut to fit capacity; the result lives only as
    // long as the caller's buffer.
    snprintf(fallback, capacity, "Unknown (ID=%x)", vendorId);
    return fallback;
}
