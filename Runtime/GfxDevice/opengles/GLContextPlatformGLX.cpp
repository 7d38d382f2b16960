// The GLX side of OpenGL contexts: contexts on X11 windows. A window's pixel
// format is the frame-buffer configuration whose visual the window was made
// with; the hidden window of the master context is made here with such a
// visual. X protocol errors during context creation (an unsupported version
// answers with one) are caught and count as a failed call.
#include "Runtime/GfxDevice/opengles/GLContextPlatform.h"

#include <cstring>
#include <map>

// The X headers define macros (None, Bool, Status) that must come after ours.
#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// Shared by the traps, because an X error handler gets no user pointer. It holds the latest error
// since a trap was set, 0 for none.
int s_CaughtErrorCode = 0;

// Xlib's default handler ends the process on a protocol error; this one notes the code and lets
// the call return. If several errors arrive, the last one stays.
int CatchXError(Display*, XErrorEvent* event)
{
    s_CaughtErrorCode = event->error_code;
    return 0;
}

// Catches X errors of the calls made while it lives; the caller syncs first.
class XErrorTrap
{
public:
    explicit XErrorTrap(Display* display) : m_Display(display)
    {
        // Requests are buffered and errors come back late, so this sync hands errors of earlier
        // calls to the previous handler. Without it an old error would count against the trapped
        // call.
        XSync(m_Display, False);
        s_CaughtErrorCode = 0;
        m_Previous = XSetErrorHandler(CatchXError);
    }
    // The handler is process-wide, so it must be put back. Nothing is synced here: an error still
    // on its way goes to the previous handler, so call Failed() before the trap ends.
    ~XErrorTrap() { XSetErrorHandler(m_Previous); }
    // Syncs and reports whether an error arrived.
    bool Failed()
    {
        XSync(m_Display, False);
        return s_CaughtErrorCode != 0;
    }

private:
    Display* m_Display;
    int (*m_Previous)(Display*, XErrorEvent*) = nullptr;
};

class GLXContextPlatform final : public GLContextPlatform
{
public:
    // Has to succeed before the platform is used. Each failure leaves m_Display null, which tells
    // the destructor that there is nothing to undo.
    bool Open()
    {
        m_Display = XOpenDisplay(nullptr);
        if (m_Display == nullptr)
            return false;
        int errorBase = 0, eventBase = 0, major = 0, minor = 0;
        // Frame-buffer configurations and glXCreateNewContext came with GLX 1.3, so 1.2 is refused
        // while 1.3 and 1.4 pass.
        if (!glXQueryExtension(m_Display, &errorBase, &eventBase) || !glXQueryVersion(m_Display, &major, &minor) ||
            (major == 1 && minor < 3))
        {
            XCloseDisplay(m_Display);
            m_Display = nullptr;
            return false;
        }
        m_Screen = DefaultScreen(m_Display);
        // glXGetProcAddressARB may return a non-null pointer for a function the driver lacks, so
        // LoadExtensions checks the extension string as well.
        m_CreateContextAttribs = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
        m_SwapIntervalEXT = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
        return true;
    }

    ~GLXContextPlatform() override
    {
        if (m_Display == nullptr)
            return;
        // The context is released and the colormaps freed while the connection is still open, as
        // both need it. Closing the display then frees what this client still holds on the server.
        glXMakeCurrent(m_Display, None, nullptr);
        for (auto& entry : m_Colormaps)
            XFreeColormap(m_Display, entry.second);
        KeepDriverModulesLoaded();
        XCloseDisplay(m_Display);
    }

    const char* GetName() const override { return "GLX"; }
    String GetLastErrorText() const override
    {
        // With 0 the failed call returned null or false without an X error, so there is no code to
        // translate. A later success does not clear m_LastError.
        if (m_LastError == 0)
            return String("GLX call failed");
        char text[256] = {};
        XGetErrorText(m_Display, m_LastError, text, sizeof(text));
        return String(text);
    }

    Window CreateHiddenWindow() override
    {
        GLXFBConfig config = ChooseConfig(false, false);
        if (config == nullptr)
            return 0;
        XVisualInfo* visual = glXGetVisualFromFBConfig(m_Display, config);
        if (visual == nullptr)
            return 0;
        const ::Window root = RootWindow(m_Display, visual->screen);
        // The chosen visual may differ from the root window's. X answers with BadMatch if such a
        // window inherits its parent's colormap or border, so both are given here.
        XSetWindowAttributes attributes = {};
        attributes.colormap = XCreateColormap(m_Display, root, visual->visual, AllocNone);
        attributes.border_pixel = 0;
        const ::Window window = XCreateWindow(m_Display, root, 0, 0, 32, 32, 0, visual->depth, InputOutput,
                                              visual->visual, CWColormap | CWBorderPixel, &attributes);
        XFree(visual);
        if (window == 0)
        {
            XFreeColormap(m_Display, attributes.colormap);
            return 0;
        }
        XStoreName(m_Display, window, "SorviHiddenWindow");
        // X does not free a colormap together with its window, so it is remembered for
        // DestroyHiddenWindow or the destructor.
        m_Colormaps[window] = attributes.colormap;
        XSync(m_Display, False);
        return window;
    }

    void DestroyHiddenWindow(Window window) override
    {
        if (window == 0)
            return;
        XDestroyWindow(m_Display, window);
        auto found = m_Colormaps.find(window);
        if (found != m_Colormaps.end())
        {
            XFreeColormap(m_Display, found->second);
            m_Colormaps.erase(found);
        }
        // Window ids can be reused; a stale entry could give a later window the wrong
        // configuration.
        m_Configs.erase(window);
        XSync(m_Display, False);
    }

    // Must run before either context creator: it stores the configuration under the window id and
    // returns that same id as the drawable, which they use as the key. Without an entry they
    // return 0.
    Drawable SetupPixelFormat(Window window, FormatRequest& request) override
    {
        XWindowAttributes attributes = {};
        if (window == 0 || !XGetWindowAttributes(m_Display, window, &attributes))
            return 0;
        const VisualID visualId = XVisualIDFromVisual(attributes.visual);
        GLXFBConfig config = FindConfigForVisual(visualId, request);
        if (config == nullptr && request.stereo)
        {
            // The fallback is reported through the caller's request: stereo asked for on a visual
            // without it comes back as false.
            request.stereo = false;
            config = FindConfigForVisual(visualId, request);
        }
        if (config == nullptr)
            return 0;
        m_Configs[window] = config;
        return window;
    }

    void ReleaseDrawable(Window, Drawable) override {}
    // X windows take the size the window system gives them.
    bool ResizeDrawable(Drawable&, int&, int&) override { return false; }

    Context CreateLegacyContext(Drawable drawable, Context share) override
    {
        auto found = m_Configs.find(drawable);
        if (found == m_Configs.end())
            return 0;
        XErrorTrap trap(m_Display);
        // A share of 0 becomes a null context, which means nothing is shared. The final True asks
        // for direct rendering.
        GLXContext context =
            glXCreateNewContext(m_Display, found->second, GLX_RGBA_TYPE, reinterpret_cast<GLXContext>(share), True);
        if (trap.Failed() || context == nullptr)
        {
            m_LastError = s_CaughtErrorCode;
            return 0;
        }
        return reinterpret_cast<Context>(context);
    }

    Context CreateContextAttribs(Drawable drawable, Context share, int major, int minor, int flags,
                                 int profile) override
    {
        auto found = m_Configs.find(drawable);
        if (found == m_Configs.end() || m_CreateContextAttribs == nullptr)
            return 0;
        // Name and value pairs, read by GLX up to the closing None. The values are passed on
        // unchecked; a refused combination shows as an X error or a null context below.
        const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                                  major,
                                  GLX_CONTEXT_MINOR_VERSION_ARB,
                                  minor,
                                  GLX_CONTEXT_FLAGS_ARB,
                                  flags,
                                  GLX_CONTEXT_PROFILE_MASK_ARB,
                                  profile,
                                  None};
        XErrorTrap trap(m_Display);
        GLXContext context =
            m_CreateContextAttribs(m_Display, found->second, reinterpret_cast<GLXContext>(share), True, attributes);
        if (trap.Failed() || context == nullptr)
        {
            m_LastError = s_CaughtErrorCode;
            // A context may be returned although an error arrived; it is destroyed so that the
            // failure leaves nothing behind.
            if (context != nullptr)
                glXDestroyContext(m_Display, context);
            return 0;
        }
        return reinterpret_cast<Context>(context);
    }

    void DeleteContext(Context context) override
    {
        if (context != 0)
            glXDestroyContext(m_Display, reinterpret_cast<GLXContext>(context));
    }

    bool MakeCurrent(Drawable drawable, Context context) override
    {
        XErrorTrap trap(m_Display);
        // GLX accepts a null context only together with the drawable None, so for context 0 the
        // given drawable is ignored and the call releases the current context.
        const Bool made =
            glXMakeCurrent(m_Display, context != 0 ? drawable : None, reinterpret_cast<GLXContext>(context));
        if (trap.Failed() || !made)
        {
            m_LastError = s_CaughtErrorCode;
            return false;
        }
        return true;
    }

    Context GetCurrentContext() const override { return reinterpret_cast<Context>(glXGetCurrentContext()); }
    Drawable GetCurrentDrawable() const override { return glXGetCurrentDrawable(); }
    void SwapBuffers(Drawable drawable) override
    {
        if (drawable != 0)
            glXSwapBuffers(m_Display, drawable);
    }

    // Acts on the calling thread's current drawable, so a context must be current. It also returns
    // false until LoadExtensions has found the extension.
    bool SetSwapInterval(int interval) override
    {
        const GLXDrawable drawable = glXGetCurrentDrawable();
        if (m_SwapIntervalEXT == nullptr || drawable == 0 || !m_SwapControl)
            return false;
        XErrorTrap trap(m_Display);
        // The extension function returns nothing; a refused interval shows only as an X error,
        // hence the trap.
        m_SwapIntervalEXT(m_Display, drawable, interval);
        return !trap.Failed();
    }

    void* GetProcAddress(const char* name) override
    {
        return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
    }

    void LoadExtensions() override
    {
        const char* extensions = glXQueryExtensionsString(m_Display, m_Screen);
        m_CreateContextProfile =
            m_CreateContextAttribs != nullptr && ExtensionListHasName(extensions, "GLX_ARB_create_context_profile");
        // ES contexts are asked for through the profile mask, so the ES extensions count only when
        // the profile extension is there too.
        m_CreateContextES =
            m_CreateContextProfile && (ExtensionListHasName(extensions, "GLX_EXT_create_context_es2_profile") ||
                                       ExtensionListHasName(extensions, "GLX_EXT_create_context_es_profile"));
        m_Colorspace = ExtensionListHasName(extensions, "GLX_ARB_framebuffer_sRGB") ||
                       ExtensionListHasName(extensions, "GLX_EXT_framebuffer_sRGB");
        m_SwapControl = ExtensionListHasName(extensions, "GLX_EXT_swap_control");
    }
    bool HasCreateContextProfile() const override { return m_CreateContextProfile; }
    bool HasCreateContextESProfile() const override { return m_CreateContextES; }
    bool HasColorspace() const override { return m_Colorspace; }

private:
    // The sizes are lower bounds, while double buffering and stereo must match exactly. Returns
    // null when no configuration fits.
    GLXFBConfig ChooseConfig(bool doubleBuffered, bool stereo)
    {
        const int attributes[] = {GLX_X_RENDERABLE,
                                  True,
                                  GLX_DRAWABLE_TYPE,
                                  GLX_WINDOW_BIT,
                                  GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_RED_SIZE,
                                  8,
                                  GLX_GREEN_SIZE,
                                  8,
                                  GLX_BLUE_SIZE,
                                  8,
                                  GLX_ALPHA_SIZE,
                                  8,
                                  GLX_DEPTH_SIZE,
                                  24,
                                  GLX_STENCIL_SIZE,
                                  8,
                                  GLX_DOUBLEBUFFER,
                                  doubleBuffered ? True : False,
                                  GLX_STEREO,
                                  stereo ? True : False,
                                  None};
        int count = 0;
        GLXFBConfig* configs = glXChooseFBConfig(m_Display, m_Screen, attributes, &count);
        if (configs == nullptr)
            return nullptr;
        // GLX sorts the best match first. XFree releases only the array; the configuration handle
        // stays usable.
        GLXFBConfig config = count > 0 ? configs[0] : nullptr;
        XFree(configs);
        return config;
    }

    // The configuration of the window's visual that matches the request best:
    // exact buffering and stereo first, then any of that visual.
    GLXFBConfig FindConfigForVisual(VisualID visualId, const FormatRequest& request)
    {
        int count = 0;
        GLXFBConfig* configs = glXGetFBConfigs(m_Display, m_Screen, &count);
        if (configs == nullptr)
            return nullptr;
        GLXFBConfig exact = nullptr, any = nullptr;
        for (int i = 0; i < count; ++i)
        {
            int visual = 0, doubleBuffer = 0, stereo = 0, renderType = 0;
            glXGetFBConfigAttrib(m_Display, configs[i], GLX_VISUAL_ID, &visual);
            if (VisualID(visual) != visualId)
                continue;
            glXGetFBConfigAttrib(m_Display, configs[i], GLX_RENDER_TYPE, &renderType);
            if ((renderType & GLX_RGBA_BIT) == 0)
                continue;
            glXGetFBConfigAttrib(m_Display, configs[i], GLX_DOUBLEBUFFER, &doubleBuffer);
            glXGetFBConfigAttrib(m_Display, configs[i], GLX_STEREO, &stereo);
            // This test comes before both picks, so without legacyOnly even the fallback has the
            // requested stereo mode, and a mismatch ends in null, which starts the retry in
            // SetupPixelFormat. With legacyOnly stereo is not compared.
            if (!request.legacyOnly && (stereo != 0) != request.stereo)
                continue;
            if (any == nullptr)
                any = configs[i];
            if ((doubleBuffer != 0) == request.doubleBuffered && exact == nullptr)
                exact = configs[i];
        }
        XFree(configs);
        // With double buffering requested and matches A single, B double, C double, any is A and
        // exact is B, so B is returned. With A alone, A is returned.
        return exact != nullptr ? exact : any;
    }

    ::Display* m_Display = nullptr;
    int m_Screen = 0;
    int m_LastError = 0;
    bool m_CreateContextProfile = false;
    bool m_CreateContextES = false;
    bool m_Colorspace = false;
    bool m_SwapControl = false;
    PFNGLXCREATECONTEXTATTRIBSARBPROC m_CreateContextAttribs = nullptr;
    PFNGLXSWAPINTERVALEXTPROC m_SwapIntervalEXT = nullptr;
    std::map<Window, GLXFBConfig> m_Configs;
    std::map<Window, Colormap> m_Colormaps;
};
} // namespace

// The caller owns the result. Null means that no X display could be opened or that it lacks GLX
// 1.3.
GLContextPlatform* CreateGLXContextPlatform()
{
    auto* platform = new GLXContextPlatform();
    if (!platform->Open())
    {
        // The failed Open left m_Display null, so the destructor returns at once.
        delete platform;
        return nullptr;
    }
    return platform;
}
