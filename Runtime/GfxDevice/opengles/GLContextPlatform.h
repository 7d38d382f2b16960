#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"

// The window-system side of OpenGL contexts, the one narrow interface the
// context code calls. Two implementations exist: EGL (headless, surfaceless or
// on a pbuffer) and GLX (on X11 windows). Handles are opaque to the callers:
// a drawable is what a context renders to and presents (a pbuffer, an X
// window), a context is the rendering context.
class GLContextPlatform
{
public:
    using Drawable = uintptr_t;
    using Context = uintptr_t;
    using Window = uintptr_t;

    // Pixel format request of one drawable.
    struct FormatRequest
    {
        bool doubleBuffered = false;
        bool legacyOnly = false;
        bool stereo = false;
        bool sRGB = false;
    };

    virtual ~GLContextPlatform() = default;

    // Short name for messages ("EGL", "GLX").
    virtual const char* GetName() const = 0;
    // The text of the last failed platform call.
    virtual String GetLastErrorText() const = 0;

    // The hidden drawable of the master context (32 x 32, titled
    // "SorviHiddenWindow" where drawables have titles); 0 on failure.
    virtual Window CreateHiddenWindow() = 0;
    virtual void DestroyHiddenWindow(Window window) = 0;

    // Gives the window a pixel format. stereo is in/out: a stereo request
    // that no format satisfies comes back false. Returns the drawable to
    // render to, 0 on failure.
    virtual Drawable SetupPixelFormat(Window window, FormatRequest& request) = 0;
    virtual void ReleaseDrawable(Window window, Drawable drawable) = 0;
    // Gives a drawable of the platform's own (a pixel buffer) the size asked
    // for, within the display's limits: width and height come back as the
    // size it has, and the drawable as the one that has it (a context
    // current on the old one moves to it). False for drawables the window
    // system sizes (windows), which keep theirs.
    virtual bool ResizeDrawable(Drawable& drawable, int& width, int& height) = 0;

    // A context without version attributes; 0 on failure.
    virtual Context CreateLegacyContext(Drawable drawable, Context share) = 0;
    // A context of the given version, profile bits and flags; 0 on failure.
    virtual Context CreateContextAttribs(Drawable drawable, Context share, int major, int minor, int flags,
                                         int profile) = 0;
    virtual void DeleteContext(Context context) = 0;

    // Makes the context current on the calling thread (0, 0 releases).
    virtual bool MakeCurrent(Drawable drawable, Context context) = 0;
    virtual Context GetCurrentContext() const = 0;
    virtual Drawable GetCurrentDrawable() const = 0;
    virtual void SwapBuffers(Drawable drawable) = 0;
    // False when the platform cannot set a swap interval.
    virtual bool SetSwapInterval(int interval) = 0;

    virtual void* GetProcAddress(const char* name) = 0;

    // Extension flags, read after the first legacy context is current.
    virtual void LoadExtensions() = 0;
    // Contexts with a version and profile can be asked for.
    virtual bool HasCreateContextProfile() const = 0;
    // ES profile contexts can be asked for.
    virtual bool HasCreateContextESProfile() const = 0;
    // sRGB colour space of window drawables.
    virtual bool HasColorspace() const = 0;
};

// A space-separated extension list holds the name as a whole word.
bool ExtensionListHasName(const char* list, const char* name);
// Keeps the loaded driver modules (the DRI drivers) mapped once a display
// ends: ending the display stops the driver's threads, and unloading the
// driver at exit gains nothing but leaves what it still holds unreachable.
void KeepDriverModulesLoaded();

// The platform the context code uses, read through Installed(): null until one
// is installed, and the context code then installs the player's default.
// Tests install a platform of their choice for their scope (and keep it alive
// while contexts exist).
ModuleInterfaceSeam<GLContextPlatform>& GLContextPlatformSeam();
GLContextPlatform* GetGLContextPlatform();

// The two implementations. A null result means the window system is not
// available (no EGL display, no X server).
GLContextPlatform* CreateEGLContextPlatform();
GLContextPlatform* CreateGLXContextPlatform();
void DestroyGLContextPlatform(GLContextPlatform* platform);

// The platform a player process uses: GLX when an X display is reachable and
// EGL_PLATFORM is not "surfaceless", otherwise EGL. Installs and returns it,
// null when neither works.
GLContextPlatform* InstallDefaultGLContextPlatform();
// Ends the platform InstallDefaultGLContextPlatform made, when there is one
// (EGL terminates its display, which ends the driver's threads).
void DestroyDefaultGLContextPlatform();
// Starts making the platform InstallDefaultGLContextPlatform would choose on
// a thread of its own, so that opening the window system and loading its
// driver run beside the rest of start-up; InstallDefaultGLContextPlatform
// then takes it, waiting for it where it is not ready. Nothing when the
// default platform exists or is being made.
void PrepareDefaultGLContextPlatform();
// Waits for a prepared platform nobody took and ends it (the device made is
// not an OpenGL one).
void DiscardPreparedGLContextPlatform();
