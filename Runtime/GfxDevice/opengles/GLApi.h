#pragma once

#include "Runtime/GfxDevice/opengles/GLDefinitions.h"

#include <cstdint>
#include <thread>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"

class GLEnumTables;
struct GraphicsCaps;

// Entry points only OpenGL ES or vendor extensions name.
using GLFramebufferTexture2DMultisampleFunction = void(APIENTRYP)(GLenum, GLenum, GLenum, GLuint, GLint, GLsizei);
using GLResolveMultisampleFramebufferFunction = void(APIENTRYP)();
using GLPushGroupMarkerFunction = void(APIENTRYP)(GLsizei, const GLchar*);
using GLPopGroupMarkerFunction = void(APIENTRYP)();
using GLLabelObjectFunction = void(APIENTRYP)(GLenum, GLuint, GLsizei, const GLchar*);
using GLGetObjectLabelEXTFunction = void(APIENTRYP)(GLenum, GLuint, GLsizei, GLsizei*, GLchar*);
using GLFramebufferTextureMultiviewFunction = void(APIENTRYP)(GLenum, GLenum, GLuint, GLint, GLint, GLsizei);

// The context handle value that stands for no context.
constexpr uintptr_t kGLNoContextHandle = 0xDEADDEAD;
// An engine value without a GL counterpart.
constexpr uint32_t kGLUnmappedValue = 0xBEEFBEEF;

// Finds a GL entry point of the current context's window system; null when
// the driver lacks it.
void* GetGLProcAddress(const char* name);

// Every GL call of the OpenGL device goes through this object: its table of
// entry points (null where the driver has none), the extension query that
// every capability decision uses, the named extension checks and a few thin
// utilities. It is used only by the thread that owns the device.
class GLApi
{
public:
    GLApi();
    ~GLApi();
    GLApi(const GLApi&) = delete;
    GLApi& operator=(const GLApi&) = delete;

#define GL_CORE_ENTRY(name, type) type name = nullptr;
#include "Runtime/GfxDevice/opengles/GLCoreFunctions.def"
#undef GL_CORE_ENTRY

    // Members that only extension variants fill.
    GLFramebufferTexture2DMultisampleFunction glFramebufferTexture2DMultisample = nullptr;
    GLResolveMultisampleFramebufferFunction glResolveMultisampleFramebuffer = nullptr;
    PFNGLDEBUGMESSAGECONTROLPROC glDebugMessageControl = nullptr;
    PFNGLDEBUGMESSAGECALLBACKPROC glDebugMessageCallback = nullptr;
    PFNGLDEBUGMESSAGEINSERTPROC glDebugMessageInsert = nullptr;
    PFNGLOBJECTLABELPROC glObjectLabel = nullptr;
    PFNGLGETOBJECTLABELPROC glGetObjectLabel = nullptr;
    PFNGLPUSHDEBUGGROUPPROC glPushDebugGroup = nullptr;
    PFNGLPOPDEBUGGROUPPROC glPopDebugGroup = nullptr;
    GLPushGroupMarkerFunction glPushGroupMarker = nullptr;
    GLPopGroupMarkerFunction glPopGroupMarker = nullptr;
    GLLabelObjectFunction glLabelObjectEXT = nullptr;
    GLGetObjectLabelEXTFunction glGetObjectLabelEXT = nullptr;
    PFNGLTEXBUFFERPROC glTexBuffer = nullptr;
    PFNGLMAPBUFFERPROC glMapBuffer = nullptr;
    PFNGLTEXPAGECOMMITMENTARBPROC glTexPageCommitment = nullptr;
    PFNGLBLENDBARRIERKHRPROC glBlendBarrier = nullptr;
    GLFramebufferTextureMultiviewFunction glFramebufferTextureMultiview = nullptr;

    // Fills the table: core names first, then the extension variants.
    void LoadEntryPoints(GLContextLevel level);
    bool HasExtension(const char* name) const;
    // Every extension name, for the log.
    String GetExtensionsString() const;
    // Binds the object to the current context and fills entry points, caps
    // and translation tables; the level may come back lower.
    void Init(GLContextLevel* level);

    bool SetContextHandle(uintptr_t handle);
    uintptr_t GetContextHandle() const { return m_ContextHandle; }
    int GetInteger(GLenum name) const;
    // 0 vendor, 1 renderer, 2 version, 3 extension string; never null.
    const char* GetString(int index) const;
    // 0 flushes, 1 finishes; other values do nothing.
    void Submit(int kind) const;
    void SetObjectLabel(int kind, GLuint object, GLsizei length, const char* text) const;
    void GetObjectLabel(int kind, GLuint object, GLsizei bufferSize, GLsizei* length, char* text) const;
    void InsertMarker(const char* text) const;

    GLEnumTables& GetEnumTables() { return *m_EnumTables; }
    const GLEnumTables& GetEnumTables() const { return *m_EnumTables; }
    // The level the entry points were loaded for (extension queries differ
    // at level 1).
    GLContextLevel GetLevel() const { return m_Level; }
    void SetLevelForQueries(GLContextLevel level) { m_Level = level; }

private:
    template <typename T> bool TryLoad(T& member, const char* name, bool replace = false);

    uintptr_t m_ContextHandle = kGLNoContextHandle;
    std::thread::id m_Thread;
    GLContextLevel m_Level = kGLContextLevelNone;
    GLEnumTables* m_EnumTables = nullptr;
};

// The device's object from GLApi::Init on; null before.
GLApi* GetGLApi();

// The extension checks that capability decisions use. "clamped" is the
// "force-clamped" option: extension-only features are then off.
bool SupportsMultipleRenderTargets(const GLApi& api, GLContextLevel level);
bool SupportsComputeShaders(const GLApi& api, GLContextLevel level, bool clamped);
bool SupportsInstancing(const GLApi& api, GLContextLevel level, bool clamped);
bool SupportsBaseVertexDraws(const GLApi& api, GLContextLevel level, bool clamped);
bool SupportsCopyImage(const GLApi& api, GLContextLevel level, bool clamped);
bool SupportsTessellation(const GLApi& api, GLContextLevel level, bool clamped);
bool SupportsGeometryShaders(const GLApi& api, GLContextLevel level, bool clamped);
bool SupportsFramebufferBlit(const GLApi& api, GLContextLevel level, bool clamped);
bool SupportsTextureMaxLevel(const GLApi& api, GLContextLevel level);
bool SupportsTextureStorage(const GLApi& api, GLContextLevel level, bool clamped, const GraphicsCaps& caps);
bool SupportsMultisampledRenderTargets(const GLApi& api, GLContextLevel level, bool clamped, const GraphicsCaps& caps);
bool SupportsDisjointTimerQuery(const GLApi& api, bool clamped, const GraphicsCaps& caps);
bool SupportsTimerQuery(const GLApi& api, GLContextLevel level, bool clamped, const GraphicsCaps& caps);
bool SupportsSRGB(GLContextLevel level);
bool SupportsS3TC(const GLApi& api, GLContextLevel level, bool clamped);
bool SupportsETC2(const GLApi& api, GLContextLevel level, bool clamped, const GraphicsCaps& caps);
bool SupportsFloatRenderTargets(const GLApi& api, GLContextLevel level, bool clamped);
bool SupportsDepthTextures(const GLApi& api, GLContextLevel level);
int GetTransformFeedbackBufferCount(const GLApi& api, GLContextLevel level);
bool IsDesktopGLContext(GLContextLevel level);
// Starts the program binary cache when every condition holds.
bool SupportsProgramBinary(const GLApi& api, GLContextLevel level, bool clamped, const GraphicsCaps& caps);
int GetSwizzleSupport(const GLApi& api, GLContextLevel level, bool clamped, const GraphicsCaps& caps);

// Starts the program binary cache; installed by the program code.
void SetGLProgramBinaryCacheStarter(void (*start)());
