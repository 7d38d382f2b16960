#pragma once

#include <vector>

#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/SerializedShader.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"
#include "Runtime/Rendering/Shaders/ShaderRepairQueue.h"

class Shader;

// Rendering paths a subshader's passes serve (bit numbers).
enum RenderingPath
{
    kPathVertexLit = 0,
    kPathVertexLitLightmapped = 1,
    kPathForward = 2,
    kPathPrepass = 3,
    kPathDeferred = 4,
    kPathMotionVectors = 5,
    kRenderingPathCount = 6
};

// The path a pass type serves, -1 none.
int PathOfPassType(int passType);

// One runtime subshader: its passes (shared references), tags and LOD.
struct RuntimeSubShader
{
    RuntimeSubShader() = default;
    ~RuntimeSubShader();
    RuntimeSubShader(const RuntimeSubShader&) = delete;
    RuntimeSubShader& operator=(const RuntimeSubShader&) = delete;

    std::vector<ShaderPass*> passes;
    ShaderTagMap tags;
    int32_t lod = 0;
    uint32_t pathBits = 0;
    bool hasForwardAdd = false;
    bool forwardBaseOnlyDirectional = false;
    bool forwardAddShadows = false;
    bool hasLightingPasses = false;
    bool castsShadows = true;
    int shadowCasterIndex = -1;
    int32_t queue = -1;
};

// The process-wide maximum shader LOD (start: the largest int).
int32_t GetGlobalMaximumShaderLOD();
void SetGlobalMaximumShaderLOD(int32_t lod);

// The runtime form of a shader: the subshaders and passes this device runs,
// the subshader chosen per rendering path under the LOD limit, the queue.
// The serialized description is kept beside it.
// STAND-IN: ParsedShader: passes are not tested against the device's blend capabilities
class ParsedShader
{
public:
    // Takes the description; reads every variant that refers to the blob,
    // builds the runtime subshaders, appends the fallback's, checks the
    // dependencies, drops what this device cannot run and analyses the rest.
    ParsedShader(Shader& owner, SerializedShader&& description, const DynamicArray<uint8_t>& blob);
    ~ParsedShader();
    ParsedShader(const ParsedShader&) = delete;
    ParsedShader& operator=(const ParsedShader&) = delete;

    int GetSubShaderCount() const { return static_cast<int>(m_SubShaders.size()); }
    RuntimeSubShader& GetSubShader(int i) const { return *m_SubShaders[i]; }
    const SerializedShader& GetDescription() const { return m_Description; }
    SerializedShader& GetDescription() { return m_Description; }
    // Variants whose blob record was missing or malformed.
    int GetFailedVariantCount() const { return m_FailedVariants; }
    // The fallback found by name, or null.
    Shader* GetFallback() const { return m_Fallback; }

    // Chooses the active subshader and the subshader of each path again.
    void Analyse(const Shader* owner);
    void SetMaximumLOD(int32_t lod, const Shader* owner);
    int32_t GetMaximumLOD() const { return m_MaximumLOD; }
    int GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    int GetPathSubShader(int path) const { return m_PathSubShader[path]; }
    int32_t GetRenderQueue() const { return m_RenderQueue; }
    int GetBatchingMode() const { return m_BatchingMode; }
    bool HasLightingPasses() const { return m_HasLightingPasses; }
    // The value of a tag, -1 none.
    ShaderTagID GetTag(ShaderTagID tag, bool activeOnly) const;
    // The first pass of the type in a subshader, -1 none.
    int FindPassOfType(int subShader, int passType) const;
    // Appends (with a reference each) the active subshader's passes of the name.
    void FindPassesByName(const char* name, std::vector<ShaderPass*>& out) const;
    // The subshader's own queue, else the shader's.
    int32_t GetSubShaderRenderQueue(int subShader) const;
    // The first pass of the type over the subshaders within the global LOD
    // limit; null when none (subShader gets its subshader).
    ShaderPass* FindPassOfTypeWithinLOD(int passType, int* subShader) const;
    // The first shadow-caster pass over all subshaders, or null.
    ShaderPass* GetShadowCasterPass() const { return m_ShadowCaster; }
    void FindShadowCasterPass();
    // The shadow-caster pass a subshader casts with (passIndex gets its index
    // within the subshader that holds it): null when the subshader casts no
    // shadows; its own caster when it has one; else the shader's first, as
    // where the caster lives in the fallback.
    ShaderPass* GetSubShaderShadowCaster(int subShader, int* passIndex) const;

    // The description it was parsed from (its named dependencies among it).
    const SerializedShader& GetSerializedDescription() const { return m_Description; }
    // The declared properties with their defaults.
    const PropertyValueSheet& GetDefaultProperties() const { return *m_DefaultProperties; }
    // The float properties any pass's render state refers to.
    const DynamicArray<int32_t>& GetStateProperties() const { return m_StateProperties; }
    // The state key of a sheet over those properties.
    uint32_t ComputeStateHash(const PropertyValueSheet* local, const PropertyValueSheet* global) const;
    // Every pass of every subshader makes sure it has device states for the key.
    void EnsureDeviceStates(uint32_t key, const PropertyValueSheet* local, const PropertyValueSheet* global);
    // Drops the subshaders whose passes failed at draw time; false when none is left.
    bool PruneFailedSubShaders(const char* shaderName);

private:
    void ReadVariants(const DynamicArray<uint8_t>& blob);
    void BuildSubShaders(Shader& owner);
    RuntimeSubShader* CreateSubShader(const SerializedSubShader& serialized, Shader& owner);
    ShaderPass* CreateShaderPass(const SerializedPass& serialized, Shader& owner);
    void AppendFallback(Shader& owner);
    void CheckDependencies(Shader& owner);
    bool RemoveUnsupportedPasses(RuntimeSubShader& subShader, const char* shaderName);
    void AnalyseSubShader(RuntimeSubShader& subShader, const Shader* owner);

    void CollectStateProperties();

    SerializedShader m_Description;
    PropertyValueSheet* m_DefaultProperties = nullptr;
    DynamicArray<int32_t> m_StateProperties{kMemShader};
    ShaderPass* m_ShadowCaster = nullptr;
    int m_ShadowCasterIndex = -1;
    std::vector<RuntimeSubShader*> m_SubShaders;
    int m_FailedVariants = 0;
    Shader* m_Fallback = nullptr;
    int m_PathSubShader[kRenderingPathCount] = {-1, -1, -1, -1, -1, -1};
    int m_ActiveSubShader = 0;
    int32_t m_RenderQueue = 2000;
    int32_t m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    int m_BatchingMode = 0;
    bool m_HasLightingPasses = false;
};
