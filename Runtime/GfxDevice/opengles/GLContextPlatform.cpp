#include "Runtime/GfxDevice/opengles/GLContextPlatform.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>

namespace
{
constinit ModuleInterfaceSeam<GLContextPlatform> s_PlatformSeam("GfxDevice", "GLContextPlatform", SeamNeed::kOptional);
// The player's default platform, once made.
GLContextPlatform* s_Installed = nullptr;
} // namespace

bool ExtensionListHasName(const char* list, const char* name)
{
    if (list == nullptr)
        return false;
    const size_t length = strlen(name);
    for (const char* p = strstr(list, name); p != nullptr; p = strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

ModuleInterfaceSeam<GLContextPlatform>& GLContextPlatformSeam()
{
    return s_PlatformSeam;
}

GLContextPlatform* GetGLContextPlatform()
{
    return s_PlatformSeam.Installed();
}

void DestroyGLContextPlatform(GLContextPlatform* platform)
{
    if (platform == nullptr)
        return;
    if (s_PlatformSeam.Installed() == platform)
        s_PlatformSeam.Install(nullptr);
    if (s_Installed == platform)
        s_Installed = nullptr;
    delete platform;
}

GLContextPlatform* InstallDefaultGLContextPlatform()
{
    if (s_Installed != nullptr)
    {
        s_PlatformSeam.Install(s_Installed);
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
    s_PlatformSeam.Install(platform);
    return platform;
}

void DestroyDefaultGLContextPlatform()
{
    DestroyGLContextPlatform(s_Installed);
}

void KeepDriverModulesLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*)
        {
            if (info->dlpi_name != nullptr && strstr(info->dlpi_name, "/dri/") != nullptr)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
