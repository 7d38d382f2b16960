#pragma once

#include <cstdint>

#include "Runtime/Foundation/Registry/Seam.h"
#include "Runtime/Foundation/Strings/String.h"

class Object;
struct SerializedObjectIdentifier;

// How an object leaves the persistent store's care.
enum ForgetInstanceIDMode : int32_t
{
    kForgetUnloaded = 0,
    // The object was destroyed: it may not be loaded from its file again.
    kForgetDestroyed = 1,
};

// What the object model asks of the registry of serialized files: loading an
// object by its instance id and mapping ids to files. The persistence layer
// installs its registry when it starts; without one nothing is persistent.
class PersistentObjectStore
{
public:
    virtual int32_t GetInstanceIDFromPathAndFileID(const String& path, int64_t localIdentifierInFile) = 0;
    virtual void InstanceIDFromFileAndLocalID(const SerializedObjectIdentifier& identifier, int32_t& outInstanceID) = 0;
    virtual void GetFileAndLocalID(const Object* object, SerializedObjectIdentifier& out) = 0;
    virtual bool IsObjectAvailable(int32_t instanceID) = 0;
    virtual void ForgetInstanceID(int32_t instanceID, ForgetInstanceIDMode mode) = 0;
    virtual Object* LoadByInstanceID(int32_t instanceID) = 0;
    // From a loading thread: the object, created from its file when needed.
    virtual Object* LoadObjectThreaded(int32_t instanceID) = 0;
    // The object while its load is still pending, or null.
    virtual Object* FindLoadingObject(int32_t instanceID) = 0;
    // 0 when the whole file was loaded.
    virtual int LoadFileCompletely(const String& path) = 0;
    // The local id of the object entry that made the file at the path
    // unreadable (its bytes outside the file's data), or 0.
    virtual int64_t GetRefusedObjectID(const String& path) = 0;

protected:
    ~PersistentObjectStore() = default;
};

// How the object model reaches the store: the persistence layer answers its
// registry, made on first use. Without it, a store that holds nothing (no
// object loads, no id maps to a file).
class PersistentObjectStoreInterface
{
public:
    virtual PersistentObjectStore& GetStore() = 0;

protected:
    ~PersistentObjectStoreInterface() = default;
};

class NullPersistentObjectStoreInterface final : public PersistentObjectStoreInterface
{
public:
    PersistentObjectStore& GetStore() override;
};

Seam<PersistentObjectStoreInterface>& PersistentObjectStoreSeam();

// The installed store, or the one that holds nothing.
inline PersistentObjectStore& GetPersistentObjectStore()
{
    return PersistentObjectStoreSeam()->GetStore();
}
