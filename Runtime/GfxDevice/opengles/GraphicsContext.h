#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GLContextLevel.h"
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
// OpenGL device and the player fill it at start-up. Every member may stay
// null: no device, no quality settings, no VR device.
struct GraphicsContextServices
{
    // The device exists, and its graphics API is one of the OpenGL ones.
    bool (*isDeviceCreated)() = nullptr;
    bool (*isGLDevice)() = nullptr;
    // The caller is the thread that executes device commands.
    bool (*isRealDeviceThread)() = nullptr;
    // 0 none, 1 threaded client, 2 client without a worker thread.
    int (*getThreadingMode)() = nullptr;
    void (*acquireThreadOwnership)() = nullptr;
    void (*releaseThreadOwnership)() = nullptr;
    // The device's reaction to a context becoming current; onMainThread picks
    // the main-thread device or the real one.
    void (*makeContextCurrent)(GraphicsContextHandle handle, bool onMainThread) = nullptr;
    // Finishes all GL work of the device before a context goes away.
    void (*finishDeviceWork)() = nullptr;
    // A context is about to be deleted: the device forgets what it kept for it
    // (its objects go with the context).
    void (*contextDestroyed)(GraphicsContextHandle handle) = nullptr;
    // The VR device's stereo query.
    bool (*getVRStereo)() = nullptr;
    // Full-screen mode copies its intermediate target into the window first.
    void (*beforePresent)() = nullptr;
    // The buffer pool's frame step after a present.
    void (*afterPresent)() = nullptr;
};
void SetGraphicsContextServices(const GraphicsContextServices& services);
const GraphicsContextServices& GetGraphicsContextServices();

void SetGraphicsContextClassName(const WString& name);
// Level obtained, 0 on failure.
GLContextLevel CreateMasterGraphicsContext(GLContextLevel level);
GraphicsContextHandle GetMasterGraphicsContext();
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
// Forgets the per-process profile choice and every window given a format;
// for tests that create contexts under different command lines.
void ResetGraphicsContextStateForTests();
