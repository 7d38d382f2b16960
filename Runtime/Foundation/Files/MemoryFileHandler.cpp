/*
 * Keeps a file system in memory as one flat map from normalised path to entry; an entry with data
 * is a file, one without is a directory. Each path goes through MakeKey, and map access after
 * construction happens under m_Lock. Open attaches an accessor to the locator, later transfers go
 * straight to that accessor without m_Lock, and Close works out the entry's state from the data's
 * reference count. Copies and read views share the data until OpenEntry prepares it for writing.
 * Delete, Move and Enumerate find a directory's contents by key prefix, since entries hold no
 * links to parents or children.
 */
#include "Runtime/Foundation/Files/MemoryFileHandler.h"

#include <cstring>
#include <vector>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Files/MemoryFile.h"

namespace
{
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The length test comes first so that memcmp cannot read past a key shorter than the prefix.
bool BeginsWithKey(const String& key, const String& prefix)
{
    return key.Length() >= prefix.Length() && memcmp(key.CStr(), prefix.CStr(), prefix.Length()) == 0;
}

// Drops the entry's own reference only; accessors and copies that hold theirs keep the bytes
// alive. The entry then looks like a directory, so callers go on to erase it, give it new data or
// destroy the map.
void ReleaseData(MemoryFileEntry& entry)
{
    if (entry.data)
        entry.data->Release();
    entry.data = nullptr;
}

// What a moved entry carries to its new place.
struct MovedEntry
{
    // Strings held by value, because the map nodes they are built from are erased before the
    // entries are created again.
    String key;
    String written;
    // The reference the old entry owned, handed on as it is: no Retain when it is taken, no
    // Release when the old node goes.
    MemoryFileData* data;
    FileTimestamp time;
    uint32_t fileFlags;
    bool copyOnWrite;
};
} // namespace

MemoryFileHandler::MemoryFileHandler(const char* prefix) : m_Prefix(prefix ? prefix : "", kMemFile)
{
    // Without the trailing slash the prefix can be joined to a name with exactly one '/', as
    // Enumerate does.
    if (!m_Prefix.Empty() && m_Prefix[m_Prefix.Length() - 1] == '/')
        m_Prefix.Erase(m_Prefix.Length() - 1, 1);
    // The root directory has the empty key. Creating it here lets queries on the bare prefix find
    // an entry; Delete and Move refuse that key.
    CreateEntry(String(kMemFile), String(kMemFile), true);
}

MemoryFileHandler::~MemoryFileHandler()
{
    for (auto& [key, entry] : m_Entries)
        ReleaseData(entry);
}

// Turns a path into the map key: what follows the prefix, without leading separators or one
// trailing separator, in lower case. With the prefix "mem:", "mem:/Data/A.txt/" gives the key
// "data/a.txt" and the written form "Data/A.txt". Inner separators stay as they are, so "a/b" and
// "a\b" are different keys. A null path gives the root key.
String MemoryFileHandler::MakeKey(const char* path, String* written) const
{
    if (!path)
        path = "";
    if (!m_Prefix.Empty())
    {
        // The prefix counts wherever it first occurs, not just at the start, and whatever stands
        // before it is dropped. HandlesPath accepts paths by the same test.
        if (const char* found = strstr(path, m_Prefix.CStr()))
            path = found + m_Prefix.Length();
    }
    while (IsSeparator(*path))
        ++path;
    size_t length = strlen(path);
    if (length > 0 && IsSeparator(path[length - 1]))
        --length;
    String key(path, length, kMemFile);
    // Taken before the lowering below, so it keeps the caller's case. Both strings have the same
    // length, and Move relies on that to cut them at the same offset.
    if (written)
        *written = key;
    char* data = key.GetMutableData();
    for (size_t i = 0; data && i < length; ++i)
        data[i] = ToLowerAscii(data[i]);
    return key;
}

// The caller holds m_Lock. The returned pointer is good only until the entry is erased.
MemoryFileEntry* MemoryFileHandler::Find(const String& key)
{
    const auto it = m_Entries.find(key);
    return it == m_Entries.end() ? nullptr : &it->second;
}

// Hands out the file's data with a reference the caller must release. Directories, missing files,
// files being written and data that may still grow give null.
MemoryFileData* MemoryFileHandler::AcquireDataForReadView(const char* path)
{
    CriticalSection::AutoLock lock(m_Lock);
    MemoryFileEntry* entry = Find(MakeKey(path));
    if (entry == nullptr || entry->data == nullptr || entry->state == MemoryFileEntry::kOpenForWriting ||
        entry->data->MayGrowWhileRead())
        return nullptr;
    // Makes the next open for writing clone the data while the view still holds its reference, so
    // the view's bytes do not change under it. A writer already open would bypass that step, which
    // is why such files are refused above.
    entry->copyOnWrite = true;
    entry->data->Retain();
    return entry->data;
}

// The caller has made sure the key is absent, because emplace leaves an existing entry in place.
// Copy and Move pass true for directory even for files: it yields an entry without data, which
// they then fill with data they already have.
MemoryFileEntry* MemoryFileHandler::CreateEntry(const String& key, const String& written, bool directory)
{
    MemoryFileEntry entry;
    if (!directory)
    {
        entry.data = NewRefCounted<ChunkedMemoryFileData>(kMemFile, ChunkedMemoryFileData::kDefaultChunkSize);
        if (!entry.data)
            return nullptr;
    }
    // An empty writtenName means the key itself is the written form; Move and Enumerate read it
    // that way.
    if (!(written == key))
        entry.writtenName = written;
    return &m_Entries.emplace(key, std::move(entry)).first->second;
}

// An existing entry is returned as it is, even when its kind differs from the one asked for.
MemoryFileEntry* MemoryFileHandler::GetOrCreateEntry(const char* path, bool directory)
{
    String written(kMemFile);
    const String key = MakeKey(path, &written);
    CriticalSection::AutoLock lock(m_Lock);
    if (MemoryFileEntry* entry = Find(key))
        return entry;
    return CreateEntry(key, written, directory);
}

void MemoryFileHandler::Erase(EntryMap::iterator it)
{
    ReleaseData(it->second);
    m_Entries.erase(it);
}

// Gathers the keys below a directory, at any depth and without the directory itself. The pointers
// refer to keys inside the map, so they hold only until those entries are erased. Keys joined by a
// backslash are found only when withBackslash is set.
void MemoryFileHandler::CollectEntriesUnder(const String& key, bool withBackslash, DynamicArray<const String*>& keys)
{
    const char separators[2] = {'/', '\\'};
    for (int s = 0; s < (withBackslash ? 2 : 1); ++s)
    {
        String under(key);
        // The separator keeps siblings out: "data/" matches "data/a" but not "database". The map
        // is sorted, so all matches stand together from lower_bound on and the loop can stop at
        // the first mismatch.
        if (!key.Empty())
            under.Append(separators[s]);
        for (auto it = m_Entries.lower_bound(under); it != m_Entries.end() && BeginsWithKey(it->first, under); ++it)
        {
            // Under the root the prefix is empty and matches the root entry too, which is not its
            // own child.
            if (!it->first.Empty())
                keys.PushBack(&it->first);
        }
        if (key.Empty())
            break; // every entry lies under the root
    }
}

// ---------------------------------------------------------------------------
// Opening and file operations

bool MemoryFileHandler::OpenEntry(FileLocator& locator, FileOpenMode mode)
{
    // Reading neither creates an entry nor copies data. Other readers are no obstacle; a writer
    // is.
    if (mode == kFileOpenRead)
    {
        MemoryFileEntry* entry = Find(MakeKey(locator.GetPath()));
        if (!entry || entry->state == MemoryFileEntry::kOpenForWriting)
            return false;
        MemoryFileAccessor* accessor = entry->data
                                           ? NewLabelled<MemoryFileAccessor>(kMemFile, kMemFile, mode, entry->data)
                                           : NewLabelled<MemoryFileAccessor>(kMemFile, kMemFile, mode);
        if (!accessor || !accessor->IsOpen())
        {
            DeleteLabelled(accessor, kMemFile);
            return false;
        }
        entry->state = MemoryFileEntry::kOpenForReading;
        locator.SetAccessor(accessor);
        return true;
    }

    String written(kMemFile);
    const String key = MakeKey(locator.GetPath(), &written);
    MemoryFileEntry* entry = Find(key);
    // The modes other than reading create a missing file. A directory or a file that already has a
    // writer is refused, but open readers do not stop a writer.
    if (!entry)
        entry = CreateEntry(key, written, false);
    if (!entry || !entry->data || entry->state == MemoryFileEntry::kOpenForWriting)
        return false;
    // Must come before the accessor is made, since the accessor takes whatever data the entry has
    // at that point. After a Copy the count is 2: the first side opened for writing clones and
    // releases, leaving 1, so the other side later just clears its flag.
    if (entry->copyOnWrite)
    {
        // Nobody else holding the data means there is nothing to copy.
        if (entry->data->GetRefCount() > 1)
        {
            // Cloned before the old reference is released, so a failed clone leaves the entry with
            // its data and its flag.
            MemoryFileData* copy = entry->data->Clone();
            if (!copy)
                return false;
            entry->data->Release();
            entry->data = copy;
        }
        entry->copyOnWrite = false;
    }
    MemoryFileAccessor* accessor = NewLabelled<MemoryFileAccessor>(kMemFile, kMemFile, mode, entry->data);
    if (!accessor)
        return false;
    // Writing empties the file and appending starts at its end; any other mode that gets here
    // keeps both contents and position.
    bool prepared = true;
    if (mode == kFileOpenWrite)
        prepared = accessor->SetLength(0);
    else if (mode == kFileOpenAppend)
        prepared = accessor->Seek(0, kFileSeekEnd);
    if (!prepared)
    {
        DeleteLabelled(accessor, kMemFile);
        return false;
    }
    // Set only once nothing can fail any more, so a failed open does not leave the file marked as
    // being written.
    entry->state = MemoryFileEntry::kOpenForWriting;
    locator.SetAccessor(accessor);
    return true;
}

// The range test relies on kFileOpenRead being the lowest mode and kFileOpenAppend the highest.
// The lock covers all of OpenEntry, so two writers cannot both find the file free.
bool MemoryFileHandler::Open(FileLocator& locator, FileOpenMode mode, uint32_t)
{
    if (mode < kFileOpenRead || mode > kFileOpenAppend)
        return false;
    CriticalSection::AutoLock lock(m_Lock);
    if (!OpenEntry(locator, mode))
    {
        locator.SetError(kFileErrorOther);
        return false;
    }
    locator.SetHandlers(this, this);
    locator.SetError(kFileErrorNone);
    return true;
}

// This and the next three transfers do not take m_Lock: the accessor keeps its data alive, and the
// data has a lock of its own. A locator without an accessor goes to the base class.
bool MemoryFileHandler::Read(FileLocator& locator, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FileAccessor* accessor = locator.GetFileAccessor();
    if (!accessor)
        return FileHandler::Read(locator, size, buffer, bytesRead);
    return accessor->Read(size, buffer, bytesRead);
}

bool MemoryFileHandler::ReadAt(FileLocator& locator, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FileAccessor* accessor = locator.GetFileAccessor();
    if (!accessor)
        return FileHandler::ReadAt(locator, offset, size, buffer, bytesRead);
    return accessor->ReadAt(offset, size, buffer, bytesRead);
}

bool MemoryFileHandler::Write(FileLocator& locator, uint64_t size, const void* buffer, uint64_t* bytesWritten)
{
    FileAccessor* accessor = locator.GetFileAccessor();
    if (!accessor)
        return FileHandler::Write(locator, size, buffer, bytesWritten);
    return accessor->Write(size, buffer, bytesWritten);
}

bool MemoryFileHandler::WriteAt(FileLocator& locator, uint64_t offset, uint64_t size, const void* buffer,
                                uint64_t* bytesWritten)
{
    FileAccessor* accessor = locator.GetFileAccessor();
    if (!accessor)
        return FileHandler::WriteAt(locator, offset, size, buffer, bytesWritten);
    return accessor->WriteAt(offset, size, buffer, bytesWritten);
}

bool MemoryFileHandler::Close(FileLocator& locator)
{
    CriticalSection::AutoLock lock(m_Lock);
    // The cast holds because OpenEntry attaches no other accessor type.
    MemoryFileAccessor* accessor = static_cast<MemoryFileAccessor*>(locator.GetFileAccessor());
    // Read before the accessor is deleted. Afterwards the pointer serves only for comparison with
    // the entry's data.
    MemoryFileData* data = accessor ? accessor->GetData() : nullptr;
    const bool wasWriting = accessor && accessor->GetMode() != kFileOpenRead;
    DeleteLabelled(accessor, kMemFile);
    locator.SetAccessor(nullptr);
    locator.SetError(kFileErrorNone);
    // Only the entry this accessor was opened on (it may have been moved or
    // deleted since) changes state.
    MemoryFileEntry* entry = Find(MakeKey(locator.GetPath()));
    if (!entry || entry->data != data)
        return true;
    // A count of 1 is the entry's own reference, so nobody else uses the data. Copies and read
    // views count as well, so a file can stay kOpenForReading without any accessor; the checks
    // here refuse only kOpenForWriting. When a reader closes while a writer is open, neither
    // branch applies and the file stays marked as being written.
    if (!entry->data || entry->data->GetRefCount() == 1)
        entry->state = MemoryFileEntry::kClosed;
    else if (wasWriting)
        entry->state = MemoryFileEntry::kOpenForReading; // readers remain
    return true;
}

bool MemoryFileHandler::Seek(FileLocator& locator, int64_t offset, FileSeekOrigin origin)
{
    FileAccessor* accessor = locator.GetFileAccessor();
    return accessor && accessor->Seek(offset, origin);
}

uint64_t MemoryFileHandler::GetPosition(FileLocator& locator)
{
    FileAccessor* accessor = locator.GetFileAccessor();
    return accessor ? accessor->GetPosition() : 0;
}

bool MemoryFileHandler::SetLength(FileLocator& locator, uint64_t length)
{
    FileAccessor* accessor = locator.GetFileAccessor();
    return accessor && accessor->SetLength(length);
}

// Works on an unopened locator too, by looking up its path; a missing file and a directory both
// give 0.
uint64_t MemoryFileHandler::GetFileLength(FileLocator& locator)
{
    if (FileAccessor* accessor = locator.GetFileAccessor())
        return accessor->GetLength();
    CriticalSection::AutoLock lock(m_Lock);
    MemoryFileEntry* entry = Find(MakeKey(locator.GetPath()));
    return entry && entry->data ? entry->data->GetLength() : 0;
}

// ---------------------------------------------------------------------------
// Paths

bool MemoryFileHandler::HandlesPath(const char* path)
{
    return path && strstr(path, m_Prefix.CStr()) != nullptr;
}

String MemoryFileHandler::ToAbsolutePath(const char* path)
{
    return AppendPathName(m_Prefix, String(path ? path : ""));
}

// Stricter than HandlesPath: the prefix must stand at the very start.
bool MemoryFileHandler::IsAbsolutePath(const char* path)
{
    return path && strncmp(path, m_Prefix.CStr(), m_Prefix.Length()) == 0;
}

bool MemoryFileHandler::GetParentDirectory(const char* path, String& parent)
{
    // For "a/b/c.txt" the name starts at offset 4, so the parent is the first 4 - 1 = 3
    // characters, "a/b". Without a separator the name is the whole path and parent is left
    // untouched. "/x" has an empty parent, which counts as none.
    const char* name = GetFileName(path ? path : "");
    if (!path || name == path)
        return false;
    parent.Assign(path, size_t(name - 1 - path));
    return !parent.Empty();
}

const char* MemoryFileHandler::GetFileName(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c; ++c)
    {
        if (IsSeparator(*c))
            name = c + 1;
    }
    return name;
}

// ---------------------------------------------------------------------------
// Queries and entry changes

bool MemoryFileHandler::IsDirectory(FileLocator& locator)
{
    CriticalSection::AutoLock lock(m_Lock);
    MemoryFileEntry* entry = Find(MakeKey(locator.GetPath()));
    return entry && !entry->data;
}

bool MemoryFileHandler::IsHidden(FileLocator& locator)
{
    CriticalSection::AutoLock lock(m_Lock);
    MemoryFileEntry* entry = Find(MakeKey(locator.GetPath()));
    return entry && (entry->fileFlags & kFileFlagHidden) != 0;
}

FileTimestamp MemoryFileHandler::GetLastModificationTime(FileLocator& locator)
{
    CriticalSection::AutoLock lock(m_Lock);
    MemoryFileEntry* entry = Find(MakeKey(locator.GetPath()));
    return entry ? entry->modificationTime : ZeroFileTimestamp();
}

bool MemoryFileHandler::IsLocked(FileLocator& locator)
{
    CriticalSection::AutoLock lock(m_Lock);
    MemoryFileEntry* entry = Find(MakeKey(locator.GetPath()));
    return entry && entry->data && entry->state == MemoryFileEntry::kOpenForWriting;
}

bool MemoryFileHandler::SetFileFlags(FileLocator& locator, uint32_t mask, uint32_t flags)
{
    CriticalSection::AutoLock lock(m_Lock);
    MemoryFileEntry* entry = Find(MakeKey(locator.GetPath()));
    if (!entry)
        return false;
    // Clears the bits of mask, then sets those of flags: 6 with mask 2 and flags 0 becomes 4.
    entry->fileFlags = (entry->fileFlags & ~mask) | flags;
    return true;
}

bool MemoryFileHandler::CreateNewFile(FileLocator& locator)
{
    String written(kMemFile);
    const String key = MakeKey(locator.GetPath(), &written);
    CriticalSection::AutoLock lock(m_Lock);
    // Fails when the path is taken by either a file or a directory. Parent directories are neither
    // required nor created, here or in CreateDirectory.
    return !Find(key) && CreateEntry(key, written, false);
}

bool MemoryFileHandler::CreateDirectory(FileLocator& locator)
{
    String written(kMemFile);
    const String key = MakeKey(locator.GetPath(), &written);
    CriticalSection::AutoLock lock(m_Lock);
    return !Find(key) && CreateEntry(key, written, true);
}

bool MemoryFileHandler::Exists(FileLocator& locator)
{
    CriticalSection::AutoLock lock(m_Lock);
    return Find(MakeKey(locator.GetPath())) != nullptr;
}

// Open files can be deleted too: their accessors keep the data through their own references, and
// Close then finds no entry with that data to update. The root is refused.
bool MemoryFileHandler::Delete(FileLocator& locator, bool recursive)
{
    const String key = MakeKey(locator.GetPath());
    if (key.Empty())
        return false;
    CriticalSection::AutoLock lock(m_Lock);
    const auto it = m_Entries.find(key);
    if (it == m_Entries.end())
        return false;
    if (!it->second.data)
    {
        DynamicArray<const String*> under(kMemFile);
        // A key begins with one separator form or the other, so no child is listed twice and each
        // lookup below finds its entry.
        CollectEntriesUnder(key, true, under);
        if (!under.Empty() && !recursive)
            return false;
        for (const String* child : under)
        {
            // Copied first: the key lives in the node being erased.
            const String childKey(*child);
            Erase(m_Entries.find(childKey));
        }
    }
    Erase(m_Entries.find(key));
    return true;
}

// Copies no bytes: both entries end up sharing one data object. Only files can be copied, and the
// destination keeps its own time and flags.
bool MemoryFileHandler::Copy(FileLocator& from, FileLocator& to)
{
    const String sourceKey = MakeKey(from.GetPath());
    String written(kMemFile);
    const String destinationKey = MakeKey(to.GetPath(), &written);
    CriticalSection::AutoLock lock(m_Lock);
    MemoryFileEntry* source = Find(sourceKey);
    if (!source || !source->data || source->state == MemoryFileEntry::kOpenForWriting)
        return false;
    MemoryFileEntry* destination = Find(destinationKey);
    if (destination == source)
        return true;
    if (destination)
    {
        // A directory does not turn into a file, and a file being written
        // keeps the data its writer holds.
        if (!destination->data || destination->state == MemoryFileEntry::kOpenForWriting)
            return false;
    }
    else
    {
        destination = CreateEntry(destinationKey, written, true);
        if (!destination)
            return false;
    }
    source->data->Retain();
    ReleaseData(*destination);
    destination->data = source->data;
    // Both sides copy before they are written, so neither change shows in
    // the other.
    destination->copyOnWrite = true;
    source->copyOnWrite = true;
    return true;
}

// Renames an entry, and for a directory everything below it, by rewriting the front of each key.
// Because keys are in lower case, a rename that changes only case counts as the same path and
// fails.
bool MemoryFileHandler::Move(FileLocator& from, FileLocator& to)
{
    String sourceWritten(kMemFile);
    String destinationWritten(kMemFile);
    const String sourceKey = MakeKey(from.GetPath(), &sourceWritten);
    const String destinationKey = MakeKey(to.GetPath(), &destinationWritten);
    if (sourceKey.Empty() || sourceKey == destinationKey)
        return false;
    CriticalSection::AutoLock lock(m_Lock);
    MemoryFileEntry* source = Find(sourceKey);
    MemoryFileEntry* destination = Find(destinationKey);
    if (!source || (destination && (!destination->data || destination->state == MemoryFileEntry::kOpenForWriting)))
        return false;

    DynamicArray<const String*> keys(kMemFile);
    // The source itself comes first. Its remainder after the source key is empty, so it maps to
    // the destination key exactly.
    keys.PushBack(&m_Entries.find(sourceKey)->first);
    if (!source->data)
    {
        // A directory cannot move into itself.
        String inside(sourceKey);
        // The added '/' makes the test exact: "a" cannot move to "a/b" but can move to "ab".
        inside.Append('/');
        if (BeginsWithKey(destinationKey, inside))
            return false;
        CollectEntriesUnder(sourceKey, false, keys);
    }

    // Everything is checked before anything changes.
    for (const String* key : keys)
    {
        const MemoryFileEntry& moving = m_Entries.find(*key)->second;
        // The same mapping as in the move below: with "old" moving to "new", "old/x.txt" keeps
        // "/x.txt" and becomes "new/x.txt".
        const MemoryFileEntry* target = Find(destinationKey + key->Substr(sourceKey.Length()));
        if ((moving.data && moving.state == MemoryFileEntry::kOpenForWriting) ||
            (target && target->data && target->state == MemoryFileEntry::kOpenForWriting))
            return false;
    }

    // Detach every source first, so that a new path that equals a source
    // still to be moved cannot overwrite it.
    std::vector<MovedEntry> moved;
    moved.reserve(keys.Size());
    for (const String* key : keys)
    {
        // For example, moving "a/a" to "a" turns "a/a/a" into "a/a", which is itself one of the
        // sources.
        const MemoryFileEntry& entry = m_Entries.find(*key)->second;
        const String& name = entry.writtenName.Empty() ? *key : entry.writtenName;
        moved.push_back(MovedEntry{destinationKey + key->Substr(sourceKey.Length()),
                                   destinationWritten + name.Substr(sourceKey.Length()), entry.data,
                                   entry.modificationTime, entry.fileFlags, entry.copyOnWrite});
    }
    // Erased directly and not through Erase, which would release the data references that moved
    // now carries.
    for (const String* key : keys)
        m_Entries.erase(m_Entries.find(*key));
    for (const MovedEntry& entry : moved)
    {
        // A file already at the new path gives up its data and is reused, keeping its written
        // name; otherwise an entry without data is made to receive what was moved.
        MemoryFileEntry* target = Find(entry.key);
        if (target)
            ReleaseData(*target);
        else
            target = CreateEntry(entry.key, entry.written, true);
        if (!target)
        {
            if (entry.data)
                entry.data->Release();
            continue;
        }
        target->data = entry.data;
        target->modificationTime = entry.time;
        target->fileFlags = entry.fileFlags;
        target->copyOnWrite = entry.copyOnWrite;
    }
    return true;
}

// Lists the entries below a directory in their written case, each as a full path from the root.
// Only paths with an entry of their own appear: a file at "data/sub/b.txt" does not make
// "data/sub" show up.
bool MemoryFileHandler::Enumerate(FileLocator& directory, DirectoryEntries& entries, bool recursive, uintptr_t,
                                  uint32_t filterFlags)
{
    // Results carry the prefix only if the caller's path began with it, so they come back in the
    // form that was asked for.
    const bool withPrefix = IsAbsolutePath(directory.GetPath());
    const String key = MakeKey(directory.GetPath());
    CriticalSection::AutoLock lock(m_Lock);
    if (!key.Empty() && !Find(key))
        return false;
    DynamicArray<const String*> under(kMemFile);
    CollectEntriesUnder(key, false, under);
    // Skips the directory's key and the separator. For "data" that is 5 characters: "data/a.txt"
    // leaves "a.txt", a direct child, while "data/sub/b.txt" leaves "sub/b.txt", whose '/' marks
    // it as deeper.
    const size_t skip = key.Empty() ? 0 : key.Length() + 1;
    for (const String* childKey : under)
    {
        if (!recursive && strchr(childKey->CStr() + skip, '/'))
            continue;
        const MemoryFileEntry& child = m_Entries.find(*childKey)->second;
        const String& name = child.writtenName.Empty() ? *childKey : child.writtenName;
        String path(kMemFile);
        if (withPrefix)
        {
            path = m_Prefix;
            path.Append('/');
        }
        path.Append(name);
        DirectoryEntry entry;
        SetDirectoryEntry(entry, path.CStr(), path.Length(), child.data == nullptr, false, false, ZeroFileTimestamp());
        AppendDirectoryEntry(entries, entry, filterFlags);
    }
    return true;
}
