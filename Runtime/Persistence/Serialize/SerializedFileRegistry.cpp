/*
 * Gives every path a small file index, opens the serialized file behind an index when it is first
 * needed, and translates between instance ids and pairs of file index and local id. A path becomes
 * an index through InsertPathName, GetFileRecord opens the file for that index, and
 * BuildFileTables links the file's own numbering of its externals to the global indices. The
 * remapper holds the instance ids, which is why they can exist for files that are not open. The
 * records and both id tables are parallel arrays under the recursive load lock. The set of
 * explicit streams has its own lock, taken after the load lock where both are needed.
 */
#include "Runtime/Persistence/Serialize/SerializedFileRegistry.h"

#include <algorithm>
#include <new>

#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/Lifetime/InstanceIDMap.h"
#include "Runtime/Persistence/Serialize/Remapper.h"
#include "Runtime/Persistence/Serialize/ResourceImage.h"
#include "Runtime/Persistence/Serialize/SerializedFile.h"
#include "Runtime/Foundation/Serialize/TypeTreeConversions.h"
#include "Runtime/Persistence/Serialize/EngineTypeConversions.h"

namespace
{
// Holds the lock unless the calling thread holds it already: the steps a load
// takes for each reference and each object run inside the load's own hold,
// where taking the recursive lock again only counts.
class AutoLockUnlessHeld
{
public:
    explicit AutoLockUnlessHeld(CriticalSection& section)
        : m_Section(section.IsOwnedByCurrentThread() ? nullptr : &section)
    {
        if (m_Section != nullptr)
            m_Section->Lock();
    }
    ~AutoLockUnlessHeld()
    {
        if (m_Section != nullptr)
            m_Section->Unlock();
    }
    AutoLockUnlessHeld(const AutoLockUnlessHeld&) = delete;
    AutoLockUnlessHeld& operator=(const AutoLockUnlessHeld&) = delete;

private:
    // Null when the calling thread already held the lock at construction, so the destructor leaves
    // the outer hold as it was.
    CriticalSection* m_Section;
};

// Makes the key of the player's path map, so that paths differing only in letter case share one
// file index.
String ToLowerCase(const char* text)
{
    String lower(text, kMemSerialization);
    char* data = lower.GetMutableData();
    for (size_t i = 0; i < lower.Length(); ++i)
        data[i] = ToLowerAscii(data[i]);
    return lower;
}

} // namespace

// ---- Small tables -----------------------------------------------------------

void FileIDTable::Insert(int32_t key, int32_t value)
{
    // Keeps the entries sorted by key, which the binary search in Find depends on. A key already
    // present keeps its first value.
    Entry* at =
        std::lower_bound(entries.begin(), entries.end(), key, [](const Entry& e, int32_t k) { return e.key < k; });
    if (at != entries.end() && at->key == key)
        return;
    // Taken as an index because PushBack may move the storage and leave the iterator dangling.
    const size_t index = static_cast<size_t>(at - entries.begin());
    // The new entry goes to the end and is rotated into place: with keys 1, 4 and a new 3, index
    // is 1, the push gives 1, 4, 3 and the rotation 1, 3, 4. When PushBack returns null, nothing
    // is rotated and the table stays as it was.
    if (entries.PushBack(Entry{key, value}) != nullptr)
        std::rotate(entries.begin() + index, entries.end() - 1, entries.end());
}

// On a miss, value is left untouched, so callers must test the result before using it.
bool FileIDTable::Find(int32_t key, int32_t& value) const
{
    const Entry* at =
        std::lower_bound(entries.begin(), entries.end(), key, [](const Entry& e, int32_t k) { return e.key < k; });
    if (at == entries.end() || at->key != key)
        return false;
    value = at->value;
    return true;
}

// The whole path must match, apart from letter case; a longer path that merely ends in one of
// these names does not count.
bool IsBuiltinResourceFile(const String& path)
{
    return CaseInsensitiveCompare(path.CStr(), "library/sorvi default resources") == 0 ||
           CaseInsensitiveCompare(path.CStr(), "library/sorvi editor resources") == 0;
}

// ---- Construction -------------------------------------------------------------

SerializedFileRegistry::SerializedFileRegistry() : SerializedFileRegistry(kWithoutTypeTreeConversions)
{
    RegisterTypeTreeConversions();
    // Remembered so that EndTypeTreeConversions clears the conversions only for a registry that
    // registered them.
    m_ConversionsRegistered = true;
}

// Leaves the conversions alone. The default constructor delegates here first, so both ways of
// construction create the remapper.
SerializedFileRegistry::SerializedFileRegistry(WithoutTypeTreeConversions)
{
    m_Remapper = NewLabelledReported<Remapper>(kMemSerialization);
}

SerializedFileRegistry::~SerializedFileRegistry()
{
    // The nested calls below see that this thread owns the lock and do not take it again.
    m_LoadLock.Lock();
    CloseAllFiles();
    EndTypeTreeConversions();
    m_LoadLock.Unlock();
}

// Closes the files and drops the lists of destroyed objects, but keeps the records and their
// indices. The remapper goes too, so the methods that translate instance ids must not be called
// afterwards.
void SerializedFileRegistry::CloseAllFiles()
{
    AutoLockUnlessHeld lock(m_LoadLock);
    for (size_t i = 0; i < m_Records.Size(); ++i)
    {
        SerializedFileRecord& record = m_Records[i];
        if (record.file != nullptr)
            CloseFile(static_cast<int32_t>(i), record);
        DeleteLabelled(record.destroyedObjects, kMemSerialization);
        record.destroyedObjects = nullptr;
    }
    DeleteLabelled(m_Remapper, kMemSerialization);
    m_Remapper = nullptr;
}

void SerializedFileRegistry::EndTypeTreeConversions()
{
    AutoLockUnlessHeld lock(m_LoadLock);
    if (m_ConversionsRegistered)
        ClearTypeTreeConversions();
    // Reset so that a second call, such as the destructor's after an explicit one, does not clear
    // the conversions again.
    m_ConversionsRegistered = false;
}

// Grows the three parallel arrays together. It has to run once for each new file index, since
// other methods check an index against one array and then use it in another.
void SerializedFileRegistry::AddFileRecord()
{
    m_Records.PushBack(SerializedFileRecord());
    m_IndexToFileID.emplace_back();
    m_FileIDToIndex.emplace_back();
}

// ---- Instance ids -------------------------------------------------------------

int32_t SerializedFileRegistry::GetInstanceIDFromPathAndFileID(const String& path, int64_t localIdentifierInFile)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    // The path is given an index if it has none, but the file is not opened, so an instance id can
    // be handed out before the file is loaded or even exists.
    const int32_t fileIndex = InsertPathName(path.CStr(), true);
    if (fileIndex < 0)
        return 0;
    return m_Remapper->GetOrCreateInstanceID(SerializedObjectIdentifier{fileIndex, localIdentifierInFile});
}

bool SerializedFileRegistry::InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& out)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    return m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, out);
}

void SerializedFileRegistry::InstanceIDFromFileAndLocalID(const SerializedObjectIdentifier& identifier,
                                                          int32_t& outInstanceID)
{
    // Set before the early return: local id 0 stands for no object and yields instance id 0.
    outInstanceID = 0;
    if (identifier.localIdentifierInFile == 0)
        return;
    CriticalSection::AutoLock lock(m_LoadLock);
    outInstanceID = m_Remapper->GetOrCreateInstanceID(identifier);
}

// An object that is null or not persistent gives a default identifier, without a lookup in the
// remapper.
void SerializedFileRegistry::GetFileAndLocalID(const Object* object, SerializedObjectIdentifier& out)
{
    out = SerializedObjectIdentifier();
    if (object != nullptr && object->IsPersistent())
        InstanceIDToSerializedObjectIdentifier(object->GetInstanceID(), out);
}

// Resolves a reference as it is stored in a file: fileID 0 means the file itself, and a higher
// number one of its externals, counted from 1. With file 5 whose second external has global index
// 9, fileID 2 gives index 9 and fileID 0 gives 5. A pathID of 0 is the null reference.
int32_t SerializedFileRegistry::LocalSerializedObjectIdentifierToInstanceID(int32_t fileIndex, int32_t fileID,
                                                                            int64_t pathID)
{
    if (pathID == 0)
        return 0;
    AutoLockUnlessHeld lock(m_LoadLock);
    int32_t globalIndex = fileIndex;
    if (fileID != 0)
    {
        // An unknown fileID gives the null reference. The tables are empty while a file is closed,
        // so references to externals resolve only while it is open.
        if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_FileIDToIndex.size() ||
            !m_FileIDToIndex[static_cast<size_t>(fileIndex)].Find(fileID, globalIndex))
            return 0;
    }
    return m_Remapper->GetOrCreateInstanceID(SerializedObjectIdentifier{globalIndex, pathID});
}

// The file numbers are relative to the file in m_FileBeingRead, so this form is for references met
// while that file is being read.
int32_t SerializedFileRegistry::LocalSerializedObjectIdentifierToInstanceID(int32_t fileID, int64_t pathID)
{
    return LocalSerializedObjectIdentifierToInstanceID(m_FileBeingRead, fileID, pathID);
}

// The reverse of the lookup above, for the file being written. It can change that file: a target
// it does not refer to yet is appended to its externals.
LocalSerializedObjectIdentifier SerializedFileRegistry::InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    const int32_t writeFile = m_ActiveWriteFile;
    SerializedObjectIdentifier identifier;
    if (writeFile < 0 || static_cast<size_t>(writeFile) >= m_Records.Size() ||
        !m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return LocalSerializedObjectIdentifier();

    int32_t fileID = 0;
    if (!m_IndexToFileID[static_cast<size_t>(writeFile)].Find(identifier.serializedFileIndex, fileID))
    {
        // The write file refers to the other file from now on.
        SerializedFile* file = m_Records[static_cast<size_t>(writeFile)].file;
        if (file == nullptr)
            return LocalSerializedObjectIdentifier();
        file->AddExternal(PathIDToFileIdentifier(identifier.serializedFileIndex));
        // The count after the append is the new external's number, counted from 1 as in
        // BuildFileTables: a file with two externals gives the next one number 3. Both tables must
        // get the pair so that the reference resolves in either direction.
        fileID = static_cast<int32_t>(file->GetExternalCount());
        m_IndexToFileID[static_cast<size_t>(writeFile)].Insert(identifier.serializedFileIndex, fileID);
        m_FileIDToIndex[static_cast<size_t>(writeFile)].Insert(fileID, identifier.serializedFileIndex);
    }
    return LocalSerializedObjectIdentifier{fileID, identifier.localIdentifierInFile};
}

// ---- Opening files --------------------------------------------------------------

String SerializedFileRegistry::ApplyRedirect(const String& path)
{
    // The search needs the same case-insensitive order that AddPathRedirect inserts by. The
    // replacement is returned as it is and not looked up again, so redirects do not chain.
    const auto found = std::lower_bound(m_Redirects.begin(), m_Redirects.end(), path,
                                        [](const Redirect& r, const String& p)
                                        { return CaseInsensitiveCompare(r.path.CStr(), p.CStr()) < 0; });
    if (found != m_Redirects.end() && CaseInsensitiveCompare(found->path.CStr(), path.CStr()) == 0)
        return found->replacement;
    return path;
}

// An empty replacement removes the redirect for the path, and does nothing if there is none.
void SerializedFileRegistry::AddPathRedirect(const String& path, const String& replacement)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    const auto at = std::lower_bound(m_Redirects.begin(), m_Redirects.end(), path,
                                     [](const Redirect& r, const String& p)
                                     { return CaseInsensitiveCompare(r.path.CStr(), p.CStr()) < 0; });
    const bool present = at != m_Redirects.end() && CaseInsensitiveCompare(at->path.CStr(), path.CStr()) == 0;
    if (replacement.Empty())
    {
        if (present)
            m_Redirects.erase(at);
        return;
    }
    if (!present)
        m_Redirects.insert(at, Redirect{String(path, kMemSerialization), String(replacement, kMemSerialization)});
}

// Opens the file and notes the outcome in the record, but leaves storing the file and building its
// tables to the caller. The index must already have a record.
SerializedFile* SerializedFileRegistry::OpenFile(int32_t fileIndex, const String& path, uint32_t openFlags)
{
    SerializedFile* file = CreateSerializedFile(kMemSerialization);
    if (file == nullptr)
        return nullptr;
    // Resource side files: "resG" and "res" as whole-file images; the "resS"
    // slot stays empty.
    ResourceImage* images[SerializedFile::kResourceImageCount] = {};
    const char* const extensions[] = {"resG", "res"};
    for (int i = 0; i < 2; ++i)
    {
        const String sidePath = AppendPathNameExtension(path, String(extensions[i]));
        // A missing side file is normal and leaves its slot null.
        if (!IsFileCreated(sidePath))
            continue;
        images[i] = NewLabelledReported<ResourceImage>(kMemFile);
        if (images[i] != nullptr)
            images[i]->Load(sidePath);
    }
    const int result = file->Open(path, images, kCacheBlockSize, openFlags, 0, -1);
    // Recorded for failures too, since GetLoadErrorMessage and GetRefusedObjectID answer from
    // these fields once the file object is gone. The refused id has to be read before Release,
    // which may destroy the file.
    m_Records[static_cast<size_t>(fileIndex)].loadResult = result;
    m_Records[static_cast<size_t>(fileIndex)].refusedObjectID =
        result == SerializedFile::kOpenSuccess ? 0 : file->GetRefusedObjectID();
    if (result != SerializedFile::kOpenSuccess)
    {
        file->Release();
        return nullptr;
    }
    return file;
}

// Gives each external a global index without opening it, so files that refer to each other do not
// open one another in a loop.
void SerializedFileRegistry::BuildFileTables(int32_t fileIndex, SerializedFileRecord& record)
{
    SerializedFile* file = record.file;
    // The highest id seen for this index is never lowered, even if the file is reopened with fewer
    // objects. The record is used only before the loop below, which may add records and so move
    // it.
    record.highestLocalID = std::max(record.highestLocalID, file->GetHighestLocalID());
    // Inserting the externals' paths may add records: no reference into the
    // tables is kept across it.
    RegistryVector<int32_t> globalIndices;
    for (size_t i = 0; i < file->GetExternalCount(); ++i)
        globalIndices.push_back(InsertFileIdentifier(file->GetExternal(i), true));
    FileIDTable& toFileID = m_IndexToFileID[static_cast<size_t>(fileIndex)];
    FileIDTable& toIndex = m_FileIDToIndex[static_cast<size_t>(fileIndex)];
    for (size_t i = 0; i < globalIndices.size(); ++i)
    {
        // An external at position 1 with global index 7 gives 7 to 2 in one table and 2 to 7 in
        // the other. If two externals share a global index, Insert keeps the lower number for
        // writing, while both numbers still resolve for reading.
        toFileID.Insert(globalIndices[i], static_cast<int32_t>(i + 1));
        toIndex.Insert(static_cast<int32_t>(i + 1), globalIndices[i]);
    }
    toFileID.Insert(fileIndex, 0);
    toIndex.Insert(0, fileIndex);
}

// Gives up the registry's reference; the file lives on if someone else retained it. The record,
// its index and the instance ids stay, so the file can be opened again under the same index.
void SerializedFileRegistry::CloseFile(int32_t fileIndex, SerializedFileRecord& record)
{
    if (record.file != nullptr)
        record.file->Release();
    record.file = nullptr;
    // The tables must be emptied here: Insert does not overwrite, so leftover entries would win
    // over those of a reopened file.
    m_IndexToFileID[static_cast<size_t>(fileIndex)].Clear();
    m_FileIDToIndex[static_cast<size_t>(fileIndex)].Clear();
}

// Opens the file on first use. Null means only that the index is out of range; if the file has no
// name, does not exist or is refused, the record comes back with a null file, and the next call
// tries again. The pointer must not be kept across calls that may add a record.
SerializedFileRecord* SerializedFileRegistry::GetFileRecord(int32_t fileIndex)
{
    AutoLockUnlessHeld lock(m_LoadLock);
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Records.Size())
        return nullptr;
    if (m_Records[static_cast<size_t>(fileIndex)].file != nullptr)
        return &m_Records[static_cast<size_t>(fileIndex)];
    const String name = PathIDToPathName(fileIndex);
    if (name.Empty())
        return &m_Records[static_cast<size_t>(fileIndex)];
    const String path = ApplyRedirect(name);
    if (!IsFileCreated(path))
        return &m_Records[static_cast<size_t>(fileIndex)];
    // Tested on the name before the redirect, so a built-in resource file still gets its flag when
    // it is read from another place.
    const uint32_t flags = IsBuiltinResourceFile(name) ? kOpenFlagBuiltinResources : 0;
    SerializedFile* file = OpenFile(fileIndex, path, flags);
    if (file == nullptr)
        return &m_Records[static_cast<size_t>(fileIndex)];
    m_Records[static_cast<size_t>(fileIndex)].file = file;
    BuildFileTables(fileIndex, m_Records[static_cast<size_t>(fileIndex)]);
    // Indexed afresh because BuildFileTables may have grown m_Records.
    return &m_Records[static_cast<size_t>(fileIndex)];
}

// Opens the file if needed. The result is not retained for the caller, so it must not be used
// after the registry closes the file unless the caller retains it.
SerializedFile* SerializedFileRegistry::GetSerializedFile(const String& path)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    SerializedFileRecord* record = GetFileRecord(InsertPathName(path.CStr(), true));
    return record != nullptr ? record->file : nullptr;
}

bool SerializedFileRegistry::IsInDestroyedList(const SerializedFileRecord& record, int64_t localID) const
{
    if (record.destroyedObjects == nullptr)
        return false;
    return std::find(record.destroyedObjects->begin(), record.destroyedObjects->end(), localID) !=
           record.destroyedObjects->end();
}

// Counts an object as absent once it is in the destroyed list, even though its data is still in
// the file. May open the file.
SerializedFile* SerializedFileRegistry::FileContainingObject(int32_t fileIndex, int64_t pathID)
{
    if (fileIndex == -1)
        return nullptr;
    AutoLockUnlessHeld lock(m_LoadLock);
    SerializedFileRecord* record = GetFileRecord(fileIndex);
    if (record == nullptr || record->file == nullptr || !record->file->IsAvailable(pathID) ||
        IsInDestroyedList(*record, pathID))
        return nullptr;
    return record->file;
}

// Opens realPath, or a stretch of it given by offset and length, under the name in path;
// references to path then find this file. Unlike OpenFile it loads no side files and applies no
// redirect. False when the path already has an open file or the open fails.
bool SerializedFileRegistry::LoadExternalStream(const String& path, const String& realPath, uint32_t openFlags,
                                                uint64_t offset, int64_t length)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    const int32_t fileIndex = InsertPathName(path.CStr(), true);
    if (fileIndex < 0)
        return false;
    if (m_Records[static_cast<size_t>(fileIndex)].file != nullptr)
    {
        ErrorString("Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!IsFileCreated(realPath))
        return false;
    SerializedFile* file = CreateSerializedFile(kMemSerialization);
    if (file == nullptr)
        return false;
    ResourceImage* images[SerializedFile::kResourceImageCount] = {};
    const int result = file->Open(realPath, images, kCacheBlockSize, openFlags, offset, length);
    m_Records[static_cast<size_t>(fileIndex)].loadResult = result;
    m_Records[static_cast<size_t>(fileIndex)].refusedObjectID =
        result == SerializedFile::kOpenSuccess ? 0 : file->GetRefusedObjectID();
    if (result != SerializedFile::kOpenSuccess)
    {
        file->Release();
        return false;
    }
    // Makes UnloadUnusedSerializedFiles pass over the file, which could not be reopened from its
    // name alone if realPath or the offset differ.
    file->SetOpenedThroughExplicitPath(true);
    m_Records[static_cast<size_t>(fileIndex)].file = file;
    BuildFileTables(fileIndex, m_Records[static_cast<size_t>(fileIndex)]);
    CriticalSection::AutoLock streams(m_ExplicitStreamLock);
    m_ExplicitStreams.insert(String(path, kMemSerialization));
    return true;
}

// Closes the file under this path, whether or not it came from LoadExternalStream. Unless
// dropDestroyedObjects is set, the destroyed list stays in the record and those objects remain
// hidden after a reopen.
void SerializedFileRegistry::UnloadStream(const String& path, bool dropDestroyedObjects)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    const int32_t fileIndex = InsertPathName(path.CStr(), false);
    if (fileIndex < 0 || m_Records[static_cast<size_t>(fileIndex)].file == nullptr)
        return;
    SerializedFileRecord& record = m_Records[static_cast<size_t>(fileIndex)];
    if (dropDestroyedObjects)
    {
        DeleteLabelled(record.destroyedObjects, kMemSerialization);
        record.destroyedObjects = nullptr;
    }
    CloseFile(fileIndex, record);
    CriticalSection::AutoLock streams(m_ExplicitStreamLock);
    m_ExplicitStreams.erase(path);
}

void SerializedFileRegistry::UnloadUnusedSerializedFiles()
{
    CriticalSection::AutoLock lock(m_LoadLock);
    int closed = 0;
    int open = 0;
    for (size_t i = 0; i < m_Records.Size(); ++i)
    {
        SerializedFileRecord& record = m_Records[i];
        if (record.file == nullptr)
            continue;
        // A file with destroyed objects also counts as used. For the files closed below the list
        // is therefore null or empty, and deleting it forgets nothing.
        const bool keep = record.file->IsOpenedThroughExplicitPath() || record.file->GetKeep() ||
                          (record.destroyedObjects != nullptr && !record.destroyedObjects->Empty());
        if (keep)
        {
            ++open;
            continue;
        }
        DeleteLabelled(record.destroyedObjects, kMemSerialization);
        record.destroyedObjects = nullptr;
        CloseFile(static_cast<int32_t>(i), record);
        ++closed;
    }
    PrintfConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", closed, open);
}

// True means that the path has an index, not that any ids were removed. An open file stays open.
bool SerializedFileRegistry::ForgetInstanceIDsOfFile(const String& path)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    const int32_t fileIndex = InsertPathName(path.CStr(), false);
    if (fileIndex == -1)
        return false;
    DynamicArray<int32_t> removed(kMemTempAlloc);
    m_Remapper->RemoveAllInFile(fileIndex, removed);
    return true;
}

void SerializedFileRegistry::GetLoadedInstanceIDsAtPath(const String& path, std::set<int32_t>& out)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    const int32_t fileIndex = InsertPathName(path.CStr(), false);
    if (fileIndex != -1)
        m_Remapper->GetLoadedInstanceIDs(fileIndex, out);
}

// Appends to out, opening the file if needed, and leaves out the destroyed objects.
void SerializedFileRegistry::GetAllFileIDs(const String& path, DynamicArray<int64_t>& out)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    SerializedFileRecord* record = GetFileRecord(InsertPathName(path.CStr(), true));
    if (record == nullptr || record->file == nullptr)
        return;
    DynamicArray<int64_t> all(kMemTempAlloc);
    record->file->GetAllObjectIDs(all);
    for (int64_t id : all)
        if (!IsInDestroyedList(*record, id))
            out.PushBack(id);
}

void SerializedFileRegistry::GetAllFileIDsAndTypes(const String& path, DynamicArray<int64_t>& ids,
                                                   DynamicArray<const TypeDescriptor*>& types)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    // The ids may already hold entries, and types are added only for the new ones: with 3 ids
    // before and 2 found here, the loop runs over 3 and 4.
    const size_t first = ids.Size();
    GetAllFileIDs(path, ids);
    SerializedFile* file = GetSerializedFile(path);
    for (size_t i = first; i < ids.Size(); ++i)
        types.PushBack(file != nullptr ? file->GetTypeDescriptor(ids[i]) : nullptr);
}

// Null for an id the remapper does not know, for a destroyed object and for a file that cannot be
// opened. The question itself may open the file.
const TypeDescriptor* SerializedFileRegistry::GetTypeOfInstanceID(int32_t instanceID)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = FileContainingObject(identifier);
    return file != nullptr ? file->GetTypeDescriptor(identifier.localIdentifierInFile) : nullptr;
}

bool SerializedFileRegistry::IsObjectAvailable(int32_t instanceID)
{
    const TypeDescriptor* type = GetTypeOfInstanceID(instanceID);
    return type != nullptr && !type->isAbstract;
}

const TypeDescriptor* SerializedFileRegistry::GetTypeOfObjectInFile(const String& path, int64_t localIdentifierInFile)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    SerializedFile* file = FileContainingObject(InsertPathName(path.CStr(), true), localIdentifierInFile);
    return file != nullptr ? file->GetTypeDescriptor(localIdentifierInFile) : nullptr;
}

// Cuts the tie between an instance id and its file. An object that is not loaded is handled as
// well; one that is loaded but not persistent has no tie to cut.
void SerializedFileRegistry::MakeObjectUnpersistent(int32_t instanceID, ForgetInstanceIDMode mode)
{
    Object* live = FindInstanceIDInMap(instanceID);
    if (live != nullptr && !live->IsPersistent())
        return;
    CriticalSection::AutoLock lock(m_LoadLock);
    SerializedObjectIdentifier identifier;
    // A destroyed object is remembered in its file's record whether or not the
    // file is open now, so that it does not come back when the file is
    // opened again.
    if (mode == kForgetDestroyed && m_Remapper->InstanceIDToSerializedObjectIdentifier(instanceID, identifier) &&
        identifier.serializedFileIndex >= 0 && static_cast<size_t>(identifier.serializedFileIndex) < m_Records.Size())
    {
        SerializedFileRecord& record = m_Records[static_cast<size_t>(identifier.serializedFileIndex)];
        if (record.destroyedObjects == nullptr)
        {
            record.destroyedObjects = NewLabelledReported<DynamicArray<int64_t>>(kMemSerialization);
            if (record.destroyedObjects != nullptr)
                record.destroyedObjects->SetLabel(kMemSerialization);
        }
        if (record.destroyedObjects != nullptr)
            record.destroyedObjects->PushBack(identifier.localIdentifierInFile);
    }
    // Must follow the lookup above, which needs the mapping to find the file and local id.
    m_Remapper->RemoveInstanceID(instanceID);
    if (live != nullptr)
        live->SetBelongsToFile(false);
}

// Reads the record directly and so never opens the file, unlike GetTypeOfInstanceID.
bool SerializedFileRegistry::IsDestroyedInFile(const SerializedObjectIdentifier& identifier)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    if (identifier.serializedFileIndex < 0 || static_cast<size_t>(identifier.serializedFileIndex) >= m_Records.Size())
        return false;
    return IsInDestroyedList(m_Records[static_cast<size_t>(identifier.serializedFileIndex)],
                             identifier.localIdentifierInFile);
}

String SerializedFileRegistry::GetLoadErrorMessage(const String& path)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    const int32_t fileIndex = InsertPathName(path.CStr(), true);
    // Asking for the record tries the open again if the file is not open, so the message reflects
    // the latest attempt.
    const SerializedFileRecord* record = fileIndex != -1 ? GetFileRecord(fileIndex) : nullptr;
    if (record == nullptr || record->loadResult == SerializedFile::kOpenInvalid)
        return FormatString("Unknown error occurred while loading '%s'.", path.CStr());
    if (record->loadResult == SerializedFile::kOpenVersionTooNew)
        return FormatString("Failed to load '%s' because its serialized file version is higher than what this "
                            "version of Sorvi supports.",
                            path.CStr());
    return String();
}

// An unknown path gives 0 and gets no index. For a known one that is not open, the open is tried
// again first.
int64_t SerializedFileRegistry::GetRefusedObjectID(const String& path)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    const int32_t fileIndex = InsertPathName(path.CStr(), false);
    const SerializedFileRecord* record = fileIndex != -1 ? GetFileRecord(fileIndex) : nullptr;
    return record != nullptr ? record->refusedObjectID : 0;
}

bool SerializedFileRegistry::IsFileThere(const String& path)
{
    String target;
    {
        CriticalSection::AutoLock lock(m_LoadLock);
        // Only the redirect lookup needs the lock. The disk is asked after it is released, so a
        // slow file system does not hold up loads.
        target = ApplyRedirect(path);
    }
    return IsFileOrDirectoryCreated(target);
}

// Takes only the stream lock, so it does not wait for a load in progress on another thread.
bool SerializedFileRegistry::IsExplicitStream(const String& path)
{
    CriticalSection::AutoLock lock(m_ExplicitStreamLock);
    return m_ExplicitStreams.count(path) != 0;
}

// Neither opens the file nor gives the path an index.
bool SerializedFileRegistry::IsStreamLoaded(const String& path)
{
    CriticalSection::AutoLock lock(m_LoadLock);
    const int32_t fileIndex = InsertPathName(path.CStr(), false);
    return fileIndex != -1 && m_Records[static_cast<size_t>(fileIndex)].file != nullptr;
}

// ---- The player's path table ----------------------------------------------------

PlayerSerializedFileRegistry::~PlayerSerializedFileRegistry() = default;

// Only the path name tells files apart here; the identifier's other fields play no part.
int32_t PlayerSerializedFileRegistry::InsertFileIdentifier(const FileIdentifier& identifier, bool create)
{
    return InsertPathName(identifier.pathName.CStr(), create);
}

// Returns the path's index, or -1 for a null path or an unknown one when create is false. Indices
// are not reused, since nothing here removes a path. Callers may hold the load lock already, as it
// is recursive.
int32_t PlayerSerializedFileRegistry::InsertPathName(const char* path, bool create)
{
    if (path == nullptr)
        return -1;
    LockLoad();
    String key = ToLowerCase(path);
    const auto found = m_PathMap.find(key);
    int32_t index = -1;
    if (found != m_PathMap.end())
        index = found->second;
    else if (create)
    {
        // The next index is the current size of m_Paths, and AddFileRecord adds the matching
        // record, so both must grow in step. The spelling first given is kept: after "Data/A",
        // "data/a" gives the same index, and PathIDToPathName returns "Data/A".
        index = static_cast<int32_t>(m_Paths.size());
        m_PathMap.emplace(std::move(key), index);
        m_Paths.emplace_back(path, kMemSerialization);
        AddFileRecord();
    }
    UnlockLoad();
    return index;
}

// Returns a copy, so it stays valid when m_Paths grows. An index out of range gives an empty
// string, which GetFileRecord takes as nothing to open.
String PlayerSerializedFileRegistry::PathIDToPathName(int32_t fileIndex)
{
    LockLoad();
    String path;
    if (fileIndex >= 0 && static_cast<size_t>(fileIndex) < m_Paths.size())
        path = m_Paths[static_cast<size_t>(fileIndex)];
    UnlockLoad();
    return path;
}

// Sets only the path name, which is all InsertFileIdentifier needs to get back to the same index.
FileIdentifier PlayerSerializedFileRegistry::PathIDToFileIdentifier(int32_t fileIndex)
{
    FileIdentifier identifier;
    identifier.pathName = String(PathIDToPathName(fileIndex), kMemString);
    return identifier;
}
