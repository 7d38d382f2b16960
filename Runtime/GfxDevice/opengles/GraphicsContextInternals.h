#pragma once

#include <set>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/GfxDevice/opengles/GraphicsContext.h"

// The process's one record of its OpenGL contexts: the master and current
// contexts, the window class, and the profile chosen once per process with
// the windows given a pixel format. Private to the graphics device area.
struct GraphicsContextState
{
    GraphicsContextHandle master;
    GraphicsContextHandle current;
    GLContextLevel masterLevel = kGLContextLevelNone;
    WString className;
    bool profileChosen = false;
    int desktopProfile = kGLProfileCore;
    std::set<GLContextPlatform::Window> windowsWithFormat;
};

GraphicsContextState& GetGraphicsContextState();
