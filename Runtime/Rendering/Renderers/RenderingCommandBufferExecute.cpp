// Replaying a recorded command stream against the calling thread's device.

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/LogMessageOnce.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Camera/Camera.h"
#include "Runtime/Rendering/Camera/GraphicsBlit.h"
#include "Runtime/Rendering/Lighting/CameraRegistry.h"
#include "Runtime/Rendering/Renderers/RenderEventCommandBuffers.h"
#include "Runtime/Rendering/Renderers/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTexturePool.h"
#include "Runtime/Rendering/Renderers/ScriptGraphicsServices.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ComputeBuffer.h"
#include "Runtime/Rendering/Shaders/ComputeShader.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

namespace
{
constexpr uint32_t kNoPreviousCommand = 33;

// The device state an execution puts back.
struct SavedDeviceState
{
    float depthBias = 0.0f, slopeBias = 0.0f;
    Matrix4x4f world, view, projection;
    int colorCount = 0;
    RenderSurfaceHandle colors[8];
    RenderTexture* textures[8] = {};
    RenderSurfaceHandle depth;
    int cubeFace = -1;
};

void SaveState(GfxDevice& device, SavedDeviceState& saved)
{
    device.GetGlobalDepthBias(&saved.depthBias, &saved.slopeBias);
    saved.world = *device.GetWorldMatrix();
    saved.view = *device.GetViewMatrix();
    saved.projection = *device.GetSourceProjectionMatrix();
    saved.colorCount = std::clamp(device.GetActiveRenderTargetCount(), 0, 8);
    for (int i = 0; i < saved.colorCount; ++i)
    {
        saved.colors[i] = device.GetActiveRenderColorSurface(i);
        saved.textures[i] = RenderTexture::GetActive(i);
    }
    saved.depth = device.GetActiveRenderDepthSurface();
    saved.cubeFace = device.GetRenderTargetWords().cubemapFace;
}

// The object of an id, loaded when it is not in memory.
Object* ObjectOfId(int32_t instanceId)
{
    if (instanceId == 0)
        return nullptr;
    Object* object = Object::FindByInstanceID(instanceId);
    return object != nullptr ? object : Object::LoadByInstanceID(instanceId);
}

RenderTexture* TextureOfId(int32_t instanceId)
{
    return ObjectCast<RenderTexture>(ObjectOfId(instanceId));
}

Texture* AnyTextureOfId(int32_t instanceId)
{
    return ObjectCast<Texture>(ObjectOfId(instanceId));
}

// Reads the payload at the position; false when the stream ends inside it.
template <class Payload> bool ReadPayload(const uint8_t* data, size_t size, size_t& position, Payload& out)
{
    if (position + sizeof(Payload) > size)
        return false;
    memcpy(&out, data + position, sizeof(Payload));
    position += sizeof(Payload);
    return true;
}

const char* PropertyName(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name.GetName();
}

// The pass count of the material's shader (the error shader when unset).
int PassCountOf(const Material& material)
{
    const Shader* shader = material.GetShader();
    const ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    if (form == nullptr)
        form = GetSharedErrorForm();
    if (form == nullptr || form->GetSubShaderCount() == 0)
        return 0;
    const int active = std::clamp(form->GetActiveSubShaderIndex(), 0, form->GetSubShaderCount() - 1);
    return int(form->GetSubShader(active).passes.size());
}

// -1 selects every pass; a pass out of range is reported once and selects none.
// A plug-in event packed into one pointer-sized word: callback id above,
// event id below.
void* PackPluginEvent(const IssuePluginEventCommand& command)
{
    const uint64_t word = (uint64_t(command.callback) << 32) | uint32_t(command.eventId);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(word));
}

// Only callbacks a loaded plug-in provided, and still provides, are called.
void RunPluginEvent(void* packed)
{
    const uint64_t word = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(packed));
    auto callback = reinterpret_cast<PluginRenderCallback>(CommandBufferHandleTable::Resolve(uint32_t(word >> 32)));
    if (callback != nullptr && IsPluginRenderCallbackRegistered(callback))
        callback(int32_t(uint32_t(word)));
}

bool SelectPasses(const Material& material, int pass, const char* what)
{
    if (pass == -1 || (pass >= 0 && pass < PassCountOf(material)))
        return true;
    LogMessageOnce(FormatString("RenderingCommandBuffer: invalid pass index %i in %s", pass, what).CStr(),
                   kLogModeErrorEntry, nullptr);
    return false;
}

// Runs one execution: state saved at the start, the loop, the restore.
class CommandExecution
{
public:
    CommandExecution(RenderingCommandBuffer& buffer, ShaderPassContext& context, GfxDevice& device)
        : m_Buffer(buffer), m_Context(context), m_Device(device)
    {
    }
    void Run(uint32_t flags);

private:
    bool RunCommand(uint32_t kind, const uint8_t* data, size_t size, size_t& position);
    bool Resolve(const RenderTargetRef& ref, const char* what, RenderTexture*& out) const
    {
        out = TextureOfId(ref.instanceId);
        if (out != nullptr)
            return true;
        return m_Buffer.ResolveRenderTarget(ref.type, ref.propertyId, what, out);
    }
    void SetRenderTarget(const SetRenderTargetCommand& command);
    void SetRenderTargetMulti(const SetRenderTargetMultiCommand& command);
    void GetTemporary(const GetTemporaryRTCommand& command);
    void SetGlobalTexture(const SetGlobalTextureCommand& command);
    void SetShadowSamplingMode(const SetShadowSamplingModeCommand& command);
    void Blit(const BlitCommand& command);
    void Draw(int32_t object, int32_t material, int pass, const char* what);
    void DrawMesh(const DrawMeshCommand& command);
    void SetViewProjection(const SetViewProjectionMatricesCommand& command);
    void Restore(const SavedDeviceState& saved, bool savedExecuting);

    RenderingCommandBuffer& m_Buffer;
    ShaderPassContext& m_Context;
    GfxDevice& m_Device;
    bool m_TargetsChanged = false;
    RenderTexture* m_ShadowMap = nullptr;
    int m_ShadowMapFilter = 0;
};

void CommandExecution::SetRenderTarget(const SetRenderTargetCommand& command)
{
    RenderTexture* texture = nullptr;
    if (!Resolve(command.target, "SetRenderTarget", texture))
        return;
    RenderTexture::SetActive(texture, command.mipLevel, command.cubeFace, command.depthSlice, 0);
    m_TargetsChanged = true;
}

void CommandExecution::SetRenderTargetMulti(const SetRenderTargetMultiCommand& command)
{
    const int count = std::clamp(command.count, 1, 8);
    RenderSurfaceHandle colors[8];
    RenderTexture* textures[8] = {};
    for (int i = 0; i < count; ++i)
    {
        const RenderTargetRef ref{command.instanceIds[i], command.types[i], command.propertyIds[i]};
        if (!Resolve(ref, "SetRenderTarget color buffer", textures[i]))
            return;
        if (textures[i] != nullptr)
            textures[i] = textures[i]->CreateIfNeeded();
        colors[i] = textures[i] != nullptr ? textures[i]->GetColorSurface() : m_Device.GetBackBufferColorSurface();
    }
    RenderTexture* depthTexture = nullptr;
    if (!Resolve(command.depth, "SetRenderTarget depth buffer", depthTexture))
        return;
    if (depthTexture != nullptr)
        depthTexture = depthTexture->CreateIfNeeded();
    const RenderSurfaceHandle depth =
        depthTexture != nullptr ? depthTexture->GetDepthSurface() : m_Device.GetBackBufferDepthSurface();
    RenderTexture::SetActiveTargets(count, colors, depth, textures, command.mipLevel, command.cubeFace,
                                    command.depthSlice, 0);
    m_TargetsChanged = true;
}

void CommandExecution::GetTemporary(const GetTemporaryRTCommand& command)
{
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return;
    const int flags = (command.randomWrite & 0xFF) != 0 ? kTempRTRandomWrite : 0;
    const int vrUsage = m_Device.GetSinglePassStereo() ? 2 : 0;
    RenderTexture* texture = pool->GetTemporary(command.width, command.height, command.depthFormat, command.colorFormat,
                                                flags, command.readWrite, vrUsage, command.antiAliasing);
    if (texture == nullptr)
        return;
    texture->SetFilterMode(command.filter);
    m_Buffer.AppendTemporary(TempRTEntry{command.propertyId, texture});
    if (m_Context.properties != nullptr)
    {
        FastPropertyName name;
        name.index = command.propertyId;
        m_Context.properties->SetTexture(name, texture);
    }
}

void CommandExecution::SetGlobalTexture(const SetGlobalTextureCommand& command)
{
    if (m_Context.properties == nullptr)
        return;
    FastPropertyName name;
    name.index = command.propertyId;
    Texture* texture = AnyTextureOfId(command.texture.instanceId);
    if (command.texture.type == -1)
    {
        m_Context.properties->SetTexture(name, texture);
        return;
    }
    if (texture == nullptr)
    {
        RenderTexture* resolved = nullptr;
        if (!m_Buffer.ResolveRenderTarget(command.texture.type, command.texture.propertyId, "SetGlobalTexture",
                                          resolved))
            return;
        texture = resolved;
    }
    m_Context.properties->SetTexture(name, texture);
}

// Draws resolve their objects and choose their passes; applying passes on the
// device is not offered by the shader runtime yet, so nothing is drawn.
void CommandExecution::Draw(int32_t object, int32_t material, int pass, const char* what)
{
    Material* resolved = ObjectCast<Material>(ObjectOfId(material));
    if (resolved == nullptr || (object != 0 && ObjectOfId(object) == nullptr))
        return;
    SelectPasses(*resolved, pass, what);
}

// The mesh's submesh (every submesh for -1) at the matrix with the pass of
// the material's active subshader (every pass for -1), in the current view.
void CommandExecution::DrawMesh(const DrawMeshCommand& command)
{
    Material* material = ObjectCast<Material>(ObjectOfId(command.material));
    Mesh* mesh = ObjectCast<Mesh>(ObjectOfId(command.mesh));
    if (material == nullptr || mesh == nullptr || !SelectPasses(*material, command.pass, "DrawMesh"))
        return;
    ShaderGlobalState* global = GetShaderGlobalState();
    if (global == nullptr)
        return;
    const Shader* shader = material->GetShader();
    const ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    const int subShader = form != nullptr && form->GetSubShaderCount() > 0
                              ? std::clamp(form->GetActiveSubShaderIndex(), 0, form->GetSubShaderCount() - 1)
                              : 0;
    const int first = command.pass < 0 ? 0 : command.pass;
    const int end = command.pass < 0 ? PassCountOf(*material) : command.pass + 1;
    const Matrix4x4f savedWorld = *m_Device.GetWorldMatrix();
    m_Device.SetWorldMatrix(&command.matrix);
    for (int pass = first; pass < end; ++pass)
    {
        const int channels = material->SetPass(pass, *global, subShader);
        if (channels >= 0)
            DrawSubMeshes(m_Device, *mesh, command.submesh, uint32_t(channels));
    }
    m_Device.SetWorldMatrix(&savedWorld);
}

void CommandExecution::Blit(const BlitCommand& command)
{
    // A source of the current target is resolved after the material, so it
    // never makes the material blit bind it as main texture.
    Texture* source = AnyTextureOfId(command.source.instanceId);
    if (source == nullptr && command.source.type != kBuiltinTargetCurrentActive)
    {
        RenderTexture* resolved = nullptr;
        m_Buffer.ResolveRenderTarget(command.source.type, command.source.propertyId, "Blit source", resolved);
        source = resolved;
    }
    Material* material = command.material != 0 ? ObjectCast<Material>(ObjectOfId(command.material)) : nullptr;
    bool sourceResolved = true;
    if (source == nullptr && command.source.type == kBuiltinTargetCurrentActive)
    {
        RenderTexture* resolved = nullptr;
        sourceResolved =
            m_Buffer.ResolveRenderTarget(command.source.type, command.source.propertyId, "Blit source", resolved);
        source = resolved;
    }
    RenderTexture* destination = nullptr;
    if (!Resolve(command.destination, "Blit destination", destination) || !sourceResolved)
        return;
    // Materials carry no properties yet, so none has "_MainTex": flags 1.
    if (material != nullptr)
        Graphics::BlitMaterial(source, destination, material, int16_t(command.pass & 0xFFFF), 1, -1);
    else
        Graphics::Blit(source, destination);
    m_TargetsChanged = true;
}

void CommandExecution::SetShadowSamplingMode(const SetShadowSamplingModeCommand& command)
{
    RenderTexture* texture = nullptr;
    if (!Resolve(command.shadowMap, "Shadowmap", texture) || texture == nullptr ||
        texture->GetColorFormat() != kRTFormatShadowMap)
        return;
    texture->SetShadowSamplingMode(command.mode);
    m_ShadowMap = texture;
    m_ShadowMapFilter = texture->GetSettings().m_FilterMode;
    if (command.mode == 1)
        texture->SetFilterMode(0);
}

void CommandExecution::SetViewProjection(const SetViewProjectionMatricesCommand& command)
{
    if (command.hasProjection != 0)
    {
        m_Device.SetProjectionMatrix(&command.projection);
        if (command.hasView != 0)
            m_Device.SetViewMatrix(&command.view);
        else
            m_Device.UpdateViewProjectionMatrix();
    }
    else if (command.hasView != 0)
        m_Device.SetViewMatrix(&command.view);
    m_Device.UpdateViewProjectionMatrix();
}

bool CommandExecution::RunCommand(uint32_t kind, const uint8_t* data, size_t size, size_t& position)
{
    PropertyValueSheet* sheet = m_Context.properties;
    const auto name = [](int32_t id)
    {
        FastPropertyName property;
        property.index = id;
        return property;
    };
    switch (kind)
    {
    case kRenderCommandDrawRenderer:
    {
        DrawRendererCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        Draw(command.renderer, command.material, command.pass, "DrawRenderer");
        return true;
    }
    case kRenderCommandDrawMesh:
    {
        DrawMeshCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        DrawMesh(command);
        return true;
    }
    case kRenderCommandDrawProcedural:
    {
        DrawProceduralCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        Draw(0, command.material, command.pass, "DrawProcedural");
        return true;
    }
    case kRenderCommandDrawProceduralIndirect:
    {
        DrawProceduralIndirectCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        Draw(0, command.material, command.pass, "DrawProceduralIndirect");
        return true;
    }
    case kRenderCommandDrawMeshInstanced:
    {
        DrawMeshInstancedCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        Draw(command.mesh, command.material, command.pass, "DrawMeshInstanced");
        return true;
    }
    case kRenderCommandDrawMeshInstancedIndirect:
    {
        DrawMeshInstancedIndirectCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        Draw(command.mesh, command.material, command.pass, "DrawMeshInstancedIndirect");
        return true;
    }
    case kRenderCommandSetComputeValueParam:
    {
        SetComputeValueParamCommand command;
        if (!ReadPayload(data, size, position, command) || position + command.byteCount > size)
            return false;
        if (ComputeShader* shader = ObjectCast<ComputeShader>(ObjectOfId(command.shader)))
            shader->SetValue(name(command.propertyId), command.byteCount, data + position);
        position += command.byteCount;
        return true;
    }
    case kRenderCommandSetComputeTextureParam:
    {
        SetComputeTextureParamCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        ComputeShader* shader = ObjectCast<ComputeShader>(ObjectOfId(command.shader));
        Texture* texture = AnyTextureOfId(command.texture.instanceId);
        if (texture == nullptr)
        {
            RenderTexture* resolved = nullptr;
            m_Buffer.ResolveRenderTarget(command.texture.type, command.texture.propertyId, "SetComputeTextureParam",
                                         resolved);
            texture = resolved;
        }
        if (shader != nullptr && texture != nullptr)
            shader->SetTexture(command.kernel, name(command.propertyId), texture->GetTextureID(),
                               texture->GetDimension());
        return true;
    }
    case kRenderCommandSetComputeBufferParam:
    {
        SetComputeBufferParamCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        if (ComputeShader* shader = ObjectCast<ComputeShader>(ObjectOfId(command.shader)))
            shader->SetBuffer(command.kernel, name(command.propertyId), ComputeBuffer::FindLive(command.buffer));
        return true;
    }
    case kRenderCommandDispatchCompute:
    {
        DispatchComputeCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        ComputeShader* shader = ObjectCast<ComputeShader>(ObjectOfId(command.shader));
        if (shader == nullptr)
            return true;
        if (command.argsBuffer != 0)
            shader->DispatchIndirect(command.kernel, ComputeBuffer::FindLive(command.argsBuffer),
                                     uint32_t(command.argsOffset));
        else
            shader->Dispatch(command.kernel, uint32_t(command.x), uint32_t(command.y), uint32_t(command.z));
        return true;
    }
    case kRenderCommandCopyCounterValue:
    {
        CopyCounterValueCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        // Copies only from a buffer with a counter whose device buffers exist.
        ComputeBuffer::CopyCount(ComputeBuffer::FindLive(command.source), ComputeBuffer::FindLive(command.destination),
                                 command.destinationOffset);
        return true;
    }
    case kRenderCommandSetRenderTarget:
    {
        SetRenderTargetCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        SetRenderTarget(command);
        return true;
    }
    case kRenderCommandSetRenderTargetMulti:
    {
        SetRenderTargetMultiCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        SetRenderTargetMulti(command);
        return true;
    }
    case kRenderCommandSetViewport:
    {
        SetViewportCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        const RectInt rect{command.x, command.y, command.width, command.height};
        m_Device.SetViewport(&rect);
        return true;
    }
    case kRenderCommandCopyTexture:
    {
        CopyTextureCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        RenderTexture* source = nullptr;
        RenderTexture* destination = nullptr;
        Texture* sourceTexture = AnyTextureOfId(command.source.instanceId);
        Texture* destinationTexture = AnyTextureOfId(command.destination.instanceId);
        if (sourceTexture == nullptr && Resolve(command.source, "Copy source", source))
            sourceTexture = source;
        if (destinationTexture == nullptr && Resolve(command.destination, "Copy destination", destination))
            destinationTexture = destination;
        if (sourceTexture != nullptr && destinationTexture != nullptr)
            m_Device.CopyTexture(sourceTexture->GetTextureID(), destinationTexture->GetTextureID());
        return true;
    }
    case kRenderCommandBlit:
    {
        BlitCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        Blit(command);
        return true;
    }
    case kRenderCommandClearRenderTarget:
    {
        ClearRenderTargetCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        const ColorRGBA color(command.color[0], command.color[1], command.color[2], command.color[3]);
        m_Device.Clear(command.flags, &color, command.depth, command.stencil);
        return true;
    }
    case kRenderCommandGetTemporaryRT:
    {
        GetTemporaryRTCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        GetTemporary(command);
        return true;
    }
    case kRenderCommandSetGlobalFloat:
    {
        SetGlobalFloatCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        if (sheet != nullptr)
            sheet->SetFloat(name(command.propertyId), command.value);
        return true;
    }
    case kRenderCommandSetGlobalVector:
    {
        SetGlobalVectorCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        const Vector4f value(command.value[0], command.value[1], command.value[2], command.value[3]);
        const uint32_t id = uint32_t(command.propertyId);
        const uint32_t index = id & FastPropertyName::kIndexMask;
        if ((id & FastPropertyName::kBuiltinFlagMask) == FastPropertyName::kBuiltinVectorFlag)
        {
            if (index < uint32_t(kBuiltinShaderVectorParamCount))
                m_Device.GetBuiltinParamValues().vectors[index] = value;
        }
        else if (sheet != nullptr)
            sheet->SetVector(name(command.propertyId), value);
        return true;
    }
    case kRenderCommandSetGlobalMatrix:
    {
        SetGlobalMatrixCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        const uint32_t id = uint32_t(command.propertyId);
        const uint32_t index = id & FastPropertyName::kIndexMask;
        if ((id & FastPropertyName::kBuiltinFlagMask) == FastPropertyName::kBuiltinMatrixFlag)
        {
            if (index < uint32_t(kBuiltinShaderMatrixParamCount))
                m_Device.GetBuiltinParamValues().matrices[index] = command.value;
        }
        else if (sheet != nullptr)
            sheet->SetMatrix(name(command.propertyId), command.value);
        return true;
    }
    case kRenderCommandSetGlobalTexture:
    {
        SetGlobalTextureCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        SetGlobalTexture(command);
        return true;
    }
    case kRenderCommandSetGlobalBuffer:
    {
        SetGlobalBufferCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        if (sheet != nullptr)
            sheet->SetBuffer(name(command.propertyId), int32_t(command.buffer));
        return true;
    }
    case kRenderCommandSetGlobalFloatArray:
    case kRenderCommandSetGlobalVectorArray:
    case kRenderCommandSetGlobalMatrixArray:
    {
        SetGlobalArrayCommand command;
        if (!ReadPayload(data, size, position, command) || command.count < 0)
            return false;
        const int elementKind = int(kind - kRenderCommandSetGlobalFloatArray);
        const size_t elementBytes = elementKind == 0 ? 4 : (elementKind == 1 ? 16 : 64);
        const size_t bytes = size_t(command.count) * elementBytes;
        if (position + bytes > size)
            return false;
        if (sheet != nullptr && command.count > 0)
            sheet->SetArray(name(command.propertyId), elementKind, data + position, elementBytes,
                            size_t(command.count));
        position += bytes;
        return true;
    }
    case kRenderCommandSetViewProjectionMatrices:
    {
        SetViewProjectionMatricesCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        SetViewProjection(command);
        return true;
    }
    case kRenderCommandSetShadowSamplingMode:
    {
        SetShadowSamplingModeCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        SetShadowSamplingMode(command);
        return true;
    }
    case kRenderCommandSetGlobalDepthBias:
    {
        SetGlobalDepthBiasCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        m_Device.SetGlobalDepthBias(command.bias, command.slopeBias);
        return true;
    }
    case kRenderCommandSetShaderKeyword:
    {
        SetShaderKeywordCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        if (command.keyword >= 0 && command.keyword < kMaxShaderKeywords)
            m_Context.keywords.Set(command.keyword, command.enable != 0);
        return true;
    }
    case kRenderCommandIssuePluginEvent:
    {
        IssuePluginEventCommand command;
        if (!ReadPayload(data, size, position, command))
            return false;
        // The device runs the callback where it renders (the render thread
        // of a threaded device); the record goes along as the user data.
        if (command.callback != 0)
            m_Device.InvokeNativePluginCallback(&RunPluginEvent, PackPluginEvent(command));
        return true;
    }
    case kRenderCommandReserved31:
    case kRenderCommandReserved32:
    {
        uint32_t word;
        return ReadPayload(data, size, position, word);
    }
    default:
        return false;
    }
}

void CommandExecution::Run(uint32_t flags)
{
    SavedDeviceState saved;
    SaveState(m_Device, saved);
    const bool savedExecuting = m_Context.commandBufferExecuting;
    m_Context.commandBufferExecuting = true;
    const CommandStream& stream = m_Buffer.GetStream();
    const uint8_t* data = stream.GetData();
    const size_t size = stream.GetSize();
    size_t position = 0;
    uint32_t previous = kNoPreviousCommand;
    while (position < size)
    {
        position = (position + 3) & ~size_t(3);
        uint32_t kind = 0;
        if (!ReadPayload(data, size, position, kind))
            break;
        if (kind > kRenderCommandLast)
        {
            LogMessageOnce(FormatString("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s",
                                        int(kind), int(previous), m_Buffer.GetName().CStr())
                               .CStr(),
                           kLogModeErrorEntry, nullptr);
            break;
        }
        if (!RunCommand(kind, data, size, position))
        {
            // A record cut short by the end of the stream ends the execution.
            LogMessageOnce(
                FormatString("RenderingCommandBuffer: truncated command %d in %s", int(kind), m_Buffer.GetName().CStr())
                    .CStr(),
                kLogModeErrorEntry, nullptr);
            break;
        }
        previous = kind;
    }
    if ((flags & kExecuteFlagLeaveState) == 0)
        Restore(saved, savedExecuting);
}

void CommandExecution::Restore(const SavedDeviceState& saved, bool savedExecuting)
{
    if (m_ShadowMap != nullptr)
    {
        m_ShadowMap->SetShadowSamplingMode(0);
        m_ShadowMap->SetFilterMode(m_ShadowMapFilter);
    }
    if (m_TargetsChanged)
        RenderTexture::SetActiveTargets(std::max(saved.colorCount, 1), saved.colors, saved.depth, saved.textures, 0,
                                        saved.cubeFace, 0, 0);
    m_Context.commandBufferExecuting = savedExecuting;
    m_Device.SetGlobalDepthBias(saved.depthBias, saved.slopeBias);
    m_Device.SetProjectionMatrix(&saved.projection);
    m_Device.SetViewMatrix(&saved.view);
    m_Device.SetWorldMatrix(&saved.world);
    m_Device.UpdateViewProjectionMatrix();
}
} // namespace

bool RenderingCommandBuffer::ResolveRenderTarget(int32_t type, int32_t propertyId, const char* what,
                                                 RenderTexture*& out) const
{
    if (type == kBuiltinTargetCurrentActive)
    {
        out = RenderTexture::GetActive(0);
        return true;
    }
    if (type >= kBuiltinTargetCameraTarget && type < kBuiltinTargetCount)
    {
        out = m_BuiltinTargets[type];
        if (out == nullptr && type != kBuiltinTargetCameraTarget)
        {
            LogMessageOnce(FormatString("CommandBuffer: built-in render texture type %i not found while executing "
                                        "%s (%s)",
                                        type, m_Name.CStr(), what)
                               .CStr(),
                           kLogModeWarningEntry, nullptr);
            return false;
        }
        return true;
    }
    if (propertyId == -1)
        return true;
    out = FindTempRT(propertyId);
    if (out == nullptr)
    {
        if (m_ActiveTempRTs != nullptr)
            LogMessageOnce(FormatString("CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                                        PropertyName(propertyId), m_Name.CStr(), what)
                               .CStr(),
                           kLogModeWarningEntry, nullptr);
        return false;
    }
    return true;
}

RenderTexture* RenderingCommandBuffer::FindTempRT(int32_t propertyId) const
{
    if (m_ActiveTempRTs == nullptr)
    {
        ErrorString(FormatString("CommandBuffer %s FindTempRT %s called while command buffer is not setup for "
                                 "execution (m_ActiveTempRTs is NULL)",
                                 m_Name.CStr(), PropertyName(propertyId)));
        return nullptr;
    }
    for (const TempRTEntry& entry : *m_ActiveTempRTs)
        if (entry.propertyId == propertyId)
            return entry.texture;
    return nullptr;
}

void RenderingCommandBuffer::AppendTemporary(const TempRTEntry& entry)
{
    if (m_ActiveTempRTs != nullptr)
        m_ActiveTempRTs->PushBack(entry);
}

void RenderingCommandBuffer::Execute(ShaderPassContext& context, RenderNodeQueue* queue, uint32_t flags,
                                     DynamicArray<TempRTEntry>* temporaries)
{
    (void)queue;
    if (m_Stream.GetSize() == 0)
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    m_ActiveTempRTs = temporaries != nullptr ? temporaries : &m_OwnTemporaries;
    // The built-in targets are the current camera's; without one none is known.
    CameraRegistry* cameras = GetCameraRegistry();
    const Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
    for (int type = 0; type < kBuiltinTargetCount; ++type)
        m_BuiltinTargets[type] = camera != nullptr ? camera->GetBuiltinRenderTexture(type) : nullptr;
    CommandExecution(*this, context, *device).Run(flags);
}

void RenderingCommandBuffer::ReleaseTemporaries()
{
    if (RenderTexturePool* pool = GetTemporaryRenderTexturePool())
        for (const TempRTEntry& entry : m_OwnTemporaries)
            pool->ReleaseTemporary(entry.texture);
    m_OwnTemporaries.ClearDealloc();
    m_ActiveTempRTs = nullptr;
}

void ExecuteCommandBufferNow(RenderingCommandBuffer& buffer, ShaderPassContext& context)
{
    buffer.Execute(context, nullptr, 0, nullptr);
    buffer.ReleaseTemporaries();
}
