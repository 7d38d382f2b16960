// Applying a material's pass for a draw, with the per-pass cache of device
// recordings that a recording device replays.
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/GfxDevice/Core/GfxDevice.h"
#include "Runtime/GfxDevice/Core/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDisplayList.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/ParsedShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderGlobalState.h"

namespace
{
int ResultValue(const ShaderPassResult& result)
{
    // The value is the vertex program's channel mask, or -1 when the pass has no vertex program.
    // SetPass records a pass only for values of zero or more.
    const SubProgram* vertex = result.programs[kShaderStageVertex];
    return vertex != nullptr ? static_cast<int>(vertex->channels.mask) : -1;
}

RuntimeSubShader* ActiveSubShader(Shader* shader)
{
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    // The count needs its own test because ParsedShader::Analyse leaves the active index at 0 even
    // when the subshader list is empty.
    if (form == nullptr || form->GetSubShaderCount() == 0)
        return nullptr;
    return &form->GetSubShader(form->GetActiveSubShaderIndex());
}
} // namespace

// Each byte of m_Order holds an entry index in its low seven bits, plus kValid once that entry has
// been filled. Filled entries stay at the front, so the scan ends at the first byte without the
// bit. A hit moves to the front, which keeps the order by last use.
MaterialPassCache::Entry* MaterialPassCache::Find(const KeywordBitSet& keywords)
{
    for (int i = 0; i < 4 && (m_Order[i] & kValid) != 0; ++i)
    {
        Entry& entry = m_Entries[m_Order[i] & 0x7F];
        if (!(entry.keywords == keywords))
            continue;
        const uint8_t found = m_Order[i];
        // With m_Order {0x82, 0x81, 0x80, 3} and a hit at i = 2, two bytes move up and 0x80 goes
        // first, giving {0x80, 0x82, 0x81, 3}. The ranges overlap, so memcpy would not do.
        memmove(m_Order + 1, m_Order, size_t(i));
        m_Order[0] = found;
        return &entry;
    }
    return nullptr;
}

void MaterialPassCache::Insert(DisplayList* recording, const KeywordBitSet& keywords, const ShaderPassResult& result)
{
    // The last byte names an unfilled entry or the one used longest ago. From {3, 2, 1, 0} the
    // first insert fills entry 0 and leaves {0x80, 3, 2, 1}; a fifth insert with no hits in
    // between reuses entry 0. Equal keywords are not looked for, so call this only after Find has
    // missed.
    const uint8_t victim = m_Order[3] & 0x7F;
    Entry& entry = m_Entries[victim];
    if (entry.recording != nullptr)
        entry.recording->Release();
    entry.recording = recording;
    entry.keywords = keywords;
    entry.result = result;
    memmove(m_Order + 1, m_Order, 3);
    m_Order[0] = uint8_t(victim | kValid);
}

void MaterialPassCache::Clear()
{
    for (Entry& entry : m_Entries)
    {
        if (entry.recording != nullptr)
            entry.recording->Release();
        entry = Entry();
    }
    // Restoring the starting order also removes the kValid bits; with them left in place, Find
    // could return an entry whose recording is null.
    const uint8_t order[4] = {3, 2, 1, 0};
    memcpy(m_Order, order, 4);
}

// The caller must have merged the material's keywords into global.keywords already, because that
// set is the cache key for both Find and Insert.
int ApplyMaterialPass(MaterialSharedState& state, ShaderGlobalState& global, Shader* shader, ShaderPass* pass,
                      int passIndex, bool allowCache, ShaderPassResult* out)
{
    (void)passIndex;
    GfxDevice* device = GetGfxDevice();
    MaterialPassCache* record = nullptr;
    bool recording = false;
    if (allowCache && !global.graphicsJobs)
    {
        record = &state.FindOrAddPassCache(pass);
        if (MaterialPassCache::Entry* hit = record->Find(global.keywords))
        {
            // A hit skips pass->Apply and replays the recording with the current global
            // properties. The sheet and stateHash are not compared, so whoever changes them has to
            // drop the state's pass caches.
            hit->recording->Call(&global.properties);
            if (out != nullptr)
                *out = hit->result;
            return ResultValue(hit->result);
        }
        // A pass that is not recorded is still applied below; it only leaves the cache unfilled.
        // Recording can start only inside this block, so record is set whenever Insert is reached.
        if (device != nullptr && pass->GetKind() != kShaderPassGrab && !pass->RefersToUndeclaredProperty())
            recording = device->BeginDisplayList();
    }
    ShaderPassResult result;
    const int value = pass->Apply(state.stateHash, &state.sheet, global, shader, 0, &result);
    if (out != nullptr)
        *out = result;
    if (recording)
    {
        DisplayList* list = nullptr;
        // Insert takes over the reference to the list. A list that comes back from a failed
        // recording is released here instead, since nothing else holds it.
        if (device->EndDisplayList(&list, &global.properties) && list != nullptr)
            record->Insert(list, global.keywords, result);
        else if (list != nullptr)
            list->Release();
    }
    return value;
}

// Unlike Material::ApplyPass, this neither builds the state nor refreshes its hashes, so the state
// must come in built and hashed.
int ApplySharedStatePass(MaterialSharedState& state, ShaderGlobalState& global, Shader* shader, ShaderPass* pass,
                         int passIndex, bool allowCache, ShaderPassResult* out)
{
    ShaderKeywordScope scope(state.keywords, global);
    return ApplyMaterialPass(state, global, shader, pass, passIndex, allowCache, out);
}

int Material::ApplyPass(ShaderPass* pass, ShaderGlobalState& global, Shader* shader, int passIndex, bool allowCache)
{
    EnsureState();
    ShaderKeywordScope scope(m_State->keywords, global);
    EnsureBuilt();
    // ApplyMaterialPass hands stateHash to the pass, so stale hashes are refreshed before the
    // call.
    if ((m_State->flags & MaterialSharedState::kHashesStale) != 0)
        UpdateHashes();
    return ApplyMaterialPass(*m_State, global, shader, pass, passIndex, allowCache, nullptr);
}

// The pass index counts within the given subshader, which need not be the active one that FindPass
// searches. A bad index or a missing shader gives -1 and leaves the last-pass record as it was.
int Material::SetPass(int pass, ShaderGlobalState& global, int subShader, bool allowCache)
{
    Shader* shader = GetShader();
    ParsedShader* form = shader != nullptr ? shader->GetParsedForm() : nullptr;
    if (form == nullptr || subShader < 0 || subShader >= form->GetSubShaderCount())
        return -1;
    RuntimeSubShader& s = form->GetSubShader(subShader);
    if (pass < 0 || pass >= int(s.passes.size()))
        return -1;
    const int channels = ApplyPass(s.passes[size_t(pass)], global, shader, pass, allowCache);
    if (channels >= 0)
    {
        LastSetPassRecord& record = GetLastSetPassRecord();
        record.material = PPtr<Material>(this);
        record.channels = channels;
    }
    return channels;
}

LastSetPassRecord& GetLastSetPassRecord()
{
    static LastSetPassRecord s_Record;
    return s_Record;
}

int Material::GetPassCount()
{
    RuntimeSubShader* s = ActiveSubShader(GetShader());
    return s != nullptr ? int(s->passes.size()) : 0;
}

const char* Material::GetPassName(int pass)
{
    Shader* shader = GetShader();
    if (shader == nullptr)
    {
        ErrorStringObject(FormatString("Trying to access pass %d, but material '%s' has no shader.", pass, GetName()),
                          this);
        return "";
    }
    RuntimeSubShader* s = ActiveSubShader(shader);
    // With no active subshader the count is 0, so the range test below rejects every index before
    // s is dereferenced.
    const int count = s != nullptr ? int(s->passes.size()) : 0;
    if (pass < 0 || pass >= count)
    {
        ErrorStringObject(
            FormatString("Trying to access pass %d, but material '%s' has only %d passes.", pass, GetName(), count),
            this);
        return "";
    }
    return s->passes[size_t(pass)]->name.CStr();
}

int Material::FindPass(const char* name)
{
    Shader* shader = GetShader();
    if (shader == nullptr)
    {
        ErrorStringObject(FormatString("Trying to find pass %s, but material '%s' has no shader.", name, GetName()),
                          this);
        return -1;
    }
    RuntimeSubShader* s = ActiveSubShader(shader);
    if (s == nullptr || name == nullptr)
        return -1;
    // The comparison is case-sensitive, and the first of several passes with the same name wins.
    for (size_t i = 0; i < s->passes.size(); ++i)
        if (strcmp(s->passes[i]->name.CStr(), name) == 0)
            return int(i);
    return -1;
}
