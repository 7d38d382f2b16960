#pragma once

#include <cstdint>

#include "Runtime/Foundation/Strings/String.h"

struct GraphicsCaps;

// The name of a PCI vendor, else "Unknown (ID=%x)".
String D3D9VendorName(uint32_t vendorId);
// "<driver> a.b.c.d" of a driver file and its 64-bit version, high word first.
String FormatD3D9DriverString(const char* driver, uint64_t version);

// The corrections for known drivers, once the caps are read: pre-GeForce6
// adapters (NVIDIA below pixel shader 3.0) lose cube-map render targets and
// shadow maps, and drivers up to 6.14.10.9147 of them full-screen
// antialiasing; ATI's RESZ path is slow with INTZ; under 32 MB of video
// memory is taken as 32. pixelShaderVersion is D3DCAPS9's.
void ApplyD3D9DriverWorkarounds(GraphicsCaps& caps, uint32_t vendorId, uint64_t driverVersion,
                                uint32_t pixelShaderVersion);
