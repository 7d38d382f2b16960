/*
 * Keeps the shader-to-name map and answers lookups by name through an in-memory index beside it.
 * The map is what gets serialized; the index is rebuilt from it after a read and extended with
 * each added shader, so both hold the same pairs. A lookup tries the given name first and, when
 * that yields no shader, translates it through two fixed tables of former names and tries once
 * more. Index entries are instance IDs, turned into objects only at lookup time.
 */
#include "Runtime/Rendering/Shaders/ScriptMapper.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/GlobalManagers.h"
#include "Runtime/Rendering/Shaders/Shader.h"

namespace
{
// Former names whose new name is "Legacy Shaders/" and the same name.
const char* const kLegacyPrefixed[] = {
    "Diffuse",
    "Bumped Specular",
    "Bumped Diffuse",
    "VertexLit",
    "Parallax Specular",
    "Parallax Diffuse",
    "Specular",
    "Diffuse Detail",
    "Decal",
    "Reflective/Bumped Diffuse",
    "Reflective/VertexLit",
    "Reflective/Parallax Specular",
    "Reflective/Parallax Diffuse",
    "Reflective/Specular",
    "Reflective/Diffuse",
    "Reflective/Bumped VertexLit",
    "Reflective/Bumped Specular",
    "Reflective/Bumped Unlit",
    "Self-Illumin/Bumped Diffuse",
    "Self-Illumin/Parallax Specular",
    "Self-Illumin/Parallax Diffuse",
    "Self-Illumin/Specular",
    "Self-Illumin/Diffuse",
    "Self-Illumin/Bumped Specular",
    "Self-Illumin/VertexLit",
    "Transparent/Bumped Diffuse",
    "Transparent/VertexLit",
    "Transparent/Parallax Specular",
    "Transparent/Parallax Diffuse",
    "Transparent/Specular",
    "Transparent/Diffuse",
    "Transparent/Bumped Specular",
    "Transparent/Cutout/VertexLit",
    "Transparent/Cutout/Soft Edge Unlit",
    "Transparent/Cutout/Specular",
    "Transparent/Cutout/Diffuse",
    "Transparent/Cutout/Bumped Specular",
    "Transparent/Cutout/Bumped Diffuse",
    "Lightmapped/VertexLit",
    "Lightmapped/Diffuse",
    "Lightmapped/Specular",
    "Lightmapped/Bumped Diffuse",
    "Lightmapped/Bumped Specular",
    "Diffuse Fast",
};

// Former names whose new name is not just the prefix and the old name, as {old, new}. Leading
// spaces belong to the old names because matching is exact: " Diffuse" is found here, "Diffuse" in
// the table above.
const char* const kLegacyRenamed[][2] = {
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
// Adding or removing a name in either table stops compilation until the count here is changed too.
static_assert(sizeof(kLegacyPrefixed) / sizeof(kLegacyPrefixed[0]) == 44);
static_assert(sizeof(kLegacyRenamed) / sizeof(kLegacyRenamed[0]) == 34);

// Hide flags of a hidden, never saved object.
constexpr uint32_t kHiddenDontSave = 0x3D;

// The new names for kLegacyPrefixed at the same indices: entry 0 is "Legacy Shaders/Diffuse", made
// from "Diffuse". MapLegacyShaderName finds an index in one table and uses it in the other, so the
// orders must match.
const std::vector<std::string>& PrefixedNewNames()
{
    // Built on the first call and not changed afterwards, so the character pointers that
    // MapLegacyShaderName returns from it stay valid while the program runs.
    static const std::vector<std::string> s_Names = []
    {
        std::vector<std::string> names;
        for (const char* old : kLegacyPrefixed)
            names.push_back(std::string("Legacy Shaders/") + old);
        return names;
    }();
    return s_Names;
}
} // namespace

// The member is a plain vector of pairs, so the type string "map" is passed by hand instead of
// coming from the vector.
template <class TransferFunction> void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    // Writing sorts the live list in place by instance ID, and pairs with equal IDs keep their
    // order. The name index holds IDs, not list positions, so the sort does not invalidate it.
    if constexpr (TransferFunction::IsWriting())
        std::stable_sort(m_ObjectToName.begin(), m_ObjectToName.end(),
                         [](const auto& a, const auto& b)
                         { return a.first.GetInstanceID() < b.first.GetInstanceID(); });
    transfer.TransferWithTypeString(m_ObjectToName, "m_ObjectToName", "map");
}

template <class TransferFunction> void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (!transfer.HasOption(kTransferOptionSkipShaderMap) || m_PreloadShaders)
        transfer.Transfer(m_Shaders, "m_Shaders");
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
    // The index is not stored. Without the rebuild, FindRegistered would go on searching the
    // entries from before the read.
    if constexpr (TransferFunction::IsReading())
        RebuildNameIndex();
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

ScriptMapper::ScriptMapper(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

// Registers the class for the same slot constant that GetScriptMapper looks up; the two must agree
// for the manager to be found.
void ScriptMapper::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{kClassID, "ScriptMapper"};
    info.facts.globalManagerSlot = kScriptMapperSlot;
    RegisterObjectClass<ScriptMapper>(registry, info);
}

// Clears first, so repeated calls do not double the entries. Pairs go in by list order, and a
// multimap keeps equal keys in insertion order, so shaders sharing a name are later visited in
// list order.
void ScriptMapper::RebuildNameIndex()
{
    m_NameIndex.clear();
    for (const auto& entry : m_Shaders.m_ObjectToName)
        m_NameIndex.emplace(entry.second.CStr(), entry.first.GetInstanceID());
}

void ScriptMapper::AddShader(const Shader& shader)
{
    AddShader(shader.GetInstanceID(), shader.GetName());
}

// Adds to the list and the index together, which keeps them in step without a rebuild. A name may
// occur more than once; FindRegistered then chooses among its shaders.
void ScriptMapper::AddShader(int32_t instanceID, const char* name)
{
    SerializedPair<PPtr<Shader>, String> entry;
    entry.first = PPtr<Shader>::FromInstanceID(instanceID);
    entry.second = String(name);
    m_Shaders.m_ObjectToName.push_back(entry);
    m_NameIndex.emplace(name, instanceID);
}

// Walks the entries of the exact name in order. With hidden A, ordinary B, ordinary C and hidden
// D, A is taken first, B replaces it, C replaces B and D is skipped, so C is returned.
Shader* ScriptMapper::FindRegistered(const char* name)
{
    Shader* result = nullptr;
    auto range = m_NameIndex.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
    {
        // An ID that yields no object is passed over, so it does not hide other shaders of the
        // same name.
        Shader* shader = PPtr<Shader>::FromInstanceID(it->second);
        if (shader == nullptr)
            continue;
        // Every bit of the mask must be set for a shader to count as hidden: flags 0x3F match,
        // 0x01 do not. The test applies only once there is a result, which lets a hidden shader
        // stand in until an ordinary one turns up.
        if (result != nullptr && (shader->GetHideFlags() & kHiddenDontSave) == kHiddenDontSave)
            continue;
        result = shader;
    }
    return result;
}

// The given name wins over its translation: a shader registered as "Diffuse" is returned even when
// "Legacy Shaders/Diffuse" is registered as well.
Shader* ScriptMapper::FindShader(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (Shader* shader = FindRegistered(name))
        return shader;
    const char* renamed = MapLegacyShaderName(name);
    return renamed != nullptr ? FindRegistered(renamed) : nullptr;
}

// Tries the prefixed table, then the pairs. "Alpha/Glossy" misses the first and gives "Legacy
// Shaders/Transparent/Specular" from the second. The result points into static storage, so the
// caller must not free it.
const char* ScriptMapper::MapLegacyShaderName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (size_t i = 0; i < sizeof(kLegacyPrefixed) / sizeof(kLegacyPrefixed[0]); ++i)
        if (strcmp(kLegacyPrefixed[i], name) == 0)
            return PrefixedNewNames()[i].c_str();
    for (const auto& pair : kLegacyRenamed)
        if (strcmp(pair[0], name) == 0)
            return pair[1];
    return nullptr;
}

ScriptMapper* GetScriptMapper()
{
    return ObjectCast<ScriptMapper>(GlobalManagerSlots::GetManager(kScriptMapperSlot));
}
