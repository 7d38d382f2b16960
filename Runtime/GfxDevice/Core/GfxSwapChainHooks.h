#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

class GfxDevice;

// What a device with a swap chain of its own does for the screen manager's
// window beyond the device slots. The Direct3D 11 device installs it when
// the area registers; for any other device the steps do nothing.
class GfxSwapChainHooksInterface
{
public:
    // The window came back (activated): a swap chain that was asked for
    // exclusive full screen and reports windowed enters full screen again.
    // Called while the caller owns the device.
    virtual void RestoreExclusiveFullscreen(GfxDevice& device) = 0;

protected:
    ~GfxSwapChainHooksInterface() = default;
};

class NullGfxSwapChainHooksInterface final : public GfxSwapChainHooksInterface
{
public:
    void RestoreExclusiveFullscreen(GfxDevice&) override {}
};

Seam<GfxSwapChainHooksInterface>& GfxSwapChainHooksSeam();
