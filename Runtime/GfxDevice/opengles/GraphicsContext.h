#pragma once

#include "Runtime/Foundation/Registry/Seam.h"

#include <cstdint>

#include "Runtime/GfxDevice/Types/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLContextPlatform.h"
#include "Runtime/Foundation/Strings/WString.h"

// Every rendering context of the OpenGL device: the master context on a
// hidden window, at most one context per player window sharing objects with
// the master, the context attributes of each level, activation, presenting
// and teardown. The window-system calls go through the installed
// GLContextPlatform.

// One context: the drawable it renders to, the rendering context and the
// window the drawable belongs to.
struct GraphicsContextRecord
{
    GLContextPlatform::Drawable drawable = 0;
    GLContextPlatform::Context context = 0;
    GLContextPlatform::Window window = 0;
};

class GraphicsContextHandle
{
public:
    GraphicsContextHandle() = default;
    explicit GraphicsContextHandle(GraphicsContextRecord* record) : m_Record(record) {}
    bool IsValid() const { return m_Record != nullptr; }
    GraphicsContextRecord* Get() const { return m_Record; }
    bool operator==(const GraphicsContextHandle& other) const { return m_Record == other.m_Record; }

private:
    GraphicsContextRecord* m_Record = nullptr;
};

// What the context code needs of the device and of higher layers; the
// OpenGL device installs it when the area registers. The null one answers as
// with no device, no quality settings and no VR device.
class GraphicsContextServicesInterface
{
public:
    // The device exists, and its graphics API is one of the OpenGL ones.
    virtual bool IsDeviceCreated() = 0;
    virtual bool IsGLDevice() = 0;
    // The caller is the thread that executes device commands.
    virtual bool IsRealDeviceThread() = 0;
    // 0 none, 1 threaded client, 2 client without a worker thread.
    virtual int GetThreadingMode() = 0;
    virtual void AcquireThreadOwnership() = 0;
    virtual void ReleaseThreadOwnership() = 0;
    // The device's reaction to a context becoming current; onMainThread picks
    // the main-thread device or the real one.
    virtual void MakeContextCurrent(GraphicsContextHandle handle, bool onMainThread) = 0;
    // Finishes all GL work of the device before a context goes away.
    virtual void FinishDeviceWork() = 0;
    // A context is about to be deleted: the device forgets what it kept for it
    // (its objects go with the context).
    virtual void ContextDestroyed(GraphicsContextHandle handle) = 0;
    // The VR device's stereo query.
    virtual bool GetVRStereo() = 0;
    // Full-screen mode copies its intermediate target into the window first.
    virtual void BeforePresent() = 0;
    // The buffer pool's frame step after a present.
    virtual void AfterPresent() = 0;

protected:
    ~GraphicsContextServicesInterface() = default;
};

class NullGraphicsContextServicesInterface final : public GraphicsContextServicesInterface
{
public:
    bool IsDeviceCreated() override { return false; }
    bool IsGLDevice() override { return false; }
    bool IsRealDeviceThread() override { return true; }
    int GetThreadingMode() override { return 0; }
    void AcquireThreadOwnership() override {}
    void ReleaseThreadOwnership() override {}
    void MakeContextCurrent(GraphicsContextHandle, bool) override {}
    void FinishDeviceWork() override {}
    void ContextDestroyed(GraphicsContextHandle) override {}
    // Stereo when the command line asks for it ("-enable-stereoscopic3d").
    bool GetVRStereo() override;
    void BeforePresent() override {}
    void AfterPresent() override {}
};

Seam<GraphicsContextServicesInterface>& GraphicsContextServicesSeam();

void SetGraphicsContextClassName(const WString& name);
// Level obtained, 0 on failure.
GLContextLevel CreateMasterGraphicsContext(GLContextLevel level);
GraphicsContextHandle GetMasterGraphicsContext();
// Sizes the master context's own drawable (the headless pixel buffer) to
// width x height within the display's limits; width and height come back as
// its size. False when there is no master or the window system sizes its drawable.
bool SizeMasterGraphicsContextDrawable(int& width, int& height);
bool HasMasterGraphicsContext();
// Contexts are never reported lost here.
bool CheckMasterGraphicsContext(bool* lost);
GraphicsContextHandle GetCurrentGraphicsContext();
void SetCurrentGraphicsContext(GraphicsContextHandle handle);
GLContextLevel GetGraphicsContextLevel();
GraphicsContextHandle CreateGraphicsContextForWindow(GLContextPlatform::Window window, bool* stereo);
GraphicsContextHandle CreateAndActivateWindowGraphicsContext(GLContextPlatform::Window window, int width, int height,
                                                             bool* stereo);
bool MakeGraphicsContextCurrent(GraphicsContextHandle handle);
bool ActivateGraphicsContext(GraphicsContextHandle handle, bool skipDeviceNotify);
bool ActivateMasterGraphicsContext();
void ReleaseWindowGraphicsContext();
void DestroyGraphicsContext(GraphicsContextHandle* handle);
void DestroyMasterGraphicsContext();
void PresentGraphicsContext(GraphicsContextHandle handle);
void PresentCurrentGraphicsContext();
bool AcquireGraphicsContextOnThread();
void ReleaseGraphicsContextFromThread();
// The sRGB colour-space flag of the window system.
bool HasWGLColorspace();

// The context attributes of a level (the row of level 12 when the desktop
// context is forced).
GLContextVersion GetContextVersionAttribs(GLContextLevel level);
