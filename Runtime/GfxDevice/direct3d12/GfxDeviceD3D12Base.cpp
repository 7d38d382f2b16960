// The recording device: state operations, render-surface records, targets,
// clears and buffer writes, shared by the core device and context devices.
#include <cstring>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/direct3d12/D3D12Bootstrap.h"
#include "Runtime/GfxDevice/direct3d12/Buffers/D3D12Buffer.h"
#include "Runtime/GfxDevice/direct3d12/GfxDeviceD3D12.h"
#include "Runtime/GfxDevice/direct3d12/Surfaces/D3D12RenderSurfaces.h"

// Records render state, render targets, clears and buffer writes for Direct3D 12. State setters
// only write into m_Tracker, and SetRenderTargets likewise stores the surfaces and marks them as
// not applied. ApplyRenderTargets later turns those surfaces into views and binds them on the
// current context's command list; Clear goes through it first. It needs a context, a frame record
// and a free record, which InitContextDevice supplies from the core device. State objects, vertex
// declarations and buffers are created by the core device, to which these methods forward.
void D3D12PipelineStateTracker::Reset()
{
    RenderSurface* keptColors[8];
    memcpy(keptColors, colors, sizeof(colors));
    RenderSurface* keptDepth = depthSurface;
    const int32_t keptCount = colorCount;
    *this = D3D12PipelineStateTracker();
    memcpy(colors, keptColors, sizeof(colors));
    depthSurface = keptDepth;
    colorCount = keptCount;
}

// ---------------------------------------------------------------------------
// Render-surface records

RenderSurface* AllocD3D12RenderSurface(bool color)
{
    // The two record types differ in size and the colour one extends the depth one, so a record's
    // kind is fixed when it is allocated and cannot be changed afterwards.
    const size_t size = color ? sizeof(D3D12ColorSurface) : sizeof(D3D12DepthSurface);
    void* block = LabelAllocAligned(size, kMemGfxDevice, 16, __FILE__, __LINE__);
    if (block == nullptr)
        return nullptr;
    // The base pointer serves both kinds because D3D12ColorSurface derives from D3D12DepthSurface.
    // The shared RenderSurface part is then cleared, so the fields below must be set after that
    // assignment or they would be wiped.
    D3D12DepthSurface* surface = color ? new (block) D3D12ColorSurface() : new (block) D3D12DepthSurface();
    *static_cast<RenderSurface*>(surface) = RenderSurface{};
    surface->samples = 1;
    surface->dim = 2;
    // DeallocD3D12RenderSurface picks the destructor from this flag and AliasD3D12RenderSurface
    // picks its copy path from it, so it must keep matching the type constructed here.
    surface->colorSurface = color ? 1 : 0;
    return surface;
}

void DeallocD3D12RenderSurface(RenderSurface* surface)
{
    if (surface == nullptr)
        return;
    // The destructor is called by hand because the record was built with placement new; the block
    // then goes back under the same memory label it was allocated with.
    if (surface->colorSurface != 0)
        static_cast<D3D12ColorSurface*>(surface)->~D3D12ColorSurface();
    else
        static_cast<D3D12DepthSurface*>(surface)->~D3D12DepthSurface();
    LabelFree(surface, kMemGfxDevice);
}

// Makes destination describe the same surface as source while staying its own record. Null
// arguments and aliasing a record to itself do nothing.
void AliasD3D12RenderSurface(RenderSurface* destination, const RenderSurface* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    auto* to = static_cast<D3D12DepthSurface*>(destination);
    auto* from = static_cast<const D3D12DepthSurface*>(source);
    // Only when both records are colour ones do the view formats, the linear flag and the view
    // list exist on both sides. Any other pairing copies just the depth-surface part they share.
    if (destination->colorSurface != 0 && source->colorSurface != 0)
    {
        auto* colorTo = static_cast<D3D12ColorSurface*>(to);
        auto* colorFrom = static_cast<const D3D12ColorSurface*>(from);
        *static_cast<D3D12DepthSurface*>(colorTo) = *from;
        memcpy(colorTo->viewFormats, colorFrom->viewFormats, sizeof(colorTo->viewFormats));
        colorTo->linear = colorFrom->linear;
        colorTo->views.Assign(colorFrom->views.Data(), colorFrom->views.Size());
        return;
    }
    // The assignment overwrites the kind flag with the source's. Putting the destination's own
    // value back keeps a colour record from being destroyed as a depth one, or the reverse.
    const uint8_t color = destination->colorSurface;
    *to = *from;
    to->colorSurface = color;
}

// ---------------------------------------------------------------------------
// Construction

GfxDeviceD3D12Base::GfxDeviceD3D12Base(MemoryLabel label) : GfxDevice(label)
{
    m_Renderer = kGfxApiD3D12;
    GfxDevice::InvalidateState();
    // These two records belong to the device and are freed in its destructor. The backBuffer mark
    // is what IsFlippedTarget tests to decide whether rectangles get mirrored.
    m_BackBufferColor = AllocD3D12RenderSurface(true);
    m_BackBufferDepth = AllocD3D12RenderSurface(false);
    m_BackBufferColor->backBuffer = 1;
    m_BackBufferDepth->backBuffer = 1;
}

GfxDeviceD3D12Base::~GfxDeviceD3D12Base()
{
    ReleaseConstantBuffers();
    DeallocD3D12RenderSurface(m_BackBufferColor);
    DeallocD3D12RenderSurface(m_BackBufferDepth);
    m_BackBufferColor = nullptr;
    m_BackBufferDepth = nullptr;
}

// Prepares a context device to record with the core device's current state. The frame and free
// records are borrowed pointers, so the core device must outlive their use here.
void GfxDeviceD3D12Base::InitContextDevice(GfxDeviceD3D12& core)
{
    GfxDevice::CopyStateFrom(&core);
    m_Tracker = core.m_Tracker;
    // The copied tracker may say the targets are bound, but that was on the core device's command
    // list. This device still has to bind them on its own.
    m_Tracker.targetsApplied = false;
    CopyConstantBuffers(core);
    m_DynamicGeometryBuffer = core.GetDynamicGeometryBuffer();
    // A context already held is kept; a new one is acquired only after construction or
    // DetachContext left the pointer null.
    if (m_CurrentContext == nullptr)
        m_CurrentContext = core.AcquireContext();
    m_CurrentFrame = core.GetCurrentFrameRecord();
    m_FreeRecord = &core.GetFreeRecord();
}

void GfxDeviceD3D12Base::DetachContext()
{
    // Only the pointers are dropped; the context is not handed back here. Until the next
    // InitContextDevice, ApplyRenderTargets returns false and Clear records nothing.
    m_CurrentContext = nullptr;
    m_CurrentFrame = nullptr;
}

// ---------------------------------------------------------------------------
// State operations

void GfxDeviceD3D12Base::InvalidateState()
{
    GfxDevice::InvalidateState();
    // Bound surfaces survive this call, because Reset carries the colour array, depth surface and
    // count over while the other tracked fields return to their defaults.
    m_Tracker.Reset();
}

// Context devices use the core device's declarations.
VertexDeclaration* GfxDeviceD3D12Base::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    return GetCoreDeviceD3D12()->GetVertexDeclaration(layout);
}

// The state creators below forward to the core device as well. The core device needs its own
// versions of them, since these ones run on it would call themselves without end.
DeviceBlendState* GfxDeviceD3D12Base::CreateBlendState(const BlendStateDesc& desc)
{
    return GetCoreDeviceD3D12()->CreateBlendState(desc);
}
DeviceDepthState* GfxDeviceD3D12Base::CreateDepthState(const DepthStateDesc& desc)
{
    return GetCoreDeviceD3D12()->CreateDepthState(desc);
}
DeviceStencilState* GfxDeviceD3D12Base::CreateStencilState(const StencilStateDesc& desc)
{
    return GetCoreDeviceD3D12()->CreateStencilState(desc);
}
DeviceRasterState* GfxDeviceD3D12Base::CreateRasterState(const RasterStateDesc& desc)
{
    return GetCoreDeviceD3D12()->CreateRasterState(desc);
}

void GfxDeviceD3D12Base::SetBlendState(const DeviceBlendState* state)
{
    m_Tracker.blend = state;
}
void GfxDeviceD3D12Base::SetRasterState(const DeviceRasterState* state)
{
    m_Tracker.raster = state;
}
void GfxDeviceD3D12Base::SetDepthState(const DeviceDepthState* state)
{
    m_Tracker.depth = state;
}
void GfxDeviceD3D12Base::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    // No state keeps the current one and its reference, as OpenGL does: a
    // pass without a stencil block drawn inside a render loop's stencil
    // state (the G-buffer's, the light passes') leaves the loop's in place.
    if (state == nullptr)
        return;
    m_Tracker.stencil = state;
    m_Tracker.stencilRef = stencilRef;
}

namespace
{
void SetBit(uint32_t& word, uint32_t bit, bool on)
{
    // Other bits stay as they are: with word 5 and bit 4, off gives 1 and on leaves 5.
    word = on ? (word | bit) : (word & ~bit);
}
} // namespace

void GfxDeviceD3D12Base::SetSRGBWrite(bool enable)
{
    // ApplyRenderTargets reads this bit when it picks the format of each colour view.
    SetBit(m_Tracker.flags, D3D12PipelineStateTracker::kSRGBWrite, enable);
}
bool GfxDeviceD3D12Base::GetSRGBWrite()
{
    return (m_Tracker.flags & D3D12PipelineStateTracker::kSRGBWrite) != 0;
}
void GfxDeviceD3D12Base::SetUserBackfaceMode(bool enable)
{
    m_UserBackface = enable ? 1 : 0;
    SetBit(m_Tracker.keyFlags, D3D12PipelineStateTracker::kUserBackface, enable);
}
void GfxDeviceD3D12Base::SetForceCullMode(int32_t cullMode)
{
    m_Tracker.forceCullMode = cullMode;
}
void GfxDeviceD3D12Base::SetWireframe(bool wire)
{
    SetBit(m_Tracker.keyFlags, D3D12PipelineStateTracker::kWireframe, wire);
}
bool GfxDeviceD3D12Base::GetWireframe()
{
    return (m_Tracker.keyFlags & D3D12PipelineStateTracker::kWireframe) != 0;
}
void GfxDeviceD3D12Base::SetInvertProjectionMatrix(bool enable)
{
    if (GetInvertProjectionMatrix() == enable)
        return;
    // The base class value and the tracker's key bit are two copies of one setting, so both are
    // written on a change.
    GfxDevice::SetInvertProjectionMatrix(enable);
    SetBit(m_Tracker.keyFlags, D3D12PipelineStateTracker::kInvertProjection, enable);
}
void GfxDeviceD3D12Base::SetInvertedWorldWinding(bool inverted)
{
    SetBit(m_Tracker.keyFlags, D3D12PipelineStateTracker::kInvertedWinding, inverted);
}
void GfxDeviceD3D12Base::SetGlobalDepthBias(float bias, float slopeBias)
{
    // The bias pair is kept both in the device members and in the tracker, so a new writer has to
    // update both.
    m_DepthBias = bias;
    m_SlopeDepthBias = slopeBias;
    m_Tracker.depthBias = bias;
    m_Tracker.slopeDepthBias = slopeBias;
}

bool GfxDeviceD3D12Base::IsFlippedTarget() const
{
    // The first colour target decides for the whole set; depth is consulted only when no colour is
    // bound. With nothing bound the answer is false and rectangles pass through unchanged.
    const RenderSurface* first = m_Tracker.colorCount > 0 ? m_Tracker.colors[0] : m_Tracker.depthSurface;
    return first != nullptr && first->backBuffer != 0;
}

RectInt GfxDeviceD3D12Base::ToTargetRect(const RectInt& rect) const
{
    // The back buffer's rows run from the top: engine rectangles, counted from
    // the bottom, are mirrored against its height.
    if (!IsFlippedTarget())
        return rect;
    const RenderSurface* first = m_Tracker.colorCount > 0 ? m_Tracker.colors[0] : m_Tracker.depthSurface;
    RectInt mirrored = rect;
    // With a back buffer 720 high, a rectangle at y 100 and height 200 moves to 720 - 300 = 420.
    // Only y changes. The surface cannot be null here, as IsFlippedTarget has just tested it.
    mirrored.y = first->height - (rect.y + rect.height);
    return mirrored;
}

void GfxDeviceD3D12Base::SetViewport(const RectInt* rect)
{
    if (rect == nullptr)
        return;
    // The engine's rectangle is kept for GetViewport, and the mirrored one for the device.
    // Mirroring uses the targets bound at the time of this call, so targets should be set before
    // the viewport.
    m_Tracker.viewport = *rect;
    m_Tracker.appliedViewport = ToTargetRect(*rect);
    // Direct3D 12 has no switch for turning the scissor test off, so while the engine's scissor is
    // disabled the applied rectangle simply follows the viewport.
    if ((m_Tracker.flags & D3D12PipelineStateTracker::kScissorEnabled) == 0)
        m_Tracker.appliedScissor = m_Tracker.appliedViewport;
}
void GfxDeviceD3D12Base::GetViewport(RectInt* outRect)
{
    *outRect = m_Tracker.viewport;
}
void GfxDeviceD3D12Base::SetScissorRect(const RectInt* rect)
{
    if (rect == nullptr)
        return;
    m_Tracker.scissor = *rect;
    m_Tracker.appliedScissor = ToTargetRect(*rect);
    m_Tracker.flags |= D3D12PipelineStateTracker::kScissorEnabled;
}
void GfxDeviceD3D12Base::DisableScissor()
{
    // The engine's scissor rectangle is left stored, so GetScissorRect still returns the last one
    // set even while the test is off.
    m_Tracker.flags &= ~D3D12PipelineStateTracker::kScissorEnabled;
    m_Tracker.appliedScissor = m_Tracker.appliedViewport;
}
bool GfxDeviceD3D12Base::IsScissorEnabled()
{
    return (m_Tracker.flags & D3D12PipelineStateTracker::kScissorEnabled) != 0;
}
void GfxDeviceD3D12Base::GetScissorRect(RectInt* outRect)
{
    *outRect = m_Tracker.scissor;
}

void GfxDeviceD3D12Base::RegisterNativeTexture(DeviceTextureId, void*, int32_t)
{
    PrintfConsole("d3d12: RegisterNativeTexture is not implemented.\n");
}

void GfxDeviceD3D12Base::BeginFrame()
{
    m_RenderTarget.insideFrame = 1;
}
void GfxDeviceD3D12Base::EndFrame()
{
    m_RenderTarget.insideFrame = 0;
}
bool GfxDeviceD3D12Base::IsValidState()
{
    return !IsD3D12DeviceLost();
}
bool GfxDeviceD3D12Base::IsThreaded()
{
    return false;
}
bool GfxDeviceD3D12Base::UsesNativeGraphicsJobs()
{
    return GetCoreDeviceD3D12()->UsesNativeGraphicsJobs();
}
DynamicGeometryBuffer* GfxDeviceD3D12Base::CreateDynamicGeometryBuffer()
{
    return GetCoreDeviceD3D12()->CreateDynamicGeometryBuffer();
}

// ---------------------------------------------------------------------------
// Surfaces and targets

int32_t GfxDeviceD3D12Base::RenderSurfaceStructMemorySize(bool)
{
    ErrorString("d3d12: RenderSurfaceStructMemorySize is not supported.");
    return 0;
}
RenderSurface* GfxDeviceD3D12Base::AllocRenderSurface(bool colorSurface)
{
    return AllocD3D12RenderSurface(colorSurface);
}
void GfxDeviceD3D12Base::DeallocRenderSurface(RenderSurface* surface)
{
    DeallocD3D12RenderSurface(surface);
}
void GfxDeviceD3D12Base::AliasRenderSurface(RenderSurface* destination, const RenderSurface* source)
{
    AliasD3D12RenderSurface(destination, source);
}
void GfxDeviceD3D12Base::SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth)
{
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
    m_Tracker.targetsApplied = false;
}

// Stores the new target set without recording a bind. Mip chains of outgoing targets are handled
// first, because that step reads the old surfaces, face and slice from the tracker before they are
// overwritten.
void GfxDeviceD3D12Base::SetRenderTargets(const RenderTargetSetup* setup)
{
    int32_t count = setup->colorCount;
    // The count is held to the eight slots of the tracker: -1 becomes 0 and 9 becomes 8.
    count = count < 0 ? 0 : (count > 8 ? 8 : count);
    // Targets with automatic mips that are no longer bound get their chains.
    for (int i = 0; i < m_Tracker.colorCount; ++i)
    {
        RenderSurface* outgoing = m_Tracker.colors[i];
        bool kept = false;
        // A surface still bound in any slot of the new set counts as kept, even if it moved to
        // another slot, and its chain is not built yet.
        for (int k = 0; k < count; ++k)
            kept = kept || setup->color[k] == outgoing;
        if (kept || !NeedsMipGeneration(outgoing))
            continue;
        // If a whole array has 6 slices, six calls run with slices 0 to 5; bound at slice 2, one
        // call gets 2. A cube passes its bound face, and other surfaces pass -1.
        auto* surface = static_cast<D3D12ColorSurface*>(outgoing);
        // A 2D array bound whole gets every slice's chain; otherwise the
        // bound face or slice gets its own.
        if (surface->dim == 5 && GetMipChainFaceCount(surface) > 1 && m_Tracker.depthSlice < 0)
            for (int32_t slice = 0; slice < GetMipChainFaceCount(surface); ++slice)
                GenerateMipChain(*this, surface, slice);
        else
            GenerateMipChain(*this, surface,
                             surface->dim == 4 ? m_Tracker.cubemapFace
                                               : (surface->dim == 5 ? m_Tracker.depthSlice : -1));
    }
    m_Tracker.colorCount = count;
    m_Tracker.mipLevel = setup->mipLevel;
    m_Tracker.cubemapFace = setup->cubemapFace;
    m_Tracker.depthSlice = setup->depthSlice;
    // Slots past the count are nulled, so GetActiveRenderColorSurface never returns a surface left
    // over from a larger earlier set.
    for (int i = 0; i < 8; ++i)
        m_Tracker.colors[i] = i < count ? setup->color[i] : nullptr;
    m_Tracker.depthSurface = setup->depth;
    m_Tracker.targetsApplied = false;
}
RenderSurfaceHandle GfxDeviceD3D12Base::GetActiveRenderColorSurface(int32_t index)
{
    // An index outside 0 to 7 gives a handle with a null surface instead of reading past the
    // array.
    return {index >= 0 && index < 8 ? m_Tracker.colors[index] : nullptr};
}
RenderSurfaceHandle GfxDeviceD3D12Base::GetActiveRenderDepthSurface()
{
    return {m_Tracker.depthSurface};
}
int32_t GfxDeviceD3D12Base::GetActiveRenderTargetCount()
{
    return m_Tracker.colorCount;
}

namespace
{
// A colour surface's view at the bound mip level (where the device renders
// into mips), cube face or array slice: a cube and an array are arrays of
// slices, a volume one of depth slices.
D3D12_RENDER_TARGET_VIEW_DESC ColorTargetView(const D3D12ColorSurface& color, DXGI_FORMAT format,
                                              const D3D12PipelineStateTracker& tracker)
{
    D3D12_RENDER_TARGET_VIEW_DESC desc = {};
    desc.Format = format;
    // Without the render-to-mip capability the bound level is ignored and level 0 is used;
    // negative levels also become 0.
    const UINT mip = GetGraphicsCaps().hasRenderToMipmaps && tracker.mipLevel > 0 ? UINT(tracker.mipLevel) : 0u;
    // Cubes select by face, while volumes and arrays select by depth slice. A negative value means
    // no single slice was chosen.
    const int32_t slice = color.dim == 4 ? tracker.cubemapFace : tracker.depthSlice;
    const bool multisampled = color.samples > 1;
    if (color.dim == 3)
    {
        desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE3D;
        // Slice 3 gives a view of that one depth slice. A slice of -1 starts at 0 with size
        // UINT(-1), which Direct3D 12 takes as all slices from there on.
        desc.Texture3D = {mip, slice >= 0 ? UINT(slice) : 0u, slice >= 0 ? 1u : UINT(-1)};
    }
    else if ((color.dim == 4 || color.dim == 5) && slice >= 0)
    {
        desc.ViewDimension = multisampled ? D3D12_RTV_DIMENSION_TEXTURE2DMSARRAY : D3D12_RTV_DIMENSION_TEXTURE2DARRAY;
        // Multisampled views have no mip field, since multisampled textures have a single level.
        if (multisampled)
            desc.Texture2DMSArray = {UINT(slice), 1};
        else
            desc.Texture2DArray = {mip, UINT(slice), 1, 0};
    }
    else if (multisampled)
        desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DMS;
    else
    {
        desc.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
        desc.Texture2D.MipSlice = mip;
    }
    return desc;
}
} // namespace

// Builds fresh views for the tracked targets and binds them on the command list. The caller
// provides room for eight colour handles and gets back the number filled. On false nothing has
// been bound, though some descriptors may already be used up.
bool GfxDeviceD3D12Base::ApplyRenderTargets(D3D12_CPU_DESCRIPTOR_HANDLE* colorViews, int& colorCount,
                                            D3D12_CPU_DESCRIPTOR_HANDLE* depthView)
{
    if (m_CurrentContext == nullptr || m_CurrentFrame == nullptr || m_FreeRecord == nullptr)
        return false;
    ID3D12Device* device = GetD3D12Device();
    colorCount = 0;
    for (int i = 0; i < m_Tracker.colorCount; ++i)
    {
        auto* color = static_cast<D3D12ColorSurface*>(m_Tracker.colors[i]);
        // Depth-only colour surfaces get no view and do not count, so colorCount can end up
        // smaller than the tracker's count and the handles stay packed from index 0.
        if (IsD3D12DepthOnlyColorSurface(color))
            continue;
        // One colour target without a resource fails the whole bind, whereas a missing depth
        // resource further down just means no depth view.
        if (color == nullptr || color->resource == nullptr)
            return false;
        D3D12CpuViewHeap* heap = m_CurrentContext->GetRenderTargetViewHeap(1, *m_CurrentFrame, *m_FreeRecord);
        if (heap == nullptr)
            return false;
        // Takes the next free descriptor of the heap and advances its counter. With a start of
        // 1000, 3 used and an increment of 32, the handle is 1096 and used becomes 4.
        D3D12_CPU_DESCRIPTOR_HANDLE view = {heap->cpuStart.ptr + static_cast<SIZE_T>(heap->used++) * heap->increment};
        // Writing through the first view format needs both the sRGB switch and a non-zero entry;
        // otherwise the surface's own format is used.
        const bool srgb = GetSRGBWrite() && color->viewFormats[0] != 0;
        const D3D12_RENDER_TARGET_VIEW_DESC desc =
            ColorTargetView(*color, static_cast<DXGI_FORMAT>(srgb ? color->viewFormats[0] : color->format), m_Tracker);
        device->CreateRenderTargetView(color->resource, &desc, view);
        // Clears and draws need the resource in the render target state, so the context is told of
        // the required state before the views are bound.
        m_CurrentContext->TrackResourceState(color->resource, D3D12_RESOURCE_STATE_RENDER_TARGET);
        colorViews[colorCount++] = view;
    }
    auto* depth = static_cast<D3D12DepthSurface*>(m_Tracker.depthSurface);
    // A zero handle stands for no depth target. The bind below then passes null, and Clear skips
    // its depth and stencil part.
    depthView->ptr = 0;
    if (depth != nullptr && depth->resource != nullptr)
    {
        D3D12CpuViewHeap* heap = m_CurrentContext->GetDepthStencilViewHeap(1, *m_CurrentFrame, *m_FreeRecord);
        if (heap == nullptr)
            return false;
        *depthView = {heap->cpuStart.ptr + static_cast<SIZE_T>(heap->used++) * heap->increment};
        D3D12_DEPTH_STENCIL_VIEW_DESC desc = {};
        desc.Format = static_cast<DXGI_FORMAT>(depth->format);
        desc.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
        device->CreateDepthStencilView(depth->resource, &desc, *depthView);
        m_CurrentContext->TrackResourceState(depth->resource, D3D12_RESOURCE_STATE_DEPTH_WRITE);
    }
    // FALSE says the colour handles are separate entries in an array, not the start of one
    // contiguous descriptor range.
    m_CurrentContext->GetCommandList()->OMSetRenderTargets(static_cast<UINT>(colorCount), colorViews, FALSE,
                                                           depthView->ptr != 0 ? depthView : nullptr);
    m_Tracker.targetsApplied = true;
    return true;
}

// Bits 1, 2 and 4 of clearFlags select colour, depth and stencil. The targets are bound as a side
// effect, even when the scissor leaves nothing to clear.
void GfxDeviceD3D12Base::Clear(uint32_t clearFlags, const ColorRGBA* color, float depth, int32_t stencil)
{
    D3D12_CPU_DESCRIPTOR_HANDLE colorViews[8] = {};
    D3D12_CPU_DESCRIPTOR_HANDLE depthView = {};
    int colorCount = 0;
    if (!ApplyRenderTargets(colorViews, colorCount, &depthView))
        return;
    // As OpenGL clears: within the scissor rectangle while it is on (a
    // camera's viewport), else the whole targets.
    const RenderSurface* first = m_Tracker.colorCount > 0 ? m_Tracker.colors[0] : m_Tracker.depthSurface;
    D3D12_RECT rect = {};
    const bool scissored = IsScissorEnabled() && first != nullptr;
    if (scissored)
    {
        // The scissor is first mirrored for the back buffer, then cut to the target's size. A
        // width of 100 at x -10 becomes 90 at x 0.
        const RectInt area = IntersectRects(ToTargetRect(m_Tracker.scissor), {0, 0, first->width, first->height});
        // An empty overlap must return here. Going on with no rectangle would clear the entire
        // target.
        if (area.width < 1 || area.height < 1)
            return;
        // Engine rectangles hold a size while D3D12_RECT holds right and bottom edges: x 10 with
        // width 90 gives a right edge of 100.
        rect = {area.x, area.y, area.x + area.width, area.y + area.height};
    }
    // Zero rectangles with a null pointer tells Direct3D 12 to clear the full view.
    const UINT rects = scissored ? 1u : 0u;
    ID3D12GraphicsCommandList* list = m_CurrentContext->GetCommandList();
    // A null colour skips the colour clear even if its bit is set. All bound colour views receive
    // the same value.
    if ((clearFlags & 1) != 0 && color != nullptr)
    {
        const float rgba[4] = {color->r, color->g, color->b, color->a};
        for (int i = 0; i < colorCount; ++i)
            list->ClearRenderTargetView(colorViews[i], rgba, rects, scissored ? &rect : nullptr);
    }
    // Depth and stencil go into one call, so a stencil-only clear passes a depth value that the
    // flags make Direct3D 12 ignore. The stencil value is cut to its low 8 bits.
    const UINT depthFlags =
        ((clearFlags & 2) != 0 ? D3D12_CLEAR_FLAG_DEPTH : 0) | ((clearFlags & 4) != 0 ? D3D12_CLEAR_FLAG_STENCIL : 0);
    // Depth is reversed: the engine's far value 1 is stored as 0.
    if (depthFlags != 0 && depthView.ptr != 0)
        list->ClearDepthStencilView(depthView, static_cast<D3D12_CLEAR_FLAGS>(depthFlags), 1.0f - depth,
                                    static_cast<UINT8>(stencil), rects, scissored ? &rect : nullptr);
}

// ---------------------------------------------------------------------------
// Buffers

GfxBuffer* GfxDeviceD3D12Base::CreateBuffer(const GfxBufferDesc& desc, const void* initialData, uint32_t flags)
{
    // Buffers made through a context device are created and deleted by the core device, and the
    // write methods below expect a GfxBufferD3D12.
    return GetCoreDeviceD3D12()->CreateBuffer(desc, initialData, flags);
}
void GfxDeviceD3D12Base::DeleteBuffer(GfxBuffer* buffer)
{
    GetCoreDeviceD3D12()->DeleteBuffer(buffer);
}
void GfxDeviceD3D12Base::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    // A null buffer is ignored, and the update flags have no effect here.
    if (buffer != nullptr)
        static_cast<GfxBufferD3D12*>(buffer)->Update(data, false);
}
void* GfxDeviceD3D12Base::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    // Offset and size must fit in 32 bits, as they are narrowed for Map. The write is closed by
    // EndBufferWrite, which calls Unmap on the same buffer and ignores the byte count it is given.
    return buffer != nullptr
               ? static_cast<GfxBufferD3D12*>(buffer)->Map(static_cast<uint32_t>(offset), static_cast<uint32_t>(size))
               : nullptr;
}
void GfxDeviceD3D12Base::EndBufferWrite(GfxBuffer* buffer, size_t)
{
    if (buffer != nullptr)
        static_cast<GfxBufferD3D12*>(buffer)->Unmap();
}
