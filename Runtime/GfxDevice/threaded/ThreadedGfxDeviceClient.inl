// The hand-written client implementations of ThreadedGfxDevice: operations
// answered on the client, and commands flagged CLIENT or WIRE. Included by
// ThreadedGfxDevice.cpp before the generated overrides.

#define GFX_CLIENT(Name) template <> GfxOperation<kGfxOp_##Name>::Result ThreadedGfxDevice::Client<kGfxOp_##Name>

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

// State setters that keep the mirror first.

GFX_CLIENT(InvalidateState)()
{
    GfxDevice::InvalidateState();
    m_WorldMatrix.SetIdentity();
    m_SourceProjection.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    m_WorldViewDirty = 0;
    RecordOrForward<kGfxOp_InvalidateState>();
}
GFX_CLIENT(SetMaxQueuedFrames)(int32_t count)
{
    m_MaxQueuedFrames = count;
    RecordOrForward<kGfxOp_SetMaxQueuedFrames>(count);
}
GFX_CLIENT(SetUserBackfaceMode)(bool enable)
{
    m_UserBackface = enable ? 1 : 0;
    RecordOrForward<kGfxOp_SetUserBackfaceMode>(enable);
}
GFX_CLIENT(SetForceCullMode)(int32_t mode)
{
    RecordOrForward<kGfxOp_SetForceCullMode>(mode);
}
GFX_CLIENT(SetWireframe)(bool wire)
{
    m_Wireframe = wire;
    RecordOrForward<kGfxOp_SetWireframe>(wire);
}
GFX_CLIENT(SetSRGBWrite)(bool enable)
{
    m_SRGBWrite = enable;
    RecordOrForward<kGfxOp_SetSRGBWrite>(enable);
}
GFX_CLIENT(SetGlobalDepthBias)(float bias, float slopeBias)
{
    m_DepthBias = bias;
    m_SlopeDepthBias = slopeBias;
    RecordOrForward<kGfxOp_SetGlobalDepthBias>(bias, slopeBias);
}
GFX_CLIENT(SetSinglePassStereo)(int32_t mode)
{
    if (mode == m_SinglePassStereo)
        return;
    m_SinglePassStereo = mode;
    RecordOrForward<kGfxOp_SetSinglePassStereo>(mode);
}
GFX_CLIENT(SetInvertProjectionMatrix)(bool enable)
{
    if (static_cast<uint8_t>(enable) == m_InvertProjectionMatrix || !m_RealInvertsProjection)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    WriteInvertProjection(enable);
}
GFX_CLIENT(SetWorldMatrix)(const Matrix4x4f* matrix)
{
    if (matrix != nullptr)
        GfxDevice::SetWorldMatrix(matrix);
    RecordOrForward<kGfxOp_SetWorldMatrix>(matrix);
}
GFX_CLIENT(SetViewMatrix)(const Matrix4x4f* matrix)
{
    if (matrix != nullptr)
        GfxDevice::SetViewMatrix(matrix);
    RecordOrForward<kGfxOp_SetViewMatrix>(matrix);
}
GFX_CLIENT(SetProjectionMatrix)(const Matrix4x4f* matrix)
{
    if (matrix != nullptr)
        GfxDevice::SetProjectionMatrix(matrix);
    RecordOrForward<kGfxOp_SetProjectionMatrix>(matrix);
}
GFX_CLIENT(UpdateViewProjectionMatrix)()
{
    GfxDevice::UpdateViewProjectionMatrix();
    RecordOrForward<kGfxOp_UpdateViewProjectionMatrix>();
}
GFX_CLIENT(SetStereoMatrix)(int32_t eye, int32_t kind, const Matrix4x4f* matrix)
{
    if (matrix != nullptr)
        GfxDevice::SetStereoMatrix(eye, kind, matrix);
    RecordOrForward<kGfxOp_SetStereoMatrix>(eye, kind, matrix);
}
GFX_CLIENT(SetBuiltinVector)(int32_t index, const Vector4f* value)
{
    if (value != nullptr)
        GfxDevice::SetBuiltinVector(index, value);
    RecordOrForward<kGfxOp_SetBuiltinVector>(index, value);
}
GFX_CLIENT(SetViewport)(const RectInt* rect)
{
    if (rect != nullptr)
        m_Viewport = *rect;
    RecordOrForward<kGfxOp_SetViewport>(rect);
}
GFX_CLIENT(SetScissorRect)(const RectInt* rect)
{
    if (rect != nullptr)
        m_Scissor = *rect;
    m_ScissorState = 1;
    RecordOrForward<kGfxOp_SetScissorRect>(rect);
}
GFX_CLIENT(DisableScissor)()
{
    m_ScissorState = 0;
    RecordOrForward<kGfxOp_DisableScissor>();
}
GFX_CLIENT(SetRandomWriteTargetTexture)(int32_t index, DeviceTextureId texture)
{
    m_RandomWriteTargets = true;
    RecordOrForward<kGfxOp_SetRandomWriteTargetTexture>(index, texture);
}
GFX_CLIENT(SetRandomWriteTargetBuffer)(int32_t index, ComputeBufferHandle buffer)
{
    m_RandomWriteTargets = true;
    RecordOrForward<kGfxOp_SetRandomWriteTargetBuffer>(index, buffer);
}
GFX_CLIENT(ClearRandomWriteTargets)()
{
    m_RandomWriteTargets = false;
    RecordOrForward<kGfxOp_ClearRandomWriteTargets>();
}
GFX_CLIENT(Clear)(uint32_t clearFlags, const ColorRGBA* color, float depth, int32_t stencil)
{
    if (FrameStatsOn())
    {
        if ((clearFlags & 1u) != 0)
            for (RenderSurface* s : m_ActiveColor)
                SetContentState(s, kSurfaceContentCleared);
        if ((clearFlags & 6u) != 0)
            SetContentState(m_ActiveDepth, kSurfaceContentCleared);
    }
    RecordOrForward<kGfxOp_Clear>(clearFlags, color, depth, stencil);
}
GFX_CLIENT(DeleteTexture)(DeviceTextureId texture)
{
    if (GfxDevice* current = GetGfxDevice())
        current->ReleasePendingObjects();
    RecordOrForward<kGfxOp_DeleteTexture>(texture);
}
GFX_CLIENT(ImmediateEnd)()
{
    BeforeDrawCall();
    RecordOrForward<kGfxOp_ImmediateEnd>();
}
GFX_CLIENT(SetActiveDisplay)(int32_t displayIndex)
{
    RecordOrForward<kGfxOp_SetActiveDisplay>(displayIndex);
    return true;
}

// Frame statistics.

GFX_CLIENT(ResetFrameStats)()
{
    GfxDevice::ResetFrameStats();
    RecordOrForward<kGfxOp_ResetFrameStats>();
}
GFX_CLIENT(StartFrameTimer)()
{
    m_BackColor->contentState = kSurfaceContentUnknown;
    m_BackDepth->contentState = kSurfaceContentUnknown;
    GfxDevice::StartFrameTimer();
    if (m_Recording)
        m_CurrentRing->ResetWriterWaitTime();
    RecordOrForward<kGfxOp_StartFrameTimer>();
}
GFX_CLIENT(StopFrameTimer)()
{
    GfxDevice::StopFrameTimer();
    // Time blocked on a full ring is not the client's frame.
    if (m_Recording)
        m_Stats.SubtractRenderTime(m_CurrentRing->GetWriterWaitTime());
    RecordOrForward<kGfxOp_StopFrameTimer>();
}
GFX_CLIENT(SaveFrameStats)()
{
    GfxDevice::SaveFrameStats();
    RecordOrForward<kGfxOp_SaveFrameStats>();
}
GFX_CLIENT(RestoreFrameStats)()
{
    GfxDevice::RestoreFrameStats();
    RecordOrForward<kGfxOp_RestoreFrameStats>();
}
GFX_CLIENT(UpdateFrameTimingStats)()
{
    if (!m_Threaded)
    {
        if (m_Real != nullptr)
            m_Stats = m_Real->GetFrameStats();
        return;
    }
    m_Worker->CopyTimingStats(m_Stats);
    BeginCommand(kGfxCmd_UpdateFrameTimingStats);
}

// State objects.

GFX_CLIENT(CreateBlendState)(const BlendStateDesc& desc)
{
    bool created = false;
    ThreadedBlendState* proxy = InternState(m_BlendStates, desc, kGfxCmd_CreateBlendState, created);
    if (created && !m_Recording && m_Real != nullptr)
        proxy->real = m_Real->CreateBlendState(desc);
    return reinterpret_cast<DeviceBlendState*>(proxy);
}
GFX_CLIENT(CreateDepthState)(const DepthStateDesc& desc)
{
    bool created = false;
    ThreadedDepthState* proxy = InternState(m_DepthStates, desc, kGfxCmd_CreateDepthState, created);
    if (created && !m_Recording && m_Real != nullptr)
        proxy->real = m_Real->CreateDepthState(desc);
    return reinterpret_cast<DeviceDepthState*>(proxy);
}
GFX_CLIENT(CreateStencilState)(const StencilStateDesc& desc)
{
    bool created = false;
    ThreadedStencilState* proxy = InternState(m_StencilStates, desc, kGfxCmd_CreateStencilState, created);
    if (created && !m_Recording && m_Real != nullptr)
        proxy->real = m_Real->CreateStencilState(desc);
    return reinterpret_cast<DeviceStencilState*>(proxy);
}
GFX_CLIENT(CreateRasterState)(const RasterStateDesc& desc)
{
    bool created = false;
    ThreadedRasterState* proxy = InternState(m_RasterStates, desc, kGfxCmd_CreateRasterState, created);
    if (created && !m_Recording && m_Real != nullptr)
        proxy->real = m_Real->CreateRasterState(desc);
    return reinterpret_cast<DeviceRasterState*>(proxy);
}

// Textures, constants and uploads.

GFX_CLIENT(SetTextures)(int32_t stage, int32_t count, const GfxTextureBinding* bindings)
{
    if (!m_Recording)
        return Forward<kGfxOp_SetTextures>(stage, count, bindings);
    BeginCommand(kGfxCmd_SetTextures);
    Write(stage);
    Write(count);
    if (count > 0 && bindings != nullptr)
        GfxWire::WriteBytes(*m_CurrentRing, bindings, sizeof(GfxTextureBinding) * static_cast<size_t>(count));
}
GFX_CLIENT(GetConstantBuffer)(int32_t nameID, int32_t size, const void* initialData)
{
    if (!m_Recording)
        return Forward<kGfxOp_GetConstantBuffer>(nameID, size, initialData);
    BeginCommand(kGfxCmd_GetConstantBuffer);
    Write(nameID);
    Write(size);
    const bool hasData = initialData != nullptr && size > 0;
    Write(hasData);
    if (hasData)
        GfxWire::WriteBytes(*m_CurrentRing, initialData, static_cast<size_t>(size));
    return nullptr;
}

template <int Slot, typename... A> static void RecordUpload(ThreadedGfxDevice& device, A... args)
{
    using Rule = GfxUploadData<Slot>;
    const typename GfxOperation<Slot>::Arguments tuple(args...);
    device.GetCurrentContext().oneShot = 1;
    device.BeginCommand(GfxCommandOf<Slot>::kId);
    GfxWire::WriteBlockWithout<Rule::kDataIndex>(device.GetCurrentRing(), tuple);
    const size_t size = Rule::Size(tuple);
    if (size != 0)
        device.WriteBufferData(std::get<Rule::kDataIndex>(tuple), size, Rule::ByPointer(tuple));
    else
        device.Submit();
}
#define GFX_UNPAREN(...) __VA_ARGS__
#define GFX_CLIENT_UPLOAD(Name, Params, Args)                                                                          \
    GFX_CLIENT(Name) Params                                                                                            \
    {                                                                                                                  \
        if (ShouldRecord(GfxCommandOf<kGfxOp_##Name>::kFlags))                                                         \
            RecordUpload<kGfxOp_##Name>(*this, GFX_UNPAREN Args);                                                      \
        else                                                                                                           \
            Forward<kGfxOp_##Name> Args;                                                                               \
    }
GFX_CLIENT_UPLOAD(UploadTexture2D,
                  (DeviceTextureId texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width,
                   int32_t height, int32_t format, int32_t mipCount, uint32_t uploadFlags, int32_t usageMode,
                   int32_t colorSpace),
                  (texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags, usageMode,
                   colorSpace))
GFX_CLIENT_UPLOAD(UploadTextureSubData2D,
                  (DeviceTextureId texture, const uint8_t* data, size_t dataSize, int32_t mipLevel, int32_t x,
                   int32_t y, int32_t width, int32_t height, int32_t format, int32_t colorSpace),
                  (texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace))
GFX_CLIENT_UPLOAD(UploadTextureCube,
                  (DeviceTextureId texture, const uint8_t* data, size_t dataSize, size_t faceDataSize, int32_t width,
                   int32_t format, int32_t mipCount, uint32_t uploadFlags, int32_t colorSpace),
                  (texture, data, dataSize, faceDataSize, width, format, mipCount, uploadFlags, colorSpace))
GFX_CLIENT_UPLOAD(UploadTexture3D,
                  (DeviceTextureId texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                   int32_t depth, int32_t format, int32_t mipCount, uint32_t uploadFlags),
                  (texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags))
GFX_CLIENT_UPLOAD(UploadTexture2DArray,
                  (DeviceTextureId texture, const uint8_t* data, size_t elementSize, int32_t width, int32_t height,
                   int32_t elementCount, int32_t format, int32_t mipCount, uint32_t uploadFlags, int32_t colorSpace),
                  (texture, data, elementSize, width, height, elementCount, format, mipCount, uploadFlags, colorSpace))
GFX_CLIENT_UPLOAD(UploadTextureCubeArray,
                  (DeviceTextureId texture, const uint8_t* data, size_t faceSize, int32_t width, int32_t elementCount,
                   int32_t format, int32_t mipCount, uint32_t uploadFlags, int32_t colorSpace),
                  (texture, data, faceSize, width, elementCount, format, mipCount, uploadFlags, colorSpace))
GFX_CLIENT_UPLOAD(UploadSparseTextureTile,
                  (DeviceTextureId texture, int32_t tileX, int32_t tileY, int32_t mipLevel, const uint8_t* data,
                   size_t dataSize, int32_t rowPitch),
                  (texture, tileX, tileY, mipLevel, data, dataSize, rowPitch))
#undef GFX_CLIENT_UPLOAD
#undef GFX_UNPAREN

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

// Buffers and draws.

GFX_CLIENT(CreateBuffer)(const GfxBufferDesc& desc, const void* initialData, uint32_t flags)
{
    ThreadedGfxBuffer* proxy = NewThreadedProxy<ThreadedGfxBuffer>(desc);
    RegisterBuffer(proxy);
    if (!m_Recording)
    {
        if (m_Real != nullptr)
            proxy->real = m_Real->CreateBuffer(desc, initialData, flags);
        return proxy;
    }
    BeginCommand(kGfxCmd_CreateBuffer);
    Write(proxy);
    Write(initialData != nullptr);
    Write(flags);
    if (initialData != nullptr)
        WriteBufferData(initialData, desc.size, (flags & 1u) != 0);
    Submit();
    return proxy;
}
GFX_CLIENT(UpdateBuffer)(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    if (buffer == nullptr)
        return;
    auto* proxy = static_cast<ThreadedGfxBuffer*>(buffer);
    proxy->contentsLost = 0;
    if (!m_Recording)
    {
        if (m_Real != nullptr)
            m_Real->UpdateBuffer(proxy->real, data, flags);
        return;
    }
    BeginCommand(kGfxCmd_UpdateBuffer);
    Write(proxy);
    Write(flags);
    Write(data != nullptr);
    if (data != nullptr)
        WriteBufferData(data, proxy->GetDesc().size, (flags & 1u) != 0);
}
GFX_CLIENT(DeleteBuffer)(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    auto* proxy = static_cast<ThreadedGfxBuffer*>(buffer);
    UnregisterBuffer(proxy);
    if (!m_Recording)
    {
        if (m_Real != nullptr)
            m_Real->DeleteBuffer(proxy->real);
        DeleteThreadedProxy(proxy);
        return;
    }
    BeginCommand(kGfxCmd_DeleteBuffer);
    Write(proxy);
    Submit();
}
GFX_CLIENT(BeginBufferWrite)(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    auto* proxy = static_cast<ThreadedGfxBuffer*>(buffer);
    if (!m_Recording)
        return m_Real != nullptr ? m_Real->BeginBufferWrite(proxy->real, offset, size) : nullptr;
    if (offset == 0 && size == 0)
        size = proxy->GetDesc().size;
    proxy->staging = LabelAllocAligned(size != 0 ? size : 1, kMemGfxThread, 32, __FILE__, __LINE__);
    proxy->stagingOffset = offset;
    proxy->stagingSize = size;
    return proxy->staging;
}
GFX_CLIENT(EndBufferWrite)(GfxBuffer* buffer, size_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    auto* proxy = static_cast<ThreadedGfxBuffer*>(buffer);
    if (!m_Recording && proxy->staging == nullptr)
    {
        if (m_Real != nullptr)
            m_Real->EndBufferWrite(proxy->real, bytesWritten);
        return;
    }
    // No more than was staged travels, and the size sent is the size written.
    const size_t size = bytesWritten < proxy->stagingSize ? bytesWritten : proxy->stagingSize;
    if (size != 0 && proxy->staging != nullptr)
    {
        BeginCommand(kGfxCmd_EndBufferWrite);
        Write(proxy);
        Write(proxy->stagingOffset);
        Write(size);
        WriteBufferData(proxy->staging, size, false);
    }
    LabelFree(proxy->staging, kMemGfxThread);
    proxy->staging = nullptr;
    proxy->stagingOffset = 0;
    proxy->stagingSize = 0;
}

static int32_t ClampStreams(int32_t count)
{
    return count < 0 ? 0 : (count > kMaxDrawStreams ? kMaxDrawStreams : count);
}
static void WriteStreams(ThreadedGfxDevice& device, const VertexStreamSource* streams, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        device.Write(streams[i]);
}
static void RealStreams(const VertexStreamSource* streams, int32_t n, VertexStreamSource* out)
{
    for (int32_t i = 0; i < n; ++i)
        out[i] = VertexStreamSource{RealOf<GfxBuffer*>::Get(streams[i].buffer), streams[i].stride};
}
GFX_CLIENT(DrawBuffers)
(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount, const DrawBuffersRange* ranges,
 int32_t rangeCount, VertexDeclaration* declaration, uint32_t channelMask)
{
    const int32_t n = streams != nullptr ? ClampStreams(streamCount) : 0;
    const int32_t m = ranges != nullptr && rangeCount > 0 ? rangeCount : 0;
    if (!m_Threaded)
    {
        VertexStreamSource real[kMaxDrawStreams];
        RealStreams(streams, n, real);
        if (m_Real != nullptr)
            m_Real->DrawBuffers(RealOf<GfxBuffer*>::Get(indexBuffer), real, n, ranges, m,
                                ResolveVertexDeclaration(m_Real, declaration), channelMask);
        return;
    }
    BeginCommand(kGfxCmd_DrawBuffers);
    Write(indexBuffer);
    Write(n);
    Write(m);
    Write(declaration);
    Write(channelMask);
    WriteStreams(*this, streams, n);
    if (m > 0)
        GfxWire::WriteBytes(*m_CurrentRing, ranges, sizeof(DrawBuffersRange) * static_cast<size_t>(m));
    Submit();
}
GFX_CLIENT(DrawBuffersIndirect)
(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount, VertexDeclaration* declaration,
 uint32_t channelMask, int32_t topology, DeviceBufferId argsBuffer, uint32_t argsOffset)
{
    const int32_t n = streams != nullptr ? ClampStreams(streamCount) : 0;
    if (!m_Threaded)
    {
        VertexStreamSource real[kMaxDrawStreams];
        RealStreams(streams, n, real);
        if (m_Real != nullptr)
            m_Real->DrawBuffersIndirect(RealOf<GfxBuffer*>::Get(indexBuffer), real, n,
                                        ResolveVertexDeclaration(m_Real, declaration), channelMask, topology,
                                        argsBuffer, argsOffset);
        return;
    }
    BeginCommand(kGfxCmd_DrawBuffersIndirect);
    Write(indexBuffer);
    Write(n);
    Write(declaration);
    Write(channelMask);
    Write(topology);
    Write(argsBuffer);
    Write(argsOffset);
    WriteStreams(*this, streams, n);
    Submit();
}

// Skinning objects.

GFX_CLIENT(CreateGpuSkinningInfo)()
{
    auto* proxy = NewThreadedProxy<ThreadedGpuSkinningInfo>();
    if (!m_Threaded)
    {
        if (m_Real != nullptr)
            proxy->real = m_Real->CreateGpuSkinningInfo();
    }
    else
    {
        BeginCommand(kGfxCmd_CreateGpuSkinningInfo);
        Write(proxy);
        Submit();
    }
    return proxy;
}
GFX_CLIENT(DeleteGpuSkinningInfo)(GpuSkinningInfo* info)
{
    auto* proxy = static_cast<ThreadedGpuSkinningInfo*>(info);
    if (proxy == nullptr)
        return;
    if (!m_Threaded)
    {
        if (proxy->real != nullptr && m_Real != nullptr)
            m_Real->DeleteGpuSkinningInfo(proxy->real);
        DeleteThreadedProxy(proxy);
        return;
    }
    BeginCommand(kGfxCmd_DeleteGpuSkinningInfo);
    Write(proxy);
    Submit();
}

// Compute.

GFX_CLIENT(SetComputeBufferData)(ComputeBufferHandle buffer, const void* data, size_t size)
{
    if (!m_Recording)
        return Forward<kGfxOp_SetComputeBufferData>(buffer, data, size);
    m_Context->oneShot = 1;
    BeginCommand(kGfxCmd_SetComputeBufferData);
    Write(buffer);
    Write(size);
    WriteStreamedData(&data, &size, 1);
}
GFX_CLIENT(CreateComputeProgram)(const uint8_t* code, size_t codeSize)
{
    auto* proxy = NewThreadedProxy<ThreadedComputeProgram>();
    if (!m_Recording)
    {
        if (m_Real != nullptr)
            proxy->real = m_Real->CreateComputeProgram(code, codeSize);
        return ComputeProgramHandle{proxy};
    }
    m_Context->oneShot = 1;
    BeginCommand(kGfxCmd_CreateComputeProgram);
    Write(proxy);
    Write(codeSize);
    const void* data = code;
    WriteStreamedData(&data, &codeSize, 1);
    return ComputeProgramHandle{proxy};
}
GFX_CLIENT(DestroyComputeProgram)(ComputeProgramHandle* program)
{
    if (program == nullptr || program->object == nullptr)
        return;
    auto* proxy = static_cast<ThreadedComputeProgram*>(program->object);
    program->object = nullptr;
    if (!m_Recording)
    {
        ComputeProgramHandle real = proxy->real;
        if (m_Real != nullptr)
            m_Real->DestroyComputeProgram(&real);
        DeleteThreadedProxy(proxy);
        return;
    }
    BeginCommand(kGfxCmd_DestroyComputeProgram);
    Write(proxy);
}
GFX_CLIENT(ResolveComputeProgramResources)
(ComputeProgramHandle program, ComputeKernelRecord* kernel, const ComputeConstantBufferHandle* constantBuffers,
 int32_t count, bool preResolved)
{
    if (program.object != nullptr)
        RecordOrForward<kGfxOp_ResolveComputeProgramResources>(program, kernel, constantBuffers, count, preResolved);
}
GFX_CLIENT(PrepareComputeProgram)(ComputeProgramHandle program)
{
    if (program.object != nullptr)
        RecordOrForward<kGfxOp_PrepareComputeProgram>(program);
}
GFX_CLIENT(DispatchComputeProgram)(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z)
{
    if (program.object != nullptr)
        RecordOrForward<kGfxOp_DispatchComputeProgram>(program, x, y, z);
}
GFX_CLIENT(DispatchComputeProgramIndirect)(ComputeProgramHandle program, ComputeBufferHandle args, uint32_t offset)
{
    if (program.object != nullptr)
        RecordOrForward<kGfxOp_DispatchComputeProgramIndirect>(program, args, offset);
}
GFX_CLIENT(DestroyComputeBuffer)(ComputeBufferHandle buffer)
{
    if (buffer.object != nullptr)
        RecordOrForward<kGfxOp_DestroyComputeBuffer>(buffer);
}
GFX_CLIENT(CreateComputeConstantBuffers)(int32_t count, const uint32_t* sizes, ComputeConstantBufferHandle* outBuffers)
{
    const int32_t n = count < 0 ? 0 : (count > kMaxComputeConstantBuffers ? kMaxComputeConstantBuffers : count);
    ThreadedConstantBuffer* proxies[kMaxComputeConstantBuffers] = {};
    for (int32_t i = 0; i < n; ++i)
    {
        proxies[i] = NewThreadedProxy<ThreadedConstantBuffer>();
        proxies[i]->size = sizes != nullptr ? sizes[i] : 0;
        if (outBuffers != nullptr)
            outBuffers[i] = ComputeConstantBufferHandle{proxies[i]};
    }
    if (!m_Recording)
    {
        ComputeConstantBufferHandle handles[kMaxComputeConstantBuffers] = {};
        if (m_Real != nullptr)
            m_Real->CreateComputeConstantBuffers(n, sizes, handles);
        for (int32_t i = 0; i < n; ++i)
            proxies[i]->real = handles[i];
        return;
    }
    BeginCommand(kGfxCmd_CreateComputeConstantBuffers);
    Write(n);
    for (int32_t i = 0; i < n; ++i)
        Write(proxies[i]);
}
GFX_CLIENT(DestroyComputeConstantBuffers)(int32_t count, ComputeConstantBufferHandle* buffers)
{
    const int32_t n = count < 0 ? 0 : (count > kMaxComputeConstantBuffers ? kMaxComputeConstantBuffers : count);
    if (buffers == nullptr)
        return;
    if (!m_Recording)
    {
        ComputeConstantBufferHandle handles[kMaxComputeConstantBuffers] = {};
        for (int32_t i = 0; i < n; ++i)
            if (auto* proxy = static_cast<ThreadedConstantBuffer*>(buffers[i].object))
            {
                handles[i] = proxy->real;
                DeleteThreadedProxy(proxy);
            }
        if (m_Real != nullptr)
            m_Real->DestroyComputeConstantBuffers(n, handles);
    }
    else
    {
        BeginCommand(kGfxCmd_DestroyComputeConstantBuffers);
        Write(n);
        for (int32_t i = 0; i < n; ++i)
            Write(static_cast<ThreadedConstantBuffer*>(buffers[i].object));
    }
    for (int32_t i = 0; i < n; ++i)
        buffers[i] = ComputeConstantBufferHandle{};
}

// Programs.

GFX_CLIENT(DestroyGpuProgram)(GpuProgram* program)
{
    if (!m_Threaded || IsRealGfxDeviceThread())
        return Forward<kGfxOp_DestroyGpuProgram>(program);
    Record<kGfxOp_DestroyGpuProgram>(program);
}
GFX_CLIENT(CreateGpuProgram)(int32_t programType, const char* source, GpuProgramHolder* holder)
{
    if (!m_Threaded || IsRealGfxDeviceThread())
        return Forward<kGfxOp_CreateGpuProgram>(programType, source, holder);
    GpuProgram* result = nullptr;
    void* memory = LabelAllocAligned(sizeof(GpuProgramRequest), kMemTempJobAlloc, 16, __FILE__, __LINE__);
    auto* request = new (memory) GpuProgramRequest();
    request->programType = programType;
    // Binary programs name their byte count (the text's terminator follows them).
    if (source != nullptr)
        request->source.Assign(source, holder != nullptr && holder->sourceSize != 0 ? holder->sourceSize + 1
                                                                                    : strlen(source) + 1);
    request->holder = holder;
    request->result = &result;
    m_Worker->PushGpuProgramRequest(request);
    CommandRingBuffer& ring = *m_Contexts[0].ring;
    GfxWire::WriteWord(ring, kGfxCmd_CreateGpuProgram);
    ring.SubmitWrites();
    m_Worker->WaitForSignal();
    request->~GpuProgramRequest();
    LabelFree(request, kMemTempJobAlloc);
    return result;
}

// Display lists.

GFX_CLIENT(BeginDisplayList)()
{
    if (m_RecordingDepth >= 1)
    {
        LogClientError("A display list is already being recorded");
        return false;
    }
    ++m_RecordingDepth;
    GfxRecordingContext& list = m_Contexts[1];
    memcpy(list.stageActive, m_Context->stageActive, sizeof(list.stageActive));
    list.stencilRefBits = 0;
    list.shadersSet = 0;
    m_Context = &list;
    m_CurrentRing = list.ring;
    m_InDisplayList = true;
    UpdateRecording();
    return true;
}
GFX_CLIENT(EndDisplayList)(DisplayList** outList, const PropertyValueSheet* sheet)
{
    if (outList != nullptr)
        *outList = nullptr;
    if (m_RecordingDepth == 0)
        return false;
    GfxDisplayList* list = nullptr;
    const bool oneShot = m_Context->oneShot != 0;
    EndDisplayListRecording(list);
    list->Call(sheet);
    if (oneShot)
    {
        list->Release();
        return false;
    }
    if (outList != nullptr)
        *outList = list;
    else
        list->Release();
    return true;
}

#undef GFX_CLIENT
