/*
 * Implements the player's window and its monitor queries on Xlib and XRandR. Create opens a
 * connection of the window's own, sets the properties a window manager reads and then maps the
 * window if asked. From then on Poll drains the connection and Translate turns each event into
 * platform messages, while the other methods send requests over the same connection. The stored
 * size, style and mapped state link the two sides: requests update them and Translate compares
 * incoming events with them. Native events handed out in messages belong to the window and last
 * until the next Poll or Destroy. The display backend has a separate connection and only reads the
 * monitor setup.
 */
#include "Runtime/Shell/Window/X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <poll.h>
#include <unistd.h>

namespace
{
// A connection to the display the environment names. A server that is busy
// accepting and closing other clients can reset or refuse a new connection
// that a moment later it takes: a refused open is tried again a few times
// before the window or monitor list goes without one. Without a display
// name there is nothing to wait for.
Display* OpenDisplay()
{
    // Five attempts have four pauses between them, 10 + 20 + 30 + 40 ms, so a display that keeps
    // refusing costs about 100 ms of sleep.
    constexpr int kAttempts = 5;
    for (int attempt = 0;; ++attempt)
    {
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        const char* name = getenv("DISPLAY");
        if (name == nullptr || name[0] == '\0' || attempt + 1 == kAttempts)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(10 * (attempt + 1)));
    }
}

// The smallest client area the frame may be dragged to.
constexpr int kMinimumTrackingSize = 128;

// Xlib takes property data of format 32 as an array of C longs, even where a long has 64 bits.
// Fixed 32-bit fields would be read wrongly there.
struct MotifHints
{
    unsigned long flags, functions, decorations;
    long inputMode;
    unsigned long status;
};

// These are the events Translate passes on whole as input messages. GenericEvent is among them
// because extension events arrive under that type.
bool IsInputEvent(int type)
{
    switch (type)
    {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
    case EnterNotify:
    case LeaveNotify:
    case FocusIn:
    case FocusOut:
    case GenericEvent:
        return true;
    default:
        return false;
    }
}
} // namespace

X11Window::~X11Window()
{
    Destroy();
}

// Each failure after the connection is open goes through Destroy, so a false result leaves no
// connection behind and error says why.
bool X11Window::Create(const PlatformWindowDesc& desc, std::string& error)
{
    m_Display = OpenDisplay();
    if (m_Display == nullptr)
    {
        error = "cannot open the X display";
        return false;
    }
    const Window root = DefaultRootWindow(m_Display);
    m_Parent = desc.parent;
    if ((desc.style & kWindowStyleChild) != 0 && m_Parent == 0)
    {
        error = "a child window needs a parent";
        Destroy();
        return false;
    }
    m_Width = desc.width;
    m_Height = desc.height;
    m_Style = desc.style;
    XSetWindowAttributes attributes{};
    // The server sends only what is selected here: StructureNotifyMask brings the size, map and
    // unmap events that Translate handles, and the other masks bring exposure, focus, key and
    // pointer events.
    attributes.event_mask = StructureNotifyMask | ExposureMask | FocusChangeMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
    attributes.background_pixel = BlackPixel(m_Display, DefaultScreen(m_Display));
    m_Window = XCreateWindow(m_Display, m_Parent != 0 ? Window(m_Parent) : root, 0, 0, unsigned(desc.width),
                             unsigned(desc.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                             CWEventMask | CWBackPixel, &attributes);
    if (m_Window == 0)
    {
        error = "XCreateWindow failed";
        Destroy();
        return false;
    }
    // Taking part in this protocol makes the window manager send a client message when the user
    // closes the window, instead of cutting the connection. Translate recognises it by
    // m_DeleteAtom.
    Atom deleteAtom = XInternAtom(m_Display, "WM_DELETE_WINDOW", False);
    m_DeleteAtom = deleteAtom;
    XSetWMProtocols(m_Display, m_Window, &deleteAtom, 1);
    // Title, class, size hints and decorations are all set before the window is mapped, because
    // window managers read them when it first appears.
    SetTitle(desc.title);
    SetIdentity(desc.title);
    ApplySizeHints();
    ApplyDecorations();
    if (ShowsOnCreation(desc))
    {
        XMapWindow(m_Display, m_Window);
        m_Mapped = true;
    }
    // Waits until the server has handled the requests above, so that callers start with an
    // existing window.
    XSync(m_Display, False);
    return true;
}

// Can be called again or after a failed Create: each resource is tested and its handle reset. The
// cursor and window are released before the connection they depend on is closed. Any nativeEvent
// pointer from an earlier Poll is invalid afterwards.
void X11Window::Destroy()
{
    for (_XEvent* event : m_Events)
        delete event;
    m_Events.clear();
    if (m_Display == nullptr)
        return;
    if (m_Grabbed)
        XUngrabPointer(m_Display, CurrentTime);
    if (m_BlankCursor != 0)
        XFreeCursor(m_Display, m_BlankCursor);
    if (m_Window != 0)
        XDestroyWindow(m_Display, m_Window);
    XCloseDisplay(m_Display);
    m_Display = nullptr;
    m_Window = 0;
    m_BlankCursor = 0;
    m_Grabbed = false;
    m_ClassSet = false;
}

void X11Window::SetTitle(const std::string& utf8)
{
    if (m_Window == 0)
        return;
    // The name is set twice: XStoreName writes the older WM_NAME, and _NET_WM_NAME carries the
    // same bytes marked as UTF-8 for window managers that read it.
    XStoreName(m_Display, m_Window, utf8.c_str());
    SetClass(utf8);
    XChangeProperty(m_Display, m_Window, XInternAtom(m_Display, "_NET_WM_NAME", False),
                    XInternAtom(m_Display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
}

void X11Window::SetIdentity(const std::string& product)
{
    // Window tools find a window by its process (with the machine it runs
    // on), its class (the executable's name and the product's) and its name.
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(m_Display, m_Window, XInternAtom(m_Display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // One byte less than the buffer is offered, so the last byte stays zero and strlen finds an
    // end even if the host name was cut short.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        XChangeProperty(m_Display, m_Window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(host), int(strlen(host)));
    SetClass(product);
}

void X11Window::SetClass(const std::string& product)
{
    // The class is the product's name: set with the first title that names it.
    if (m_ClassSet || product.empty())
        return;
    // A modifiable copy, because XClassHint takes plain char pointers. Both strings only have to
    // live until XSetClassHint returns.
    std::string instance = program_invocation_short_name != nullptr ? program_invocation_short_name : "";
    if (instance.empty())
        instance = product;
    XClassHint hint;
    hint.res_name = instance.data();
    hint.res_class = const_cast<char*>(product.c_str());
    XSetClassHint(m_Display, m_Window, &hint);
    m_ClassSet = true;
}

// Works from m_Style, m_Width and m_Height, so these have to be updated before the call, as
// SetStyle and SetPlacement do.
void X11Window::ApplySizeHints()
{
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize;
    hints->min_width = hints->min_height = kMinimumTrackingSize;
    // Equal minimum and maximum sizes stop the user from resizing. A window with a sizing frame
    // and no popup style has only the 128 pixel minimum.
    if ((m_Style & kWindowStyleThickFrame) == 0 || (m_Style & kWindowStylePopup) != 0)
    {
        // No sizing frame: the window manager keeps the size.
        hints->flags |= PMaxSize;
        hints->min_width = hints->max_width = m_Width;
        hints->min_height = hints->max_height = m_Height;
    }
    XSetWMNormalHints(m_Display, m_Window, hints);
    XFree(hints);
}

void X11Window::ApplyDecorations()
{
    // The third value is decorations: 0 for a popup, which asks for no frame, and 1 otherwise.
    const MotifHints hints{2, 0, (m_Style & kWindowStylePopup) != 0 ? 0ul : 1ul, 0, 0};
    const Atom atom = XInternAtom(m_Display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(m_Display, m_Window, atom, atom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&hints), 5);
}

void X11Window::SetStyle(uint32_t style)
{
    // Stored before anything else because both Apply calls below read it.
    m_Style = style;
    if (m_Window == 0)
        return;
    ApplyDecorations();
    ApplySizeHints();
    XFlush(m_Display);
}

bool X11Window::GetParentSize(int32_t& width, int32_t& height)
{
    if (m_Parent == 0 && m_Display == nullptr)
    {
        // Asked before creation: a connection of its own for the question.
        return false;
    }
    XWindowAttributes attributes;
    // On failure width and height are left as the caller set them.
    if (m_Parent == 0 || !XGetWindowAttributes(m_Display, m_Parent, &attributes))
        return false;
    width = attributes.width;
    height = attributes.height;
    return true;
}

void X11Window::GetClientSize(int32_t& width, int32_t& height)
{
    XWindowAttributes attributes;
    // The server's answer is preferred; without a window or an answer, the last size stored by
    // Create, SetPlacement or Translate is returned.
    if (m_Window != 0 && XGetWindowAttributes(m_Display, m_Window, &attributes))
    {
        width = attributes.width;
        height = attributes.height;
        return;
    }
    width = m_Width;
    height = m_Height;
}

PlatformWindowRect X11Window::GetWindowRect()
{
    PlatformWindowRect rect;
    if (m_Window == 0)
        return rect;
    XWindowAttributes attributes;
    XGetWindowAttributes(m_Display, m_Window, &attributes);
    Window child;
    int x = 0, y = 0;
    // A window manager usually puts the window inside a frame, which makes its own x and y
    // relative to that frame. Translating the point 0,0 to the root gives the desktop position.
    // The size is the client area without the frame.
    XTranslateCoordinates(m_Display, m_Window, DefaultRootWindow(m_Display), 0, 0, &x, &y, &child);
    return PlatformWindowRect{x, y, attributes.width, attributes.height};
}

bool X11Window::SetPlacement(const PlatformWindowRect& rect, int32_t zOrder, bool show)
{
    if (m_Window == 0)
        return false;
    // Storing the size now means that the ConfigureNotify for this very size is dropped by
    // Translate. A window manager that grants another size still produces a size message.
    m_Width = rect.width;
    m_Height = rect.height;
    // The hints have to carry the new size before the resize is requested, or a window of fixed
    // size would still be pinned to its old one.
    ApplySizeHints();
    // X rejects a width or height of 0, hence the minimum of 1.
    XMoveResizeWindow(m_Display, m_Window, rect.x, rect.y, unsigned(std::max(rect.width, 1)),
                      unsigned(std::max(rect.height, 1)));
    const Atom state = XInternAtom(m_Display, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(m_Display, "_NET_WM_STATE_ABOVE", False);
    if (zOrder == kWindowZOrderTopmost)
        XChangeProperty(m_Display, m_Window, state, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&above), 1);
    else
        XDeleteProperty(m_Display, m_Window, state);
    if (show && !m_Mapped)
        XMapWindow(m_Display, m_Window);
    else if (!show && m_Mapped)
        XUnmapWindow(m_Display, m_Window);
    m_Mapped = show;
    // Both top orders raise the window; the not-topmost order leaves the stacking as it is.
    if (zOrder != kWindowZOrderNotTopmost)
        XRaiseWindow(m_Display, m_Window);
    XSync(m_Display, False);
    return true;
}

bool X11Window::MoveAndShow(int32_t x, int32_t y)
{
    if (m_Window == 0)
        return false;
    XMoveWindow(m_Display, m_Window, x, y);
    XMapWindow(m_Display, m_Window);
    m_Mapped = true;
    XFlush(m_Display);
    return true;
}

void X11Window::Minimise()
{
    if (m_Window == 0)
        return;
    // This only asks the window manager. The minimised message follows when the UnmapNotify
    // reaches Translate.
    XIconifyWindow(m_Display, m_Window, DefaultScreen(m_Display));
    XFlush(m_Display);
}

void X11Window::BringToForeground()
{
    if (m_Window == 0)
        return;
    XRaiseWindow(m_Display, m_Window);
    XFlush(m_Display);
}

bool X11Window::HasFocus()
{
    if (m_Window == 0)
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_Display, &focus, &revert);
    return focus == m_Window;
}

void X11Window::TakeFocus()
{
    // X answers a focus request for a window that can't be seen with an error, so one that hasn't
    // been mapped is left out.
    if (m_Window == 0 || !m_Mapped)
        return;
    XSetInputFocus(m_Display, m_Window, RevertToParent, CurrentTime);
    XFlush(m_Display);
}

void X11Window::ShowSystemCursor(bool show)
{
    if (m_Window == 0)
        return;
    if (show)
        XUndefineCursor(m_Display, m_Window);
    else
    {
        // The blank cursor is made on the first hide, reused after that and freed in Destroy.
        if (m_BlankCursor == 0)
        {
            static const char bits[1] = {0};
            // The single zero bit serves as shape and as mask; a zero mask bit draws nothing, so
            // the cursor is invisible and its colour doesn't matter. The pixmap can be freed as
            // soon as the cursor exists.
            const Pixmap blank = XCreateBitmapFromData(m_Display, m_Window, bits, 1, 1);
            XColor black{};
            m_BlankCursor = XCreatePixmapCursor(m_Display, blank, blank, &black, &black, 0, 0);
            XFreePixmap(m_Display, blank);
        }
        XDefineCursor(m_Display, m_Window, m_BlankCursor);
    }
    XFlush(m_Display);
}

void X11Window::SetCursorPosition(int32_t screenX, int32_t screenY)
{
    if (m_Window == 0)
        return;
    XWarpPointer(m_Display, None, DefaultRootWindow(m_Display), 0, 0, 0, 0, screenX, screenY);
    XFlush(m_Display);
}

bool X11Window::GetPointerInClient(int32_t& x, int32_t& y)
{
    if (m_Window == 0)
        return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    // The call fails when the pointer is on another screen, and a child of 0 means it is over the
    // bare root window.
    if (!XQueryPointer(m_Display, DefaultRootWindow(m_Display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                       &mask) ||
        child == 0)
        return false;
    // The top-level window under the pointer is ours or the frame around it.
    bool ours = false;
    // Climbs from our window towards the root, comparing each step with the root's child under the
    // pointer. With root, frame and window nested, the first step compares the window and the
    // second finds the frame. A window manager that adds no frame matches at the first step.
    for (Window w = m_Window; w != 0 && w != root && !ours;)
    {
        ours = w == child;
        Window parent = 0, treeRoot = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_Display, w, &treeRoot, &parent, &children, &count))
            break;
        // Only the parent is wanted, but XQueryTree also allocates the list of children, which the
        // caller has to free.
        if (children != nullptr)
            XFree(children);
        w = parent;
    }
    if (!ours)
        return false;
    Window ignored = 0;
    int clientX = 0, clientY = 0;
    // True can come with a point outside the client area, since the frame counts as ours: with the
    // client origin at 100,130 a pointer at 150,120 on the title bar gives 50,-10.
    XTranslateCoordinates(m_Display, root, m_Window, rootX, rootY, &clientX, &clientY, &ignored);
    x = clientX;
    y = clientY;
    return true;
}

void X11Window::ClipCursor(const PlatformWindowRect* rect)
{
    if (m_Window == 0)
        return;
    // An earlier grab is always released first, so a null rect simply ends the confinement. If a
    // new grab is refused, m_Grabbed stays false and nothing is released later.
    if (m_Grabbed)
    {
        XUngrabPointer(m_Display, CurrentTime);
        m_Grabbed = false;
    }
    // X confines the pointer to a window: the game window holds every clip
    // rectangle asked for (the window itself, its image or its centre).
    if (rect != nullptr && m_Mapped)
        m_Grabbed = XGrabPointer(m_Display, m_Window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                 GrabModeAsync, GrabModeAsync, m_Window, None, CurrentTime) == GrabSuccess;
    XFlush(m_Display);
}

// Appends zero or more messages for one event. Window events return early from the switch; input
// events go on below it and can yield both a specific message and the raw input message.
void X11Window::Translate(XEvent& event, std::vector<PlatformWindowMessage>& out)
{
    PlatformWindowMessage message;
    switch (event.type)
    {
    case ClientMessage:
        if (Atom(event.xclient.data.l[0]) == m_DeleteAtom)
        {
            message.kind = kWindowMessageClose;
            out.push_back(message);
        }
        return;
    case ConfigureNotify:
        // An unchanged size means that the window was only moved, or that the event echoes a size
        // already stored, so no message is sent.
        if (event.xconfigure.window != m_Window ||
            (event.xconfigure.width == m_Width && event.xconfigure.height == m_Height))
            return;
        m_Width = event.xconfigure.width;
        m_Height = event.xconfigure.height;
        message.kind = kWindowMessageSize;
        message.width = m_Width;
        message.height = m_Height;
        out.push_back(message);
        return;
    case UnmapNotify:
        m_Iconified = true;
        message.kind = kWindowMessageSize;
        message.minimised = true;
        out.push_back(message);
        return;
    case MapNotify:
        // The first map has no unmap before it and isn't reported. After an unmap, the stored size
        // is sent again to end the minimised state.
        if (!m_Iconified)
            return;
        m_Iconified = false;
        message.kind = kWindowMessageSize;
        message.width = m_Width;
        message.height = m_Height;
        out.push_back(message);
        return;
    case Expose:
        // The server splits an exposure into several rectangles and counts down those still to
        // come; waiting for 0 gives one paint message for the group.
        if (event.xexpose.count == 0)
        {
            message.kind = kWindowMessagePaint;
            out.push_back(message);
        }
        return;
    default:
        break;
    }
    if (!IsInputEvent(event.type))
        return;
    // Focus changes are reported as activation and then also copied as raw input below.
    if (event.type == FocusIn || event.type == FocusOut)
    {
        message.kind = kWindowMessageActivate;
        message.active = event.type == FocusIn;
        message.minimised = m_Iconified;
        out.push_back(message);
    }
    // Index 0 looks up the key without its modifiers, so Shift doesn't hide the Return key.
    if ((event.type == KeyPress || event.type == KeyRelease) && XLookupKeysym(&event.xkey, 0) == XK_Return)
    {
        // With detectable auto-repeat a held key sends presses only.
        const bool repeat = event.type == KeyPress && m_ReturnHeld;
        // Updated after repeat has been worked out: the first press finds false and a second press
        // without a release finds true. Releases clear it whether or not Alt is down.
        m_ReturnHeld = event.type == KeyPress;
        if (event.type == KeyPress && (event.xkey.state & Mod1Mask) != 0)
        {
            message.kind = kWindowMessageSysKeyDown;
            message.keyCode = 13;
            message.alt = true;
            message.repeat = repeat;
            out.push_back(message);
        }
    }
    // The event passed in is a local of Poll, so the message needs a copy that outlives it.
    // m_Events owns the copy, and receivers must not delete it or keep it past the next Poll.
    XEvent* copy = new XEvent(event);
    m_Events.push_back(copy);
    PlatformWindowMessage input;
    input.kind = kWindowMessageInput;
    input.nativeEvent = copy;
    out.push_back(input);
}

void X11Window::SuppressScreenSaver()
{
    // This restarts the server's idle timer once and doesn't turn the screen saver off, so it has
    // to be repeated to keep the screen on.
    if (m_Display != nullptr)
        XResetScreenSaver(m_Display);
}

void X11Window::Poll(std::vector<PlatformWindowMessage>& out)
{
    // Frees the copies handed out by the previous Poll, so the messages of that batch must have
    // been dealt with by now.
    for (_XEvent* event : m_Events)
        delete event;
    m_Events.clear();
    if (m_Display == nullptr)
        return;
    // The desktop's screen saver is asked about every half minute.
    const auto now = std::chrono::steady_clock::now();
    if (now - m_LastScreenSaverQuestion >= std::chrono::seconds(30))
    {
        m_LastScreenSaverQuestion = now;
        PlatformWindowMessage question;
        question.kind = kWindowMessageScreenSave;
        out.push_back(question);
    }
    // Reads until the queue is empty or an extension event has been translated. In the second case
    // the remaining events stay queued for the next Poll.
    while (XPending(m_Display) > 0)
    {
        XEvent event;
        XNextEvent(m_Display, &event);
        if (XFilterEvent(&event, None))
            continue; // taken by the input method
        Translate(event, out);
        // An extension event's data is only readable until the next event is
        // read: it is handed on before the rest.
        if (event.type == GenericEvent)
            break;
    }
}

void X11Window::WaitForMessages(double seconds)
{
    // Events that Xlib has already read into its queue no longer make the socket readable, so they
    // are checked first; otherwise the wait could sleep with messages pending. XPending also sends
    // buffered requests.
    if (m_Display == nullptr || XPending(m_Display) > 0)
        return;
    // The wait is cut to whole milliseconds: 0.25 seconds gives 250, and anything under a
    // millisecond gives 0 and returns at once.
    pollfd connection{ConnectionNumber(m_Display), POLLIN, 0};
    // A signal ends the wait early (EINTR), which is what its close wants.
    poll(&connection, 1, static_cast<int>(seconds * 1000.0));
}

// The XRandR monitors.

X11DisplayBackend::X11DisplayBackend() : m_Display(OpenDisplay()) {}

X11DisplayBackend::~X11DisplayBackend()
{
    if (m_Display != nullptr)
        XCloseDisplay(m_Display);
}

void X11DisplayBackend::ListMonitors(std::vector<MonitorDescription>& out)
{
    out.clear();
    if (m_Display == nullptr)
        return;
    int count = 0;
    // True asks for active monitors only. The count starts at 0, so the loop is skipped if no list
    // comes back.
    XRRMonitorInfo* monitors = XRRGetMonitors(m_Display, DefaultRootWindow(m_Display), True, &count);
    for (int i = 0; i < count; ++i)
    {
        char* name = XGetAtomName(m_Display, monitors[i].name);
        out.push_back(MonitorDescription{name != nullptr ? name : "", monitors[i].x, monitors[i].y, monitors[i].width,
                                         monitors[i].height, true});
        if (name != nullptr)
            XFree(name);
    }
    if (monitors != nullptr)
        XRRFreeMonitors(monitors);
    // Without any monitor from XRandR, the whole X screen is offered as a single one.
    if (out.empty())
    {
        const int screen = DefaultScreen(m_Display);
        out.push_back(MonitorDescription{"default", 0, 0, DisplayWidth(m_Display, screen),
                                         DisplayHeight(m_Display, screen), true});
    }
}

// Does the work for both ListModes and GetCurrentMode. The list is filled in either case, while
// current may be null when only the list is wanted.
void X11DisplayBackend::Modes(const std::string& deviceName, std::vector<DisplayModeDescription>& out,
                              DisplayModeDescription* current)
{
    out.clear();
    if (m_Display == nullptr)
        return;
    const Window root = DefaultRootWindow(m_Display);
    // Depths of 24 and above, such as 24 or 30, are reported as 32 bits per pixel, and lower ones
    // as 16.
    const int32_t bits = DefaultDepth(m_Display, DefaultScreen(m_Display)) >= 24 ? 32 : 16;
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(m_Display, root, True, &count);
    XRRMonitorInfo* chosen = nullptr;
    for (int i = 0; i < count && chosen == nullptr; ++i)
    {
        char* name = XGetAtomName(m_Display, monitors[i].name);
        // An empty name means the primary monitor, or the first one if none is primary. A name
        // that matches nothing leaves chosen null and the list empty.
        if ((deviceName.empty() && monitors[i].primary) || (name != nullptr && deviceName == name))
            chosen = &monitors[i];
        if (name != nullptr)
            XFree(name);
    }
    if (chosen == nullptr && count > 0 && deviceName.empty())
        chosen = &monitors[0];
    // This variant returns the configuration the server already knows and doesn't probe the
    // outputs again, which can be slow.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(m_Display, root);
    for (int o = 0; chosen != nullptr && resources != nullptr && o < chosen->noutput; ++o)
    {
        XRROutputInfo* output = XRRGetOutputInfo(m_Display, resources, chosen->outputs[o]);
        if (output == nullptr)
            continue;
        // Stays 0, which matches no mode, when the output isn't driven by a CRTC.
        RRMode currentMode = 0;
        if (output->crtc != 0)
            if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(m_Display, resources, output->crtc))
            {
                currentMode = crtc->mode;
                XRRFreeCrtcInfo(crtc);
            }
        // An output lists only mode ids, and their sizes and timings are in the shared table, so
        // the two are joined by id. Modes with equal size and rate but different ids each get an
        // entry.
        for (int m = 0; m < output->nmode; ++m)
            for (int r = 0; r < resources->nmode; ++r)
            {
                const XRRModeInfo& info = resources->modes[r];
                if (info.id != output->modes[m])
                    continue;
                const double total = double(info.hTotal) * double(info.vTotal);
                // The refresh rate is the pixel clock over the pixels of a full frame, blanking
                // included: 148500000 / (2200 x 1125) = 60. Rounding makes 59.94 into 60, and
                // missing timings give 0.
                const int32_t rate = total > 0 ? int32_t(std::lround(double(info.dotClock) / total)) : 0;
                const DisplayModeDescription mode{int32_t(info.width), int32_t(info.height), rate, bits};
                out.push_back(mode);
                if (current != nullptr && info.id == currentMode)
                    *current = mode;
            }
        XRRFreeOutputInfo(output);
    }
    if (resources != nullptr)
        XRRFreeScreenResources(resources);
    // A monitor without outputs of its own (a split or virtual monitor)
    // offers its own size.
    if (out.empty() && chosen != nullptr)
        out.push_back(DisplayModeDescription{chosen->width, chosen->height, 0, bits});
    // A width of 0 means that no current mode was found above, so the caller has to pass in a
    // description whose width is still 0.
    if (current != nullptr && current->width == 0 && chosen != nullptr)
        *current = DisplayModeDescription{chosen->width, chosen->height, 0, bits};
    // Freed last because chosen points into this array.
    if (monitors != nullptr)
        XRRFreeMonitors(monitors);
}

void X11DisplayBackend::ListModes(const std::string& deviceName, std::vector<DisplayModeDescription>& out)
{
    Modes(deviceName, out, nullptr);
}

bool X11DisplayBackend::GetCurrentMode(const std::string& deviceName, DisplayModeDescription& out)
{
    std::vector<DisplayModeDescription> modes;
    DisplayModeDescription current;
    Modes(deviceName, modes, &current);
    // Width is still 0 when there is no connection or no matching monitor; out is then left
    // untouched.
    if (current.width == 0)
        return false;
    out = current;
    return true;
}

void X11DisplayBackend::GetVirtualDesktop(int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    // The X screen starts at 0,0 and spans all monitors, so only its size has to be asked for.
    x = y = width = height = 0;
    if (m_Display == nullptr)
        return;
    const int screen = DefaultScreen(m_Display);
    width = DisplayWidth(m_Display, screen);
    height = DisplayHeight(m_Display, screen);
}

bool X11DisplayBackend::TestMode(const std::string& deviceName, const DisplayModeDescription& mode)
{
    // The desktop's mode is never changed: a mode the monitor offers could be.
    std::vector<DisplayModeDescription> modes;
    ListModes(deviceName, modes);
    for (const DisplayModeDescription& offered : modes)
        if (offered.width == mode.width && offered.height == mode.height &&
            (mode.refreshRate == 0 || offered.refreshRate == mode.refreshRate))
            return true;
    return false;
}

// Works from the physical width the server reports: 1920 pixels over 508 mm give 1920 x 25.4 / 508
// = 96. The result is 0 when there is no connection or the width in millimetres is unknown.
float X11DisplayBackend::GetDPI()
{
    if (m_Display == nullptr)
        return 0.0f;
    const int screen = DefaultScreen(m_Display);
    const int millimetres = DisplayWidthMM(m_Display, screen);
    return millimetres > 0 ? float(DisplayWidth(m_Display, screen)) * 25.4f / float(millimetres) : 0.0f;
}
