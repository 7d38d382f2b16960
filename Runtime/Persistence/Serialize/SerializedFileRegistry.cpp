#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectInternals.h"
#include "Runtime/Objects/OpenHashMap.h"

namespace
{
struct IdentifierHashTraits
{
    static uint32_t Hash(const SerializedObjectIdentifier& key)
    {
        const uint64_t local = static_cast<uint64_t>(key.localIdentifierInFile);
        return JenkinsIntegerHash(
            static_cast<uint32_t>(key.serializedFileIndex) ^
            JenkinsIntegerHash(static_cast<uint32_t>(local) ^ static_cast<uint32_t>(local >> 32)));
    }
    static bool Equal(const SerializedObjectIdentifier& a, const SerializedObjectIdentifier& b) { return a == b; }
};

char* CopyText(const char* text, bool lowerCase)
{
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(LabelAlloc(length + 1, 16, kMemSerialization, 0, __FILE__, __LINE__));
    if (copy == nullptr)
        return nullptr;
    for (size_t i = 0; i <= length; ++i)
        copy[i] = lowerCase ? ToLowerAscii(text[i]) : text[i];
    return copy;
}
} // namespace

struct SerializedFileRegistry::Tables
{
    // Paths as given, in file-index order, and the lower-cased path map.
    DynamicArray<char*> paths{kMemSerialization};
    DynamicArray<char*> lowerPaths{kMemSerialization};
    OpenHashMap<const char*, int32_t, NameHashTraits> pathMap{kMemSerialization};
    OpenHashMap<SerializedObjectIdentifier, int32_t, IdentifierHashTraits> forward{kMemSerialization};
    OpenHashMap<int32_t, SerializedObjectIdentifier, IntHashTraits> reverse{kMemSerialization};
    // Objects of files that were destroyed while loaded.
    OpenHashMap<SerializedObjectIdentifier, bool, IdentifierHashTraits> destroyed{kMemSerialization};
    OpenHashMap<int32_t, Object*, IntHashTraits> loading{kMemSerialization};
};

SerializedFileRegistry::SerializedFileRegistry()
{
    m_Tables = new (LabelAlloc(sizeof(Tables), alignof(Tables), kMemSerialization, 0, __FILE__, __LINE__)) Tables();
}

SerializedFileRegistry::~SerializedFileRegistry()
{
    for (char* p : m_Tables->paths)
        LabelFree(p, kMemSerialization);
    for (char* p : m_Tables->lowerPaths)
        LabelFree(p, kMemSerialization);
    m_Tables->~Tables();
    LabelFree(m_Tables, kMemSerialization);
}

int32_t SerializedFileRegistry::InsertPathName(const char* path, bool create)
{
    if (path == nullptr)
        return -1;
    CriticalSection::AutoLock lock(m_LoadLock);
    char* lower = CopyText(path, true);
    if (lower == nullptr)
        return -1;
    if (int32_t* found = m_Tables->pathMap.Find(lower))
    {
        LabelFree(lower, kMemSerialization);
        return *found;
    }
    char* given = create ? CopyText(path, false) : nullptr;
    if (given == nullptr)
    {
        LabelFree(lower, kMemSerialization);
        return -1;
    }
    const int32_t index = static_cast<int32_t>(m_Tables->paths.Size());
    m_Tables->paths.PushBack(given);
    m_Tables->lowerPaths.PushBack(lower);
    m_Tables->pathMap.Insert(lower, index);
    return index;
}

String SerializedFileRegistry::PathIDToPathName(int32_t fileIndex) const
{
    CriticalSection::AutoLock lock(m_LoadLock);
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Tables->paths.Size())
        return String();
    return String(m_Tables->paths[static_cast<size_t>(fileIndex)]);
}

void SerializedFileRegistry::InstanceIDFromFileAndLocalID(const SerializedObjectIdentifier& reference,
                                                          int32_t& outInstanceID)
{
    outInstanceID = 0;
    if (reference.serializedFileIndex < 0 || reference.localIdentifierInFile == 0)
        return;
    CriticalSection::AutoLock lock(m_LoadLock);
    if (int32_t* found = m_Tables->forward.Find(reference))
    {
        outInstanceID = *found;
        return;
    }
    const int32_t id = m_HighestInstanceID + 2;
    if (!m_Tables->forward.Insert(reference, id))
        return;
    if (!m_Tables->reverse.Insert(id, reference))
    {
        m_Tables->forward.Erase(reference);
        return;
    }
    m_HighestInstanceID = id;
    outInstanceID = id;
}

int32_t SerializedFileRegistry::GetInstanceIDFromPathAndFileID(const String& path, int64_t localIdentifierInFile)
{
    const int32_t fileIndex = InsertPathName(path.CStr(), true);
    int32_t id = 0;
    InstanceIDFromFileAndLocalID(SerializedObjectIdentifier{fileIndex, localIdentifierInFile}, id);
    return id;
}

bool SerializedFileRegistry::InstanceIDToSerializedObjectIdentifier(int32_t instanceID,
                                                                    SerializedObjectIdentifier& out) const
{
    CriticalSection::AutoLock lock(m_LoadLock);
    if (const SerializedObjectIdentifier* found = m_Tables->reverse.Find(instanceID))
    {
        out = *found;
        return true;
    }
    out = SerializedObjectIdentifier();
    return false;
}

void SerializedFileRegistry::GetFileAndLocalID(const Object* object, SerializedObjectIdentifier& out) const
{
    out = SerializedObjectIdentifier();
    if (object != nullptr && object->IsPersistent())
        InstanceIDToSerializedObjectIdentifier(object->GetInstanceID(), out);
}

Object* SerializedFileRegistry::LoadByInstanceID(int32_t instanceID)
{
    if (IsLoading())
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                    "(Constructors of C# classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    // No serialized file can be read yet: only objects read on a loading
    // thread and not integrated are at hand.
    return FindLoadingObject(instanceID);
}

Object* SerializedFileRegistry::LoadObjectThreaded(int32_t instanceID)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    if (Object* live = FindInstanceIDInMap(instanceID))
        return live;
    Object** found = m_Tables->loading.Find(instanceID);
    return found != nullptr ? *found : nullptr;
}

Object* SerializedFileRegistry::FindLoadingObject(int32_t instanceID)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    Object** found = m_Tables->loading.Find(instanceID);
    return found != nullptr ? *found : nullptr;
}

bool SerializedFileRegistry::IsObjectAvailable(int32_t instanceID)
{
    // Objects are available only from files, which this registry cannot read yet.
    CriticalSection::AutoLock lock(m_LoadLock);
    (void)instanceID;
    return false;
}

void SerializedFileRegistry::ForgetInstanceID(int32_t instanceID, ForgetInstanceIDMode mode)
{
    Object* live = FindInstanceIDInMap(instanceID);
    if (live != nullptr && !live->IsPersistent())
        return;
    CriticalSection::AutoLock lock(m_LoadLock);
    SerializedObjectIdentifier identifier;
    if (const SerializedObjectIdentifier* found = m_Tables->reverse.Find(instanceID))
    {
        identifier = *found;
        if (mode == kForgetDestroyed && live != nullptr)
            m_Tables->destroyed.Insert(identifier, true);
        m_Tables->reverse.Erase(instanceID);
        m_Tables->forward.Erase(identifier);
    }
    if (live != nullptr)
        live->SetBelongsToFile(false);
}

bool SerializedFileRegistry::IsDestroyedInFile(const SerializedObjectIdentifier& identifier) const
{
    CriticalSection::AutoLock lock(m_LoadLock);
    return m_Tables->destroyed.Find(identifier) != nullptr;
}

void SerializedFileRegistry::AddLoadingObject(Object* object)
{
    if (object == nullptr || object->GetInstanceID() == 0)
        return;
    CriticalSection::AutoLock lock(m_LoadLock);
    m_Tables->loading.Insert(object->GetInstanceID(), object);
}

void SerializedFileRegistry::RemoveLoadingObject(int32_t instanceID)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    m_Tables->loading.Erase(instanceID);
}

SerializedFileRegistry& GetSerializedFileRegistry()
{
    static SerializedFileRegistry* registry = new (
        LabelAlloc(sizeof(SerializedFileRegistry), alignof(SerializedFileRegistry), kMemManager, 0, __FILE__, __LINE__))
        SerializedFileRegistry();
    return *registry;
}
