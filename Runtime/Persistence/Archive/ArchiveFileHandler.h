#pragma once

#include <map>
#include <unordered_map>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Persistence/Archive/ArchiveFormat.h"
#include "Runtime/Foundation/Files/FileHandler.h"

class ArchiveStorageReader;

// The handler that makes the nodes of mounted archives look like read-only
// files under a path prefix. A node's key is its storage's mount prefix
// followed directly by the node path; a storage added later hides a node of
// an earlier one with the same key. The storages added with AddStorage are
// not owned; the archives it opens itself (MountArchive) are released when
// it goes away.
class ArchiveFileHandler : public FileHandler
{
public:
    // The prefix is kept without one trailing '/'.
    explicit ArchiveFileHandler(const char* prefix);
    ~ArchiveFileHandler() override;

    const String& GetPrefix() const { return m_Prefix; }

    // Opens the archive at offset 0 of the file at the path and indexes its
    // nodes under the storage prefix (or none). False when it cannot be
    // opened or the path is already mounted (the first reader stays). The
    // archive file is closed again until a node is opened.
    bool MountArchive(const char* archivePath, const char* storagePrefix = nullptr);
    // Indexes the storage's nodes (not owned); true.
    bool AddStorage(ArchiveStorageReader* storage);
    // Forgets every node key of the storage; one that was not added changes
    // nothing. True.
    bool RemoveStorage(ArchiveStorageReader* storage);
    bool HasStorages();

    bool Open(FileLocator& locator, FileOpenMode mode, uint32_t flags) override;
    bool Read(FileLocator& locator, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool ReadAt(FileLocator& locator, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Close(FileLocator& locator) override;
    bool Seek(FileLocator& locator, int64_t offset, FileSeekOrigin origin) override;
    uint64_t GetPosition(FileLocator& locator) override;
    uint64_t GetFileLength(FileLocator& locator) override;

    bool HandlesPath(const char* path) override;
    String ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() const override { return "Archive"; }
    bool GetParentDirectory(const char* path, String& parent) override;
    const char* GetFileName(const char* path) override { return path; }
    bool IsDirectory(FileLocator& locator) override;
    bool Move(FileLocator& from, FileLocator& to) override;
    bool Enumerate(FileLocator& directory, DirectoryEntries& entries, bool recursive, uintptr_t userValue,
                   uint32_t filterFlags) override;
    bool Exists(FileLocator& locator) override;

private:
    struct IndexedNode
    {
        ArchiveStorageReader* storage;
        const ArchiveNode* node;
    };
    struct StringHash
    {
        size_t operator()(const String& text) const;
    };

    // The path with the prefix and one '/' after it removed.
    const char* NodeKey(const char* path, bool* hadPrefix = nullptr) const;
    bool FindNode(const char* path, IndexedNode& found);

    String m_Prefix;
    DynamicArray<ArchiveStorageReader*> m_Storages;
    std::unordered_map<String, ArchiveStorageReader*, StringHash> m_MountedArchives;
    CriticalSection m_Lock;
    std::map<String, IndexedNode> m_NodeIndex;
};

// The accessor of an open archive node: it holds a reference on its storage
// and keeps the storage open while it lives.
class ArchiveFileAccessor : public FileAccessor
{
public:
    ArchiveFileAccessor(ArchiveStorageReader* storage, const ArchiveNode* node);
    ~ArchiveFileAccessor() override;

    bool IsOpen() const override { return m_Storage != nullptr; }
    bool Close() override;
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override;
    bool Write(uint64_t size, const void* buffer, uint64_t* bytesWritten) override;
    bool WriteAt(uint64_t offset, uint64_t size, const void* buffer, uint64_t* bytesWritten) override;
    // Only positions before the node's end are taken.
    bool Seek(int64_t offset, FileSeekOrigin origin) override;
    uint64_t GetPosition() const override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t GetLength() const override { return m_Node->size; }

private:
    ArchiveStorageReader* m_Storage;
    const ArchiveNode* m_Node;
    uint64_t m_Position = 0;
};
