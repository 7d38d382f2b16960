#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"

class GfxDevice;

// What the OpenGL back end does for the screen manager's windows: its
// contexts and its framebuffer code. The back end installs it when the area
// registers; without it (no OpenGL device in the build) the window steps do
// nothing.
class GfxWindowContextInterface
{
public:
    // Back to the master context, dropping the window's own.
    virtual void MakeMainContextCurrent() = 0;
    // A context on the native window, made current; false when none could
    // be made.
    virtual bool SetupWindowContext(uint64_t nativeWindow, int32_t width, int32_t height, bool* stereo) = 0;
    // The OpenGL device reads its back-buffer size again.
    virtual void ReadBackBufferSize(GfxDevice& device) = 0;
    // The drawable a headless window renders into (the master context's
    // pixel buffer) sized to width x height within the display's limits;
    // width and height come back as its size.
    virtual void SizeHeadlessDrawable(int32_t& width, int32_t& height) = 0;

protected:
    ~GfxWindowContextInterface() = default;
};

class NullGfxWindowContextInterface final : public GfxWindowContextInterface
{
public:
    void MakeMainContextCurrent() override {}
    bool SetupWindowContext(uint64_t, int32_t, int32_t, bool*) override { return false; }
    void ReadBackBufferSize(GfxDevice&) override {}
    void SizeHeadlessDrawable(int32_t&, int32_t&) override {}
};

Seam<GfxWindowContextInterface>& GfxWindowContextSeam();
