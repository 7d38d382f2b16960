// Render surfaces and render targets of the OpenGL device.
#include <cstring>

#include "Runtime/Devices/VR/VRDeviceInterface.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/ModuleSlots/ModuleInterfaces.h"
#include "Runtime/GfxDevice/Core/GfxResourceIdMap.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLEnumTables.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

namespace
{
// An unchecked downcast: the surface must have been allocated as a GLRenderSurface. A null pointer
// stays null, which callers such as ResolveColorSurface test for after the cast.
GLRenderSurface* AsGL(RenderSurface* surface)
{
    return static_cast<GLRenderSurface*>(surface);
}

// A colour surface marked for VR use whose texture has no GL name yet: the VR
// device may have its runtime make the texture (it then writes the name).
// Any other answer leaves the surface to allocate its own storage.
bool TakeTextureFromVRDevice(GLRenderSurface& surface, GLTextureRecord& record, int dimension)
{
    VRDeviceInterface* vr = GetVRDeviceInterface();
    if (vr == nullptr || (surface.flags & kGLSurfaceNative) == 0 || record.name != 0)
        return false;
    VREyeSurfaceDescription description;
    description.textureId = surface.textureID.m_ID;
    description.width = surface.width;
    description.height = surface.height;
    // A depth of 0 is reported as one slice, and the same corrected number is stored in the record
    // below.
    description.slices = surface.depth < 1 ? 1 : surface.depth;
    description.samples = surface.samples;
    description.flags = uint32_t(surface.flags);
    bool flag = false;
    GLuint name = 0;
    // A refusal and a zero name are treated alike. The record has not been touched at this point,
    // so the caller can go on to allocate storage as usual.
    if (!vr->CreateEyeSurface(nullptr, &surface, description, &flag, &name) || name == 0)
        return false;
    // CreateSurfaceStorage skips its own allocation after a true result, so the size, depth and
    // mip count have to be filled in here.
    record.name = name;
    record.dimension = dimension;
    record.width = surface.width;
    record.height = surface.height;
    record.depth = description.slices;
    record.mipCount = 1;
    // Read again by DestroyRenderSurfacePlatform, which drops the texture name instead of deleting
    // a texture this device did not make.
    surface.fromVRDevice = 1;
    return true;
}
} // namespace

int32_t GfxDeviceGLES::RenderSurfaceStructMemorySize(bool)
{
    return int32_t(sizeof(GLRenderSurface));
}

namespace
{
// Gives a surface its GL storage: a texture when its id has a record, otherwise a renderbuffer
// and, where needed, a separate stencil renderbuffer. The caller must have set the format row,
// size, samples and flags.
bool CreateSurfaceStorage(GfxDeviceGLES& device, GLRenderSurface* surface)
{
    GLApi& api = device.GetApi();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The count starts at 1 for the surface itself. It is made before the early returns, so even a
    // surface without a buffer has one when it is destroyed.
    surface->sharedCount = NewLabelled<int32_t>(kMemGfxDevice, 1);
    // Brings the sample count into range: 8 with a limit of 4 becomes 4, and 0 becomes 1. A limit
    // of 0 is taken as unknown and does not clamp.
    if (caps.gl.maxSamples > 0 && surface->samples > caps.gl.maxSamples)
        surface->samples = caps.gl.maxSamples;
    if (surface->samples < 1)
        surface->samples = 1;
    GLTextureRecord* record = surface->textureID.m_ID != 0 ? device.GetTextureRecord(surface->textureID) : nullptr;
    if (record != nullptr)
        record->formatRow = surface->format;
    // Such a surface succeeds without storage. Its record already knows the format row but gets no
    // GL name here.
    if ((surface->flags & kGLSurfaceNoBuffer) != 0)
        return true;
    const GLFormatRow& row = api.GetEnumTables().RowRecord(surface->format);
    if (record != nullptr)
    {
        const int dimension = surface->dim < 2 ? 2 : surface->dim;
        // The VR device has to be asked before EnsureGLTexture, because it is only considered
        // while the record still has no name.
        const bool fromVRDevice = TakeTextureFromVRDevice(*surface, *record, dimension);
        device.EnsureGLTexture(*record, dimension);
        device.BindTextureForDraw(record->name, dimension, 0);
        if (!fromVRDevice)
        {
            // Only dimensions 3, 5 and 6 pass the surface's depth on; the others allocate with a
            // depth of 1 whatever the surface says.
            const int depth = dimension == 3 || dimension == 5 || dimension == 6 ? surface->depth : 1;
            int mips = 1;
            if ((surface->flags & kGLSurfaceMipMaps) != 0)
            {
                const int largest = surface->width > surface->height ? surface->width : surface->height;
                // Adds one level for each halving of the longer side down to 1: 1024 x 512 gives
                // ten halvings and so 11 levels, while 1 x 1 keeps a single level.
                for (int s = largest >> 1; s > 0; s >>= 1)
                    ++mips;
            }
            // The record keeps the count the allocation returns, which need not be the count asked
            // for.
            record->mipCount = device.AllocateTextureStorage(record->name, dimension, surface->format, mips,
                                                             surface->width, surface->height, depth);
            record->width = surface->width;
            record->height = surface->height;
            // A cube counts its six faces as layers, as an uploaded cube does.
            record->depth = dimension == 4 ? 6 : depth;
            record->imageFormat = row.internalFormat;
            if (dimension == 2)
            {
                api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
                // GL's default minification filter reads mipmaps, which a texture with one level
                // does not have, so the filter is chosen by the level count.
                api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                                    mips > 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
            }
        }
        return true;
    }
    // Reached by surfaces without a texture record. An existing renderbuffer is kept as it is, and
    // its storage is not defined again.
    if (surface->renderbuffer == 0)
    {
        api.glGenRenderbuffers(1, &surface->renderbuffer);
        api.glBindRenderbuffer(GL_RENDERBUFFER, surface->renderbuffer);
        if (surface->samples > 1 && caps.hasMultiSample)
            api.glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface->samples, row.internalFormat, surface->width,
                                                 surface->height);
        else
            api.glRenderbufferStorage(GL_RENDERBUFFER, row.internalFormat, surface->width, surface->height);
        api.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    // Without packed depth-stencil support one renderbuffer cannot hold both, so a format with
    // both parts gets a second buffer of the same size for stencil.
    if (surface->stencilRenderbuffer == 0 && !caps.gl.adrenoNoDepthCubemap && !caps.gl.hasPackedDepthStencil &&
        GLEnumTables::HasDepthAndStencil(row))
    {
        api.glGenRenderbuffers(1, &surface->stencilRenderbuffer);
        api.glBindRenderbuffer(GL_RENDERBUFFER, surface->stencilRenderbuffer);
        api.glRenderbufferStorage(GL_RENDERBUFFER, api.GetEnumTables().RowRecord(35).internalFormat, surface->width,
                                  surface->height);
        api.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    return true;
}
} // namespace

// A surface over a texture is that texture's GL name; one without is its
// renderbuffer's name (0, null, for the default framebuffer's surfaces).
void* GfxDeviceGLES::GetUnderlyingObject(RenderSurface* surface)
{
    if (surface == nullptr)
        return nullptr;
    if (const GLTextureRecord* record = FindTextureRecord(surface->textureID))
        return reinterpret_cast<void*>(uintptr_t(record->name));
    return reinterpret_cast<void*>(uintptr_t(AsGL(surface)->renderbuffer));
}

// Turns the requested format and the sRGB flag into a format row before the storage is made. A
// format without a row falls back to row 0 instead of failing.
bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurface* surface, int32_t format)
{
    GLRenderSurface* gl = AsGL(surface);
    const int row = m_Api.GetEnumTables().RenderTextureRow(format, (surface->flags & kGLSurfaceSRGB) != 0);
    gl->format = row < 0 ? 0 : row;
    return CreateSurfaceStorage(*this, gl);
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurface* surface, int32_t format)
{
    GLRenderSurface* gl = AsGL(surface);
    gl->format = m_Api.GetEnumTables().DepthRow(format);
    const bool created = CreateSurfaceStorage(*this, gl);
    GLTextureRecord* record = FindTextureRecord(surface->textureID);
    // Checked after the storage is made, because only then does the record have a GL name and the
    // sample count its final value. Multisampled textures are left out, as they have no sampler
    // state to set.
    if ((surface->flags & kGLSurfaceShadowMap) != 0 && record != nullptr && record->name != 0 && surface->samples < 2)
    {
        BindTextureForDraw(record->name, 2, 0);
        // Shadow lookups then return the result of a comparison instead of the depth: with
        // GL_LEQUAL a reference of 0.4 against a stored 0.5 passes, and 0.6 fails.
        m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        m_Api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return created;
}

// Detaches the surface from the framebuffers first, then drops its share of the GL objects, and
// frees those only when no other surface shares them. Back buffer surfaces are left alone.
void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurface* surface)
{
    if (surface == nullptr || surface->backBuffer)
        return;
    GLRenderSurface* gl = AsGL(surface);
    GLContextRecord* current = m_Contexts->GetCurrent();
    // Framebuffer objects belong to a single context, so each context's manager has to drop the
    // surface. The current context's own manager follows below and is the only one called with
    // true.
    m_Contexts->ForEach(
        [&](GLContextRecord& record)
        {
            if (&record != current)
                record.framebuffers->DestroySurface(gl, false);
        });
    RemoveFromMipmapQueue(gl);
    GetFramebuffers().DestroySurface(gl, true);
    // A null count means there is nothing to give back: no storage was made, or an earlier call
    // already released it and cleared the pointer.
    if (gl->sharedCount == nullptr)
        return;
    // With two sharers the count goes from 2 to 1 and the GL objects stay; the last one takes it
    // to 0 and carries on with the deletion.
    if (--*gl->sharedCount > 0)
    {
        // Another surface still uses the GL texture: only this id goes.
        if (GLTextureRecord* record = FindTextureRecord(surface->textureID))
        {
            GetGfxResourceIdMap()->Remove(surface->textureID.m_ID);
            DeleteLabelled(record, kMemGfxDevice);
        }
        return;
    }
    DeleteLabelled(gl->sharedCount, kMemGfxDevice);
    gl->sharedCount = nullptr;
    // The VR device lets its runtime go of the eye's texture; a texture the
    // runtime made is its own to delete.
    if ((surface->flags & kGLSurfaceNative) != 0)
        if (VRDeviceInterface* vr = GetVRDeviceInterface())
            vr->DestroyEyeSurface(surface);
    if (gl->fromVRDevice != 0)
        if (GLTextureRecord* record = FindTextureRecord(surface->textureID))
        {
            // The cached state is told while the name is still known. The name is then zeroed
            // before DeleteTexture, so that the runtime's texture is not handed to it for
            // deletion.
            m_State.ForgetTexture(record->name);
            record->name = 0;
        }
    if (surface->textureID.m_ID != 0)
        DeleteTexture(surface->textureID);
    for (GLuint* name : {&gl->renderbuffer, &gl->stencilRenderbuffer})
        if (*name != 0)
        {
            m_Api.glDeleteRenderbuffers(1, name);
            *name = 0;
        }
}

// Another surface shares this one's GL objects (value: its texture id).
void GfxDeviceGLES::RegisterRenderSurfaceTexture(RenderSurface* surface, int32_t value)
{
    GLRenderSurface* gl = AsGL(surface);
    if (gl == nullptr || gl->sharedCount == nullptr)
        return;
    // Counted before the checks below, so a share is recorded even when no record has to be
    // copied. Each call needs its own destroy to bring the count back down.
    ++*gl->sharedCount;
    const DeviceTextureId previous{value};
    if (previous == surface->textureID)
        return;
    const GLTextureRecord* source = FindTextureRecord(previous);
    if (source == nullptr || surface->textureID.m_ID == 0)
        return;
    GLTextureRecord* alias = GetTextureRecord(surface->textureID);
    // The whole record is copied, GL name included, so both ids now lead to the same texture. It
    // is a snapshot: later changes to one record do not reach the other.
    if (alias != nullptr && alias != source)
        *alias = *source;
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurface* surface, const char* name)
{
    if (surface == nullptr || name == nullptr || !GetGraphicsCaps().gl.hasDebugLabel || !GLSurfaceHasBuffer(surface))
        return;
    if (GLTextureRecord* record = FindTextureRecord(surface->textureID))
        m_Api.SetObjectLabel(7, record->name, GLsizei(strlen(name)), name);
    else
        m_Api.SetObjectLabel(8, AsGL(surface)->renderbuffer, GLsizei(strlen(name)), name);
}

// Records the new targets as pending; the GL binding normally follows later, when ApplyPending
// runs. Setups are compared by framebuffer key, so setting the same targets again costs nothing.
void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup* setup)
{
    if (setup == nullptr)
        return;
    GLFramebufferManager& framebuffers = GetFramebuffers();
    // This bit asks for the binding at once. It also gets past the equality test, since an equal
    // pending setup may not have been applied yet.
    const bool immediate = (setup->extra[4] & 0x10) != 0;
    if (MakeGLFramebufferKey(*setup) == MakeGLFramebufferKey(framebuffers.GetPendingSetup()) && !immediate)
        return;
    ++m_RenderTargetChanges;
    framebuffers.SetRenderTargets(*setup);
    if (immediate)
        framebuffers.ApplyPending();
    // The stereo mode is applied again after each change of targets while it is switched on.
    if (m_StereoMode != 0)
        ApplyStereoMode(m_StereoMode);
}

// The bound targets are those last set, whether or not a draw applied them yet
// (as the target count reports).
RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int32_t index)
{
    const RenderTargetSetup& current = GetFramebuffers().GetPendingSetup();
    // Indices outside 0 to 7 give a null handle instead of reading past the colour array.
    return RenderSurfaceHandle{index >= 0 && index < 8 ? current.color[index] : nullptr};
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    return RenderSurfaceHandle{GetFramebuffers().GetPendingSetup().depth};
}

int32_t GfxDeviceGLES::GetActiveRenderTargetCount()
{
    return GetFramebuffers().GetPendingSetup().colorCount;
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth)
{
    GLFramebufferManager& framebuffers = GetFramebuffers();
    framebuffers.SetBackBufferSurfaces(AsGL(color), AsGL(depth));
    // The result is not used. The request comes after the new surfaces are set, so that the
    // default setup it asks for is the one made of them.
    framebuffers.GetFramebuffer(framebuffers.GetDefaultSetup());
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
}

namespace
{
constexpr int32_t kDownscaleColorFormat = 0; // 32-bit RGBA
constexpr int32_t kDownscaleDepthFormat = 2; // 24-bit depth
constexpr int32_t kReadColorAttachment0 = 3;
constexpr int kBlitColor = 0;
} // namespace

// Puts an offscreen colour and depth pair in the place of the window's back buffer, so that code
// drawing to the default targets draws into the pair. BlitDownscaled copies the result out, and
// ReleaseDownscaleTargets undoes the swap.
void GfxDeviceGLES::CreateDownscaleTargets(int32_t width, int32_t height, bool srgb)
{
    // An earlier pair has to go first. It would otherwise be leaked, and the copies taken below
    // would save that pair as the window's surfaces.
    ReleaseDownscaleTargets(false);
    // Renderbuffers (no texture id): the pair is only drawn into and copied.
    m_DownscaleColor = CreateRenderColorSurface(DeviceTextureId{}, width, height, 1, 1, kTexDim2D,
                                                kDownscaleColorFormat, srgb ? kGLSurfaceSRGB : 0);
    m_DownscaleDepth =
        CreateRenderDepthSurface(DeviceTextureId{}, width, height, 1, 1, kTexDim2D, kDownscaleDepthFormat, 0);
    // Both surfaces or neither: when one fails the other is destroyed too, and the window's back
    // buffer stays in place because the swap has not happened yet.
    if (!m_DownscaleColor.IsValid() || !m_DownscaleDepth.IsValid())
    {
        DestroyRenderSurface(&m_DownscaleColor);
        DestroyRenderSurface(&m_DownscaleDepth);
        m_DownscaleColor = m_DownscaleDepth = RenderSurfaceHandle{};
        return;
    }
    GLFramebufferManager& framebuffers = GetFramebuffers();
    // Saved by value, because the manager's back buffer surfaces are replaced on the next step and
    // the window's must be restored later.
    m_WindowBackColor = *framebuffers.GetBackBufferColor();
    m_WindowBackDepth = *framebuffers.GetBackBufferDepth();
    SetBackBufferColorDepthSurface(m_DownscaleColor.object, m_DownscaleDepth.object);
    BindDefaultFramebuffer();
}

// Does nothing without a pair, so CreateDownscaleTargets can call it every time. With keepTarget
// the default framebuffer is not bound again, and the caller must set its own targets.
void GfxDeviceGLES::ReleaseDownscaleTargets(bool keepTarget)
{
    if (!m_DownscaleColor.IsValid())
        return;
    // The window's surfaces return before the pair is destroyed, so the back buffer does not refer
    // to freed surfaces in between.
    SetBackBufferColorDepthSurface(&m_WindowBackColor, &m_WindowBackDepth);
    if (!keepTarget)
        BindDefaultFramebuffer();
    DestroyRenderSurface(&m_DownscaleColor);
    DestroyRenderSurface(&m_DownscaleDepth);
    m_DownscaleColor = m_DownscaleDepth = RenderSurfaceHandle{};
}

bool GfxDeviceGLES::HasDownscaleTarget()
{
    return m_DownscaleColor.IsValid();
}

// Copies the width x height area of the pair into the image rectangle of the window's framebuffer,
// scaling when the two sizes differ. The image must point to four integers.
void GfxDeviceGLES::BlitDownscaled(int32_t width, int32_t height, const int32_t* image)
{
    if (!m_DownscaleColor.IsValid() || image == nullptr)
        return;
    GLFramebufferManager& framebuffers = GetFramebuffers();
    const GLContextObject source =
        framebuffers.GetFramebufferForSurface(AsGL(m_DownscaleColor.object), AsGL(m_DownscaleDepth.object));
    const int sourceRect[4] = {0, 0, width, height};
    m_Api.BlitFramebuffer(source, kReadColorAttachment0, framebuffers.GetDefaultFramebuffer(), GLContextObject{},
                          sourceRect, image, kBlitColor);
}

// Applies the default setup at once rather than leaving it pending for the next draw.
void GfxDeviceGLES::BindDefaultFramebuffer()
{
    GLFramebufferManager& framebuffers = GetFramebuffers();
    framebuffers.SetRenderTargets(framebuffers.GetDefaultSetup());
    framebuffers.ApplyPending();
}

void GfxDeviceGLES::DiscardRenderSurface(RenderSurfaceHandle handle)
{
    GLRenderSurface* surface = AsGL(handle.object);
    if (surface == nullptr)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const RenderTargetSetup& pending = GetFramebuffers().GetPendingSetup();
    bool inPending = pending.depth == surface;
    for (int i = 0; i < pending.colorCount && i < 8; ++i)
        inPending |= pending.color[i] == surface;
    // Only a surface among the pending targets is marked for discard, and only where the driver
    // can invalidate framebuffers. In every other case the mark is reset to 0, so an older one
    // does not linger.
    surface->discard = caps.gl.hasInvalidateFramebuffer && inPending ? 1 : 0;
    surface->loadAction = caps.isTiledGPUFamily ? 2 : 0;
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBA* color, float depth, int32_t stencil)
{
    // Without a colour the clear uses zero in all four channels, alpha included.
    const float black[4] = {0, 0, 0, 0};
    const float* rgba = color != nullptr ? reinterpret_cast<const float*>(color) : black;
    GetFramebuffers().Clear(clearFlags, rgba, depth, stencil);
}

void GfxDeviceGLES::SetStereoEyeBackBuffer(int32_t eye)
{
    const GLenum buffer = eye != 0 ? GL_BACK_RIGHT : GL_BACK_LEFT;
    m_Api.DrawBuffers(1, &buffer);
}

// Tells whether a copy from source must go through a resolve. The source must not be null; the
// destination may be, which skips the format comparison.
bool GfxDeviceGLES::NeedsResolve(const GLRenderSurface* source, const GLRenderSurface* destination)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasMultiSample || caps.hasMultiSampleAutoResolve)
        return false;
    const GLEnumTables& tables = m_Api.GetEnumTables();
    // A float source with a non-float destination, or the reverse, asks for a resolve even when
    // the source has a single sample.
    if (caps.gl.hasFramebufferBlit && destination != nullptr &&
        GLEnumTables::IsFloat(tables.RowRecord(source->format)) !=
            GLEnumTables::IsFloat(tables.RowRecord(destination->format)))
        return true;
    if (!source->backBuffer)
        return source->samples > 1;
    // For a back buffer the answer comes from GL and not from the surface's samples field.
    // GL_SAMPLES describes the framebuffer bound at the time of the call.
    return m_Api.GetInteger(GL_SAMPLES) > 0;
}

void GfxDeviceGLES::ResolveInto(GLRenderSurface* source, GLRenderSurface* destination)
{
    GLFramebufferManager& framebuffers = GetFramebuffers();
    int readBuffer = 3;
    const RenderTargetSetup& current = framebuffers.GetCurrentSetup();
    for (int i = 0; i < current.colorCount && i < 8; ++i)
        if (current.color[i] == source)
            readBuffer = 3 + i;
    // The back buffer has no attachments of its own to read from, so it is read through the
    // default framebuffer; other surfaces go through a framebuffer made for them.
    const GLContextObject from = source->backBuffer ? framebuffers.GetDefaultFramebuffer()
                                                    : framebuffers.GetFramebufferForSurface(source, nullptr);
    const GLContextObject to = framebuffers.GetFramebufferForSurface(destination, nullptr);
    // Both rectangles cover their whole surface, so each size is taken from its own surface and
    // not from the current viewport.
    const int sourceRect[4] = {0, 0, source->width, source->height};
    const int destinationRect[4] = {0, 0, destination->width, destination->height};
    m_Api.BlitFramebuffer(from, source->backBuffer ? 2 : readBuffer, to, framebuffers.GetDefaultFramebuffer(),
                          sourceRect, destinationRect, 0);
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    GLRenderSurface* src = AsGL(source.object);
    GLRenderSurface* dst = AsGL(destination.object);
    if (src == nullptr || dst == nullptr || !src->colorSurface || !dst->colorSurface)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    // The destination has to be a texture with a record, while the source may also be a
    // renderbuffer as long as it has storage.
    if (FindTextureRecord(dst->textureID) == nullptr || !GLSurfaceHasBuffer(src))
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    // Brings GL and the current setup up to date with the last targets set, since ResolveInto
    // looks the source up in the current setup.
    GetFramebuffers().ApplyPending();
    ResolveInto(src, dst);
}

// Copies the depth of the targets being drawn into to the given surface's texture. The first
// handle is ignored: the source is whatever is bound for drawing.
void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle depth)
{
    GLRenderSurface* surface = AsGL(depth.object);
    if (surface == nullptr || FindTextureRecord(surface->textureID) == nullptr ||
        !GetGraphicsCaps().gl.hasFramebufferBlit)
        return;
    GLFramebufferManager& framebuffers = GetFramebuffers();
    // Must run before the draw binding is read below, or the copy could come from the targets set
    // before the latest change.
    framebuffers.ApplyPending();
    RenderTargetSetup setup{};
    setup.color[0] = nullptr;
    setup.colorCount = 0;
    setup.depth = surface;
    setup.cubemapFace = -1;
    // The same rectangle serves both sides, so depth is copied one to one without scaling, at the
    // destination's size.
    const int rect[4] = {0, 0, surface->width, surface->height};
    // From the targets being drawn into (the draw binding; the read binding
    // may still name an earlier framebuffer).
    m_Api.BlitFramebuffer(m_Api.GetFramebufferBinding(0), 1, framebuffers.GetFramebuffer(setup),
                          framebuffers.GetDefaultFramebuffer(), rect, rect, 1);
}

// Makes a single-sample texture of the source's size, resolves the source into it and leaves its
// framebuffer bound. Returns null when no surface could be allocated; otherwise the new surface is
// handed to the caller.
GLRenderSurface* GfxDeviceGLES::CreateIntermediateSurface(const GLRenderSurface* source,
                                                          const GLRenderSurface* destination)
{
    GLRenderSurface* surface = AsGL(AllocRenderSurface(true));
    if (surface == nullptr)
        return nullptr;
    surface->textureID = AllocateTextureID();
    surface->width = source->width;
    surface->height = source->height;
    surface->depth = 1;
    surface->dim = 2;
    surface->samples = 1;
    // Taking the destination's format means the later copy into it needs no conversion. With no
    // destination, or with a back buffer, the format comes from the back buffer's format and the
    // source's sRGB flag.
    surface->format = destination != nullptr && !destination->backBuffer
                          ? destination->format
                          : m_Api.GetEnumTables().RenderTextureRow(GetGraphicsCaps().gl.backBufferFormat,
                                                                   (source->flags & kGLSurfaceSRGB) != 0);
    if (surface->format < 0)
        surface->format = 3;
    // The storage has to exist before ResolveInto, which attaches the surface to a framebuffer and
    // writes to it.
    CreateSurfaceStorage(*this, surface);
    ResolveInto(const_cast<GLRenderSurface*>(source), surface);
    m_Api.BindFramebuffer(1, GetFramebuffers().GetFramebufferForSurface(surface, nullptr));
    return surface;
}
