#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Rendering/Shaders/ShaderTags.h"
#include "Runtime/Rendering/Shaders/ShaderProgram.h"

enum ShaderPassKind
{
    kShaderPassNormal = 0,
    kShaderPassUse = 1,
    kShaderPassGrab = 2
};

// Pass types, from the "LightMode" tag.
enum PassType
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
    kPassPrepassBase = 6,
    kPassPrepassFinal = 7,
    kPassShadowCaster = 8,
    kPassShadowCollector = 9,
    kPassDeferred = 10,
    kPassMeta = 11,
    kPassMotionVectors = 12,
    kPassNeverExecuted = 13,
    kPassTypeCount = 14
};
extern const char* const PassTypeNames[kPassTypeCount];

enum PassFlags
{
    kPassFlagSoftVegetation = 1 << 0,
    kPassFlagOnlyDirectional = 1 << 1
};

// The queue of a queue text ("Geometry+1", "transparent-100"); false (queue
// unchanged) when the text names no queue.
bool ParseRenderQueue(const char* text, int32_t* queue);

using ShaderTagMap = std::map<ShaderTagID, ShaderTagID>;

class PropertyValueSheet;
struct ShaderGlobalState;
struct SerializedShaderState;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
struct DeviceStencilState;

// A render state value: the constant, or (property >= 0) the current value of
// that float property.
struct ShaderStateValue
{
    float constant = 0.0f;
    int32_t property = -1;
};

// The render state of a pass, as values that may come from properties.
struct ShaderPassRenderState
{
    struct Target
    {
        ShaderStateValue srcColor, dstColor, srcAlpha, dstAlpha, colorOp, alphaOp, writeMask;
    };
    struct StencilSet
    {
        ShaderStateValue comparison{8.0f, -1}, pass, fail, depthFail;
    };
    Target targets[8];
    ShaderStateValue alphaToMask;
    uint8_t separateBlend = 0;
    ShaderStateValue depthWrite, depthTest, cull, depthBias, slopeDepthBias;
    ShaderStateValue stencilReadMask{255.0f, -1}, stencilWriteMask{255.0f, -1};
    // Both faces, front, back.
    StencilSet stencil[3];
    ShaderStateValue stencilRef;
};

// The device state objects of one state key.
struct ShaderPassDeviceStates
{
    uint32_t key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// The six programs a pass apply chose, one per stage slot.
struct ShaderPassResult
{
    SubProgram* programs[kShaderStageSlotCount] = {};
};

// The state key: the hash of the current values of the listed float properties.
uint32_t ComputeShaderStateKey(const DynamicArray<int32_t>& referenced, const PropertyValueSheet* local,
                               const PropertyValueSheet* global);

// One pass of a runtime subshader; shared (reference counted) by fallback
// copies and use-passes.
class ShaderPass
{
public:
    explicit ShaderPass(int kind);
    ~ShaderPass();
    ShaderPass(const ShaderPass&) = delete;
    ShaderPass& operator=(const ShaderPass&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int GetRefCount() const { return m_RefCount.load(); }

    // Takes the reference; a program without variants marks the pass failed.
    void SetProgram(int stage, ShaderProgram* program);
    ShaderProgram* GetProgram(int stage) const { return m_Programs[stage]; }
    // Computes the pass type and flags from the tags.
    void ComputePassTypeAndFlags();

    // Render state from the serialized pass state (with the shadow-caster
    // offset rule and the key-0 device states).
    void BuildState(const SerializedShaderState& state);
    const ShaderPassRenderState& GetRenderState() const { return m_State; }
    ShaderPassRenderState& GetRenderState() { return m_State; }
    // Adds the ids the render state names to the pass's list (and the shader's).
    void CollectPropertyReferences(const PropertyValueSheet& defaults, DynamicArray<int32_t>& shaderReferenced);
    const DynamicArray<int32_t>& GetReferencedProperties() const { return m_Referenced; }
    bool RefersToUndeclaredProperty() const { return m_RefersToUndeclared; }
    // Creates the four device state objects from the values.
    ShaderPassDeviceStates BuildDeviceStates(const PropertyValueSheet* local, const PropertyValueSheet* global) const;
    // True when the key was new and its states were created.
    bool GetOrCreateCachedStates(uint32_t key, const PropertyValueSheet* local, const PropertyValueSheet* global);
    size_t GetCachedStateCount() const { return m_StateCache.size(); }

    // Binds programs and state for a draw; the vertex source mask, or -1.
    int Apply(uint32_t stateKey, const PropertyValueSheet* local, ShaderGlobalState& record, Shader* owner,
              int subShaderIndex, ShaderPassResult* out = nullptr);
    // The hash of the values the pass's chosen programs read.
    uint32_t ComputeInputHash(const PropertyValueSheet* local, const ShaderGlobalState& record);

    int GetKind() const { return m_Kind; }
    int GetPassType() const { return m_PassType; }
    int GetPassFlags() const { return m_PassFlags; }
    bool HasFailedProgram() const { return m_FailedProgram; }

    String name;
    ShaderTagMap tags;
    bool hasInstancingVariant = false;
    // The grab target's property id; -1 for an unnamed grab.
    int32_t grabTextureName = -1;
    PropertyNameSet usedProperties;

private:
    bool ChoosePrograms(ShaderGlobalState& record, SubProgram** chosen, bool* deviceFailure);
    // Merges the programs' excluded lists; removes failed variants (false when
    // graphics jobs keep them).
    void RemoveFailedVariants(bool graphicsJobs);
    void ApplyRenderState(uint32_t stateKey, const PropertyValueSheet* local, const ShaderGlobalState& record);
    // Grabs the current target into a temporary texture for the current
    // camera and publishes it under the pass's grab name (see GrabPass.h).
    void GrabForCurrentCamera();

    int m_Kind;
    uint32_t m_Identity;
    ShaderPassRenderState m_State;
    DynamicArray<int32_t> m_Referenced{kMemShader};
    bool m_RefersToUndeclared = false;
    std::vector<ShaderPassDeviceStates> m_StateCache;
    mutable SpinReadWriteGuard m_StateGuard;
    std::vector<KeywordBitSet> m_FailedSets;
    SpinReadWriteGuard m_FailedGuard;
    std::atomic<int> m_RefCount{1};
    int m_PassType = kPassAlways;
    int m_PassFlags = 0;
    bool m_FailedProgram = false;
    ShaderProgram* m_Programs[kShaderStageSlotCount] = {};
};
