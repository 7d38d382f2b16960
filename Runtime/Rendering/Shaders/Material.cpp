/*
 * Keeps a material's saved values and settings, and builds from them a reference-counted state
 * with a property sheet, keywords, override tags and two hashes. Others can hold that state
 * through AcquireSharedMaterialData, so changes go through UnshareMaterialData, which copies it
 * while it is shared. A property setter updates the saved value where one is kept, then the sheet,
 * and then marks the hashes stale if the property feeds them. The next acquire recomputes stale
 * hashes. Loading, resetting and changing the shader all end in BuildProperties, which fills the
 * sheet again.
 */
#include "Runtime/Rendering/Shaders/Material.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Serialize/TransferFunctions.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"
#include "Runtime/Rendering/Textures/Texture.h"

namespace
{
PPtr<Material> s_DefaultMaterial, s_StandardMaterial, s_StencilWriteMaterial;

// Reset gives the object its state, which OnCreatedOrLoaded then fills from the keyword string and
// the instancing field. Returns null when the object cannot be produced.
Material* NewMaterial()
{
    Material* material = Object::Produce<Material>();
    if (material == nullptr)
        return nullptr;
    material->Reset();
    material->OnCreatedOrLoaded(kAwakeModeCloned);
    return material;
}

// A process-wide material of the named shader (else the error shader), made on first use.
Material* GetProcessMaterial(PPtr<Material>& slot, const char* shaderName)
{
    // When the slot's material no longer resolves, a new one is made and takes over the slot.
    if (Material* material = slot.Resolve())
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
        shader = GetErrorShader();
    Material* material = Material::CreateMaterial(shader, 61);
    slot = PPtr<Material>(material);
    return material;
}

// The tag id is looked up once and kept for the process.
ShaderTagID RenderTypeTag()
{
    static const ShaderTagID tag = GetShaderTagID(String("RenderType"));
    return tag;
}

void SortNames(std::vector<const char*>& names)
{
    std::sort(names.begin(), names.end(), [](const char* a, const char* b) { return strcmp(a, b) < 0; });
}
} // namespace

void Material::RegisterClass(TypeRegistry& registry)
{
    ObjectClassInfo info{21, "Material"};
    info.facts.integration = kIntegratedApart;
    info.facts.awakeBucket = kAwakeBucketMaterials;
    info.facts.awakeBucketExact = true;
    RegisterObjectClass<Material>(registry, info);
}

// ---- Shared state ----

MaterialSharedState::MaterialSharedState() : sheet(kMemMaterial) {}

// The pass caches are left out: each state deletes its own, so sharing the pointers would delete
// them twice. Of the flags, the low three bits are carried over.
MaterialSharedState::MaterialSharedState(const MaterialSharedState& other)
    : shader(other.shader), sheet(kMemMaterial, other.sheet), keywords(other.keywords), shadowHash(other.shadowHash),
      stateHash(other.stateHash), flags(other.flags & 7u), ownerID(other.ownerID), overrideTags(other.overrideTags)
{
}

MaterialSharedState::~MaterialSharedState()
{
    InvalidateCachedPasses();
}

void MaterialSharedState::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes the other holders' earlier writes visible before the delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void MaterialSharedState::InvalidateCachedPasses()
{
    for (MaterialPassCache* cache : m_PassCaches)
        delete cache;
    // The two vectors run in parallel, one key to one cache, and have to be emptied together.
    m_PassCaches.clear();
    m_PassKeys.clear();
}

// Finds the cache by the address of the pass, in a linear search. The returned reference is to a
// heap object, so it survives growth of the vectors but not InvalidateCachedPasses.
MaterialPassCache& MaterialSharedState::FindOrAddPassCache(const ShaderPass* pass)
{
    for (size_t i = 0; i < m_PassKeys.size(); ++i)
        if (m_PassKeys[i] == pass)
            return *m_PassCaches[i];
    m_PassKeys.push_back(pass);
    m_PassCaches.push_back(new MaterialPassCache());
    return *m_PassCaches.back();
}

// ---- Material ----

Material::Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_ShaderKeywords(kMemString)
{
}

Material::~Material()
{
    // BeforeDestroy may already have given the reference back and left null here.
    if (m_State != nullptr)
        m_State->Release();
    m_State = nullptr;
}

void Material::EnsureState()
{
    if (m_State == nullptr)
        m_State = new MaterialSharedState();
}

// Copy on write. With a count of 1 the state is this material's alone and stays; otherwise the
// material moves to a copy and the other holders keep the old one. References into the state taken
// before this call may then point at the old copy. A missing state stays missing, so callers that
// need one run EnsureState first.
void Material::UnshareMaterialData()
{
    if (m_State == nullptr || m_State->GetRefCount() == 1)
        return;
    MaterialSharedState* copy = new MaterialSharedState(*m_State);
    m_State->Release();
    m_State = copy;
}

// NewMaterial has already built the material without this shader, so the properties are built a
// second time once the shader is set. A null shader leaves the name alone, and BuildProperties
// then falls back to the error shader.
Material* Material::CreateMaterial(Shader* shader, uint32_t hideFlags)
{
    Material* material = NewMaterial();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->SetName(shader->GetName());
    material->m_Shader = PPtr<Shader>(shader);
    material->UnshareMaterialData();
    material->m_State->shader = shader;
    material->BuildProperties();
    return material;
}

// Builds the sheet anew from the shader's defaults and the merged saved properties. Values that
// live only in the source's sheet, such as matrices, are not carried over; GetInstanceForOwner
// copies the sheet itself.
Material* Material::CreateCopy(Material& source, uint32_t hideFlags)
{
    Material* material = NewMaterial();
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->m_SavedProperties.Merge(source.m_SavedProperties);
    material->BuildProperties();
    material->CopySettingsFrom(source);
    return material;
}

// Gives an owner its own clone of a material. If the source already carries the owner's id it is
// returned as it is: for owner 42 the first call makes a clone marked 42, and passing that clone
// in again with the same owner makes no second one. A null owner counts as id 0, and a null source
// stands for the standard material.
Material* Material::GetInstanceForOwner(Material* source, Object* owner, bool quiet)
{
    if (source == nullptr)
        source = GetStandardMaterial();
    if (source == nullptr)
        return nullptr;
    const int32_t ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    if (ownerID == source->m_InstanceOwnerID)
        return source;
    if (!quiet && !IsPlayModeActive())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          owner);
    source->EnsureBuilt();
    Material* clone = NewMaterial();
    if (clone == nullptr)
        return nullptr;
    String name(source->GetName());
    name.Append(" (Instance)");
    clone->SetName(name.CStr());
    clone->m_Shader = source->m_Shader;
    clone->m_InstanceOwnerID = ownerID;
    // The state NewMaterial built is dropped in favour of a copy of the source's, which brings the
    // sheet, hashes and keywords along.
    if (clone->m_State != nullptr)
        clone->m_State->Release();
    clone->m_State = source->m_State != nullptr ? new MaterialSharedState(*source->m_State) : new MaterialSharedState();
    // The copied state still names the source's owner id.
    clone->m_State->ownerID = clone->GetInstanceID();
    clone->CopySettingsFrom(*source);
    clone->m_SavedProperties = source->m_SavedProperties;
    return clone;
}

// Walks all materials because their states hold raw pointers to shaders and, in the pass caches,
// to passes. Every material that has a state loses its pass caches, not just those of the given
// shader.
void Material::ResetCachesOfAllMaterials(Shader* shader)
{
    DynamicArray<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Material>(), materials);
    for (Object* object : materials)
    {
        Material& material = static_cast<Material&>(*object);
        if (material.m_State == nullptr)
            continue;
        material.UnshareMaterialData();
        MaterialSharedState& state = *material.m_State;
        // A null argument picks the states without a shader. The replacement is the error shader,
        // or null when the error shader is itself the one being reset, so no state is left
        // pointing at it.
        if (shader != nullptr ? state.shader == shader : state.shader == nullptr)
            state.shader = shader == GetErrorShader() ? nullptr : GetErrorShader();
        state.InvalidateCachedPasses();
    }
}

void Material::ReleaseBuiltStateOfAllMaterials()
{
    DynamicArray<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Material>(), materials);
    for (Object* object : materials)
        static_cast<Material*>(object)->ReleaseBuiltState();
}

// Drops what can be built again and keeps the saved properties, from which BuildProperties refills
// the sheet. Values set on the sheet alone do not come back.
void Material::ReleaseBuiltState()
{
    if (m_State == nullptr)
        return;
    UnshareMaterialData();
    m_State->sheet.Clear(false);
    m_State->InvalidateCachedPasses();
    m_State->flags &= ~MaterialSharedState::kBuilt;
}

// Brings the state in line with the serialized fields. Keywords and the instancing flag come
// before BuildProperties because the hashes computed at its end read the keywords. If no parsed
// shader can be had, the material stays unbuilt.
void Material::OnCreatedOrLoaded(AwakeMode mode)
{
    (void)mode;
    EnsureState();
    UnshareMaterialData();
    ParseKeywordString(m_ShaderKeywords.CStr(), m_State->keywords);
    m_State->sheet.Clear(false);
    m_State->InvalidateCachedPasses();
    m_State->flags &= ~MaterialSharedState::kBuilt;
    if (m_EnableInstancingVariants)
        m_State->flags |= MaterialSharedState::kInstancing;
    else
        m_State->flags &= ~MaterialSharedState::kInstancing;
    BuildProperties();
}

void Material::Reset()
{
    Super::Reset();
    EnsureState();
    UnshareMaterialData();
    m_State->sheet.Clear();
    m_State->InvalidateCachedPasses();
    m_State->flags &= ~MaterialSharedState::kBuilt;
    m_SavedProperties.Clear();
    Shader* shader = m_Shader.Resolve();
    m_State->shader = shader;
    // With neither an own shader nor an error shader there is nothing to build from, so the custom
    // queue and the RenderType override stay as they are.
    if (shader != nullptr || GetErrorShader() != nullptr)
        OnShaderChanged();
}

void Material::BeforeDestroy()
{
    if (m_State != nullptr)
    {
        m_State->flags &= ~MaterialSharedState::kBuilt;
        m_State->Release();
        // Keeps the destructor from releasing the same reference again.
        m_State = nullptr;
    }
    Super::BeforeDestroy();
}

size_t Material::GetRuntimeMemorySize() const
{
    size_t size = Super::GetRuntimeMemorySize();
    // The sheet counts only while it is built.
    if (m_State != nullptr && (m_State->flags & MaterialSharedState::kBuilt) != 0)
        size += m_State->sheet.GetFlattenedSize() + 96;
    return size;
}

Shader* Material::GetShader() const
{
    if (Shader* shader = m_Shader.Resolve())
        return shader;
    return GetErrorShader();
}

void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader);
    OnShaderChanged();
}

// Clears the custom render queue and the RenderType override, so that the new shader's own values
// apply. SetOverrideTag also makes sure there is a state, which the lines after it use unchecked.
// Keywords are parsed again from the saved string.
void Material::OnShaderChanged()
{
    m_CustomRenderQueue = -1;
    SetOverrideTag(RenderTypeTag(), -1);
    UnshareMaterialData();
    ParseKeywordString(m_ShaderKeywords.CStr(), m_State->keywords);
    BuildProperties();
}

// A custom queue of 0 or more wins, so 3000 gives 3000. With -1 the shader's own queue is used,
// and without a parsed shader the answer is 2000.
int32_t Material::GetRenderQueue() const
{
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    return form != nullptr ? form->GetRenderQueue() : 2000;
}

// The setting is held twice: the field is what gets serialized, and the flag travels with the
// shared state.
void Material::SetEnableInstancingVariants(bool enable)
{
    m_EnableInstancingVariants = enable;
    EnsureState();
    UnshareMaterialData();
    if (enable)
        m_State->flags |= MaterialSharedState::kInstancing;
    else
        m_State->flags &= ~MaterialSharedState::kInstancing;
}

// Layers the sheet: the shader's defaults go in first, then the saved values over them. With a
// default of 0.5 and a saved 0.8 the sheet ends at 0.8. Defaults with no saved value are added to
// the saved properties, so later setters find an entry to update.
void Material::BuildProperties()
{
    Shader* own = m_Shader.Resolve();
    Shader* shader = own != nullptr ? own : GetErrorShader();
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    // Leaves the state and its built flag untouched when there is no parsed shader.
    if (form == nullptr)
        return;
    EnsureState();
    UnshareMaterialData();
    m_State->sheet.CopyFrom(form->GetDefaultProperties());
    m_SavedProperties.AddMissingFromShader(form->GetDefaultProperties());
    m_SavedProperties.ApplyToSheet(m_State->sheet);
    m_State->flags |= MaterialSharedState::kBuilt;
    m_State->shader = shader;
    m_State->ownerID = GetInstanceID();
    // True when a shader is referenced but did not resolve, so the error shader stood in. A
    // material that references no shader at all does not count.
    m_BuiltWithoutItsShader = own == nullptr && m_Shader.GetInstanceID() != 0;
    UpdateHashes();
}

// Becomes true once the missing shader can be resolved, which means the sheet still holds the
// error shader's defaults and a new build is due.
bool Material::IsBuiltInPlaceOfItsShader() const
{
    return m_BuiltWithoutItsShader && m_Shader.Resolve() != nullptr;
}

// Recomputes the shadow hash and the state hash from the sheet. Both are zeroed and the stale flag
// is cleared first, so on an early return they read 0 and count as current.
void Material::UpdateHashes()
{
    EnsureState();
    UnshareMaterialData();
    m_State->flags &= ~MaterialSharedState::kHashesStale;
    m_State->shadowHash = m_State->stateHash = 0;
    Shader* shader = m_Shader.Resolve();
    // The state's own pointer may be the error shader that BuildProperties put in.
    if (shader == nullptr)
        shader = m_State->shader;
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    if (form == nullptr || (m_State->flags & MaterialSharedState::kBuilt) == 0)
        return;
    ShaderGlobalState* global = GetShaderGlobalState();
    const PropertyValueSheet* globals = global != nullptr ? &global->properties : &GetGlobalProperties();
    if (ShaderPass* caster = form->GetShadowCasterPass())
    {
        // Works on a copy of the global state, so this material's keywords go into the hash
        // without changing the global record.
        ShaderGlobalState record(global != nullptr ? *global : ShaderGlobalState());
        record.keywords = m_State->keywords;
        m_State->shadowHash = caster->ComputeInputHash(&m_State->sheet, record);
    }
    m_State->stateHash = form->ComputeStateHash(&m_State->sheet, globals);
    // Uses the same sheet and globals as the hash above, so the device states belong to that hash.
    form->EnsureDeviceStates(m_State->stateHash, &m_State->sheet, globals);
}

// Marks the hashes stale only when the shadow caster or the shader's state properties use the id;
// any other property leaves them valid and spares the work. Looks at the material's own shader
// alone, so nothing is marked while the error shader stands in.
void Material::NotePropertyChange(FastPropertyName id)
{
    Shader* shader = m_Shader.Resolve();
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    if (form == nullptr || m_State == nullptr || (m_State->flags & MaterialSharedState::kBuilt) == 0)
        return;
    UnshareMaterialData();
    m_State->shader = shader;
    const ShaderPass* caster = form->GetShadowCasterPass();
    const DynamicArray<int32_t>& stateProps = form->GetStateProperties();
    if ((caster != nullptr && caster->usedProperties.Contains(id.index)) ||
        std::find(stateProps.begin(), stateProps.end(), id.index) != stateProps.end())
        m_State->flags |= MaterialSharedState::kHashesStale;
}

// Every setter that writes to the sheet goes through here: the state is made this material's own
// and its pass caches are dropped before the value changes. Use the returned sheet at once, since
// a later unshare can replace the state it belongs to.
PropertyValueSheet& Material::PrepareChange()
{
    EnsureBuilt();
    EnsureState();
    UnshareMaterialData();
    m_State->InvalidateCachedPasses();
    return m_State->sheet;
}

void Material::SetFloat(FastPropertyName id, float value)
{
    // Only an entry that already exists is updated; a value for any other id goes to the sheet
    // alone and is not serialized.
    if (auto it = m_SavedProperties.m_Floats.find(id.index); it != m_SavedProperties.m_Floats.end())
        it->second = value;
    PropertyValueSheet& sheet = PrepareChange();
    // An entry marked as gamma has to be written with the gamma option again; an id not yet in the
    // sheet is written without it.
    const int32_t e = sheet.Find(kShaderPropFloat, id);
    sheet.SetFloat(id, value,
                   e >= 0 && (sheet.GetWord(e) & PropertyValueSheet::kGammaFlag) != 0 ? PropertyValueSheet::kSetGamma
                                                                                      : 0);
    NotePropertyChange(id);
}

// Follows the steps of SetFloat, but the sheet stores a colour as a vector with r, g, b, a in x,
// y, z, w.
void Material::SetColor(FastPropertyName id, const ColorRGBA& value)
{
    if (auto it = m_SavedProperties.m_Colors.find(id.index); it != m_SavedProperties.m_Colors.end())
        it->second = value;
    PropertyValueSheet& sheet = PrepareChange();
    const int32_t e = sheet.Find(kShaderPropVector, id);
    sheet.SetVector(id, Vector4f(value.r, value.g, value.b, value.a),
                    e >= 0 && (sheet.GetWord(e) & PropertyValueSheet::kGammaFlag) != 0 ? PropertyValueSheet::kSetGamma
                                                                                       : 0);
    NotePropertyChange(id);
}

void Material::SetColorComponent(FastPropertyName id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    if (auto it = m_SavedProperties.m_Colors.find(id.index); it != m_SavedProperties.m_Colors.end())
        (&it->second.r)[component] = value;
    PropertyValueSheet& sheet = PrepareChange();
    const int32_t e = sheet.Find(kShaderPropVector, id);
    sheet.SetVectorComponent(
        id, component, value, Vector4f(0, 0, 0, 0),
        e >= 0 && (sheet.GetWord(e) & PropertyValueSheet::kGammaFlag) != 0 ? PropertyValueSheet::kSetGamma : 0);
    NotePropertyChange(id);
}

// Writes the sheet only and without the gamma option, unlike SetColor. The matrix, array and
// buffer setters below leave the saved properties alone in the same way, so BuildProperties does
// not restore their values.
void Material::SetVector(FastPropertyName id, const Vector4f& value)
{
    PrepareChange().SetVector(id, value);
    NotePropertyChange(id);
}

void Material::SetMatrix(FastPropertyName id, const Matrix4x4f& value)
{
    PrepareChange().SetMatrix(id, value);
    NotePropertyChange(id);
}

void Material::SetFloatArray(FastPropertyName id, const float* values, size_t count)
{
    // The 4 is the size of one element in bytes; vectors pass 16 and matrices 64.
    PrepareChange().SetArray(id, kShaderPropFloat, values, 4, count);
    NotePropertyChange(id);
}

void Material::SetVectorArray(FastPropertyName id, const Vector4f* values, size_t count)
{
    PrepareChange().SetArray(id, kShaderPropVector, values, 16, count);
    NotePropertyChange(id);
}

void Material::SetMatrixArray(FastPropertyName id, const Matrix4x4f* values, size_t count)
{
    PrepareChange().SetArray(id, kShaderPropMatrix, values, 64, count);
    NotePropertyChange(id);
}

void Material::SetBuffer(FastPropertyName id, int32_t buffer)
{
    PrepareChange().SetBuffer(id, buffer);
    NotePropertyChange(id);
}

void Material::SetTexture(FastPropertyName id, Texture* texture)
{
    if (auto it = m_SavedProperties.m_TexEnvs.find(id.index); it != m_SavedProperties.m_TexEnvs.end())
        it->second.m_Texture = PPtr<Texture>(texture);
    Shader* shader = m_Shader.Resolve();
    // Without a parsed shader of its own the material only remembers the reference in its saved
    // properties.
    if (shader != nullptr && shader->GetParsedForm() != nullptr)
        PrepareChange().SetTexture(id, texture);
    NotePropertyChange(id);
}

void Material::SetTextureScaleAndOffset(FastPropertyName id, const Vector2f& scale, const Vector2f& offset)
{
    if (auto it = m_SavedProperties.m_TexEnvs.find(id.index); it != m_SavedProperties.m_TexEnvs.end())
    {
        it->second.m_Scale = scale;
        it->second.m_Offset = offset;
    }
    PrepareChange().SetTextureScaleAndOffset(id, scale.x, scale.y, offset.x, offset.y);
    NotePropertyChange(id);
}

// Components 0 and 1 are the scale's x and y, 2 and 3 the offset's x and y, so 2 changes the
// horizontal offset. This is the order GetTextureScaleAndOffset returns.
void Material::SetTextureScaleOffsetComponent(FastPropertyName id, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    if (auto it = m_SavedProperties.m_TexEnvs.find(id.index); it != m_SavedProperties.m_TexEnvs.end())
    {
        float* fields[4] = {&it->second.m_Scale.x, &it->second.m_Scale.y, &it->second.m_Offset.x,
                            &it->second.m_Offset.y};
        *fields[component] = value;
    }
    PrepareChange().SetTextureScaleOffsetComponent(id, component, value);
    NotePropertyChange(id);
}

// Reads the sheet, so values that were never saved are found too. An unknown id gives 0.
float Material::GetFloat(FastPropertyName id)
{
    EnsureBuilt();
    if (m_State == nullptr)
        return 0.0f;
    const int32_t e = m_State->sheet.Find(kShaderPropFloat, id);
    return e >= 0 ? m_State->sheet.GetFloat(e) : 0.0f;
}

ColorRGBA Material::GetColor(FastPropertyName id)
{
    EnsureBuilt();
    if (m_State == nullptr)
        return ColorRGBA();
    const int32_t e = m_State->sheet.Find(kShaderPropVector, id);
    if (e < 0)
        return ColorRGBA();
    const Vector4f v = m_State->sheet.GetVector(e);
    return ColorRGBA(v.x, v.y, v.z, v.w);
}

Matrix4x4f Material::GetMatrix(FastPropertyName id)
{
    EnsureBuilt();
    Matrix4x4f identity;
    identity.SetIdentity();
    if (m_State == nullptr)
        return identity;
    const int32_t e = m_State->sheet.Find(kShaderPropMatrix, id);
    // An id with no matrix gives identity and not zeros.
    return e >= 0 ? m_State->sheet.GetMatrix(e) : identity;
}

// Reads the saved reference and not the sheet, so an id without a saved entry gives null.
Texture* Material::GetTexture(FastPropertyName id)
{
    EnsureBuilt();
    auto it = m_SavedProperties.m_TexEnvs.find(id.index);
    return it != m_SavedProperties.m_TexEnvs.end() ? it->second.m_Texture.Resolve() : nullptr;
}

// Prefers the vector the sheet derives from the id with the suffix _ST, then the saved entry, then
// scale 1 and offset 0. A saved scale of (2, 3) with offset (0.5, 0) comes back as (2, 3, 0.5, 0).
Vector4f Material::GetTextureScaleAndOffset(FastPropertyName id)
{
    EnsureBuilt();
    if (m_State != nullptr && m_State->sheet.Find(kShaderPropTexture, id) >= 0)
    {
        const int32_t st = m_State->sheet.FindDerivedVector(id, "_ST");
        return st >= 0 ? m_State->sheet.GetVector(st) : Vector4f(1, 1, 0, 0);
    }
    auto it = m_SavedProperties.m_TexEnvs.find(id.index);
    if (it != m_SavedProperties.m_TexEnvs.end())
        return Vector4f(it->second.m_Scale.x, it->second.m_Scale.y, it->second.m_Offset.x, it->second.m_Offset.y);
    return Vector4f(1, 1, 0, 0);
}

bool Material::HasProperty(FastPropertyName id)
{
    EnsureBuilt();
    if (m_State == nullptr)
        return false;
    // Sheet entries are found by kind and id together, so each kind has to be tried.
    for (int kind = 0; kind < kShaderPropKindCount; ++kind)
        if (m_State->sheet.Find(kind, id) >= 0)
            return true;
    return false;
}

// ---- Keywords ----

void Material::RefreshKeywordString()
{
    // The string is rebuilt from the bits because loading and shader changes parse it back; if it
    // lagged behind, they would undo the change.
    std::vector<const char*> names = GetKeywordNames();
    JoinKeywordNames(names, m_ShaderKeywords);
    if (m_State != nullptr)
    {
        UnshareMaterialData();
        // The shadow hash takes in the keywords.
        m_State->flags |= MaterialSharedState::kHashesStale;
    }
}

void Material::EnableKeyword(const char* name)
{
    EnsureState();
    UnshareMaterialData();
    const ShaderKeyword k = KeywordRegistry::GetOrCreate(name);
    // Returning here avoids rebuilding the string and marking the hashes stale when nothing
    // changes.
    if (m_State->keywords.Test(k))
        return;
    m_State->keywords.Set(k);
    RefreshKeywordString();
}

void Material::DisableKeyword(const char* name)
{
    EnsureState();
    UnshareMaterialData();
    const ShaderKeyword k = KeywordRegistry::GetOrCreate(name);
    if (!m_State->keywords.Test(k))
        return;
    m_State->keywords.Clear(k);
    RefreshKeywordString();
}

bool Material::IsKeywordEnabled(const char* name)
{
    // Even asking about a keyword registers its name if it is new.
    const ShaderKeyword k = KeywordRegistry::GetOrCreate(name);
    return m_State != nullptr && m_State->keywords.Test(k);
}

std::vector<const char*> Material::GetKeywordNames()
{
    std::vector<const char*> names;
    if (m_State != nullptr)
        names = ::GetKeywordNames(m_State->keywords);
    // Sorting by text makes the joined string independent of the order in which keywords were
    // registered.
    SortNames(names);
    return names;
}

// Joins the names and parses them with the function used on load, so both routes give the same
// set.
void Material::SetKeywordNames(const std::vector<const char*>& names)
{
    std::vector<const char*> sorted = names;
    SortNames(sorted);
    String joined;
    JoinKeywordNames(sorted, joined);
    KeywordBitSet set;
    ParseKeywordString(joined.CStr(), set);
    SetKeywordSet(set);
}

void Material::SetKeywordSet(const KeywordBitSet& keywords)
{
    EnsureState();
    UnshareMaterialData();
    if (m_State->keywords == keywords)
        return;
    m_State->keywords = keywords;
    RefreshKeywordString();
}

// ---- Tags, copies ----

void Material::SetOverrideTag(ShaderTagID tag, ShaderTagID value)
{
    EnsureState();
    UnshareMaterialData();
    // Pairs stay sorted by tag id, which lower_bound depends on. With tags 2 and 5 present, tag 4
    // is inserted in front of 5. A negative value removes the override and is never stored.
    auto& tags = m_State->overrideTags;
    auto it = std::lower_bound(tags.begin(), tags.end(), tag,
                               [](const std::pair<int32_t, int32_t>& p, int32_t t) { return p.first < t; });
    const bool present = it != tags.end() && it->first == tag;
    if (value < 0)
    {
        if (present)
            tags.erase(it);
        return;
    }
    if (present)
        it->second = value;
    else
        tags.insert(it, {tag, value});
}

// An override on the material wins over the shader's tag; -1 means neither has one.
ShaderTagID Material::GetTag(ShaderTagID tag, bool activeOnly)
{
    if (m_State != nullptr)
        for (const auto& [key, value] : m_State->overrideTags)
            if (key == tag && value >= 0)
                return value;
    Shader* shader = GetShader();
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    return form != nullptr ? form->GetTag(tag, activeOnly) : -1;
}

void Material::SetOverrideTag(const char* tag, const char* value)
{
    // Null or empty text becomes -1, which removes the override.
    const ShaderTagID valueID = value == nullptr || value[0] == '\0' ? -1 : GetShaderTagID(String(value));
    SetOverrideTag(GetShaderTagID(String(tag != nullptr ? tag : "")), valueID);
}

String Material::GetTag(const char* tag, bool searchAllSubShaders, const char* defaultValue)
{
    // The argument is negated because the id version asks for the opposite, the active part only.
    const ShaderTagID value = GetTag(GetShaderTagID(String(tag != nullptr ? tag : "")), !searchAllSubShaders);
    return value < 0 ? String(defaultValue != nullptr ? defaultValue : "") : GetShaderTagName(value);
}

// Copies settings and leaves property values alone. The shader is not copied either, so callers
// set it themselves where they need it.
void Material::CopySettingsFrom(Material& source)
{
    EnsureBuilt();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_EnableInstancingVariants = source.m_EnableInstancingVariants;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    EnsureState();
    UnshareMaterialData();
    if (source.m_State != nullptr)
    {
        m_State->keywords = source.m_State->keywords;
        m_State->overrideTags = source.m_State->overrideTags;
        // Only the instancing bit comes from the source; whether the sheet is built and the hashes
        // are stale stays this material's own matter.
        m_State->flags = (m_State->flags & ~MaterialSharedState::kInstancing) |
                         (source.m_State->flags & MaterialSharedState::kInstancing);
    }
}

void Material::CopyPropertiesFrom(Material& source)
{
    m_SavedProperties = source.m_SavedProperties;
    EnsureState();
    UnshareMaterialData();
    source.EnsureBuilt();
    if (source.m_State != nullptr)
        m_State->sheet.CopyFrom(source.m_State->sheet);
    m_State->InvalidateCachedPasses();
    // Set before CopySettingsFrom, which calls EnsureBuilt, because the sheet just copied counts
    // as built.
    m_State->flags |= MaterialSharedState::kBuilt;
    CopySettingsFrom(source);
    UnshareMaterialData();
    // The whole sheet was replaced without NotePropertyChange, so the next acquire has to
    // recompute the hashes.
    m_State->flags |= MaterialSharedState::kHashesStale;
}

// Blends the two sheets into this one, with t held to 0..1, so 1.5 gives the end values. Nothing
// is blended when either material lacks a state.
void Material::Lerp(Material& start, Material& end, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    EnsureState();
    UnshareMaterialData();
    m_State->InvalidateCachedPasses();
    if (start.m_State != nullptr && end.m_State != nullptr)
        m_State->sheet.Lerp(start.m_State->sheet, end.m_State->sheet, t);
}

// Covers the shader, the keywords and the saved properties. Values found only in the sheet, the
// render queue and the override tags do not change the result. Shader and textures enter by
// instance id, not by content.
uint32_t Material::ComputeCRC() const
{
    uint32_t crc = Crc32Begin();
    auto add = [&crc](const void* data, size_t size) { crc = Crc32Update(crc, data, size); };
    const int32_t shaderID = m_Shader.GetInstanceID();
    add(&shaderID, 4);
    KeywordBitSet keywords;
    if (m_State != nullptr)
        keywords = m_State->keywords;
    add(keywords.words, sizeof(keywords.words));
    for (const auto& [id, env] : m_SavedProperties.m_TexEnvs)
    {
        const int32_t texture = env.m_Texture.GetInstanceID();
        add(&id, 4);
        add(&env.m_Scale, 8);
        add(&env.m_Offset, 8);
        add(&texture, 4);
    }
    for (const auto& [id, value] : m_SavedProperties.m_Floats)
    {
        add(&id, 4);
        add(&value, 4);
    }
    for (const auto& [id, c] : m_SavedProperties.m_Colors)
    {
        add(&id, 4);
        add(&c, 16);
    }
    return Crc32End(crc);
}

// Brings the state up to date and hands out a reference the caller must give back with Release.
// While it is held the count is at least 2, so the next setter copies the state and the caller's
// values stay as they were.
MaterialSharedState* Material::AcquireSharedMaterialData()
{
    EnsureBuilt();
    EnsureState();
    if ((m_State->flags & MaterialSharedState::kHashesStale) != 0)
        UpdateHashes();
    m_State->AddRef();
    return m_State;
}

// Does no building or hashing: null means the state is not ready. On success the caller owes a
// Release here too.
MaterialSharedState* Material::TryAcquireBuiltSharedState()
{
    if (m_State == nullptr || (m_State->flags & MaterialSharedState::kBuilt) == 0 ||
        (m_State->flags & MaterialSharedState::kHashesStale) != 0)
        return nullptr;
    m_State->AddRef();
    return m_State;
}

// ---- Serialization ----

template <class TransferFunction> void Material::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsWriting())
    {
        // A material never built writes the shader's defaults too.
        if (m_State == nullptr || (m_State->flags & MaterialSharedState::kBuilt) == 0)
            if (Shader* shader = m_Shader.Resolve())
                if (ParsedShader* form = shader->GetParsedForm())
                    m_SavedProperties.AddMissingFromShader(form->GetDefaultProperties());
    }
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_EnableInstancingVariants, "m_EnableInstancingVariants");
    // Pads after the bool so that the integer that follows starts aligned.
    transfer.Align();
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

    SerializedMap<TagPair> tagMap;
    if constexpr (!TransferFunction::IsReading())
        if (m_State != nullptr)
        {
            // Tags are written as text and sorted by it, since the state keeps them in order of
            // id.
            for (const auto& [tag, value] : m_State->overrideTags)
                tagMap.push_back(TagPair{GetShaderTagName(tag), GetShaderTagName(value)});
            tagMap.SortByKey();
        }
    transfer.Transfer(tagMap, "stringTagMap");
    if constexpr (TransferFunction::IsReading())
    {
        EnsureState();
        UnshareMaterialData();
        // The loaded pairs replace the old overrides. SetOverrideTag puts them back in id order
        // however they arrive, and for a repeated tag the last pair wins.
        m_State->overrideTags.clear();
        for (const TagPair& pair : tagMap)
            SetOverrideTag(GetShaderTagID(pair.first), GetShaderTagID(pair.second));
    }
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
}

SORVI_IMPLEMENT_OBJECT_SERIALIZE(Material)

// ---- Process-wide materials ----

Material* GetDefaultMaterial()
{
    if (Material* material = s_DefaultMaterial.Resolve())
        return material;
    // No shader is assigned, so this material is built from the error shader when there is one.
    Material* material = NewMaterial();
    if (material != nullptr)
        material->SetHideFlags(61);
    s_DefaultMaterial = PPtr<Material>(material);
    return material;
}

Material* GetStandardMaterial()
{
    return GetProcessMaterial(s_StandardMaterial, "Standard");
}

Material* GetStencilWriteMaterial()
{
    return GetProcessMaterial(s_StencilWriteMaterial, "Hidden/Internal-StencilWrite");
}
