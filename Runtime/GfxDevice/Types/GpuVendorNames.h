#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The names devices report for a GPU's PCI vendor id. Every device knows the
// common desktop vendors; each adds the ids its own API reports (a mobile
// vendor's text id, say), which are searched after the common ones.
struct GpuVendorName
{
    uint32_t id;
    const char* name;
};

// The vendor's name, or null for an id neither the common table nor `extra`
// names.
const char* FindGpuVendorName(uint32_t vendorId, std::span<const GpuVendorName> extra = {});

// The name, or "Unknown (ID=<hex id>)" written into `fallback`.
const char* GpuVendorNameOrUnknown(uint32_t vendorId, std::span<const GpuVendorName> extra, char* fallback,
                                   size_t capacity);
