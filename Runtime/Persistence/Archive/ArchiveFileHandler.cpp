/*
 * Serves files out of mounted archives by looking paths up in one sorted index of node keys.
 * Mounting or adding a storage fills the index, Open turns a found node into an
 * ArchiveFileAccessor stored in the locator, and reads then go through that accessor to the
 * storage's decoded stream. The index holds plain pointers into the storages' node lists, so a
 * storage must stay alive while it is indexed. m_Lock guards the index and the storage lists;
 * reads and seeks on an open accessor do not take it.
 */
#include "Runtime/Persistence/Archive/ArchiveFileHandler.h"

#include <cstring>
#include <xxhash.h>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Persistence/Archive/ArchiveStorageReader.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

namespace
{
// The seed of every String-keyed hash table of the engine.
constexpr uint32_t kStringHashSeed = 0x8F37154B;

// An empty prefix matches any text, and a text shorter than the prefix fails at its terminator.
bool BeginsWithText(const char* text, const String& prefix)
{
    return strncmp(text, prefix.CStr(), prefix.Length()) == 0;
}

// key begins with directory followed by '/'.
bool LiesUnder(const String& key, const String& directory)
{
    // The length test comes first, so the index and the memcmp stay inside both strings. With
    // directory "ab", the key "ab/c" passes, while "ab" itself and "abc/d" do not.
    return key.Length() > directory.Length() && key[directory.Length()] == '/' &&
           memcmp(key.CStr(), directory.CStr(), directory.Length()) == 0;
}
} // namespace

size_t ArchiveFileHandler::StringHash::operator()(const String& text) const
{
    // Hashes the full stored length, so equal strings hash alike; the 32-bit result is just
    // widened to size_t.
    return XXH32(text.CStr(), text.Length(), kStringHashSeed);
}

ArchiveFileHandler::ArchiveFileHandler(const char* prefix) : m_Prefix(prefix, kMemFile), m_Storages(kMemDynamicArray)
{
    // Dropping the slash lets ToAbsolutePath and Enumerate add exactly one themselves: "archive:/"
    // is kept as "archive:", and "a/b" becomes "archive:/a/b".
    if (!m_Prefix.Empty() && m_Prefix[m_Prefix.Length() - 1] == '/')
        m_Prefix.Erase(m_Prefix.Length() - 1, 1);
}

ArchiveFileHandler::~ArchiveFileHandler()
{
    CriticalSection::AutoLock lock(m_Lock);
    // The index goes first because its entries point into nodes owned by the readers released
    // below.
    m_NodeIndex.clear();
    m_Storages.ClearDealloc();
    for (auto& mounted : m_MountedArchives)
        mounted.second->Release();
    m_MountedArchives.clear();
}

// ---------------------------------------------------------------------------
// Storages

bool ArchiveFileHandler::MountArchive(const char* archivePath, const char* storagePrefix)
{
    ArchiveStorageReader* reader = NewRefCounted<ArchiveStorageReader>(kMemFile);
    if (!reader)
        return false;
    if (reader->OpenArchivePath(archivePath, 0) != kArchiveReadOk)
    {
        reader->Release();
        return false;
    }
    reader->SetMountPrefix(storagePrefix);
    {
        CriticalSection::AutoLock lock(m_Lock);
        const String key(archivePath, kMemFile);
        // The check shares one lock with the insertion, so when two threads mount the same path,
        // one reader is kept and the other is released.
        if (m_MountedArchives.find(key) != m_MountedArchives.end())
        {
            reader->Release();
            return false;
        }
        m_MountedArchives.emplace(key, reader);
        // AddStorage takes m_Lock again, so the lock has to be re-enterable by its own thread.
        AddStorage(reader);
    }
    // The nodes stay indexed after this; Open reopens the storage when a node is wanted.
    reader->Close();
    return true;
}

bool ArchiveFileHandler::AddStorage(ArchiveStorageReader* storage)
{
    CriticalSection::AutoLock lock(m_Lock);
    m_Storages.PushBack(storage);
    for (const ArchiveNode& node : storage->GetNodes())
        m_NodeIndex[storage->GetMountPrefix() + node.path] = IndexedNode{storage, &node};
    return true;
}

bool ArchiveFileHandler::RemoveStorage(ArchiveStorageReader* storage)
{
    CriticalSection::AutoLock lock(m_Lock);
    for (size_t i = 0; i < m_Storages.Size(); ++i)
    {
        if (m_Storages[i] != storage)
            continue;
        // The keys are rebuilt from the mount prefix and node paths, so neither may change between
        // AddStorage and this call.
        for (const ArchiveNode& node : storage->GetNodes())
            m_NodeIndex.erase(storage->GetMountPrefix() + node.path);
        m_Storages.Erase(i);
        break;
    }
    return true;
}

bool ArchiveFileHandler::HasStorages()
{
    CriticalSection::AutoLock lock(m_Lock);
    return !m_Storages.Empty();
}

// Returns a pointer into the given path, so it is valid only as long as that path. With the prefix
// "archive:", both "archive:/data/x" and "data/x" give "data/x"; hadPrefix tells the two forms
// apart.
const char* ArchiveFileHandler::NodeKey(const char* path, bool* hadPrefix) const
{
    const bool prefixed = BeginsWithText(path, m_Prefix);
    if (hadPrefix)
        *hadPrefix = prefixed;
    if (prefixed)
        path += m_Prefix.Length();
    if (*path == '/')
        ++path;
    return path;
}

bool ArchiveFileHandler::FindNode(const char* path, IndexedNode& found)
{
    const String key(NodeKey(path), kMemFile);
    CriticalSection::AutoLock lock(m_Lock);
    const auto it = m_NodeIndex.find(key);
    if (it == m_NodeIndex.end())
        return false;
    found = it->second;
    return true;
}

// ---------------------------------------------------------------------------
// File operations

bool ArchiveFileHandler::Open(FileLocator& locator, FileOpenMode mode, uint32_t)
{
    if (mode != kFileOpenRead)
        return false;
    IndexedNode found;
    ArchiveFileAccessor* accessor = nullptr;
    {
        // Held from the lookup until the accessor has taken its reference, so the destructor
        // cannot release the storage in between. FindNode enters the same lock again.
        CriticalSection::AutoLock lock(m_Lock);
        if (FindNode(locator.GetPath(), found))
            accessor = NewLabelled<ArchiveFileAccessor>(kMemFile, found.storage, found.node);
    }
    // Covers both an unknown path and a failed allocation.
    if (!accessor)
    {
        locator.SetError(kFileErrorOther);
        return false;
    }
    // Pairs with the Close that the accessor makes when it is closed or destroyed.
    found.storage->Open();
    locator.SetAccessor(static_cast<FileAccessor*>(accessor));
    locator.SetHandlers(this, this);
    return true;
}

bool ArchiveFileHandler::Read(FileLocator& locator, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (FileAccessor* accessor = locator.GetFileAccessor())
        return accessor->Read(size, buffer, bytesRead);
    return FileHandler::Read(locator, size, buffer, bytesRead);
}

bool ArchiveFileHandler::ReadAt(FileLocator& locator, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    if (FileAccessor* accessor = locator.GetFileAccessor())
        return accessor->ReadAt(offset, size, buffer, bytesRead);
    return FileHandler::ReadAt(locator, offset, size, buffer, bytesRead);
}

bool ArchiveFileHandler::Close(FileLocator& locator)
{
    FileAccessor* accessor = locator.GetFileAccessor();
    if (!accessor)
        return false;
    // Destroying the accessor closes the storage and drops its reference; the locator's pointer is
    // cleared next so that it does not dangle.
    DeleteLabelled(accessor, kMemFile);
    locator.SetAccessor(nullptr);
    locator.SetError(kFileErrorNone);
    return true;
}

bool ArchiveFileHandler::Seek(FileLocator& locator, int64_t offset, FileSeekOrigin origin)
{
    FileAccessor* accessor = locator.GetFileAccessor();
    return accessor && accessor->Seek(offset, origin);
}

uint64_t ArchiveFileHandler::GetPosition(FileLocator& locator)
{
    FileAccessor* accessor = locator.GetFileAccessor();
    return accessor ? accessor->GetPosition() : 0;
}

uint64_t ArchiveFileHandler::GetFileLength(FileLocator& locator)
{
    if (FileAccessor* accessor = locator.GetFileAccessor())
        return accessor->GetLength();
    // Without an open accessor the size comes from the index, and an unknown path gives 0 just as
    // an empty node does.
    IndexedNode found;
    return FindNode(locator.GetPath(), found) ? found.node->size : 0;
}

// ---------------------------------------------------------------------------
// Paths and queries

bool ArchiveFileHandler::HandlesPath(const char* path)
{
    return path && strstr(path, m_Prefix.CStr()) != nullptr;
}

String ArchiveFileHandler::ToAbsolutePath(const char* path)
{
    String result(m_Prefix);
    result.Append('/');
    result.Append(path ? path : "");
    return result;
}

bool ArchiveFileHandler::IsAbsolutePath(const char* path)
{
    return path && BeginsWithText(path, m_Prefix);
}

bool ArchiveFileHandler::GetParentDirectory(const char* path, String& parent)
{
    parent = DeleteLastPathNameComponent(String(path ? path : "", kMemFile));
    return true;
}

bool ArchiveFileHandler::IsDirectory(FileLocator& locator)
{
    IndexedNode found;
    return FindNode(locator.GetPath(), found) && (found.node->flags & kArchiveNodeDirectory) != 0;
}

bool ArchiveFileHandler::Exists(FileLocator& locator)
{
    IndexedNode found;
    return FindNode(locator.GetPath(), found);
}

bool ArchiveFileHandler::Move(FileLocator& from, FileLocator&)
{
    from.SetError(kFileErrorNotSupported);
    return false;
}

// Relies on the index being sorted: it finds the directory's own key, then walks forward while
// keys lie under it. The directory must therefore have a node of its own, or the result is false.
// An empty key stands for the root and walks the whole index.
bool ArchiveFileHandler::Enumerate(FileLocator& directory, DirectoryEntries& entries, bool recursive, uintptr_t,
                                   uint32_t filterFlags)
{
    bool hadPrefix = false;
    String key(NodeKey(directory.GetPath(), &hadPrefix), kMemFile);
    if (!key.Empty() && (key[key.Length() - 1] == '/' || key[key.Length() - 1] == '\\'))
        key.Erase(key.Length() - 1, 1);

    CriticalSection::AutoLock lock(m_Lock);
    auto it = m_NodeIndex.begin();
    if (!key.Empty())
    {
        it = m_NodeIndex.find(key);
        if (it == m_NodeIndex.end())
            return false;
        ++it;
        // Keys that continue the directory's name with something other than
        // '/' sort before its children.
        while (it != m_NodeIndex.end() && BeginsWithText(it->first.CStr(), key) && !LiesUnder(it->first, key))
            ++it;
    }
    else if (it == m_NodeIndex.end())
        return false;

    // For directory "ab" this is 3, so "ab/c/d" is examined from "c/d"; the slash left there marks
    // it as a deeper entry, skipped unless recursive.
    const size_t childStart = key.Empty() ? 0 : key.Length() + 1;
    for (; it != m_NodeIndex.end() && (key.Empty() || LiesUnder(it->first, key)); ++it)
    {
        const String& name = it->first;
        if (!recursive && strchr(name.CStr() + childStart, '/') != nullptr)
            continue;
        // Entries come back in the form the caller asked in, with the prefix or without it.
        const String path = hadPrefix ? m_Prefix + "/" + name : name;
        DirectoryEntry entry;
        SetDirectoryEntry(entry, path.CStr(), path.Length(), (it->second.node->flags & kArchiveNodeDirectory) != 0,
                          false, false, ZeroFileTimestamp());
        AppendDirectoryEntry(entries, entry, filterFlags);
    }
    return true;
}

// ---------------------------------------------------------------------------
// ArchiveFileAccessor

ArchiveFileAccessor::ArchiveFileAccessor(ArchiveStorageReader* storage, const ArchiveNode* node)
    : m_Storage(storage), m_Node(node)
{
    // Only the lifetime is secured here; opening the storage is left to ArchiveFileHandler::Open.
    m_Storage->AddRef();
}

ArchiveFileAccessor::~ArchiveFileAccessor()
{
    Close();
}

bool ArchiveFileAccessor::Close()
{
    // The null pointer marks a closed accessor, so the destructor may call this again after an
    // explicit Close. The storage is closed before the release, which may destroy it.
    if (m_Storage)
    {
        m_Storage->Close();
        m_Storage->Release();
        m_Storage = nullptr;
    }
    return true;
}

bool ArchiveFileAccessor::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    return ReadAt(m_Position, size, buffer, bytesRead);
}

bool ArchiveFileAccessor::ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    uint64_t got = 0;
    bool read = false;
    // Testing the offset first keeps the subtraction below from wrapping. For a 100-byte node at
    // stream offset 1000, reading 30 bytes at 90 is cut to 10 bytes taken from 1090.
    if (m_Storage && offset <= m_Node->size)
    {
        if (size > m_Node->size - offset)
            size = m_Node->size - offset;
        // The node's end reads nothing; the stream may end there too.
        read = size == 0 || m_Storage->Read(m_Node->offset + offset, size, buffer, &got);
        if (!read)
            got = 0;
        // ReadAt moves the position too, which is how Read advances. After a failed read it stands
        // at the requested offset; an offset past the node's end leaves it alone.
        m_Position = offset + got;
    }
    if (bytesRead)
        *bytesRead = got;
    return read;
}

bool ArchiveFileAccessor::Write(uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return false;
}

bool ArchiveFileAccessor::WriteAt(uint64_t, uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return false;
}

bool ArchiveFileAccessor::Seek(int64_t offset, FileSeekOrigin origin)
{
    uint64_t position = 0;
    // In a 100-byte node 99 is accepted and 100 refused, although reading to the end does leave
    // the position at 100. A refused seek changes nothing.
    if (!ComputeSeekPosition(m_Position, m_Node->size, offset, origin, &position) || position >= m_Node->size)
        return false;
    m_Position = position;
    return true;
}

bool ArchiveFileAccessor::SetLength(uint64_t)
{
    return false;
}
