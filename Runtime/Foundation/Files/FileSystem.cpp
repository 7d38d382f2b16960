/*
 * Routes paths to the handlers that serve them and holds the process-wide instance. FindHandler
 * walks the mounted list from its end and falls back to the default handler, which starts as the
 * local disk and becomes a chain once a data archive is mounted. The mount lock guards the list
 * and the default and archive pointers; the memory handler's use count and the current directory
 * have locks of their own. Mounting does not pass ownership: the destructor frees the local,
 * memory, archive and chain handlers and leaves other mounted ones alone.
 */
#include "Runtime/Foundation/Files/FileSystem.h"

#include <atomic>
#include <cstring>

#include "Runtime/Foundation/Files/ChainFileHandler.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"
#include "Runtime/Foundation/Files/LocalFileHandler.h"
#include "Runtime/Foundation/Files/MemoryFileHandler.h"

FileSystem::FileSystem() : m_Mounted(kMemFile)
{
    m_CurrentDirectory[0] = '\0';
    m_LocalHandler = NewLabelled<LocalFileHandler>(kMemFile);
    // Created but not mounted: the list does not offer it for a path until AcquireMemoryHandler.
    m_MemoryHandler = NewLabelled<MemoryFileHandler>(kMemFile, "mem:/");
    m_DefaultHandler = m_LocalHandler;
}

FileSystem::~FileSystem()
{
    // After MountDataArchive the default is a separate chain over the local and archive handlers,
    // so it is freed by itself and before them. Without an archive the default is the local
    // handler, and skipping it here keeps it from being deleted twice.
    if (m_DefaultHandler != m_LocalHandler && m_DefaultHandler != m_DataArchiveHandler)
        DeleteLabelled(m_DefaultHandler, kMemFile);
    DeleteLabelled(m_MemoryHandler, kMemFile);
    DeleteLabelled(m_DataArchiveHandler, kMemFile);
    DeleteLabelled(m_LocalHandler, kMemFile);
}

bool FileSystem::Mount(FileHandler* handler)
{
    if (!handler)
        return false;
    ReadWriteLock::AutoWriteLock lock(m_MountLock);
    for (FileHandler* mounted : m_Mounted)
    {
        if (mounted == handler)
            return false;
    }
    return m_Mounted.PushBack(handler) != nullptr;
}

bool FileSystem::Unmount(FileHandler* handler)
{
    ReadWriteLock::AutoWriteLock lock(m_MountLock);
    for (size_t i = 0; i < m_Mounted.Size(); ++i)
    {
        if (m_Mounted[i] == handler)
        {
            // Later entries win in FindHandler, so filling the gap with the last entry would
            // change which handler serves a path.
            m_Mounted.Erase(i);
            return true;
        }
    }
    return false;
}

bool FileSystem::IsMounted(FileHandler* handler)
{
    ReadWriteLock::AutoReadLock lock(m_MountLock);
    for (FileHandler* mounted : m_Mounted)
    {
        if (mounted == handler)
            return true;
    }
    return false;
}

FileHandler* FileSystem::FindHandler(const char* path)
{
    ReadWriteLock::AutoReadLock lock(m_MountLock);
    // The counter stays one above the index, so it can stop at 0 without wrapping: with two
    // handlers the loop visits index 1, then 0.
    for (size_t i = m_Mounted.Size(); i > 0; --i)
    {
        // HandlesPath runs under the read lock, so a handler must not mount or unmount from inside
        // it: the write lock would wait for this reader.
        if (m_Mounted[i - 1]->HandlesPath(path))
            return m_Mounted[i - 1];
    }
    return m_DefaultHandler;
}

FileHandler* FileSystem::GetDefaultHandler()
{
    ReadWriteLock::AutoReadLock lock(m_MountLock);
    return m_DefaultHandler;
}

bool FileSystem::IsAbsolutePath(const char* path)
{
    {
        ReadWriteLock::AutoReadLock lock(m_MountLock);
        for (size_t i = m_Mounted.Size(); i > 0; --i)
        {
            if (m_Mounted[i - 1]->IsAbsolutePath(path))
                return true;
        }
    }
    // The local handler is set once in the constructor, so this call needs no mount lock.
    return m_LocalHandler->IsAbsolutePath(path);
}

String FileSystem::ResolvePath(const char* path)
{
    if (!path)
        path = "";
    {
        ReadWriteLock::AutoReadLock lock(m_MountLock);
        for (size_t i = m_Mounted.Size(); i > 0; --i)
        {
            if (m_Mounted[i - 1]->IsAbsolutePath(path))
                return String(path);
        }
    }
    return m_LocalHandler->ToAbsolutePath(path);
}

String FileSystem::GetCurrentDirectory()
{
    CriticalSection::AutoLock lock(m_CurrentDirectoryLock);
    return String(m_CurrentDirectory);
}

String FileSystem::SetCurrentDirectory(const char* path)
{
    CriticalSection::AutoLock lock(m_CurrentDirectoryLock);
    String previous(m_CurrentDirectory);
    size_t length = path ? strlen(path) : 0;
    // A 2000-byte path keeps its first 1039 bytes, which leaves index 1039 for the NUL.
    if (length > kMaxFileLocatorPathLength)
        length = kMaxFileLocatorPathLength;
    memcpy(m_CurrentDirectory, path ? path : "", length);
    m_CurrentDirectory[length] = '\0';
    return previous;
}

// Pair each call with one ReleaseMemoryHandler. After two acquires the first release leaves the
// count at 1 and the handler mounted; the second reaches 0 and unmounts it. The lock spans the
// count and the mounting, so another thread cannot unmount between the two.
MemoryFileHandler* FileSystem::AcquireMemoryHandler()
{
    CriticalSection::AutoLock lock(m_MemoryHandlerLock);
    if (m_MemoryHandlerUseCount++ <= 0)
        Mount(m_MemoryHandler);
    return m_MemoryHandler;
}

void FileSystem::ReleaseMemoryHandler()
{
    CriticalSection::AutoLock lock(m_MemoryHandlerLock);
    if (--m_MemoryHandlerUseCount == 0)
        Unmount(m_MemoryHandler);
}

bool FileSystem::Enumerate(const char* path, DirectoryEntries& entries, bool recursive, uint32_t filterFlags)
{
    FileLocator locator(path);
    FileHandler* handler = locator.GetHandler();
    const bool listed = handler && handler->Enumerate(locator, entries, recursive, 0, filterFlags);
    locator.Release();
    return listed;
}

bool FileSystem::Delete(const char* path, bool recursive)
{
    FileLocator locator(path);
    const bool deleted = locator.Delete(recursive);
    locator.Release();
    return deleted;
}

String FileSystem::GetApplicationPath()
{
    return m_LocalHandler->GetApplicationPath();
}

String FileSystem::GetApplicationFolder()
{
    return m_LocalHandler->GetApplicationFolder();
}

String FileSystem::GetLastErrorText()
{
    return m_LocalHandler->GetLastErrorText();
}

bool FileSystem::GetDiskFreeSpace(const char* path, uint64_t& bytesAvailable)
{
    return m_LocalHandler->GetDiskFreeSpace(path, bytesAvailable);
}

// ---------------------------------------------------------------------------

namespace
{
std::atomic<FileSystem*> s_FileSystem{nullptr};

CriticalSection& FileSystemCreationLock()
{
    // Built on first use, so it is ready even when a static initializer elsewhere asks for the
    // file system first.
    static CriticalSection lock;
    return lock;
}
} // namespace

void CreateFileSystem()
{
    CriticalSection::AutoLock lock(FileSystemCreationLock());
    // Two threads may both find no instance in GetFileSystem; the second to get the lock sees the
    // first one's here and keeps it.
    if (!s_FileSystem.load(std::memory_order_acquire))
        s_FileSystem.store(NewLabelled<FileSystem>(kMemFile), std::memory_order_release);
}

void DestroyFileSystem()
{
    CriticalSection::AutoLock lock(FileSystemCreationLock());
    // Unpublished before it is deleted, so IsFileSystemCreated already answers false during the
    // teardown. A later GetFileSystem would create a new instance.
    FileSystem* fileSystem = s_FileSystem.exchange(nullptr, std::memory_order_acq_rel);
    DeleteLabelled(fileSystem, kMemFile);
}

FileSystem& GetFileSystem()
{
    FileSystem* fileSystem = s_FileSystem.load(std::memory_order_acquire);
    if (!fileSystem)
    {
        CreateFileSystem();
        fileSystem = s_FileSystem.load(std::memory_order_acquire);
    }
    return *fileSystem;
}

bool IsFileSystemCreated()
{
    return s_FileSystem.load(std::memory_order_acquire) != nullptr;
}

bool FileSystem::HasDataArchive()
{
    ReadWriteLock::AutoReadLock lock(m_MountLock);
    return m_DataArchiveHandler != nullptr;
}

// Builds the chain before taking the lock, then sets archive and default together, so a reader
// holding the lock cannot see one without the other. When an archive is already in place, the new
// chain is freed and the handlers stay as they were. The chain must not own its members, since the
// destructor deletes them separately.
FileSystem::DataArchiveMount FileSystem::MountDataArchive(FileHandler* archive)
{
    // The chain asks its last member first: the archive, then the disk.
    ChainFileHandler* chain = NewLabelled<ChainFileHandler>(kMemFile);
    if (!chain)
        return DataArchiveMount::kFailed;
    chain->AddMember(m_LocalHandler);
    chain->AddMember(archive);
    {
        ReadWriteLock::AutoWriteLock lock(m_MountLock);
        if (!m_DataArchiveHandler)
        {
            m_DataArchiveHandler = archive;
            m_DefaultHandler = chain;
            return DataArchiveMount::kMounted;
        }
    }
    DeleteLabelled(chain, kMemFile);
    return DataArchiveMount::kAlreadyMounted;
}
