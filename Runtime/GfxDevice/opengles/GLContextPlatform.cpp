#include "Runtime/GfxDevice/opengles/GLContextPlatform.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace
{
constinit ModuleInterfaceSeam<GLContextPlatform> s_PlatformSeam("GfxDevice", "GLContextPlatform", SeamNeed::kOptional);
// The player's default platform, once made.
GLContextPlatform* s_Installed = nullptr;

// The default platform made ahead on a thread of its own. Only the thread's
// start and its join touch the record from the player's side, so the join
// orders the platform's making before its use.
struct PreparedPlatform
{
    std::thread thread;
    GLContextPlatform* platform = nullptr;
    bool made = false;

    // A process that ends before its device is made (start-up failed) still
    // waits for the thread and ends what it opened.
    ~PreparedPlatform() { delete Take(); }

    // The prepared platform (null when making it failed), once.
    GLContextPlatform* Take()
    {
        if (thread.joinable())
            thread.join();
        GLContextPlatform* taken = platform;
        platform = nullptr;
        made = false;
        return taken;
    }
};

PreparedPlatform& Prepared()
{
    static PreparedPlatform prepared;
    return prepared;
}

// GLX when an X display is reachable and EGL_PLATFORM is not "surfaceless",
// otherwise EGL.
GLContextPlatform* CreateDefaultGLContextPlatform()
{
    const char* eglPlatform = getenv("EGL_PLATFORM");
    const bool headless = eglPlatform != nullptr && strcmp(eglPlatform, "surfaceless") == 0;
    const char* display = getenv("DISPLAY");
    GLContextPlatform* platform = nullptr;
    if (!headless && display != nullptr && display[0] != '\0')
        platform = CreateGLXContextPlatform();
    if (platform == nullptr)
        platform = CreateEGLContextPlatform();
    return platform;
}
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
    PreparedPlatform& prepared = Prepared();
    const bool wasPrepared = prepared.made;
    GLContextPlatform* platform = prepared.Take();
    if (!wasPrepared)
        platform = CreateDefaultGLContextPlatform();
    s_Installed = platform;
    s_PlatformSeam.Install(platform);
    return platform;
}

void DestroyDefaultGLContextPlatform()
{
    DestroyGLContextPlatform(s_Installed);
}

void PrepareDefaultGLContextPlatform()
{
    PreparedPlatform& prepared = Prepared();
    if (s_Installed != nullptr || prepared.made)
        return;
    prepared.made = true;
    prepared.thread = std::thread([&prepared] { prepared.platform = CreateDefaultGLContextPlatform(); });
}

void DiscardPreparedGLContextPlatform()
{
    DestroyGLContextPlatform(Prepared().Take());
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
