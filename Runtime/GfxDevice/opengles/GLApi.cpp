/*
 * Fills one object's table of GL function pointers from the current context and answers, mostly
 * from the context level and extension names, what that context can do. Init drives the sequence:
 * it publishes the object for GetGLApi, loads the core names, then the extension variants, and
 * afterwards has the caps record and enum tables built from the result. HasExtension needs both
 * the core pointers and m_Level, so neither it nor the free Supports checks give useful answers
 * before loading. Those checks keep no results and query again on each call. The label and marker
 * helpers depend on the filled caps record as well as on the pointers.
 */
#include "Runtime/GfxDevice/opengles/GLApi.h"

#include <cstring>

#include "Runtime/Foundation/CommandLine/CommandLine.h"
#include "Runtime/GfxDevice/opengles/GLCapabilities.h"
#include "Runtime/GfxDevice/opengles/GLContextPlatform.h"
#include "Runtime/GfxDevice/opengles/GLEnumTables.h"
#include "Runtime/GfxDevice/opengles/GLProgramBinaryCache.h"
#include "Runtime/GfxDevice/opengles/GraphicsContext.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

namespace
{
// Not owned: Init points it at the object being initialised, and that object's destructor clears
// it.
GLApi* s_GLApi = nullptr;

// Whole-word test of an extension string: an occurrence followed by a space or
// by the end of the string.
bool ExtensionStringHas(const char* list, const char* name)
{
    // name must not be null, since its length is taken before any test; list may be null, as
    // glGetString can return that.
    const size_t length = strlen(name);
    // An empty name would otherwise match at the first space or at the terminator and count as
    // present.
    if (list == nullptr || length == 0)
        return false;
    // A hit inside a longer name is passed over: searching GL_EXT_texture in
    // "GL_EXT_texture_storage GL_EXT_texture" first lands before an underscore, so the search
    // resumes one character on and accepts the second hit.
    for (const char* p = strstr(list, name); p != nullptr; p = strstr(p + 1, name))
        if (p[length] == ' ' || p[length] == '\0')
            return true;
    return false;
}
} // namespace

void* GetGLProcAddress(const char* name)
{
    GLContextPlatform* platform = GetGLContextPlatform();
    return platform != nullptr ? platform->GetProcAddress(name) : nullptr;
}

GLApi* GetGLApi()
{
    return s_GLApi;
}

GLApi::GLApi() : m_Thread(std::this_thread::get_id())
{
    // Only allocated here; the tables get their contents in Init, once the caps and the final
    // level are known.
    m_EnumTables = NewLabelled<GLEnumTables>(kMemGfxDevice);
}

GLApi::~GLApi()
{
    DeleteLabelled(m_EnumTables, kMemGfxDevice);
    // Another object may have run Init since, and its registration must survive this destruction.
    if (s_GLApi == this)
        s_GLApi = nullptr;
}

// Looks a name up and stores it only when found, so a failed lookup never erases a pointer that is
// already there. The result tells whether the member is usable by this call: true without any
// lookup when it was already set and replace is off. The cast applies the member's signature
// unchecked, so name must be a function with the same parameters.
template <typename T> bool GLApi::TryLoad(T& member, const char* name, bool replace)
{
    if (member != nullptr && !replace)
        return true;
    void* entry = GetGLProcAddress(name);
    if (entry != nullptr)
        member = reinterpret_cast<T>(entry);
    return entry != nullptr;
}

// The order of the lookups is the order of preference, because TryLoad without replace fills only
// members that are still null.
void GLApi::LoadEntryPoints(GLContextLevel level)
{
    // Must come first: the HasExtension calls below choose their query method by m_Level.
    m_Level = level;
// Each member is looked up under its own name and assigned even when the result is null. This has
// to precede the extension blocks, since HasExtension calls glGetString, glGetIntegerv and
// glGetStringi through these members.
#define GL_CORE_ENTRY(name, type) name = reinterpret_cast<type>(GetGLProcAddress(#name));
#include "Runtime/GfxDevice/opengles/GLCoreFunctions.def"
#undef GL_CORE_ENTRY

    if (HasExtension("GL_ARB_draw_buffers_blend"))
    {
        TryLoad(glBlendFuncSeparatei, "glBlendFuncSeparateiARB");
        TryLoad(glBlendEquationi, "glBlendEquationiARB");
        TryLoad(glBlendEquationSeparatei, "glBlendEquationSeparateiARB");
    }
    // The one lookup that replaces a core pointer: where the EXT name resolves it wins, otherwise
    // the core pointer stays. The IMG, APPLE and NV names further down are reached only if both
    // were missing.
    TryLoad(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT", true);
    TryLoad(glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT");
    TryLoad(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG");
    TryLoad(glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG");
    TryLoad(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
    TryLoad(glResolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE");
    TryLoad(glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");

    // The debug functions carry the KHR suffix on OpenGL ES and none on desktop GL, so the same
    // member is filled from glObjectLabelKHR or from glObjectLabel.
    const char* suffix = IsGLESLevel(level) ? "KHR" : "";
    const auto debugName = [suffix](const char* base) { return String(base) + suffix; };
    if (IsGLESLevel(level) || IsGLDesktopLevel(level))
    {
        // The temporary String lives until the end of the full statement, so the pointer from CStr
        // stays valid during the lookup.
        TryLoad(glDebugMessageControl, debugName("glDebugMessageControl").CStr());
        TryLoad(glDebugMessageCallback, debugName("glDebugMessageCallback").CStr());
        TryLoad(glDebugMessageInsert, debugName("glDebugMessageInsert").CStr());
        TryLoad(glObjectLabel, debugName("glObjectLabel").CStr());
        TryLoad(glGetObjectLabel, debugName("glGetObjectLabel").CStr());
        TryLoad(glPushDebugGroup, debugName("glPushDebugGroup").CStr());
        TryLoad(glPopDebugGroup, debugName("glPopDebugGroup").CStr());
    }
    // These names are tried without asking for their extension. Some window systems return a
    // pointer even for functions the context does not support, so callers should go by the
    // capability flags and not by a non-null member alone.
    TryLoad(glPushGroupMarker, "glPushGroupMarkerEXT");
    TryLoad(glPopGroupMarker, "glPopGroupMarkerEXT");
    TryLoad(glLabelObjectEXT, "glLabelObjectEXT");
    TryLoad(glGetObjectLabelEXT, "glGetObjectLabelEXT");
    TryLoad(glGenQueries, "glGenQueriesEXT");
    TryLoad(glDeleteQueries, "glDeleteQueriesEXT");
    TryLoad(glGetQueryObjectui64v, "glGetQueryObjectui64vEXT");
    TryLoad(glBeginQuery, "glBeginQueryEXT");
    TryLoad(glEndQuery, "glEndQueryEXT");
    TryLoad(glGetQueryObjectui64v, "glGetQueryObjectui64vNV");

    // glTexBuffer is not filled by the core list; at a level outside both branches this function
    // leaves it as it was.
    if (level == kGLContextLevelES31 || level == kGLContextLevelES31AEP)
        TryLoad(glTexBuffer, "glTexBufferEXT");
    else if (IsGLLevelInRange(level, kGLContextLevelCore43, kGLContextLevelCore45))
        TryLoad(glTexBuffer, "glTexBuffer");
    if (HasExtension("GL_OES_texture_3D"))
    {
        TryLoad(glTexImage3D, "glTexImage3DOES");
        TryLoad(glTexSubImage3D, "glTexSubImage3DOES");
    }
    if (HasExtension("GL_OES_vertex_array_object"))
    {
        TryLoad(glBindVertexArray, "glBindVertexArrayOES");
        TryLoad(glDeleteVertexArrays, "glDeleteVertexArraysOES");
        TryLoad(glGenVertexArrays, "glGenVertexArraysOES");
    }
    // The choice between EXT and NV follows the reported extension, not the lookup: if EXT is
    // reported but its function is not found, the NV name is not tried.
    if (HasExtension("GL_EXT_draw_buffers"))
        TryLoad(glDrawBuffers, "glDrawBuffersEXT");
    else if (HasExtension("GL_NV_draw_buffers"))
        TryLoad(glDrawBuffers, "glDrawBuffersNV");
    if (HasExtension("GL_NV_read_buffer"))
        TryLoad(glReadBuffer, "glReadBufferNV");
    if (HasExtension("GL_NV_framebuffer_blit"))
        TryLoad(glBlitFramebuffer, "glBlitFramebufferNV");
    // glDiscardFramebufferEXT takes the same target, count and attachment list as
    // glInvalidateFramebuffer, which lets both share one member.
    if (HasExtension("GL_EXT_discard_framebuffer"))
        TryLoad(glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (HasExtension("GL_EXT_map_buffer_range"))
    {
        TryLoad(glMapBufferRange, "glMapBufferRangeEXT");
        TryLoad(glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        // The EXT name is tried only if the member was null and the OES lookup failed as well.
        if (!TryLoad(glUnmapBuffer, "glUnmapBufferOES"))
            TryLoad(glUnmapBuffer, "glUnmapBufferEXT");
    }
    if (HasExtension("GL_OES_map_buffer"))
    {
        TryLoad(glMapBuffer, "glMapBufferOES");
        TryLoad(glUnmapBuffer, "glUnmapBufferOES");
    }
    if (HasExtension("GL_OES_get_program_binary"))
    {
        TryLoad(glGetProgramBinary, "glGetProgramBinaryOES");
        TryLoad(glProgramBinary, "glProgramBinaryOES");
    }
    if (HasExtension("GL_OES_copy_image"))
        TryLoad(glCopyImageSubData, "glCopyImageSubDataOES");
    else if (HasExtension("GL_EXT_copy_image"))
        TryLoad(glCopyImageSubData, "glCopyImageSubDataEXT");
    if (HasExtension("GL_OES_tessellation_shader"))
        TryLoad(glPatchParameteri, "glPatchParameteriOES");
    else if (HasExtension("GL_EXT_tessellation_shader"))
        TryLoad(glPatchParameteri, "glPatchParameteriEXT");
    if (HasExtension("GL_OES_draw_elements_base_vertex"))
    {
        TryLoad(glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        TryLoad(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (HasExtension("GL_EXT_draw_elements_base_vertex"))
    {
        TryLoad(glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        TryLoad(glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    if (HasExtension("GL_ARB_sparse_texture"))
        TryLoad(glTexPageCommitment, "glTexPageCommitmentARB");
    else if (HasExtension("GL_EXT_sparse_texture"))
        TryLoad(glTexPageCommitment, "glTexPageCommitmentEXT");
    if (HasExtension("GL_EXT_texture_storage"))
    {
        TryLoad(glTexStorage2D, "glTexStorage2DEXT");
        TryLoad(glTexStorage3D, "glTexStorage3DEXT");
    }
    if (HasExtension("GL_KHR_blend_equation_advanced"))
        TryLoad(glBlendBarrier, "glBlendBarrierKHR");
    else if (HasExtension("GL_NV_blend_equation_advanced"))
        TryLoad(glBlendBarrier, "glBlendBarrierNV");
    if (IsGLESLevel(level) && HasExtension("GL_OVR_multiview"))
        TryLoad(glFramebufferTextureMultiview, "glFramebufferTextureMultiviewOVR");
}

// Asks the driver anew on each call and compares whole names. With the NoExtensions option every
// query is false, which also skips the guarded blocks of LoadEntryPoints and leaves the capability
// checks with what the level alone grants.
bool GLApi::HasExtension(const char* name) const
{
    if (HasCommandLineArgument(CommandLineOption::NoExtensions))
        return false;
    // ES 2.0 has no glGetStringi and returns all names in one space-separated string; the other
    // levels are read name by name, because core profiles no longer accept GL_EXTENSIONS in
    // glGetString.
    if (m_Level == kGLContextLevelES20)
    {
        if (glGetString == nullptr)
            return false;
        return ExtensionStringHas(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
    }
    if (glGetIntegerv == nullptr || glGetStringi == nullptr)
        return false;
    // Stays 0 if the query fails, so the loop is skipped and the answer is false.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (extension != nullptr && strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

// Unlike HasExtension this ignores the NoExtensions option and shows what the driver reports. The
// indexed path puts a space before each name, giving " GL_A GL_B"; the ES 2.0 path returns the
// driver's string unchanged.
String GLApi::GetExtensionsString() const
{
    if (m_Level == kGLContextLevelES20)
    {
        const char* all = glGetString != nullptr ? reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)) : nullptr;
        return String(all != nullptr ? all : "");
    }
    String result;
    if (glGetIntegerv == nullptr || glGetStringi == nullptr)
        return result;
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        result += " ";
        result += extension != nullptr ? extension : "";
    }
    return result;
}

void GLApi::Init(GLContextLevel* level)
{
    GLContextPlatform* platform = GetGLContextPlatform();
    m_ContextHandle = platform != nullptr ? platform->GetCurrentContext() : kGLNoContextHandle;
    // The object may have been constructed on another thread; the one that calls Init takes over.
    m_Thread = std::this_thread::get_id();
    // From here GetGLApi returns this object, although its entry points are loaded only a few
    // lines later.
    s_GLApi = this;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gl.level = *level;
    LoadEntryPoints(*level);
    // Needs the loaded entry points, and may lower *level. The steps after it must therefore read
    // *level again and not rely on the requested value.
    InitializeGraphicsCapsGL(*this, caps, level);
    // Later extension queries follow the final level; Init does not load the entry points a second
    // time for it.
    m_Level = *level;
    m_EnumTables->Build(caps, *level);
    DetectRenderTextureFormats(*this, caps);
    // The record is filled: the derived flags (the deferred paths) follow
    // from the context's shader level.
    caps.shaderLevel = caps.shaderCaps;
    caps.UpdateDerivedCaps();
}

// Refuses the no-context value and keeps the previous handle, so a caller can't detach the object
// this way.
bool GLApi::SetContextHandle(uintptr_t handle)
{
    if (handle == kGLNoContextHandle)
        return false;
    m_ContextHandle = handle;
    return true;
}

// name must be a query that yields a single integer, as there is room for just one. A missing
// entry point gives 0, which callers can't tell from a real 0.
int GLApi::GetInteger(GLenum name) const
{
    GLint value = 0;
    if (glGetIntegerv != nullptr)
        glGetIntegerv(name, &value);
    return value;
}

const char* GLApi::GetString(int index) const
{
    if (glGetString == nullptr || index < 0 || index > 3)
        return "";
    // The four GL names are consecutive, GL_VENDOR being 0x1F00: index 2 gives 0x1F02, GL_VERSION.
    // Index 3 asks for GL_EXTENSIONS, which a core profile rejects with null, and that becomes an
    // empty string.
    const GLubyte* text = glGetString(GLenum(GL_VENDOR + index));
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// glFlush only sends the queued commands on, while glFinish blocks until they have completed.
void GLApi::Submit(int kind) const
{
    if (kind == 0 && glFlush != nullptr)
        glFlush();
    else if (kind == 1 && glFinish != nullptr)
        glFinish();
}

// hasDebugLabel decides whether labels are set at all, hasDebugMarkers which function sets them;
// there is no fallback to the other one if the chosen pointer is null. length is passed on
// unchanged, and the functions differ on special values: negative means null-terminated text to
// glObjectLabel, zero means it to glLabelObjectEXT. A positive length means the same to both.
void GLApi::SetObjectLabel(int kind, GLuint object, GLsizei length, const char* text) const
{
    const GLCapsRecord& gl = GetGraphicsCaps().gl;
    if (!gl.hasDebugLabel)
        return;
    const GLenum identifier = m_EnumTables->LabelKind(kind);
    if (gl.hasDebugMarkers && glObjectLabel != nullptr)
        glObjectLabel(identifier, object, length, text);
    else if (!gl.hasDebugMarkers && glLabelObjectEXT != nullptr)
        glLabelObjectEXT(identifier, object, length, text);
}

// Chooses the function as SetObjectLabel does. When no call is made, length and text are left
// untouched, so the caller must initialise them.
void GLApi::GetObjectLabel(int kind, GLuint object, GLsizei bufferSize, GLsizei* length, char* text) const
{
    const GLCapsRecord& gl = GetGraphicsCaps().gl;
    if (!gl.hasDebugLabel)
        return;
    const GLenum identifier = m_EnumTables->LabelKind(kind);
    if (gl.hasDebugMarkers && glGetObjectLabel != nullptr)
        glGetObjectLabel(identifier, object, bufferSize, length, text);
    else if (!gl.hasDebugMarkers && glGetObjectLabelEXT != nullptr)
        glGetObjectLabelEXT(identifier, object, bufferSize, length, text);
}

void GLApi::InsertMarker(const char* text) const
{
    if (!GetGraphicsCaps().gl.hasDebugMarkers || glDebugMessageInsert == nullptr)
        return;
    // The length of -1 tells GL that text is null-terminated.
    glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1,
                         text);
}

// ---- the extension checks ------------------------------------------------

namespace
{
bool Desktop(GLContextLevel level)
{
    return IsGLDesktopLevel(level);
}
bool ES3Plus(GLContextLevel level)
{
    return IsGLES3PlusLevel(level);
}
// The bounds are raw GLContextLevel values, as are the plain numbers compared with level below.
// Renumbering that enum would change the outcome of these checks without a compile error.
bool Range(GLContextLevel level, int first, int last)
{
    return IsGLLevelInRange(level, first, last);
}
// Stops at the first name found; an empty list gives false.
bool Any(const GLApi& api, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (api.HasExtension(name))
            return true;
    return false;
}
// Folds the version into one comparable number, 3.2 into 32 and 4.0 into 40, which orders
// correctly while the minor version is a single digit. The caps record must already hold the
// version: zeros give 0, below every threshold used here.
int GLVersion(const GraphicsCaps& caps)
{
    return caps.gl.glMajorVersion * 10 + caps.gl.glMinorVersion;
}
// Case-sensitive substring match, so "Radeon HD 4" also covers a renderer named "Radeon HD 4850".
bool RendererHas(const GraphicsCaps& caps, const char* text)
{
    return strstr(caps.rendererString.CStr(), text) != nullptr;
}
} // namespace

bool SupportsMultipleRenderTargets(const GLApi& api, GLContextLevel level)
{
    if (Desktop(level) || ES3Plus(level))
        return true;
    // With the NV extensions both are required: one adds the call that selects several buffers,
    // the other the attachment points beyond the single one of ES 2.0.
    if (level == kGLContextLevelES20)
        return api.HasExtension("WEBGL_draw_buffers") ||
               (api.HasExtension("GL_NV_draw_buffers") && api.HasExtension("GL_NV_fbo_color_attachments"));
    return false;
}

bool SupportsComputeShaders(const GLApi& api, GLContextLevel level, bool clamped)
{
    if (Range(level, 10, 12) || level == 3 || level == 4)
        return true;
    // All three are required, because a compute shader has no outputs of its own and can return
    // results only through image or buffer writes.
    return !clamped && api.HasExtension("GL_ARB_compute_shader") &&
           api.HasExtension("GL_ARB_shader_image_load_store") &&
           api.HasExtension("GL_ARB_shader_storage_buffer_object");
}

// Shows the scheme that several checks below share: a level that includes the feature answers
// first, whatever clamped says, and clamped only shuts off the extension route.
bool SupportsInstancing(const GLApi& api, GLContextLevel level, bool clamped)
{
    if (Desktop(level) || ES3Plus(level))
        return true;
    return !clamped && Any(api, {"GL_NV_draw_instanced", "GL_EXT_draw_instanced", "GL_ARB_draw_instanced",
                                 "ANGLE_instanced_arrays"});
}

bool SupportsBaseVertexDraws(const GLApi& api, GLContextLevel level, bool clamped)
{
    if (Desktop(level))
        return true;
    return !clamped && Any(api, {"GL_EXT_draw_elements_base_vertex", "GL_OES_draw_elements_base_vertex",
                                 "GL_ARB_draw_elements_base_vertex"});
}

bool SupportsCopyImage(const GLApi& api, GLContextLevel level, bool clamped)
{
    if (Range(level, 10, 12) || level == 4)
        return true;
    return !clamped && Any(api, {"GL_ARB_copy_image", "GL_OES_copy_image", "GL_EXT_copy_image"});
}

bool SupportsTessellation(const GLApi& api, GLContextLevel level, bool clamped)
{
    if (Range(level, 7, 12))
        return true;
    // Level 4 is exempt from clamping: there the extension list still decides, while a clamped
    // level 3 returns false here.
    if (clamped && level != 4)
        return false;
    return Any(api, {"GL_ARB_tessellation_shader", "GL_OES_tessellation_shader", "GL_EXT_tessellation_shader"});
}

bool SupportsGeometryShaders(const GLApi& api, GLContextLevel level, bool clamped)
{
    if (Desktop(level))
        return true;
    // The same exemption of level 4 as in SupportsTessellation.
    if (clamped && level != 4)
        return false;
    return Any(api, {"GL_ARB_geometry_shader4", "GL_OES_geometry_shader", "GL_EXT_geometry_shader"});
}

bool SupportsFramebufferBlit(const GLApi& api, GLContextLevel level, bool clamped)
{
    if (Desktop(level) || ES3Plus(level))
        return true;
    if (clamped)
        return false;
    // The NV route needs the read-buffer extension too, since a blit takes its colour source from
    // the buffer chosen with glReadBuffer.
    return (api.HasExtension("GL_NV_framebuffer_blit") && api.HasExtension("GL_NV_read_buffer")) ||
           api.HasExtension("GL_ARB_framebuffer_blit");
}

bool SupportsTextureMaxLevel(const GLApi& api, GLContextLevel level)
{
    return level != kGLContextLevelES20 || api.HasExtension("GL_APPLE_texture_max_level");
}

bool SupportsTextureStorage(const GLApi& api, GLContextLevel level, bool clamped, const GraphicsCaps& caps)
{
    // Placed before the level test so that it overrides it: an AMD context of version 3.3 gives 33
    // and is refused even at a level that would otherwise qualify.
    if (caps.gl.isAMD && GLVersion(caps) < 40)
        return false;
    if (Range(level, 9, 12) || ES3Plus(level))
        return true;
    if (clamped)
        return false;
    if (api.HasExtension("GL_ARB_texture_storage"))
        return true;
    if (api.HasExtension("GL_EXT_texture_storage"))
    {
        // SupportsTextureMaxLevel fails only at the ES 2.0 level, so this concerns that level
        // alone: a recorded glesVersion of 2 gives false, 3 gives true.
        if (IsGLESLevel(level) && !SupportsTextureMaxLevel(api, level))
            return caps.gl.glesVersion > 2;
        return true;
    }
    return false;
}

bool SupportsMultisampledRenderTargets(const GLApi& api, GLContextLevel level, bool clamped, const GraphicsCaps& caps)
{
    // Overrides the level as well: an Intel context of version 3.1 gives 31 and is refused
    // although desktop levels otherwise pass.
    if (caps.gl.isIntel && GLVersion(caps) < 32)
        return false;
    if (Desktop(level) || ES3Plus(level))
        return true;
    if (clamped)
        return false;
    if (Any(api, {"GL_EXT_multisampled_render_to_texture", "GL_IMG_multisampled_render_to_texture",
                  "GL_ARB_framebuffer_object", "GL_APPLE_framebuffer_multisample"}))
        return true;
    // The NV multisample extension covers only the storage; the blit is needed to resolve the
    // samples into a plain target.
    return api.HasExtension("GL_NV_framebuffer_multisample") && api.HasExtension("GL_NV_framebuffer_blit");
}

bool SupportsDisjointTimerQuery(const GLApi& api, bool clamped, const GraphicsCaps& caps)
{
    // For these GPUs the extension is ignored even when reported. SupportsTimerQuery can still
    // return true for them through the level or the ARB and NV timer extensions.
    if (caps.gl.isNVIDIA || caps.gl.isTegra || caps.gl.isAdreno || clamped)
        return false;
    return api.HasExtension("GL_EXT_disjoint_timer_query");
}

bool SupportsTimerQuery(const GLApi& api, GLContextLevel level, bool clamped, const GraphicsCaps& caps)
{
    if (Range(level, 6, 12))
        return true;
    if (clamped)
        return false;
    return Any(api, {"GL_ARB_timer_query", "GL_NV_timer_query"}) || SupportsDisjointTimerQuery(api, clamped, caps);
}

// No extension query is involved: ES levels depend on the window system's colorspace support,
// other levels on being desktop GL.
bool SupportsSRGB(GLContextLevel level)
{
    if (IsGLESLevel(level))
        return HasWGLColorspace();
    return Desktop(level);
}

bool SupportsS3TC(const GLApi& api, GLContextLevel level, bool clamped)
{
    if (Desktop(level))
        return true;
    return !clamped && Any(api, {"GL_EXT_texture_compression_s3tc", "WEBGL_compressed_texture_s3tc",
                                 "WEBKIT_WEBGL_compressed_texture_s3tc"});
}

bool SupportsETC2(const GLApi& api, GLContextLevel level, bool clamped, const GraphicsCaps& caps)
{
    // Comes first so that AMD is refused even at levels that would otherwise qualify.
    if (caps.gl.isAMD)
        return false;
    if (Range(level, 10, 12) || ES3Plus(level))
        return true;
    return !clamped && Any(api, {"GL_ARB_ES3_compatibility", "WEBGL_compressed_texture_es3"});
}

bool SupportsFloatRenderTargets(const GLApi& api, GLContextLevel level, bool clamped)
{
    if (Desktop(level) || ES3Plus(level))
        return true;
    return !clamped && Any(api, {"GL_EXT_color_buffer_float", "GL_ARB_texture_float", "WEBGL_color_buffer_float"});
}

bool SupportsDepthTextures(const GLApi& api, GLContextLevel level)
{
    // Only ES 2.0 needs an extension for this, and it is asked for regardless of clamping, as the
    // function takes no such flag.
    if (level != kGLContextLevelES20)
        return true;
    return Any(api, {"GL_OES_depth_texture", "GL_GOOGLE_depth_texture", "WEBGL_depth_texture", "GL_WEBGL_depth_texture",
                     "GL_ARB_depth_texture"});
}

int GetTransformFeedbackBufferCount(const GLApi& api, GLContextLevel level)
{
    if (level == kGLContextLevelES20)
        return 0;
    if (Range(level, 7, 12))
    {
        // Capped at 4: a driver limit of 8 gives 4, a limit of 2 gives 2. If the limit can't be
        // queried, GetInteger returns 0 and so does this.
        const int count = api.GetInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS);
        return count < 4 ? count : 4;
    }
    if (level == 5 || level == 6 || ES3Plus(level))
        return 1;
    return 0;
}

bool IsDesktopGLContext(GLContextLevel level)
{
    // The command-line option makes the answer true at any level, ES included.
    return Desktop(level) || HasCommandLineArgument(CommandLineOption::ForceDesktopGlcontext);
}

// Not a pure query: each call that succeeds also runs InitProgramBinaryCache, so it should be
// called only where starting the cache is wanted.
bool SupportsProgramBinary(const GLApi& api, GLContextLevel level, bool clamped, const GraphicsCaps& caps)
{
    if (RendererHas(caps, "Immersion") || caps.gl.isVivante)
        return false;
    // Levels from Core41 up and ES 3 and later skip the extension test; the others need one of the
    // two extensions and no clamping.
    if (level < kGLContextLevelCore41 && !ES3Plus(level))
    {
        if (clamped || !Any(api, {"GL_OES_get_program_binary", "GL_ARB_get_program_binary"}))
            return false;
    }
    // A driver may offer the functions yet list no binary format, in which case no program could
    // be stored. A missing glGetIntegerv also ends here, since GetInteger then returns 0.
    if (api.GetInteger(GL_NUM_PROGRAM_BINARY_FORMATS) == 0)
        return false;
    InitProgramBinaryCache();
    return true;
}

// Returns a grade, not a yes or no, so 1 and 2 must be kept apart. Higher grades are tested first
// among the extensions: a context with both a swizzle and a BGRA8888 extension gets 2. The
// renderer names come before everything, so a "Radeon HD 4850" gets 0 at any level.
int GetSwizzleSupport(const GLApi& api, GLContextLevel level, bool clamped, const GraphicsCaps& caps)
{
    if (RendererHas(caps, "Radeon HD 2") || RendererHas(caps, "Radeon HD 3") || RendererHas(caps, "Radeon HD 4"))
        return 0;
    if (Range(level, 6, 12) || ES3Plus(level))
        return 2;
    if (level == 5)
        return 1;
    if (clamped)
        return 0;
    if (Any(api, {"GL_ARB_texture_swizzle", "GL_EXT_texture_swizzle"}))
        return 2;
    if (Any(api,
            {"GL_APPLE_texture_format_BGRA8888", "GL_EXT_texture_format_BGRA8888", "GL_IMG_texture_format_BGRA8888"}))
        return 1;
    return 0;
}
