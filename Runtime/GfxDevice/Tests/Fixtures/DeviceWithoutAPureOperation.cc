// The Direct3D 9 device with the mark of one pure operation (Clear) taken
// from its list: the class is abstract, so making one does not compile.
// With SORVI_FIXTURE_COMPLETE the list is whole and this compiles.
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9Operations.def"
#ifndef SORVI_FIXTURE_COMPLETE
#undef GFX_D3D9_Clear
#endif
#include "Runtime/GfxDevice/direct3d/direct3d9/GfxDeviceD3D9.h"

GfxDevice* MakeDevice()
{
    return new GfxDeviceD3D9(kMemGfxDevice);
}
