#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Math/ColorRGBA.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Shaders/PropertyValueSheet.h"
#include "Runtime/Rendering/Shaders/ShaderKeywords.h"
#include "Runtime/Rendering/Shaders/ShaderPass.h"
#include "Runtime/Rendering/Shaders/SorviPropertySheet.h"

class TypeRegistry;
class Shader;
class Texture;
class DisplayList;
struct ShaderGlobalState;

// The recordings of one pass of a material: up to four keyword sets, most
// recently used first.
class MaterialPassCache
{
public:
    struct Entry
    {
        DisplayList* recording = nullptr;
        KeywordBitSet keywords;
        ShaderPassResult result;
    };
    static constexpr uint8_t kValid = 0x80;

    MaterialPassCache() = default;
    ~MaterialPassCache() { Clear(); }
    MaterialPassCache(const MaterialPassCache&) = delete;
    MaterialPassCache& operator=(const MaterialPassCache&) = delete;

    Entry* Find(const KeywordBitSet& keywords);
    // Takes the recording's reference; replaces the least recently used entry.
    void Insert(DisplayList* recording, const KeywordBitSet& keywords, const ShaderPassResult& result);
    void Clear();
    const uint8_t* GetOrder() const { return m_Order; }

private:
    Entry m_Entries[4];
    uint8_t m_Order[4] = {3, 2, 1, 0};
};

// The runtime form of a material, shared by reference count with drawers;
// copied before any change while someone else holds it.
class MaterialSharedState
{
public:
    enum Flags : uint32_t
    {
        kBuilt = 1,
        kInstancing = 2,
        kHashesStale = 4
    };

    MaterialSharedState();
    MaterialSharedState(const MaterialSharedState& other);
    virtual ~MaterialSharedState();
    MaterialSharedState& operator=(const MaterialSharedState&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the state when the last reference goes.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    void InvalidateCachedPasses();
    MaterialPassCache& FindOrAddPassCache(const ShaderPass* pass);
    size_t GetPassCacheCount() const { return m_PassKeys.size(); }

    Shader* shader = nullptr;
    PropertyValueSheet sheet;
    KeywordBitSet keywords;
    uint32_t shadowHash = 0;
    uint32_t stateHash = 0;
    uint32_t flags = 0;
    int32_t ownerID = 0;
    std::vector<std::pair<int32_t, int32_t>> overrideTags;

private:
    std::atomic<int32_t> m_RefCount{1};
    std::vector<const ShaderPass*> m_PassKeys;
    std::vector<MaterialPassCache*> m_PassCaches;
};

// A shader bound to property values, keywords, override tags and a render queue.
class Material : public NamedObject
{
    SORVI_DECLARE_OBJECT_CLASS(Material, NamedObject)
    SORVI_DECLARE_OBJECT_SERIALIZE()

public:
    Material(MemoryLabel label, ObjectCreationMode mode);
    ~Material() override;
    static void RegisterClass(TypeRegistry& registry);

    static Material* CreateMaterial(Shader* shader, uint32_t hideFlags);
    static Material* CreateCopy(Material& source, uint32_t hideFlags);
    static Material* GetInstanceForOwner(Material* source, Object* owner, bool quiet);
    // Moves every material off a destroyed shader (null: off no shader) and
    // drops every pass cache.
    static void ResetCachesOfAllMaterials(Shader* shader);
    static void ReleaseBuiltStateOfAllMaterials();

    void OnCreatedOrLoaded(AwakeMode mode) override;
    void Reset() override;
    void BeforeDestroy() override;
    size_t GetRuntimeMemorySize() const override;

    Shader* GetShader() const;
    void SetShader(Shader* shader);
    int32_t GetRenderQueue() const;
    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    void SetLightmapFlags(uint32_t flags) { m_LightmapFlags = flags; }
    bool GetEnableInstancingVariants() const { return m_EnableInstancingVariants; }
    void SetEnableInstancingVariants(bool enable);

    void SetFloat(FastPropertyName id, float value);
    void SetColor(FastPropertyName id, const ColorRGBA& value);
    void SetColorComponent(FastPropertyName id, int component, float value);
    void SetVector(FastPropertyName id, const Vector4f& value);
    void SetMatrix(FastPropertyName id, const Matrix4x4f& value);
    void SetFloatArray(FastPropertyName id, const float* values, size_t count);
    void SetVectorArray(FastPropertyName id, const Vector4f* values, size_t count);
    void SetMatrixArray(FastPropertyName id, const Matrix4x4f* values, size_t count);
    void SetBuffer(FastPropertyName id, int32_t buffer);
    void SetTexture(FastPropertyName id, Texture* texture);
    void SetTextureScaleAndOffset(FastPropertyName id, const Vector2f& scale, const Vector2f& offset);
    void SetTextureScaleOffsetComponent(FastPropertyName id, int component, float value);
    float GetFloat(FastPropertyName id);
    ColorRGBA GetColor(FastPropertyName id);
    Matrix4x4f GetMatrix(FastPropertyName id);
    Texture* GetTexture(FastPropertyName id);
    Vector4f GetTextureScaleAndOffset(FastPropertyName id);
    bool HasProperty(FastPropertyName id);

    void EnableKeyword(const char* name);
    void DisableKeyword(const char* name);
    bool IsKeywordEnabled(const char* name);
    std::vector<const char*> GetKeywordNames();
    void SetKeywordNames(const std::vector<const char*>& names);
    void SetKeywordSet(const KeywordBitSet& keywords);
    const String& GetShaderKeywords() const { return m_ShaderKeywords; }

    void SetOverrideTag(ShaderTagID tag, ShaderTagID value);
    ShaderTagID GetTag(ShaderTagID tag, bool activeOnly);
    // The script forms by name: an empty value removes the override; a
    // missing tag gives the default text.
    void SetOverrideTag(const char* tag, const char* value);
    String GetTag(const char* tag, bool searchAllSubShaders, const char* defaultValue);
    void CopySettingsFrom(Material& source);
    void CopyPropertiesFrom(Material& source);
    void Lerp(Material& start, Material& end, float t);
    uint32_t ComputeCRC() const;
    template <class Visitor> void VisitReferences(Visitor&& visitor) const
    {
        visitor(m_Shader.GetInstanceID());
        for (const auto& entry : m_SavedProperties.m_TexEnvs)
            visitor(entry.second.m_Texture.GetInstanceID());
    }

    // The shared state with one more reference (built and hashed first).
    MaterialSharedState* AcquireSharedMaterialData();
    // The shared state with one more reference when it needs no build; else null.
    MaterialSharedState* TryAcquireBuiltSharedState();
    const MaterialSharedState* GetSharedState() const { return m_State; }
    void ReleaseBuiltState();

    void BuildProperties();
    void UpdateHashes();
    bool IsStale() const
    {
        return m_State == nullptr || (m_State->flags & MaterialSharedState::kBuilt) == 0 || m_State->shader == nullptr;
    }
    SorviPropertySheet& GetSavedProperties() { return m_SavedProperties; }

    // Passes of the active subshader.
    int GetPassCount();
    const char* GetPassName(int pass);
    int FindPass(const char* name);
    int SetPass(int pass, ShaderGlobalState& global, int subShader = 0, bool allowCache = true);
    int ApplyPass(ShaderPass* pass, ShaderGlobalState& global, Shader* shader, int passIndex, bool allowCache);

private:
    void UnshareMaterialData();
    void EnsureState();
    void EnsureBuilt()
    {
        if (IsStale() || IsBuiltInPlaceOfItsShader())
            BuildProperties();
    }
    // Built from the error shader while its own shader did not resolve yet
    // (a file's objects awake before its shaders do) and resolves now.
    bool IsBuiltInPlaceOfItsShader() const;
    void OnShaderChanged();
    void RefreshKeywordString();
    void NotePropertyChange(FastPropertyName id);
    // Steps 2 to 4 of a setter: build, make private, drop the pass caches.
    PropertyValueSheet& PrepareChange();

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_InstanceOwnerID = 0;
    SorviPropertySheet m_SavedProperties;
    String m_ShaderKeywords;
    bool m_EnableInstancingVariants = false;
    // The last build used the error shader because the material's own did
    // not resolve.
    bool m_BuiltWithoutItsShader = false;
    uint32_t m_LightmapFlags = 4;
    MaterialSharedState* m_State = nullptr;
};

// The process-wide materials.
// The material of the last successful SetPass, kept by instance id (it may
// be gone by the time it is read), and the channels that pass reads.
struct LastSetPassRecord
{
    PPtr<Material> material;
    int32_t channels = 0;
};
LastSetPassRecord& GetLastSetPassRecord();

Material* GetDefaultMaterial();
Material* GetStandardMaterial();
Material* GetStencilWriteMaterial();

// Applies a pass of a shared state that a render loop acquired: the state's
// keywords join the global ones for the call.
int ApplySharedStatePass(MaterialSharedState& state, ShaderGlobalState& global, Shader* shader, ShaderPass* pass,
                         int passIndex, bool allowCache, ShaderPassResult* out);
int ApplyMaterialPass(MaterialSharedState& state, ShaderGlobalState& global, Shader* shader, ShaderPass* pass,
                      int passIndex, bool allowCache, ShaderPassResult* out);
