// The OpenGL back end's part of the screen manager's window steps: the
// window's own context and the framebuffer code's back-buffer size, which
// follows the screen manager's window.
#include "Runtime/GfxDevice/GfxDeviceInstalls.h"
#include "Runtime/GfxDevice/Core/GfxWindowContextHooks.h"
#include "Runtime/GfxDevice/opengles/GLFramebuffer.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsContext.h"
#include "Runtime/Shell/Window/PlatformWindow.h"
#include "Runtime/Shell/Window/ScreenManager.h"

namespace
{
class GLWindowContext final : public GfxWindowContextInterface
{
public:
    void MakeMainContextCurrent() override
    {
        if (!HasMasterGraphicsContext())
            return;
        ReleaseWindowGraphicsContext();
        ActivateMasterGraphicsContext();
    }

    bool SetupWindowContext(uint64_t nativeWindow, int32_t width, int32_t height, bool* stereo) override
    {
        const GraphicsContextHandle context =
            CreateAndActivateWindowGraphicsContext(GLContextPlatform::Window(nativeWindow), width, height, stereo);
        return context.IsValid();
    }

    // Only called for a device of an OpenGL type, which is always ours.
    void ReadBackBufferSize(GfxDevice& device) override { static_cast<GfxDeviceGLES&>(device).ReadBackBufferSize(); }

    void SizeHeadlessDrawable(int32_t& width, int32_t& height) override
    {
        SizeMasterGraphicsContextDrawable(width, height);
    }
};

GLWindowContext s_WindowContext;
} // namespace

// The size of the window's back buffer: the client area the screen manager
// switched to, or the one the user dragged the windowed frame to (headless:
// the pixel buffer, sized to it).
bool QueryScreenBackBufferSize(int* width, int* height)
{
    const WindowsScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return false;
    const ScreenWindowState& state = screen->screen;
    int w = state.fullscreen ? state.windowWidth : state.width;
    int h = state.fullscreen ? state.windowHeight : state.height;
    if (w <= 0 || h <= 0)
        return false;
    // A headless screen renders into the master context's pixel buffer: it
    // takes the screen's size, so that what is drawn, reported and captured agree.
    if (state.window == nullptr || state.window->GetNativeWindow() == 0)
        SizeMasterGraphicsContextDrawable(w, h);
    *width = w;
    *height = h;
    return true;
}

void InstallGLWindowContext()
{
    GfxWindowContextSeam().Install(&s_WindowContext);
}
