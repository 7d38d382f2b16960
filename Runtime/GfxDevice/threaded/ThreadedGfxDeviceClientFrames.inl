// Client implementations: frames, presents, fences, ownership and render
// surfaces (see ThreadedGfxDeviceClient.inl).

// Frames, presents, fences and ownership.

GFX_CLIENT(BeginFrame)()
{
    m_RenderTarget.insideFrame = 1;
    if (m_Recording)
    {
        // A VR device that paces frames itself lets the client run ahead.
        VRDeviceInterface* vr = GetVRDeviceInterface();
        if (vr == nullptr || !vr->DevicePacesFrames())
            WaitForPendingPresent();
        BeginCommand(kGfxCmd_BeginFrame);
    }
    else
        Forward<kGfxOp_BeginFrame>();
}
GFX_CLIENT(EndFrame)()
{
    if (m_RenderTarget.insideFrame == 0)
        return;
    m_RenderTarget.insideFrame = 0;
    RecordOrForward<kGfxOp_EndFrame>();
    EndGraphicsJobsFrame();
}
GFX_CLIENT(PresentFrameEx)(int32_t value)
{
    m_BackColor->contentState = kSurfaceContentUnknown;
    m_BackDepth->contentState = kSurfaceContentUnknown;
    if (!m_Recording)
    {
        if (value == -1)
            Forward<kGfxOp_PresentFrame>();
        else
            Forward<kGfxOp_PresentFrameEx>(value);
        return;
    }
    ++m_PresentCounter;
    BeginCommand(kGfxCmd_PresentFrameEx);
    Write(!m_PresentPending);
    Write(value);
    Write(m_PresentCounter);
    m_PresentPending = m_Worker != nullptr && m_Threaded;
    Submit();
}
GFX_CLIENT(PresentFrame)()
{
    PresentFrameEx(-1);
}
GFX_CLIENT(InsertCPUFence)()
{
    if (!m_Threaded)
        return 0u;
    BeginCommand(kGfxCmd_InsertCPUFence);
    Submit();
    m_FenceCounter = m_FenceCounter + 1 == 0 ? 1u : m_FenceCounter + 1;
    return m_FenceCounter;
}
GFX_CLIENT(WaitOnCPUFence)(uint32_t fence)
{
    if (!m_Threaded)
        return;
    if (static_cast<int32_t>(fence - m_FenceCounter) > 0)
    {
        LogClientError("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitForCPUFence(fence);
}

void ThreadedGfxDevice::RecordOnOwnRingAndWait(uint32_t id)
{
    CommandRingBuffer& ring = *m_Contexts[0].ring;
    GfxWire::WriteWord(ring, id);
    ring.SubmitWrites();
    WaitForWorker();
}
GFX_CLIENT(AcquireThreadOwnership)()
{
    if (!m_Threaded)
        return;
    if (++m_OwnershipCount != 1)
        return;
    RecordOnOwnRingAndWait(kGfxCmd_AcquireThreadOwnership);
    if (m_Real != nullptr)
        m_Real->AcquireThreadOwnership();
    SetRealGfxDeviceThread();
    UpdateRecording();
}
GFX_CLIENT(ReleaseThreadOwnership)()
{
    if (!m_Threaded)
        return;
    if (--m_OwnershipCount > 0)
        return;
    m_OwnershipCount = 0;
    if (m_Real != nullptr)
        m_Real->ReleaseThreadOwnership();
    UpdateRecording();
    RecordOnOwnRingAndWait(kGfxCmd_ReleaseThreadOwnership);
}
GFX_CLIENT(MakeContextCurrent)(intptr_t context)
{
    if (!m_Recording)
    {
        Forward<kGfxOp_MakeContextCurrent>(context);
        if (m_Real != nullptr)
        {
            m_BackColor->real.store(m_Real->GetBackBufferColorSurface().object, std::memory_order_release);
            m_BackDepth->real.store(m_Real->GetBackBufferDepthSurface().object, std::memory_order_release);
        }
        MirrorBackBufferSize();
        return;
    }
    BeginCommand(kGfxCmd_MakeContextCurrent);
    Write(context);
    Write(m_BackColor);
    Write(m_BackDepth);
    Submit();
    WaitForWorker();
    // The worker is idle until the next submission: its back buffer is read here.
    MirrorBackBufferSize();
}
GFX_CLIENT(HandleInvalidState)()
{
    if (IsValidState())
        return true;
    for (GfxBuffer* b = GetFirstLiveBuffer(); b != nullptr; b = b->m_Next)
        if (b->GetDesc().mode == 1 || b->GetDesc().mode == 2)
            b->MarkContentsLost();
    const bool wasInFrame = m_RenderTarget.insideFrame != 0;
    if (wasInFrame)
        EndFrame();
    AcquireThreadOwnership();
    const bool valid = m_Real != nullptr && m_Real->HandleInvalidState();
    ReleaseThreadOwnership();
    if (valid && wasInFrame)
        BeginFrame();
    return valid;
}
GFX_CLIENT(ReleaseDeviceResources)()
{
    for (GfxBuffer* b = GetFirstLiveBuffer(); b != nullptr; b = b->m_Next)
        if (b->GetDesc().mode == 1 || b->GetDesc().mode == 2)
            b->MarkContentsLost();
    ForwardOwned<kGfxOp_ReleaseDeviceResources>();
}

// Render surfaces.

GFX_CLIENT(AllocRenderSurface)(bool colorSurface)
{
    ThreadedRenderSurface* proxy = NewSurfaceProxy(colorSurface, false);
    if (!m_Recording)
    {
        if (m_Real != nullptr)
            proxy->real.store(m_Real->AllocRenderSurface(colorSurface), std::memory_order_release);
        return proxy;
    }
    BeginCommand(kGfxCmd_AllocRenderSurface);
    Write(static_cast<RenderSurface*>(proxy));
    Write(colorSurface);
    return proxy;
}
GFX_CLIENT(DeallocRenderSurface)(RenderSurface* surface)
{
    if (surface == nullptr)
        return;
    if (!m_Recording)
    {
        if (m_Real != nullptr)
            m_Real->DeallocRenderSurface(AsProxy(surface)->Real());
        DeleteThreadedProxy(AsProxy(surface));
        return;
    }
    BeginCommand(kGfxCmd_DeallocRenderSurface);
    Write(surface);
}

template <bool (GfxDevice::*Create)(RenderSurface*, int32_t)>
static bool CreateSurfaceDirect(GfxDevice* real, RenderSurface* surface, int32_t format)
{
    RenderSurface* r = RealOf<RenderSurface*>::Get(surface);
    if (real == nullptr || r == nullptr)
        return false;
    *r = *surface;
    return (real->*Create)(r, format);
}
GFX_CLIENT(CreateColorRenderSurfacePlatform)(RenderSurface* surface, int32_t format)
{
    if (!m_Recording)
        return CreateSurfaceDirect<&GfxDevice::CreateColorRenderSurfacePlatform>(m_Real, surface, format);
    BeginCommand(kGfxCmd_CreateColorRenderSurfacePlatform);
    Write(surface);
    Write(format);
    return true;
}
GFX_CLIENT(CreateDepthRenderSurfacePlatform)(RenderSurface* surface, int32_t format)
{
    if (!m_Recording)
        return CreateSurfaceDirect<&GfxDevice::CreateDepthRenderSurfacePlatform>(m_Real, surface, format);
    BeginCommand(kGfxCmd_CreateDepthRenderSurfacePlatform);
    Write(surface);
    Write(format);
    return true;
}
GFX_CLIENT(RegisterRenderSurfaceTexture)(RenderSurface* surface, int32_t value)
{
    if (!m_Recording)
    {
        RenderSurface* r = RealOf<RenderSurface*>::Get(surface);
        if (r != nullptr)
            *r = *surface;
        if (m_Real != nullptr)
            m_Real->RegisterRenderSurfaceTexture(r, value);
        return;
    }
    BeginCommand(kGfxCmd_RegisterRenderSurfaceTexture);
    Write(surface);
    Write(value);
}
GFX_CLIENT(DiscardRenderSurface)(RenderSurfaceHandle handle)
{
    if (handle.object == nullptr)
        return;
    AsProxy(handle.object)->contentState = kSurfaceContentUnknown;
    RecordOrForward<kGfxOp_DiscardRenderSurface>(handle);
}
GFX_CLIENT(AliasRenderSurface)(RenderSurface* destination, const RenderSurface* source)
{
    if (destination != nullptr && source != nullptr)
    {
        auto* to = AsProxy(destination);
        const auto* from = static_cast<const ThreadedRenderSurface*>(source);
        static_cast<RenderSurface&>(*to) = static_cast<const RenderSurface&>(*from);
        to->further = from->further;
        to->contentState = from->contentState;
    }
    RecordOrForward<kGfxOp_AliasRenderSurface>(destination, source);
}
GFX_CLIENT(SetBackBufferColorDepthSurface)(RenderSurface* color, RenderSurface* depth)
{
    RecordOrForward<kGfxOp_SetBackBufferColorDepthSurface>(color, depth);
    ThreadedRenderSurface* targets[2] = {m_BackColor, m_BackDepth};
    RenderSurface* sources[2] = {color, depth};
    for (int i = 0; i < 2; ++i)
    {
        if (sources[i] == nullptr)
            continue;
        const auto* from = AsProxy(sources[i]);
        static_cast<RenderSurface&>(*targets[i]) = static_cast<const RenderSurface&>(*from);
        targets[i]->further = from->further;
        targets[i]->contentState = from->contentState;
        targets[i]->backBuffer = 1;
    }
}
GFX_CLIENT(SetRenderTargets)(const RenderTargetSetup* setup)
{
    if (setup == nullptr)
        return;
    const int32_t count = setup->colorCount < 0 ? 0 : (setup->colorCount > 8 ? 8 : setup->colorCount);
    if (FrameStatsOn())
        UpdateSurfaceStates(count, setup->color, setup->depth);
    for (int32_t i = 0; i < 8; ++i)
        m_ActiveColor[i] = i < count ? setup->color[i] : nullptr;
    m_ActiveDepth = setup->depth;
    m_ActiveColorCount = count;
    RenderSurface* color0 = m_ActiveColor[0];
    if (color0 != nullptr && color0->backBuffer == 0 && m_ActiveDepth != nullptr &&
        (color0->width != m_ActiveDepth->width || color0->height != m_ActiveDepth->height))
        LogClientError("Dimensions of color surface does not match dimensions of depth surface");
    if (m_Recording)
    {
        BeginCommand(kGfxCmd_SetRenderTargets);
        Write(*setup);
        Submit();
        return;
    }
    if (m_Real == nullptr)
        return;
    RenderTargetSetup real = *setup;
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurface* r = RealOf<RenderSurface*>::Get(real.color[i]);
        real.color[i] = r != nullptr ? r : m_Real->GetBackBufferColorSurface().object;
    }
    RenderSurface* d = RealOf<RenderSurface*>::Get(real.depth);
    real.depth = d != nullptr ? d : m_Real->GetBackBufferDepthSurface().object;
    m_Real->SetRenderTargets(&real);
}
