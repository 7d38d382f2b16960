/*
 * Turns shader property text into 32-bit ids and back. A built-in name gets an id made of a table
 * flag and an index, while other names take the next free number from a registry shared under one
 * read-write guard. Names asked for before the registry exists wait in a fixed queue.
 * CreatePropertyNameRegistry resolves that queue and only then publishes the registry pointer,
 * which every later lookup tests to see whether the registry is there.
 */
#include "Runtime/Rendering/Shaders/FastPropertyName.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <new>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Hashing/CRC32.h"
#include "Runtime/Foundation/Utilities/SpinReadWriteGuard.h"
#include "Runtime/Foundation/Utilities/Terminator.h"
#include "Runtime/GfxDevice/Core/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/Types/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/Core/GpuProgram.h"

// The devices keep built-in texture entries named by the same flag.
static_assert(FastPropertyName::kBuiltinTextureFlag == kBuiltinTextureNameFlag);

namespace
{
const char kNonInitName[] = "<noninit>";

// The map's keys are pointers, so without this order it would compare addresses and miss the same
// text held elsewhere.
struct TextLess
{
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

// Keys are copies under label Shader owned by the registry; the id table
// points at the same copies.
struct PropertyNameRegistry
{
    std::map<const char*, int32_t, TextLess> ids;
    DynamicArray<const char*> names{kMemShader};
    // Grows in step with names under the write lock, so a registered id is also the position of
    // its text in names.
    int32_t nextId = 0;
};

PropertyNameRegistry* s_Registry = nullptr;
SpinReadWriteGuard s_Guard;
PendingPropertyNames s_Pending;

// Index 3 in the matrix table gives 0x80000003, a negative int32_t, so validity has to be tested
// against -1 and not by sign.
bool FindBuiltin(const char* name, int32_t* id)
{
    int32_t index;
    uint32_t flag;
    if (FindBuiltinVector(name, &index))
        flag = FastPropertyName::kBuiltinVectorFlag;
    else if (FindBuiltinMatrix(name, &index))
        flag = FastPropertyName::kBuiltinMatrixFlag;
    else if (FindBuiltinTexture(name, &index))
        flag = FastPropertyName::kBuiltinTextureFlag;
    else
        return false;
    *id = static_cast<int32_t>(flag | static_cast<uint32_t>(index));
    return true;
}

// Looks the name up under the read lock, prepares a copy with no lock held, then looks again under
// the write lock before adding it. The unset marker text maps back to -1, and so does a name whose
// copy cannot be allocated.
int32_t ResolveName(PropertyNameRegistry& registry, const char* name)
{
    if (strcmp(name, kNonInitName) == 0)
        return -1;

    s_Guard.ReadLock();
    auto found = registry.ids.find(name);
    if (found != registry.ids.end())
    {
        int32_t id = found->second;
        s_Guard.ReadUnlock();
        return id;
    }
    s_Guard.ReadUnlock();

    int32_t id = -1;
    const bool builtin = FindBuiltin(name, &id);
    const size_t length = strlen(name);
    char* copy = static_cast<char*>(LabelAlloc(length + 1, 16, kMemShader, 0, __FILE__, __LINE__));
    if (copy == nullptr)
        return -1;
    memcpy(copy, name, length + 1);

    s_Guard.WriteLock();
    // Another thread may have added the same text between the two locks; its id wins and this copy
    // is freed.
    found = registry.ids.find(copy);
    if (found != registry.ids.end())
    {
        id = found->second;
        s_Guard.WriteUnlock();
        LabelFree(copy, kMemShader);
        return id;
    }
    // Built-in names enter the map but use up no number and get no slot in names, or later ids
    // would no longer match their positions.
    if (!builtin)
        id = registry.nextId++;
    registry.ids.emplace(copy, id);
    if (!builtin)
        registry.names.PushBack(copy);
    s_Guard.WriteUnlock();
    return id;
}
} // namespace

bool PendingPropertyNames::Append(FastPropertyName* target, const char* name)
{
    if (count >= kCapacity)
    {
        // Static initialisation: the log does not exist yet.
        fprintf(stderr, "Too many shader property names registered at start-up (max is %d).\n", kCapacity);
        TerminateProcess(-1);
        return false;
    }
    entries[count++] = Entry{target, name};
    return true;
}

void FastPropertyName::Init(const char* name)
{
    if (s_Registry == nullptr)
    {
        s_Pending.Append(this, name);
        return;
    }
    index = name != nullptr ? ResolveName(*s_Registry, name) : -1;
}

const char* FastPropertyName::GetName() const
{
    // Must come before the flag test: -1 has all bits set and would be read as a built-in texture.
    if (index == -1)
        return kNonInitName;
    const uint32_t bits = static_cast<uint32_t>(index);
    const uint32_t flag = bits & kBuiltinFlagMask;
    if (flag != 0)
    {
        const int builtin = static_cast<int>(bits & kIndexMask);
        return flag == kBuiltinVectorFlag   ? GetBuiltinVectorName(builtin)
               : flag == kBuiltinMatrixFlag ? GetBuiltinMatrixName(builtin)
                                            : GetBuiltinTextureName(builtin);
    }
    const char* name = kNonInitName;
    s_Guard.ReadLock();
    if (s_Registry != nullptr && static_cast<size_t>(index) < s_Registry->names.Size())
        name = s_Registry->names[static_cast<size_t>(index)];
    s_Guard.ReadUnlock();
    return name;
}

void CreatePropertyNameRegistry()
{
    if (s_Registry != nullptr)
        return;
    BuildBuiltinShaderParamNames();
    PropertyNameRegistry* registry = new (std::nothrow) PropertyNameRegistry();
    if (registry == nullptr)
        return;
    ResolveName(*registry, "");
    // Writes straight into each target, because Init would only queue the request again while
    // s_Registry is still null.
    for (int i = 0; i < s_Pending.count; ++i)
        s_Pending.entries[i].target->index = ResolveName(*registry, s_Pending.entries[i].name);
    s_Pending.count = 0;
    s_Registry = registry;
}

void DestroyPropertyNameRegistry()
{
    if (s_Registry == nullptr)
        return;
    // Waits for readers holding the guard; those that come later find a null pointer.
    s_Guard.WriteLock();
    PropertyNameRegistry* registry = s_Registry;
    s_Registry = nullptr;
    s_Guard.WriteUnlock();
    // The map holds every copy, built-in names included, while names lacks those, so freeing
    // through the map releases each copy once.
    for (const auto& entry : registry->ids)
        LabelFree(const_cast<char*>(entry.first), kMemShader);
    delete registry;
    DestroyBuiltinShaderParamNames();
}

bool PropertyNameRegistryExists()
{
    return s_Registry != nullptr;
}

int32_t GetPropertyIDFromString(const char* name)
{
    // A local id cannot wait in the queue for the registry.
    if (s_Registry == nullptr)
        return -1;
    FastPropertyName id;
    id.Init(name);
    return id.index;
}

uint32_t GetPropertyNameHash(const char* name)
{
    // The mask clears the top four bits, so 0xF2345678 becomes 0x02345678.
    return ComputeCRC32OfString(name) & 0x0FFFFFFFu;
}

int32_t GetPropertyIDFromNameHash(uint32_t hash)
{
    int32_t result = -1;
    s_Guard.ReadLock();
    if (s_Registry != nullptr)
    {
        // Hashes are not stored, so each call hashes every name again while it holds the read
        // lock. There is no early exit, which lets a later match replace an earlier one.
        for (const auto& entry : s_Registry->ids)
        {
            if (GetPropertyNameHash(entry.first) == hash)
                result = entry.second;
        }
    }
    s_Guard.ReadUnlock();
    return result;
}

namespace
{
// Program parameter sets name their parameters through the registry (every
// name unset while it does not exist).
class RegistryPropertyNames final : public ShaderPropertyNameInterface
{
public:
    int32_t Resolve(const char* name) override { return GetPropertyIDFromString(name); }
};

RegistryPropertyNames s_RegistryPropertyNames;
} // namespace

void InstallShaderPropertyNames()
{
    ShaderPropertyNameSeam().Install(&s_RegistryPropertyNames);
}
