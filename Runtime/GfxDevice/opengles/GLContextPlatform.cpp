#include "Runtime/GfxDevice/opengles/GLContextPlatform.h"

#include <cstdlib>
#include <cstring>

namespace
{
GLContextPlatform* s_Platform = nullptr;
GLContextPlatform* s_Installed = nullptr;
} // namespace

GLContextPlatform* GetGLContextPlatform()
{
    return s_Platform;
}
void SetGLContextPlatform(GLContextPlatform* platform)
{
    s_Platform = platform;
}

void DestroyGLContextPlatform(GLContextPlatform* platform)
{
    if (platform == nullptr)
        return;
    if (s_Platform == platform)
        s_Platform = nullptr;
    if (s_Installed == platform)
        s_Installed = nullptr;
    delete platform;
}

GLContextPlatform* InstallDefaultGLContextPlatform()
{
    if (s_Installed != nullptr)
    {
        s_Platform = s_Installed;
        return s_Installed;
    }
    const char* eglPlatform = getenv("EGL_PLATFORM");
    const bool headless = eglPlatform != nullptr && strcmp(eglPlatform, "surfaceless") == 0;
    const char* display = getenv("DISPLAY");
    GLContextPlatform* platform = nullptr;
    if (!headless && display != nullptr && display[0] != '\0')
        platform = CreateGLXContextPlatform();
    if (platform == nullptr)
        platform = CreateEGLContextPlatform();
    s_Installed = platform;
    s_Platform = platform;
    return platform;
}
