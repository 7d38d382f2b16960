#pragma once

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
struct TypeDescriptor;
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

// The single owner of every open serialized file and the authority on the
// instance ids of persistent objects. Every path gets a file index; every
// (file index, local id) pair gets one positive even instance id (2, 4, 6,
// ...) and back; a file is opened the first time one of its objects is
// needed, and its references (file id, path id) are turned into global file
// indices through per-file tables. The objects are loaded by the object
// loader above it (Loading/ObjectLoader.h); the process's registry and its
// loader are made and ended together by their owner
// (Loading/PersistentStorage.h). Lock order: load lock, the loader's pending
// lock, the object lock; the explicit-stream lock is innermost.
class SerializedFileRegistry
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
    int32_t GetInstanceIDFromPathAndFileID(const String& path, int64_t localIdentifierInFile);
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
    void InstanceIDFromFileAndLocalID(const SerializedObjectIdentifier& identifier, int32_t& outInstanceID);
    // The identifier of a persistent object, or the empty identifier.
    void GetFileAndLocalID(const Object* object, SerializedObjectIdentifier& out);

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
    bool IsObjectAvailable(int32_t instanceID);
    const TypeDescriptor* GetTypeOfInstanceID(int32_t instanceID);
    const TypeDescriptor* GetTypeOfObjectInFile(const String& path, int64_t localIdentifierInFile);
    // Called when a persistent object is destroyed or stops being persistent.
    void MakeObjectUnpersistent(int32_t instanceID, ForgetInstanceIDMode mode);
    void ForgetInstanceID(int32_t instanceID, ForgetInstanceIDMode mode) { MakeObjectUnpersistent(instanceID, mode); }
    bool IsDestroyedInFile(const SerializedObjectIdentifier& identifier);
    String GetLoadErrorMessage(const String& path);
    int64_t GetRefusedObjectID(const String& path);
    // Whether the file the path names (redirects applied) is there, as a
    // file or as anything else in its place.
    bool IsFileThere(const String& path);
    // An empty replacement removes the entry.
    void AddPathRedirect(const String& path, const String& replacement);
    bool IsExplicitStream(const String& path);
    bool IsStreamLoaded(const String& path);

    void LockLoad() { m_LoadLock.Lock(); }
    void UnlockLoad() { m_LoadLock.Unlock(); }
    CriticalSection& GetLoadLock() { return m_LoadLock; }
    Remapper* GetRemapper() const { return m_Remapper; }
    // The index of the file whose object is being read, or -1.
    int32_t GetFileBeingRead() const { return m_FileBeingRead; }
    void SetFileBeingRead(int32_t fileIndex) { m_FileBeingRead = fileIndex; }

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

    // ---- The end, in its steps ----------------------------------------------
    // The registry's owner ends it in these steps, under the load lock, with
    // the objects its loader still holds deleted between them; the
    // destructor takes whichever steps are left. Closes every file, drops
    // the destroyed-object lists and the instance ids: no id is answered
    // after it.
    void CloseAllFiles();
    // Ends the type-tree conversions the registry's construction registered.
    void EndTypeTreeConversions();

protected:
    // A registry that registers no type-tree conversions (one that stands in
    // where the process has none).
    enum WithoutTypeTreeConversions
    {
        kWithoutTypeTreeConversions
    };
    explicit SerializedFileRegistry(WithoutTypeTreeConversions);

    // A new record and two empty tables for a new file index.
    void AddFileRecord();

private:
    struct Redirect
    {
        String path;
        String replacement;
    };

    SerializedFile* OpenFile(int32_t fileIndex, const String& path, uint32_t openFlags);
    void BuildFileTables(int32_t fileIndex, SerializedFileRecord& record);
    void CloseFile(int32_t fileIndex, SerializedFileRecord& record);
    bool IsInDestroyedList(const SerializedFileRecord& record, int64_t localID) const;
    String ApplyRedirect(const String& path);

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
    CriticalSection m_ExplicitStreamLock;
    bool m_ConversionsRegistered = false;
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

// "library/sorvi default resources" or "library/sorvi editor resources",
// ASCII case ignored.
bool IsBuiltinResourceFile(const String& path);
