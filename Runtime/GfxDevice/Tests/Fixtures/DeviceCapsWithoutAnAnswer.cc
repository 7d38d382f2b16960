// The null device's capability list with the answer for one capability
// (vendorID) taken out: the device's check does not compile, and says which.
// With SORVI_FIXTURE_COMPLETE the list is whole and this compiles.
#include "Runtime/GfxDevice/Types/GraphicsCapsAnswers.h"
#include "Runtime/GfxDevice/Core/NullGfxDeviceCaps.def"
#ifndef SORVI_FIXTURE_COMPLETE
#undef GFX_NULL_CAPS_vendorID
#endif

#define GRAPHICS_CAP(Type, name, value) GRAPHICS_CAPS_ANSWERED(GFX_NULL_CAPS_##name, name)
#include "Runtime/GfxDevice/Types/GraphicsCaps.def"
