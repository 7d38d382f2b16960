#pragma once

#include "Runtime/GfxDevice/opengles/GLDefinitions.h"

#include <cstdint>
#include <thread>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/GfxDevice/Types/GLContextLevel.h"

class GLEnumTables;
class GLDeviceState;
struct GraphicsCaps;
struct GLStencilState;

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

// A GL object name together with the context it belongs to (framebuffers and
// vertex arrays are not shared between contexts).
struct GLContextObject
{
    GLuint name = 0;
    uintptr_t context = 0;
    friend bool operator==(const GLContextObject& a, const GLContextObject& b)
    {
        return a.name == b.name && a.context == b.context;
    }
};

// Capabilities toggled with glEnable / glDisable, by bit of the cached mask.
enum GLCapIndex : int
{
    kGLCapBlend = 0,
    kGLCapCullFace = 1,
    kGLCapDebugOutput = 2,
    kGLCapDebugOutputSynchronous = 3,
    kGLCapDepthTest = 4,
    kGLCapDither = 5,
    kGLCapFramebufferSRGB = 6,
    kGLCapLineSmooth = 7,
    kGLCapMultisample = 8,
    kGLCapPolygonOffsetFill = 9,
    kGLCapPolygonOffsetLine = 10,
    kGLCapRasterizerDiscard = 11,
    kGLCapSampleAlphaToCoverage = 12,
    kGLCapScissorTest = 13,
    kGLCapStencilTest = 14,
    kGLCapTextureCubeMapSeamless = 15,
    kGLCapProgramPointSize = 16,
    kGLCapCount = 17
};

// The cached vertex attribute array of one attribute.
struct GLVertexAttribRecord
{
    uintptr_t offset = 0;
    int stride = 0;
    GLuint buffer = 0;
    uint32_t key = 0;
    friend bool operator==(const GLVertexAttribRecord& a, const GLVertexAttribRecord& b)
    {
        return a.offset == b.offset && a.stride == b.stride && a.buffer == b.buffer && a.key == b.key;
    }
};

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
    uintptr_t GetContextHandle() const
    {
        return m_ContextHandle;
    }
    int GetInteger(GLenum name) const;
    // 0 vendor, 1 renderer, 2 version, 3 extension string; never null.
    const char* GetString(int index) const;
    // 0 flushes, 1 finishes; other values do nothing.
    void Submit(int kind) const;
    void SetObjectLabel(int kind, GLuint object, GLsizei length, const char* text) const;
    void GetObjectLabel(int kind, GLuint object, GLsizei bufferSize, GLsizei* length, char* text) const;
    void InsertMarker(const char* text) const;

    GLEnumTables& GetEnumTables()
    {
        return *m_EnumTables;
    }
    const GLEnumTables& GetEnumTables() const
    {
        return *m_EnumTables;
    }
    // The level the entry points were loaded for (extension queries differ
    // at level 1).
    GLContextLevel GetLevel() const
    {
        return m_Level;
    }
    void SetLevelForQueries(GLContextLevel level)
    {
        m_Level = level;
    }

    // The cache of bound GL state. Every setter compares with the cached value
    // and skips the GL call when they agree and caching is on; -1 stands for
    // an unknown value.
    static constexpr int kMaxTextureUnits = 32;
    static constexpr int kMaxVertexAttribs = 15;
    static constexpr int kPlainBufferTargets = 6;
    enum IndexedBufferKind
    {
        kIndexedUniform = 0,
        kIndexedTransformFeedback = 1,
        kIndexedShaderStorage = 2,
        kIndexedAtomicCounter = 3
    };

    // Forgets every cached value and puts GL into the known default state.
    void ResetState();
    void SetDeviceState(GLDeviceState* state)
    {
        m_DeviceState = state;
    }
    // The current context's default framebuffer and vertex array, supplied by
    // the context registry.
    void SetContextDefaults(GLContextObject framebuffer, GLContextObject vertexArray);

    void Enable(int cap);
    void Disable(int cap);
    bool IsEnabled(int cap) const
    {
        return (m_EnabledCaps & (1u << cap)) != 0;
    }
    void UseProgram(GLuint program, bool tessellation);
    GLuint GetProgram() const
    {
        return m_Program;
    }
    // 0 draw, 1 read.
    void BindFramebuffer(int which, GLContextObject framebuffer);
    GLContextObject GetFramebufferBinding(int which) const
    {
        return m_Framebuffers[which & 1];
    }
    GLContextObject GenFramebuffer();
    void DeleteFramebuffer(GLContextObject framebuffer, GLContextObject defaultFramebuffer);
    void BindVertexArray(GLContextObject vertexArray);
    // Target index of the buffer-target table.
    void BindBuffer(GLuint buffer, int targetIndex);
    GLenum BufferUpdateTarget(int targetIndex) const;
    void BindElementArrayBuffer(GLuint buffer);
    // Binds at the target of the table index itself, whatever the upload
    // target rule says (copy sources and indirect arguments need their own).
    void BindBufferAtRealTarget(int targetIndex, GLuint buffer);
    void BindArrayBuffer(GLuint buffer);
    void BindBufferBase(int kind, int index, GLuint buffer);
    void DeleteBuffer(GLuint buffer);
    void ActiveTexture(int unit);
    int GetActiveTexture() const
    {
        return m_ActiveUnit;
    }
    void BindTexture(GLuint texture, int targetIndex);
    void BindTextureOnUnit(int unit, GLuint texture, int targetIndex);
    GLuint GetBoundTexture(int unit) const
    {
        return unit >= 0 && unit < kMaxTextureUnits ? m_Textures[unit] : 0;
    }
    int GetBoundTextureTarget(int unit) const
    {
        return unit >= 0 && unit < kMaxTextureUnits ? m_TextureTargets[unit] : 2;
    }
    void DeleteTexture(GLuint texture);
    void BindSampler(int unit, GLuint sampler);
    // 0 none, 1 front faces culled, 2 back faces culled.
    void SetCullMode(int mode);
    void SetPatchVertices(int count);
    void SetWireframe(bool on);
    void SetClipPlanes(uint32_t mask);
    void SetStencilState(const GLStencilState* state, int reference);
    void EnableVertexAttrib(int index);
    void DisableVertexAttrib(int index);
    // kind 0 float, 1 normalized, 2 integer; format is the vertex format byte.
    void VertexAttribPointer(int index, GLuint buffer, int kind, int components, int format, int stride,
                             uintptr_t offset);
    // Clears with the given parts; alphaOnly writes the alpha channel only.
    void Clear(GLbitfield mask, const float* color, bool alphaOnly, float depth, int stencil);
    // Copies a rectangle between framebuffers. readBuffer: 0 none, 1 keep,
    // 2 back, 3 + i colour attachment i; mask kind 0 colour, 1 depth,
    // 2 stencil, 3 colour and depth. The temporary framebuffer serves scaled
    // resolves where the driver cannot scale multisampled sources.
    void BlitFramebuffer(GLContextObject source, int readBuffer, GLContextObject destination, GLContextObject temporary,
                         const int sourceRect[4], const int destinationRect[4], int maskKind);
    // count > 1 or an ES level: glDrawBuffers; else glDrawBuffer.
    void DrawBuffers(int count, const GLenum* buffers);

    // Shaders and programs. Names 0 and -1 are ignored by the deleters, which
    // leave -1 behind; a failed check deletes the object the same way.
    GLuint CompileShader(int kind, const char* text);
    bool CheckShaderCompile(GLuint& shader);
    GLuint CreateProgramWithShaders(GLuint vertex, GLuint hull, GLuint domain, GLuint geometry, GLuint fragment);
    void LinkProgram(GLuint program);
    bool CheckProgramLink(GLuint& program);
    void DeleteShader(GLuint& shader);
    void DeleteProgram(GLuint& program);

private:
    template <typename T> bool TryLoad(T& member, const char* name, bool replace = false);

    uintptr_t m_ContextHandle = kGLNoContextHandle;
    std::thread::id m_Thread;
    GLContextLevel m_Level = kGLContextLevelNone;
    GLEnumTables* m_EnumTables = nullptr;

    GLDeviceState* m_DeviceState = nullptr;
    bool m_Caching = false;
    uint32_t m_EnabledCaps = 0;
    GLuint m_Program = 0;
    bool m_ProgramTessellation = false;
    GLContextObject m_Framebuffers[2] = {{GLuint(-1), kGLNoContextHandle}, {GLuint(-1), kGLNoContextHandle}};
    GLContextObject m_DefaultFramebuffer = {0, 0};
    GLuint m_PlainBuffers[kPlainBufferTargets] = {};
    GLuint m_IndexedBuffers[4][64] = {};
    GLContextObject m_VertexArray = {GLuint(-1), kGLNoContextHandle};
    GLContextObject m_DefaultVertexArray = {0, uintptr_t(-1)};
    uint32_t m_EnabledAttribs = 0;
    GLVertexAttribRecord m_Attribs[kMaxVertexAttribs];
    int m_ActiveUnit = -1;
    GLuint m_Textures[kMaxTextureUnits] = {};
    int m_TextureTargets[kMaxTextureUnits] = {};
    GLuint m_Samplers[kMaxTextureUnits] = {};
    int m_CullMode = -1;
    int m_PatchVertices = -1;
    int m_Wireframe = -1;
    uint32_t m_ClipPlanes = 0;
    const GLStencilState* m_StencilState = nullptr;
    int m_StencilRef = -1;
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
