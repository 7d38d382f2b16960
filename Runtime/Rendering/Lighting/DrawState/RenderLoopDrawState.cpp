/*
 * Queues render nodes into batches and writes per-object shader values only when they differ from
 * the last ones written. Init resets the state and SetupPass applies a pass; then, for a node, the
 * setters run before AddNode. A setter that finds a change flushes the queue before it writes, so
 * nodes already queued are drawn with the values they were queued under. Written values land in
 * the device's built-in arrays at once and in a sheet that AddNode applies before it queues or
 * draws the node. The free functions at the end turn light probe data into the coefficients and
 * occlusion channels that the setters take.
 */
#include "Runtime/Rendering/Lighting/DrawState/RenderLoopDrawState.h"
#include "Runtime/Rendering/Lighting/LightProbes.h"
#include "Runtime/Rendering/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/GfxDevice/Core/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Types/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/GfxDevice/Core/MeshNodeBatch.h"
#include "Runtime/Objects/Transform/TransformTree.h"
#include "Runtime/Rendering/Lighting/LightmapSettings.h"
#include "Runtime/Rendering/Scene/RenderNodeQueue.h"
#include "Runtime/Rendering/Lighting/RenderSettings.h"
#include "Runtime/Rendering/Shaders/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"
#include "Runtime/Rendering/Shaders/ShaderProgram.h"

namespace
{
constexpr ShaderKeyword kKeywordInstancing = 25;
constexpr ShaderKeyword kKeywordProceduralInstancing = 26;
constexpr ShaderKeyword kKeywordLODFadePercentage = 23;
constexpr ShaderKeyword kKeywordLODFadeCrossfade = 24;
constexpr int kProbeFloats = SphericalHarmonicsL2::kFloatCount;

// The built-in indices the per-object setters write, looked up by name once.
struct PerObjectIndices
{
    int lodFade = Vector("sorvi_LODFade");
    int lightmapST = Vector("sorvi_LightmapST");
    int dynamicLightmapST = Vector("sorvi_DynamicLightmapST");
    int dynamicLightmap = Texture("sorvi_DynamicLightmap");
    int sh[7] = {Vector("sorvi_SHAr"), Vector("sorvi_SHAg"), Vector("sorvi_SHAb"), Vector("sorvi_SHBr"),
                 Vector("sorvi_SHBg"), Vector("sorvi_SHBb"), Vector("sorvi_SHC")};
    int cubeHDR[2] = {Vector("sorvi_SpecCube0_HDR"), Vector("sorvi_SpecCube1_HDR")};
    int cubeBoxMax[2] = {Vector("sorvi_SpecCube0_BoxMax"), Vector("sorvi_SpecCube1_BoxMax")};
    int cubeBoxMin[2] = {Vector("sorvi_SpecCube0_BoxMin"), Vector("sorvi_SpecCube1_BoxMin")};
    int cubePosition[2] = {Vector("sorvi_SpecCube0_ProbePosition"), Vector("sorvi_SpecCube1_ProbePosition")};
    int cubeTexture[2] = {Texture("sorvi_SpecCube0"), Texture("sorvi_SpecCube1")};
    int volumeMin = Vector("sorvi_ProbeVolumeMin");
    int volumeSizeInv = Vector("sorvi_ProbeVolumeSizeInv");
    int volumeParams = Vector("sorvi_ProbeVolumeParams");
    int volumeWorldToObject = Matrix("sorvi_ProbeVolumeWorldToObject");
    int volumeTexture = Texture("sorvi_ProbeVolumeSH");
    int probesOcclusion = Vector("sorvi_ProbesOcclusion");
    int worldTransformParams = Vector("sorvi_WorldTransformParams");

    static int Vector(const char* name)
    {
        for (int i = 0; i < kBuiltinShaderVectorParamCount; ++i)
            if (strcmp(GetBuiltinVectorName(i), name) == 0)
                return i;
        // An unknown name gives -1, which the BuiltinValueScope setters ignore, so a missing
        // built-in costs nothing but its value.
        return -1;
    }
    static int Matrix(const char* name)
    {
        for (int i = 0; i < kBuiltinShaderMatrixParamCount; ++i)
            if (strcmp(GetBuiltinMatrixName(i), name) == 0)
                return i;
        return -1;
    }
    static int Texture(const char* name)
    {
        for (int i = 0; i < kBuiltinShaderTextureParamCount; ++i)
            if (strcmp(GetBuiltinTextureName(i), name) == 0)
                return i;
        return -1;
    }
};

// Built on the first call and kept for good, so the string searches over the name tables run once
// and not per object.
const PerObjectIndices& Indices()
{
    static const PerObjectIndices indices;
    return indices;
}

// Puts the kind of built-in (vector, matrix or texture) into the id as flag bits beside the index,
// so one sheet can hold all three without their indices clashing.
FastPropertyName BuiltinId(int index, uint32_t flag)
{
    FastPropertyName id;
    id.index = int32_t(uint32_t(index) | flag);
    return id;
}

// Element 0 is what BreaksBatch compares between nodes; element 1 is the layout id it reads when
// the hashes differ.
uint32_t PropertyHashOf(const RenderNode& node)
{
    return node.propertyBlockHash[0];
}

// A null or unparsed shader counts as mode 0. SetupPass keeps the low two bits, and AddNode reads
// 1 as no dynamic batching and 2 as none while the node has a LOD fade.
int DisableBatchingOf(Shader* shader)
{
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    return form != nullptr ? form->GetBatchingMode() : 0;
}

// Reads the probes at the corners of one cell, four indices per cell. A negative fourth index
// marks a cell with three probes: {5, 9, 2, -1} gives count 3 and probes 5, 9, 2. On false the
// outputs are left unset, so callers must not read them.
bool ProbeCount(const ProbeSamplingSetup& context, int32_t tetrahedron, int32_t probes[4], int& count)
{
    if ((context.flags & ProbeSamplingSetup::kHasProbes) == 0 || context.tetrahedra == nullptr || tetrahedron < 0 ||
        tetrahedron >= context.tetrahedronCount)
        return false;
    const int32_t* cell = context.tetrahedra + size_t(tetrahedron) * 4;
    count = cell[3] < 0 ? 3 : 4;
    for (int i = 0; i < count; ++i)
        probes[i] = cell[i];
    return true;
}

// Null means there is no occlusion data for this probe. The single-probe readers turn that into
// full visibility, 1.0, while the channel interpolation skips the probe.
const ProbeOcclusionRecord* OcclusionOf(const ProbeSamplingSetup& context, int32_t probe)
{
    if ((context.flags & ProbeSamplingSetup::kHasOcclusion) == 0 || context.occlusion == nullptr || probe < 0 ||
        probe >= context.occlusionCount)
        return nullptr;
    return &context.occlusion[probe];
}
} // namespace

// --- BuiltinValueScope ---

void BuiltinValueScope::Begin(GfxDevice& device, PropertyValueSheet* sheet)
{
    // The sheet may be null; the setters then write the device's arrays only and HasPending stays
    // false.
    m_Device = &device;
    m_Builtins = &device.GetBuiltinParamValues();
    m_Sheet = sheet;
}

bool BuiltinValueScope::HasPending() const
{
    return m_Sheet != nullptr && m_Sheet->GetEntryCount() != 0;
}

// Hands the collected values to the device and then empties the sheet, so the next draw applies
// only what was set after this one. Without a device or entries it does nothing.
void BuiltinValueScope::End()
{
    if (m_Device == nullptr || !HasPending())
        return;
    m_Sheet->MergePending();
    m_Device->ApplyShaderProperties(m_Sheet);
    m_Sheet->Clear(true);
}

// Writes the value twice: into the device's array, where it counts at once, and into the sheet,
// which reaches the device in End. Because the first write is immediate, DrawState must flush its
// queue before calling this.
void BuiltinValueScope::SetVector(int builtinIndex, const Vector4f& value)
{
    if (m_Builtins == nullptr || builtinIndex < 0 || builtinIndex >= kBuiltinShaderVectorParamCount)
        return;
    m_Builtins->vectors[builtinIndex] = value;
    if (m_Sheet != nullptr)
        m_Sheet->SetVector(BuiltinId(builtinIndex, FastPropertyName::kBuiltinVectorFlag), value);
}

void BuiltinValueScope::SetMatrix(int builtinIndex, const Matrix4x4f& value)
{
    if (m_Builtins == nullptr || builtinIndex < 0 || builtinIndex >= kBuiltinShaderMatrixParamCount)
        return;
    m_Builtins->matrices[builtinIndex] = value;
    if (m_Sheet != nullptr)
        m_Sheet->SetMatrix(BuiltinId(builtinIndex, FastPropertyName::kBuiltinMatrixFlag), value);
}

void BuiltinValueScope::SetTexture(int builtinIndex, int32_t textureInstanceID, int32_t dimension)
{
    if (m_Builtins == nullptr || builtinIndex < 0 || builtinIndex >= kBuiltinShaderTextureParamCount)
        return;
    m_Builtins->textures[builtinIndex].textureID = textureInstanceID;
    // The dimension the programs' samplers are matched against.
    m_Builtins->textures[builtinIndex].words[0] = dimension;
    if (m_Sheet != nullptr)
        m_Sheet->SetTextureId(BuiltinId(builtinIndex, FastPropertyName::kBuiltinTextureFlag), textureInstanceID,
                              dimension, 0);
}

// --- DrawState ---

DrawState::DrawState() : m_Pending(kMemTempAlloc)
{
    // The sheet is reference counted, which is why the destructor releases it and does not delete
    // it.
    m_PerDraw = new PropertyValueSheet(kMemTempAlloc);
    m_ProbeVolume.worldToObject.SetIdentity();
}

DrawState::~DrawState()
{
    m_PerDraw->Release();
}

// Forgets the state of the previous use. Nodes still queued are dropped, not drawn, so they have
// to be flushed before this is called.
void DrawState::Init(ShaderGlobalState& passContext, RenderNodeQueue& queue, bool dynamicBatching,
                     bool instancingWanted)
{
    m_PerDraw->Clear(true);
    m_Pending.Clear();
    m_Pending.Reserve(128);
    m_PendingCount = 0;
    m_DynamicBatching = dynamicBatching;
    m_InstancingAllowed = instancingWanted && GetGraphicsCaps().hasInstancing;
    m_PassContext = &passContext;
    m_Queue = &queue;
    m_TrackedDraw = m_TrackedBatchDraw = nullptr;
    m_TrackedBatchFlags = m_TrackedBatchKey = 0;
    m_CurrentPass = -1;
    m_BatchingFlags = 0;
    m_BatchPropertyHash = 0;
    m_InstancingSheet = nullptr;
    m_Instancing = nullptr;
    m_Layout.Reset();
    // With no programs remembered, the next instanced SetupPass that has any program rebuilds the
    // layout.
    memset(m_LayoutPrograms, 0, sizeof(m_LayoutPrograms));
    m_StateBits = 0;
    // While a flag is false its setter skips the comparison, so the first call of each writes its
    // value even if it equals the old one.
    m_HasLODFade = m_HasLightmapDefaults = m_HasLightmapValues = m_HasSH = m_HasReflection = m_HasProbeVolume =
        m_HasOcclusion = false;
    m_Device = nullptr;
    m_Builtins = nullptr;
    m_Sheet = nullptr;
    // Without a device m_Builtins stays null, and the inherited setters return before writing
    // anything.
    if (GfxDevice* device = GetGfxDevice())
        Begin(*device, m_PerDraw);
}

// Clears both keywords, bit 0 and the layout pointers together, so no later draw sees instancing
// half on. The kind in bits 1-2 and the batch's bit 3 are left alone.
void DrawState::DisableInstancing(ShaderGlobalState& passContext)
{
    passContext.keywords.Clear(kKeywordInstancing);
    passContext.keywords.Clear(kKeywordProceduralInstancing);
    m_StateBits &= ~1u;
    m_Instancing = nullptr;
    m_InstancingSheet = nullptr;
}

// Applies the pass and works out how its nodes may be batched. The result is kept in m_CurrentPass
// and later handed to the draw callbacks as their channels; -1 means the pass was not applied, and
// AddNode then drops its nodes. In m_StateBits, bit 0 is instancing on, bits 1-2 the instancing
// kind, and bit 3 whether the current batch carries its property blocks per instance.
int DrawState::SetupPass(ShaderGlobalState& passContext, MaterialSharedState& material, Shader* shader,
                         ShaderPass* pass, int passIndex, uint32_t instancingKind, bool multiPass, bool grabPass)
{
    const bool instancing = m_InstancingAllowed && (material.flags & MaterialSharedState::kInstancing) != 0 &&
                            pass != nullptr && pass->hasInstancingVariant;
    m_StateBits = (instancingKind & 6u) | (m_StateBits & 8u);
    // The keywords are set before ApplySharedStatePass because it is given the same passContext.
    // Regular instancing wins when both kinds are asked for, so the two keywords are not on
    // together.
    passContext.keywords.Set(kKeywordInstancing, instancing && (instancingKind & kInstancingRegular) != 0);
    passContext.keywords.Set(kKeywordProceduralInstancing, instancing && (instancingKind & kInstancingRegular) == 0 &&
                                                               (instancingKind & kInstancingProcedural) != 0);
    ShaderPassResult applied;
    const int result = pass != nullptr
                           ? ApplySharedStatePass(material, passContext, shader, pass, passIndex, !grabPass, &applied)
                           : -1;
    m_CurrentPass = result < 0 ? -1 : result;
    // Bit 0 is the low bit of the pass result, bit 1 multi-pass, bits 2-3 the shader's batching
    // mode. A result of 5 in a single pass with mode 2 gives 1 | 0 | 8 = 9.
    m_BatchingFlags = (m_CurrentPass >= 0 && (m_CurrentPass & 1) != 0 ? 1u : 0u) | (multiPass ? 2u : 0u) |
                      (uint32_t(DisableBatchingOf(shader)) & 3u) << 2;
    // Only the regular instancing keyword leads on to a layout; any other pass leaves here with
    // m_Instancing null.
    if (m_CurrentPass < 0 || !passContext.keywords.Test(kKeywordInstancing))
    {
        DisableInstancing(passContext);
        return m_CurrentPass;
    }
    // The layout is rebuilt when the pass's programs differ from the last ones.
    static_assert(kShaderStageSlotCount <= 8);
    // Programs are compared by pointer, stage by stage, so consecutive materials that use the same
    // programs share one layout build.
    bool same = true;
    for (int s = 0; s < kShaderStageSlotCount; ++s)
        same = same && m_LayoutPrograms[s] == applied.programs[s];
    if (!same)
    {
        const GpuProgramParameters* stages[kShaderStageSlotCount] = {};
        for (int s = 0; s < kShaderStageSlotCount; ++s)
        {
            m_LayoutPrograms[s] = applied.programs[s];
            stages[s] = applied.programs[s] != nullptr ? applied.programs[s]->parameters : nullptr;
        }
        m_Layout.Build(stages, kShaderStageSlotCount);
    }
    // A layout with no room for even one instance cannot be used, so the pass goes back to drawing
    // without it.
    if (m_Layout.maxInstances <= 0)
    {
        DisableInstancing(passContext);
        return m_CurrentPass;
    }
    // Set on each call, even when the layout was reused, since another material can have the same
    // programs but other values. The sheet is borrowed: the material must stay alive until the
    // next SetupPass, DisableInstancing or Init.
    m_Layout.defaults = &material.sheet;
    m_Instancing = &m_Layout;
    m_InstancingSheet = &material.sheet;
    m_StateBits |= 1u;
    return m_CurrentPass;
}

void DrawState::ApplyPerDrawProperties()
{
    End();
}

// A node without a property block fits, and so does any node when there is no layout. Otherwise
// the layout must be able to hold the block's properties per instance.
bool DrawState::NodeFitsInstancing(const RenderNode& node) const
{
    return node.nodeData.propertyBlock == nullptr || m_Instancing == nullptr ||
           m_Instancing->IsSheetInstanceable(*node.nodeData.propertyBlock);
}

// Draws one node outside the queue. With instancing on it still goes through the batch callback,
// as a batch of one that carries the layout; otherwise the node's property block and world matrix
// are set here before its plain callback runs.
void DrawState::DrawAlone(const DrawBatchEntry& entry)
{
    RenderNode& node = m_Queue->GetNode(entry.node);
    if (m_Instancing != nullptr && node.batchDraw != nullptr)
        FlushBatch(&entry, 1, m_CurrentPass);
    else if (node.draw != nullptr)
    {
        if (m_Device != nullptr && node.nodeData.propertyBlock != nullptr)
            m_Device->ApplyShaderProperties(node.nodeData.propertyBlock);
        SetDeviceWorldMatrix(node, node.nodeData.transformType);
        uint32_t channels = uint32_t(m_CurrentPass);
        node.draw(*m_Queue, entry.node, entry.subset, &channels);
    }
    m_BatchPropertyHash = PropertyHashOf(node);
}

// Queues a node, or draws it alone if it can't be batched. The order matters: values set for this
// node are applied first, then the queue is flushed if the node can't join it, and only then is
// the node stored.
void DrawState::AddNode(const DrawBatchEntry& entry)
{
    if (m_CurrentPass == -1)
    {
        // The pass was not applied, so the queue and the values collected for the node are thrown
        // away; kept, they would leak into the next pass.
        m_PendingCount = 0;
        m_PerDraw->Clear(true);
        return;
    }
    // This cannot disturb queued nodes: a setter that changed a value has already flushed them, so
    // the sheet holds entries only for this node and those after it.
    if (HasPending())
        ApplyPerDrawProperties();
    const RenderNode& node = m_Queue->GetNode(entry.node);
    const void* draw = reinterpret_cast<const void*>(node.draw);
    const void* batchDraw = reinterpret_cast<const void*>(node.batchDraw);
    // A batch is drawn through the callback of its first node, so its nodes must agree on both
    // callbacks, the batch flags and the batch key.
    if (draw != m_TrackedDraw || batchDraw != m_TrackedBatchDraw || node.batchFlags != m_TrackedBatchFlags ||
        node.batchKey != m_TrackedBatchKey)
    {
        FlushPending();
        m_TrackedDraw = draw;
        m_TrackedBatchDraw = batchDraw;
        m_TrackedBatchFlags = node.batchFlags;
        m_TrackedBatchKey = node.batchKey;
    }
    if (!IsInstancingActive())
    {
        const uint32_t disable = (m_BatchingFlags >> 2) & 3u;
        // Without instancing, a node may wait for others only if the pass result and the node's
        // flags both have bit 0, it has a batch callback, and the shader allows it. With mode 2, a
        // node with lodFade 0.5 is drawn alone and one with lodFade 0 can still be batched.
        if ((m_BatchingFlags & 1u) == 0 || (node.batchFlags & 1) == 0 || node.batchDraw == nullptr || disable == 1 ||
            (disable == 2 && node.lodFade != 0.0f))
        {
            FlushPending();
            DrawAlone(entry);
            return;
        }
    }
    if (m_PendingCount != 0 && BreaksBatch(node, uint32_t(node.batchFlags)) != 0)
        FlushPending();
    // The first node of a batch sets what later ones are compared with: its property hash, and bit
    // 3 for whether its block travels per instance. If bit 3 is off, the block is applied to the
    // device once, for the whole batch.
    if (m_PendingCount == 0)
    {
        m_BatchPropertyHash = PropertyHashOf(node);
        m_StateBits = IsInstancingActive() && NodeFitsInstancing(node) ? (m_StateBits | 8u) : (m_StateBits & ~8u);
        if (m_Device != nullptr && node.nodeData.propertyBlock != nullptr && (m_StateBits & 8u) == 0)
            m_Device->ApplyShaderProperties(node.nodeData.propertyBlock);
    }
    // The array only grows; m_PendingCount says how many entries are live. After a flush the old
    // slots are overwritten, which saves clearing and refilling the storage.
    if (m_Pending.Size() <= size_t(m_PendingCount))
        m_Pending.PushBack(entry);
    else
        m_Pending[size_t(m_PendingCount)] = entry;
    ++m_PendingCount;
}

// Returns 0 if the node can join the batch, else the reason it can't. Equal property hashes join
// at once; different ones need an instancing layout that can hold both the batch's block and this
// node's.
int DrawState::BreaksBatch(const RenderNode& node, uint32_t nodeBatchFlags)
{
    if (IsInstancingActive() && (nodeBatchFlags & 6u) != (m_StateBits & 6u))
        return kBatchBreakInstancingKind;
    if (PropertyHashOf(node) == m_BatchPropertyHash)
        return 0;
    if (m_Instancing == nullptr)
        return kBatchBreakPropertyBlock;
    const uint32_t layoutId = node.propertyBlockHash[1];
    // The same layout id as the last one checked needs no new look at its properties, so bit 3
    // alone decides. A long run of nodes whose blocks differ only in values thus pays for one
    // check.
    if (layoutId == m_InstancedLayoutId)
        return (m_StateBits & 8u) != 0 ? 0 : kBatchBreakInstancedProperties;
    m_InstancedLayoutId = layoutId;
    const bool wasCompatible = (m_StateBits & 8u) != 0;
    const bool compatible = NodeFitsInstancing(node);
    // Both sides must fit: a batch whose first block went to the device as a whole can't take a
    // node with other values, even if that node fits.
    return wasCompatible && compatible ? 0 : kBatchBreakInstancedProperties;
}

// A single entry without instancing takes the plain draw, which needs the world matrix set first.
// Everything else goes to the first node's batch callback; a node that lacks the callback it needs
// is skipped.
void DrawState::FlushBatch(const DrawBatchEntry* entries, int32_t count, int pass)
{
    if (count <= 0 || m_Queue == nullptr)
        return;
    RenderNode& first = m_Queue->GetNode(entries[0].node);
    uint32_t channels = uint32_t(pass);
    if (count == 1 && m_Instancing == nullptr)
    {
        if (first.draw == nullptr)
            return;
        SetDeviceWorldMatrix(first, first.nodeData.transformType);
        first.draw(*m_Queue, entries[0].node, entries[0].subset, &channels);
        return;
    }
    if (first.batchDraw == nullptr)
        return;
    // Dynamic batching is passed on only when the shader is not drawn in several passes. The batch
    // points into the caller's entries, which must stay unchanged until the callback returns.
    const RenderNodeBatch batch{entries, count, m_DynamicBatching && (m_BatchingFlags & 2u) == 0, m_Instancing};
    first.batchDraw(*m_Queue, batch, channels);
}

// Must run before any state the queued nodes rely on is changed; the setters call it just ahead of
// their writes. Calling it with an empty queue costs nothing.
void DrawState::FlushPending()
{
    if (m_PendingCount == 0)
        return;
    FlushBatch(m_Pending.Data(), m_PendingCount, m_CurrentPass);
    m_PendingCount = 0;
}

// Applies a pass and draws one node at once, without instancing. The queue should be empty on
// entry: m_CurrentPass is replaced here, and nodes flushed later would be drawn with the new
// value.
void DrawState::DrawNodeNow(ShaderGlobalState& passContext, MaterialSharedState& material, Shader* shader,
                            ShaderPass* pass, int passIndex, int32_t nodeIndex, int32_t subMesh,
                            bool useAlternativeDraw, bool grabPass)
{
    DisableInstancing(passContext);
    const int result =
        pass != nullptr ? ApplySharedStatePass(material, passContext, shader, pass, passIndex, !grabPass, nullptr) : -1;
    m_CurrentPass = result < 0 ? -1 : result;
    if (HasPending())
        ApplyPerDrawProperties();
    if (m_CurrentPass < 0 || m_Queue == nullptr)
        return;
    RenderNode& node = m_Queue->GetNode(nodeIndex);
    // The second callback takes no arguments and replaces the whole draw, so neither the node's
    // property block nor its world matrix is set for it.
    if (useAlternativeDraw && node.secondCallback != nullptr)
    {
        node.secondCallback();
        return;
    }
    DrawAlone(DrawBatchEntry{nodeIndex, subMesh});
}

// --- Per-object values ---

void DrawState::SetLODFade(float fade)
{
    // Positive fades count as equal within the same sixteenth: 0.50 and 0.55 both give step 8 and
    // stay in one batch, while 0.57 gives 9 and ends it. Negative fades must match to within 1e-6,
    // and a change of sign always counts as a change.
    if (m_HasLODFade)
    {
        const bool sameSign = (fade > 0) == (m_LODFade > 0) && (fade < 0) == (m_LODFade < 0);
        bool same = sameSign;
        if (same && fade > 0)
            same = std::min(std::floor(fade * 16.0f), 15.0f) == std::min(std::floor(m_LODFade * 16.0f), 15.0f);
        else if (same && fade < 0)
            same = std::fabs(fade - m_LODFade) <= 1e-6f;
        if (same)
            return;
    }
    FlushPending();
    m_HasLODFade = true;
    m_LODFade = fade;
    const float a = std::fabs(fade);
    // x is the size of the fade and y the same in sixteenths, capped at 15/16. A fade of 0.55
    // gives (0.55, 0.5) and a fade of 1 gives (1, 0.9375).
    SetVector(Indices().lodFade, Vector4f(a, std::min(std::floor(a * 16.0f), 15.0f) / 16.0f, 0, 0));
}

void DrawState::SetLightmapTransforms(const RenderNode& node)
{
    const RendererNodeData& data = node.nodeData;
    // Nodes with static batch sub-meshes take the default transform even when they have a
    // lightmap.
    const bool lightmapped =
        (data.lightmapIndex != kNoLightmapIndex || data.realtimeLightmapIndex != kNoLightmapIndex) &&
        data.staticBatch.subMeshCount == 0;
    if (!lightmapped)
    {
        if (m_HasLightmapDefaults)
            return;
        FlushPending();
        // The two flags are never true together: each branch sets its own and clears the other.
        // That way a run of nodes without lightmaps writes the defaults, scale 1 and offset 0,
        // just once.
        m_HasLightmapDefaults = true;
        m_HasLightmapValues = false;
        m_LightmapST = m_DynamicLightmapST = Vector4f(1, 1, 0, 0);
        SetVector(Indices().lightmapST, m_LightmapST);
        SetVector(Indices().dynamicLightmapST, m_DynamicLightmapST);
        return;
    }
    int32_t realtimeTexture = 0;
    // An index past the end of the list leaves the id at 0, and the texture bound before then
    // stays in place.
    if (m_RealtimeLightmaps && data.realtimeLightmapIndex < m_RealtimeLightmaps->size())
        realtimeTexture = int32_t((*m_RealtimeLightmaps)[data.realtimeLightmapIndex].lightmap.m_ID);
    if (realtimeTexture != 0 && realtimeTexture != m_DynamicLightmapTexture)
    {
        FlushPending();
        m_DynamicLightmapTexture = realtimeTexture;
        SetTexture(Indices().dynamicLightmap, realtimeTexture, kTexDim2D);
    }
    if (m_HasLightmapValues && m_LightmapST == data.lightmapST && m_DynamicLightmapST == data.realtimeLightmapST)
        return;
    FlushPending();
    m_HasLightmapDefaults = false;
    m_HasLightmapValues = true;
    m_LightmapST = data.lightmapST;
    m_DynamicLightmapST = data.realtimeLightmapST;
    SetVector(Indices().lightmapST, m_LightmapST);
    SetVector(Indices().dynamicLightmapST, m_DynamicLightmapST);
}

// Compares the 27 floats as bytes and, on a change, converts them to the seven vectors the shaders
// read. Zero and negative zero count as different, which costs an extra flush but never a wrong
// value.
void DrawState::SetSHValues(const float sh[27])
{
    if (m_HasSH && memcmp(sh, m_SH, sizeof(m_SH)) == 0)
        return;
    FlushPending();
    m_HasSH = true;
    memcpy(m_SH, sh, sizeof(m_SH));
    SphericalHarmonicsL2 probe;
    memcpy(probe.sh, sh, sizeof(m_SH));
    SHConstants k;
    probe.GetShaderConstants(k);
    const Vector4f* values[7] = {&k.SHAr, &k.SHAg, &k.SHAb, &k.SHBr, &k.SHBg, &k.SHBb, &k.SHC};
    for (int i = 0; i < 7; ++i)
        SetVector(Indices().sh[i], *values[i]);
}

// Compared as bytes below: the record must have no padding.
static_assert(sizeof(ReflectionProbeValues) == sizeof(int32_t) * 2 + sizeof(Vector4f) * 8);

void DrawState::SetReflectionProbeValues(const ReflectionProbeValues& values)
{
    if (m_HasReflection && memcmp(&values, &m_Reflection, sizeof(values)) == 0)
        return;
    FlushPending();
    m_HasReflection = true;
    m_Reflection = values;
    const PerObjectIndices& ids = Indices();
    for (int p = 0; p < 2; ++p)
    {
        SetVector(ids.cubeHDR[p], values.hdr[p]);
        SetVector(ids.cubeBoxMax[p], values.boxMax[p]);
        SetVector(ids.cubeBoxMin[p], values.boxMin[p]);
        SetVector(ids.cubePosition[p], values.position[p]);
        SetTexture(ids.cubeTexture[p], values.texture[p], kTexDimCube);
    }
}

// Turns each probe's centre and extent into box corners and stores its blend share in boxMin.w.
// Centre 0 and extent 5 give corners -5 and 5; a weight of 0.7 gives the first probe 0.7 and the
// second 0.3.
ReflectionProbeValues ReflectionProbeValuesOf(const ReflectionProbeBlendData& blend)
{
    ReflectionProbeValues values;
    for (int p = 0; p < 2; ++p)
    {
        const ReflectionProbeShaderData& probe = blend.probes[p];
        const Vector3f low = probe.bounds.m_Center - probe.bounds.m_Extent;
        const Vector3f high = probe.bounds.m_Center + probe.bounds.m_Extent;
        values.texture[p] = probe.textureID;
        values.hdr[p] = probe.decode;
        values.boxMin[p] = Vector4f(low.x, low.y, low.z, p == 0 ? blend.weight : 1.0f - blend.weight);
        values.boxMax[p] = Vector4f(high.x, high.y, high.z, 1.0f);
        values.position[p] = probe.position;
    }
    return values;
}

namespace
{
// Field by field: the record's padding after its flag holds whatever the
// stack held, so comparing its bytes whole would end every batch.
bool SameProbeVolumeValues(const ProbeVolumeValues& a, const ProbeVolumeValues& b)
{
    // Comparing bits lets a value that is not a number equal itself, so it doesn't end a batch for
    // each node.
    const auto sameBits = [](const auto& x, const auto& y) { return memcmp(&x, &y, sizeof(x)) == 0; };
    return a.enabled == b.enabled && a.texture == b.texture && sameBits(a.minimum, b.minimum) &&
           sameBits(a.sizeInverse, b.sizeInverse) && sameBits(a.params, b.params) &&
           sameBits(a.worldToObject, b.worldToObject);
}
} // namespace

void DrawState::SetProbeVolumeValues(const ProbeVolumeValues& values)
{
    if (m_HasProbeVolume && SameProbeVolumeValues(values, m_ProbeVolume))
        return;
    FlushPending();
    m_HasProbeVolume = true;
    m_ProbeVolume = values;
    const PerObjectIndices& ids = Indices();
    SetVector(ids.volumeMin, values.minimum);
    SetVector(ids.volumeSizeInv, values.sizeInverse);
    Vector4f params = values.params;
    // The shader's on/off switch comes from the enabled flag, whatever params.x held. The change
    // is made on a copy, so m_ProbeVolume keeps the values as passed in and the next comparison is
    // like with like.
    params.x = values.enabled ? 1.0f : 0.0f;
    SetVector(ids.volumeParams, params);
    SetMatrix(ids.volumeWorldToObject, values.worldToObject);
    SetTexture(ids.volumeTexture, values.texture, kTexDim3D);
}

void DrawState::SetProbeOcclusion(const RenderNode& node, const ProbeSamplingSetup& context, int32_t customProbe)
{
    // Starts at 1 because the interpolation leaves a channel untouched when no probe writes to it,
    // and such a channel has to read as unoccluded.
    float channels[4] = {1, 1, 1, 1};
    // A custom probe index of 0 or more takes that probe's channels directly and ignores the
    // node's own weights.
    if (customProbe >= 0)
        GetProbeOcclusionChannels(context, customProbe, channels);
    else
    {
        LightProbeSample sample;
        sample.tetrahedron = node.lightProbeWeights.tetrahedron;
        memcpy(sample.weights, node.lightProbeWeights.weights, sizeof(sample.weights));
        InterpolateProbeOcclusionChannels(context, sample, channels);
    }
    if (m_HasOcclusion)
    {
        // Sums the squared differences, so the limit of 1e-10 is a distance of 1e-5. One channel
        // off by 0.001 gives 1e-6 and is written. Smaller changes keep the old stored values, so
        // slow drift is measured from the last write.
        float difference = 0;
        for (int i = 0; i < 4; ++i)
            difference += (channels[i] - m_Occlusion[i]) * (channels[i] - m_Occlusion[i]);
        if (difference < 1e-10f)
            return;
    }
    FlushPending();
    m_HasOcclusion = true;
    memcpy(m_Occlusion, channels, sizeof(channels));
    SetVector(Indices().probesOcclusion, Vector4f(channels[0], channels[1], channels[2], channels[3]));
}

// Writes a neutral state with an infinite box. Clearing the flag first forces the write even if
// the stored values already equal the defaults.
void DrawState::InitReflectionProbeState()
{
    ReflectionProbeValues defaults;
    for (int p = 0; p < 2; ++p)
    {
        defaults.hdr[p] = Vector4f(1, 1, 0, 0);
        defaults.boxMax[p] = Vector4f(INFINITY, INFINITY, INFINITY, 0);
        defaults.boxMin[p] = Vector4f(-INFINITY, -INFINITY, -INFINITY, 0);
        defaults.position[p] = Vector4f(0, 0, 0, 0);
    }
    m_HasReflection = false;
    SetReflectionProbeValues(defaults);
}

namespace
{
ProbeVolumeValues DefaultProbeVolumeValues()
{
    ProbeVolumeValues defaults;
    defaults.worldToObject.SetIdentity();
    defaults.minimum = Vector4f(-INFINITY, -INFINITY, -INFINITY, 0);
    defaults.sizeInverse = Vector4f(0, 0, 0, 0);
    return defaults;
}
} // namespace

// Returns the defaults for a negative index, one past the records, or a record without a texture,
// so callers needn't check the index first.
ProbeVolumeValues ProbeVolumeValuesOf(int32_t index, const std::vector<LightProbeProxyVolumeRenderData>& records)
{
    ProbeVolumeValues values = DefaultProbeVolumeValues();
    if (index < 0 || size_t(index) >= records.size() || records[size_t(index)].textureID == 0)
        return values;
    const LightProbeProxyVolumeRenderData& record = records[size_t(index)];
    const Vector3f low = record.textureBounds.m_Center - record.textureBounds.m_Extent;
    const Vector3f size = record.textureBounds.m_Extent * 2.0f;
    // A flat axis gets 0 and not infinity. An extent of 4 gives a size of 8 and an inverse of
    // 0.125.
    auto inverse = [](float v) { return v > 0.0f ? 1.0f / v : 0.0f; };
    values.texture = record.textureID;
    values.minimum = Vector4f(low.x, low.y, low.z, 0);
    values.sizeInverse = Vector4f(inverse(size.x), inverse(size.y), inverse(size.z), 0);
    // y: the grid lives in the volume's space (the matrix applies); z: a texel's width.
    values.params = Vector4f(1, record.local ? 1.0f : 0.0f, record.texelSizeX, 0);
    values.worldToObject = record.worldToVolume;
    return values;
}

void DrawState::InitProbeVolumeState()
{
    m_HasProbeVolume = false;
    SetProbeVolumeValues(DefaultProbeVolumeValues());
}

// Clears the flag so that the zero coefficients are written even if they match the stored ones.
void DrawState::InitSHState()
{
    const float zero[27] = {};
    m_HasSH = false;
    SetSHValues(zero);
}

// Packs the per-node facts that SetPassKeywordsForNode turns into state, so nodes with equal keys
// agree on them. Bits 0-14 of subShader are the index, bit 15 the odd negative scale and bits
// 16-17 the fade sign: 0 none, 1 positive, 3 negative. Index 2 with a mirrored scale and a
// negative fade gives 0x38002.
PassStateKey PassStateKey::Of(uint32_t materialKey, const Shader* shader, int32_t subShaderIndex,
                              const RenderNode& node)
{
    PassStateKey key;
    key.materialKey = materialKey;
    key.shader = shader;
    const uint32_t sign = node.lodFade > 0 ? 1u : (node.lodFade < 0 ? 3u : 0u);
    key.subShader = (uint32_t(subShaderIndex) & 0x7FFFu) |
                    ((node.nodeData.transformType & kOddNegativeScaleFlag) != 0 ? 0x8000u : 0u) | (sign << 16);
    // The realtime index goes in the upper half and the baked one in the lower: realtime 1 and
    // baked 3 give 0x10003.
    key.lightmapWord = (uint32_t(node.nodeData.realtimeLightmapIndex) << 16) | node.nodeData.lightmapIndex;
    return key;
}

// The sign of the fade picks the keyword: negative sets percentage, positive crossfade, and zero
// clears both, which also undoes what the previous node set.
void SetPassKeywordsForNode(ShaderGlobalState& passContext, const RenderNode& node)
{
    passContext.keywords.Set(kKeywordLODFadePercentage, node.lodFade < 0);
    passContext.keywords.Set(kKeywordLODFadeCrossfade, node.lodFade > 0);
    if (GfxDevice* device = GetGfxDevice())
    {
        const bool negative = (node.nodeData.transformType & kOddNegativeScaleFlag) != 0;
        BuiltinShaderParamValues& builtins = device->GetBuiltinParamValues();
        const int index = Indices().worldTransformParams;
        // Written straight to the device's array, past the DrawState setters, so it neither
        // flushes a queue nor adds a sheet entry. Only w changes; the other components keep their
        // values.
        if (index >= 0)
            builtins.vectors[index].w = negative ? -1.0f : 1.0f;
    }
}

// --- Probe sampling ---

void ProbeSamplingSetup::Init(const LightmapSettings* lightmaps, const RenderSettings* settings)
{
    if (settings != nullptr)
        memcpy(ambientProbe, settings->GetAmbientProbe().sh, sizeof(ambientProbe));
    else
        memset(ambientProbe, 0, sizeof(ambientProbe));
    indirectOutputScale = lightmaps != nullptr
                              ? const_cast<LightmapSettings*>(lightmaps)->GetGISettings().m_IndirectOutputScale
                              : GetGISettings().m_IndirectOutputScale;
    // Everything is reset before the early return, so a setup used again without probes keeps no
    // pointer into old data.
    tetrahedra = nullptr;
    tetrahedronCount = 0;
    bakedCoefficients = nullptr;
    bakedProbeCount = 0;
    occlusion = nullptr;
    occlusionCount = 0;
    realtimeCoefficients = nullptr;
    realtimeProbeCount = 0;
    flags = 0;
    LightProbes* probes = lightmaps != nullptr ? lightmaps->GetLightProbes() : nullptr;
    if (probes == nullptr || probes->GetCellCount() == 0)
        return;
    // The asserts guard the casts below: the occlusion records are reinterpreted in place, and the
    // coefficients are read as one flat float array with 27 per probe.
    static_assert(sizeof(ProbeOcclusionRecord) == sizeof(LightProbeOcclusion));
    static_assert(sizeof(SphericalHarmonicsL2) == sizeof(float) * kProbeFloats);
    const std::vector<int32_t>& cells = probes->UpdatePackedCellIndices();
    // All these pointers borrow the storage of the LightProbes object; a change to its vectors
    // leaves them dangling, and Init must run again.
    tetrahedra = cells.data();
    tetrahedronCount = int32_t(probes->GetCellCount());
    bakedCoefficients = probes->GetBakedCoefficients().empty() ? nullptr : probes->GetBakedCoefficients()[0].sh;
    bakedProbeCount = int32_t(probes->GetBakedCoefficients().size());
    TransferVector<LightProbeOcclusion>& records = probes->GetBakedLightOcclusion();
    if (!records.empty())
    {
        occlusion = reinterpret_cast<const ProbeOcclusionRecord*>(records.data());
        occlusionCount = int32_t(records.size());
        flags |= kHasOcclusion;
    }
    // Realtime coefficients have a count of their own, and GetProbeSH checks it apart from the
    // baked one, so the two lists may differ in length.
    if (const std::vector<SphericalHarmonicsL2>* realtime = probes->GetRealtimeCoefficients();
        realtime && !realtime->empty())
    {
        realtimeCoefficients = (*realtime)[0].sh;
        realtimeProbeCount = int32_t(realtime->size());
    }
    flags |= kHasProbes;
}

// Adds the realtime coefficients, scaled, to the baked ones: baked 0.2, realtime 0.5 and a scale
// of 2 give 1.2. A source that is absent or too short adds nothing, and a negative index gives all
// zeros.
void GetProbeSH(const ProbeSamplingSetup& context, int32_t probe, float out[27])
{
    memset(out, 0, sizeof(float) * kProbeFloats);
    if (probe < 0)
        return;
    if (context.bakedCoefficients != nullptr && probe < context.bakedProbeCount)
        memcpy(out, context.bakedCoefficients + size_t(probe) * kProbeFloats, sizeof(float) * kProbeFloats);
    if (context.realtimeCoefficients != nullptr && probe < context.realtimeProbeCount)
        for (int i = 0; i < kProbeFloats; ++i)
            out[i] +=
                context.realtimeCoefficients[size_t(probe) * kProbeFloats + size_t(i)] * context.indirectOutputScale;
}

// Sums the probes' coefficients by weight, without normalising the weights. In a cell of three
// probes the fourth weight is ignored; an invalid cell gives zeros.
void InterpolateLightProbeSH(const ProbeSamplingSetup& context, const LightProbeSample& sample, float out[27])
{
    memset(out, 0, sizeof(float) * kProbeFloats);
    int32_t probes[4];
    int count = 0;
    if (!ProbeCount(context, sample.tetrahedron, probes, count))
        return;
    for (int p = 0; p < count; ++p)
    {
        float sh[kProbeFloats];
        GetProbeSH(context, probes[p], sh);
        for (int i = 0; i < kProbeFloats; ++i)
            out[i] += sample.weights[p] * sh[i];
    }
}

// The ambient probe stands in only when there are no probes at all. If probes exist but the
// sample's cell is invalid, the result is zero and not the ambient light.
void GetLightProbeSHOrAmbient(const ProbeSamplingSetup& context, const LightProbeSample& sample, float out[27])
{
    if ((context.flags & ProbeSamplingSetup::kHasProbes) != 0)
        InterpolateLightProbeSH(context, sample, out);
    else
        memcpy(out, context.ambientProbe, sizeof(float) * kProbeFloats);
}

// A light that the probe doesn't list is unoccluded there, hence 1.0 and not 0.
float GetProbeOcclusionAtProbe(const ProbeSamplingSetup& context, int32_t probe, int32_t light)
{
    const ProbeOcclusionRecord* record = OcclusionOf(context, probe);
    if (record == nullptr || light < 0)
        return 1.0f;
    for (int i = 0; i < 4; ++i)
        if (record->lightIndex[i] == light)
            return record->occlusion[i];
    return 1.0f;
}

// Blends the probes' values for one light. With weights 0.5, 0.25 and 0.25, and only the first
// probe listing the light at occlusion 0, the result is 0 + 0.25 + 0.25 = 0.5.
float GetProbeOcclusionForLight(const ProbeSamplingSetup& context, const LightProbeSample& sample, int32_t light)
{
    int32_t probes[4];
    int count = 0;
    if ((context.flags & ProbeSamplingSetup::kHasOcclusion) == 0 || light < 0 ||
        !ProbeCount(context, sample.tetrahedron, probes, count))
        return 1.0f;
    float sum = 0;
    for (int p = 0; p < count; ++p)
        sum += sample.weights[p] * GetProbeOcclusionAtProbe(context, probes[p], light);
    return sum;
}

// No record at all means 1 in all four channels, but with a record the channels it doesn't name
// are 0. Entries that share a channel add up, and channel numbers outside 0-3 are skipped.
void GetProbeOcclusionChannels(const ProbeSamplingSetup& context, int32_t probe, float out[4])
{
    const ProbeOcclusionRecord* record = OcclusionOf(context, probe);
    if (record == nullptr)
    {
        std::fill(out, out + 4, 1.0f);
        return;
    }
    std::fill(out, out + 4, 0.0f);
    for (int i = 0; i < 4; ++i)
        if (record->channel[i] >= 0 && record->channel[i] < 4)
            out[record->channel[i]] += record->occlusion[i];
}

// Blends by channel and not by light. Without usable data all four channels become 1; otherwise a
// channel that no probe writes keeps the value the caller put in, so the array must be filled
// beforehand.
void InterpolateProbeOcclusionChannels(const ProbeSamplingSetup& context, const LightProbeSample& sample,
                                       float inOut[4])
{
    int32_t probes[4];
    int count = 0;
    if ((context.flags & ProbeSamplingSetup::kHasOcclusion) == 0 ||
        !ProbeCount(context, sample.tetrahedron, probes, count))
    {
        std::fill(inOut, inOut + 4, 1.0f);
        return;
    }
    float sums[4] = {};
    bool used[4] = {};
    for (int p = 0; p < count; ++p)
    {
        const ProbeOcclusionRecord* record = OcclusionOf(context, probes[p]);
        // A probe without a record adds nothing, and its weight isn't shared out among the others.
        if (record == nullptr)
            continue;
        for (int i = 0; i < 4; ++i)
        {
            const int channel = record->channel[i];
            if (channel < 0 || channel >= 4)
                continue;
            sums[channel] += sample.weights[p] * record->occlusion[i];
            // Tracked apart from the sum because a sum of 0 is a real result, full occlusion, and
            // must still replace the caller's value.
            used[channel] = true;
        }
    }
    for (int c = 0; c < 4; ++c)
        if (used[c])
            inOut[c] = sums[c];
}

// Prefers the state already stored in the slot and adds a reference to it for the caller, who must
// release it. Otherwise it resolves the material and asks for a state that is already built, so
// the result can be null. materialIndex is not range checked.
MaterialSharedState* AcquireSlotState(const RenderNode& node, int32_t materialIndex)
{
    const RenderNodeMaterial& slot = node.materials[materialIndex];
    if (slot.state != nullptr)
    {
        slot.state->AddRef();
        return slot.state;
    }
    Material* material = slot.material.Resolve();
    return material != nullptr ? material->TryAcquireBuiltSharedState() : nullptr;
}
