/*
 * Creates, caches and binds GL framebuffers for render target setups, and keeps one such manager
 * per GL context. SetRenderTargets records a pending setup and finds its framebuffer, but the
 * bind, viewport and scissor wait until ApplyPending, which Clear also runs. Framebuffers are
 * cached under a key made from the attached objects and the mip, slice and face. Destroying a
 * surface removes the framebuffers that use it and falls back to another target if it was active.
 * The registry creates a record on a context's first activation and treats the first one as the
 * main context.
 */
#include "Runtime/GfxDevice/opengles/GLFramebuffer.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLContextPlatform.h"
#include "Runtime/GfxDevice/opengles/GLEnumTables.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

namespace
{

// An unchecked downcast: the surface must really be a GLRenderSurface. Null stays null.
GLRenderSurface* AsGL(RenderSurface* surface)
{
    return static_cast<GLRenderSurface*>(surface);
}

bool SameRect(const RectInt& a, const RectInt& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool SetupUses(const RenderTargetSetup& setup, const RenderSurface* surface)
{
    // Compares addresses, not GL names, so a copy of a surface is not recognised. The bound of 8
    // guards the fixed array against a larger count.
    for (int i = 0; i < setup.colorCount && i < 8; ++i)
        if (setup.color[i] == surface)
            return true;
    return setup.depth == surface;
}

void RemoveFromSetup(RenderTargetSetup& setup, const RenderSurface* surface)
{
    // The remaining colours move down to close the gap: {A, B, C} without B becomes {A, C} with a
    // count of 2. C's attachment index thus changes from 2 to 1. Writing in place works because
    // kept does not run ahead of i.
    int kept = 0;
    for (int i = 0; i < setup.colorCount && i < 8; ++i)
        if (setup.color[i] != surface)
            setup.color[kept++] = setup.color[i];
    for (int i = kept; i < 8; ++i)
        setup.color[i] = nullptr;
    setup.colorCount = kept;
    if (setup.depth == surface)
        setup.depth = nullptr;
}

int32_t TextureOf(const RenderSurface* surface)
{
    // 0 stands for no texture, which the key comparisons rely on.
    return surface != nullptr ? surface->textureID.m_ID : 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Keys

bool GLFramebufferKey::operator<(const GLFramebufferKey& o) const
{
    // Orders the keys for the cache. The count comes first so that the loop below compares slots
    // both keys have; slots past the count are ignored. A new field in the key must be compared
    // here too, or two different setups would share one framebuffer.
    if (colorCount != o.colorCount)
        return colorCount < o.colorCount;
    for (int i = 0; i < colorCount; ++i)
    {
        if (colorTextures[i] != o.colorTextures[i])
            return colorTextures[i] < o.colorTextures[i];
        if (colorRenderbuffers[i] != o.colorRenderbuffers[i])
            return colorRenderbuffers[i] < o.colorRenderbuffers[i];
    }
    if (hasDepth != o.hasDepth)
        return hasDepth < o.hasDepth;
    // Both keys agree on hasDepth by now. Without depth the three names are not part of the
    // identity and are skipped.
    if (hasDepth)
    {
        if (depthRenderbuffer != o.depthRenderbuffer)
            return depthRenderbuffer < o.depthRenderbuffer;
        if (depthTexture != o.depthTexture)
            return depthTexture < o.depthTexture;
        if (stencilRenderbuffer != o.stencilRenderbuffer)
            return stencilRenderbuffer < o.stencilRenderbuffer;
    }
    if (mipLevel != o.mipLevel)
        return mipLevel < o.mipLevel;
    if (slice != o.slice)
        return slice < o.slice;
    return face < o.face;
}

bool GLFramebufferKey::Uses(const GLRenderSurface* surface) const
{
    // The surface must not be null, since its renderbuffers are read below. Mip, slice and face
    // are not considered, so a surface matches every framebuffer it is attached to, whichever part
    // of it is used.
    const int32_t texture = TextureOf(surface);
    // A name of 0 means absent. Without the zero tests a surface that has no renderbuffer would
    // match each key with an empty renderbuffer slot.
    for (int i = 0; i < colorCount; ++i)
        if ((texture != 0 && colorTextures[i] == texture) ||
            (surface->renderbuffer != 0 && colorRenderbuffers[i] == surface->renderbuffer))
            return true;
    return hasDepth && ((texture != 0 && depthTexture == texture) ||
                        (surface->renderbuffer != 0 && depthRenderbuffer == surface->renderbuffer) ||
                        (surface->stencilRenderbuffer != 0 && stencilRenderbuffer == surface->stencilRenderbuffer));
}

GLFramebufferKey MakeGLFramebufferKey(const RenderTargetSetup& setup)
{
    GLFramebufferKey key;
    // Clamped to 0 to 8, so a count of -1 becomes 0 and 12 becomes 8.
    key.colorCount = setup.colorCount < 0 ? 0 : (setup.colorCount > 8 ? 8 : setup.colorCount);
    // A single colour without a buffer is treated as a depth-only target. With two or more colours
    // the count stays, so that the other slots keep their attachment numbers.
    if (key.colorCount == 1 && !GLSurfaceHasBuffer(setup.color[0]))
        key.colorCount = 0;
    for (int i = 0; i < key.colorCount; ++i)
        if (const GLRenderSurface* surface = static_cast<const GLRenderSurface*>(setup.color[i]))
        {
            key.colorTextures[i] = TextureOf(surface);
            key.colorRenderbuffers[i] = surface->renderbuffer;
        }
    const GLRenderSurface* depth = static_cast<const GLRenderSurface*>(setup.depth);
    // GetFramebuffer applies the same buffer test before attaching depth, so the key and the
    // attachments agree.
    key.hasDepth = GLSurfaceHasBuffer(depth);
    if (key.hasDepth)
    {
        key.depthTexture = TextureOf(depth);
        key.depthRenderbuffer = depth->renderbuffer;
        key.stencilRenderbuffer = depth->stencilRenderbuffer;
    }
    key.mipLevel = setup.mipLevel;
    key.slice = setup.depthSlice;
    key.face = setup.cubemapFace;
    return key;
}

// ---------------------------------------------------------------------------
// GLFramebufferManager

GLFramebufferManager::GLFramebufferManager(GfxDeviceGLES& device, GLApi& api) : m_Device(device), m_Api(api)
{
    // The back buffer is described by surfaces the manager owns, so it can pass through the same
    // setup and key code as a texture target. Format 3 is a row number in the GL format table, the
    // RGBA8 row.
    m_BackColor.samples = m_BackDepth.samples = 1;
    m_BackColor.dim = m_BackDepth.dim = 2;
    m_BackColor.backBuffer = m_BackDepth.backBuffer = 1;
    m_BackColor.colorSurface = 1;
    m_BackColor.format = 3;
    // m_Default points at this object's own members, and so do the copies in m_Current and
    // m_Pending. A bytewise copy of the manager would still point into the original.
    m_Default.color[0] = &m_BackColor;
    m_Default.depth = &m_BackDepth;
    m_Default.colorCount = 1;
    m_Default.cubemapFace = -1;
    m_Current = m_Pending = m_Default;
}

GLFramebufferManager::~GLFramebufferManager() = default;

void GLFramebufferManager::SetBackBufferSurfaces(const GLRenderSurface* color, const GLRenderSurface* depth)
{
    // The contents are copied into the existing members so that the pointers in the setups stay
    // valid. Null leaves that surface as it was.
    if (color != nullptr)
        m_BackColor = *color;
    if (depth != nullptr)
        m_BackDepth = *depth;
    // The copy has overwritten these marks, and SetRenderTargets and Clear recognise the back
    // buffer by them.
    m_BackColor.backBuffer = m_BackDepth.backBuffer = 1;
    m_BackColor.colorSurface = 1;
}

void GLFramebufferManager::SetDefaultLoadActions(uint8_t action)
{
    // ApplyPending acts on the value 2 and then resets the surface's action to 0, so the setting
    // lasts for one application.
    m_BackColor.loadAction = m_BackDepth.loadAction = action;
    m_Default.extra[0] = action;
}

void GLFramebufferManager::EnterDefaultKeys()
{
    // Runs once until DropCache resets the flag.
    if (m_DefaultEntered)
        return;
    m_DefaultEntered = true;
    // With the default setup's key in the cache, GetFramebuffer returns the context's own
    // framebuffer and does not build a new one for it.
    m_Cache[MakeGLFramebufferKey(m_Default)] = m_DefaultFramebuffer;
    // When the default framebuffer is a named object, a key with one empty colour slot and face -1
    // still leads to framebuffer 0.
    if (m_DefaultFramebuffer.name != 0)
    {
        GLFramebufferKey nullKey;
        nullKey.colorCount = 1;
        nullKey.face = -1;
        m_Cache[nullKey] = {0, uintptr_t(-1)};
    }
}

void GLFramebufferManager::AttachTexture(const RenderTargetSetup& setup, GLRenderSurface* surface, GLenum attachment,
                                         GLuint texture, bool multiview)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLenum target =
        GLenum(caps.gl.framebufferAttachTarget != 0 ? caps.gl.framebufferAttachTarget : GL_FRAMEBUFFER);
    int level = setup.mipLevel;
    // Level 0 is rendered in place of the requested level, with a warning. The cache key keeps the
    // requested level.
    if (level != 0 && !caps.gl.hasRenderToMipLevel)
    {
        WarningString("Warning: Rendering to mipmap levels other than zero is not supported on this device");
        level = 0;
    }
    const int slice = setup.depthSlice;
    // The numbers follow the engine texture dimensions: 3 is 3D, 4 cube, 5 2D array and 6 cube
    // array. Anything else is attached as a 2D texture.
    switch (surface->dim)
    {
    case 4:
        // Slice -1 asks for a layered attachment of the whole texture, and then cubemapFace has no
        // influence.
        if (slice == -1 && m_Api.glFramebufferTexture != nullptr)
            m_Api.glFramebufferTexture(target, attachment, texture, level);
        else
        {
            // The face enums are consecutive, so the clamped face is simply added: -1 gives face
            // 0, the positive X side, and 7 gives face 5.
            const int face = setup.cubemapFace < 0 ? 0 : (setup.cubemapFace > 5 ? 5 : setup.cubemapFace);
            m_Api.glFramebufferTexture2D(target, attachment, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, texture, level);
        }
        return;
    case 3:
    case 5:
    case 6:
        // Multiview is tried first and needs a 2D array with slice -1; the surface depth is the
        // number of views, starting at layer 0. If neither this nor a layered attachment is
        // possible, slice -1 becomes layer 0.
        if (surface->dim == 5 && slice == -1 && multiview && caps.gl.hasMultiview &&
            m_Api.glFramebufferTextureMultiview != nullptr)
            m_Api.glFramebufferTextureMultiview(GL_DRAW_FRAMEBUFFER, attachment, texture, level, 0, surface->depth);
        else if (slice == -1 && m_Api.glFramebufferTexture != nullptr)
            m_Api.glFramebufferTexture(target, attachment, texture, level);
        else
            m_Api.glFramebufferTextureLayer(target, attachment, texture, level, slice < 0 ? 0 : slice);
        return;
    default:
        // With automatic resolve the texture itself is single-sampled and the driver resolves the
        // samples into it, so no separate resolve blit is needed.
        if (surface->samples > 1 && caps.hasMultiSampleAutoResolve && m_Api.glFramebufferTexture2DMultisample)
            m_Api.glFramebufferTexture2DMultisample(target, attachment, GL_TEXTURE_2D, texture, level,
                                                    surface->samples);
        else
            m_Api.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture, level);
    }
}

void GLFramebufferManager::LabelFramebuffer(const RenderTargetSetup& setup, const GLFramebufferKey& key,
                                            GLuint framebuffer)
{
    // The framebuffer takes the label its attachments share, if they do.
    char first[128] = {}, label[128];
    bool have = false;
    // Reads one attachment's label. The first call stores it and succeeds, and later calls compare
    // against it. Two attachments named Shadow give the framebuffer that name, while an unlabelled
    // one among them reads as an empty string and prevents it.
    const auto compare = [&](const GLRenderSurface* surface)
    {
        const GLTextureRecord* record = m_Device.FindTextureRecord(surface->textureID);
        GLsizei length = 0;
        // Cleared beforehand so that a query that writes nothing reads as an empty label and not
        // as the previous attachment's.
        label[0] = 0;
        if (record != nullptr && record->name != 0)
            m_Api.GetObjectLabel(7, record->name, sizeof(label), &length, label);
        else
            m_Api.GetObjectLabel(8, surface->renderbuffer, sizeof(label), &length, label);
        if (!have)
        {
            memcpy(first, label, sizeof(first));
            have = true;
            return true;
        }
        return strcmp(first, label) == 0;
    };
    for (int i = 0; i < key.colorCount; ++i)
        if (GLSurfaceHasBuffer(setup.color[i]) && !compare(static_cast<const GLRenderSurface*>(setup.color[i])))
            return;
    if (setup.depth != nullptr && !compare(static_cast<const GLRenderSurface*>(setup.depth)))
        return;
    if (have && first[0] != 0)
        m_Api.SetObjectLabel(9, framebuffer, GLsizei(strlen(first)), first);
}

GLContextObject GLFramebufferManager::GetFramebuffer(const RenderTargetSetup& setup)
{
    // The default keys must be in the cache before the lookup, or the default setup would miss and
    // get a new framebuffer.
    EnterDefaultKeys();
    const GLFramebufferKey key = MakeGLFramebufferKey(setup);
    auto found = m_Cache.find(key);
    if (found != m_Cache.end())
        return found->second;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLenum target =
        GLenum(caps.gl.framebufferAttachTarget != 0 ? caps.gl.framebufferAttachTarget : GL_FRAMEBUFFER);
    const GLContextObject framebuffer = m_Api.GenFramebuffer();
    // Building needs the new framebuffer bound. The old binding is put back at the end, so a
    // lookup does not change what the caller is drawing to.
    const GLContextObject previous = m_Api.GetFramebufferBinding(0);
    m_Api.BindFramebuffer(0, framebuffer);
    bool anyMultiview = false;
    // Uses the key's count, which is 0 for a depth-only target even when the setup's count is 1.
    for (int i = 0; i < key.colorCount; ++i)
    {
        GLRenderSurface* surface = AsGL(setup.color[i]);
        if (!GLSurfaceHasBuffer(surface))
            continue;
        const GLTextureRecord* record = m_Device.FindTextureRecord(surface->textureID);
        const bool multiview = (surface->flags & kGLSurfaceNative) != 0;
        // Remembered for the depth attachment, because GL demands the same number of views on all
        // attachments of a multiview framebuffer.
        anyMultiview |= multiview;
        // A surface without a live texture, or with format 0, is attached through its
        // renderbuffer.
        if (record != nullptr && record->name != 0 && surface->format != 0)
            AttachTexture(setup, surface, GL_COLOR_ATTACHMENT0 + i, record->name, multiview);
        else
            m_Api.glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER, surface->renderbuffer);
    }
    GLRenderSurface* depth = AsGL(setup.depth);
    if (GLSurfaceHasBuffer(depth))
    {
        const GLFormatRow& row = m_Api.GetEnumTables().RowRecord(depth->format);
        const bool hasStencil = (row.flags & kGLFormatStencil) != 0;
        const GLTextureRecord* record = m_Device.FindTextureRecord(depth->textureID);
        if (record != nullptr && record->name != 0)
        {
            AttachTexture(setup, depth, GL_DEPTH_ATTACHMENT, record->name, anyMultiview);
            // Stencil comes from a separate renderbuffer if there is one, otherwise from the same
            // depth-stencil texture, which GL wants attached at both points. In the remaining case
            // the stencil point is explicitly emptied.
            if (hasStencil && !caps.gl.adrenoNoDepthCubemap)
            {
                if (depth->stencilRenderbuffer != 0)
                    m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                                    depth->stencilRenderbuffer);
                else
                    AttachTexture(setup, depth, GL_STENCIL_ATTACHMENT, record->name, anyMultiview);
            }
            else
                m_Api.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        }
        else
        {
            m_Api.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
            // The same choice for renderbuffers: none for a format without stencil, then the
            // separate one, then the shared depth-stencil buffer.
            const GLuint stencil = !hasStencil                       ? 0
                                   : depth->stencilRenderbuffer != 0 ? depth->stencilRenderbuffer
                                                                     : depth->renderbuffer;
            m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        }
    }
    // The draw buffer list is part of the framebuffer object, so setting it once at creation is
    // enough. Colours {A, empty, C} give attachment 0, GL_NONE and attachment 2, which keeps
    // shader output 2 on C.
    if (key.colorCount > 0 && caps.gl.hasDrawBuffers)
    {
        GLenum buffers[8];
        for (int i = 0; i < key.colorCount; ++i)
            buffers[i] = GLSurfaceHasBuffer(setup.color[i]) ? GLenum(GL_COLOR_ATTACHMENT0 + i) : GLenum(GL_NONE);
        m_Api.DrawBuffers(key.colorCount, buffers);
    }
    else if (key.colorCount == 0 && caps.gl.lacksES2Compatibility)
    {
        const GLenum none = GL_NONE;
        m_Api.DrawBuffers(1, &none);
    }
    if (caps.gl.hasDebugLabel)
        LabelFramebuffer(setup, key, framebuffer.name);
    m_Api.BindFramebuffer(0, previous);
    m_Cache[key] = framebuffer;
    return framebuffer;
}

GLContextObject GLFramebufferManager::GetFramebufferForSurface(GLRenderSurface* color, GLRenderSurface* depth)
{
    // Goes through the same cache as full setups. A colour without a buffer makes this a
    // depth-only framebuffer.
    RenderTargetSetup setup{};
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.depth = depth;
    setup.cubemapFace = -1;
    return GetFramebuffer(setup);
}

void GLFramebufferManager::Invalidate(const bool colors[8], bool depth)
{
    if (!GetGraphicsCaps().gl.hasInvalidateFramebuffer || m_Api.glInvalidateFramebuffer == nullptr)
        return;
    // This works on whatever is bound at the moment, so the call must come before the old target
    // is unbound or after the new one is bound. Framebuffer 0 takes GL_COLOR, GL_DEPTH and
    // GL_STENCIL; a framebuffer object takes attachment enums.
    const bool isDefault = m_Api.GetFramebufferBinding(0).name == 0;
    // Room for eight colours plus depth and stencil, the largest list the code below can build.
    GLenum list[10];
    int count = 0;
    for (int i = 0; i < 8; ++i)
        if (colors[i])
            list[count++] = isDefault ? GL_COLOR : GLenum(GL_COLOR_ATTACHMENT0 + i);
    if (depth)
    {
        if (!isDefault)
        {
            list[count++] = GL_DEPTH_ATTACHMENT;
            list[count++] = GL_STENCIL_ATTACHMENT;
        }
        else if (GLRenderSurface* surface = AsGL(m_Current.depth))
        {
            if ((m_Api.GetEnumTables().RowRecord(surface->format).flags & kGLFormatDepth) != 0)
            {
                list[count++] = GL_DEPTH;
                list[count++] = GL_STENCIL;
            }
        }
    }
    if (count > 0)
        m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, list);
}

void GLFramebufferManager::SetRenderTargets(const RenderTargetSetup& setup)
{
    EnterDefaultKeys();
    bool colors[8] = {};
    bool depth = false, any = false;
    // Discard requests belong to the target being left, which is still m_Current and still bound.
    // Resetting the mark makes a request count once.
    for (int i = 0; i < m_Current.colorCount && i < 8; ++i)
        if (GLRenderSurface* surface = AsGL(m_Current.color[i]); surface != nullptr && surface->discard == 1)
        {
            colors[i] = any = true;
            surface->discard = 0;
        }
    if (GLRenderSurface* surface = AsGL(m_Current.depth); surface != nullptr && surface->discard == 1)
    {
        depth = any = true;
        surface->discard = 0;
    }
    if (any)
        Invalidate(colors, depth);
    m_Pending = setup;
    m_PendingValid = true;
    // The manager's own back buffer surfaces replace the caller's, so sizes and load actions are
    // read from one place.
    if (m_Pending.color[0] != nullptr && m_Pending.color[0]->backBuffer)
        m_Pending.color[0] = &m_BackColor;
    if (m_Pending.depth != nullptr && m_Pending.depth->backBuffer)
        m_Pending.depth = &m_BackDepth;
    const RenderSurface* first = m_Pending.color[0];
    // A new target resets both rectangles to the full size of colour 0, or to an empty one if
    // there is none. SetViewport and SetScissor must therefore come after this call.
    m_DesiredViewport = m_DesiredScissor =
        RectInt{0, 0, first != nullptr ? first->width : 0, first != nullptr ? first->height : 0};
    // Nothing is bound yet. If another target is set before a draw or clear, this one costs no
    // bind.
    m_NeedsApply = true;
    m_PendingFramebuffer = GetFramebuffer(m_Pending);
}

void GLFramebufferManager::ApplyPending()
{
    if (!m_NeedsApply)
        return;
    m_Current = m_Pending;
    m_CurrentFramebuffer = m_PendingFramebuffer;
    m_CurrentBound = true;
    m_Api.BindFramebuffer(0, m_CurrentFramebuffer);
    // Rectangles equal to the last ones sent to GL are skipped.
    if (!SameRect(m_DesiredViewport, m_AppliedViewport))
    {
        m_Api.glViewport(m_DesiredViewport.x, m_DesiredViewport.y, m_DesiredViewport.width, m_DesiredViewport.height);
        m_AppliedViewport = m_DesiredViewport;
    }
    if (!SameRect(m_DesiredScissor, m_AppliedScissor))
    {
        m_Api.glScissor(m_DesiredScissor.x, m_DesiredScissor.y, m_DesiredScissor.width, m_DesiredScissor.height);
        m_AppliedScissor = m_DesiredScissor;
    }
    // Runs before the loop below queues this target's own surfaces, whose mipmaps should be made
    // after they have been drawn to.
    m_Device.FlushMipmapQueue();
    bool colors[8] = {};
    bool depth = false;
    if (GLRenderSurface* surface = AsGL(m_Current.depth))
    {
        // Action 2 marks contents that need not be kept on load. It is reset to 0, so it holds for
        // this application and not for later ones.
        depth = surface->loadAction == 2;
        surface->loadAction = 0;
    }
    for (int i = 0; i < m_Current.colorCount && i < 8; ++i)
        if (GLRenderSurface* surface = AsGL(m_Current.color[i]))
        {
            colors[i] = surface->loadAction == 2;
            surface->loadAction = 0;
            if ((surface->flags & kGLSurfaceMipMaps) != 0 && (surface->flags & kGLSurfaceAutoMips) != 0)
                m_Device.QueueMipmapGeneration(surface);
        }
    const GLCapsRecord& gl = GetGraphicsCaps().gl;
    if (gl.isAdrenoAgain)
        Invalidate(colors, depth);
    // On these GPUs a full clear takes the place of loading old contents into tile memory. It uses
    // the state object's Clear, since this class's own would enter ApplyPending again while
    // m_NeedsApply is still set.
    if (gl.isPowerVROrMali && (colors[0] || depth))
    {
        const float black[4] = {0, 0, 0, 1};
        m_Device.GetState().Clear(colors[0], depth, depth, black, 1.0f, 0);
    }
    m_NeedsApply = false;
}

void GLFramebufferManager::Clear(uint32_t flags, const float* color, float depth, int stencil)
{
    // The explicit clear covers the whole pending target, so the load actions are dropped.
    // Otherwise ApplyPending would clear the surfaces once and this call would clear them again.
    if (GetGraphicsCaps().gl.isPowerVROrMali && m_NeedsApply && m_Pending.color[0] != nullptr &&
        m_DesiredViewport.x == 0 && m_DesiredViewport.y == 0 && m_DesiredViewport.width == m_Pending.color[0]->width &&
        m_DesiredViewport.height == m_Pending.color[0]->height)
    {
        AsGL(m_Pending.color[0])->loadAction = 0;
        if (m_Pending.depth != nullptr)
            AsGL(m_Pending.depth)->loadAction = 0;
    }
    // The pending target must be bound first, or the clear would hit the previous one.
    ApplyPending();
    const GLRenderSurface* color0 = AsGL(m_Current.color[0]);
    const GLRenderSurface* depthSurface = AsGL(m_Current.depth);
    // Bit 1 is colour, bit 2 depth and bit 4 stencil, so 7 asks for all three. A part whose
    // surface has no buffer is dropped without an error.
    const bool clearColor = (flags & 1) != 0 && GLSurfaceHasBuffer(color0);
    const bool clearDepth = (flags & 2) != 0 && GLSurfaceHasBuffer(depthSurface);
    bool clearStencil = (flags & 4) != 0 && GLSurfaceHasBuffer(depthSurface);
    // An off-screen surface needs a format row with both depth and stencil flags: row 34 passes
    // and row 33 does not. The back buffer skips this test.
    if (clearStencil && !depthSurface->backBuffer)
        clearStencil = GLEnumTables::HasDepthAndStencil(m_Api.GetEnumTables().RowRecord(depthSurface->format));
    m_Device.GetState().Clear(clearColor, clearDepth, clearStencil, color, depth, stencil);
}

void GLFramebufferManager::SetViewport(const RectInt& rect)
{
    // The wish is stored even when nothing is sent. While a target change is pending, ApplyPending
    // sends it after the bind.
    m_DesiredViewport = rect;
    if (m_NeedsApply || SameRect(rect, m_AppliedViewport))
        return;
    m_Api.glViewport(rect.x, rect.y, rect.width, rect.height);
    m_AppliedViewport = rect;
}

void GLFramebufferManager::SetScissor(const RectInt& rect)
{
    // Follows the same rule as SetViewport, with its own applied copy.
    m_DesiredScissor = rect;
    if (m_NeedsApply || SameRect(rect, m_AppliedScissor))
        return;
    m_Api.glScissor(rect.x, rect.y, rect.width, rect.height);
    m_AppliedScissor = rect;
}

void GLFramebufferManager::ReadBackBufferSize()
{
    int width = 0, height = 0;
    // If the query fails, the last known size stays and is written to both surfaces again.
    if (QueryScreenBackBufferSize(&width, &height))
    {
        m_BackWidth = int(float(width));
        m_BackHeight = int(float(height));
    }
    m_BackColor.width = m_BackDepth.width = m_BackWidth;
    m_BackColor.height = m_BackDepth.height = m_BackHeight;
}

void GLFramebufferManager::ReapplyAfterLoss(bool pendingValid, bool currentValid)
{
    // There are four cases. With both valid nothing happens. If just the current target is lost,
    // the pending one takes its place. If just the pending one is lost, the default becomes
    // pending and the current target stays bound. If both are lost, the default takes both roles.
    if (pendingValid && currentValid)
        return;
    if (!currentValid && pendingValid)
    {
        m_Current = m_Pending;
        m_CurrentFramebuffer = m_PendingFramebuffer;
        m_Api.BindFramebuffer(0, m_CurrentFramebuffer);
        return;
    }
    if (!currentValid)
    {
        // Must precede SetRenderTargets, which reads the surfaces in m_Current and would otherwise
        // touch the one being destroyed.
        m_Current = m_Default;
        m_CurrentFramebuffer = m_DefaultFramebuffer;
        m_Api.BindFramebuffer(0, m_CurrentFramebuffer);
    }
    SetRenderTargets(m_Default);
}

void GLFramebufferManager::Resync(bool full)
{
    if (full)
    {
        GLContextRecord* record = m_Device.GetContextRegistry()->GetCurrent();
        // The viewport size recorded when the context was first activated serves until a real back
        // buffer size is known.
        if (m_BackWidth == 0 && record != nullptr)
        {
            m_BackWidth = record->drawableWidth;
            m_BackHeight = record->drawableHeight;
        }
        ReadBackBufferSize();
        m_Default.color[0] = &m_BackColor;
        m_Default.depth = &m_BackDepth;
    }
    // The cached state may no longer match GL, so the binding is read back. Zeroed applied
    // rectangles make the next non-empty viewport and scissor count as changed.
    m_CurrentFramebuffer = m_Api.GetFramebufferBinding(0);
    m_AppliedViewport = m_AppliedScissor = RectInt{};
    m_NeedsApply = true;
    if (full)
    {
        ReapplyAfterLoss(m_PendingValid, m_CurrentBound);
        // Surfaces destroyed while this context was not current left their framebuffers behind,
        // and they can be deleted now.
        ProcessDeferredReleases();
    }
}

void GLFramebufferManager::DeleteFramebuffersWhere(bool (*match)(const GLFramebufferKey&, const void*),
                                                   const void* what)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLenum target =
        GLenum(caps.gl.framebufferAttachTarget != 0 ? caps.gl.framebufferAttachTarget : GL_FRAMEBUFFER);
    const GLContextObject previous = m_Api.GetFramebufferBinding(0);
    bool previousDeleted = false;
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
    {
        // Entries with name 0 stand for the window's framebuffer, which cannot be deleted, so they
        // stay in the cache.
        if (it->second.name == 0 || !match(it->first, what))
        {
            ++it;
            continue;
        }
        m_Api.BindFramebuffer(0, it->second);
        // The attachments are detached first, so the framebuffer no longer holds on to the texture
        // or renderbuffers when it is deleted.
        for (int i = 0; i < it->first.colorCount; ++i)
            m_Api.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        if (it->first.hasDepth)
        {
            m_Api.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        // Once the previously bound framebuffer is deleted, its name must not be bound again, so
        // the restore below is skipped.
        previousDeleted |= it->second == previous;
        m_Api.DeleteFramebuffer(it->second, m_DefaultFramebuffer);
        // Erasing invalidates the iterator; the returned one is the next entry, so it is not
        // advanced again.
        it = m_Cache.erase(it);
    }
    if (!previousDeleted)
        m_Api.BindFramebuffer(0, previous);
}

void GLFramebufferManager::DestroySurface(GLRenderSurface* surface, bool currentContext)
{
    // Both answers are taken before anything changes, because the setups may be rewritten below.
    const bool pendingUsed = SetupUses(m_Pending, surface);
    const bool currentUsed = SetupUses(m_Current, surface);
    // Framebuffers belong to a single context and cannot be deleted from another, so just the
    // names are queued for ProcessDeferredReleases. The setups forget the surface at once, since
    // its pointer may soon be invalid.
    if (!currentContext)
    {
        RemoveFromSetup(m_Pending, surface);
        RemoveFromSetup(m_Current, surface);
        // The zero tests matter: the deferred matching has none of its own, so a queued 0 would
        // match keys with empty slots.
        if (surface->textureID.m_ID != 0)
            m_TexturesToRelease.push_back(surface->textureID.m_ID);
        for (GLuint name : {surface->renderbuffer, surface->stencilRenderbuffer})
            if (name != 0)
                m_RenderbuffersToRelease.push_back(name);
        return;
    }
    // The lambda captures nothing, which lets it convert to a plain function pointer; the surface
    // travels through the void pointer.
    DeleteFramebuffersWhere([](const GLFramebufferKey& key, const void* what)
                            { return key.Uses(static_cast<const GLRenderSurface*>(what)); },
                            surface);
    // The deletion may have changed the binding, so the real one is read back before a replacement
    // is chosen.
    m_CurrentFramebuffer = m_Api.GetFramebufferBinding(0);
    m_PendingValid = !pendingUsed;
    m_CurrentBound = !currentUsed;
    if (pendingUsed)
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
    ReapplyAfterLoss(m_PendingValid, m_CurrentBound);
}

void GLFramebufferManager::ProcessDeferredReleases()
{
    // This must run with the manager's own context current. It deletes the framebuffers that refer
    // to the queued names, not the textures or renderbuffers themselves.
    for (int32_t texture : m_TexturesToRelease)
        DeleteFramebuffersWhere(
            [](const GLFramebufferKey& key, const void* what)
            {
                const int32_t id = *static_cast<const int32_t*>(what);
                for (int i = 0; i < key.colorCount; ++i)
                    if (key.colorTextures[i] == id)
                        return true;
                return key.hasDepth && key.depthTexture == id;
            },
            &texture);
    for (GLuint name : m_RenderbuffersToRelease)
        DeleteFramebuffersWhere(
            [](const GLFramebufferKey& key, const void* what)
            {
                const GLuint rb = *static_cast<const GLuint*>(what);
                for (int i = 0; i < key.colorCount; ++i)
                    if (key.colorRenderbuffers[i] == rb)
                        return true;
                return key.hasDepth && (key.depthRenderbuffer == rb || key.stencilRenderbuffer == rb);
            },
            &name);
    m_TexturesToRelease.clear();
    m_RenderbuffersToRelease.clear();
}

void GLFramebufferManager::DropCache()
{
    // The names are forgotten without GL calls, so this also works when the context no longer
    // exists. The flag is reset before EnterDefaultKeys, which would otherwise return at once and
    // leave the cache empty.
    m_Cache.clear();
    m_DefaultEntered = false;
    EnterDefaultKeys();
}

// ---------------------------------------------------------------------------
// GLContextRegistry

GLContextRegistry::~GLContextRegistry()
{
    for (auto& entry : m_Records)
    {
        // The manager goes before its record, because the record holds the pointer to it.
        entry.second->framebuffers->DropCache();
        DeleteLabelled(entry.second->framebuffers, kMemGfxDevice);
        DeleteLabelled(entry.second, kMemGfxDevice);
    }
}

void GLContextRegistry::Forget(uintptr_t handle)
{
    auto found = m_Records.find(handle);
    // The main record is kept, as Activate and the fallback below depend on it. An unknown handle
    // is ignored.
    if (found == m_Records.end() || found->second == m_Main)
        return;
    GLContextRecord* record = found->second;
    m_Records.erase(found);
    // This changes the bookkeeping alone; no GL context is made current here.
    if (m_Current == record)
        m_Current = m_Main;
    record->framebuffers->DropCache();
    DeleteLabelled(record->framebuffers, kMemGfxDevice);
    DeleteLabelled(record, kMemGfxDevice);
}

GLContextRecord& GLContextRegistry::Activate(GLApi& api, uintptr_t handle)
{
    GLContextPlatform* platform = GetGLContextPlatform();
    const uintptr_t current = platform != nullptr ? platform->GetCurrentContext() : 0;
    // Handle 1 is a request for the main context and not a real handle. It resolves to the main
    // record if there is one, otherwise to the context that is current now, which then becomes the
    // main one.
    if (handle == 1)
    {
        api.SetContextHandle(current);
        if (m_Main != nullptr)
            handle = m_Main->handle;
        else
            handle = current;
    }
    auto found = m_Records.find(handle);
    GLContextRecord* record = nullptr;
    if (found != m_Records.end())
        record = found->second;
    else
    {
        // The api gets the handle before the manager is built and GL objects are generated for
        // this context.
        api.SetContextHandle(handle);
        record = NewLabelled<GLContextRecord>(kMemGfxDevice);
        record->handle = handle;
        record->framebuffers = NewLabelled<GLFramebufferManager>(kMemGfxDevice, m_Device, api);
        // When a context is first made current, GL sets its viewport to the size of the window, so
        // this yields the drawable size. Resync uses it as a fallback.
        GLint viewport[4] = {0, 0, 0, 0};
        api.glGetIntegerv(GL_VIEWPORT, viewport);
        record->drawableWidth = viewport[2];
        record->drawableHeight = viewport[3];
        // Core profiles do not draw with vertex array 0, so each context gets its own default
        // object where these are supported.
        if (GetGraphicsCaps().gl.hasVertexArrayObjects && api.glGenVertexArrays != nullptr)
        {
            GLuint name = 0;
            api.glGenVertexArrays(1, &name);
            record->defaultVertexArray = {name, handle};
        }
        m_Records[handle] = record;
        if (m_Main == nullptr)
            m_Main = record;
    }
    // Checked on every activation, for new and known records alike: a name GL does not report as a
    // vertex array is replaced before it is handed on as the default.
    if (record->defaultVertexArray.name != 0 && api.glIsVertexArray != nullptr &&
        !api.glIsVertexArray(record->defaultVertexArray.name))
    {
        GLuint name = 0;
        api.glGenVertexArrays(1, &name);
        record->defaultVertexArray = {name, handle};
    }
    m_Current = record;
    // Defaults are set on every activation, because framebuffer and vertex array names are valid
    // in their own context and not in another.
    api.SetContextDefaults(record->framebuffers->GetDefaultFramebuffer(), record->defaultVertexArray);
    return *record;
}
