// The hand-written client implementations of ThreadedGfxDevice: operations
// answered on the client, and commands flagged CLIENT or WIRE. Included by
// ThreadedGfxDevice.cpp before the generated overrides, with its topic files
// (State, Frames, Resources); this one holds the getters of mirrored state
// and the operations on shader, batching, skinning and compute data.

// Mirrored state and getters.

GFX_CLIENT(GetWireframe)()
{
    return m_Wireframe;
}
GFX_CLIENT(GetSRGBWrite)()
{
    return m_SRGBWrite;
}
GFX_CLIENT(GetViewport)(RectInt* outRect)
{
    if (outRect != nullptr)
        *outRect = m_Viewport;
}
GFX_CLIENT(IsScissorEnabled)()
{
    return m_ScissorState == 1;
}
GFX_CLIENT(GetScissorRect)(RectInt* outRect)
{
    if (outRect != nullptr)
        *outRect = m_Scissor;
}
GFX_CLIENT(IsShaderActive)(int32_t stage)
{
    return stage >= 0 && stage < 6 && m_Context->stageActive[stage] != 0;
}
GFX_CLIENT(GetActiveRenderColorSurface)(int32_t index)
{
    return RenderSurfaceHandle{index >= 0 && index < 8 ? m_ActiveColor[index] : nullptr};
}
GFX_CLIENT(GetActiveRenderDepthSurface)()
{
    return RenderSurfaceHandle{m_ActiveDepth};
}
GFX_CLIENT(GetActiveRenderTargetCount)()
{
    return m_ActiveColorCount;
}
GFX_CLIENT(HasRandomWriteTargets)()
{
    return GetGraphicsCaps().hasComputeShaders && m_RandomWriteTargets;
}
GFX_CLIENT(GetCurrentGpuIndex)()
{
    return m_CurrentGpuIndex;
}
GFX_CLIENT(GetCurrentTargetWidth)()
{
    RenderSurface* s = GetActiveRenderColorSurface(0).object;
    if (s == nullptr)
        return 0;
    RenderSurface* real = AsProxy(s)->Real();
    return s->width != 0 ? s->width : (real != nullptr ? real->width : 0);
}
GFX_CLIENT(GetCurrentTargetHeight)()
{
    RenderSurface* s = GetActiveRenderColorSurface(0).object;
    if (s == nullptr)
        return 0;
    RenderSurface* real = AsProxy(s)->Real();
    return s->height != 0 ? s->height : (real != nullptr ? real->height : 0);
}
GFX_CLIENT(GetRealRenderSurface)(RenderSurface* surface)
{
    return RealOf<RenderSurface*>::Get(surface);
}
GFX_CLIENT(GetNextCPUFence)()
{
    if (!m_Threaded)
        return 0u;
    return m_FenceCounter + 1 == 0 ? 1u : m_FenceCounter + 1;
}
// Graphics jobs do not run on this client, so buffers recycle at present.
GFX_CLIENT(RecycleAtPresent)()
{
    return true;
}
GFX_CLIENT(SetStencilRefBits)(int32_t bits)
{
    m_StencilRefBits = bits;
    m_Context->stencilRefBits = bits;
}
GFX_CLIENT(BeginRenderTargetScope)()
{
    for (RenderSurface* s : m_ActiveColor)
        SetContentState(s, kSurfaceContentUnknown);
    SetContentState(m_ActiveDepth, kSurfaceContentUnknown);
}
GFX_CLIENT(EndRenderTargetScope)(int32_t) {}
GFX_CLIENT(BeforeDrawCall)()
{
    if (!FrameStatsOn())
        return;
    for (RenderSurface* s : m_ActiveColor)
        SetContentState(s, kSurfaceContentDrawn);
    SetContentState(m_ActiveDepth, kSurfaceContentDrawn);
}
GFX_CLIENT(CopyStateFrom)(GfxDevice* other)
{
    if (other == this || other == nullptr)
        return;
    GfxDevice::CopyStateFrom(other);
    for (RenderSurface*& s : m_ActiveColor)
        s = nullptr;
    m_ActiveDepth = nullptr;
    m_ActiveColorCount = 0;
    if (auto* client = dynamic_cast<ThreadedGfxDevice*>(other))
        m_SRGBWrite = client->m_SRGBWrite;
}
GFX_CLIENT(RenderSurfaceStructMemorySize)(bool)
{
    return static_cast<int32_t>(sizeof(ThreadedRenderSurface));
}
GFX_CLIENT(BeginNativePluginCall)() {}
GFX_CLIENT(EndNativePluginCall)() {}
GFX_CLIENT(IsThreaded)()
{
    return m_Threaded;
}
GFX_CLIENT(IsValidState)()
{
    return m_Real == nullptr || m_Real->IsValidState();
}
GFX_CLIENT(GetDefaultQueryValue)()
{
    return m_Real != nullptr ? m_Real->GetDefaultQueryValue() : 0;
}

// Always on the real device, on the calling thread.
GFX_CLIENT(GetGraphicsJobCount)(int32_t workItemCount)
{
    return Forward<kGfxOp_GetGraphicsJobCount>(workItemCount);
}
GFX_CLIENT(GetMaxGraphicsJobs)()
{
    return Forward<kGfxOp_GetMaxGraphicsJobs>();
}
GFX_CLIENT(IsTextureSizeSupported)(int32_t width, int32_t height, int32_t format, int32_t flags)
{
    return Forward<kGfxOp_IsTextureSizeSupported>(width, height, format, flags);
}
GFX_CLIENT(GetDefaultRenderTextureFormat)()
{
    return Forward<kGfxOp_GetDefaultRenderTextureFormat>();
}
GFX_CLIENT(GetDefaultFloatRenderTextureFormat)()
{
    return Forward<kGfxOp_GetDefaultFloatRenderTextureFormat>();
}
GFX_CLIENT(GetGpuCount)()
{
    return Forward<kGfxOp_GetGpuCount>();
}
GFX_CLIENT(GetVertexDeclaration)(const VertexChannelLayout& layout)
{
    return m_Declarations->Get(layout);
}
GFX_CLIENT(EndGraphicsJobsFrame)()
{
    m_Declarations->Flush();
}
GFX_CLIENT(WakeWorker)()
{
    m_CurrentRing->WakeReader();
}
GFX_CLIENT(ExecuteAsync)
(int32_t count, GraphicsJobFunction jobFunction, GraphicsJobRecord** records, void* userData, JobGroupHandle* fence)
{
    if (!m_Recording || !IsGfxGraphicsJobsEnabled() || m_Secondary)
        return GfxDevice::ExecuteAsync(count, jobFunction, records, userData, fence);
    return ExecuteGfxJobsAsync(*this, count, jobFunction, records, userData, fence);
}
GFX_CLIENT(CreateDynamicGeometryBuffer)()
{
    return new ThreadedDynamicGeometryBuffer(*this);
}
GFX_CLIENT(SetDynamicGeometryFrame)(int32_t frame)
{
    if (DynamicGeometryBuffer* buffer = GetDynamicGeometryBuffer())
        static_cast<ThreadedDynamicGeometryBuffer*>(buffer)->SetFrame(frame);
    RecordOrForward<kGfxOp_SetDynamicGeometryFrame>(frame);
}

// Native pointers: under thread ownership.
GFX_CLIENT(GetNativeGfxDevice)()
{
    return ForwardOwned<kGfxOp_GetNativeGfxDevice>();
}
GFX_CLIENT(GetNativeTexturePointer)(DeviceTextureId texture)
{
    return ForwardOwned<kGfxOp_GetNativeTexturePointer>(texture);
}
GFX_CLIENT(GetNativeVertexBufferPointer)(GfxBuffer* buffer)
{
    return buffer != nullptr ? ForwardOwned<kGfxOp_GetNativeVertexBufferPointer>(buffer) : nullptr;
}
GFX_CLIENT(GetNativeIndexBufferPointer)(GfxBuffer* buffer)
{
    return buffer != nullptr ? ForwardOwned<kGfxOp_GetNativeIndexBufferPointer>(buffer) : nullptr;
}
GFX_CLIENT(GetNativeBufferPointer)(ComputeBufferHandle buffer)
{
    return buffer.object != nullptr ? ForwardOwned<kGfxOp_GetNativeBufferPointer>(buffer) : nullptr;
}
GFX_CLIENT(GetUnderlyingObject)(RenderSurface* surface)
{
    return surface != nullptr ? ForwardOwned<kGfxOp_GetUnderlyingObject>(surface) : nullptr;
}
GFX_CLIENT(GetNativeDeviceHandles)(GfxNativeDeviceHandles* outHandles)
{
    return outHandles != nullptr && ForwardOwned<kGfxOp_GetNativeDeviceHandles>(outHandles);
}

// Operations whose payload refers to data structures of the shader and mesh
// code: they run on the real device while the client holds it.
GFX_CLIENT(ApplyShaderProperties)(const PropertyValueSheet* sheet)
{
    const PropertySheetData* data = AsPropertySheetData(sheet);
    if (data == nullptr || data->GetPropertyCount() == 0)
        return;
    if (!ShouldRecord(GfxCommandOf<kGfxOp_ApplyShaderProperties>::kFlags))
    {
        ForwardOwned<kGfxOp_ApplyShaderProperties>(sheet);
        return;
    }
    // The flat form is written straight into the ring.
    const size_t size = GetFlatSheetSize(*data);
    BeginCommand(kGfxCmd_ApplyShaderProperties);
    Write(static_cast<uint32_t>(size));
    if (void* out = m_CurrentRing->GetWriteDataPointer((size + 3) & ~size_t(3), 4))
        WriteFlatSheet(*data, static_cast<uint8_t*>(out));
}
GFX_CLIENT(ApplyShaderPropertiesShared)(SharedPropertyValues* values)
{
    SharedPropertyValuesInterface* counts = SharedPropertyValuesSeam().Installed();
    if (!m_Recording || counts == nullptr)
    {
        ForwardOwned<kGfxOp_ApplyShaderPropertiesShared>(values);
        return;
    }
    const PropertySheetData* data = AsPropertySheetData(values);
    if (data == nullptr || data->GetPropertyCount() == 0)
        return;
    counts->AddRef(values);
    // Inside a display list the list holds the reference; else the worker
    // drops it after applying.
    const bool workerReleases = !m_InDisplayList;
    if (!workerReleases)
        m_Context->heldValues.push_back(values);
    BeginCommand(kGfxCmd_ApplyShaderPropertiesShared);
    Write(values);
    Write(workerReleases);
}
void ThreadedGfxDevice::UpdateStageFlags(GpuProgram* const* programs)
{
    uint8_t* active = m_Context->stageActive;
    memset(active, 0, kShaderStageCount);
    for (int32_t stage = 0; stage < kShaderStageCount && programs != nullptr; ++stage)
    {
        const GpuProgram* program = programs[stage];
        if (program == nullptr)
            continue;
        if (program->kind == stage)
            active[stage] = 1;
        if (program->kind == kShaderStageAllGL)
            active[kShaderStageVertex] = active[kShaderStageFragment] = 1;
    }
}

// The six programs and parameter objects, then per stage with a program its
// packed values (size word, bytes). Inside a display list the values taken
// from anywhere but the sheet are remembered as late-bound values.
void ThreadedGfxDevice::RecordSetShaders(GpuProgram* const* programs, const PropertyValueSheet* sheet,
                                         const void* fallbackSheet)
{
    GpuProgram* stagePrograms[kShaderStageCount] = {};
    GpuProgramParameters* usedParameters[kShaderStageCount] = {};
    for (int32_t stage = 0; stage < kShaderStageCount && programs != nullptr; ++stage)
    {
        stagePrograms[stage] = programs[stage];
        if (programs[stage] != nullptr)
            usedParameters[stage] = programs[stage]->parameters;
    }
    BeginCommand(kGfxCmd_SetShadersMainThread);
    for (GpuProgram* program : stagePrograms)
        Write(program);
    for (GpuProgramParameters* stage : usedParameters)
        Write(stage);
    const PropertySheetData* primary = AsPropertySheetData(sheet);
    const PropertySheetData* fallback = AsPropertySheetData(static_cast<const PropertyValueSheet*>(fallbackSheet));
    CommandRingBuffer& ring = *m_CurrentRing;
    for (int32_t stage = 0; stage < kShaderStageCount; ++stage)
    {
        if (stagePrograms[stage] == nullptr)
            continue;
        m_StageValues.Clear();
        bool usedDefaultTexture = false;
        // The values start right after the size word.
        const uintptr_t base = m_InDisplayList ? ring.GetWritePosition() + 4 : 0;
        if (usedParameters[stage] != nullptr)
            usedParameters[stage]->PrepareValuesFromSources(primary, fallback, m_StageValues, base,
                                                            m_InDisplayList ? &m_Context->patches : nullptr,
                                                            &usedDefaultTexture);
        Write(static_cast<uint32_t>(m_StageValues.Size()));
        if (!m_StageValues.Empty())
            GfxWire::WriteBytes(ring, m_StageValues.Data(), m_StageValues.Size());
        if (m_InDisplayList && usedDefaultTexture)
            m_Context->oneShot = 1;
    }
}

GFX_CLIENT(SetShadersMainThread)(GpuProgram* const* programs, const PropertyValueSheet* sheet, const void* extra)
{
    UpdateStageFlags(programs);
    m_Context->shadersSet = 1;
    if (m_Recording)
    {
        RecordSetShaders(programs, sheet, extra);
        return;
    }
    if (m_Real == nullptr)
        return;
    AcquireThreadOwnership();
    SetShadersWithPreparedValues(*m_Real, programs, sheet, extra);
    ReleaseThreadOwnership();
}
GFX_CLIENT(DynamicBatchDraw)(DynamicBatchRecordJob job, DynamicBatchRecord* records, int32_t count, bool)
{
    const int32_t n = records != nullptr && count > 0 ? count : 0;
    for (int32_t i = 0; i < n; ++i)
        m_BatchHandles.Open(records[i].channel);
    if (!ShouldRecord(GfxCommandOf<kGfxOp_DynamicBatchDraw>::kFlags))
    {
        // The real batcher gets copies with the real buffers of the proxies.
        if (m_Real != nullptr && n > 0)
            m_Real->DynamicBatchDraw(job, m_BatchRecords.Add(records, n), n, true);
        return;
    }
    BeginCommand(kGfxCmd_DynamicBatchDraw);
    Write(job);
    Write(n);
    if (n > 0)
        GfxWire::WriteBytes(*m_CurrentRing, records, sizeof(DynamicBatchRecord) * static_cast<size_t>(n));
    Submit();
}
GFX_CLIENT(DynamicBatchBegin)
(DynamicBatchJobFunction job, DynamicBatchCompletion completion, DynamicBatchFenceCallback fence, void* data,
 int32_t items, int32_t topology, DynamicGeometryChunkHandle* chunk)
{
    if (!ShouldRecord(GfxCommandOf<kGfxOp_DynamicBatchBegin>::kFlags))
    {
        Forward<kGfxOp_DynamicBatchBegin>(job, completion, fence, data, items, topology, chunk);
        return;
    }
    // The caller has its handle at once; the worker maps it to the real chunk.
    const DynamicGeometryChunkHandle handle = ThreadedDynamicGeometryBuffer::NewChunkHandle();
    if (chunk != nullptr)
        *chunk = handle;
    BeginCommand(kGfxCmd_DynamicBatchBegin);
    Write(job);
    Write(completion);
    Write(fence);
    Write(items);
    Write(data);
    Write(topology);
    Write(handle);
    Submit();
}
GFX_CLIENT(DynamicBatchEndChannel)(int32_t channel)
{
    if (!m_BatchHandles.Close(channel))
        return;
    const uint32_t index = static_cast<uint32_t>(channel) & 0xFFFFFFu;
    if (!ShouldRecord(GfxCommandOf<kGfxOp_DynamicBatchEndChannel>::kFlags))
    {
        if (m_Real != nullptr)
            m_Real->DynamicBatchEndChannel(static_cast<int32_t>(index));
        m_BatchRecords.EndChannel(index);
        return;
    }
    BeginCommand(kGfxCmd_DynamicBatchEndChannel);
    Write(index);
}
GFX_CLIENT(DynamicBatchFlush)()
{
    m_BatchHandles.Clear();
    if (!ShouldRecord(GfxCommandOf<kGfxOp_DynamicBatchFlush>::kFlags))
    {
        if (m_Real != nullptr)
            m_Real->DynamicBatchFlush();
        m_BatchRecords.Clear();
        return;
    }
    BeginCommand(kGfxCmd_DynamicBatchFlush);
    Submit();
}
GFX_CLIENT(DynamicBatchMesh)
(const Matrix4x4f* matrix, const DynamicBatchVertexSource* vertices, int32_t firstVertex, int32_t vertexCount,
 const uint16_t* indices, int32_t indexCount, uint32_t transformFlags, int32_t extra)
{
    if (!ShouldRecord(GfxCommandOf<kGfxOp_DynamicBatchMesh>::kFlags))
        return Forward<kGfxOp_DynamicBatchMesh>(matrix, vertices, firstVertex, vertexCount, indices, indexCount,
                                                transformFlags, extra);
    // The command carries copies of everything the call points at: the
    // worker batches the mesh after the caller's memory may be gone.
    DynamicBatchVertexSource copied{};
    if (matrix == nullptr || vertices == nullptr || (indexCount > 0 && indices == nullptr))
    {
        LogClientError("DynamicBatchMesh needs a matrix, vertices and indices; the mesh is not batched");
        return;
    }
    if (!PackDynamicBatchMesh(*vertices, firstVertex, vertexCount, indices, indexCount, copied, m_MeshBytes))
        return;
    BeginCommand(kGfxCmd_DynamicBatchMesh);
    Write(*matrix);
    Write(copied);
    Write(vertexCount);
    Write(indexCount);
    Write(transformFlags);
    Write(extra);
    const uint32_t size = static_cast<uint32_t>(m_MeshBytes.Size());
    Write(size);
    WriteBufferData(m_MeshBytes.Data(), size, false);
}
GFX_CLIENT(UpdateSkinSourceData)(GpuSkinningInfo* info, const SkinSourceData* source)
{
    // The object answers the new bone count at once.
    if (auto* proxy = static_cast<ThreadedGpuSkinningInfo*>(info); proxy != nullptr && source != nullptr)
        proxy->sourceWord = source->boneCount;
    if (!ShouldRecord(GfxCommandOf<kGfxOp_UpdateSkinSourceData>::kFlags))
        return Forward<kGfxOp_UpdateSkinSourceData>(info, source);
    // The descriptor travels by value; the matrices stay alive through the
    // reference the caller hands over, which the real device drops.
    BeginCommand(kGfxCmd_UpdateSkinSourceData);
    Write(info);
    Write(source != nullptr ? 1u : 0u);
    Write(source != nullptr ? *source : SkinSourceData{});
    Submit();
}
GFX_CLIENT(SkinOnGpu)
(const SkinOnGpuSource* source, GfxBuffer* boneBuffer, GpuSkinningInfo* info, GfxBuffer* destination,
 int32_t vertexCount, int32_t boneCount, int32_t bonesPerVertex, bool lastThisFrame)
{
    if (!ShouldRecord(GfxCommandOf<kGfxOp_SkinOnGpu>::kFlags))
    {
        SkinOnGpuSource real;
        if (source != nullptr)
            real = SkinOnGpuSource{RealOf<GfxBuffer*>::Get(source->vertexBuffer), source->stride};
        ForwardOwned<kGfxOp_SkinOnGpu>(source != nullptr ? &real : nullptr, boneBuffer, info, destination, vertexCount,
                                       boneCount, bonesPerVertex, lastThisFrame);
        return;
    }
    BeginCommand(kGfxCmd_SkinOnGpu);
    Write(source != nullptr ? 1u : 0u);
    Write(source != nullptr ? *source : SkinOnGpuSource{});
    Write(boneBuffer);
    Write(info);
    Write(destination);
    Write(vertexCount);
    Write(boneCount);
    Write(bonesPerVertex);
    Write(lastThisFrame);
    Submit();
}
GFX_CLIENT(UpdateComputeConstantData)
(int32_t count, const ComputeConstantBufferHandle* buffers, uint32_t dirtyMask, int32_t dataSize, const uint8_t* data,
 const uint32_t* sizes, const uint32_t* offsets, const int32_t* bindPoints)
{
    const int32_t n = count < 0 ? 0 : (count > kMaxComputeConstantBuffers ? kMaxComputeConstantBuffers : count);
    if (!m_Recording)
    {
        ComputeConstantBufferHandle real[kMaxComputeConstantBuffers] = {};
        for (int32_t i = 0; i < n; ++i)
            real[i] = buffers != nullptr ? RealOf<ComputeConstantBufferHandle>::Get(buffers[i]) : real[i];
        ForwardOwned<kGfxOp_UpdateComputeConstantData>(n, static_cast<const ComputeConstantBufferHandle*>(real),
                                                       dirtyMask, dataSize, data, sizes, offsets, bindPoints);
        return;
    }
    // n entries {buffer, size, offset, bind point}, then the data streamed.
    BeginCommand(kGfxCmd_UpdateComputeConstantData);
    Write(n);
    Write(dirtyMask);
    for (int32_t i = 0; i < n; ++i)
    {
        Write(buffers != nullptr ? buffers[i] : ComputeConstantBufferHandle{});
        Write(sizes != nullptr ? sizes[i] : 0u);
        Write(offsets != nullptr ? offsets[i] : 0u);
        Write(bindPoints != nullptr ? bindPoints[i] : -1);
    }
    const size_t size = data != nullptr && dataSize > 0 ? static_cast<size_t>(dataSize) : 0;
    Write(static_cast<uint32_t>(size));
    const void* bytes = data;
    WriteStreamedData(&bytes, &size, 1);
}
GFX_CLIENT(SetComputeResources)
(int32_t textureCount, const DeviceTextureId* textures, const int32_t* textureBindPoints, const int32_t* textureMips,
 int32_t bufferCount, const int32_t* bufferBindPoints, int32_t samplerCount, const int32_t* samplerIDs,
 const int32_t* samplerBindPoints, const uint64_t* samplerPairs, int32_t uavCount, const int32_t* uavIDs,
 const int32_t* uavBindPoints, const int32_t* uavMips, const int32_t* uavFlags, const uint64_t* uavPairs)
{
    if (!m_Recording)
    {
        ForwardOwned<kGfxOp_SetComputeResources>(
            textureCount, textures, textureBindPoints, textureMips, bufferCount, bufferBindPoints, samplerCount,
            samplerIDs, samplerBindPoints, samplerPairs, uavCount, uavIDs, uavBindPoints, uavMips, uavFlags, uavPairs);
        return;
    }
    // Four runs, each a count and its entries; an absent array sends zeros.
    const auto word = [](const int32_t* values, int32_t i) { return values != nullptr ? values[i] : 0; };
    const auto pair = [](const uint64_t* values, int32_t i) { return values != nullptr ? values[i] : uint64_t{0}; };
    const auto clamp = [](int32_t n) { return n < 0 ? 0 : (n > kMaxComputeResources ? kMaxComputeResources : n); };
    BeginCommand(kGfxCmd_SetComputeResources);
    Write(clamp(textureCount));
    for (int32_t i = 0; i < clamp(textureCount); ++i)
    {
        Write(textures != nullptr ? textures[i].m_ID : 0);
        Write(word(textureBindPoints, i));
        Write(word(textureMips, i));
    }
    Write(clamp(bufferCount));
    for (int32_t i = 0; i < clamp(bufferCount); ++i)
        Write(word(bufferBindPoints, i));
    Write(clamp(samplerCount));
    for (int32_t i = 0; i < clamp(samplerCount); ++i)
    {
        Write(word(samplerIDs, i));
        Write(word(samplerBindPoints, i));
        Write(pair(samplerPairs, i));
    }
    Write(clamp(uavCount));
    for (int32_t i = 0; i < clamp(uavCount); ++i)
    {
        Write(word(uavIDs, i));
        Write(word(uavBindPoints, i));
        Write(word(uavMips, i));
        Write(word(uavFlags, i));
        Write(pair(uavPairs, i));
    }
}
