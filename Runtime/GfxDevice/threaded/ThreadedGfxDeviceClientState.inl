// Client implementations: state setters, frame statistics, state objects and
// uploads (see ThreadedGfxDeviceClient.inl).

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
