#pragma once

#include <vector>

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/Core/InstancingLayout.h"
#include "Runtime/Rendering/Lighting/ReflectionProbeRegistry.h"

struct LightmapTextureIds;

class GfxDevice;
class PropertyValueSheet;
class RenderNodeQueue;
class Shader;
class ShaderPass;
class Texture;
struct BuiltinShaderParamValues;
class MaterialSharedState;
struct RenderNode;
struct ShaderGlobalState;
class LightProbes;
class LightmapSettings;
class RenderSettings;

// One node of a pending batch: the node and the submesh it draws.
using DrawBatchEntry = RenderNodePair;

// The device's built-in values together with a sheet of the values set since
// the last draw. A value goes both into the device block and into the sheet.
class BuiltinValueScope
{
public:
    // The caller owns the sheet; null makes the scope write the device block only.
    void Begin(GfxDevice& device, PropertyValueSheet* sheet);
    // Brings the sheet into its grouped order, applies it and clears it.
    void End();
    bool HasPending() const;

    void SetVector(int builtinIndex, const Vector4f& value);
    void SetMatrix(int builtinIndex, const Matrix4x4f& value);
    void SetTexture(int builtinIndex, int32_t textureInstanceID, int32_t dimension = 2);

    GfxDevice* GetDevice() const { return m_Device; }

protected:
    BuiltinShaderParamValues* m_Builtins = nullptr;
    GfxDevice* m_Device = nullptr;
    PropertyValueSheet* m_Sheet = nullptr;
};

// Light probe weights at a node: four weights and the tetrahedron (negative: none).
struct LightProbeSample
{
    float weights[4] = {};
    int32_t tetrahedron = -1;
};

// One probe's occlusion: four light indices with their occlusion values, and
// the shadow-mask channel of each (negative: none).
struct ProbeOcclusionRecord
{
    int32_t lightIndex[4] = {-1, -1, -1, -1};
    float occlusion[4] = {1, 1, 1, 1};
    int8_t channel[4] = {-1, -1, -1, -1};
};

// The per-call probe data of per-object lighting.
struct ProbeSamplingSetup
{
    enum : uint32_t
    {
        kHasProbes = 1,
        kHasOcclusion = 2
    };

    float ambientProbe[27] = {};
    float indirectOutputScale = 1.0f;
    // Four probe indices per tetrahedron; a negative fourth marks an outer cell.
    const int32_t* tetrahedra = nullptr;
    int32_t tetrahedronCount = 0;
    const float* bakedCoefficients = nullptr;
    int32_t bakedProbeCount = 0;
    const ProbeOcclusionRecord* occlusion = nullptr;
    int32_t occlusionCount = 0;
    // 27 floats per probe; may be absent.
    const float* realtimeCoefficients = nullptr;
    int32_t realtimeProbeCount = 0;
    uint32_t flags = 0;

    void Init(const LightmapSettings* lightmaps, const RenderSettings* settings);
};

void InterpolateLightProbeSH(const ProbeSamplingSetup& context, const LightProbeSample& sample, float out[27]);
void GetLightProbeSHOrAmbient(const ProbeSamplingSetup& context, const LightProbeSample& sample, float out[27]);
void GetProbeSH(const ProbeSamplingSetup& context, int32_t probe, float out[27]);
float GetProbeOcclusionForLight(const ProbeSamplingSetup& context, const LightProbeSample& sample, int32_t light);
float GetProbeOcclusionAtProbe(const ProbeSamplingSetup& context, int32_t probe, int32_t light);
void GetProbeOcclusionChannels(const ProbeSamplingSetup& context, int32_t probe, float out[4]);
void InterpolateProbeOcclusionChannels(const ProbeSamplingSetup& context, const LightProbeSample& sample,
                                       float inOut[4]);

// Instancing kinds a caller asks for (the node's batch flags bits 1-2).
enum : uint32_t
{
    kInstancingRegular = 2,
    kInstancingProcedural = 4
};

// Reasons BreaksBatch gives.
enum : int
{
    kBatchBreakInstancingKind = 1,
    kBatchBreakPropertyBlock = 13,
    kBatchBreakInstancedProperties = 14
};

// Reflection probe values of one object: two probes with their blend.
// The w of each probe's box minimum carries its share of the blend (probe
// 0 the weight, probe 1 one minus it); the box maximum's w is 1.
struct ReflectionProbeValues
{
    int32_t texture[2] = {};
    Vector4f hdr[2];
    Vector4f boxMax[2];
    Vector4f boxMin[2];
    Vector4f position[2];
};

// The shader values of a node's reflection probe blend.
ReflectionProbeValues ReflectionProbeValuesOf(const ReflectionProbeBlendData& blend);

// The light probe proxy volume values of one object.
struct ProbeVolumeValues
{
    bool enabled = true;
    int32_t texture = 0;
    Vector4f minimum{0, 0, 0, 0};
    Vector4f sizeInverse{1, 1, 1, 0};
    Vector4f params{0, 1, 0, 0};
    Matrix4x4f worldToObject;
};
// The proxy volume values of a node: its volume's record at the index, or
// the defaults (the default 3D texture, an unbounded box, identity) for -1
// or a volume without a texture.
struct LightProbeProxyVolumeRenderData;
ProbeVolumeValues ProbeVolumeValuesOf(int32_t index, const std::vector<LightProbeProxyVolumeRenderData>& records);

// What the deferred, prepass and depth-normals jobs compare between
// consecutive objects: a change means a new pass set-up.
struct PassStateKey
{
    // The object's material key (material id and property block hash).
    uint32_t materialKey = 0;
    const Shader* shader = nullptr;
    // Subshader index in bits 0-14, bit 15 negative scale, bits 16-17 the LOD
    // fade sign (1 positive, 3 negative, 0 none).
    uint32_t subShader = 0;
    uint32_t lightmapWord = 0;

    static PassStateKey Of(uint32_t materialKey, const Shader* shader, int32_t subShaderIndex, const RenderNode& node);
    bool operator==(const PassStateKey&) const = default;
};

// The draw machine of one draw job: applies passes, draws nodes alone or in
// batches, and sets the per-object built-in values only when they change.
class DrawState : public BuiltinValueScope
{
public:
    DrawState();
    ~DrawState();
    DrawState(const DrawState&) = delete;
    DrawState& operator=(const DrawState&) = delete;

    void Init(ShaderGlobalState& passContext, RenderNodeQueue& queue, bool dynamicBatching, bool instancingWanted);
    // The pass set-up result (the pass's channel mask), -1 when it failed.
    int SetupPass(ShaderGlobalState& passContext, MaterialSharedState& material, Shader* shader, ShaderPass* pass,
                  int passIndex, uint32_t instancingKind, bool multiPass, bool grabPass = false);
    void AddNode(const DrawBatchEntry& entry);
    void FlushBatch(const DrawBatchEntry* entries, int32_t count, int pass);
    void FlushPending();
    int BreaksBatch(const RenderNode& node, uint32_t nodeBatchFlags);
    void DrawNodeNow(ShaderGlobalState& passContext, MaterialSharedState& material, Shader* shader, ShaderPass* pass,
                     int passIndex, int32_t nodeIndex, int32_t subMesh, bool useAlternativeDraw, bool grabPass = false);
    // Switches instancing off and forgets the instancing layout.
    void DisableInstancing(ShaderGlobalState& passContext);

    void SetLODFade(float fade);
    // The lightmap scale-offsets of the node and, with a realtime lightmap,
    // its atlas texture as "sorvi_DynamicLightmap".
    void SetLightmapTransforms(const RenderNode& node);
    // The realtime lightmap textures the nodes index (not owned; null: none).
    void SetRealtimeLightmaps(const std::vector<LightmapTextureIds>* textures) { m_RealtimeLightmaps = textures; }
    void SetSHValues(const float sh[27]);
    void SetReflectionProbeValues(const ReflectionProbeValues& values);
    void SetProbeVolumeValues(const ProbeVolumeValues& values);
    void SetProbeOcclusion(const RenderNode& node, const ProbeSamplingSetup& context, int32_t customProbe = -1);
    void InitReflectionProbeState();
    void InitProbeVolumeState();
    void InitSHState();

    uint32_t GetBatchingFlags() const { return m_BatchingFlags; }
    int32_t GetPendingCount() const { return m_PendingCount; }
    bool IsInstancingActive() const { return (m_StateBits & 1u) != 0; }
    RenderNodeQueue* GetQueue() const { return m_Queue; }

private:
    void DrawAlone(const DrawBatchEntry& entry);
    bool NodeFitsInstancing(const RenderNode& node) const;
    void ApplyPerDrawProperties();

    PropertyValueSheet* m_PerDraw = nullptr;
    DynamicArray<DrawBatchEntry> m_Pending;
    int32_t m_PendingCount = 0;
    bool m_DynamicBatching = false;
    bool m_InstancingAllowed = false;
    ShaderGlobalState* m_PassContext = nullptr;
    RenderNodeQueue* m_Queue = nullptr;
    // The callbacks of the node that started the pending batch.
    const void* m_TrackedDraw = nullptr;
    const void* m_TrackedBatchDraw = nullptr;
    int32_t m_TrackedBatchFlags = 0;
    int32_t m_TrackedBatchKey = 0;
    int m_CurrentPass = -1;
    uint32_t m_BatchingFlags = 0;
    uint32_t m_BatchPropertyHash = 0;
    // The per-instance layout of the current pass; m_Instancing points at it
    // while the pass draws instanced.
    InstancingLayout m_Layout;
    const void* m_LayoutPrograms[8] = {};
    InstancingLayout* m_Instancing = nullptr;
    const PropertyValueSheet* m_InstancingSheet = nullptr;
    uint32_t m_InstancedLayoutId = 0;
    bool m_InstancedCompatible = true;
    uint32_t m_StateBits = 0;

    // Last values of the per-object setters.
    bool m_HasLODFade = false;
    float m_LODFade = 0.0f;
    bool m_HasLightmapDefaults = false;
    bool m_HasLightmapValues = false;
    Vector4f m_LightmapST{0, 0, 0, 0};
    Vector4f m_DynamicLightmapST{0, 0, 0, 0};
    const std::vector<LightmapTextureIds>* m_RealtimeLightmaps = nullptr;
    int32_t m_DynamicLightmapTexture = -1;
    bool m_HasSH = false;
    float m_SH[27] = {};
    bool m_HasReflection = false;
    ReflectionProbeValues m_Reflection;
    bool m_HasProbeVolume = false;
    ProbeVolumeValues m_ProbeVolume;
    bool m_HasOcclusion = false;
    float m_Occlusion[4] = {1, 1, 1, 1};
};

// The material state of a node's slot, with a reference; null when it is not built.
MaterialSharedState* AcquireSlotState(const RenderNode& node, int32_t materialIndex);

// The LOD fade keywords and winding sign of a node.
void SetPassKeywordsForNode(ShaderGlobalState& passContext, const RenderNode& node);
