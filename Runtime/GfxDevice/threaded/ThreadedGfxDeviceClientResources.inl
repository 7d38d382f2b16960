// Client implementations: buffers and draws, skinning objects, compute,
// programs and display lists (see ThreadedGfxDeviceClient.inl).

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
