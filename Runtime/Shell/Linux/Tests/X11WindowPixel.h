#pragma once

#include <chrono>
#include <string>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The centre pixel (RGB) of the first top-level window titled `title` on the
// display; -1 when there is none.
inline long long WindowCentrePixel(const std::string& display, const std::string& title)
{
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr)
        return -1;
    long long pixel = -1;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count && pixel < 0; ++i)
        {
            char* name = nullptr;
            if (XFetchName(x, children[i], &name) == 0 || name == nullptr)
                continue;
            const bool match = title == name;
            XFree(name);
            XWindowAttributes attributes;
            if (!match || XGetWindowAttributes(x, children[i], &attributes) == 0)
                continue;
            if (XImage* image =
                    XGetImage(x, children[i], attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap))
            {
                pixel = static_cast<long long>(XGetPixel(image, 0, 0) & 0xFFFFFF);
                XDestroyImage(image);
            }
        }
        if (children != nullptr)
            XFree(children);
    }
    XCloseDisplay(x);
    return pixel;
}

// The window's pixel at (x, y) as RGB, or -1 when it cannot be read. The
// window system shows a presented image a while after the present returns
// (later on a busy machine): the pixel is read again until it is the one
// expected, for at most five seconds.
inline long long ReadWindowPixel(Display* display, Window window, int x, int y, long long expected)
{
    long long value = -1;
    for (int attempt = 0; attempt < 50 && value != expected; ++attempt)
    {
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XImage* pixels = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (pixels == nullptr)
            continue;
        value = static_cast<long long>(XGetPixel(pixels, 0, 0) & 0xFFFFFF);
        XDestroyImage(pixels);
    }
    return value;
}
