/*
 * Turns the X11 events of one window into platform input events and answers questions about window
 * and pointer. The constructor selects core events, sets up an input method for text and asks
 * XInput2 for raw motion and touch. Poll drains the queue through TranslateEvent, which passes
 * keys, buttons and generic events to their own translators. Held keys and the last button press
 * are remembered between events to recognise repeats and double clicks. The display is borrowed
 * and is not closed here.
 */
#include "Runtime/Devices/Linux/X11InputSource.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <cstring>

#include "Runtime/Devices/InputLayer.h"
#include "Runtime/Devices/Linux/X11KeyTable.h"
#include "Runtime/Shell/Loop/TimeSource.h"

namespace
{
constexpr long kCoreEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                                PointerMotionMask | FocusChangeMask | EnterWindowMask | LeaveWindowMask;
constexpr unsigned long kDoubleClickMilliseconds = 500;
constexpr unsigned long kFirstKeypadKeySym = 0xff80;
constexpr unsigned long kLastKeypadKeySym = 0xffbd;

// X reports the state from just before the event, so pressing Shift itself arrives without the
// Shift bit. Alt and Super are taken to be Mod1 and Mod4, the usual mapping.
uint32_t Modifiers(unsigned state)
{
    uint32_t modifiers = 0;
    modifiers |= state & ShiftMask ? uint32_t(kPlatformModShift) : 0u;
    modifiers |= state & ControlMask ? uint32_t(kPlatformModControl) : 0u;
    modifiers |= state & Mod1Mask ? uint32_t(kPlatformModAlt) : 0u;
    modifiers |= state & Mod4Mask ? uint32_t(kPlatformModSuper) : 0u;
    modifiers |= state & LockMask ? uint32_t(kPlatformModCapsLock) : 0u;
    return modifiers;
}

uint32_t HeldButtons(unsigned state)
{
    // Bits follow the platform button numbers, not those of X: left is 1, right (X button 3) is 2
    // and middle (X button 2) is 4.
    return (state & Button1Mask ? 1u : 0u) | (state & Button3Mask ? 2u : 0u) | (state & Button2Mask ? 4u : 0u);
}

// Latin-1 bytes as UTF-8.
void Latin1ToUtf8(const char* latin1, int length, char* out, size_t capacity)
{
    size_t n = 0;
    // The limit leaves room for a two-byte character and the terminator, so longer text is cut
    // between characters.
    for (int i = 0; i < length && n + 3 < capacity; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(latin1[i]);
        if (c < 0x80)
            out[n++] = char(c);
        else
        {
            // The byte 0xE9 becomes 0xC3 0xA9: its top two bits go into the first byte, its low
            // six into the second.
            out[n++] = char(0xC0 | (c >> 6));
            out[n++] = char(0x80 | (c & 0x3F));
        }
    }
    out[n] = '\0';
}

PlatformInputEvent MakeEvent(int type)
{
    PlatformInputEvent event;
    event.type = type;
    // This is the moment of translation, not the X server's timestamp, which TranslateButton uses
    // for double clicks.
    event.time = GetHighResolutionTime();
    return event;
}
} // namespace

X11InputSource::X11InputSource(_XDisplay* display, unsigned long window) : m_Display(display), m_Window(window)
{
    if (m_Display == nullptr)
        return;
    m_Root = DefaultRootWindow(m_Display);
    XWindowAttributes attributes;
    long mask = kCoreEventMask;
    // XSelectInput replaces this client's whole mask for the window. Without merging in the
    // present one, events already selected elsewhere in the program would stop arriving.
    if (XGetWindowAttributes(m_Display, m_Window, &attributes))
        mask |= attributes.your_event_mask;
    XSelectInput(m_Display, m_Window, mask);
    Bool supported = False;
    // With this on, a held key sends further presses with no releases between them. TranslateKey
    // relies on that to tell a repeat from a new press.
    XkbSetDetectableAutoRepeat(m_Display, True, &supported);
    // Without an input method or context, TranslateKey falls back to the Latin-1 text of
    // XLookupString.
    m_InputMethod = XOpenIM(m_Display, nullptr, nullptr, nullptr);
    if (m_InputMethod != nullptr)
        m_InputContext = XCreateIC(m_InputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                   m_Window, XNFocusWindow, m_Window, nullptr);
    SelectXInput2();
    XFlush(m_Display);
}

X11InputSource::~X11InputSource()
{
    ReleaseCaptureOf(this);
    // The context belongs to the input method and so is destroyed before it.
    if (m_InputContext != nullptr)
        XDestroyIC(m_InputContext);
    if (m_InputMethod != nullptr)
        XCloseIM(m_InputMethod);
}

void X11InputSource::SelectXInput2()
{
    int event = 0, error = 0;
    // The opcode stored here is what TranslateGeneric compares events with. Setting it to -1 on
    // failure matches no extension, so generic events are then ignored.
    if (!XQueryExtension(m_Display, "XInputExtension", &m_XInputOpcode, &event, &error))
    {
        m_XInputOpcode = -1;
        return;
    }
    // Passes in the version this client supports and gets back the one the server will use, which
    // the touch test below depends on.
    int major = 2, minor = 2;
    if (XIQueryVersion(m_Display, &major, &minor) != Success || major < 2)
    {
        m_XInputOpcode = -1;
        return;
    }
    unsigned char rawBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(rawBits, XI_RawMotion);
    XIEventMask raw{XIAllMasterDevices, int(sizeof(rawBits)), rawBits};
    // Raw events are delivered only to root windows, hence m_Root here, while touch is selected on
    // the window itself.
    XISelectEvents(m_Display, m_Root, &raw, 1);
    // Touch events exist only from XInput 2.2 on. On older servers m_HasTouch keeps its initial
    // value.
    if (major > 2 || minor >= 2)
    {
        unsigned char touchBits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(touchBits, XI_TouchBegin);
        XISetMask(touchBits, XI_TouchUpdate);
        XISetMask(touchBits, XI_TouchEnd);
        XIEventMask touch{XIAllMasterDevices, int(sizeof(touchBits)), touchBits};
        m_HasTouch = XISelectEvents(m_Display, m_Window, &touch, 1) == Success;
    }
}

void X11InputSource::Poll(std::vector<PlatformInputEvent>& out)
{
    if (m_Display == nullptr)
        return;
    // XNextEvent blocks on an empty queue, so it is called only when an event is known to be
    // waiting.
    while (XPending(m_Display) > 0)
    {
        XEvent event;
        XNextEvent(m_Display, &event);
        // The input method sees each event first. When it takes one, for example a dead key
        // starting an accented letter, the event must not be translated as well.
        if (XFilterEvent(&event, None))
            continue;
        TranslateEvent(event, out);
    }
}

void X11InputSource::TranslateEvent(_XEvent& event, std::vector<PlatformInputEvent>& out)
{
    switch (event.type)
    {
    case KeyPress:
    case KeyRelease:
        TranslateKey(event, out);
        break;
    case ButtonPress:
    case ButtonRelease:
        TranslateButton(event, out);
        break;
    case MotionNotify:
    {
        PlatformInputEvent e = MakeEvent(kPlatformPointerMove);
        e.x = event.xmotion.x;
        e.y = event.xmotion.y;
        e.screenX = event.xmotion.x_root;
        e.screenY = event.xmotion.y_root;
        e.modifiers = Modifiers(event.xmotion.state);
        e.heldButtons = HeldButtons(event.xmotion.state);
        out.push_back(e);
        break;
    }
    case FocusIn:
    case FocusOut:
        // Focus moving inside the window or following a grab is no change.
        if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
            event.xfocus.detail == NotifyInferior || event.xfocus.detail == NotifyPointer)
            break;
        // Releases that happen while another window has the focus don't arrive here. Without the
        // reset, the next press of such a key would be marked as a repeat.
        if (event.type == FocusOut)
            m_HeldKeys.reset();
        out.push_back(MakeEvent(event.type == FocusIn ? kPlatformFocusIn : kPlatformFocusOut));
        break;
    case EnterNotify:
    case LeaveNotify:
    {
        PlatformInputEvent e = MakeEvent(event.type == EnterNotify ? kPlatformPointerEnter : kPlatformPointerLeave);
        e.x = event.xcrossing.x;
        e.y = event.xcrossing.y;
        e.screenX = event.xcrossing.x_root;
        e.screenY = event.xcrossing.y_root;
        out.push_back(e);
        break;
    }
    case GenericEvent:
        TranslateGeneric(event, out);
        break;
    default:
        break;
    }
}

void X11InputSource::TranslateKey(_XEvent& event, std::vector<PlatformInputEvent>& out)
{
    XKeyEvent& key = event.xkey;
    const bool press = event.type == KeyPress;
    char latin1[32] = {};
    KeySym effective = NoSymbol;
    // Gives two results for later: the symbol with modifiers applied, needed for the keypad, and
    // Latin-1 text for use without an input context.
    const int latin1Length = XLookupString(&key, latin1, sizeof(latin1) - 1, &effective, nullptr);
    // Keys are named by their unshifted symbol; the keypad follows Num Lock.
    KeySym symbol = XkbKeycodeToKeysym(m_Display, KeyCode(key.keycode), 0, 0);
    // Shift+A has the unshifted symbol a and is named by it. On the keypad the unshifted symbol is
    // typically the navigation one, such as End, so the effective symbol is used to get the digit
    // when Num Lock is on.
    if (symbol >= kFirstKeypadKeySym && symbol <= kLastKeypadKeySym && effective != NoSymbol)
        symbol = effective;
    PlatformInputEvent e = MakeEvent(press ? kPlatformKeyDown : kPlatformKeyUp);
    e.keyCode = KeySymToKeyCode(symbol);
    e.altGr = IsAltGrKeySym(symbol);
    // X keycodes on Linux are the kernel's key numbers plus 8: keycode 38 is kernel key 30, the A
    // key.
    e.physicalKeyCode = key.keycode >= 8 ? LinuxKeyToKeyCode(int(key.keycode) - 8) : 0;
    e.modifiers = Modifiers(key.state);
    const size_t index = key.keycode & 0xFF;
    // Tested before the bit is set on the next line; in the other order even a first press would
    // look like a repeat.
    e.repeat = press && m_HeldKeys.test(index);
    m_HeldKeys.set(index, press);
    out.push_back(e);
    if (!press)
        return;
    // Text follows its key-down as a separate event, so a key without text, such as an arrow,
    // sends only the first. Releases carry no text.
    PlatformInputEvent text = MakeEvent(kPlatformText);
    text.modifiers = e.modifiers;
    text.repeat = e.repeat;
    if (m_InputContext != nullptr)
    {
        Status status = 0;
        const int length =
            Xutf8LookupString(m_InputContext, &key, text.text, int(sizeof(text.text)) - 1, nullptr, &status);
        // On overflow the returned length is the size needed, not the bytes written, so it must
        // not be used to index the buffer.
        if (status == XBufferOverflow || length <= 0)
            return;
        // Xutf8LookupString adds no terminator; the size passed to it was one short to leave room
        // for this one.
        text.text[length] = '\0';
    }
    else
    {
        if (latin1Length <= 0)
            return;
        Latin1ToUtf8(latin1, latin1Length, text.text, sizeof(text.text));
    }
    out.push_back(text);
}

void X11InputSource::TranslateButton(_XEvent& event, std::vector<PlatformInputEvent>& out)
{
    const XButtonEvent& b = event.xbutton;
    const bool press = event.type == ButtonPress;
    PlatformInputEvent e = MakeEvent(press ? kPlatformButtonDown : kPlatformButtonUp);
    e.x = b.x;
    e.y = b.y;
    e.screenX = b.x_root;
    e.screenY = b.y_root;
    e.modifiers = Modifiers(b.state);
    switch (b.button)
    {
    case 4:
    case 5:
    case 6:
    case 7:
        // Wheel notches come as presses (and releases, which carry nothing).
        if (!press)
            return;
        e.type = kPlatformWheel;
        // Button 4 scrolls by +1 and 5 by -1 vertically; 6 and 7 give -1 and +1 horizontally. One
        // press is one notch.
        e.dy = b.button == 4 ? 1.0f : b.button == 5 ? -1.0f : 0.0f;
        e.dx = b.button == 6 ? -1.0f : b.button == 7 ? 1.0f : 0.0f;
        out.push_back(e);
        return;
    case 1:
        e.button = 0;
        break;
    // X counts left, middle, right, while the platform events count left, right, middle, so 2 and
    // 3 change places. Buttons 8 and 9 close the gap left by the wheel and become 3 and 4.
    case 2:
        e.button = 2;
        break;
    case 3:
        e.button = 1;
        break;
    case 8:
        e.button = 3;
        break;
    case 9:
        e.button = 4;
        break;
    default:
        return;
    }
    if (press)
    {
        // Uses the server's millisecond timestamps, so a slow frame doesn't stretch the interval.
        // Presses of the same button at 1000 and 1400 are 400 apart and count as a double click;
        // exactly 500 no longer does.
        e.doubleClick = e.button == m_LastPressButton && b.time - m_LastPressTime < kDoubleClickMilliseconds;
        // A double click forgets its button, so a third quick press is a single click again and
        // can start a new pair.
        m_LastPressButton = e.doubleClick ? -1 : e.button;
        m_LastPressTime = b.time;
    }
    out.push_back(e);
}

void X11InputSource::TranslateGeneric(_XEvent& event, std::vector<PlatformInputEvent>& out)
{
    XGenericEventCookie& cookie = event.xcookie;
    // Event data is fetched only for XInput2 events, and once fetched it must be released. The
    // branches below therefore run on to XFreeEventData instead of returning early.
    if (cookie.extension != m_XInputOpcode || !XGetEventData(m_Display, &cookie))
        return;
    if (cookie.evtype == XI_RawMotion)
    {
        const XIRawEvent* raw = static_cast<const XIRawEvent*>(cookie.data);
        PlatformInputEvent e = MakeEvent(kPlatformRawMotion);
        // The values are packed: there is one for each bit set in the mask, not one per axis. The
        // pointer moves on only for set bits, so with only axis 1 present the first value goes to
        // dy.
        const double* value = raw->raw_values;
        for (int axis = 0; axis < raw->valuators.mask_len * 8 && axis < 2; ++axis)
        {
            if (!XIMaskIsSet(raw->valuators.mask, axis))
                continue;
            (axis == 0 ? e.dx : e.dy) = float(*value++);
        }
        out.push_back(e);
    }
    else if (cookie.evtype == XI_TouchBegin || cookie.evtype == XI_TouchUpdate || cookie.evtype == XI_TouchEnd)
    {
        const XIDeviceEvent* touch = static_cast<const XIDeviceEvent*>(cookie.data);
        PlatformInputEvent e = MakeEvent(kPlatformTouch);
        // The detail field holds the touch's id, which stays the same from begin to end and ties
        // its events together.
        e.touchId = touch->detail;
        e.touchPhase = cookie.evtype == XI_TouchBegin ? kPlatformTouchBegin
                       : cookie.evtype == XI_TouchEnd ? kPlatformTouchEnd
                                                      : kPlatformTouchUpdate;
        e.primary = (touch->flags & XITouchEmulatingPointer) != 0;
        // XInput2 gives fractional positions; the cast drops the fraction.
        e.x = int32_t(touch->event_x);
        e.y = int32_t(touch->event_y);
        e.screenX = int32_t(touch->root_x);
        e.screenY = int32_t(touch->root_y);
        out.push_back(e);
    }
    XFreeEventData(m_Display, &cookie);
}

bool X11InputSource::IsWindowVisible()
{
    XWindowAttributes attributes;
    // IsViewable means the window and all its ancestors are mapped. A window covered by others
    // still counts as visible.
    return m_Display != nullptr && XGetWindowAttributes(m_Display, m_Window, &attributes) &&
           attributes.map_state == IsViewable;
}

bool X11InputSource::ScreenToClient(int32_t screenX, int32_t screenY, int32_t& clientX, int32_t& clientY,
                                    std::string& error)
{
    Window child = 0;
    int x = 0, y = 0;
    // Fails when the two windows are on different screens. The caller's coordinates are then left
    // untouched and only the error is set.
    if (m_Display == nullptr || !XTranslateCoordinates(m_Display, m_Root, m_Window, screenX, screenY, &x, &y, &child))
    {
        error = "The point is not on the window's screen.";
        return false;
    }
    clientX = x;
    clientY = y;
    return true;
}

bool X11InputSource::GetCursorScreenPosition(int32_t& x, int32_t& y, std::string& error)
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    // XQueryPointer returns False when the pointer is on another screen than the window, even
    // though the call itself worked.
    if (m_Display == nullptr ||
        !XQueryPointer(m_Display, m_Window, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask))
    {
        error = "The pointer is not on the window's screen.";
        return false;
    }
    x = rootX;
    y = rootY;
    return true;
}

void X11InputSource::GetClientSize(int32_t& width, int32_t& height)
{
    XWindowAttributes attributes;
    // Without a display or attributes the caller's width and height are left as they were, so they
    // should be initialised before the call.
    if (m_Display != nullptr && XGetWindowAttributes(m_Display, m_Window, &attributes))
    {
        width = attributes.width;
        height = attributes.height;
    }
}

void X11InputSource::GrabPointer()
{
    // Owner events are off, so while the grab lasts pointer events are reported relative to this
    // window even when the pointer is outside it. Asynchronous mode keeps events flowing during
    // the grab.
    if (m_Display != nullptr)
        XGrabPointer(m_Display, m_Window, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime);
}

void X11InputSource::UngrabPointer()
{
    if (m_Display != nullptr)
        XUngrabPointer(m_Display, CurrentTime);
}

bool X11InputSource::RegisterTouch(std::string& error)
{
    // Touch was already selected in the constructor, so this only reports whether that worked; the
    // error is written only on failure.
    if (!m_HasTouch)
        error = "the X server offers no XInput 2.2 touch events";
    return m_HasTouch;
}
