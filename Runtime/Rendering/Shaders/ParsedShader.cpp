/*
 * Turns a deserialized shader description and its program blob into the runtime subshaders and
 * passes that rendering chooses from. The constructor works in a fixed order: read the variants,
 * build the subshaders, append those of the fallback, remove what is unsupported, then analyse the
 * rest. Passes are reference counted and can be shared between shaders, while a subshader belongs
 * to one ParsedShader. List order is priority, so lookups take the first subshader that fits,
 * often under a LOD limit. The results are kept as indices and borrowed pointers, which go stale
 * when the lists or limits change.
 */
#include "Runtime/Rendering/Shaders/ParsedShader.h"

#include <climits>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Types/GraphicsCaps.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderProgramBlob.h"

namespace
{
// The starting value lets every LOD through.
int32_t s_GlobalMaximumLOD = INT32_MAX;

int32_t TagId(const char* text)
{
    return GetShaderTagID(String(text));
}

ShaderTagMap ToTagMap(const SerializedTagMap& serialized)
{
    ShaderTagMap tags;
    for (const auto& [key, value] : serialized.ToTagIds())
        tags.emplace(key, value);
    return tags;
}

// Absence is reported as -1, which is why callers test for a negative id before they use the
// result.
ShaderTagID FindTag(const ShaderTagMap& tags, ShaderTagID key)
{
    auto it = tags.find(key);
    return it != tags.end() ? it->second : -1;
}

// The queue of a "Queue" tag; an unknown text is an error and leaves it.
void ParseQueueTag(const ShaderTagMap& tags, int32_t* queue, const Shader* owner)
{
    const ShaderTagID value = FindTag(tags, kShaderTagQueue);
    // A missing tag leaves *queue alone too, so callers store their default first: -1 for a
    // subshader, 2000 for the whole shader.
    if (value < 0)
        return;
    const String text = GetShaderTagName(value);
    if (!ParseRenderQueue(text.CStr(), queue))
        ErrorStringObject(FormatString("Shader %s uses undefined Queue: '%s'",
                                       owner != nullptr ? owner->GetName() : "Unknown", text.CStr()),
                          owner);
}

// A grab pass needs no programs. Use passes are rejected because CreateSubShader puts the passes
// they name into the list in their place. Other passes need both a vertex and a fragment program,
// and none of their programs may have failed.
bool IsPassSupported(const ShaderPass& pass, const char* shaderName)
{
    if (pass.GetKind() == kShaderPassGrab)
        return true;
    if (pass.GetKind() == kShaderPassUse)
        return false;
    if (pass.GetProgram(kShaderStageVertex) == nullptr)
    {
        PrintfConsole("WARNING: Shader ");
        PrintfConsole("Unsupported: '%s' - Pass '%s' has no vertex shader\n", shaderName, pass.name.CStr());
        return false;
    }
    if (pass.GetProgram(kShaderStageFragment) == nullptr)
    {
        PrintfConsole("WARNING: Shader ");
        PrintfConsole("Unsupported: '%s' - Pass '%s' has no fragment shader\n", shaderName, pass.name.CStr());
        return false;
    }
    return !pass.HasFailedProgram();
}
} // namespace

int32_t GetGlobalMaximumShaderLOD()
{
    return s_GlobalMaximumLOD;
}

// This only stores the limit. Active and per-path choices already made stay until Analyse runs
// again, while FindPassOfTypeWithinLOD reads the new value on its next call.
void SetGlobalMaximumShaderLOD(int32_t lod)
{
    s_GlobalMaximumLOD = lod;
}

// Several pass types can belong to one rendering path: types 4 and 5 both give path 2. A result of
// -1 means the type belongs to no path or is out of range.
int PathOfPassType(int passType)
{
    static const int kPaths[kPassTypeCount] = {-1, 0, 1, 1, 2, 2, 3, 3, -1, -1, 4, -1, 5, -1};
    return passType >= 0 && passType < kPassTypeCount ? kPaths[passType] : -1;
}

RuntimeSubShader::~RuntimeSubShader()
{
    // Each list entry holds one reference, so a pass shared with another shader outlives this
    // subshader.
    for (ShaderPass* pass : passes)
        pass->Release();
}

// The order of the steps matters. Variants must be read before programs are created from them, and
// the default sheet must exist before state properties are collected against it. The fallback
// comes after the shader's own subshaders so that those are preferred. Removal precedes the last
// three steps, so that no property, index or pointer they store comes from a removed pass.
ParsedShader::ParsedShader(Shader& owner, SerializedShader&& description, const DynamicArray<uint8_t>& blob)
    : m_Description(std::move(description))
{
    m_DefaultProperties = new PropertyValueSheet(kMemShader);
    m_Description.m_PropInfo.BuildDefaultSheet(*m_DefaultProperties);
    ReadVariants(blob);
    BuildSubShaders(owner);
    AppendFallback(owner);
    CheckDependencies(owner);
    // Going backwards keeps the indices still to be visited valid after an erase. Deleting the
    // subshader releases whatever passes it still holds.
    for (int i = GetSubShaderCount() - 1; i >= 0; --i)
        if (!RemoveUnsupportedPasses(*m_SubShaders[i], owner.GetName()))
        {
            delete m_SubShaders[i];
            m_SubShaders.erase(m_SubShaders.begin() + i);
        }
    CollectStateProperties();
    Analyse(&owner);
    FindShadowCasterPass();
}

ParsedShader::~ParsedShader()
{
    for (RuntimeSubShader* subShader : m_SubShaders)
        delete subShader;
    m_DefaultProperties->Release();
}

void ParsedShader::CollectStateProperties()
{
    for (RuntimeSubShader* subShader : m_SubShaders)
        for (ShaderPass* pass : subShader->passes)
            pass->CollectPropertyReferences(*m_DefaultProperties, m_StateProperties);
}

// Takes the first shadow caster in subshader order as the one for the whole shader. The pointer
// holds no reference, and the index counts within the subshader that contains the pass.
void ParsedShader::FindShadowCasterPass()
{
    m_ShadowCaster = nullptr;
    m_ShadowCasterIndex = -1;
    for (RuntimeSubShader* subShader : m_SubShaders)
        for (size_t i = 0; i < subShader->passes.size() && m_ShadowCaster == nullptr; ++i)
            if (subShader->passes[i]->GetPassType() == kPassShadowCaster)
            {
                m_ShadowCaster = subShader->passes[i];
                m_ShadowCasterIndex = int(i);
            }
}

// A subshader's own caster comes first, then the one found for the whole shader. In the second
// case *passIndex may refer to a different subshader's list, so use it with the returned pass and
// not to index this subshader. When the result is null, *passIndex is not written.
ShaderPass* ParsedShader::GetSubShaderShadowCaster(int subShader, int* passIndex) const
{
    if (subShader < 0 || subShader >= GetSubShaderCount() || !m_SubShaders[size_t(subShader)]->castsShadows)
        return nullptr;
    const RuntimeSubShader& s = *m_SubShaders[size_t(subShader)];
    const int own =
        s.shadowCasterIndex >= 0 && size_t(s.shadowCasterIndex) < s.passes.size() ? s.shadowCasterIndex : -1;
    if (own < 0 && m_ShadowCaster == nullptr)
        return nullptr;
    if (passIndex != nullptr)
        *passIndex = own >= 0 ? own : m_ShadowCasterIndex;
    return own >= 0 ? s.passes[size_t(own)] : m_ShadowCaster;
}

ShaderPass* ParsedShader::FindPassOfTypeWithinLOD(int passType, int* subShader) const
{
    if (passType < 0 || passType >= kPassTypeCount)
        return nullptr;
    for (int i = 0; i < GetSubShaderCount(); ++i)
    {
        const RuntimeSubShader& s = *m_SubShaders[i];
        // The global limit applies here even if this shader has its own m_MaximumLOD. With a limit
        // of 200 and LODs 300, 200 and 100, the search starts at index 1 and goes on to index 2 if
        // index 1 lacks the type.
        if (s.lod > s_GlobalMaximumLOD || s.passes.empty())
            continue;
        for (ShaderPass* pass : s.passes)
            if (pass->GetPassType() == passType)
            {
                if (subShader != nullptr)
                    *subShader = i;
                return pass;
            }
    }
    return nullptr;
}

uint32_t ParsedShader::ComputeStateHash(const PropertyValueSheet* local, const PropertyValueSheet* global) const
{
    return ComputeShaderStateKey(m_StateProperties, local, global);
}

void ParsedShader::EnsureDeviceStates(uint32_t key, const PropertyValueSheet* local, const PropertyValueSheet* global)
{
    // Subshaders above the LOD limit are covered as well, because SetMaximumLOD can make another
    // one active later without coming through here.
    for (RuntimeSubShader* subShader : m_SubShaders)
        for (ShaderPass* pass : subShader->passes)
            pass->GetOrCreateCachedStates(key, local, global);
}

bool ParsedShader::PruneFailedSubShaders(const char* shaderName)
{
    for (int i = GetSubShaderCount() - 1; i >= 0; --i)
        if (!RemoveUnsupportedPasses(*m_SubShaders[i], shaderName))
        {
            delete m_SubShaders[i];
            m_SubShaders.erase(m_SubShaders.begin() + i);
        }
    // The old shadow caster may have been released by the loop above, so the borrowed pointer has
    // to be found again.
    FindShadowCasterPass();
    return !m_SubShaders.empty();
}

void ParsedShader::BuildSubShaders(Shader& owner)
{
    // A subshader that could not be created is left out, so runtime indices can differ from those
    // in the description: if the first fails, the second becomes index 0.
    for (const SerializedSubShader& serialized : m_Description.m_SubShaders)
        if (RuntimeSubShader* subShader = CreateSubShader(serialized, owner))
            m_SubShaders.push_back(subShader);
}

RuntimeSubShader* ParsedShader::CreateSubShader(const SerializedSubShader& serialized, Shader& owner)
{
    RuntimeSubShader* subShader = new RuntimeSubShader();
    for (const SerializedPass& pass : serialized.m_Passes)
    {
        if (pass.m_Type == kSerializedPassNormal)
        {
            if (ShaderPass* created = CreateShaderPass(pass, owner))
                subShader->passes.push_back(created);
        }
        else if (pass.m_Type == kSerializedPassUse)
        {
            const char* text = pass.m_UseName.CStr();
            const char* slash = strrchr(text, '/');
            // The last slash separates shader from pass: "A/B/SHADOW" means pass SHADOW of shader
            // A/B. A name with no slash, or with its only slash at the start, is skipped without
            // failing the subshader.
            if (slash == nullptr || slash == text)
                continue;
            String shaderName;
            shaderName.Assign(text, size_t(slash - text));
            Shader* other = owner.FindShaderWhileParsing(shaderName.CStr());
            const size_t before = subShader->passes.size();
            if (other != nullptr && other->GetParsedForm() != nullptr)
                other->GetParsedForm()->FindPassesByName(slash + 1, subShader->passes);
            // An unchanged size means that the shader or the pass was not found. The whole
            // subshader is then given up, and its destructor releases the passes gathered so far.
            if (subShader->passes.size() == before)
            {
                delete subShader;
                return nullptr;
            }
        }
        else if (pass.m_Type == kSerializedPassGrab)
        {
            ShaderPass* grab = new ShaderPass(kShaderPassGrab);
            grab->name = pass.m_Name;
            grab->tags = ToTagMap(pass.m_Tags);
            if (!pass.m_TextureName.Empty())
            {
                FastPropertyName id;
                id.Init(pass.m_TextureName.CStr());
                grab->grabTextureName = id.index;
            }
            subShader->passes.push_back(grab);
        }
    }
    subShader->tags = ToTagMap(serialized.m_Tags);
    subShader->lod = serialized.m_LOD;
    return subShader;
}

ShaderPass* ParsedShader::CreateShaderPass(const SerializedPass& serialized, Shader& owner)
{
    const SerializedShaderState& state = serialized.m_State;
    ShaderTagMap tags = ToTagMap(state.m_Tags);
    const ShaderTagID lightMode = FindTag(tags, kShaderTagLightMode);
    // Without deferred support on the device the pass is dropped, not the subshader. If it was the
    // only pass, the list stays empty and RemoveUnsupportedPasses later rejects the subshader.
    if (!GetGraphicsCaps().hasDeferredShading && lightMode >= 0 && lightMode == TagId("Deferred"))
        return nullptr;
    ShaderPass* pass = new ShaderPass(kShaderPassNormal);
    // A pass with lighting on and no LightMode tag is treated as a vertex-lit one. The tag goes
    // into the local map, so this has to happen before the map is moved into the pass.
    if (state.lighting && lightMode < 0)
        tags[kShaderTagLightMode] = kShaderTagVertex;
    pass->tags = std::move(tags);
    pass->hasInstancingVariant = serialized.m_HasInstancingVariant;
    pass->name = state.m_Name;
    // Bit n of the mask stands for slot n, so a mask of 5 creates programs for slots 0 and 2 only.
    for (int slot = 0; slot < kShaderStageSlotCount; ++slot)
        if ((serialized.m_ProgramMask & (1u << slot)) != 0)
            pass->SetProgram(slot, CreateShaderProgram(serialized.programs[slot], slot, state.gpuProgramID,
                                                       &pass->usedProperties, &owner));
    pass->ComputePassTypeAndFlags();
    pass->BuildState(state);
    return pass;
}

void ParsedShader::AppendFallback(Shader& owner)
{
    const char* name = owner.GetName();
    const String& fallback = m_Description.m_FallbackName;
    // A shader that names itself as its fallback is treated as having none, as it would otherwise
    // look itself up while still being built.
    if (fallback.Empty() || strcmp(fallback.CStr(), name) == 0)
        return;
    m_Fallback = owner.FindShaderWhileParsing(fallback.CStr());
    if (m_Fallback == nullptr)
    {
        PrintfConsole("Shader '%s': fallback shader '%s' not found\n", name, fallback.CStr());
        return;
    }
    const ParsedShader* other = m_Fallback->GetParsedForm();
    if (other == nullptr)
    {
        PrintfConsole("Shader '%s': failed to set fallback shader '%s'\n", name, fallback.CStr());
        return;
    }
    // The other shader has already appended its own fallback, so copying its list brings in the
    // whole chain: if A falls back to B and B to C, C's subshaders arrive through B.
    for (const RuntimeSubShader* source : other->m_SubShaders)
    {
        RuntimeSubShader* copy = new RuntimeSubShader();
        copy->passes = source->passes;
        // Copying the vector copies only pointers. Each needs its own reference, because the
        // destructors of both subshaders will release it.
        for (ShaderPass* pass : copy->passes)
            pass->AddRef();
        // Path bits, queue and lighting flags are not copied, since Analyse works them out for
        // every subshader in the list.
        copy->tags = source->tags;
        copy->lod = source->lod;
        copy->castsShadows = source->castsShadows;
        copy->shadowCasterIndex = source->shadowCasterIndex;
        m_SubShaders.push_back(copy);
    }
}

// This only reports. A missing dependency neither stops construction nor removes a subshader.
void ParsedShader::CheckDependencies(Shader& owner)
{
    for (const SerializedShaderDependency& dependency : m_Description.m_Dependencies)
        if (owner.FindShaderWhileParsing(dependency.to.CStr()) == nullptr)
            PrintfConsole("Shader '%s': dependency '%s' shader '%s' not found\n", owner.GetName(),
                          dependency.from.CStr(), dependency.to.CStr());
}

// Returns false when the subshader must be dropped as a whole, and the caller then deletes it. The
// first loop removes unsupported passes and notes their paths and types; the second removes the
// supported passes that belonged with them.
bool ParsedShader::RemoveUnsupportedPasses(RuntimeSubShader& subShader, const char* shaderName)
{
    uint32_t removedPaths = 0, removedTypes = 0;
    bool removed = false;
    for (size_t i = 0; i < subShader.passes.size();)
    {
        ShaderPass* pass = subShader.passes[i];
        // The type has to be known before it is read below, and for a grab pass this is the first
        // time it is computed.
        pass->ComputePassTypeAndFlags();
        if (IsPassSupported(*pass, shaderName))
        {
            ++i;
            continue;
        }
        const ShaderTagID lightMode = FindTag(pass->tags, kShaderTagLightMode);
        // An unsupported pass with no LightMode, or with one of the vertex modes, fails the entire
        // subshader. Passes already removed have given up their references, and the caller's
        // delete releases the rest.
        if (lightMode < 0 || lightMode == kShaderTagVertex || lightMode == kShaderTagVertexLM ||
            lightMode == kShaderTagVertexLMRGBM)
            return false;
        const int path = PathOfPassType(pass->GetPassType());
        if (path >= 0)
            removedPaths |= 1u << path;
        removedTypes |= 1u << pass->GetPassType();
        pass->Release();
        subShader.passes.erase(subShader.passes.begin() + long(i));
        removed = true;
    }
    if (removed)
    {
        // A path keeps all of its passes or none.
        for (size_t i = 0; i < subShader.passes.size();)
        {
            ShaderPass* pass = subShader.passes[i];
            const int path = PathOfPassType(pass->GetPassType());
            // If a type 4 pass was removed, path 2 is marked, and a working type 5 pass goes as
            // well. A type without a path, such as 8, takes only passes of its own type with it.
            if ((path >= 0 && (removedPaths & (1u << path)) != 0) || (removedTypes & (1u << pass->GetPassType())) != 0)
            {
                pass->Release();
                subShader.passes.erase(subShader.passes.begin() + long(i));
            }
            else
                ++i;
        }
        // Removal shifts positions: a caster at index 2 moves to 1 when pass 0 goes. A negative
        // index is left for AnalyseSubShader to set.
        if (subShader.shadowCasterIndex >= 0)
        {
            subShader.shadowCasterIndex = -1;
            for (size_t i = 0; i < subShader.passes.size() && subShader.shadowCasterIndex < 0; ++i)
                if (subShader.passes[i]->GetPassType() == kPassShadowCaster)
                    subShader.shadowCasterIndex = int(i);
        }
    }
    // The list can be empty even if nothing was removed here, because CreateShaderPass may have
    // turned down every pass.
    if (!subShader.passes.empty())
        return true;
    PrintfConsole("WARNING: Shader ");
    PrintfConsole("Unsupported: '%s' - All passes removed\n", shaderName);
    return false;
}

void ParsedShader::AnalyseSubShader(RuntimeSubShader& s, const Shader* owner)
{
    // Analysis runs again whenever the LOD limit of the shader changes, so the results are cleared
    // before they are gathered.
    s.pathBits = 0;
    s.hasForwardAdd = s.forwardBaseOnlyDirectional = s.forwardAddShadows = s.hasLightingPasses = false;
    bool always = false;
    for (ShaderPass* pass : s.passes)
    {
        const int type = pass->GetPassType();
        const int path = PathOfPassType(type);
        if (path >= 0)
            s.pathBits |= 1u << path;
        if (type == kPassForwardAdd)
        {
            s.hasForwardAdd = true;
            if (pass->tags.count(kShaderTagShadowSupport) != 0)
                s.forwardAddShadows = true;
            // The variants are searched only while no pass has shown shadow support. One match,
            // from the tag or from keyword 5, 6 or 7, sets the flag for the whole subshader.
            for (int stage = 1; stage < kShaderStageSlotCount && !s.forwardAddShadows; ++stage)
                if (ShaderProgram* program = pass->GetProgram(stage))
                    for (int v = 0; v < program->GetVariantCount(); ++v)
                    {
                        const KeywordBitSet& k = program->GetVariant(v)->keywords;
                        if (k.Test(5) || k.Test(6) || k.Test(7))
                            s.forwardAddShadows = true;
                    }
        }
        if (type == kPassForwardBase && (pass->GetPassFlags() & kPassFlagOnlyDirectional) != 0)
            s.forwardBaseOnlyDirectional = true;
        always = always || type == kPassAlways;
    }
    // Path 1 does not count as lighting here: a subshader with only type 2 passes has pathBits 2,
    // which shares no bit with the mask 13. This must come before the next step, whose value 5
    // would match the mask.
    s.hasLightingPasses = (s.pathBits & ((1u << 0) | (1u << 2) | (1u << 3))) != 0;
    // A subshader whose passes belong to no path, with at least one of type kPassAlways, is
    // offered to paths 0 and 2. Its hasLightingPasses stays false.
    if (s.pathBits == 0 && always)
        s.pathBits = 5;
    s.shadowCasterIndex = -1;
    for (size_t i = 0; i < s.passes.size() && s.shadowCasterIndex < 0; ++i)
        if (s.passes[i]->GetPassType() == kPassShadowCaster)
            s.shadowCasterIndex = int(i);
    if (FindTag(s.tags, kShaderTagForceNoShadowCasting) == kShaderTagTrue)
        s.castsShadows = false;
    // The value -1 marks a subshader without a queue of its own, which GetSubShaderRenderQueue
    // replaces with the shader's queue.
    s.queue = -1;
    ParseQueueTag(s.tags, &s.queue, owner);
}

void ParsedShader::Analyse(const Shader* owner)
{
    m_HasLightingPasses = false;
    for (RuntimeSubShader* s : m_SubShaders)
    {
        AnalyseSubShader(*s, owner);
        m_HasLightingPasses = m_HasLightingPasses || s->hasLightingPasses;
    }
    // The shader's own limit replaces the global one instead of being combined with it, so 600
    // here wins over a global 300. The value -1 means no own limit.
    const int32_t limit = m_MaximumLOD != -1 ? m_MaximumLOD : s_GlobalMaximumLOD;
    auto usable = [&](int i) { return !m_SubShaders[i]->passes.empty() && m_SubShaders[i]->lod <= limit; };
    // Index 0 stays active when no subshader is usable. With LODs 600, 300 and 200, a limit of 200
    // selects index 2, while a limit of 100 fits none and leaves 0.
    m_ActiveSubShader = 0;
    for (int i = 0; i < GetSubShaderCount(); ++i)
        if (usable(i))
        {
            m_ActiveSubShader = i;
            break;
        }
    for (int p = 0; p < kRenderingPathCount; ++p)
    {
        m_PathSubShader[p] = -1;
        for (int i = 0; i < GetSubShaderCount() && m_PathSubShader[p] < 0; ++i)
            if (usable(i) && (m_SubShaders[i]->pathBits & (1u << p)) != 0)
                m_PathSubShader[p] = i;
    }
    for (int p = 0; p < kRenderingPathCount; ++p)
    {
        if (p == kPathVertexLitLightmapped || m_PathSubShader[p] < 0)
            continue;
        // A path loses its subshader when a lower-numbered path uses one nearer the front. If path
        // 0 has subshader 0 and a later path has 1, the later one becomes -1; if path 0 has 1 and
        // the later one 0, both stay. The lightmapped vertex-lit path is exempt from being cleared
        // but still counts against later paths.
        for (int earlier = 0; earlier < p; ++earlier)
            if (m_PathSubShader[earlier] >= 0 && m_PathSubShader[earlier] < m_PathSubShader[p])
            {
                m_PathSubShader[p] = -1;
                break;
            }
    }
    m_RenderQueue = 2000;
    m_IgnoreProjector = false;
    m_BatchingMode = 0;
    // The defaults above stand for a shader with no subshaders, as there is no active one to read
    // tags from.
    if (m_SubShaders.empty())
        return;
    const ShaderTagMap& tags = m_SubShaders[m_ActiveSubShader]->tags;
    ParseQueueTag(tags, &m_RenderQueue, owner);
    m_IgnoreProjector = FindTag(tags, kShaderTagIgnoreProjector) == kShaderTagTrue;
    static const ShaderTagID kDisableBatching = TagId("DisableBatching");
    static const ShaderTagID kLodFading = TagId("LodFading");
    const ShaderTagID batching = FindTag(tags, kDisableBatching);
    // The mode is 1 for a true tag, 2 for LodFading and 0 for a missing tag or another value.
    m_BatchingMode = batching == kShaderTagTrue ? 1 : (batching >= 0 && batching == kLodFading ? 2 : 0);
}

void ParsedShader::SetMaximumLOD(int32_t lod, const Shader* owner)
{
    // Passing the current value does nothing, so this cannot be used to pick up a changed global
    // limit. Passing -1 hands the shader back to the global limit.
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    Analyse(owner);
}

// With activeOnly the answer comes from the active subshader alone. Otherwise the first subshader
// in the list that has the tag decides, even one above the LOD limit.
ShaderTagID ParsedShader::GetTag(ShaderTagID tag, bool activeOnly) const
{
    if (m_SubShaders.empty())
        return -1;
    if (activeOnly)
        return FindTag(m_SubShaders[m_ActiveSubShader]->tags, tag);
    for (const RuntimeSubShader* s : m_SubShaders)
        if (const ShaderTagID value = FindTag(s->tags, tag); value >= 0)
            return value;
    return -1;
}

// The subshader index is not checked, so a per-path choice of -1 must be ruled out before the
// call.
int ParsedShader::FindPassOfType(int subShader, int passType) const
{
    const RuntimeSubShader& s = *m_SubShaders[subShader];
    for (size_t i = 0; i < s.passes.size(); ++i)
        if (s.passes[i]->GetPassType() == passType)
            return int(i);
    return -1;
}

// Adds every match from the active subshader, not just the first. Each added pass carries a new
// reference that belongs to the list in out.
void ParsedShader::FindPassesByName(const char* name, std::vector<ShaderPass*>& out) const
{
    if (m_SubShaders.empty())
        return;
    for (ShaderPass* pass : m_SubShaders[m_ActiveSubShader]->passes)
        if (strcmp(pass->name.CStr(), name) == 0)
        {
            pass->AddRef();
            out.push_back(pass);
        }
}

int32_t ParsedShader::GetSubShaderRenderQueue(int subShader) const
{
    const int32_t own = m_SubShaders[subShader]->queue;
    // The shader's queue comes from its active subshader. If that one resolves to 3000 and this
    // one has no queue tag, the result is 3000.
    return own != -1 ? own : m_RenderQueue;
}

void ParsedShader::ReadVariants(const DynamicArray<uint8_t>& blob)
{
    for (SerializedSubShader& subShader : m_Description.m_SubShaders)
        for (SerializedPass& pass : subShader.m_Passes)
            for (int slot = 0; slot < kShaderStageSlotCount; ++slot)
            {
                if ((pass.m_ProgramMask & (1u << slot)) == 0)
                    continue;
                for (SerializedSubProgram& variant : pass.programs[slot].m_SubPrograms)
                {
                    if (variant.m_BlobIndex == SerializedSubProgram::kNoBlobIndex)
                        continue;
                    // A bad table entry or record counts as no blob.
                    const uint8_t* record = nullptr;
                    size_t size = 0;
                    // Parsing is skipped when the lookup fails, so a null record is not parsed. A
                    // bad variant is only counted, and the loop carries on with the next one.
                    if (!GetProgramBlobRecord(blob.Data(), blob.Size(), variant.m_BlobIndex, &record, &size) ||
                        !ParseProgramRecord(record, size, variant))
                        ++m_FailedVariants;
                }
            }
}
