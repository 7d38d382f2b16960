/*
 * Maps shader keyword names to small indices and keeps keyword sets as bits at those indices.
 * CreateKeywordRegistry must run first; it registers the built-in names, and GetOrCreate then adds
 * unknown names as they turn up. The parsing and listing functions at the end convert between text
 * and bit sets through that registry. Access to the name map is guarded by s_Guard, with lookups
 * on the reader side and insertions on the writer side.
 */
#include "Runtime/Rendering/Shaders/ShaderKeywords.h"

#include <map>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/DeferredCreateDestroy.h"
#include "Runtime/Rendering/Shaders/ShaderTags.h"
#include "Runtime/Foundation/Utilities/LogMessageOnce.h"
#include "Runtime/Foundation/Utilities/SpinReadWriteGuard.h"

namespace
{
// The position is the index: CreateKeywordRegistry adds the names in this order to an empty
// registry, so SPOT gets 0 and POINT gets 3. Moving an entry changes the indices of those around
// it.
const char* const kBuiltinKeywords[kKeywordBuiltinCount] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED",
    "DYNAMICLIGHTMAP_ON",
    "LIGHTMAP_SHADOW_MIXING",
    "SHADOWS_SHADOWMASK",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "SORVI_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
    "INSTANCING_ON",
    "PROCEDURAL_INSTANCING_ON",
    "SORVI_SINGLE_PASS_STEREO",
    "ETC1_EXTERNAL_ALPHA",
    "STEREO_INSTANCING_ON",
    "STEREO_MULTIVIEW_ON",
    "EDITOR_VISUALIZATION",
};

// Byte-wise order (unsigned bytes, the shorter prefix first), as strcmp gives.
struct TextLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

struct Registry
{
    // The keys are copies allocated in GetOrCreate and compared by text, not by address.
    // DestroyKeywordRegistry has to free them, as the map holds bare pointers.
    std::map<const char*, ShaderKeyword, TextLess> indices;
    int count = 0;
};

Registry* s_Registry = nullptr;
SpinReadWriteGuard s_Guard;

// Logged while the reader side is held.
ShaderKeyword ReportOverflow(const Registry& registry, const char* name)
{
    String text = FormatString("Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\nYou will "
                               "have to delete some shaders or make them use less keywords.\nKeywords used in project "
                               "now:",
                               kMaxShaderKeywords, name);
    for (const auto& entry : registry.indices)
    {
        text.Append(" ");
        text.Append(entry.first);
    }
    LogMessageOnce(text.CStr(), 1, nullptr);
    return kMaxShaderKeywords - 1;
}
} // namespace

bool KeywordBitSet::IsEmpty() const
{
    for (uint32_t word : words)
        if (word != 0)
            return false;
    return true;
}

int KeywordBitSet::Count() const
{
    int count = 0;
    for (uint32_t word : words)
        count += __builtin_popcount(word);
    return count;
}

KeywordBitSet& KeywordBitSet::operator|=(const KeywordBitSet& other)
{
    for (int i = 0; i < kMaxShaderKeywords / 32; ++i)
        words[i] |= other.words[i];
    return *this;
}

ShaderKeyword KeywordRegistry::GetOrCreate(const char* name)
{
    if (name == nullptr || s_Registry == nullptr)
        return 0;
    // A known name needs only the reader side, so threads looking up existing keywords do not
    // block each other.
    s_Guard.ReadLock();
    Registry& registry = *s_Registry;
    auto found = registry.indices.find(name);
    if (found != registry.indices.end())
    {
        const ShaderKeyword index = found->second;
        s_Guard.ReadUnlock();
        return index;
    }
    if (registry.count >= kMaxShaderKeywords)
    {
        const ShaderKeyword index = ReportOverflow(registry, name);
        s_Guard.ReadUnlock();
        return index;
    }
    s_Guard.ReadUnlock();

    // The map keeps the pointer, so the caller's text is copied first. This happens between the
    // two locks, which keeps the copying out of the writer's section.
    const size_t length = strlen(name);
    char* copy = static_cast<char*>(LabelAlloc(length + 1, 16, kMemShader, 0, __FILE__, __LINE__));
    memcpy(copy, name, length + 1);

    s_Guard.WriteLock();
    // Another thread may have added the same name after the reader side was released. Its index is
    // then used and this copy is freed, so one name does not get two indices.
    found = registry.indices.find(copy);
    if (found != registry.indices.end())
    {
        const ShaderKeyword index = found->second;
        s_Guard.WriteUnlock();
        LabelFree(copy, kMemShader);
        return index;
    }
    // The last slot may also have been taken in that gap. The report only reads the map, so it
    // runs under the reader side.
    if (registry.count >= kMaxShaderKeywords)
    {
        s_Guard.WriteUnlock();
        LabelFree(copy, kMemShader);
        s_Guard.ReadLock();
        const ShaderKeyword index = ReportOverflow(registry, name);
        s_Guard.ReadUnlock();
        return index;
    }
    // Indices are handed out in sequence: with 32 keywords registered, the next one gets 32 and
    // the count becomes 33.
    const ShaderKeyword index = registry.count++;
    registry.indices.emplace(copy, index);
    s_Guard.WriteUnlock();
    return index;
}

const char* KeywordRegistry::GetName(ShaderKeyword index)
{
    // The map is ordered by name, so finding an index means walking it. An unknown index gives an
    // empty string; otherwise the pointer is the registry's own key and stays valid until
    // DestroyKeywordRegistry.
    const char* name = "";
    s_Guard.ReadLock();
    if (s_Registry != nullptr)
    {
        for (const auto& entry : s_Registry->indices)
        {
            if (entry.second == index)
            {
                name = entry.first;
                break;
            }
        }
    }
    s_Guard.ReadUnlock();
    return name;
}

int KeywordRegistry::GetCount()
{
    s_Guard.ReadLock();
    const int count = s_Registry != nullptr ? s_Registry->count : 0;
    s_Guard.ReadUnlock();
    return count;
}

void CreateKeywordRegistry()
{
    if (s_Registry != nullptr)
        return;
    s_Registry = new (std::nothrow) Registry();
    if (s_Registry == nullptr)
        return;
    for (const char* name : kBuiltinKeywords)
        KeywordRegistry::GetOrCreate(name);
}

void DestroyKeywordRegistry()
{
    s_Guard.WriteLock();
    Registry* registry = s_Registry;
    // Detached under the writer side, so a GetName or GetCount that takes the guard afterwards
    // sees null; the memory is freed outside the lock.
    s_Registry = nullptr;
    s_Guard.WriteUnlock();
    if (registry == nullptr)
        return;
    for (const auto& entry : registry->indices)
        LabelFree(const_cast<char*>(entry.first), kMemShader);
    delete registry;
}

namespace
{
// The shader module's first start-up step: keywords, then the tag table.
void CreateKeywordsAndTags(void*)
{
    CreateKeywordRegistry();
    InitShaderTags();
}

void DestroyKeywordsAndTags(void*)
{
    // Undoes CreateKeywordsAndTags in reverse order.
    CleanupShaderTags();
    DestroyKeywordRegistry();
}

// The initialiser exists for its side effect: the comma expression registers the pair during
// static initialisation and then yields true.
[[maybe_unused]] const bool s_Registered =
    (RegisterDeferredStaticFunction(&CreateKeywordsAndTags, &DestroyKeywordsAndTags, kDeferredOrderNormal, nullptr),
     true);
} // namespace

void ParseKeywordString(const char* text, KeywordBitSet& keywords)
{
    keywords.ClearAll();
    if (text == nullptr)
        return;
    const size_t length = strlen(text);
    // Long texts take their token buffer from the temporary allocator.
    char stackBuffer[2000];
    // No token is longer than the text, so one buffer of that size serves them all. A length of
    // 1998 still uses the stack; 1999 allocates.
    char* buffer = length + 1 < sizeof(stackBuffer)
                       ? stackBuffer
                       : static_cast<char*>(LabelAlloc(length + 1, 1, kMemTempAlloc, 0, __FILE__, __LINE__));
    size_t position = 0;
    while (position <= length)
    {
        const char* space = strchr(text + position, ' ');
        const size_t end = space != nullptr ? static_cast<size_t>(space - text) : length;
        // Skips empty tokens: in "SPOT  POINT" with two spaces, the second space is found at
        // position 5 itself, so nothing is added and parsing resumes at 6. A trailing space ends
        // the same way, at the terminator.
        if (end > position)
        {
            memcpy(buffer, text + position, end - position);
            buffer[end - position] = '\0';
            keywords.Set(KeywordRegistry::GetOrCreate(buffer));
        }
        if (space == nullptr)
            break;
        position = end + 1;
    }
    if (buffer != stackBuffer)
        LabelFree(buffer, kMemTempAlloc);
}

void JoinKeywordNames(const std::vector<const char*>& names, String& text)
{
    size_t total = 0;
    // One separator is counted for each name after the first: "SPOT" and "POINT" need 4 + 1 + 5 =
    // 10 characters.
    for (const char* name : names)
        total += strlen(name) + (total != 0 ? 1 : 0);
    text.Clear();
    text.Reserve(total);
    for (const char* name : names)
    {
        if (!text.Empty())
            text.Append(" ");
        text.Append(name);
    }
}

std::vector<const char*> GetKeywordNames(const KeywordBitSet& keywords)
{
    std::vector<const char*> names;
    // Names come out in index order, not in the order they were enabled. The pointers are borrowed
    // from the registry and must not outlive it.
    for (ShaderKeyword i = 0; i < kMaxShaderKeywords; ++i)
        if (keywords.Test(i))
            names.push_back(KeywordRegistry::GetName(i));
    return names;
}
