#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <new>

#include "Runtime/Foundation/Memory/LabelledStlAllocator.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Files/MemoryFileData.h"

// One file or directory of a memory file system.
struct MemoryFileEntry
{
    enum State : int
    {
        kOpenForReading = 1,
        kOpenForWriting = 2,
        kClosed = 8,
    };

    // One reference held; null for a directory.
    MemoryFileData* data = nullptr;
    FileTimestamp modificationTime = ZeroFileTimestamp();
    int state = kClosed;
    uint32_t fileFlags = 0;
    // The data is shared with another entry: opening for writing copies it.
    bool copyOnWrite = false;
    // The name as first written, before lowering; kept only when it differs
    // from the key. Listings show it.
    String writtenName;
};

// Node storage of the entry map, taken under the "File" label like the rest
// of the file system's memory.
template <typename T> using FileLabelAllocator = LabelledStlAllocator<T, kMemFile>;

// The handler of files that live only in memory, under a path prefix (the
// file system owns one for "mem:/"). It claims every path in which its
// prefix occurs and ignores letter case: an entry's key is the path after
// the prefix, without leading separators and one trailing separator, with
// the ASCII letters lowered. The map is flat: directories need no parents.
class MemoryFileHandler : public FileHandler
{
public:
    // The prefix is kept without one trailing '/'. Creates the root directory
    // (the empty key).
    explicit MemoryFileHandler(const char* prefix);
    ~MemoryFileHandler() override;
    MemoryFileHandler(const MemoryFileHandler&) = delete;
    MemoryFileHandler& operator=(const MemoryFileHandler&) = delete;

    const String& GetPrefix() const { return m_Prefix; }

    // The existing entry for the path's key (of whatever kind), else a new
    // closed one; a new file gets empty chunked data. Null when memory ran
    // out. The entry stays valid until it is removed.
    MemoryFileEntry* GetOrCreateEntry(const char* path, bool directory);
    // The key of a path, and (when written is not null) the name before
    // lowering.
    String MakeKey(const char* path, String* written = nullptr) const;
    // The data of the file at the path, with a reference for the caller, to
    // be read in place: from now on opening the file for writing writes a
    // copy. Null for a directory, a missing file, a file open for writing or
    // a stream that may still grow.
    MemoryFileData* AcquireDataForReadView(const char* path);

    bool Open(FileLocator& locator, FileOpenMode mode, uint32_t flags) override;
    bool Read(FileLocator& locator, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool ReadAt(FileLocator& locator, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Write(FileLocator& locator, uint64_t size, const void* buffer, uint64_t* bytesWritten) override;
    bool WriteAt(FileLocator& locator, uint64_t offset, uint64_t size, const void* buffer,
                 uint64_t* bytesWritten) override;
    bool Close(FileLocator& locator) override;
    bool Seek(FileLocator& locator, int64_t offset, FileSeekOrigin origin) override;
    uint64_t GetPosition(FileLocator& locator) override;
    bool SetLength(FileLocator& locator, uint64_t length) override;
    uint64_t GetFileLength(FileLocator& locator) override;

    bool HandlesPath(const char* path) override;
    String ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() const override { return "Memory"; }
    bool GetParentDirectory(const char* path, String& parent) override;
    const char* GetFileName(const char* path) override;

    bool IsDirectory(FileLocator& locator) override;
    bool IsHidden(FileLocator& locator) override;
    FileTimestamp GetLastModificationTime(FileLocator& locator) override;
    bool IsLocked(FileLocator& locator) override;
    bool SetFileFlags(FileLocator& locator, uint32_t mask, uint32_t flags) override;
    bool CreateNewFile(FileLocator& locator) override;
    bool CreateDirectory(FileLocator& locator) override;
    // The root cannot be deleted; a directory with entries under it only
    // when recursive.
    bool Delete(FileLocator& locator, bool recursive) override;
    // The destination shares the source's data until one of them is opened
    // for writing.
    bool Copy(FileLocator& from, FileLocator& to) override;
    bool Move(FileLocator& from, FileLocator& to) override;
    bool Enumerate(FileLocator& directory, DirectoryEntries& entries, bool recursive, uintptr_t userValue,
                   uint32_t filterFlags) override;
    bool Exists(FileLocator& locator) override;

private:
    using EntryMap = std::map<String, MemoryFileEntry, std::less<String>,
                              FileLabelAllocator<std::pair<const String, MemoryFileEntry>>>;

    MemoryFileEntry* Find(const String& key);
    MemoryFileEntry* CreateEntry(const String& key, const String& written, bool directory);
    bool OpenEntry(FileLocator& locator, FileOpenMode mode);
    // Keys of the entries below a directory key ('/' after it; also '\'
    // when withBackslash), in key order.
    void CollectEntriesUnder(const String& key, bool withBackslash, DynamicArray<const String*>& keys);
    void Erase(EntryMap::iterator it);

    EntryMap m_Entries;
    CriticalSection m_Lock;
    String m_Prefix;
};
