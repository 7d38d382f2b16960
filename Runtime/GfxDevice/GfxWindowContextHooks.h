#pragma once

#include <cstdint>

class GfxDevice;

// What the OpenGL back end does for the screen manager's windows: its
// contexts and its framebuffer code. The back end fills the table at
// start-up; without it (no OpenGL device in the build) the window steps do
// nothing.
struct GfxWindowContextHooks
{
    // Back to the master context, dropping the window's own.
    void (*makeMainContextCurrent)() = nullptr;
    // A context on the native window, made current; false when none could
    // be made.
    bool (*setupWindowContext)(uint64_t nativeWindow, int32_t width, int32_t height, bool* stereo) = nullptr;
    // The OpenGL device reads its back-buffer size again.
    void (*readBackBufferSize)(GfxDevice& device) = nullptr;
};

void SetGfxWindowContextHooks(const GfxWindowContextHooks& hooks);
const GfxWindowContextHooks& GetGfxWindowContextHooks();
