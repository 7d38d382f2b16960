#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/LabelledStlAllocator.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Objects/Lifetime/PersistentObjectStore.h"
#include "Runtime/Persistence/Serialize/FileIdentifier.h"

class Object;
class SerializedFile;
class TypeTree;
struct TypeDescriptor;
class AwakeFromLoadQueue;
class PendingObjectTable;
struct PendingObjectEntry;
class Remapper;

// The registry lives as long as the process: its tables take their storage
// under its own label.
template <class T> using RegistryAllocator = LabelledStlAllocator<T, kMemSerialization>;
template <class T> using RegistryVector = std::vector<T, RegistryAllocator<T>>;

// What the registry keeps per file index.
struct SerializedFileRecord
{
    SerializedFile* file = nullptr;
    // The highest local identifier seen in the file over all its openings.
    int64_t highestLocalID = 0;
    // Local identifiers of objects destroyed while known; null until needed.
    DynamicArray<int64_t>* destroyedObjects = nullptr;
    // Result of the last attempt to open the file: 0 success, 1 a newer format
    // version than supported, -1 invalid.
    int32_t loadResult = 0;
    // The object entry that made the last attempt fail (SerializedFile::GetRefusedObjectID).
    int64_t refusedObjectID = 0;
};

// A sorted vector of (key, value) pairs with insert-unless-present.
struct FileIDTable
{
    struct Entry
    {
        int32_t key;
        int32_t value;
    };
    bool sorted = true;
    DynamicArray<Entry> entries{kMemSerialization};

    void Insert(int32_t key, int32_t value);
    // The value of the key, or false.
    bool Find(int32_t key, int32_t& value) const;
    void Clear() { entries.Clear(); }
};

// Supplied by the caller of a batch load.
struct LoadProgress
{
    using Callback = void (*)(Object* object, void* userData);
    // Read by the main thread while the loading thread writes it.
    std::atomic<float>* progressOutput = nullptr;
    float maximumProgress = 1.0f;
    float total = 0.0f;
    float processed = 0.0f;
    std::vector<std::pair<Callback, void*>> callbacks;

    void Step();
    void ObjectLoaded(Object* object) const;
};

// The single owner of every open serialized file and the authority on the
// instance ids of persistent objects. Every path gets a file index; every
// (file index, local id) pair gets one positive even instance id (2, 4, 6,
// ...) and back; a file is opened the first time one of its objects is
// needed, and its references (file id, path id) are turned into global file
// indices through per-file tables. Lock order: load lock, pending lock, the
// object lock; the explicit-stream lock is innermost.
class SerializedFileRegistry : public PersistentObjectStore
{
public:
    // Block size of the file caches the registry opens files with.
    static constexpr size_t kCacheBlockSize = 7168;
    // Open flag of the engine's built-in resource files.
    static constexpr uint32_t kOpenFlagBuiltinResources = 0x1000000;

    SerializedFileRegistry();
    virtual ~SerializedFileRegistry();
    SerializedFileRegistry(const SerializedFileRegistry&) = delete;
    SerializedFileRegistry& operator=(const SerializedFileRegistry&) = delete;

    // Path table, supplied by the player's registry.
    virtual int32_t InsertFileIdentifier(const FileIdentifier& identifier, bool create) = 0;
    // File index of the path (ASCII case ignored), added when create is set; -1 otherwise.
    virtual int32_t InsertPathName(const char* path, bool create) = 0;
    virtual String PathIDToPathName(int32_t fileIndex) = 0;
    virtual FileIdentifier PathIDToFileIdentifier(int32_t fileIndex) = 0;
    int32_t InsertPathName(const String& path, bool create) { return InsertPathName(path.CStr(), create); }

    // ---- Instance ids ----------------------------------------------------
    int32_t GetInstanceIDFromPathAndFileID(const String& path, int64_t localIdentifierInFile) override;
    bool InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& out);
    // A reference stored in file F; 0 for a null or unresolvable reference.
    int32_t LocalSerializedObjectIdentifierToInstanceID(int32_t fileIndex, int32_t fileID, int64_t pathID);
    // The same for the file whose object is being read.
    int32_t LocalSerializedObjectIdentifierToInstanceID(int32_t fileID, int64_t pathID);
    // The reference relative to the active write file; {0, 0} without one.
    LocalSerializedObjectIdentifier InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID);
    void SetActiveWriteFile(int32_t fileIndex) { m_ActiveWriteFile = fileIndex; }
    // The id of a global (file index, local id) pair, created when missing; 0
    // for the empty identifier.
    void InstanceIDFromFileAndLocalID(const SerializedObjectIdentifier& identifier, int32_t& outInstanceID) override;
    // The identifier of a persistent object, or the empty identifier.
    void GetFileAndLocalID(const Object* object, SerializedObjectIdentifier& out) override;

    // ---- Files -------------------------------------------------------------
    // The record of the index, opening its file on demand; null for an index
    // without a record.
    SerializedFileRecord* GetFileRecord(int32_t fileIndex);
    SerializedFile* GetSerializedFile(const String& path);
    // Opens a file whose bytes live elsewhere (an archive entry, a bundle).
    bool LoadExternalStream(const String& path, const String& realPath, uint32_t openFlags, uint64_t offset,
                            int64_t length);
    void UnloadStream(const String& path, bool dropDestroyedObjects);
    void UnloadUnusedSerializedFiles();
    bool ForgetInstanceIDsOfFile(const String& path);
    void GetLoadedInstanceIDsAtPath(const String& path, std::set<int32_t>& out);
    void GetAllFileIDs(const String& path, DynamicArray<int64_t>& out);
    void GetAllFileIDsAndTypes(const String& path, DynamicArray<int64_t>& ids,
                               DynamicArray<const TypeDescriptor*>& types);
    bool IsObjectAvailable(int32_t instanceID) override;
    const TypeDescriptor* GetTypeOfInstanceID(int32_t instanceID);
    const TypeDescriptor* GetTypeOfObjectInFile(const String& path, int64_t localIdentifierInFile);
    // Called when a persistent object is destroyed or stops being persistent.
    void MakeObjectUnpersistent(int32_t instanceID, ForgetInstanceIDMode mode);
    void ForgetInstanceID(int32_t instanceID, ForgetInstanceIDMode mode) override
    {
        MakeObjectUnpersistent(instanceID, mode);
    }
    bool IsDestroyedInFile(const SerializedObjectIdentifier& identifier);
    String GetLoadErrorMessage(const String& path);
    int64_t GetRefusedObjectID(const String& path) override;
    // Whether the file the path names (redirects applied) is there, as a
    // file or as anything else in its place.
    bool IsFileThere(const String& path);
    bool ReloadFromDisk(Object* object);
    // An empty replacement removes the entry.
    void AddPathRedirect(const String& path, const String& replacement);
    bool IsExplicitStream(const String& path);
    bool IsStreamLoaded(const String& path);

    void LockLoad() { m_LoadLock.Lock(); }
    void UnlockLoad() { m_LoadLock.Unlock(); }
    // The id the running whole-file load gave the object of the file being
    // read that a stored reference of that same file (file id 0) names, for
    // the load's thread: false when the load has no such object (the
    // remapper answers then).
    bool FindLoadInstanceID(int32_t fileID, int64_t pathID, int32_t& instanceID) const
    {
        if (m_LoadPathIDs == nullptr || fileID != 0 || m_FileBeingRead != m_LoadFileIndex ||
            !m_LoadLock.IsOwnedByCurrentThread())
            return false;
        // The path ids of a file's table usually run densely from its first.
        const uint64_t index = static_cast<uint64_t>(pathID) - static_cast<uint64_t>(m_LoadPathIDs[0]);
        if (index >= m_LoadSlotCount || m_LoadPathIDs[index] != pathID || m_LoadInstanceIDs[index] == 0)
            return false;
        instanceID = m_LoadInstanceIDs[index];
        return true;
    }
    // The index of the file whose object is being read, or -1.
    int32_t GetFileBeingRead() const { return m_FileBeingRead; }

    // ---- Loading objects ---------------------------------------------------
    Object* ProduceObject(SerializedFile& file, int32_t fileIndex, int64_t pathID, int32_t instanceID);
    PendingObjectEntry* LoadObjectIntoPendingTable(SerializedFile& file, int32_t fileIndex, int64_t pathID,
                                                   int32_t instanceID, bool readRequested);
    void MarkObjectRead(int32_t instanceID, const TypeTree* oldTypeTree, bool converted);
    // Main-thread read of one object, which stays pending.
    Object* LoadObject(int32_t instanceID);
    // Load, integrate and return: the slow path of every pointer dereference.
    Object* LoadByInstanceID(int32_t instanceID) override;
    // A pointer dereferenced on the preload thread while objects are read.
    Object* FindOrCreateObjectThreaded(int32_t instanceID);
    Object* LoadObjectThreaded(int32_t instanceID) override { return FindOrCreateObjectThreaded(instanceID); }
    Object* GetPendingObject(int32_t instanceID);
    Object* GetReadyPendingObject(int32_t instanceID);
    Object* FindLoadingObject(int32_t instanceID) override { return GetPendingObject(instanceID); }
    // Sets to 0 every id that is pending or in the instance-id map.
    void ExcludeLoadedInstanceIDs(int32_t* instanceIDs, size_t count);
    void LoadObjects(const int32_t* instanceIDs, size_t count, LoadProgress& progress);
    // Loads the objects of the path ids (every object of the file when count
    // is -1, pathIDs then receiving their ids); instanceIDs receives the ids.
    // 0 on success, 1 when the file is not available.
    int LoadFileCompletely(const String& path, DynamicArray<int64_t>& pathIDs, DynamicArray<int32_t>& instanceIDs,
                           int32_t count, bool preallocateIDs, LoadProgress& progress);
    int LoadFileCompletely(const String& path) override;
    void ReadPendingObjects();
    void IntegratePendingObjects();
    void IntegrateAllPendingObjects();
    Object* TakeReadyObject(int32_t instanceID);
    // TakeReadyObject for a time-sliced main-thread step that must not wait:
    // false, doing nothing, when the pending lock is held elsewhere; true
    // otherwise, with out set to the integrated object or null.
    bool TryTakeReadyObject(int32_t instanceID, Object*& out);
    void MovePendingObjectsToAwakeQueue(const int32_t* instanceIDs, size_t count, AwakeFromLoadQueue& queue);
    void CollectPendingObjects(AwakeFromLoadQueue& queue);
    // Appends the id of every pending object, in awake-bucket order.
    void QueueAllPendingForIntegration(DynamicArray<int32_t>& integrationQueue);
    // An object read elsewhere, not yet in the instance-id map.
    void AddLoadingObject(Object* object);
    void RemoveLoadingObject(int32_t instanceID);

protected:
    // A new record and two empty tables for a new file index.
    void AddFileRecord();

private:
    struct Redirect
    {
        String path;
        String replacement;
    };

    SerializedFile* FileContainingObject(int32_t fileIndex, int64_t pathID);
    SerializedFile* FileContainingObject(const SerializedObjectIdentifier& identifier)
    {
        return FileContainingObject(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    }
    // The file of the index is open: finding objects in it reads nothing.
    // Caller holds the load lock.
    bool IsFileOpen(int32_t fileIndex) const
    {
        return fileIndex >= 0 && static_cast<size_t>(fileIndex) < m_Records.Size() &&
               m_Records[static_cast<size_t>(fileIndex)].file != nullptr;
    }
    SerializedFile* OpenFile(int32_t fileIndex, const String& path, uint32_t openFlags);
    void BuildFileTables(int32_t fileIndex, SerializedFileRecord& record);
    void CloseFile(int32_t fileIndex, SerializedFileRecord& record);
    bool IsInDestroyedList(const SerializedFileRecord& record, int64_t localID) const;
    String ApplyRedirect(const String& path);
    // The file of the id's object and its pending entry (made when missing);
    // null when the id names no object of an open file. Caller holds the load lock.
    PendingObjectEntry* PendingEntryOfID(int32_t instanceID, bool readRequested, SerializedObjectIdentifier& identifier,
                                         SerializedFile*& file);
    void ReadObjectData(SerializedFile& file, int32_t fileIndex, int64_t pathID, Object& object, bool persistent);
    // Reads the script of the file's object when the object is a script
    // behaviour whose script is neither in memory nor read yet, so that the
    // behaviour's fields are read with its script's class. Caller holds the
    // load lock and reads no object meanwhile.
    void ReadScriptOfBehaviour(SerializedFile& file, int32_t fileIndex, int64_t pathID);
    // An object read whose pending entry is not yet marked ready: a loop over
    // many objects marks it in the same hold of the pending lock that
    // produces the next object.
    struct ReadMark
    {
        int32_t instanceID = 0;
        const TypeTree* oldTypeTree = nullptr;
        bool converted = false;
        // Also records the read request of an object read as a placeholder.
        bool requestRead = false;
    };
    void ReadObjectData(SerializedFile& file, int32_t fileIndex, int64_t pathID, Object& object, bool persistent,
                        ReadMark& mark);
    // Marks the object of the mark read and clears the mark; the caller holds the pending lock.
    void ApplyReadMark(ReadMark& mark);

    // The objects a whole-file load produced and has not yet marked read, by
    // id (first, first + 2, ...): only the loading thread makes such an entry
    // ready or erases it, so while it is unread it stays pending with this
    // object, and that thread finds it here without the pending lock. Read
    // and written only by the holder of the load lock.
    bool OpenLoadSlots(int32_t firstID, size_t count);
    void CloseLoadSlots();
    Object** LoadSlot(int32_t instanceID) const
    {
        const uint32_t offset = static_cast<uint32_t>(instanceID) - static_cast<uint32_t>(m_LoadSlotFirst);
        if ((offset & 1u) != 0 || offset / 2 >= m_LoadSlotCount)
            return nullptr;
        return &m_LoadSlots[offset / 2];
    }
    // The unread object of the id made by the running load, for its thread.
    Object* FindUnreadLoadObject(int32_t instanceID) const
    {
        if (!m_LoadLock.IsOwnedByCurrentThread() || m_LoadSlots == nullptr)
            return nullptr;
        Object** slot = LoadSlot(instanceID);
        return slot != nullptr ? *slot : nullptr;
    }
    void SetLoadSlot(int32_t instanceID, Object* object)
    {
        if (!m_LoadLock.IsOwnedByCurrentThread() || m_LoadSlots == nullptr)
            return;
        if (Object** slot = LoadSlot(instanceID))
            *slot = object;
    }

    // The path id of an object of the running whole-file load of every
    // object of a file, by the id the load gave it (for the load lock's
    // holder): false for any other id.
    bool LoadTablePathID(int32_t instanceID, int64_t& pathID) const
    {
        if (m_LoadPathIDs == nullptr || !m_LoadLock.IsOwnedByCurrentThread())
            return false;
        const uint32_t offset = static_cast<uint32_t>(instanceID) - static_cast<uint32_t>(m_LoadSlotFirst);
        if ((offset & 1u) != 0 || offset / 2 >= m_LoadSlotCount || m_LoadInstanceIDs[offset / 2] != instanceID)
            return false;
        pathID = m_LoadPathIDs[offset / 2];
        return true;
    }

    DynamicArray<SerializedFileRecord> m_Records{kMemDynamicArray};
    // Per file index: global file index -> file id, and file id -> global index.
    RegistryVector<FileIDTable> m_IndexToFileID;
    RegistryVector<FileIDTable> m_FileIDToIndex;
    RegistryVector<Redirect> m_Redirects;
    Remapper* m_Remapper = nullptr;
    int32_t m_FileBeingRead = -1;
    int32_t m_ActiveWriteFile = -1;
    std::set<String, std::less<String>, RegistryAllocator<String>> m_ExplicitStreams;
    CriticalSection m_LoadLock;
    CriticalSection m_PendingLock;
    CriticalSection m_ExplicitStreamLock;
    PendingObjectTable* m_Pending = nullptr;
    Object** m_LoadSlots = nullptr;
    int32_t m_LoadSlotFirst = 0;
    size_t m_LoadSlotCount = 0;
    // The running load's objects, by slot: set only while its slots are open.
    SerializedFile* m_LoadFile = nullptr;
    int32_t m_LoadFileIndex = -1;
    const int64_t* m_LoadPathIDs = nullptr;
    const int32_t* m_LoadInstanceIDs = nullptr;
};

// The player's registry: paths kept as given, found without regard to ASCII
// case.
class PlayerSerializedFileRegistry : public SerializedFileRegistry
{
public:
    PlayerSerializedFileRegistry() = default;
    ~PlayerSerializedFileRegistry() override;

    int32_t InsertFileIdentifier(const FileIdentifier& identifier, bool create) override;
    int32_t InsertPathName(const char* path, bool create) override;
    String PathIDToPathName(int32_t fileIndex) override;
    FileIdentifier PathIDToFileIdentifier(int32_t fileIndex) override;
    using SerializedFileRegistry::InsertPathName;

private:
    std::map<String, int32_t, std::less<String>, RegistryAllocator<std::pair<const String, int32_t>>> m_PathMap;
    RegistryVector<String> m_Paths;
};

// Created at start-up (or on first use) and destroyed at quit.
void CreateSerializedFileRegistry();
void DestroySerializedFileRegistry();
SerializedFileRegistry& GetSerializedFileRegistry();

// "library/sorvi default resources" or "library/sorvi editor resources",
// ASCII case ignored.
bool IsBuiltinResourceFile(const String& path);
