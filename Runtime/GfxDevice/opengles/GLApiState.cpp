// The bound-state cache of GLApi: every setter compares with what GL was
// last told and issues its call only when the value changes.
#include <cstring>

#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLContextPlatform.h"
#include "Runtime/GfxDevice/opengles/GLDeviceState.h"
#include "Runtime/GfxDevice/opengles/GLEnumTables.h"

namespace
{
// Indexed by the kGLCap constants, so the order must match theirs. The same index is the bit
// position in m_EnabledCaps, which limits the table to 32 entries.
const GLenum kCapEnums[kGLCapCount] = {GL_BLEND,
                                       GL_CULL_FACE,
                                       GL_DEBUG_OUTPUT,
                                       GL_DEBUG_OUTPUT_SYNCHRONOUS,
                                       GL_DEPTH_TEST,
                                       GL_DITHER,
                                       GL_FRAMEBUFFER_SRGB,
                                       GL_LINE_SMOOTH,
                                       GL_MULTISAMPLE,
                                       GL_POLYGON_OFFSET_FILL,
                                       GL_POLYGON_OFFSET_LINE,
                                       GL_RASTERIZER_DISCARD,
                                       GL_SAMPLE_ALPHA_TO_COVERAGE,
                                       GL_SCISSOR_TEST,
                                       GL_STENCIL_TEST,
                                       GL_TEXTURE_CUBE_MAP_SEAMLESS,
                                       GL_PROGRAM_POINT_SIZE};
// The position in this table is also the slot in m_PlainBuffers. Other methods rely on fixed
// positions: 0 is the element array buffer and 1 the array buffer, the fallback for an index out
// of range.
const GLenum kPlainTargets[GLApi::kPlainBufferTargets] = {GL_ELEMENT_ARRAY_BUFFER,     GL_ARRAY_BUFFER,
                                                          GL_COPY_WRITE_BUFFER,        GL_COPY_READ_BUFFER,
                                                          GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER};
const GLenum kIndexedTargets[4] = {GL_UNIFORM_BUFFER, GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER,
                                   GL_ATOMIC_COUNTER_BUFFER};
// Number of tracked binding points for each entry of kIndexedTargets. BindBufferBase ignores an
// index at or above its limit, and ResetState clamps the driver's limits to these.
const int kIndexedLimits[4] = {64, 4, 24, 8};

// Texture targets by the index of the target table (2 is GL_TEXTURE_2D).
GLenum TextureTarget(const GLApi& api, int index)
{
    // An index without a mapping falls back to GL_TEXTURE_2D, so the caller gets a real target.
    const GLenum target = api.GetEnumTables().Target(index);
    return target == kGLUnmappedValue ? GL_TEXTURE_2D : target;
}

int Min(int a, int b)
{
    return a < b ? a : b;
}
} // namespace

// Stores the two objects without any GL call; ResetState binds them, so they should be set before
// it runs.
void GLApi::SetContextDefaults(GLContextObject framebuffer, GLContextObject vertexArray)
{
    m_DefaultFramebuffer = framebuffer;
    m_DefaultVertexArray = vertexArray;
}

// With caching off the call is issued whatever the recorded bit says, but the bit is still
// updated. ResetState uses this to bring GL and the record into step.
void GLApi::Enable(int cap)
{
    const uint32_t bit = 1u << cap;
    if (m_Caching && (m_EnabledCaps & bit) != 0)
        return;
    glEnable(kCapEnums[cap]);
    m_EnabledCaps |= bit;
}

void GLApi::Disable(int cap)
{
    const uint32_t bit = 1u << cap;
    if (m_Caching && (m_EnabledCaps & bit) == 0)
        return;
    glDisable(kCapEnums[cap]);
    m_EnabledCaps &= ~bit;
}

void GLApi::UseProgram(GLuint program, bool tessellation)
{
    // Stored before the early return, so the flag follows the latest call even when the program
    // itself is already bound.
    m_ProgramTessellation = tessellation;
    if (m_Caching && m_Program == program)
        return;
    glUseProgram(program);
    m_Program = program;
}

// Slot 0 is the draw binding and slot 1 the read binding; only the lowest bit of the argument
// counts.
void GLApi::BindFramebuffer(int which, GLContextObject framebuffer)
{
    which &= 1;
    // Compared even without caching: binding is frequent and always known.
    if (m_Framebuffers[which] == framebuffer)
        return;
    // Name 0 is the window's framebuffer whatever context handle comes with it, so two zero names
    // count as equal.
    if (framebuffer.name == 0 && m_Framebuffers[which].name == 0)
        return;
    const GLenum target = GetEnumTables().Target(which);
    GLuint name = framebuffer.name;
    // Framebuffer names belong to one context. A name from another context is replaced by -1, so
    // that an unrelated object with the same number here is not bound by mistake.
    if (name != 0 && framebuffer.context != m_ContextHandle)
        name = GLuint(-1);
    glBindFramebuffer(target, name);
    // GL_FRAMEBUFFER sets the draw and read bindings together, so both slots must be recorded;
    // otherwise the other slot would keep a stale value and skip a needed bind.
    if (target == GL_FRAMEBUFFER)
        m_Framebuffers[0] = m_Framebuffers[1] = framebuffer;
    else
        m_Framebuffers[which] = framebuffer;
}

// Tags the new name with the current context handle, which BindFramebuffer and DeleteFramebuffer
// later compare to recognise objects of another context.
GLContextObject GLApi::GenFramebuffer()
{
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    return {name, m_ContextHandle};
}

void GLApi::DeleteFramebuffer(GLContextObject framebuffer, GLContextObject defaultFramebuffer)
{
    // Slots that hold the doomed framebuffer are moved to the default one before deletion. If the
    // default itself is being deleted, they go to name 0 instead.
    const GLContextObject fallback =
        framebuffer == defaultFramebuffer ? GLContextObject{0, uintptr_t(-1)} : defaultFramebuffer;
    for (int which = 0; which < 2; ++which)
        if (m_Framebuffers[which] == framebuffer)
            BindFramebuffer(which, fallback);
    // GL silently ignores unused names in a delete, so -1 turns the call into a no-op for an
    // object of another context.
    GLuint name = framebuffer.context == m_ContextHandle ? framebuffer.name : GLuint(-1);
    if (framebuffer.name != 0)
        glDeleteFramebuffers(1, &name);
}

void GLApi::BindVertexArray(GLContextObject vertexArray)
{
    if (m_Caching && m_VertexArray == vertexArray)
        return;
    if (glBindVertexArray == nullptr)
        return;
    GLuint name = vertexArray.name;
    // Vertex arrays are not shared between contexts either, so a foreign name gets the same
    // replacement as in BindFramebuffer. The cache keeps the object as passed.
    if (name != 0 && vertexArray.context != m_ContextHandle)
        name = GLuint(-1);
    glBindVertexArray(name);
    m_VertexArray = vertexArray;
}

// Gives the target that BindBuffer would bind for the same index, so an update call can address
// the buffer just bound. Without real targets, the single upload target from the caps replaces the
// caller's choice.
GLenum GLApi::BufferUpdateTarget(int targetIndex) const
{
    const GLCapsRecord& gl = GetGraphicsCaps().gl;
    int index = targetIndex;
    if (!gl.useRealBufferTargets)
        index = gl.bufferUploadTarget;
    return index >= 0 && index < kPlainBufferTargets ? kPlainTargets[index] : GL_ARRAY_BUFFER;
}

void GLApi::BindBuffer(GLuint buffer, int targetIndex)
{
    const GLCapsRecord& gl = GetGraphicsCaps().gl;
    int index = gl.useRealBufferTargets ? targetIndex : gl.bufferUploadTarget;
    if (index < 0 || index >= kPlainBufferTargets)
        index = 1;
    if (m_Caching && m_PlainBuffers[index] == buffer)
        return;
    glBindBuffer(kPlainTargets[index], buffer);
    m_PlainBuffers[index] = buffer;
}

// Ignores the upload target from the caps, unlike BindBuffer, and so suits bindings where the
// target itself has a meaning to GL. Both share the slots of m_PlainBuffers, so they see each
// other's binds.
void GLApi::BindBufferAtRealTarget(int targetIndex, GLuint buffer)
{
    const int index = targetIndex >= 0 && targetIndex < kPlainBufferTargets ? targetIndex : 1;
    if (m_Caching && m_PlainBuffers[index] == buffer)
        return;
    glBindBuffer(kPlainTargets[index], buffer);
    m_PlainBuffers[index] = buffer;
}

void GLApi::BindElementArrayBuffer(GLuint buffer)
{
    if (m_Caching && m_PlainBuffers[0] == buffer)
        return;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    m_PlainBuffers[0] = buffer;
    // Only a real change of the index buffer marks the device state dirty; a bind skipped by the
    // cache leaves the flag alone.
    if (m_DeviceState != nullptr)
        m_DeviceState->dirty = 1;
}

void GLApi::BindArrayBuffer(GLuint buffer)
{
    if (m_Caching && m_PlainBuffers[1] == buffer)
        return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    m_PlainBuffers[1] = buffer;
}

void GLApi::BindBufferBase(int kind, int index, GLuint buffer)
{
    if (kind < 0 || kind > 3 || index < 0 || index >= kIndexedLimits[kind])
        return;
    if (m_Caching && m_IndexedBuffers[kind][index] == buffer)
        return;
    // This call also changes the generic binding of the target. None of the four indexed targets
    // is in kPlainTargets, so m_PlainBuffers stays correct.
    glBindBufferBase(kIndexedTargets[kind], index, buffer);
    m_IndexedBuffers[kind][index] = buffer;
}

// Clears every trace of the buffer from the cache before deleting it. GL may reuse the name for a
// new buffer, and a slot still holding the old number would make the next bind look redundant.
void GLApi::DeleteBuffer(GLuint buffer)
{
    if (buffer == 0)
        return;
    for (GLuint& bound : m_PlainBuffers)
        if (bound == buffer)
            bound = GLuint(-1);
    for (auto& kind : m_IndexedBuffers)
        for (GLuint& bound : kind)
            if (bound == buffer)
                bound = GLuint(-1);
    // An offset and stride of -1 serve as a record that ordinary attribute setups do not equal, so
    // the next VertexAttribPointer call is issued again.
    for (GLVertexAttribRecord& attrib : m_Attribs)
        if (attrib.buffer == buffer)
            attrib = GLVertexAttribRecord{uintptr_t(-1), -1, 0, 0};
    glDeleteBuffers(1, &buffer);
}

void GLApi::ActiveTexture(int unit)
{
    if (m_Caching && m_ActiveUnit == unit)
        return;
    glActiveTexture(GL_TEXTURE0 + unit);
    m_ActiveUnit = unit;
}

void GLApi::BindTexture(GLuint texture, int targetIndex)
{
    // A negative m_ActiveUnit means the unit is not known. The bind is then recorded under unit 0
    // and never skipped.
    const int unit = m_ActiveUnit < 0 ? 0 : m_ActiveUnit;
    if (m_Caching && m_ActiveUnit >= 0 && m_Textures[unit] == texture && m_TextureTargets[unit] == targetIndex)
        return;
    glBindTexture(TextureTarget(*this, targetIndex), texture);
    // Each unit remembers one texture and its target, although GL keeps a binding per target.
    // Alternating between two targets on a unit therefore repeats binds but does not miss one.
    if (unit < kMaxTextureUnits)
    {
        m_Textures[unit] = texture;
        m_TextureTargets[unit] = targetIndex;
    }
}

void GLApi::BindTextureOnUnit(int unit, GLuint texture, int targetIndex)
{
    ActiveTexture(unit);
    BindTexture(texture, targetIndex);
}

// Units that held the texture become -1, for the same name reuse reason as in DeleteBuffer. The
// recorded target can stay, since the texture comparison alone now fails.
void GLApi::DeleteTexture(GLuint texture)
{
    if (texture == 0)
        return;
    for (int unit = 0; unit < kMaxTextureUnits; ++unit)
        if (m_Textures[unit] == texture)
            m_Textures[unit] = GLuint(-1);
    glDeleteTextures(1, &texture);
}

void GLApi::BindSampler(int unit, GLuint sampler)
{
    if (unit < 0 || unit >= kMaxTextureUnits || glBindSampler == nullptr)
        return;
    if (m_Caching && m_Samplers[unit] == sampler)
        return;
    glBindSampler(unit, sampler);
    m_Samplers[unit] = sampler;
}

void GLApi::SetCullMode(int mode)
{
    if (m_Caching && m_CullMode == mode)
        return;
    m_CullMode = mode;
    // Mode 0 turns culling off and leaves the GL face setting as it was; 1 culls front faces and
    // other values cull back faces.
    if (mode == 0)
    {
        Disable(kGLCapCullFace);
        return;
    }
    glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
    Enable(kGLCapCullFace);
}

void GLApi::SetPatchVertices(int count)
{
    if ((m_Caching && m_PatchVertices == count) || glPatchParameteri == nullptr)
        return;
    glPatchParameteri(GL_PATCH_VERTICES, count);
    m_PatchVertices = count;
}

void GLApi::SetWireframe(bool on)
{
    if (!GetGraphicsCaps().gl.hasPolygonMode || glPolygonMode == nullptr)
        return;
    // m_Wireframe is -1 while the mode is unknown, which equals neither 0 nor 1, so the first call
    // gets through.
    if (m_Caching && m_Wireframe == int(on))
        return;
    if (on)
        Enable(kGLCapPolygonOffsetLine);
    else
        Disable(kGLCapPolygonOffsetLine);
    glPolygonMode(GL_FRONT_AND_BACK, on ? GL_LINE : GL_FILL);
    m_Wireframe = on ? 1 : 0;
}

void GLApi::SetClipPlanes(uint32_t mask)
{
    if (!GetGraphicsCaps().gl.hasClipDistance)
        return;
    // The XOR leaves just the planes that differ. With 0x3 recorded and 0x5 requested, changed is
    // 0x6: plane 1 is disabled, plane 2 enabled, and plane 0 is left alone. With caching off, all
    // eight are set.
    const uint32_t changed = m_Caching ? (mask ^ m_ClipPlanes) : 0xFFu;
    for (int n = 0; n < 8; ++n)
        if ((changed & (1u << n)) != 0)
        {
            if ((mask & (1u << n)) != 0)
                glEnable(GL_CLIP_DISTANCE0 + n);
            else
                glDisable(GL_CLIP_DISTANCE0 + n);
        }
    m_ClipPlanes = mask;
}

void GLApi::SetStencilState(const GLStencilState* state, int reference)
{
    // Compared even without caching.
    if (state == nullptr || (state == m_StencilState && reference == m_StencilRef))
        return;
    m_StencilState = state;
    m_StencilRef = reference;
    if (state->desc.enabled)
        Enable(kGLCapStencilTest);
    else
        Disable(kGLCapStencilTest);
    glStencilFuncSeparate(GL_FRONT, state->frontFunc, reference, state->desc.readMask);
    glStencilOpSeparate(GL_FRONT, state->frontFail, state->frontZFail, state->frontPass);
    glStencilFuncSeparate(GL_BACK, state->backFunc, reference, state->desc.readMask);
    glStencilOpSeparate(GL_BACK, state->backFail, state->backZFail, state->backPass);
    // Sets the write mask for both faces at once. The two faces share the read mask as well and
    // differ only in their functions and operations.
    glStencilMask(state->desc.writeMask);
}

void GLApi::EnableVertexAttrib(int index)
{
    const uint32_t bit = 1u << index;
    if (m_Caching && (m_EnabledAttribs & bit) != 0)
        return;
    glEnableVertexAttribArray(index);
    m_EnabledAttribs |= bit;
}

void GLApi::DisableVertexAttrib(int index)
{
    const uint32_t bit = 1u << index;
    if (m_Caching && (m_EnabledAttribs & bit) == 0)
        return;
    glDisableVertexAttribArray(index);
    m_EnabledAttribs &= ~bit;
}

void GLApi::VertexAttribPointer(int index, GLuint buffer, int kind, int components, int format, int stride,
                                uintptr_t offset)
{
    if (index < 0 || index >= kMaxVertexAttribs)
        return;
    // Comes before the record comparison because DisableVertexAttrib leaves the record in place. A
    // disabled attribute with an unchanged layout would otherwise stay off.
    EnableVertexAttrib(index);
    static const uint32_t kKindKeys[3] = {0, 1, 2};
    static const uint32_t kComponentKeys[5] = {3, 0, 4, 8, 12};
    static const uint32_t kFormatKeys[5] = {0, 16, 48, 32, 64};
    // Packs the layout into one comparable number: the kind in the low two bits, components 1 to 4
    // in the next two, and the format from bit 4 up. Kind 1 with 3 components and format 2 gives 1
    // | 8 | 48 = 57.
    const uint32_t key = kKindKeys[kind < 0 || kind > 2 ? 0 : kind] |
                         kComponentKeys[components < 0 || components > 4 ? 0 : components] |
                         kFormatKeys[format < 0 || format > 4 ? 0 : format];
    const GLVertexAttribRecord record{offset, stride, buffer, key};
    if (m_Caching && m_Attribs[index] == record)
        return;
    m_Attribs[index] = record;
    // GL captures the buffer bound to GL_ARRAY_BUFFER when the pointer is set, so the bind must
    // come first. The pointer argument is then a byte offset into that buffer.
    BindArrayBuffer(buffer);
    const GLenum type = GetEnumTables().VertexType(format);
    const void* pointer = reinterpret_cast<const void*>(offset);
    // Kind 2 keeps integers as integers in the shader. The other kinds are converted to floats,
    // with kind 1 normalized, for example an unsigned byte 255 to 1.0.
    if (kind == 2)
        glVertexAttribIPointer(index, components, type, stride, pointer);
    else
        glVertexAttribPointer(index, components, type, kind == 1 ? GL_TRUE : GL_FALSE, stride, pointer);
}

// Sets clear values only for the planes in the mask; a null color keeps the clear color GL already
// has. glClear obeys the current write masks and the scissor, so a depth clear needs depth writes
// switched on.
void GLApi::Clear(GLbitfield mask, const float* color, bool alphaOnly, float depth, int stencil)
{
    if (mask == 0)
        return;
    if ((mask & GL_COLOR_BUFFER_BIT) != 0 && color != nullptr)
        glClearColor(color[0], color[1], color[2], color[3]);
    if ((mask & GL_DEPTH_BUFFER_BIT) != 0)
    {
        if (GetGraphicsCaps().gl.hasClearDepthf || glClearDepth == nullptr)
            glClearDepthf(depth);
        else
            glClearDepth(depth);
    }
    if ((mask & GL_STENCIL_BUFFER_BIT) != 0)
        glClearStencil(stencil);
    if (alphaOnly)
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glClear(mask);
    // Opens all four channels again instead of restoring an earlier mask, so the color mask after
    // an alpha-only clear is always full.
    if (alphaOnly)
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void GLApi::DrawBuffers(int count, const GLenum* buffers)
{
    if (count <= 0)
        return;
    // OpenGL ES has no glDrawBuffer, so it takes the list form even for one buffer. On desktop a
    // single buffer prefers glDrawBuffer, and the last branch covers its absence.
    if ((count > 1 || IsGLESLevel(m_Level)) && glDrawBuffers != nullptr)
        glDrawBuffers(count, buffers);
    else if (glDrawBuffer != nullptr)
        glDrawBuffer(buffers[0]);
    else if (glDrawBuffers != nullptr)
        glDrawBuffers(count, buffers);
}

// Puts GL and the cache into one known state, for use when the recorded values can't be relied on.
// It needs a current context, since it issues GL calls throughout.
void GLApi::ResetState()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLCapsRecord& gl = caps.gl;
    // The handle has to be refreshed before the framebuffer and vertex array binds further down,
    // because they compare object contexts with it. Without a current context reported, the old
    // handle stays.
    GLContextPlatform* platform = GetGLContextPlatform();
    if (platform != nullptr && platform->GetCurrentContext() != 0)
        m_ContextHandle = platform->GetCurrentContext();
    // Turning caching off makes the setters below issue their calls even where the record already
    // matches.
    m_Caching = false;
    m_EnabledCaps = 0;

    for (int cap : {kGLCapDepthTest, kGLCapBlend, kGLCapSampleAlphaToCoverage, kGLCapStencilTest,
                    kGLCapPolygonOffsetFill, kGLCapScissorTest})
        Disable(cap);
    if (gl.hasSRGBWriteControl)
        Disable(kGLCapFramebufferSRGB);
    Enable(kGLCapDither);
    if (IsGLDesktopLevel(m_Level) && caps.hasMultiSample)
        Enable(kGLCapMultisample);
    if (gl.isDesktopContext)
        Enable(kGLCapTextureCubeMapSeamless);

    // Depth starts with the test on, a function that always passes and writes off, so draws
    // neither fail on depth nor change it until a state is applied.
    glDepthMask(GL_FALSE);
    Enable(kGLCapDepthTest);
    glDepthFunc(GL_ALWAYS);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);

    glStencilFuncSeparate(GL_FRONT, GL_ALWAYS, 0, 0xFF);
    glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilFuncSeparate(GL_BACK, GL_ALWAYS, 0, 0xFF);
    glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0xFF);
    // A null state matches no state that SetStencilState accepts, so the first one set is sent in
    // full.
    m_StencilState = nullptr;
    m_StencilRef = -1;

    m_CullMode = 2;
    glCullFace(GL_BACK);
    Enable(kGLCapCullFace);
    glFrontFace(GL_CW);

    m_Wireframe = -1;
    if (gl.hasPolygonMode)
        SetWireframe(false);
    if (gl.hasClipDistance)
        SetClipPlanes(0);

    // Units that the loop below does not reach stay at -1, meaning unknown, so a later bind there
    // is not skipped.
    for (GLuint& sampler : m_Samplers)
        sampler = GLuint(-1);
    if (gl.hasSamplerObjects && glBindSampler != nullptr)
        for (int unit = 0; unit < Min(kMaxTextureUnits, caps.maxSimultaneousTextures); ++unit)
        {
            glBindSampler(unit, 0);
            m_Samplers[unit] = 0;
        }

    for (GLuint& buffer : m_PlainBuffers)
        buffer = GLuint(-1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    m_PlainBuffers[0] = m_PlainBuffers[1] = 0;
    if (gl.hasDrawIndirect)
    {
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
        m_PlainBuffers[5] = 0;
    }
    if (gl.hasCopyBuffer)
    {
        glBindBuffer(GL_COPY_READ_BUFFER, 0);
        glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        m_PlainBuffers[2] = m_PlainBuffers[3] = 0;
    }
    const auto resetIndexed = [&](int kind, int limit)
    {
        for (int i = 0; i < Min(limit, kIndexedLimits[kind]); ++i)
        {
            glBindBufferBase(kIndexedTargets[kind], i, 0);
            // Recorded as unknown although 0 was just bound, so the next BindBufferBase on this
            // point reaches GL even when it passes 0.
            m_IndexedBuffers[kind][i] = GLuint(-1);
        }
    };
    if (gl.hasUniformBuffers)
        resetIndexed(kIndexedUniform, gl.maxUniformBufferBindings);
    m_PatchVertices = -1;
    if (caps.hasStreamOutput)
        resetIndexed(kIndexedTransformFeedback, gl.maxTransformFeedbackBuffers);
    if (caps.hasComputeShaders)
    {
        resetIndexed(kIndexedShaderStorage, gl.maxShaderStorageBufferBindings);
        resetIndexed(kIndexedAtomicCounter, gl.maxAtomicCounterBufferBindings);
        glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
        m_PlainBuffers[4] = 0;
    }

    glUseProgram(0);
    m_Program = 0;
    m_ProgramTessellation = false;

    m_ActiveUnit = -1;
    // Runs downwards so that unit 0 is the active one at the end. With 16 units it visits 15 first
    // and 0 last.
    for (int unit = Min(kMaxTextureUnits, caps.maxSimultaneousTextures) - 1; unit >= 0; --unit)
    {
        ActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        m_Textures[unit] = 0;
        m_TextureTargets[unit] = 2;
    }

    // The row length setting is absent from OpenGL ES 2, where setting it would raise an error.
    if (IsGLES3PlusLevel(m_Level) || IsGLDesktopLevel(m_Level))
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Alignment 1 means rows are tightly packed. A row of three RGB byte pixels takes 9 bytes,
    // where an alignment of 4 would pad it to 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // BindFramebuffer compares even with caching off, so the slots need a value that matches
    // nothing. The nonzero name also defeats its shortcut for two zero names.
    m_Framebuffers[0] = m_Framebuffers[1] = {GLuint(-1), kGLNoContextHandle};
    BindFramebuffer(0, m_DefaultFramebuffer);
    BindFramebuffer(1, {0, uintptr_t(-1)});

    m_VertexArray = {GLuint(-1), kGLNoContextHandle};
    if (gl.hasVertexArrayObjects)
        BindVertexArray(m_DefaultVertexArray);

    // Attribute enables belong to the bound vertex array, so this loop must follow the bind above
    // to act on the default one.
    for (int i = 0; i < Min(kMaxVertexAttribs, gl.maxVertexAttribs); ++i)
        glDisableVertexAttribArray(i);
    m_EnabledAttribs = 0;
    for (GLVertexAttribRecord& attrib : m_Attribs)
        attrib = GLVertexAttribRecord{};
    // Switched on last, once the records describe what GL was told.
    m_Caching = true;
}

// Rectangles are x, y, width and height, and are turned into corner pairs for GL. The framebuffers
// bound on entry are copied first and bound again at the end.
void GLApi::BlitFramebuffer(GLContextObject source, int readBuffer, GLContextObject destination,
                            GLContextObject temporary, const int sourceRect[4], const int destinationRect[4],
                            int maskKind)
{
    if (glBlitFramebuffer == nullptr)
        return;
    const GLContextObject oldDraw = m_Framebuffers[0], oldRead = m_Framebuffers[1];
    GLint oldReadBuffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &oldReadBuffer);
    // GL_SAMPLES describes the draw framebuffer, so the source is bound there briefly just to read
    // its sample count.
    BindFramebuffer(0, source);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    const bool scaled = sourceRect[2] != destinationRect[2] || sourceRect[3] != destinationRect[3];
    // Equal sizes copy with GL_NEAREST, and a scaled single-sampled source, say 800x600 to
    // 400x300, uses GL_LINEAR. The special filter is for scaling a multisampled source in one
    // blit.
    const GLenum filter = scaled && samples > 1 ? GLenum(0x90BB) : scaled ? GLenum(GL_LINEAR) : GLenum(GL_NEAREST);
    BindFramebuffer(1, source);
    GLenum newReadBuffer = GLenum(oldReadBuffer);
    if (readBuffer != 1)
    {
        // A readBuffer of 1 keeps the current setting. From 3 up the value selects a color
        // attachment, so 3 is attachment 0 and 5 is attachment 2. Framebuffer 0 has no attachments
        // and reads GL_BACK.
        newReadBuffer = source.name == 0  ? GLenum(GL_BACK)
                        : readBuffer == 0 ? GLenum(GL_NONE)
                        : readBuffer == 2 ? GLenum(GL_BACK)
                                          : GLenum(GL_COLOR_ATTACHMENT0 + readBuffer - 3);
        glReadBuffer(newReadBuffer);
    }
    const GLbitfield mask = GLEnumTables::BlitMask(maskKind);
    const int sx0 = sourceRect[0], sy0 = sourceRect[1], sx1 = sx0 + sourceRect[2], sy1 = sy0 + sourceRect[3];
    const int dx0 = destinationRect[0], dy0 = destinationRect[1], dx1 = dx0 + destinationRect[2],
              dy1 = dy0 + destinationRect[3];
    // Without scaled resolve, GL can't resolve samples and change the size in one blit. The first
    // blit resolves at equal size into temporary, the second scales from there. The temporary must
    // be single-sampled and reach the source's far corner: a rectangle at 100, 50 sized 800x600
    // needs at least 900x650.
    if (scaled && samples > 1 && !GetGraphicsCaps().gl.hasBlitScaledResolve)
    {
        BindFramebuffer(0, temporary);
        glBlitFramebuffer(sx0, sy0, sx1, sy1, sx0, sy0, sx1, sy1, mask, GL_NEAREST);
        BindFramebuffer(1, temporary);
        BindFramebuffer(0, destination);
        glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, GL_LINEAR);
    }
    else
    {
        BindFramebuffer(0, destination);
        glBlitFramebuffer(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
    }
    BindFramebuffer(1, oldRead);
    if (newReadBuffer != GLenum(oldReadBuffer))
        glReadBuffer(GLenum(oldReadBuffer));
    BindFramebuffer(0, oldDraw);
}
