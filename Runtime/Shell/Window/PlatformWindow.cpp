/*
 * Forwards focus and full-screen changes to the input layer, chooses which kind of window the
 * player gets, and implements the window that exists only in memory. That headless window keeps a
 * frame rectangle, a style and the pointer state in plain fields, so its geometry calls answer
 * from what earlier calls stored. Messages placed in its pending list come out at the next Poll.
 * The factory is reached through a seam whose default picks X11 or headless from the environment.
 */
#include "Runtime/Shell/Window/PlatformWindow.h"

#include <cstdlib>

#include "Runtime/Shell/Window/X11Window.h"

SORVI_DEFINE_SEAM(WindowInputSeam, WindowInputInterface, NullWindowInputInterface, Shell, kRequired)

void AcquireInputDevices(bool acquire)
{
    WindowInputSeam()->AcquireDevices(acquire);
}

void NotifyInputFullscreenChanged(PlatformWindow& window, bool fullscreen)
{
    WindowInputSeam()->FullscreenChanged(window, fullscreen);
}

bool ShowsOnCreation(const PlatformWindowDesc& desc)
{
    // The caption style is two bits, so the whole mask is compared; a single one of them is not a
    // caption. A captioned window with an extended style such as no-activate stays hidden unless
    // the visible bit is set.
    return (desc.style & kWindowStyleVisible) != 0 ||
           ((desc.style & kWindowStyleCaption) == kWindowStyleCaption && desc.exStyle == 0);
}

bool HeadlessPlatformWindow::Create(const PlatformWindowDesc& desc, std::string& error)
{
    // A child style needs a parent handle; failCreate forces the same failure on request.
    if (failCreate || ((desc.style & kWindowStyleChild) != 0 && desc.parent == 0))
    {
        error = "the window cannot be created";
        return false;
    }
    created = desc;
    title = desc.title;
    m_Style = desc.style;
    m_Exists = true;
    visible = ShowsOnCreation(desc);
    int32_t width = desc.width, height = desc.height;
    // The description gives the client size while m_Rect holds the frame. With a border of 4,
    // 320x240 is stored as 328x248, and GetClientSize takes the 8 off again.
    AdjustWindowSize(desc.style, width, height);
    m_Rect = PlatformWindowRect{0, 0, width, height};
    return true;
}

bool HeadlessPlatformWindow::GetParentSize(int32_t& width, int32_t& height)
{
    if (created.parent == 0 && parentWidth == 0)
        return false;
    width = parentWidth;
    height = parentHeight;
    return true;
}

void HeadlessPlatformWindow::GetClientSize(int32_t& width, int32_t& height)
{
    // The border follows the current style, so SetStyle to or from a popup changes the client size
    // while the frame rectangle stays the same.
    const int32_t border = (m_Style & kWindowStylePopup) != 0 ? 0 : frameBorder;
    width = m_Rect.width - 2 * border;
    height = m_Rect.height - 2 * border;
}

void HeadlessPlatformWindow::AdjustWindowSize(uint32_t style, int32_t& width, int32_t& height)
{
    if ((style & kWindowStylePopup) != 0)
        return;
    width += 2 * frameBorder;
    height += 2 * frameBorder;
}

bool HeadlessPlatformWindow::SetPlacement(const PlatformWindowRect& rect, int32_t order, bool show)
{
    // The values are recorded even when the window does not exist; the result alone tells the
    // caller so.
    m_Rect = rect;
    zOrder = order;
    visible = show;
    ++placementCount;
    return m_Exists;
}

bool HeadlessPlatformWindow::MoveAndShow(int32_t x, int32_t y)
{
    m_Rect.x = x;
    m_Rect.y = y;
    visible = true;
    return m_Exists;
}

void HeadlessPlatformWindow::SetCursorPosition(int32_t x, int32_t y)
{
    cursorX = x;
    cursorY = y;
}

bool HeadlessPlatformWindow::GetPointerInClient(int32_t& x, int32_t& y)
{
    if (!pointerOverWindow)
        return false;
    x = cursorX - m_Rect.x;
    y = cursorY - m_Rect.y;
    return true;
}

void HeadlessPlatformWindow::ClipCursor(const PlatformWindowRect* rect)
{
    clipped = rect != nullptr;
    // Releasing the clip keeps the last rectangle, so clipped has to be checked before clip is
    // read.
    if (rect != nullptr)
        clip = *rect;
}

void HeadlessPlatformWindow::Poll(std::vector<PlatformWindowMessage>& out)
{
    // Messages are appended after whatever the caller's list already holds, and clearing the queue
    // keeps them from being delivered twice.
    out.insert(out.end(), pending.begin(), pending.end());
    pending.clear();
}

namespace
{
// Both objects are constant-initialised, so the seam can be used from other static constructors
// whatever order those run in.
constinit SystemPlatformWindowFactory s_SystemWindowFactory;
constinit Seam<PlatformWindowFactoryInterface> s_WindowFactorySeam("Shell", "PlatformWindowFactoryInterface",
                                                                   SeamNeed::kOptional, s_SystemWindowFactory);
} // namespace

bool HasXDisplay()
{
    const char* display = std::getenv("DISPLAY");
    // A DISPLAY variable that is set but empty counts as no display.
    return display != nullptr && display[0] != 0;
}

// The caller owns the new window; it has not been created yet and needs a call to Create.
PlatformWindow* SystemPlatformWindowFactory::MakeWindow()
{
    if (HasXDisplay())
        return new X11Window();
    return new HeadlessPlatformWindow();
}

Seam<PlatformWindowFactoryInterface>& PlatformWindowFactorySeam()
{
    return s_WindowFactorySeam;
}
