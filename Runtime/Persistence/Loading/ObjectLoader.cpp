#include "Runtime/Persistence/Loading/ObjectLoader.h"

#include <algorithm>
#include <new>

#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Objects/Lifetime/ObjectLoadBlocks.h"
#include "Runtime/Persistence/Loading/AwakeFromLoadQueue.h"
#include "Runtime/Persistence/Loading/PendingObjectTable.h"
#include "Runtime/Persistence/Serialize/Remapper.h"
#include "Runtime/Persistence/Serialize/LoadingScriptInterface.h"
#include "Runtime/Persistence/Serialize/SerializedFile.h"
#include "Runtime/Persistence/PersistenceInstalls.h"

namespace
{
// Below this many bytes of objects a file's objects get heap blocks of their own.
constexpr size_t kLeastCarvedBytes = 64 * 1024;

// The objects of a large file are carved from blocks sized from its object
// table (the objects still to be made).
bool BeginCarvingObjects(const SerializedFile& file, const int64_t* pathIDs, const int32_t* instanceIDs, size_t n)
{
    size_t bytes = 0;
    for (size_t i = 0; i < n; ++i)
        if (const TypeDescriptor* type = instanceIDs[i] != 0 ? file.GetTypeDescriptor(pathIDs[i]) : nullptr)
            bytes += type->size > 0 ? (static_cast<size_t>(type->size) + 15) & ~size_t(15) : 0;
    return bytes >= kLeastCarvedBytes && ObjectLoadBlocks::Begin(bytes, file.GetObjectMemoryLabel());
}

// What the object's class (or one of its bases) registered itself as to the
// binding of scripts (TypeFacts::scriptRole).
bool HasScriptRole(const Object* object, ScriptRole role)
{
    return object != nullptr && object->GetType()->facts.scriptRole == role;
}

} // namespace

void LoadProgress::Step()
{
    processed = std::min(total, processed + 1.0f);
    if (progressOutput != nullptr)
        progressOutput->store(total == 0.0f ? 1.0f : maximumProgress * processed / total, std::memory_order_relaxed);
}

void LoadProgress::ObjectLoaded(Object* object) const
{
    for (const std::pair<Callback, void*>& callback : callbacks)
        callback.first(object, callback.second);
}

ObjectLoader::ObjectLoader(SerializedFileRegistry& registry)
    : m_Registry(registry), m_LoadLock(registry.GetLoadLock()), m_Remapper(registry.GetRemapper())
{
    m_Pending = NewLabelledReported<PendingObjectTable>(kMemSerialization);
}

ObjectLoader::~ObjectLoader()
{
    // Objects still pending were never entered in the instance-id map.
    if (m_Pending != nullptr)
    {
        m_Pending->ForEach([](int32_t, PendingObjectEntry& entry) { DeleteUnregisteredObject(entry.object); });
        m_Pending->~PendingObjectTable();
        LabelFree(m_Pending, kMemSerialization);
    }
    m_Pending = nullptr;
}

bool ObjectLoader::OpenLoadSlots(int32_t firstID, size_t count)
{
    // A load started inside another keeps the outer one's slots.
    if (m_LoadSlots != nullptr || count == 0)
        return false;
    Object** slots = static_cast<Object**>(LabelAlloc(count * sizeof(Object*), 16, kMemSerialization,
                                                      kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (slots == nullptr)
        return false;
    std::fill_n(slots, count, nullptr);
    m_LoadSlots = slots;
    m_LoadSlotFirst = firstID;
    m_LoadSlotCount = count;
    return true;
}

void ObjectLoader::CloseLoadSlots()
{
    LabelFree(m_LoadSlots, kMemSerialization);
    m_LoadSlots = nullptr;
    m_LoadSlotFirst = 0;
    m_LoadSlotCount = 0;
    m_LoadFile = nullptr;
    m_LoadFileIndex = -1;
    m_LoadPathIDs = nullptr;
    m_LoadInstanceIDs = nullptr;
}

Object* ObjectLoader::ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t pathID, int32_t instanceID)
{
    int32_t classID = -1;
    SerializedScriptType script{-1, 0};
    MemoryLabel label = kMemBaseObject;
    if (!file.GetObjectInfo(pathID, classID, script, label))
        return nullptr;
    const TypeRegistry* registry = GetTypeRegistry();
    const TypeDescriptor* type =
        classID >= 0 && registry != nullptr ? registry->FindByPersistentTypeID(classID) : nullptr;
    Object* object = Object::ProduceFromType(type, instanceID, label, kCreateObjectFromNonMainThread);
    if (object == nullptr)
    {
        ErrorString(FormatString("Could not produce class with ID %d.", classID));
        return nullptr;
    }

    if (script.localID != 0 && HasScriptRole(object, kScriptRoleBehaviour))
    {
        const int32_t scriptID =
            m_Registry.LocalSerializedObjectIdentifierToInstanceID(fileIndex, script.fileIndex, script.localID);
        Object* scriptObject = GetPendingObject(scriptID);
        if (scriptObject == nullptr)
            scriptObject = FindInstanceIDInMap(scriptID);
        if (!HasScriptRole(scriptObject, kScriptRoleAsset))
            scriptObject = nullptr;
        LoadingScriptSeam()->BindBehaviourScript(object, scriptID, scriptObject);
    }
    return object;
}

PendingObjectEntry* ObjectLoader::LoadObjectIntoPendingTable(SerializedFile& file, int32_t fileIndex, int64_t pathID,
                                                             int32_t instanceID, bool readRequested)
{
    CriticalSection::AutoLock lock(m_PendingLock);
    if (PendingObjectEntry* entry = m_Pending->Find(instanceID))
    {
        if (readRequested)
            entry->readRequested = 1;
        return entry;
    }
    Object* object = ProduceObject(file, fileIndex, pathID, instanceID);
    if (object == nullptr)
        return nullptr;
    PendingObjectEntry* inserted = m_Pending->InsertObject(instanceID, object, readRequested);
    if (inserted == nullptr)
        DeleteUnregisteredObject(object);
    else
        SetLoadSlot(instanceID, object);
    return inserted;
}

void ObjectLoader::MarkObjectRead(int32_t instanceID, const TypeTree* oldTypeTree, bool converted)
{
    CriticalSection::AutoLock lock(m_PendingLock);
    ReadMark mark{instanceID, oldTypeTree, converted};
    ApplyReadMark(mark);
}

void ObjectLoader::ApplyReadMark(ReadMark& mark)
{
    if (mark.instanceID == 0)
        return;
    PendingObjectEntry* entry = m_Pending->Find(mark.instanceID);
    SetLoadSlot(mark.instanceID, nullptr);
    const bool requestRead = mark.requestRead;
    mark.instanceID = 0;
    mark.requestRead = false;
    if (entry == nullptr)
        return;
    entry->object->OnLoadedThreaded();
    entry->oldTypeTree = mark.oldTypeTree;
    entry->converted = mark.converted ? 1 : 0;
    entry->ready = 1;
    if (requestRead)
        entry->readRequested = 1;
}

void ObjectLoader::ReadObjectData(SerializedFile& file, int32_t fileIndex, int64_t pathID, Object& object,
                                  bool persistent, ReadMark& mark)
{
    bool converted = false;
    const TypeTree* oldTypeTree = nullptr;
    m_Registry.SetFileBeingRead(fileIndex);
    file.ReadObject(pathID, true, persistent, object, converted, oldTypeTree);
    m_Registry.SetFileBeingRead(-1);
    mark = ReadMark{object.GetInstanceID(), converted ? oldTypeTree : nullptr, converted};
}

void ObjectLoader::ReadObjectData(SerializedFile& file, int32_t fileIndex, int64_t pathID, Object& object,
                                  bool persistent)
{
    ReadMark mark;
    ReadObjectData(file, fileIndex, pathID, object, persistent, mark);
    MarkObjectRead(mark.instanceID, mark.oldTypeTree, mark.converted);
}

void ObjectLoader::ReadScriptOfBehaviour(SerializedFile& file, int32_t fileIndex, int64_t pathID)
{
    // The preload order of a bundle's asset puts its scripts first; an asset
    // without a preload range (or a behaviour reached through a reference)
    // finds its script read here instead, before its own read begins.
    int32_t classID = -1;
    SerializedScriptType script{-1, 0};
    MemoryLabel label = kMemBaseObject;
    if (!file.GetObjectInfo(pathID, classID, script, label) || script.localID == 0)
        return;
    const int32_t scriptID =
        m_Registry.LocalSerializedObjectIdentifierToInstanceID(fileIndex, script.fileIndex, script.localID);
    if (scriptID == 0 || FindInstanceIDInMap(scriptID) != nullptr || GetReadyPendingObject(scriptID) != nullptr)
        return;
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(scriptID, identifier))
        return;
    SerializedFile* scriptFile = m_Registry.FileContainingObject(identifier);
    const TypeDescriptor* scriptClass =
        scriptFile != nullptr ? scriptFile->GetTypeDescriptor(identifier.localIdentifierInFile) : nullptr;
    if (scriptClass == nullptr || scriptClass->facts.scriptRole != kScriptRoleAsset)
        return;
    if (const PendingObjectEntry* entry = LoadObjectIntoPendingTable(*scriptFile, identifier.serializedFileIndex,
                                                                     identifier.localIdentifierInFile, scriptID, true))
        ReadObjectData(*scriptFile, identifier.serializedFileIndex, identifier.localIdentifierInFile, *entry->object,
                       true);
}

PendingObjectEntry* ObjectLoader::PendingEntryOfID(int32_t instanceID, bool readRequested,
                                                   SerializedObjectIdentifier& identifier, SerializedFile*& file)
{
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    file = m_Registry.FileContainingObject(identifier);
    if (file == nullptr)
        return nullptr;
    return LoadObjectIntoPendingTable(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile,
                                      instanceID, readRequested);
}

Object* ObjectLoader::LoadObject(int32_t instanceID)
{
    CriticalSection::AutoLock load(m_LoadLock);
    {
        CriticalSection::AutoLock pending(m_PendingLock);
        const PendingObjectEntry* entry = m_Pending->Find(instanceID);
        if (entry != nullptr && entry->readRequested != 0)
            return entry->object;
    }
    SerializedObjectIdentifier identifier;
    SerializedFile* file = nullptr;
    const PendingObjectEntry* entry = PendingEntryOfID(instanceID, true, identifier, file);
    if (entry == nullptr)
        return nullptr;
    // The entry may move while the object is read (placeholders are added).
    Object* object = entry->object;
    ReadScriptOfBehaviour(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile);
    ReadObjectData(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile, *object, true);
    return object;
}

Object* ObjectLoader::TakeReadyObject(int32_t instanceID)
{
    Object* object = nullptr;
    {
        CriticalSection::AutoLock pending(m_PendingLock);
        PendingObjectEntry* entry = m_Pending->Find(instanceID);
        if (entry == nullptr || entry->ready == 0)
            return nullptr;
        object = entry->object;
        m_Pending->Erase(instanceID);
        Object::RegisterInstanceWithID(object);
    }
    AwakeFromLoadQueue::AwakeSingleLoadedObject(*object);
    return object;
}

Object* ObjectLoader::LoadByInstanceID(int32_t instanceID)
{
    if (Object* ready = TakeReadyObject(instanceID))
        return ready;
    CriticalSection::AutoLock load(m_LoadLock);
    if (m_Registry.GetFileBeingRead() != -1)
    {
        ErrorString("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                    "(Constructors of C# classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = LoadObject(instanceID);
    if (object != nullptr)
        IntegrateAllPendingObjects();
    return object;
}

Object* ObjectLoader::FindOrCreateObjectThreaded(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    if (Object* unread = FindUnreadLoadObject(instanceID))
        return unread;
    {
        // A pending object is never in the instance-id map, so the order of
        // the two lookups does not matter; the pending table answers most
        // lookups of a load without a probe.
        CriticalSection::AutoLock pending(m_PendingLock);
        if (const PendingObjectEntry* entry = m_Pending->Find(instanceID))
            return entry->object;
        // Most ids a load asks for here were made by the load itself, after
        // every object of the map.
        if (Object* live = MayBeInInstanceIDMap(instanceID) ? FindInstanceIDInMap(instanceID) : nullptr)
            return live;
        // An object the running whole-file load has still to read is made
        // from its own table: its file is open and lists it.
        if (int64_t pathID = 0; LoadTablePathID(instanceID, pathID))
        {
            const PendingObjectEntry* entry =
                LoadObjectIntoPendingTable(*m_LoadFile, m_LoadFileIndex, pathID, instanceID, false);
            return entry != nullptr ? entry->object : nullptr;
        }
        // The thread of a batch load holds the load lock already: the
        // placeholder of an object of an open file is made under this same
        // hold of the pending lock. A file still to be opened is opened
        // without it, so that the main thread never waits on file reads.
        if (m_LoadLock.IsOwnedByCurrentThread())
        {
            SerializedObjectIdentifier identifier;
            if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
                return nullptr;
            if (m_Registry.IsFileOpen(identifier.serializedFileIndex))
            {
                SerializedFile* file = m_Registry.FileContainingObject(identifier);
                const PendingObjectEntry* entry =
                    file != nullptr ? LoadObjectIntoPendingTable(*file, identifier.serializedFileIndex,
                                                                 identifier.localIdentifierInFile, instanceID, false)
                                    : nullptr;
                return entry != nullptr ? entry->object : nullptr;
            }
        }
    }
    CriticalSection::AutoLock load(m_LoadLock);
    SerializedObjectIdentifier identifier;
    SerializedFile* file = nullptr;
    const PendingObjectEntry* entry = PendingEntryOfID(instanceID, false, identifier, file);
    return entry != nullptr ? entry->object : nullptr;
}

Object* ObjectLoader::GetPendingObject(int32_t instanceID)
{
    CriticalSection::AutoLock pending(m_PendingLock);
    const PendingObjectEntry* entry = m_Pending->Find(instanceID);
    return entry != nullptr ? entry->object : nullptr;
}

Object* ObjectLoader::GetReadyPendingObject(int32_t instanceID)
{
    CriticalSection::AutoLock pending(m_PendingLock);
    const PendingObjectEntry* entry = m_Pending->Find(instanceID);
    return entry != nullptr && entry->ready != 0 ? entry->object : nullptr;
}

void ObjectLoader::AddLoadingObject(Object* object)
{
    if (object == nullptr || object->GetInstanceID() == 0)
        return;
    CriticalSection::AutoLock pending(m_PendingLock);
    PendingObjectEntry entry;
    entry.object = object;
    entry.ready = 1;
    entry.readRequested = 1;
    m_Pending->Insert(object->GetInstanceID(), entry);
}

void ObjectLoader::RemoveLoadingObject(int32_t instanceID)
{
    CriticalSection::AutoLock pending(m_PendingLock);
    m_Pending->Erase(instanceID);
}

void ObjectLoader::ExcludeLoadedInstanceIDs(int32_t* instanceIDs, size_t count)
{
    {
        CriticalSection::AutoLock pending(m_PendingLock);
        if (!m_Pending->Empty())
            for (size_t i = 0; i < count; ++i)
                if (instanceIDs[i] != 0 && m_Pending->Find(instanceIDs[i]) != nullptr)
                    instanceIDs[i] = 0;
    }
    ClearLiveInstanceIDs(instanceIDs, count);
}

void ObjectLoader::LoadObjects(const int32_t* instanceIDs, size_t count, LoadProgress& progress)
{
    if (count == 0)
        return;
    CriticalSection::AutoLock load(m_LoadLock);
    DynamicArray<int32_t> ids(kMemTempAlloc);
    ids.Assign(instanceIDs, count);
    ExcludeLoadedInstanceIDs(ids.Data(), ids.Size());
    for (int32_t id : ids)
    {
        progress.Step();
        if (id == 0)
            continue;
        SerializedObjectIdentifier identifier;
        SerializedFile* file = nullptr;
        const PendingObjectEntry* entry = PendingEntryOfID(id, true, identifier, file);
        if (entry == nullptr)
            continue;
        Object* object = entry->object;
        ReadScriptOfBehaviour(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile);
        ReadObjectData(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile, *object, true);
        progress.ObjectLoaded(object);
    }
    ReadPendingObjects();
}

int ObjectLoader::LoadFileCompletely(const String& path, DynamicArray<int64_t>& pathIDs,
                                     DynamicArray<int32_t>& instanceIDs, int32_t count, bool preallocateIDs,
                                     LoadProgress& progress)
{
    CriticalSection::AutoLock load(m_LoadLock);
    const int32_t fileIndex = m_Registry.InsertPathName(path.CStr(), true);
    SerializedFileRecord* record = fileIndex != -1 ? m_Registry.GetFileRecord(fileIndex) : nullptr;
    if (record == nullptr || record->file == nullptr)
        return 1;
    SerializedFile* file = record->file;
    file->Retain();

    size_t n = count < 0 ? 0 : std::min(static_cast<size_t>(count), pathIDs.Size());
    if (count == -1)
    {
        pathIDs.Clear();
        m_Registry.GetAllFileIDs(path, pathIDs);
        n = pathIDs.Size();
        progress.total += static_cast<float>(n);
    }
    instanceIDs.Clear();
    instanceIDs.Resize(n, 0);
    if (instanceIDs.Size() != n)
    {
        file->Release();
        return 1;
    }

    // The ids this load hands out start after the highest so far: the
    // pending table indexes that window densely while the file loads.
    const int32_t firstNewID = m_Remapper->GetHighestInstanceID() + 2;
    bool windowOpen = false;
    {
        CriticalSection::AutoLock pending(m_PendingLock);
        windowOpen = n > 0 && m_Pending->OpenIdWindow(firstNewID, 4 * n + 1024);
        // Every object of the file gets an entry; a failure only leaves the
        // array to grow as it goes.
        m_Pending->ReserveEntries(n);
    }
    bool fileTableOpen = false;
    bool slotsOpen = false;
    if (!preallocateIDs && n > 0)
    {
        const auto [lowest, highest] = std::minmax_element(pathIDs.begin(), pathIDs.begin() + n);
        fileTableOpen = m_Remapper->OpenFileTable(fileIndex, *lowest, *highest, n);
    }

    if (preallocateIDs)
    {
        int64_t highest = 0;
        for (size_t i = 0; i < n; ++i)
            highest = std::max(highest, pathIDs[i]);
        const int32_t start = m_Remapper->PreallocateRange(fileIndex, highest);
        // Sparse path ids would make the slots outgrow the load.
        if (highest >= 0 && static_cast<uint64_t>(highest) < 4 * static_cast<uint64_t>(n) + 1024)
            slotsOpen = OpenLoadSlots(start, static_cast<size_t>(highest) + 1);
        for (size_t i = 0; i < n; ++i)
            instanceIDs[i] =
                static_cast<int32_t>(static_cast<uint32_t>(start) + 2u * static_cast<uint32_t>(pathIDs[i]));
    }
    else
    {
        // New ids of this load are handed out in order from firstNewID.
        slotsOpen = n > 0 && OpenLoadSlots(firstNewID, n);
        // Every object of the file, each listed and not destroyed: the load's
        // own table finds the objects its reads refer to.
        if (slotsOpen && count == -1)
        {
            m_LoadFile = file;
            m_LoadFileIndex = fileIndex;
            m_LoadPathIDs = pathIDs.Data();
            m_LoadInstanceIDs = instanceIDs.Data();
        }
        constexpr size_t kAhead = 24;
        const bool made = m_Remapper->GetOrCreateFileInstanceIDs(fileIndex, pathIDs.Data(), n, instanceIDs.Data());
        for (size_t i = 0; i < n && !made; ++i)
        {
            if (i + kAhead < n)
                m_Remapper->Prefetch(SerializedObjectIdentifier{fileIndex, pathIDs[i + kAhead]});
            instanceIDs[i] = m_Remapper->GetOrCreateInstanceID(SerializedObjectIdentifier{fileIndex, pathIDs[i]});
        }
        ExcludeLoadedInstanceIDs(instanceIDs.Data(), n);
    }

    // Without per-object callbacks an object is marked read a few objects
    // after its own read, in the hold of the pending lock that produces a
    // later object, so that the references of the objects after it (a
    // transform's to its game object and parent) find it unread in the
    // load's slots, without the pending lock; the marks keep their order.
    // An object made earlier as a placeholder and not yet read (a parent
    // reading its children's references) is read without taking the lock;
    // its read request is recorded with its mark.
    const bool mergeMarks = progress.callbacks.empty();
    // The home bucket of an object is fetched this many objects before its
    // turn: an object is often inserted earlier, as a placeholder, when one
    // before it refers to it.
    constexpr size_t kInsertAhead = 32;
    constexpr size_t kMarksBehind = 32;
    constexpr size_t kMarkRing = 64;
    ReadMark marks[kMarkRing];
    size_t marked = 0; // the objects before this index are marked read
    auto markUpTo = [&](size_t end)
    {
        for (; marked < end; ++marked)
            ApplyReadMark(marks[marked % kMarkRing]);
    };
    const bool carving = BeginCarvingObjects(*file, pathIDs.Data(), instanceIDs.Data(), n);
    for (size_t i = 0; i < n; ++i)
    {
        Object* object = instanceIDs[i] != 0 ? FindUnreadLoadObject(instanceIDs[i]) : nullptr;
        if (object == nullptr || i - marked >= kMarkRing)
        {
            CriticalSection::AutoLock pending(m_PendingLock);
            markUpTo(i + 1 > kMarksBehind ? i + 1 - kMarksBehind : 0);
            if (i + kInsertAhead < n)
                m_Pending->Prefetch(instanceIDs[i + kInsertAhead]);
            progress.Step();
            if (object == nullptr && instanceIDs[i] != 0)
                if (const PendingObjectEntry* entry =
                        LoadObjectIntoPendingTable(*file, fileIndex, pathIDs[i], instanceIDs[i], true))
                    object = entry->object;
        }
        else
            progress.Step();
        if (object == nullptr)
            continue;
        ReadMark& mark = marks[i % kMarkRing];
        // Objects of a preallocated range are loaded as non-persistent objects.
        ReadObjectData(*file, fileIndex, pathIDs[i], *object, !preallocateIDs, mark);
        mark.requestRead = true;
        if (!mergeMarks)
        {
            {
                CriticalSection::AutoLock pending(m_PendingLock);
                ApplyReadMark(mark);
            }
            progress.ObjectLoaded(object);
        }
    }
    {
        CriticalSection::AutoLock pending(m_PendingLock);
        markUpTo(n);
    }
    if (slotsOpen)
        CloseLoadSlots();
    ReadPendingObjects();
    if (carving)
        ObjectLoadBlocks::End();
    if (preallocateIDs)
        m_Remapper->ClearPreallocatedRange();
    if (fileTableOpen)
        m_Remapper->CloseFileTable();
    if (windowOpen)
    {
        CriticalSection::AutoLock pending(m_PendingLock);
        m_Pending->CloseIdWindow();
    }
    file->Release();
    return 0;
}

int ObjectLoader::LoadFileCompletely(const String& path)
{
    CriticalSection::AutoLock load(m_LoadLock);
    LoadProgress progress;
    DynamicArray<int64_t> pathIDs(kMemTempAlloc);
    DynamicArray<int32_t> instanceIDs(kMemTempAlloc);
    const int result = LoadFileCompletely(path, pathIDs, instanceIDs, -1, false, progress);
    IntegratePendingObjects();
    return result;
}

void ObjectLoader::ReadPendingObjects()
{
    CriticalSection::AutoLock load(m_LoadLock);
    for (;;)
    {
        DynamicArray<int32_t> unread(kMemTempAlloc);
        {
            CriticalSection::AutoLock pending(m_PendingLock);
            // Usually every entry was asked for: learning that from the dense
            // entries spares a walk of the buckets.
            if (!m_Pending->AnyEntry([](const PendingObjectEntry& entry) { return entry.readRequested == 0; }))
                return;
            m_Pending->ForEach(
                [&](int32_t id, PendingObjectEntry& entry)
                {
                    if (entry.readRequested == 0)
                        unread.PushBack(id);
                });
        }
        if (unread.Empty())
            return;
        for (int32_t id : unread)
        {
            if (LoadObject(id) != nullptr)
                continue;
            // A placeholder that cannot be read any more (its file went away)
            // is dropped rather than asked for again and again.
            CriticalSection::AutoLock pending(m_PendingLock);
            if (PendingObjectEntry* entry = m_Pending->Find(id); entry != nullptr && entry->readRequested == 0)
            {
                Object* object = entry->object;
                m_Pending->Erase(id);
                SetLoadSlot(id, nullptr);
                DeleteUnregisteredObject(object);
            }
        }
    }
}

void ObjectLoader::IntegratePendingObjects()
{
    AwakeFromLoadQueue queue(kMemDynamicArray);
    {
        CriticalSection::AutoLock pending(m_PendingLock);
        m_Pending->ForEach([&](int32_t, PendingObjectEntry& entry) { queue.Add(*entry.object); });
        m_Pending->Clear();
    }
    queue.RegisterObjects();
    queue.AwakeFromLoadThreaded();
}

void ObjectLoader::IntegrateAllPendingObjects()
{
    CriticalSection::AutoLock load(m_LoadLock);
    CriticalSection::AutoLock pending(m_PendingLock);
    while (!m_Pending->Empty())
    {
        ReadPendingObjects();
        IntegratePendingObjects();
    }
}

void ObjectLoader::MovePendingObjectsToAwakeQueue(const int32_t* instanceIDs, size_t count, AwakeFromLoadQueue& queue)
{
    CriticalSection::AutoLock pending(m_PendingLock);
    for (size_t i = 0; i < count; ++i)
    {
        if (PendingObjectEntry* entry = m_Pending->Find(instanceIDs[i]))
        {
            queue.Add(*entry->object);
            m_Pending->Erase(instanceIDs[i]);
        }
    }
}

void ObjectLoader::CollectPendingObjects(AwakeFromLoadQueue& queue)
{
    CriticalSection::AutoLock pending(m_PendingLock);
    m_Pending->ForEach([&](int32_t, PendingObjectEntry& entry) { queue.Add(*entry.object); });
}

void ObjectLoader::QueueAllPendingForIntegration(DynamicArray<int32_t>& integrationQueue)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    CollectPendingObjects(queue);
    for (int bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount; ++bucket)
        for (const AwakeFromLoadQueue::Item& item : queue.GetBucket(bucket))
            integrationQueue.PushBack(item.instanceID);
}

bool ObjectLoader::ReloadFromDisk(Object* object)
{
    if (object == nullptr)
        return false;
    CriticalSection::AutoLock load(m_LoadLock);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(object->GetInstanceID(), identifier))
    {
        ErrorStringObject("Trying to reload asset from disk that is not stored on disk", object);
        return false;
    }
    SerializedFile* file = m_Registry.FileContainingObject(identifier);
    if (file == nullptr)
    {
        ErrorStringObject("Trying to reload asset but can't find object on disk", object);
        return false;
    }
    bool converted = false;
    const TypeTree* oldTypeTree = nullptr;
    m_Registry.SetFileBeingRead(identifier.serializedFileIndex);
    file->ReadObject(identifier.localIdentifierInFile, true, true, *object, converted, oldTypeTree);
    object->OnLoadedThreaded();
    m_Registry.SetFileBeingRead(-1);
    AwakeFromLoadQueue::AwakeSingleLoadedObject(*object);
    IntegrateAllPendingObjects();
    return true;
}

bool ObjectLoader::TryTakeReadyObject(int32_t instanceID, Object*& out)
{
    out = nullptr;
    if (!m_PendingLock.TryLock())
        return false;
    PendingObjectEntry* entry = m_Pending->Find(instanceID);
    if (entry != nullptr && entry->ready != 0)
    {
        out = entry->object;
        m_Pending->Erase(instanceID);
        Object::RegisterInstanceWithID(out);
    }
    m_PendingLock.Unlock();
    if (out != nullptr)
        AwakeFromLoadQueue::AwakeSingleLoadedObject(*out);
    return true;
}

namespace
{
// The object model loads through the loader, its store.
class RegistryObjectStore final : public PersistentObjectStoreInterface
{
public:
    PersistentObjectStore& GetStore() override { return GetObjectLoader(); }
};
RegistryObjectStore s_RegistryObjectStore;
} // namespace

void InstallPersistentObjectStore()
{
    PersistentObjectStoreSeam().Install(&s_RegistryObjectStore);
}
