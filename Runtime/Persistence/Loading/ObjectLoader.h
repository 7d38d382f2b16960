#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Objects/Lifetime/PersistentObjectStore.h"
#include "Runtime/Persistence/Loading/PersistentStorage.h"
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

class Object;
class SerializedFile;
class TypeTree;
class AwakeFromLoadQueue;
class PendingObjectTable;
struct PendingObjectEntry;
class Remapper;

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

// The loader of the registry's objects: objects are produced empty, read
// from their files, kept in the pending table, then integrated (entered in
// the instance-id map) and awakened in class-bucket order. It is the store
// the object model loads through; the ids and files are the registry's. The
// process's loader is made and ended with its registry by their owner
// (PersistentStorage.h). The pending lock comes after the registry's load
// lock.
class ObjectLoader final : public PersistentObjectStore
{
public:
    explicit ObjectLoader(SerializedFileRegistry& registry);
    ~ObjectLoader();
    ObjectLoader(const ObjectLoader&) = delete;
    ObjectLoader& operator=(const ObjectLoader&) = delete;

    // ---- The store's ids, answered by the registry --------------------------
    int32_t GetInstanceIDFromPathAndFileID(const String& path, int64_t localIdentifierInFile) override
    {
        return m_Registry.GetInstanceIDFromPathAndFileID(path, localIdentifierInFile);
    }
    void InstanceIDFromFileAndLocalID(const SerializedObjectIdentifier& identifier, int32_t& outInstanceID) override
    {
        m_Registry.InstanceIDFromFileAndLocalID(identifier, outInstanceID);
    }
    void GetFileAndLocalID(const Object* object, SerializedObjectIdentifier& out) override
    {
        m_Registry.GetFileAndLocalID(object, out);
    }
    bool IsObjectAvailable(int32_t instanceID) override { return m_Registry.IsObjectAvailable(instanceID); }
    void ForgetInstanceID(int32_t instanceID, ForgetInstanceIDMode mode) override
    {
        m_Registry.ForgetInstanceID(instanceID, mode);
    }
    int64_t GetRefusedObjectID(const String& path) override { return m_Registry.GetRefusedObjectID(path); }

    // ---- Loading objects ---------------------------------------------------
    // The id the running whole-file load gave the object of the file being
    // read that a stored reference of that same file (file id 0) names, for
    // the load's thread: false when the load has no such object (the
    // remapper answers then).
    bool FindLoadInstanceID(int32_t fileID, int64_t pathID, int32_t& instanceID) const
    {
        if (m_LoadPathIDs == nullptr || fileID != 0 || m_Registry.GetFileBeingRead() != m_LoadFileIndex ||
            !m_LoadLock.IsOwnedByCurrentThread())
            return false;
        // The path ids of a file's table usually run densely from its first.
        const uint64_t index = static_cast<uint64_t>(pathID) - static_cast<uint64_t>(m_LoadPathIDs[0]);
        if (index >= m_LoadSlotCount || m_LoadPathIDs[index] != pathID || m_LoadInstanceIDs[index] == 0)
            return false;
        instanceID = m_LoadInstanceIDs[index];
        return true;
    }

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

    bool ReloadFromDisk(Object* object);

private:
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

    SerializedFileRegistry& m_Registry;
    // The registry's load lock and id remapper.
    CriticalSection& m_LoadLock;
    Remapper* m_Remapper = nullptr;
    CriticalSection m_PendingLock;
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
