/*
 * Implements the parts of the shader description that need more than field-by-field transfer:
 * sorted maps, vertex channel bindings and the name table of a pass. Records are stored with
 * numbers in place of names, so a pass numbers its names before it is written and turns the
 * numbers back into names and keyword bits after it is read. Both directions walk the records
 * through one visitor, which keeps them matched.
 */
#include "Runtime/Rendering/Shaders/SerializedShader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "Runtime/Foundation/Strings/StringUtility.h"

// Indexed by stage slot. SerializedPass::Transfer starts at slot 1, so entry 0 only keeps the
// others at their slot numbers.
const char* const kSerializedPassProgramNames[kShaderStageSlotCount] = {
    "", "progVertex", "progFragment", "progGeometry", "progHull", "progDomain"};

// strcmp compares bytes, so "Zed" comes before "alpha". Pairs with equal keys keep their order.
template <class Pair> void SerializedMap<Pair>::SortByKey()
{
    std::stable_sort(this->begin(), this->end(),
                     [](const Pair& a, const Pair& b) { return strcmp(a.first.CStr(), b.first.CStr()) < 0; });
}
// The sort is defined in this source file, so a further pair type sorted elsewhere needs its own
// instantiation here, or linking fails.
template class SerializedMap<TagPair>;
template class SerializedMap<SerializedPair<String, int32_t>>;

// Adding a key twice keeps both pairs, the earlier one first.
void SerializedTagMap::Add(const char* key, const char* value)
{
    tags.push_back(TagPair{String(key), String(value)});
    tags.SortByKey();
}

std::vector<std::pair<ShaderTagID, ShaderTagID>> SerializedTagMap::ToTagIds() const
{
    std::vector<std::pair<ShaderTagID, ShaderTagID>> ids;
    ids.reserve(tags.size());
    for (const TagPair& pair : tags)
        ids.emplace_back(GetShaderTagID(pair.first), GetShaderTagID(pair.second));
    return ids;
}

// Target -1 and targets 12 to 27 take every source. Otherwise 0 goes to 0, 1 to 2, 2 to 1, and
// sources 3 to 7 to targets 3 to 11: (3, 11) passes, (1, 1) is refused. With null errors a refusal
// is reported by the result alone.
bool CheckChannelBinding(int source, int target, ShaderErrors* errors)
{
    const bool accepted = target == -1 || (target >= 12 && target <= 27) || (source == 0 && target == 0) ||
                          (source == 1 && target == 2) || (source == 2 && target == 1) ||
                          (source >= 3 && source <= 7 && target >= 3 && target <= 11);
    if (!accepted && errors != nullptr)
    {
        ShaderErrorRecord error;
        error.message = FormatString("Invalid channel binding (%d to %d)", source, target);
        errors->insert(error);
    }
    return accepted;
}

void ParserBindChannels::Bind(int source, int target, bool validate, ShaderErrors* errors)
{
    if (validate && !CheckChannelBinding(source, target, errors))
        return;
    if (target != -1)
    {
        ShaderBindChannel* existing = nullptr;
        for (ShaderBindChannel& channel : m_Channels)
            if (channel.target == target)
                existing = &channel;
        if (existing != nullptr)
            existing->source = static_cast<int8_t>(source);
        else
        {
            ShaderBindChannel channel;
            channel.source = static_cast<int8_t>(source);
            channel.target = static_cast<int8_t>(target);
            m_Channels.push_back(channel);
        }
    }
    // Also reached for target -1: source 2 then adds no pair but still sets mask value 4. The
    // unsigned remainder keeps the shift within 0 to 31.
    m_SourceMap |= int32_t(1u << (unsigned(source) % 32u));
}

namespace
{
// Calls visit(String& name, int32_t& nameIndex) for every named record of a variant.
template <class Visit> void VisitNamedRecords(SerializedSubProgram& variant, Visit visit)
{
    // Name and index are passed by reference, so ResolveNames can fill the names and
    // BuildNameTable the indices. A new kind of named record must be visited here, or it is
    // neither numbered nor resolved.
    for (VectorParameter& p : variant.m_VectorParams)
        visit(p.m_Name, p.m_NameIndex);
    for (MatrixParameter& p : variant.m_MatrixParams)
        visit(p.m_Name, p.m_NameIndex);
    for (TextureParameter& p : variant.m_TextureParams)
        visit(p.m_Name, p.m_NameIndex);
    for (BufferBinding& p : variant.m_BufferParams)
        visit(p.m_Name, p.m_NameIndex);
    for (ConstantBuffer& buffer : variant.m_ConstantBuffers)
    {
        visit(buffer.m_Name, buffer.m_NameIndex);
        for (MatrixParameter& p : buffer.m_MatrixParams)
            visit(p.m_Name, p.m_NameIndex);
        for (VectorParameter& p : buffer.m_VectorParams)
            visit(p.m_Name, p.m_NameIndex);
    }
    for (BufferBinding& p : variant.m_ConstantBufferBindings)
        visit(p.m_Name, p.m_NameIndex);
    for (UAVParameter& p : variant.m_UAVParams)
        visit(p.m_Name, p.m_NameIndex);
}
} // namespace

void SerializedPass::ResolveNames()
{
    // Points at the strings inside m_NameIndices, so the table must not change while the loops
    // below run.
    std::unordered_map<int32_t, const String*> names;
    for (const auto& entry : m_NameIndices)
        names[entry.second] = &entry.first;
    for (int slot = 0; slot < kShaderStageSlotCount; ++slot)
    {
        // Bit i stands for slot i: mask 6 covers slots 1 and 2.
        if ((m_ProgramMask & (1u << slot)) == 0)
            continue;
        for (SerializedSubProgram& variant : programs[slot].m_SubPrograms)
        {
            VisitNamedRecords(variant,
                              [&](String& name, int32_t& index)
                              {
                                  // An index that is not in the table leaves the name as it was.
                                  auto found = names.find(index);
                                  if (found != names.end())
                                      name = *found->second;
                              });
            // Keyword bits use the numbers of the running registry, so they are set anew from the
            // names.
            variant.m_Keywords.ClearAll();
            for (uint16_t index : variant.m_KeywordIndices)
            {
                auto found = names.find(index);
                if (found != names.end())
                    variant.m_Keywords.Set(KeywordRegistry::GetOrCreate(found->second->CStr()));
            }
        }
    }
}

void SerializedPass::BuildNameTable()
{
    m_NameIndices.clear();
    std::unordered_map<std::string, int32_t> indices;
    auto indexOf = [&](const char* name)
    {
        // Names met in the order "_B", "_A", "_B" get 0, 1, 0; a repeated name adds no second
        // table entry.
        auto found = indices.find(name);
        if (found != indices.end())
            return found->second;
        const int32_t index = static_cast<int32_t>(indices.size());
        indices.emplace(name, index);
        m_NameIndices.push_back(SerializedPair<String, int32_t>{String(name), index});
        return index;
    };
    for (int slot = 0; slot < kShaderStageSlotCount; ++slot)
    {
        if ((m_ProgramMask & (1u << slot)) == 0)
            continue;
        for (SerializedSubProgram& variant : programs[slot].m_SubPrograms)
        {
            VisitNamedRecords(variant, [&](String& name, int32_t& index) { index = indexOf(name.CStr()); });
            variant.m_KeywordIndices.Clear();
            for (ShaderKeyword k = 0; k < kMaxShaderKeywords; ++k)
                if (variant.m_Keywords.Test(k))
                    variant.m_KeywordIndices.PushBack(static_cast<uint16_t>(indexOf(KeywordRegistry::GetName(k))));
        }
    }
    // Sorting moves the pairs but not their numbers: "_A" with 1 now stands before "_B" with 0. A
    // lookup must therefore go by the stored number, not the position.
    m_NameIndices.SortByKey();
}
