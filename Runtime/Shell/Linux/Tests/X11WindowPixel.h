#pragma once

#include <string>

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
