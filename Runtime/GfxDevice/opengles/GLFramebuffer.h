#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLBlitProgram.h"

class GfxDeviceGLES;

// The OpenGL device's render surface: the shared record, then what GL holds.
struct GLRenderSurface : RenderSurface
{
    int32_t format;       // row of the GL format table
    uint8_t loadAction;   // 2: contents not needed when next bound
    uint8_t discard;      // 1: invalidate when rendering switches away
    uint8_t fromVRDevice; // 1: the texture is the VR runtime's, not the device's
    uint8_t spareByte;
    int32_t* sharedCount;
    GLuint renderbuffer;
    GLuint stencilRenderbuffer;
};

// Surface flags the device reads.
enum GLSurfaceFlags : int32_t
{
    kGLSurfaceMipMaps = 0x2,
    kGLSurfaceSRGB = 0x4,
    kGLSurfaceShadowMap = 0x8,
    kGLSurfaceNoBuffer = 0x40,
    kGLSurfaceAutoMips = 0x80,
    // Marked for VR use: the VR device's runtime may make the texture (an
    // array texture with it is attached as multiview).
    kGLSurfaceNative = 0x400
};

inline bool GLSurfaceHasBuffer(const RenderSurface* surface)
{
    return surface != nullptr && (surface->flags & kGLSurfaceNoBuffer) == 0;
}

// The framebuffer cache key: exactly the attachments of a setup.
struct GLFramebufferKey
{
    int colorCount = 0;
    int32_t colorTextures[8] = {};
    GLuint colorRenderbuffers[8] = {};
    bool hasDepth = false;
    GLuint depthRenderbuffer = 0;
    int32_t depthTexture = 0;
    GLuint stencilRenderbuffer = 0;
    int mipLevel = 0;
    int slice = 0;
    int face = 0;

    bool operator<(const GLFramebufferKey& other) const;
    bool operator==(const GLFramebufferKey& other) const { return !(*this < other) && !(other < *this); }
    bool Uses(const GLRenderSurface* surface) const;
};
GLFramebufferKey MakeGLFramebufferKey(const RenderTargetSetup& setup);

// The render-target state of one GL context: its framebuffer objects by
// attachment set, the pending and current setups, viewport and scissor.
class GLFramebufferManager
{
public:
    GLFramebufferManager(GfxDeviceGLES& device, GLApi& api);
    ~GLFramebufferManager();

    void SetRenderTargets(const RenderTargetSetup& setup);
    void ApplyPending();
    void Clear(uint32_t flags, const float* color, float depth, int stencil);
    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    GLContextObject GetFramebuffer(const RenderTargetSetup& setup);
    GLContextObject GetFramebufferForSurface(GLRenderSurface* color, GLRenderSurface* depth);
    void DestroySurface(GLRenderSurface* surface, bool currentContext);
    void Invalidate(const bool colors[8], bool depth);
    // Context activation and state invalidation: re-read bindings.
    void Resync(bool full);
    void ReadBackBufferSize();
    void ProcessDeferredReleases();
    // Device shut-down: forget without GL calls, keep the default keys.
    void DropCache();
    void SetBackBufferSurfaces(const GLRenderSurface* color, const GLRenderSurface* depth);

    const RenderTargetSetup& GetCurrentSetup() const { return m_Current; }
    const RenderTargetSetup& GetPendingSetup() const { return m_Pending; }
    const RenderTargetSetup& GetDefaultSetup() const { return m_Default; }
    GLContextObject GetCurrentFramebuffer() const { return m_CurrentFramebuffer; }
    GLContextObject GetDefaultFramebuffer() const { return m_DefaultFramebuffer; }
    GLRenderSurface* GetBackBufferColor() { return &m_BackColor; }
    GLRenderSurface* GetBackBufferDepth() { return &m_BackDepth; }
    size_t GetFramebufferCount() const { return m_Cache.size(); }
    GLBlitProgram& GetBlitProgram() { return m_Blit; }
    void SetDefaultLoadActions(uint8_t action);

private:
    void EnterDefaultKeys();
    void LabelFramebuffer(const RenderTargetSetup& setup, const GLFramebufferKey& key, GLuint framebuffer);
    void AttachTexture(const RenderTargetSetup& setup, GLRenderSurface* surface, GLenum attachment, GLuint texture,
                       bool multiview);
    void DeleteFramebuffersWhere(bool (*match)(const GLFramebufferKey&, const void*), const void* what);
    void ReapplyAfterLoss(bool pendingValid, bool currentValid);

    GfxDeviceGLES& m_Device;
    GLApi& m_Api;
    std::map<GLFramebufferKey, GLContextObject> m_Cache;
    GLRenderSurface m_BackColor{};
    GLRenderSurface m_BackDepth{};
    RenderTargetSetup m_Default{};
    RenderTargetSetup m_Current{};
    RenderTargetSetup m_Pending{};
    GLContextObject m_CurrentFramebuffer{};
    GLContextObject m_PendingFramebuffer{};
    GLContextObject m_DefaultFramebuffer{};
    bool m_CurrentBound = false;
    bool m_PendingValid = false;
    bool m_NeedsApply = false;
    bool m_DefaultEntered = false;
    RectInt m_DesiredViewport{}, m_AppliedViewport{}, m_DesiredScissor{}, m_AppliedScissor{};
    int m_BackWidth = 0, m_BackHeight = 0;
    std::vector<int32_t> m_TexturesToRelease;
    std::vector<GLuint> m_RenderbuffersToRelease;
    GLBlitProgram m_Blit;
};

// What one GL context owns.
struct GLContextRecord
{
    uintptr_t handle = 0;
    GLFramebufferManager* framebuffers = nullptr;
    GLContextObject defaultVertexArray{0, uintptr_t(-1)};
    int drawableWidth = 0, drawableHeight = 0;
};

// Every GL context the device has drawn with.
class GLContextRegistry
{
public:
    explicit GLContextRegistry(GfxDeviceGLES& device) : m_Device(device) {}
    ~GLContextRegistry();
    // handle 1 is the device's main context.
    GLContextRecord& Activate(GLApi& api, uintptr_t handle);
    GLContextRecord* GetCurrent() const { return m_Current; }
    // Drops the record of a context that is going away, without GL calls
    // (its objects die with it); the main context's record stays.
    void Forget(uintptr_t handle);
    template <typename F> void ForEach(F&& f)
    {
        for (auto& entry : m_Records)
            f(*entry.second);
    }

private:
    GfxDeviceGLES& m_Device;
    std::map<uintptr_t, GLContextRecord*> m_Records;
    GLContextRecord* m_Current = nullptr;
    GLContextRecord* m_Main = nullptr;
};

// The back-buffer size of the player's screen (GLWindowContext.cpp). Where it
// answers false the size of the context's drawable when it was first made
// current is used.
bool QueryScreenBackBufferSize(int* width, int* height);
