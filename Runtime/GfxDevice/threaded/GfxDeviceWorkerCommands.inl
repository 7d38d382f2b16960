// The hand-written replays of GfxDeviceWorker (commands flagged WIRE and the
// extra commands). Included by GfxDeviceWorker.cpp before its dispatch.

#define GFX_WORKER_COMMAND(Name) template <> void GfxDeviceWorker::Execute<kGfxCmd_##Name>(CommandRingBuffer & ring)

// Quit, display lists, jobs.

GFX_WORKER_COMMAND(Quit)
{
    (void)ring;
    m_Quit = true;
    SignalClient();
}

GFX_WORKER_COMMAND(CallDisplayList)
{
    GfxDisplayList* list = ReadValue<GfxDisplayList*>(ring);
    const bool patched = ReadWord(ring) != 0;
    if (list == nullptr)
        return;
    // The caller's values go to their places in the list's bytes.
    for (int32_t kind = 0; patched && kind < kLateBoundKindCount; ++kind)
    {
        const size_t size = GetLateBoundValuesSize(list->patches, kind);
        if (size == 0)
            continue;
        const auto* values = static_cast<const uint8_t*>(ReadBytes(ring, size));
        ApplyLateBoundValues(list->patches, kind, values, list->GetMutableBytes(), list->GetSize());
    }
    // From the main ring the client's reference comes along; from inside a
    // list, the calling list keeps its own and the replay takes one.
    if (m_Depth > 0)
        list->AddRef();
    PushDisplayList(list);
}

GFX_WORKER_COMMAND(EndDisplayList)
{
    (void)ring;
    PopDisplayList();
}

GFX_WORKER_COMMAND(ExecuteAsync)
{
    if (CommandRingBuffer* jobRing = ReadValue<CommandRingBuffer*>(ring))
        m_CurrentRing = jobRing;
}

GFX_WORKER_COMMAND(EndAsyncCommands)
{
    GfxDevice* device = ReadValue<GfxDevice*>(ring);
    ring.ReleaseReads();
    m_CurrentRing = m_MainRing;
    if (device != nullptr)
        ReleaseGfxJobDevice(device);
}

GFX_WORKER_COMMAND(ContinueInNextChunk)
{
    void* chunk = ReadValue<void*>(ring);
    const uint32_t start = ReadWord(ring);
    const uint32_t size = ReadWord(ring);
    // The bytes up to the end offset are written but may end inside a command
    // the client has not submitted: they are read once published.
    [[maybe_unused]] const uint32_t end = ReadWord(ring);
    if (chunk != nullptr)
        ring.SetReadBuffer(chunk, size, start, start);
}

// State objects: the worker creates the real object from the description the
// proxy holds.

template <typename Proxy, typename Real, typename Desc>
static void CreateStateObject(CommandRingBuffer& ring, GfxDevice& real, Real* (GfxDevice::*create)(const Desc&))
{
    Proxy* proxy = ReadValue<Proxy*>(ring);
    if (proxy != nullptr)
        proxy->real = (real.*create)(proxy->desc);
    ring.ReleaseReads();
}
GFX_WORKER_COMMAND(CreateBlendState)
{
    CreateStateObject<ThreadedBlendState>(ring, *m_Real, &GfxDevice::CreateBlendState);
}
GFX_WORKER_COMMAND(CreateDepthState)
{
    CreateStateObject<ThreadedDepthState>(ring, *m_Real, &GfxDevice::CreateDepthState);
}
GFX_WORKER_COMMAND(CreateStencilState)
{
    CreateStateObject<ThreadedStencilState>(ring, *m_Real, &GfxDevice::CreateStencilState);
}
GFX_WORKER_COMMAND(CreateRasterState)
{
    CreateStateObject<ThreadedRasterState>(ring, *m_Real, &GfxDevice::CreateRasterState);
}

// Textures and constants.

GFX_WORKER_COMMAND(SetTextures)
{
    const int32_t stage = ReadValue<int32_t>(ring);
    const int32_t count = ReadValue<int32_t>(ring);
    const auto* bindings = count > 0 ? static_cast<const GfxTextureBinding*>(
                                           ReadBytes(ring, sizeof(GfxTextureBinding) * static_cast<size_t>(count)))
                                     : nullptr;
    m_Real->SetTextures(stage, count > 0 ? count : 0, bindings);
}

GFX_WORKER_COMMAND(UpdateComputeConstantData)
{
    ComputeConstantBufferHandle buffers[kMaxComputeConstantBuffers] = {};
    uint32_t sizes[kMaxComputeConstantBuffers] = {};
    uint32_t offsets[kMaxComputeConstantBuffers] = {};
    int32_t bindPoints[kMaxComputeConstantBuffers] = {};
    const int32_t n = ReadValue<int32_t>(ring);
    const uint32_t dirtyMask = ReadWord(ring);
    for (int32_t i = 0; i < n; ++i)
    {
        const auto buffer = RealOf<ComputeConstantBufferHandle>::Get(ReadValue<ComputeConstantBufferHandle>(ring));
        const uint32_t size = ReadWord(ring);
        const uint32_t offset = ReadWord(ring);
        const int32_t bindPoint = ReadValue<int32_t>(ring);
        if (i >= kMaxComputeConstantBuffers)
            continue;
        buffers[i] = buffer;
        sizes[i] = size;
        offsets[i] = offset;
        bindPoints[i] = bindPoint;
    }
    const uint32_t size = ReadWord(ring);
    const auto* data = static_cast<const uint8_t*>(ReadStreamed(ring, size));
    if (DataMalformed())
        return;
    const int32_t count = n < kMaxComputeConstantBuffers ? n : kMaxComputeConstantBuffers;
    m_Real->UpdateComputeConstantData(count, buffers, dirtyMask, static_cast<int32_t>(size), data, sizes, offsets,
                                      bindPoints);
    ring.ReleaseReads();
}

// The four runs of the client, into arrays that start cleared.
GFX_WORKER_COMMAND(SetComputeResources)
{
    struct Runs
    {
        DeviceTextureId textures[kMaxComputeResources];
        int32_t textureBindPoints[kMaxComputeResources], textureMips[kMaxComputeResources];
        int32_t bufferBindPoints[kMaxComputeResources];
        int32_t samplerIDs[kMaxComputeResources], samplerBindPoints[kMaxComputeResources];
        uint64_t samplerPairs[kMaxComputeResources];
        int32_t uavIDs[kMaxComputeResources], uavBindPoints[kMaxComputeResources], uavMips[kMaxComputeResources],
            uavFlags[kMaxComputeResources];
        uint64_t uavPairs[kMaxComputeResources];
    } r{};
    const auto count = [&ring]()
    {
        const int32_t n = ReadValue<int32_t>(ring);
        return n < 0 ? 0 : (n > kMaxComputeResources ? kMaxComputeResources : n);
    };
    const int32_t textureCount = count();
    for (int32_t i = 0; i < textureCount; ++i)
    {
        r.textures[i].m_ID = ReadValue<int32_t>(ring);
        r.textureBindPoints[i] = ReadValue<int32_t>(ring);
        r.textureMips[i] = ReadValue<int32_t>(ring);
    }
    const int32_t bufferCount = count();
    for (int32_t i = 0; i < bufferCount; ++i)
        r.bufferBindPoints[i] = ReadValue<int32_t>(ring);
    const int32_t samplerCount = count();
    for (int32_t i = 0; i < samplerCount; ++i)
    {
        r.samplerIDs[i] = ReadValue<int32_t>(ring);
        r.samplerBindPoints[i] = ReadValue<int32_t>(ring);
        r.samplerPairs[i] = ReadValue<uint64_t>(ring);
    }
    const int32_t uavCount = count();
    for (int32_t i = 0; i < uavCount; ++i)
    {
        r.uavIDs[i] = ReadValue<int32_t>(ring);
        r.uavBindPoints[i] = ReadValue<int32_t>(ring);
        r.uavMips[i] = ReadValue<int32_t>(ring);
        r.uavFlags[i] = ReadValue<int32_t>(ring);
        r.uavPairs[i] = ReadValue<uint64_t>(ring);
    }
    m_Real->SetComputeResources(textureCount, r.textures, r.textureBindPoints, r.textureMips, bufferCount,
                                r.bufferBindPoints, samplerCount, r.samplerIDs, r.samplerBindPoints, r.samplerPairs,
                                uavCount, r.uavIDs, r.uavBindPoints, r.uavMips, r.uavFlags, r.uavPairs);
    ring.ReleaseReads();
}

GFX_WORKER_COMMAND(UpdateSkinSourceData)
{
    GpuSkinningInfo* info = RealOf<GpuSkinningInfo*>::Get(ReadValue<GpuSkinningInfo*>(ring));
    const bool hasSource = ReadWord(ring) != 0;
    const SkinSourceData source = ReadValue<SkinSourceData>(ring);
    m_Real->UpdateSkinSourceData(info, hasSource ? &source : nullptr);
}

GFX_WORKER_COMMAND(DynamicBatchMesh)
{
    // Copied out first: reading the data may release the ring's earlier reads.
    const Matrix4x4f matrix = ReadValue<Matrix4x4f>(ring);
    DynamicBatchVertexSource source = ReadValue<DynamicBatchVertexSource>(ring);
    const int32_t vertexCount = ReadValue<int32_t>(ring);
    const int32_t indexCount = ReadValue<int32_t>(ring);
    const uint32_t transformFlags = ReadValue<uint32_t>(ring);
    const int32_t extra = ReadValue<int32_t>(ring);
    const uint32_t size = ReadWord(ring);
    const auto* bytes = static_cast<const uint8_t*>(ReadVariableData(ring, size, false));
    if (DataMalformed())
        return;
    if (AttachDynamicBatchMesh(source, bytes, size, indexCount))
        m_Real->DynamicBatchMesh(&matrix, &source, 0, vertexCount, reinterpret_cast<const uint16_t*>(bytes), indexCount,
                                 transformFlags, extra);
    else
        LogWorkerError("DynamicBatchMesh data does not match its layout; the mesh is not batched");
    ring.ReleaseReads();
    ReleaseScratch();
}

GFX_WORKER_COMMAND(SkinOnGpu)
{
    const bool hasSource = ReadWord(ring) != 0;
    SkinOnGpuSource source = ReadValue<SkinOnGpuSource>(ring);
    source.vertexBuffer = RealOf<GfxBuffer*>::Get(source.vertexBuffer);
    GfxBuffer* bones = RealOf<GfxBuffer*>::Get(ReadValue<GfxBuffer*>(ring));
    GpuSkinningInfo* info = RealOf<GpuSkinningInfo*>::Get(ReadValue<GpuSkinningInfo*>(ring));
    GfxBuffer* destination = RealOf<GfxBuffer*>::Get(ReadValue<GfxBuffer*>(ring));
    const int32_t vertexCount = ReadValue<int32_t>(ring);
    const int32_t boneCount = ReadValue<int32_t>(ring);
    const int32_t bonesPerVertex = ReadValue<int32_t>(ring);
    const bool last = ReadWord(ring) != 0;
    m_Real->SkinOnGpu(hasSource ? &source : nullptr, bones, info, destination, vertexCount, boneCount, bonesPerVertex,
                      last);
    ring.ReleaseReads();
}

GFX_WORKER_COMMAND(ApplyShaderProperties)
{
    const uint32_t size = ReadWord(ring);
    auto* bytes = static_cast<uint8_t*>(const_cast<void*>(ReadBytes(ring, (size_t(size) + 3) & ~size_t(3))));
    // The sheet borrows the ring's bytes for the call.
    FlatPropertySheet sheet;
    if (bytes != nullptr && sheet.Attach(bytes, size))
        m_Real->ApplyShaderProperties(
            reinterpret_cast<const PropertyValueSheet*>(static_cast<const PropertySheetData*>(&sheet)));
}

GFX_WORKER_COMMAND(ApplyShaderPropertiesShared)
{
    auto* values = ReadValue<SharedPropertyValues*>(ring);
    const bool release = ReadWord(ring) != 0;
    m_Real->ApplyShaderPropertiesShared(values);
    if (release && values != nullptr)
        SharedPropertyValuesSeam()->Release(values);
}

// The worker's frame time leaves out its waits for the client.
GFX_WORKER_COMMAND(StartFrameTimer)
{
    ring.ResetReaderWaitTime();
    m_Real->StartFrameTimer();
}
GFX_WORKER_COMMAND(StopFrameTimer)
{
    m_Real->StopFrameTimer();
    m_Real->GetFrameStats().SubtractRenderTime(ring.GetReaderWaitTime());
}

GFX_WORKER_COMMAND(SetShadersMainThread)
{
    GpuProgram* programs[kShaderStageCount] = {};
    GpuProgramParameters* parameters[kShaderStageCount] = {};
    const uint8_t* values[kShaderStageCount] = {};
    for (GpuProgram*& program : programs)
        program = ReadValue<GpuProgram*>(ring);
    for (GpuProgramParameters*& stage : parameters)
        stage = ReadValue<GpuProgramParameters*>(ring);
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (programs[stage] == nullptr)
            continue;
        const uint32_t size = ReadWord(ring);
        values[stage] = size != 0 ? static_cast<const uint8_t*>(ReadBytes(ring, size)) : nullptr;
    }
    m_Real->SetShaders(programs, parameters, values);
}

GFX_WORKER_COMMAND(GetConstantBuffer)
{
    const int32_t nameID = ReadValue<int32_t>(ring);
    const int32_t size = ReadValue<int32_t>(ring);
    const bool hasData = ReadWord(ring) != 0;
    const void* data = hasData && size > 0 ? ReadBytes(ring, static_cast<size_t>(size)) : nullptr;
    m_Real->GetConstantBuffer(nameID, size, data);
    ring.ReleaseReads();
}

template <int Slot> static void ReplayUpload(GfxDeviceWorker& worker, GfxDevice& real, CommandRingBuffer& ring)
{
    using Rule = GfxUploadData<Slot>;
    auto args = ReadRealBlockWithout<Rule::kDataIndex, typename GfxOperation<Slot>::Arguments>(ring);
    const size_t size = Rule::Size(args);
    const void* data = size != 0 ? worker.ReadVariableData(ring, size, Rule::ByPointer(args)) : nullptr;
    if (worker.DataMalformed())
        return;
    std::get<Rule::kDataIndex>(args) = static_cast<const uint8_t*>(data);
    CallGfxOperation<Slot>(real, args);
    ring.ReleaseReads();
    worker.ReleaseScratch();
}
#define GFX_WORKER_UPLOAD(Name)                                                                                        \
    GFX_WORKER_COMMAND(Name)                                                                                           \
    {                                                                                                                  \
        ReplayUpload<kGfxOp_##Name>(*this, *m_Real, ring);                                                             \
    }
GFX_WORKER_UPLOAD(UploadTexture2D)
GFX_WORKER_UPLOAD(UploadTextureSubData2D)
GFX_WORKER_UPLOAD(UploadTextureCube)
GFX_WORKER_UPLOAD(UploadTexture3D)
GFX_WORKER_UPLOAD(UploadTexture2DArray)
GFX_WORKER_UPLOAD(UploadTextureCubeArray)
GFX_WORKER_UPLOAD(UploadSparseTextureTile)
#undef GFX_WORKER_UPLOAD

// Skinning objects.

GFX_WORKER_COMMAND(CreateGpuSkinningInfo)
{
    if (auto* proxy = ReadValue<ThreadedGpuSkinningInfo*>(ring))
        proxy->real = m_Real->CreateGpuSkinningInfo();
}

GFX_WORKER_COMMAND(DeleteGpuSkinningInfo)
{
    if (auto* proxy = ReadValue<ThreadedGpuSkinningInfo*>(ring))
    {
        if (proxy->real != nullptr)
            m_Real->DeleteGpuSkinningInfo(proxy->real);
        DeleteThreadedProxy(proxy);
    }
}

// Render surfaces.

static void CopyDescription(ThreadedRenderSurface* proxy)
{
    if (RenderSurface* real = proxy->Real())
        *real = static_cast<const RenderSurface&>(*proxy);
}

template <bool (GfxDevice::*Create)(RenderSurface*, int32_t)>
static void CreateSurfacePlatform(GfxDevice& real, CommandRingBuffer& ring)
{
    auto* proxy = static_cast<ThreadedRenderSurface*>(ReadValue<RenderSurface*>(ring));
    const int32_t format = ReadValue<int32_t>(ring);
    if (proxy != nullptr)
    {
        CopyDescription(proxy);
        if (!(real.*Create)(proxy->Real(), format))
        {
            proxy->flags |= kSurfaceCreateNeverUsed;
            if (RenderSurface* r = proxy->Real())
                r->flags |= kSurfaceCreateNeverUsed;
        }
    }
    ring.ReleaseReads();
}
GFX_WORKER_COMMAND(CreateColorRenderSurfacePlatform)
{
    CreateSurfacePlatform<&GfxDevice::CreateColorRenderSurfacePlatform>(*m_Real, ring);
}
GFX_WORKER_COMMAND(CreateDepthRenderSurfacePlatform)
{
    CreateSurfacePlatform<&GfxDevice::CreateDepthRenderSurfacePlatform>(*m_Real, ring);
}

GFX_WORKER_COMMAND(RegisterRenderSurfaceTexture)
{
    auto* proxy = static_cast<ThreadedRenderSurface*>(ReadValue<RenderSurface*>(ring));
    const int32_t value = ReadValue<int32_t>(ring);
    if (proxy != nullptr)
        CopyDescription(proxy);
    m_Real->RegisterRenderSurfaceTexture(proxy != nullptr ? proxy->Real() : nullptr, value);
    ring.ReleaseReads();
}

GFX_WORKER_COMMAND(SetRenderTargets)
{
    RenderTargetSetup setup = ReadValue<RenderTargetSetup>(ring);
    const int32_t count = setup.colorCount < 0 ? 0 : (setup.colorCount > 8 ? 8 : setup.colorCount);
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurface* real = RealOf<RenderSurface*>::Get(setup.color[i]);
        setup.color[i] = real != nullptr ? real : m_Real->GetBackBufferColorSurface().object;
    }
    RenderSurface* depth = RealOf<RenderSurface*>::Get(setup.depth);
    setup.depth = depth != nullptr ? depth : m_Real->GetBackBufferDepthSurface().object;
    m_Real->SetRenderTargets(&setup);
    ring.ReleaseReads();
}

GFX_WORKER_COMMAND(AllocRenderSurface)
{
    auto* proxy = static_cast<ThreadedRenderSurface*>(ReadValue<RenderSurface*>(ring));
    const bool color = (ReadWord(ring) & 0xFFu) != 0;
    RenderSurface* real = m_Real->AllocRenderSurface(color);
    if (proxy != nullptr)
        proxy->real.store(real, std::memory_order_release);
    ring.ReleaseReads();
}

GFX_WORKER_COMMAND(DeallocRenderSurface)
{
    auto* proxy = static_cast<ThreadedRenderSurface*>(ReadValue<RenderSurface*>(ring));
    if (proxy != nullptr)
    {
        m_Real->DeallocRenderSurface(proxy->Real());
        DeleteThreadedProxy(proxy);
    }
    ring.ReleaseReads();
}

GFX_WORKER_COMMAND(MakeContextCurrent)
{
    const intptr_t context = ReadValue<intptr_t>(ring);
    auto* color = ReadValue<ThreadedRenderSurface*>(ring);
    auto* depth = ReadValue<ThreadedRenderSurface*>(ring);
    m_Real->MakeContextCurrent(context);
    if (color != nullptr)
        color->real.store(m_Real->GetBackBufferColorSurface().object, std::memory_order_release);
    if (depth != nullptr)
        depth->real.store(m_Real->GetBackBufferDepthSurface().object, std::memory_order_release);
    SignalClient();
}

// Frames, fences and ownership.

GFX_WORKER_COMMAND(PresentFrameEx)
{
    const bool signal = (ReadWord(ring) & 0xFFu) != 0;
    const int32_t value = ReadValue<int32_t>(ring);
    const int32_t counter = ReadValue<int32_t>(ring);
    if (value == -1)
        m_Real->PresentFrame();
    else
        m_Real->PresentFrameEx(value);
    if (signal)
        m_PresentSignal.Signal();
    m_LastPresentedFrame = counter;
    ring.ReleaseReads();
}

GFX_WORKER_COMMAND(InsertCPUFence)
{
    ring.ReleaseReads();
    uint32_t next = m_CompletedFence.load(std::memory_order_relaxed) + 1;
    if (next == 0)
        next = 1;
    m_CompletedFence.store(next, std::memory_order_release);
    m_FenceSignal.Signal();
}

GFX_WORKER_COMMAND(UpdateFrameTimingStats)
{
    (void)ring;
    CriticalSection::AutoLock lock(m_StatsLock);
    m_Real->UpdateFrameTimingStats();
    m_TimingStats = m_Real->GetFrameStats();
}

GFX_WORKER_COMMAND(AcquireThreadOwnership)
{
    (void)ring;
    m_Real->ReleaseThreadOwnership();
    m_OwnsDevice = false;
    SignalClient();
}

GFX_WORKER_COMMAND(ReleaseThreadOwnership)
{
    (void)ring;
    m_Real->AcquireThreadOwnership();
    SetRealGfxDeviceThread();
    m_OwnsDevice = true;
    SignalClient();
}

// Buffers and draws.

GFX_WORKER_COMMAND(CreateBuffer)
{
    auto* proxy = ReadValue<ThreadedGfxBuffer*>(ring);
    const bool hasData = (ReadWord(ring) & 0xFFu) != 0;
    const uint32_t flags = ReadWord(ring);
    if (proxy == nullptr)
        return;
    const void* data = hasData ? ReadVariableData(ring, proxy->GetDesc().size, (flags & 1u) != 0) : nullptr;
    // Data that did not arrive intact is left out; the buffer is made all the same.
    proxy->real = m_Real->CreateBuffer(proxy->GetDesc(), DataMalformed() ? nullptr : data, flags);
}

GFX_WORKER_COMMAND(DeleteBuffer)
{
    if (auto* proxy = ReadValue<ThreadedGfxBuffer*>(ring))
    {
        m_Real->DeleteBuffer(proxy->real);
        DeleteThreadedProxy(proxy);
    }
}

GFX_WORKER_COMMAND(UpdateBuffer)
{
    auto* proxy = ReadValue<ThreadedGfxBuffer*>(ring);
    const uint32_t flags = ReadWord(ring);
    const bool hasData = ReadWord(ring) != 0;
    if (proxy == nullptr)
        return;
    const void* data = hasData ? ReadVariableData(ring, proxy->GetDesc().size, (flags & 1u) != 0) : nullptr;
    if (DataMalformed())
        return;
    m_Real->UpdateBuffer(proxy->real, data, flags);
}

GFX_WORKER_COMMAND(EndBufferWrite)
{
    auto* proxy = ReadValue<ThreadedGfxBuffer*>(ring);
    const size_t offset = ReadValue<size_t>(ring);
    const size_t size = ReadValue<size_t>(ring);
    const void* data = ReadVariableData(ring, size, false);
    GfxBuffer* real = proxy != nullptr ? proxy->real : nullptr;
    if (real == nullptr || DataMalformed())
        return;
    const size_t bufferSize = real->GetDesc().size;
    if (offset > bufferSize || size > bufferSize || offset + size > bufferSize)
    {
        LogWorkerError("Illegal offset/size in BeginBufferWrite()");
        return;
    }
    if (void* target = m_Real->BeginBufferWrite(real, offset, size))
    {
        if (data != nullptr)
            memcpy(target, data, size);
        m_Real->EndBufferWrite(real, size);
    }
}

static void ReadStreams(CommandRingBuffer& ring, int32_t count, VertexStreamSource* out)
{
    for (int32_t i = 0; i < count; ++i)
    {
        out[i] = ReadValue<VertexStreamSource>(ring);
        out[i].buffer = RealOf<GfxBuffer*>::Get(out[i].buffer);
    }
}

GFX_WORKER_COMMAND(DrawBuffers)
{
    GfxBuffer* index = RealOf<GfxBuffer*>::Get(ReadValue<GfxBuffer*>(ring));
    const int32_t streamCount = ReadValue<int32_t>(ring);
    const int32_t rangeCount = ReadValue<int32_t>(ring);
    VertexDeclaration* declaration = ResolveVertexDeclaration(m_Real, ReadValue<VertexDeclaration*>(ring));
    const uint32_t channelMask = ReadWord(ring);
    VertexStreamSource streams[kMaxDrawStreams];
    const int32_t n = streamCount < 0 ? 0 : (streamCount > kMaxDrawStreams ? kMaxDrawStreams : streamCount);
    ReadStreams(ring, n, streams);
    const auto* ranges = rangeCount > 0 ? static_cast<const DrawBuffersRange*>(ReadBytes(
                                              ring, sizeof(DrawBuffersRange) * static_cast<size_t>(rangeCount)))
                                        : nullptr;
    m_Real->DrawBuffers(index, streams, n, ranges, rangeCount > 0 ? rangeCount : 0, declaration, channelMask);
    ring.ReleaseReads();
}

GFX_WORKER_COMMAND(DrawBuffersIndirect)
{
    GfxBuffer* index = RealOf<GfxBuffer*>::Get(ReadValue<GfxBuffer*>(ring));
    const int32_t streamCount = ReadValue<int32_t>(ring);
    VertexDeclaration* declaration = ResolveVertexDeclaration(m_Real, ReadValue<VertexDeclaration*>(ring));
    const uint32_t channelMask = ReadWord(ring);
    const int32_t topology = ReadValue<int32_t>(ring);
    const DeviceBufferId args = ReadValue<DeviceBufferId>(ring);
    const uint32_t argsOffset = ReadWord(ring);
    VertexStreamSource streams[kMaxDrawStreams];
    const int32_t n = streamCount < 0 ? 0 : (streamCount > kMaxDrawStreams ? kMaxDrawStreams : streamCount);
    ReadStreams(ring, n, streams);
    m_Real->DrawBuffersIndirect(index, streams, n, declaration, channelMask, topology, args, argsOffset);
    ring.ReleaseReads();
}

// Dynamic geometry: the client's chunk is copied into a real chunk.

// Job-built batches: the records are copied out of the ring (their jobs read
// them until the channel ends) and the client's chunk handle is tied to the
// real chunk that DynamicBatchBegin reserves.

GFX_WORKER_COMMAND(DynamicBatchDraw)
{
    const auto job = ReadValue<DynamicBatchRecordJob>(ring);
    const int32_t count = ReadValue<int32_t>(ring);
    const auto* records = count > 0 ? static_cast<const DynamicBatchRecord*>(
                                          ReadBytes(ring, sizeof(DynamicBatchRecord) * static_cast<size_t>(count)))
                                    : nullptr;
    if (records != nullptr)
        m_Real->DynamicBatchDraw(job, m_BatchRecords.Add(records, count), count, true);
    ring.ReleaseReads();
}

GFX_WORKER_COMMAND(DynamicBatchBegin)
{
    const auto job = ReadValue<DynamicBatchJobFunction>(ring);
    const auto completion = ReadValue<DynamicBatchCompletion>(ring);
    const auto fence = ReadValue<DynamicBatchFenceCallback>(ring);
    const int32_t items = ReadValue<int32_t>(ring);
    void* data = ReadValue<void*>(ring);
    const int32_t topology = ReadValue<int32_t>(ring);
    const DynamicGeometryChunkHandle client = ReadValue<DynamicGeometryChunkHandle>(ring);
    DynamicGeometryChunkHandle real;
    m_Real->DynamicBatchBegin(job, completion, fence, data, items, topology, &real);
    if (real.vertexData != nullptr || real.indexData != nullptr)
    {
        if (m_DynamicChunks.size() > 4096)
            m_DynamicChunks.clear();
        m_DynamicChunks[client.sequence] = real;
    }
    ring.ReleaseReads();
}

GFX_WORKER_COMMAND(DynamicBatchEndChannel)
{
    const uint32_t index = ReadWord(ring);
    m_Real->DynamicBatchEndChannel(static_cast<int32_t>(index));
    m_BatchRecords.EndChannel(index);
}

GFX_WORKER_COMMAND(DynamicBatchFlush)
{
    m_Real->DynamicBatchFlush();
    m_BatchRecords.Clear();
    ring.ReleaseReads();
}

GFX_WORKER_COMMAND(DynamicGeometryReleaseChunk)
{
    const int32_t stride = ReadValue<int32_t>(ring);
    const int32_t vertices = ReadValue<int32_t>(ring);
    const int32_t indices = ReadValue<int32_t>(ring);
    const int32_t primitive = ReadValue<int32_t>(ring);
    const DynamicGeometryChunkHandle handle = ReadValue<DynamicGeometryChunkHandle>(ring);
    DynamicGeometryBuffer* real = m_Real->IsValidState() ? m_Real->GetDynamicGeometryBuffer() : nullptr;
    DynamicGeometryChunkHandle chunk;
    const bool ok = real != nullptr && real->GetChunk(stride, vertices, indices, primitive, &chunk);
    // Data for a chunk that could not be had is read and dropped, so the stream stays in step.
    const size_t vertexBytes = static_cast<size_t>(stride > 0 ? stride : 0) * static_cast<size_t>(vertices);
    const bool intact =
        ring.ReadCheckedStreamingData(ok ? chunk.vertexData : nullptr, vertexBytes, 4, kGfxStreamPieceSize) &&
        (indices <= 0 || ring.ReadCheckedStreamingData(ok ? chunk.indexData : nullptr, 2 * static_cast<size_t>(indices),
                                                       4, kGfxStreamPieceSize));
    if (!intact)
        ReportMalformedData();
    if (ok)
    {
        // A chunk whose data did not arrive intact is handed back empty.
        real->ReleaseChunk(chunk, intact ? vertices : 0, intact ? indices : 0);
        if (m_DynamicChunks.size() > 4096)
            m_DynamicChunks.clear();
        m_DynamicChunks[handle.sequence] = chunk;
    }
    ring.ReleaseReads();
}

GFX_WORKER_COMMAND(DynamicGeometryDrawChunk)
{
    const uint32_t channelMask = ReadWord(ring);
    const uint32_t layoutMask = ReadWord(ring);
    VertexDeclaration* declaration = ResolveVertexDeclaration(m_Real, ReadValue<VertexDeclaration*>(ring));
    const DynamicGeometryChunkHandle handle = ReadValue<DynamicGeometryChunkHandle>(ring);
    const int32_t count = ReadValue<int32_t>(ring);
    const auto* ranges = count > 0 ? static_cast<const DynamicGeometryDrawRange*>(
                                         ReadBytes(ring, sizeof(DynamicGeometryDrawRange) * static_cast<size_t>(count)))
                                   : nullptr;
    auto found = m_DynamicChunks.find(handle.sequence);
    if (m_Real->IsValidState() && found != m_DynamicChunks.end())
        if (DynamicGeometryBuffer* real = m_Real->GetDynamicGeometryBuffer())
            real->DrawChunk(found->second, channelMask, layoutMask, declaration, ranges, count > 0 ? count : 0);
    ring.ReleaseReads();
}

// Compute.

GFX_WORKER_COMMAND(SetComputeBufferData)
{
    const ComputeBufferHandle buffer = ReadValue<ComputeBufferHandle>(ring);
    const size_t size = ReadValue<size_t>(ring);
    const void* data = ReadStreamed(ring, size);
    if (!DataMalformed())
        m_Real->SetComputeBufferData(buffer, data, size);
}

GFX_WORKER_COMMAND(CreateComputeProgram)
{
    auto* proxy = ReadValue<ThreadedComputeProgram*>(ring);
    const size_t size = ReadValue<size_t>(ring);
    const void* code = ReadStreamed(ring, size);
    if (DataMalformed())
        return;
    ComputeProgramHandle handle = m_Real->CreateComputeProgram(static_cast<const uint8_t*>(code), size);
    if (proxy != nullptr)
        proxy->real = handle;
}

GFX_WORKER_COMMAND(DestroyComputeProgram)
{
    if (auto* proxy = ReadValue<ThreadedComputeProgram*>(ring))
    {
        ComputeProgramHandle real = proxy->real;
        m_Real->DestroyComputeProgram(&real);
        DeleteThreadedProxy(proxy);
    }
}

GFX_WORKER_COMMAND(CreateComputeConstantBuffers)
{
    const int32_t count = ReadValue<int32_t>(ring);
    const int32_t n = count < 0 ? 0 : (count > kMaxComputeConstantBuffers ? kMaxComputeConstantBuffers : count);
    ThreadedConstantBuffer* proxies[kMaxComputeConstantBuffers] = {};
    uint32_t sizes[kMaxComputeConstantBuffers] = {};
    ComputeConstantBufferHandle handles[kMaxComputeConstantBuffers] = {};
    for (int32_t i = 0; i < n; ++i)
    {
        proxies[i] = ReadValue<ThreadedConstantBuffer*>(ring);
        sizes[i] = proxies[i] != nullptr ? proxies[i]->size : 0;
    }
    m_Real->CreateComputeConstantBuffers(n, sizes, handles);
    for (int32_t i = 0; i < n; ++i)
        if (proxies[i] != nullptr)
            proxies[i]->real = handles[i];
    ring.ReleaseReads();
}

GFX_WORKER_COMMAND(DestroyComputeConstantBuffers)
{
    const int32_t count = ReadValue<int32_t>(ring);
    const int32_t n = count < 0 ? 0 : (count > kMaxComputeConstantBuffers ? kMaxComputeConstantBuffers : count);
    ComputeConstantBufferHandle handles[kMaxComputeConstantBuffers] = {};
    for (int32_t i = 0; i < n; ++i)
        if (auto* proxy = ReadValue<ThreadedConstantBuffer*>(ring))
        {
            handles[i] = proxy->real;
            DeleteThreadedProxy(proxy);
        }
    m_Real->DestroyComputeConstantBuffers(n, handles);
    ring.ReleaseReads();
}

// Program creation: every queued request, in order.

GFX_WORKER_COMMAND(CreateGpuProgram)
{
    (void)ring;
    while (GpuProgramRequest* request = PopGpuProgramRequest())
    {
        *request->result = m_Real->CreateGpuProgram(
            request->programType, request->source.Empty() ? nullptr : request->source.Data(), request->holder);
        // The worker's own semaphore: the client frees the request once woken,
        // so the signal must not live in it.
        SignalClient();
    }
}

#undef GFX_WORKER_COMMAND
