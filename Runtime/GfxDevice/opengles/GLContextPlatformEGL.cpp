// The EGL side of OpenGL contexts: headless rendering on a surfaceless
// display (EGL_PLATFORM=surfaceless, Mesa's llvmpipe in tests and CI) or on
// the default EGL display. EGL has no windows: every window, the hidden one
// included, renders to a pbuffer of its own (or to no surface at all where
// the display offers surfaceless contexts only).
#include "Runtime/GfxDevice/opengles/GLContextPlatform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <algorithm>
#include <map>

namespace
{
// The drawable of a context that renders without a surface.
constexpr GLContextPlatform::Drawable kNoSurfaceDrawable = ~GLContextPlatform::Drawable(0);

// Returns string literals, so the result stays valid without an owner; a code outside the list
// gets the default text rather than null.
const char* EGLErrorName(EGLint error)
{
    switch (error)
    {
    case EGL_SUCCESS:
        return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED:
        return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS:
        return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC:
        return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE:
        return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG:
        return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT:
        return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE:
        return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY:
        return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH:
        return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP:
        return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW:
        return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER:
        return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE:
        return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST:
        return "EGL_CONTEXT_LOST";
    default:
        return "unknown EGL error";
    }
}

// Open has to succeed before any other call, since the rest works on m_Display. SetupPixelFormat
// then records the config of each drawable, the context calls look that config up, and MakeCurrent
// uses the client API recorded when the context was made. Window handles are mere numbers here;
// the drawables carry the EGL surfaces.
class EGLContextPlatform final : public GLContextPlatform
{
public:
    bool Open()
    {
        // Asking without a display yields the client extensions, or null where the EGL library has
        // none to report; ExtensionListHasName answers false for null, and the default display is
        // used instead. EGL_PLATFORM is not read here: the surfaceless display is tried whenever
        // the library lists it.
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (ExtensionListHasName(clientExtensions, "EGL_MESA_platform_surfaceless"))
        {
            auto getPlatformDisplay =
                reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
            if (getPlatformDisplay != nullptr)
                m_Display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        }
        if (m_Display == EGL_NO_DISPLAY)
            m_Display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (m_Display == EGL_NO_DISPLAY)
            return false;
        EGLint major = 0, minor = 0;
        if (!eglInitialize(m_Display, &major, &minor))
        {
            // Resetting the handle keeps the destructor from terminating a display that was never
            // initialised.
            m_Display = EGL_NO_DISPLAY;
            return false;
        }
        // 1.5 and 2.0 pass, 1.4 does not. LoadExtensions uses this because version 1.5 has
        // contexts with a version and profile in its core.
        m_VersionAtLeast15 = major > 1 || (major == 1 && minor >= 5);
        return true;
    }

    ~EGLContextPlatform() override
    {
        if (m_Display == EGL_NO_DISPLAY)
            return;
        // A context that is still current would outlive eglTerminate, which only marks it for
        // deletion, so it is released first. This reaches the calling thread only.
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        // Must come before eglTerminate: it pins modules that are still mapped, and terminating
        // the display may unload them.
        KeepDriverModulesLoaded();
        eglTerminate(m_Display);
        eglReleaseThread();
    }

    const char* GetName() const override { return "EGL"; }
    String GetLastErrorText() const override { return String(EGLErrorName(m_LastError)); }

    // Counts up from 1, so no handle equals 0, the failure value. Nothing is allocated behind the
    // number, which is why DestroyHiddenWindow has nothing to do.
    Window CreateHiddenWindow() override { return ++m_NextWindow; }
    void DestroyHiddenWindow(Window) override {}

    // The window is ignored, so each successful pbuffer call makes a new surface, even for a
    // window seen before. The caller hands it back through ReleaseDrawable.
    Drawable SetupPixelFormat(Window, FormatRequest& request) override
    {
        // Pbuffers are neither stereo nor double-buffered.
        request.stereo = false;
        EGLConfig config = ChooseConfig(EGL_PBUFFER_BIT);
        if (config != nullptr)
        {
            // Headless windows render into this drawable: it covers the
            // headless display's one monitor (1024 x 768) until the screen
            // gives it its own size (ResizeDrawable).
            const EGLint attributes[] = {EGL_WIDTH, 1024, EGL_HEIGHT, 768, EGL_NONE};
            EGLSurface surface = eglCreatePbufferSurface(m_Display, config, attributes);
            if (surface != EGL_NO_SURFACE)
            {
                const Drawable drawable = reinterpret_cast<Drawable>(surface);
                // CreateContext and ResizeDrawable find the config here; a drawable without an
                // entry gets no context and cannot be resized.
                m_Configs[drawable] = config;
                return drawable;
            }
        }
        // Displays without pbuffers may still render without a surface.
        config = ChooseConfig(0);
        if (config == nullptr || !HasExtension("EGL_KHR_surfaceless_context"))
        {
            Remember();
            return 0;
        }
        // All surfaceless drawables share this one key, so ReleaseDrawable leaves the entry in
        // place: another window may still be using it.
        m_Configs[kNoSurfaceDrawable] = config;
        return kNoSurfaceDrawable;
    }

    void ReleaseDrawable(Window, Drawable drawable) override
    {
        if (drawable != 0 && drawable != kNoSurfaceDrawable)
            eglDestroySurface(m_Display, Surface(drawable));
        if (drawable != kNoSurfaceDrawable)
            m_Configs.erase(drawable);
    }

    // Replaces the pbuffer, since EGL cannot change the size of an existing one. The caller must
    // go on with the drawable it gets back, because the old handle is destroyed. True does not
    // mean the requested size was reached; width and height tell the real one.
    bool ResizeDrawable(Drawable& drawable, int& width, int& height) override
    {
        auto found = m_Configs.find(drawable);
        if (drawable == 0 || drawable == kNoSurfaceDrawable || found == m_Configs.end())
            return false;
        // Copied out of the map because the entry is erased before the new drawable is recorded.
        const EGLConfig config = found->second;
        EGLint largestWidth = 0, largestHeight = 0, haveWidth = 0, haveHeight = 0;
        eglGetConfigAttrib(m_Display, config, EGL_MAX_PBUFFER_WIDTH, &largestWidth);
        eglGetConfigAttrib(m_Display, config, EGL_MAX_PBUFFER_HEIGHT, &largestHeight);
        eglQuerySurface(m_Display, Surface(drawable), EGL_WIDTH, &haveWidth);
        eglQuerySurface(m_Display, Surface(drawable), EGL_HEIGHT, &haveHeight);
        // With a limit of 4096, a request of 5000 becomes 4096 and one of 0 becomes 1. A limit
        // reported as 0 counts as unknown, and a positive request then passes unchanged.
        width = std::clamp(width, 1, largestWidth > 0 ? int(largestWidth) : width);
        height = std::clamp(height, 1, largestHeight > 0 ? int(largestHeight) : height);
        if (width == haveWidth && height == haveHeight)
            return true;
        const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(m_Display, config, attributes);
        // The new surface is made before the old one is touched, so on failure the old drawable
        // remains usable and its size is reported.
        if (surface == EGL_NO_SURFACE)
        {
            Remember();
            width = haveWidth, height = haveHeight;
            return true;
        }
        // Only a context current on this thread and drawing to the old surface is moved, and it
        // moves before that surface is destroyed.
        const EGLContext context = eglGetCurrentContext();
        if (context != EGL_NO_CONTEXT && eglGetCurrentSurface(EGL_DRAW) == Surface(drawable))
            eglMakeCurrent(m_Display, surface, surface, context);
        eglDestroySurface(m_Display, Surface(drawable));
        m_Configs.erase(found);
        drawable = reinterpret_cast<Drawable>(surface);
        m_Configs[drawable] = config;
        return true;
    }

    Context CreateLegacyContext(Drawable drawable, Context share) override
    {
        return CreateContext(drawable, share, EGL_OPENGL_API, nullptr);
    }

    Context CreateContextAttribs(Drawable drawable, Context share, int major, int minor, int flags,
                                 int profile) override
    {
        // EGL picks ES through the bound API and not through a profile bit, so neither the profile
        // nor the flags go into this attribute list.
        if (profile == 4)
        {
            const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION_KHR, major, EGL_CONTEXT_MINOR_VERSION_KHR, minor,
                                         EGL_NONE};
            return CreateContext(drawable, share, EGL_OPENGL_ES_API, attributes);
        }
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION_KHR,
                                     major,
                                     EGL_CONTEXT_MINOR_VERSION_KHR,
                                     minor,
                                     EGL_CONTEXT_FLAGS_KHR,
                                     flags,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK_KHR,
                                     profile,
                                     EGL_NONE};
        return CreateContext(drawable, share, EGL_OPENGL_API, attributes);
    }

    void DeleteContext(Context context) override
    {
        if (context != 0)
            eglDestroyContext(m_Display, reinterpret_cast<EGLContext>(context));
    }

    bool MakeCurrent(Drawable drawable, Context context) override
    {
        EGLSurface surface = drawable == kNoSurfaceDrawable ? EGL_NO_SURFACE : Surface(drawable);
        // eglGetCurrentContext and eglSwapInterval refer to the bound API, so it has to match the
        // context. The count test avoids adding a map entry for a handle this platform did not
        // create; such a handle is treated as desktop OpenGL.
        if (context != 0)
            eglBindAPI(m_ContextApis.count(context) != 0 ? m_ContextApis[context] : EGL_OPENGL_API);
        if (eglMakeCurrent(m_Display, surface, surface, reinterpret_cast<EGLContext>(context)))
            return true;
        Remember();
        return false;
    }

    Context GetCurrentContext() const override
    {
        // The current context of either client API.
        EGLContext context = eglGetCurrentContext();
        return reinterpret_cast<Context>(context);
    }

    Drawable GetCurrentDrawable() const override
    {
        EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
        // A context current without a surface reports the same marker SetupPixelFormat returned,
        // so callers can tell it from 0, nothing current.
        if (surface == EGL_NO_SURFACE)
            return eglGetCurrentContext() != EGL_NO_CONTEXT ? kNoSurfaceDrawable : 0;
        return reinterpret_cast<Drawable>(surface);
    }

    void SwapBuffers(Drawable drawable) override
    {
        if (drawable != 0 && drawable != kNoSurfaceDrawable)
            eglSwapBuffers(m_Display, Surface(drawable));
    }

    bool SetSwapInterval(int interval) override { return eglSwapInterval(m_Display, interval) == EGL_TRUE; }

    void* GetProcAddress(const char* name) override { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

    void LoadExtensions() override
    {
        m_CreateContextProfile = m_VersionAtLeast15 || HasExtension("EGL_KHR_create_context");
        const char* apis = eglQueryString(m_Display, EGL_CLIENT_APIS);
        // ES needs both versioned context creation and an API list such as "OpenGL OpenGL_ES".
        m_CreateContextES = m_CreateContextProfile && apis != nullptr && strstr(apis, "OpenGL_ES") != nullptr;
        m_Colorspace = HasExtension("EGL_KHR_gl_colorspace");
    }
    bool HasCreateContextProfile() const override { return m_CreateContextProfile; }
    bool HasCreateContextESProfile() const override { return m_CreateContextES; }
    bool HasColorspace() const override { return m_Colorspace; }

private:
    static EGLSurface Surface(Drawable drawable) { return reinterpret_cast<EGLSurface>(drawable); }

    bool HasExtension(const char* name) const
    {
        return ExtensionListHasName(eglQueryString(m_Display, EGL_EXTENSIONS), name);
    }

    // eglGetError also resets the thread's error, so the code is stored for GetLastErrorText to
    // read later.
    void Remember() { m_LastError = eglGetError(); }

    // The sizes are minimums and the type masks must be fully present. A surfaceType of 0 asks for
    // no surface support at all, which is how SetupPixelFormat finds a config for surfaceless
    // contexts.
    EGLConfig ChooseConfig(EGLint surfaceType)
    {
        // Every client API on one config where the display allows it, so that
        // desktop and ES contexts can share the master's drawable.
        const EGLint renderable[] = {EGL_OPENGL_BIT | EGL_OPENGL_ES2_BIT | EGL_OPENGL_ES3_BIT_KHR, EGL_OPENGL_BIT};
        for (EGLint types : renderable)
        {
            const EGLint attributes[] = {EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE, types, EGL_RED_SIZE,   8,
                                         EGL_GREEN_SIZE,   8,           EGL_BLUE_SIZE,       8,     EGL_ALPHA_SIZE, 8,
                                         EGL_DEPTH_SIZE,   24,          EGL_STENCIL_SIZE,    8,     EGL_NONE};
            EGLConfig config = nullptr;
            EGLint count = 0;
            // eglChooseConfig can succeed with no match, hence the check of count; the next pass
            // then asks for desktop OpenGL alone.
            if (eglChooseConfig(m_Display, attributes, &config, 1, &count) && count > 0)
                return config;
        }
        Remember();
        return nullptr;
    }

    Context CreateContext(Drawable drawable, Context share, EGLenum api, const EGLint* attributes)
    {
        auto found = m_Configs.find(drawable);
        // eglCreateContext makes a context of the bound API, so binding comes first; it stays
        // bound afterwards.
        if (found == m_Configs.end() || !eglBindAPI(api))
        {
            Remember();
            return 0;
        }
        EGLContext context =
            eglCreateContext(m_Display, found->second, reinterpret_cast<EGLContext>(share), attributes);
        if (context == EGL_NO_CONTEXT)
        {
            Remember();
            return 0;
        }
        const Context handle = reinterpret_cast<Context>(context);
        m_ContextApis[handle] = api;
        return handle;
    }

    // EGL_NO_DISPLAY means not open, and the destructor then does nothing.
    EGLDisplay m_Display = EGL_NO_DISPLAY;
    bool m_VersionAtLeast15 = false;
    bool m_CreateContextProfile = false;
    bool m_CreateContextES = false;
    bool m_Colorspace = false;
    EGLint m_LastError = EGL_SUCCESS;
    Window m_NextWindow = 0;
    std::map<Drawable, EGLConfig> m_Configs;
    std::map<Context, EGLenum> m_ContextApis;
};
} // namespace

GLContextPlatform* CreateEGLContextPlatform()
{
    auto* platform = new EGLContextPlatform();
    if (!platform->Open())
    {
        // Open left no display behind, so this only frees the object. The null result tells the
        // caller that EGL is not available.
        delete platform;
        return nullptr;
    }
    return platform;
}
