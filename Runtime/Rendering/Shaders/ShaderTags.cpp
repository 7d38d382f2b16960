/*
 * Maps tag names, ignoring case, to small integer ids and back. InitShaderTags must run first,
 * since lookups before it give -1. Lookups share a read lock, and only a new name takes the write
 * lock.
 */
#include "Runtime/Rendering/Shaders/ShaderTags.h"

#include <cstring>
#include <map>
#include <new>

#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Utilities/SpinReadWriteGuard.h"

namespace
{
struct CaseInsensitiveLess
{
    bool operator()(const char* a, const char* b) const { return CaseInsensitiveCompare(a, b) < 0; }
};

// Keys are copies owned by the registry (label Shader).
using TagMap = std::map<const char*, ShaderTagID, CaseInsensitiveLess>;

TagMap* s_Tags = nullptr;
SpinReadWriteGuard s_Guard;

const char* const kBuiltinTags[kShaderTagBuiltinCount] = {
    "LIGHTMODE", "SHADOWCASTER",   "SHADOWCOLLECTOR",      "Vertex",          "VertexLM",      "VertexLMRGBM", "true",
    "QUEUE",     "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS"};
} // namespace

ShaderTagID GetShaderTagID(const String& name)
{
    if (s_Tags == nullptr)
        return -1;
    s_Guard.ReadLock();
    TagMap::const_iterator found = s_Tags->find(name.CStr());
    if (found != s_Tags->end())
    {
        ShaderTagID id = found->second;
        s_Guard.ReadUnlock();
        return id;
    }
    s_Guard.ReadUnlock();

    // The key is copied before the write lock is taken, which keeps the allocation out of the
    // locked section.
    const size_t length = name.Length();
    char* copy = static_cast<char*>(LabelAlloc(length + 1, 16, kMemShader, 0, __FILE__, __LINE__));
    if (copy == nullptr)
        return -1;
    memcpy(copy, name.CStr(), length);
    copy[length] = '\0';

    s_Guard.WriteLock();
    // Another thread may have added the same name between the two locks, so it is searched again
    // and the spare copy freed.
    found = s_Tags->find(copy);
    ShaderTagID id;
    if (found != s_Tags->end())
    {
        id = found->second;
        s_Guard.WriteUnlock();
        LabelFree(copy, kMemShader);
        return id;
    }
    // Ids count up from 0 in order of registration; they stay unique because entries are not
    // removed singly.
    id = static_cast<ShaderTagID>(s_Tags->size());
    s_Tags->emplace(copy, id);
    s_Guard.WriteUnlock();
    return id;
}

String GetShaderTagName(ShaderTagID id)
{
    if (s_Tags != nullptr)
    {
        s_Guard.ReadLock();
        for (const TagMap::value_type& entry : *s_Tags)
        {
            if (entry.second == id)
            {
                // The name is copied under the lock, in the spelling first registered: "LightMode"
                // comes back as "LIGHTMODE".
                String name(entry.first);
                s_Guard.ReadUnlock();
                return name;
            }
        }
        s_Guard.ReadUnlock();
    }
    return String("<unknown tag>");
}

void InitShaderTags()
{
    if (s_Tags != nullptr)
        return;
    s_Tags = new (std::nothrow) TagMap();
    if (s_Tags == nullptr)
        return;
    // Registration order fixes the built-in ids, so LIGHTMODE gets 0 and SHADOWCASTER 1;
    // reordering the table would renumber them.
    for (const char* tag : kBuiltinTags)
        GetShaderTagID(String(tag));
}

void CleanupShaderTags()
{
    if (s_Tags == nullptr)
        return;
    s_Guard.WriteLock();
    // The map does not own its key strings, so they are freed first; deleting it afterwards
    // compares no keys.
    for (const TagMap::value_type& entry : *s_Tags)
        LabelFree(const_cast<char*>(entry.first), kMemShader);
    delete s_Tags;
    s_Tags = nullptr;
    s_Guard.WriteUnlock();
}
