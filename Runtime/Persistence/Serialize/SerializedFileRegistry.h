#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"

class Object;

// One object of one serialized file: {file index, local identifier in file}.
// The empty identifier is {-1, 0}.
struct SerializedObjectIdentifier
{
    int32_t serializedFileIndex = -1;
    int64_t localIdentifierInFile = 0;

    bool operator==(const SerializedObjectIdentifier& other) const
    {
        return serializedFileIndex == other.serializedFileIndex && localIdentifierInFile == other.localIdentifierInFile;
    }
};

// How an object leaves the registry's care.
enum ForgetInstanceIDMode : int32_t
{
    kForgetUnloaded = 0,
    kForgetDestroyed = 1,
};

// The owner of the file paths and of the instance ids of persistent objects:
// every (file index, local id) pair maps to one positive even instance id
// (2, 4, 6, ...) and back. Reading objects from files is not part of this
// registry yet: an object that is not in memory cannot be provided.
class SerializedFileRegistry
{
public:
    SerializedFileRegistry();
    ~SerializedFileRegistry();
    SerializedFileRegistry(const SerializedFileRegistry&) = delete;
    SerializedFileRegistry& operator=(const SerializedFileRegistry&) = delete;

    // File index of the path (ASCII case ignored), added when create is set; -1 otherwise.
    int32_t InsertPathName(const char* path, bool create);
    String PathIDToPathName(int32_t fileIndex) const;

    int32_t GetInstanceIDFromPathAndFileID(const String& path, int64_t localIdentifierInFile);
    bool InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& out) const;
    // The instance id of a stored reference, creating the mapping when missing;
    // 0 for a null or empty reference.
    void InstanceIDFromFileAndLocalID(const SerializedObjectIdentifier& reference, int32_t& outInstanceID);
    // The reference of a persistent object, or the empty reference.
    void GetFileAndLocalID(const Object* object, SerializedObjectIdentifier& out) const;

    Object* LoadByInstanceID(int32_t instanceID);
    Object* LoadObjectThreaded(int32_t instanceID);
    Object* FindLoadingObject(int32_t instanceID);
    bool IsObjectAvailable(int32_t instanceID);
    // Nothing for a live run-time object; otherwise the id's mapping goes (a
    // destroyed loaded object is remembered as gone from its file) and a live
    // object stops being persistent.
    void ForgetInstanceID(int32_t instanceID, ForgetInstanceIDMode mode);
    bool IsDestroyedInFile(const SerializedObjectIdentifier& identifier) const;

    // Objects read on a loading thread and not yet in the instance-id map.
    void AddLoadingObject(Object* object);
    void RemoveLoadingObject(int32_t instanceID);

    // True while the registry is reading an object.
    bool IsLoading() const { return m_FileBeingRead != -1; }
    void LockLoad() { m_LoadLock.Lock(); }
    void UnlockLoad() { m_LoadLock.Unlock(); }

private:
    struct Tables;
    Tables* m_Tables;
    int32_t m_FileBeingRead = -1;
    int32_t m_HighestInstanceID = 0;
    mutable CriticalSection m_LoadLock;
};

// The process's registry, built on first use.
SerializedFileRegistry& GetSerializedFileRegistry();
