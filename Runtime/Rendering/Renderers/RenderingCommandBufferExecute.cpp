// Replaying a recorded command stream against the calling thread's device.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/LogMessageOnce.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/InstancingLayout.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Rendering/Scene/CameraAccess.h"
#include "Runtime/Rendering/Scene/CameraRegistry.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Renderers/CommandBufferBlits.h"
#include "Runtime/Rendering/Renderers/Renderer.h"
#include "Runtime/Rendering/Renderers/RenderEventCommandBuffers.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexture.h"
#include "Runtime/Rendering/Renderers/RenderTextures/RenderTexturePool.h"
#include "Runtime/Rendering/Renderers/ScriptGraphicsServices.h"
#include "Runtime/Rendering/Mesh/Mesh.h"
#include "Runtime/Rendering/Mesh/MeshRenderingData.h"
#include "Runtime/Rendering/Renderers/MeshRenderer.h"
#include "Runtime/Rendering/Renderers/ScriptInstancedDrawing.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderProgram.h"
#include "Runtime/Rendering/Shaders/ComputeBuffer.h"
#include "Runtime/Rendering/Shaders/ComputeShader.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"

// Replays a buffer's recorded byte stream on the device. Execute chooses the list of temporaries
// and looks up the current camera's built-in targets, which ResolveRenderTarget later reads, then
// hands over to a CommandExecution that lives for one run. Its Run loop saves device state and
// takes one kind and record at a time; the kind indexes a table of Replay instances, which copy
// the record out and call the matching handler. Recorded ids become objects only at this point.
// Restore puts the saved state back unless the flags say otherwise, and ReleaseTemporaries
// afterwards returns the buffer's own temporaries to the pool.
SORVI_DEFINE_SEAM(CommandBufferBlitsSeam, CommandBufferBlitsInterface, NullCommandBufferBlitsInterface, Rendering,
                  kRequired)

namespace
{
// Stands in for the previous kind in the unknown-command message when the very first record is the
// bad one.
constexpr uint32_t kNoPreviousCommand = 33;
// The keyword of procedurally instanced variants (after "INSTANCING_ON").
constexpr ShaderKeyword kKeywordProceduralInstancingOn = 26;

// The device state an execution puts back.
struct SavedDeviceState
{
    float depthBias = 0.0f, slopeBias = 0.0f;
    Matrix4x4f world, view, projection;
    int colorCount = 0;
    RenderSurfaceHandle colors[8];
    // Kept beside the surfaces because SetActiveTargets takes both: the handles to bind and the
    // textures that count as active. Slots past colorCount keep their defaults.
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
    // The arrays above hold eight slots, so the count is clamped before the loop indexes them. A
    // device with no active color target gives 0, and Restore raises that to 1 when it rebinds.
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
    // Id 0 stands for no object and is answered without a lookup or a load. Any other id may
    // trigger a load in the middle of a replay when the object is not in memory.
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
    // The position moves only on success, so a caller that gets false still has the old position.
    // With a size of 20, an 8-byte payload fits at position 12 (12 + 8 = 20) but not at 16.
    if (position + sizeof(Payload) > size)
        return false;
    // The stream is plain bytes, so the payload is copied into a real object rather than read
    // through a cast pointer, which would depend on alignment and break the aliasing rules.
    memcpy(&out, data + position, sizeof(Payload));
    position += sizeof(Payload);
    return true;
}

const char* PropertyName(int32_t id)
{
    // The recorded id already is the index of the name, so it is stored directly and no string has
    // to be looked up.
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
    // With no form at all, or one without subshaders, the count is 0: an explicit pass is then
    // rejected by SelectPasses, while -1 is accepted and gives an empty range.
    if (form == nullptr || form->GetSubShaderCount() == 0)
        return 0;
    // The active index is clamped before use, so -1 reads subshader 0 and 5 out of three
    // subshaders reads subshader 2. SelectDrawPasses clamps a shader's own form the same way; the
    // two must agree, or passes would be counted in one subshader and drawn from another.
    const int active = std::clamp(form->GetActiveSubShaderIndex(), 0, form->GetSubShaderCount() - 1);
    return int(form->GetSubShader(active).passes.size());
}

// -1 selects every pass; a pass out of range is reported once and selects none.
// A plug-in event packed into one pointer-sized word: callback id above,
// event id below.
void* PackPluginEvent(const IssuePluginEventCommand& command)
{
    // The event id goes through uint32_t so that a negative one does not sign-extend over the
    // callback half. Callback 2 with event -1 packs to 0x00000002FFFFFFFF, and RunPluginEvent gets
    // 2 and -1 back out of it.
    const uint64_t word = (uint64_t(command.callback) << 32) | uint32_t(command.eventId);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(word));
}

// Only callbacks a loaded plug-in provided, and still provides, are called.
void RunPluginEvent(void* packed)
{
    const uint64_t word = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(packed));
    // The id is resolved here, when the device gets to the event, and not when the command is
    // replayed. A callback that was unregistered in between is therefore skipped instead of
    // called.
    auto callback = reinterpret_cast<PluginRenderCallback>(CommandBufferHandleTable::Resolve(uint32_t(word >> 32)));
    if (callback != nullptr && IsPluginRenderCallbackRegistered(callback))
        callback(int32_t(uint32_t(word)));
}

bool SelectPasses(const Material& material, int pass, const char* what)
{
    // For a material with two passes, -1, 0 and 1 are accepted, while 2 and -2 are reported and
    // refused. Since other negative values stop here, SelectDrawPasses can treat a negative pass
    // as -1.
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
    // Stores references and does no work. The buffer, context and device must outlive the object;
    // Execute ensures this by using a temporary that ends with the call to Run. The queue may be
    // null.
    CommandExecution(RenderingCommandBuffer& buffer, ShaderPassContext& context, GfxDevice& device,
                     RenderNodeQueue* queue)
        : m_Buffer(buffer), m_Context(context), m_Device(device), m_Queue(queue)
    {
    }
    void Run(uint32_t flags);

private:
    // Where a record's own data follows it: the stream and the read position.
    struct CommandTail
    {
        // Lets a handler shared by several kinds tell which one it is replaying; RunSetGlobalArray
        // derives its element size from it.
        uint32_t kind;
        const uint8_t* data;
        size_t size;
        // A reference to the position in Run's loop, so whatever a handler consumes here moves the
        // loop on to the next record.
        size_t& position;
    };
    bool RunCommand(uint32_t kind, const uint8_t* data, size_t size, size_t& position);
    // Reads a record of the kind and runs it with its Run<Name>, which takes
    // the record alone or the record and its tail (answering false for a
    // tail cut short).
    template <class Record, auto Run> bool Replay(CommandTail& tail);
    bool Resolve(const RenderTargetRef& ref, const char* what, RenderTexture*& out) const
    {
        // The instance id wins over the type and property id. A true result can still leave out
        // null, for instance for a camera target without a texture, so callers must handle null
        // separately from failure.
        out = TextureOfId(ref.instanceId);
        if (out != nullptr)
            return true;
        return m_Buffer.ResolveRenderTarget(ref.type, ref.propertyId, what, out);
    }
    // The material's passes to draw (first, end) in its active subshader;
    // false when the material does not resolve or the pass is out of range.
    struct PassRange
    {
        // Pass 2 gives first 2 and end 3; -1 on a shader with four passes gives 0 and 4. The draw
        // loops run from first up to, but not including, end.
        Material* material = nullptr;
        ShaderGlobalState* global = nullptr;
        int subShader = 0, first = 0, end = 0;
    };
    bool SelectDrawPasses(int32_t material, int pass, const char* what, PassRange& range);
    void RunDrawRenderer(const DrawRendererCommand& command);
    void RunDrawMesh(const DrawMeshCommand& command);
    // Both procedural kinds: no geometry, the recorded matrix and sheet.
    template <class Command, class DrawGeometry>
    void DrawProcedural(const Command& command, const char* what, DrawGeometry drawGeometry);
    void RunDrawProcedural(const DrawProceduralCommand& command);
    void RunDrawProceduralIndirect(const DrawProceduralIndirectCommand& command);
    // Both instanced kinds: the mesh's submesh prepared for each selected
    // pass, applied with the material's shared state and the keyword on;
    // drawMesh gets the pass's channels, the programs it bound and the
    // prepared buffers and range.
    template <class Command, class DrawPreparedMesh>
    void DrawInstancedKind(const Command& command, const char* what, ShaderKeyword keyword, DrawPreparedMesh drawMesh);
    void RunDrawMeshInstanced(const DrawMeshInstancedCommand& command);
    void RunDrawMeshInstancedIndirect(const DrawMeshInstancedIndirectCommand& command);
    bool RunSetComputeValueParam(const SetComputeValueParamCommand& command, CommandTail& tail);
    void RunSetComputeTextureParam(const SetComputeTextureParamCommand& command);
    void RunSetComputeBufferParam(const SetComputeBufferParamCommand& command);
    void RunDispatchCompute(const DispatchComputeCommand& command);
    void RunCopyCounterValue(const CopyCounterValueCommand& command);
    void RunSetRenderTarget(const SetRenderTargetCommand& command);
    void RunSetRenderTargetMulti(const SetRenderTargetMultiCommand& command);
    void RunSetViewport(const SetViewportCommand& command);
    void RunCopyTexture(const CopyTextureCommand& command);
    void RunBlit(const BlitCommand& command);
    void RunClearRenderTarget(const ClearRenderTargetCommand& command);
    void RunGetTemporaryRT(const GetTemporaryRTCommand& command);
    void RunSetGlobalFloat(const SetGlobalFloatCommand& command);
    void RunSetGlobalVector(const SetGlobalVectorCommand& command);
    void RunSetGlobalMatrix(const SetGlobalMatrixCommand& command);
    void RunSetGlobalTexture(const SetGlobalTextureCommand& command);
    void RunSetGlobalBuffer(const SetGlobalBufferCommand& command);
    bool RunSetGlobalArray(const SetGlobalArrayCommand& command, CommandTail& tail);
    bool RunSetGlobalFloatArray(const SetGlobalArrayCommand& command, CommandTail& tail)
    {
        // The command list needs one handler name per kind, so the three array kinds have their
        // own entry points. They share one body, which tells them apart by tail.kind.
        return RunSetGlobalArray(command, tail);
    }
    bool RunSetGlobalVectorArray(const SetGlobalArrayCommand& command, CommandTail& tail)
    {
        return RunSetGlobalArray(command, tail);
    }
    bool RunSetGlobalMatrixArray(const SetGlobalArrayCommand& command, CommandTail& tail)
    {
        return RunSetGlobalArray(command, tail);
    }
    void RunSetViewProjectionMatrices(const SetViewProjectionMatricesCommand& command);
    void RunSetShadowSamplingMode(const SetShadowSamplingModeCommand& command);
    void RunSetGlobalDepthBias(const SetGlobalDepthBiasCommand& command)
    {
        m_Device.SetGlobalDepthBias(command.bias, command.slopeBias);
    }
    void RunSetShaderKeyword(const SetShaderKeywordCommand& command);
    void RunIssuePluginEvent(const IssuePluginEventCommand& command);
    // Reserved kinds do nothing but still carry a four-byte payload. Replay reads it before
    // calling here, which keeps the position in step with the records that follow.
    void RunReserved31(const uint32_t&) {}
    void RunReserved32(const uint32_t&) {}
    void Restore(const SavedDeviceState& saved, bool savedExecuting);

    RenderingCommandBuffer& m_Buffer;
    ShaderPassContext& m_Context;
    GfxDevice& m_Device;
    // Where renderers add their nodes: the caller's queue, else one of the
    // execution's own, made on the first renderer drawn.
    RenderNodeQueue* m_Queue;
    std::unique_ptr<RenderNodeQueue> m_OwnQueue;
    // Set by the handlers that switch targets: both SetRenderTarget kinds and the blit. Restore
    // rebinds the saved targets only when it is set, so a stream that leaves the targets alone
    // causes no target switch.
    bool m_TargetsChanged = false;
    // The shadow map whose sampling mode was last set in this run, and the filter it had just
    // before that command. Null means Restore has no shadow map to put back.
    RenderTexture* m_ShadowMap = nullptr;
    int m_ShadowMapFilter = 0;
};

void CommandExecution::RunSetRenderTarget(const SetRenderTargetCommand& command)
{
    RenderTexture* texture = nullptr;
    if (!Resolve(command.target, "SetRenderTarget", texture))
        return;
    // The texture may be null here, because Resolve also succeeds for a camera target without a
    // texture. The null is passed on as the target to activate.
    RenderTexture::SetActive(texture, command.mipLevel, command.cubeFace, command.depthSlice, 0);
    m_TargetsChanged = true;
}

void CommandExecution::RunSetRenderTargetMulti(const SetRenderTargetMultiCommand& command)
{
    // Keeps the loop within the eight-slot arrays and asks for at least one color target: a
    // recorded 0 becomes 1 and 12 becomes 8.
    const int count = std::clamp(command.count, 1, 8);
    RenderSurfaceHandle colors[8];
    RenderTexture* textures[8] = {};
    for (int i = 0; i < count; ++i)
    {
        const RenderTargetRef ref{command.instanceIds[i], command.types[i], command.propertyIds[i]};
        // A target that does not resolve abandons the whole command. Nothing has been bound yet at
        // this point, so the previous set of targets stays active as a unit.
        if (!Resolve(ref, "SetRenderTarget color buffer", textures[i]))
            return;
        // The surface handles are read straight from the texture below, so it has to be created
        // first. CreateIfNeeded returns the texture to go on with, which replaces the one that was
        // resolved.
        if (textures[i] != nullptr)
            textures[i] = textures[i]->CreateIfNeeded();
        // A slot that resolved to no texture means the back buffer. The depth target below follows
        // the same rule with the back buffer's depth surface.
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

void CommandExecution::RunGetTemporaryRT(const GetTemporaryRTCommand& command)
{
    RenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (pool == nullptr)
        return;
    // Only the low byte of the recorded field counts as the random-write switch, so 0x01 turns it
    // on and 0x100 does not.
    const int flags = (command.randomWrite & 0xFF) != 0 ? kTempRTRandomWrite : 0;
    const int vrUsage = m_Device.GetSinglePassStereo() ? 2 : 0;
    RenderTexture* texture = pool->GetTemporary(command.width, command.height, command.depthFormat, command.colorFormat,
                                                flags, command.readWrite, vrUsage, command.antiAliasing);
    // With no texture nothing is recorded under the property id, so a later command that names
    // this id finds no entry for it and is skipped or goes on without that texture.
    if (texture == nullptr)
        return;
    texture->SetFilterMode(command.filter);
    // The entry is what lets later commands of the stream find the texture by property id through
    // FindTempRT, and what lets ReleaseTemporaries return it when the buffer uses its own list.
    m_Buffer.AppendTemporary(TempRTEntry{command.propertyId, texture});
    // The texture also becomes the global shader property of the same id, so shaders can sample it
    // without a separate SetGlobalTexture command.
    if (m_Context.properties != nullptr)
    {
        FastPropertyName name;
        name.index = command.propertyId;
        m_Context.properties->SetTexture(name, texture);
    }
}

void CommandExecution::RunSetGlobalTexture(const SetGlobalTextureCommand& command)
{
    if (m_Context.properties == nullptr)
        return;
    FastPropertyName name;
    name.index = command.propertyId;
    Texture* texture = AnyTextureOfId(command.texture.instanceId);
    // Type -1 marks a reference to a plain texture: whatever the instance id gave is set as it is,
    // null included, and no built-in or temporary target is tried.
    if (command.texture.type == -1)
    {
        m_Context.properties->SetTexture(name, texture);
        return;
    }
    if (texture == nullptr)
    {
        RenderTexture* resolved = nullptr;
        // A reference that fails to resolve leaves the property with its earlier value. One that
        // resolves to null, such as a camera target without a texture, still goes on and sets
        // null.
        if (!m_Buffer.ResolveRenderTarget(command.texture.type, command.texture.propertyId, "SetGlobalTexture",
                                          resolved))
            return;
        texture = resolved;
    }
    m_Context.properties->SetTexture(name, texture);
}

bool CommandExecution::SelectDrawPasses(int32_t material, int pass, const char* what, PassRange& range)
{
    range.material = ObjectCast<Material>(ObjectOfId(material));
    // SelectPasses runs before the range is filled, so the members below are only meaningful when
    // this method returns true. A caller that gets false must not draw.
    if (range.material == nullptr || !SelectPasses(*range.material, pass, what))
        return false;
    range.global = GetShaderGlobalState();
    if (range.global == nullptr)
        return false;
    const Shader* shader = range.material->GetShader();
    const ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    // A shader without a parsed form or without subshaders uses index 0, as there is no active
    // index to clamp.
    range.subShader = form != nullptr && form->GetSubShaderCount() > 0
                          ? std::clamp(form->GetActiveSubShaderIndex(), 0, form->GetSubShaderCount() - 1)
                          : 0;
    range.first = pass < 0 ? 0 : pass;
    range.end = pass < 0 ? PassCountOf(*range.material) : pass + 1;
    return true;
}

// The mesh's submesh (every submesh for -1) at the matrix with the pass of
// the material's active subshader (every pass for -1), in the current view.
void CommandExecution::RunDrawMesh(const DrawMeshCommand& command)
{
    Mesh* mesh = ObjectCast<Mesh>(ObjectOfId(command.mesh));
    PassRange passes;
    if (mesh == nullptr || !SelectDrawPasses(command.material, command.pass, "DrawMesh", passes))
        return;
    const PropertyValueSheet* sheet = m_Buffer.GetPropertySheet(command.sheet);
    // The matrix is saved only after the mesh and material checks, so the early return above
    // leaves the device untouched. Past this point there is no return before the matrix is put
    // back.
    const Matrix4x4f savedWorld = *m_Device.GetWorldMatrix();
    m_Device.SetWorldMatrix(&command.matrix);
    for (int pass = passes.first; pass < passes.end; ++pass)
    {
        const int channels = passes.material->SetPass(pass, *passes.global, passes.subShader);
        // A negative result means the pass could not be applied. Only that pass is dropped, and
        // the remaining ones are still drawn.
        if (channels < 0)
            continue;
        // The sheet is applied after SetPass and again for each pass, so the recorded values come
        // on top of what the material's pass has just set.
        if (sheet != nullptr)
            m_Device.ApplyShaderProperties(sheet);
        DrawSubMeshes(m_Device, *mesh, command.submesh, uint32_t(channels));
    }
    m_Device.SetWorldMatrix(&savedWorld);
}

// The renderer as a node of the queue, drawn by its own draw callback with
// each selected pass of the material, at the node's world matrix.
void CommandExecution::RunDrawRenderer(const DrawRendererCommand& command)
{
    Renderer* renderer = ObjectCast<Renderer>(ObjectOfId(command.renderer));
    PassRange passes;
    if (renderer == nullptr || !SelectDrawPasses(command.material, command.pass, "DrawRenderer", passes))
        return;
    // The queue is made on demand and then reused, so several DrawRenderer commands in one run add
    // their nodes to the same queue. It is freed with the execution.
    if (m_Queue == nullptr)
    {
        m_OwnQueue = std::make_unique<RenderNodeQueue>(kMemTempAlloc);
        m_Queue = m_OwnQueue.get();
    }
    RenderNodeQueue& queue = *m_Queue;
    // The new node takes the slot just past the current ones: with three nodes in the queue the
    // index is 3 and the queue grows to four. The slot must exist before AddAsRenderNode is asked
    // to fill it.
    const int32_t index = queue.GetNodeCount();
    queue.ResizeNodes(index + 1);
    renderer->PrepareForCamera();
    const RenderNodeAddRequest request{renderer, 0.0f, index};
    // The slot stays in the queue even though the renderer added nothing. Its cleanup callback,
    // property block and material count are emptied so that it does not present stale contents as
    // a real node.
    if (renderer->AddAsRenderNode(queue, request) == -1)
    {
        RenderNode& unused = queue.GetNode(index);
        unused.cleanup = nullptr;
        unused.nodeData.propertyBlock = nullptr;
        unused.materialCount = 0;
        return;
    }
    // The node is looked up after AddAsRenderNode, which receives the queue and fills the slot.
    // The earlier return for a node without a draw callback comes before the world matrix is
    // touched.
    RenderNode& node = queue.GetNode(index);
    if (node.draw == nullptr)
        return;
    // A submesh past a statically batched renderer's own is its last one.
    const StaticBatchInfo& batch = node.nodeData.staticBatch;
    int subset = command.submesh;
    // With three submeshes starting at 5, a recorded submesh 4 is cut to 2 and becomes 7 after the
    // offset; submesh 1 becomes 6. A count of 0 skips the clamp and leaves the offset as the only
    // change.
    if (batch.subMeshCount != 0 && subset >= batch.subMeshCount)
        subset = batch.subMeshCount - 1;
    subset += batch.firstSubMesh;
    const Matrix4x4f savedWorld = *m_Device.GetWorldMatrix();
    SetDeviceWorldMatrix(node, node.nodeData.transformType);
    for (int pass = passes.first; pass < passes.end; ++pass)
    {
        int channels = passes.material->SetPass(pass, *passes.global, passes.subShader);
        if (channels < 0)
            continue;
        if (node.nodeData.propertyBlock != nullptr)
            m_Device.ApplyShaderProperties(node.nodeData.propertyBlock);
        // The draw callback gets the mask by address, so every pass starts from a fresh copy of
        // its own channels and a change made by the callback does not reach the next pass.
        uint32_t mask = uint32_t(channels);
        node.draw(queue, index, subset, &mask);
    }
    m_Device.SetWorldMatrix(&savedWorld);
}

template <class Command, class DrawPreparedMesh>
void CommandExecution::DrawInstancedKind(const Command& command, const char* what, ShaderKeyword keyword,
                                         DrawPreparedMesh drawMesh)
{
    Mesh* mesh = ObjectCast<Mesh>(ObjectOfId(command.mesh));
    PassRange passes;
    if (mesh == nullptr || !SelectDrawPasses(command.material, command.pass, what, passes))
        return;
    Shader* shader = passes.material->GetShader();
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    // Unlike the plain mesh draw, this path indexes the subshader's passes itself, so it needs a
    // real form with at least one subshader and draws nothing otherwise.
    if (form == nullptr || form->GetSubShaderCount() == 0)
        return;
    RuntimeSubShader& subShader = form->GetSubShader(passes.subShader);
    PrepareMeshForDrawing(*mesh);
    MeshRenderingData rendering;
    rendering.Init(*mesh, nullptr, 0, nullptr, nullptr);
    // From here to the end of the function there must be no early return: the shared state and the
    // mesh data need their Release calls, and the keyword has to be put back.
    MaterialSharedState* state = passes.material->AcquireSharedMaterialData();
    KeywordBitSet& keywords = passes.global->keywords;
    // The previous value is remembered because the keyword may already be on for other reasons;
    // simply clearing it afterwards would switch it off for them.
    const bool keywordWasOn = keywords.Test(keyword);
    // The keyword must be on before ApplySharedStatePass runs, since that call picks the programs
    // for the pass from the global state it is given.
    keywords.Set(keyword);
    for (int pass = passes.first; pass < passes.end && pass < int(subShader.passes.size()); ++pass)
    {
        ShaderPassResult applied;
        const int channels =
            ApplySharedStatePass(*state, *passes.global, shader, subShader.passes[size_t(pass)], pass, true, &applied);
        MeshDrawBuffers buffers;
        DrawBuffersRange range;
        // The mesh can only be prepared once the pass is applied, as the pass decides which
        // channels are wanted. Channels the mesh does not have are then masked out: a wanted mask
        // of 0b1011 and an available one of 0b0011 leave 0b0011.
        if (channels >= 0 && rendering.PrepareSubMesh(buffers, command.submesh, uint32_t(channels), range))
            drawMesh(*state, applied, buffers, range, uint32_t(channels) & buffers.availableChannels);
    }
    keywords.Set(keyword, keywordWasOn);
    state->Release();
    rendering.Release();
}

// One instance per matrix of the recorded sheet, in chunks of the pass's
// per-instance layout. A pass without per-instance arrays (or a device
// without instancing) draws each instance alone at its matrix.
void CommandExecution::RunDrawMeshInstanced(const DrawMeshInstancedCommand& command)
{
    const PropertyValueSheet* sheet = m_Buffer.GetPropertySheet(command.sheet);
    if (sheet == nullptr)
        return;
    FastPropertyName objectToWorld;
    objectToWorld.Init("sorvi_ObjectToWorldArray");
    const int32_t worlds = sheet->FindMatrixIndex(objectToWorld.index);
    // The instance count is the length of the matrix array in the sheet. A sheet without that
    // array gives a count of 0 and a null pointer, and the one-by-one loop below then makes no
    // iterations.
    const int32_t count = worlds >= 0 ? PropertySheetData::DescriptorArraySize(sheet->GetDescriptor(worlds)) : 0;
    const auto* matrices = reinterpret_cast<const Matrix4x4f*>(worlds >= 0 ? sheet->GetValue(worlds) : nullptr);
    const Matrix4x4f savedWorld = *m_Device.GetWorldMatrix();
    DrawInstancedKind(command, "DrawMeshInstanced", kKeywordInstancingOn,
                      [&](MaterialSharedState& state, const ShaderPassResult& applied, const MeshDrawBuffers& buffers,
                          const DrawBuffersRange& range, uint32_t channels)
                      {
                          InstancingLayout layout;
                          const GpuProgramParameters* stages[kShaderStageSlotCount] = {};
                          // The layout is built inside the callback because it depends on the
                          // programs this pass bound; a stage without a program contributes null.
                          for (int s = 0; s < kShaderStageSlotCount; ++s)
                              stages[s] = applied.programs[s] != nullptr ? applied.programs[s]->parameters : nullptr;
                          layout.Build(stages, kShaderStageSlotCount);
                          if (GetGraphicsCaps().hasInstancing && layout.maxInstances > 0)
                          {
                              layout.defaults = &state.sheet;
                              DeviceSheetApplier applier;
                              layout.DrawInstancedMesh(m_Device, applier, *sheet, ToInstancedDraw(buffers, range),
                                                       channels);
                              return;
                          }
                          // Applied once before the loop, because between instances only the world
                          // matrix changes.
                          m_Device.ApplyShaderProperties(sheet);
                          for (int32_t i = 0; i < count; ++i)
                          {
                              m_Device.SetWorldMatrix(&matrices[i]);
                              m_Device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                                                   buffers.declaration, channels);
                          }
                      });
    // The one-by-one path leaves the matrix of its last instance on the device, so the saved one
    // is put back after the passes are done.
    m_Device.SetWorldMatrix(&savedWorld);
}

// The instance count and ranges come from the arguments buffer.
void CommandExecution::RunDrawMeshInstancedIndirect(const DrawMeshInstancedIndirectCommand& command)
{
    ComputeBuffer* arguments = ComputeBuffer::FindLive(command.argsBuffer);
    // The arguments buffer is looked up before any state is changed. If it no longer lives there
    // is no instance count to draw with, and the command does nothing.
    if (arguments == nullptr)
        return;
    const PropertyValueSheet* sheet = m_Buffer.GetPropertySheet(command.sheet);
    DrawInstancedKind(command, "DrawMeshInstancedIndirect", kKeywordProceduralInstancingOn,
                      [&](MaterialSharedState&, const ShaderPassResult&, const MeshDrawBuffers& buffers,
                          const DrawBuffersRange& range, uint32_t channels)
                      {
                          // The sheet is optional here, unlike in RunDrawMeshInstanced, where it
                          // supplies the matrices and the count.
                          if (sheet != nullptr)
                              m_Device.ApplyShaderProperties(sheet);
                          m_Device.DrawBuffersIndirect(buffers.indexBuffer, buffers.streams, buffers.streamCount,
                                                       buffers.declaration, channels, range.topology,
                                                       arguments->GetBufferId(), uint32_t(command.argsOffset));
                      });
}

template <class Command, class DrawGeometry>
void CommandExecution::DrawProcedural(const Command& command, const char* what, DrawGeometry drawGeometry)
{
    PassRange passes;
    if (!SelectDrawPasses(command.material, command.pass, what, passes))
        return;
    // A negative sheet index means the command was recorded without properties; the passes are
    // then drawn with the material's own values.
    const PropertyValueSheet* sheet = command.sheet >= 0 ? m_Buffer.GetPropertySheet(command.sheet) : nullptr;
    const Matrix4x4f savedWorld = *m_Device.GetWorldMatrix();
    m_Device.SetWorldMatrix(&command.matrix);
    for (int pass = passes.first; pass < passes.end; ++pass)
    {
        if (passes.material->SetPass(pass, *passes.global, passes.subShader) < 0)
            continue;
        if (sheet != nullptr)
            m_Device.ApplyShaderProperties(sheet);
        // The callback issues just the draw call, so both procedural kinds share the material,
        // matrix and sheet handling and differ only in where their counts come from.
        drawGeometry();
    }
    m_Device.SetWorldMatrix(&savedWorld);
}

void CommandExecution::RunDrawProcedural(const DrawProceduralCommand& command)
{
    DrawProcedural(command, "DrawProcedural",
                   [&] { m_Device.DrawNullGeometry(command.topology, command.vertexCount, command.instanceCount); });
}

void CommandExecution::RunDrawProceduralIndirect(const DrawProceduralIndirectCommand& command)
{
    ComputeBuffer* arguments = ComputeBuffer::FindLive(command.argsBuffer);
    if (arguments == nullptr)
        return;
    DrawProcedural(
        command, "DrawProceduralIndirect",
        [&]
        { m_Device.DrawNullGeometryIndirect(command.topology, arguments->GetHandle(), uint32_t(command.argsOffset)); });
}

void CommandExecution::RunBlit(const BlitCommand& command)
{
    // A source of the current target is resolved after the material, so it
    // never makes the material blit bind it as main texture.
    Texture* source = AnyTextureOfId(command.source.instanceId);
    if (source == nullptr && command.source.type != kBuiltinTargetCurrentActive)
    {
        RenderTexture* resolved = nullptr;
        // The result is not checked: a source that cannot be found stays null and the blit goes on
        // with a null source.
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
    // The destination is resolved last, and a failure here drops the blit before anything is drawn
    // or any target is marked as changed.
    if (!Resolve(command.destination, "Blit destination", destination) || !sourceResolved)
        return;
    // Materials carry no properties yet, so none has "_MainTex": flags 1.
    if (material != nullptr)
        CommandBufferBlitsSeam()->BlitMaterial(source, destination, material, int16_t(command.pass & 0xFFFF), 1, -1);
    else
        CommandBufferBlitsSeam()->Blit(source, destination);
    // The blit draws into its destination, so the targets that were active before the execution
    // have to be bound again by Restore.
    m_TargetsChanged = true;
}

void CommandExecution::RunSetShadowSamplingMode(const SetShadowSamplingModeCommand& command)
{
    RenderTexture* texture = nullptr;
    // Anything that is not a render texture in the shadow map format is ignored, so m_ShadowMap is
    // left as it was and Restore has nothing new to undo.
    if (!Resolve(command.shadowMap, "Shadowmap", texture) || texture == nullptr ||
        texture->GetColorFormat() != kRTFormatShadowMap)
        return;
    texture->SetShadowSamplingMode(command.mode);
    m_ShadowMap = texture;
    // The filter has to be read before it is changed below; read afterwards, it would be 0 for
    // mode 1 and Restore would keep that value.
    m_ShadowMapFilter = texture->GetSettings().m_FilterMode;
    if (command.mode == 1)
        texture->SetFilterMode(0);
}

void CommandExecution::RunSetViewProjectionMatrices(const SetViewProjectionMatricesCommand& command)
{
    // A missing matrix keeps its current value on the device. With only a projection recorded, for
    // example, the view stays and the combined matrix is rebuilt from the old view and the new
    // projection.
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

template <class Record, auto Run> bool CommandExecution::Replay(CommandTail& tail)
{
    Record command;
    // Reading moves the position past the fixed record before the handler runs, so a handler with
    // a tail finds its extra bytes exactly at tail.position.
    if (!ReadPayload(tail.data, tail.size, tail.position, command))
        return false;
    // The handler's signature decides at compile time. A void handler takes the record alone and
    // cannot fail, so true is returned for it; any other handler also takes the tail and reports
    // for itself whether the data was complete.
    if constexpr (std::is_same_v<decltype(Run), void (CommandExecution::*)(const Record&)>)
    {
        (this->*Run)(command);
        return true;
    }
    else
        return (this->*Run)(command, tail);
}

namespace
{
// The table below is indexed by kind: the list must hold every kind in order.
constexpr uint32_t kListedKinds[] = {
#define RENDER_COMMAND(kind, Name, Record) kind,
#include "Runtime/Rendering/Renderers/RenderingCommands.def"
};
constexpr bool KindsInOrder()
{
    // A gap or swap is caught by this loop, and kinds missing at the end by the count below. If
    // the list were kinds 0, 1, 3, entry 2 would hold 3 and the build would stop, where otherwise
    // a record would be read as the wrong type.
    for (size_t i = 0; i < std::size(kListedKinds); ++i)
        if (kListedKinds[i] != i)
            return false;
    return std::size(kListedKinds) == kRenderCommandLast + 1;
}
static_assert(KindsInOrder(), "RenderingCommands.def lists every kind once, in order");

FastPropertyName PropertyOf(int32_t id)
{
    FastPropertyName property;
    property.index = id;
    return property;
}
} // namespace

bool CommandExecution::RunCommand(uint32_t kind, const uint8_t* data, size_t size, size_t& position)
{
    using Replayer = bool (CommandExecution::*)(CommandTail&);
    // Built from the same list that KindsInOrder checks, which is what makes indexing by kind
    // valid. A new kind needs a line in the list, a record type and a Run handler of the matching
    // name.
    static constexpr Replayer kReplayers[] = {
#define RENDER_COMMAND(kind, Name, Record) &CommandExecution::Replay<Record, &CommandExecution::Run##Name>,
#include "Runtime/Rendering/Renderers/RenderingCommands.def"
    };
    if (kind >= std::size(kReplayers))
        return false;
    CommandTail tail{kind, data, size, position};
    return (this->*kReplayers[kind])(tail);
}

bool CommandExecution::RunSetComputeValueParam(const SetComputeValueParamCommand& command, CommandTail& tail)
{
    // The bytes follow the record directly. The check comes before the pointer is handed out, so
    // SetValue is not given data that runs past the stream.
    if (tail.position + command.byteCount > tail.size)
        return false;
    if (ComputeShader* shader = ObjectCast<ComputeShader>(ObjectOfId(command.shader)))
        shader->SetValue(PropertyOf(command.propertyId), command.byteCount, tail.data + tail.position);
    // The position moves on even when the shader could not be found; otherwise the loop would read
    // the value bytes as the next command.
    tail.position += command.byteCount;
    return true;
}

void CommandExecution::RunSetComputeTextureParam(const SetComputeTextureParamCommand& command)
{
    ComputeShader* shader = ObjectCast<ComputeShader>(ObjectOfId(command.shader));
    Texture* texture = AnyTextureOfId(command.texture.instanceId);
    if (texture == nullptr)
    {
        RenderTexture* resolved = nullptr;
        // The result needs no check, because resolved stays null on failure and the test below
        // covers a missing texture and a missing shader alike.
        m_Buffer.ResolveRenderTarget(command.texture.type, command.texture.propertyId, "SetComputeTextureParam",
                                     resolved);
        texture = resolved;
    }
    if (shader != nullptr && texture != nullptr)
        shader->SetTexture(command.kernel, PropertyOf(command.propertyId), texture->GetTextureID(),
                           texture->GetDimension());
}

void CommandExecution::RunSetComputeBufferParam(const SetComputeBufferParamCommand& command)
{
    if (ComputeShader* shader = ObjectCast<ComputeShader>(ObjectOfId(command.shader)))
        shader->SetBuffer(command.kernel, PropertyOf(command.propertyId), ComputeBuffer::FindLive(command.buffer));
}

void CommandExecution::RunDispatchCompute(const DispatchComputeCommand& command)
{
    ComputeShader* shader = ObjectCast<ComputeShader>(ObjectOfId(command.shader));
    if (shader == nullptr)
        return;
    // A nonzero arguments buffer selects the indirect dispatch, and the recorded x, y and z are
    // then ignored.
    if (command.argsBuffer != 0)
        shader->DispatchIndirect(command.kernel, ComputeBuffer::FindLive(command.argsBuffer),
                                 uint32_t(command.argsOffset));
    else
        shader->Dispatch(command.kernel, uint32_t(command.x), uint32_t(command.y), uint32_t(command.z));
}

void CommandExecution::RunCopyCounterValue(const CopyCounterValueCommand& command)
{
    // Copies only from a buffer with a counter whose device buffers exist.
    ComputeBuffer::CopyCount(ComputeBuffer::FindLive(command.source), ComputeBuffer::FindLive(command.destination),
                             command.destinationOffset);
}

void CommandExecution::RunSetViewport(const SetViewportCommand& command)
{
    const RectInt rect{command.x, command.y, command.width, command.height};
    m_Device.SetViewport(&rect);
}

void CommandExecution::RunCopyTexture(const CopyTextureCommand& command)
{
    RenderTexture* source = nullptr;
    RenderTexture* destination = nullptr;
    Texture* sourceTexture = AnyTextureOfId(command.source.instanceId);
    Texture* destinationTexture = AnyTextureOfId(command.destination.instanceId);
    // A target reference is resolved only when the instance id gives no texture. If either side
    // ends up null, the copy is skipped without touching the device.
    if (sourceTexture == nullptr && Resolve(command.source, "Copy source", source))
        sourceTexture = source;
    if (destinationTexture == nullptr && Resolve(command.destination, "Copy destination", destination))
        destinationTexture = destination;
    if (sourceTexture != nullptr && destinationTexture != nullptr)
        m_Device.CopyTexture(sourceTexture->GetTextureID(), destinationTexture->GetTextureID());
}

void CommandExecution::RunClearRenderTarget(const ClearRenderTargetCommand& command)
{
    const ColorRGBA color(command.color[0], command.color[1], command.color[2], command.color[3]);
    m_Device.Clear(command.flags, &color, command.depth, command.stencil);
}

void CommandExecution::RunSetGlobalFloat(const SetGlobalFloatCommand& command)
{
    if (PropertyValueSheet* sheet = m_Context.properties)
        sheet->SetFloat(PropertyOf(command.propertyId), command.value);
}

void CommandExecution::RunSetGlobalVector(const SetGlobalVectorCommand& command)
{
    const Vector4f value(command.value[0], command.value[1], command.value[2], command.value[3]);
    const uint32_t id = uint32_t(command.propertyId);
    const uint32_t index = id & FastPropertyName::kIndexMask;
    // Flag bits in the id mark built-in parameters, which live in a device table instead of the
    // property sheet. They are written even without a sheet, and a built-in index outside the
    // table is dropped rather than stored under that id in the sheet. RunSetGlobalMatrix works the
    // same way for matrices.
    if ((id & FastPropertyName::kBuiltinFlagMask) == FastPropertyName::kBuiltinVectorFlag)
    {
        if (index < uint32_t(kBuiltinShaderVectorParamCount))
            m_Device.GetBuiltinParamValues().vectors[index] = value;
    }
    else if (PropertyValueSheet* sheet = m_Context.properties)
        sheet->SetVector(PropertyOf(command.propertyId), value);
}

void CommandExecution::RunSetGlobalMatrix(const SetGlobalMatrixCommand& command)
{
    const uint32_t id = uint32_t(command.propertyId);
    const uint32_t index = id & FastPropertyName::kIndexMask;
    if ((id & FastPropertyName::kBuiltinFlagMask) == FastPropertyName::kBuiltinMatrixFlag)
    {
        if (index < uint32_t(kBuiltinShaderMatrixParamCount))
            m_Device.GetBuiltinParamValues().matrices[index] = command.value;
    }
    else if (PropertyValueSheet* sheet = m_Context.properties)
        sheet->SetMatrix(PropertyOf(command.propertyId), command.value);
}

void CommandExecution::RunSetGlobalBuffer(const SetGlobalBufferCommand& command)
{
    if (PropertyValueSheet* sheet = m_Context.properties)
        sheet->SetBuffer(PropertyOf(command.propertyId), int32_t(command.buffer));
}

// The float, vector and matrix arrays: the record, then count elements of 4,
// 16 or 64 bytes.
bool CommandExecution::RunSetGlobalArray(const SetGlobalArrayCommand& command, CommandTail& tail)
{
    if (command.count < 0)
        return false;
    // Relies on the float, vector and matrix array kinds following each other in that order: the
    // difference is 0, 1 or 2 and selects 4, 16 or 64 bytes. Five vectors therefore take 5 * 16 =
    // 80 bytes.
    const int elementKind = int(tail.kind - kRenderCommandSetGlobalFloatArray);
    const size_t elementBytes = elementKind == 0 ? 4 : (elementKind == 1 ? 16 : 64);
    const size_t bytes = size_t(command.count) * elementBytes;
    if (tail.position + bytes > tail.size)
        return false;
    PropertyValueSheet* sheet = m_Context.properties;
    // An empty array is a valid record that leaves the property as it was. A negative count,
    // refused above, ends the whole execution instead.
    if (sheet != nullptr && command.count > 0)
        sheet->SetArray(PropertyOf(command.propertyId), elementKind, tail.data + tail.position, elementBytes,
                        size_t(command.count));
    tail.position += bytes;
    return true;
}

void CommandExecution::RunSetShaderKeyword(const SetShaderKeywordCommand& command)
{
    // An index outside the keyword set is ignored. Restore does not touch the keywords, so a
    // change made here outlasts the execution.
    if (command.keyword >= 0 && command.keyword < kMaxShaderKeywords)
        m_Context.keywords.Set(command.keyword, command.enable != 0);
}

void CommandExecution::RunIssuePluginEvent(const IssuePluginEventCommand& command)
{
    // The device runs the callback where it renders (the render thread of a
    // threaded device); the record goes along as the user data.
    if (command.callback != 0)
        m_Device.InvokeNativePluginCallback(&RunPluginEvent, PackPluginEvent(command));
}

void CommandExecution::Run(uint32_t flags)
{
    SavedDeviceState saved;
    SaveState(m_Device, saved);
    // Remembered rather than assumed false, so an execution started inside another one leaves the
    // flag on for the outer one.
    const bool savedExecuting = m_Context.commandBufferExecuting;
    m_Context.commandBufferExecuting = true;
    const CommandStream& stream = m_Buffer.GetStream();
    const uint8_t* data = stream.GetData();
    const size_t size = stream.GetSize();
    size_t position = 0;
    uint32_t previous = kNoPreviousCommand;
    while (position < size)
    {
        // Each kind starts on a four-byte boundary. After a record or tail that ends at 13, the
        // position becomes (13 + 3) & ~3 = 16; one that ends at 16 stays there.
        position = (position + 3) & ~size_t(3);
        uint32_t kind = 0;
        // Too few bytes for another kind ends the loop quietly, so padding at the end of the
        // stream is not reported as an error.
        if (!ReadPayload(data, size, position, kind))
            break;
        if (kind > kRenderCommandLast)
        {
            LogMessageOnce(FormatString("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s",
                                        int(kind), int(previous), m_Buffer.GetName().CStr())
                               .CStr(),
                           kLogModeErrorEntry, nullptr);
            // The length of an unknown record is not known, so there is no way to find the next
            // one and the loop has to stop. Leaving by break still reaches the restore below.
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
    // With the flag set, the targets, matrices and depth bias stay as the last commands left them,
    // for a caller that wants to go on from there.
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
    // An execution may begin with no color target, but at least one is passed on: a saved count of
    // 0 binds slot 0, whose handle is then still the default one.
    if (m_TargetsChanged)
        RenderTexture::SetActiveTargets(std::max(saved.colorCount, 1), saved.colors, saved.depth, saved.textures, 0,
                                        saved.cubeFace, 0, 0);
    m_Context.commandBufferExecuting = savedExecuting;
    m_Device.SetGlobalDepthBias(saved.depthBias, saved.slopeBias);
    m_Device.SetProjectionMatrix(&saved.projection);
    m_Device.SetViewMatrix(&saved.view);
    m_Device.SetWorldMatrix(&saved.world);
    // Has to follow the projection and view calls above, since it combines the two matrices set
    // there.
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
        // The table is filled by Execute, so the entries belong to the camera that was current
        // when this execution began.
        out = m_BuiltinTargets[type];
        // A camera target without a texture is a valid answer, and out stays null. For the other
        // built-in types a null entry means the camera does not have that texture, which is a
        // warning and a failed command.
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
    // Property id -1 means the reference names nothing more. The result is true and out is not
    // written, so callers must set it to null before the call, as the ones here do.
    if (propertyId == -1)
        return true;
    out = FindTempRT(propertyId);
    if (out == nullptr)
    {
        // Without a list FindTempRT has already reported the problem, so the warning is kept for
        // the case where the list exists but has no such id.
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
    // Entries are searched in the order they were added, so the first one with the id is returned.
    for (const TempRTEntry& entry : *m_ActiveTempRTs)
        if (entry.propertyId == propertyId)
            return entry.texture;
    return nullptr;
}

void RenderingCommandBuffer::AppendTemporary(const TempRTEntry& entry)
{
    // Only Execute sets the list. Outside an execution that has set it, the entry is dropped.
    if (m_ActiveTempRTs != nullptr)
        m_ActiveTempRTs->PushBack(entry);
}

void RenderingCommandBuffer::Execute(ShaderPassContext& context, RenderNodeQueue* queue, uint32_t flags,
                                     DynamicArray<TempRTEntry>* temporaries)
{
    // An empty buffer returns before any member is changed, so it makes no device call and does
    // not look up the camera.
    if (m_Stream.GetSize() == 0)
        return;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // With a list from the caller, the temporaries of this run go there and releasing them is the
    // caller's task: ReleaseTemporaries walks only the buffer's own list.
    m_ActiveTempRTs = temporaries != nullptr ? temporaries : &m_OwnTemporaries;
    // The built-in targets are the current camera's; without one none is known.
    CameraRegistry* cameras = GetCameraRegistry();
    const Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
    // Looked up anew for each execution, so one recorded buffer can be run for different cameras.
    // Without a current camera the entries are null, and of the built-in table only the camera
    // target still resolves.
    for (int type = 0; type < kBuiltinTargetCount; ++type)
        m_BuiltinTargets[type] =
            camera != nullptr ? CameraAccessSeam()->GetBuiltinRenderTexture(*camera, type) : nullptr;
    CommandExecution(*this, context, *device, queue).Run(flags);
}

void RenderingCommandBuffer::ReleaseTemporaries()
{
    if (RenderTexturePool* pool = GetTemporaryRenderTexturePool())
        for (const TempRTEntry& entry : m_OwnTemporaries)
            pool->ReleaseTemporary(entry.texture);
    // Emptying the list after the textures went back keeps a second call from releasing the same
    // textures again.
    m_OwnTemporaries.ClearDealloc();
    m_ActiveTempRTs = nullptr;
}

void ExecuteCommandBufferNow(RenderingCommandBuffer& buffer, ShaderPassContext& context)
{
    // The null list makes the buffer use its own temporaries, which is what lets the next call
    // release them. Flags of 0 ask for the device state to be restored, and the null queue makes
    // the execution create one if a renderer is drawn.
    buffer.Execute(context, nullptr, 0, nullptr);
    buffer.ReleaseTemporaries();
}
