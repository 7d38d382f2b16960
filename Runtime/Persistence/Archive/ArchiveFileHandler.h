#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Persistence/FileSystem/FileHandler.h"

class ArchiveStorageReader;

// The handler that makes the nodes of mounted archives look like read-only
// files under a path prefix. It keeps the storages added to it, in order.
// The node index over the storages' node tables comes with the archive
// reader; until then no node is indexed, so opens, existence tests and
// listings find nothing.
class ArchiveFileHandler : public FileHandler
{
public:
    // The prefix is kept without one trailing '/'.
    explicit ArchiveFileHandler(const char* prefix);

    const String& GetPrefix() const { return m_Prefix; }

    // Adds a storage (not owned); true.
    bool AddStorage(ArchiveStorageReader* storage);
    // Removes a storage; one that was not added changes nothing. True.
    bool RemoveStorage(ArchiveStorageReader* storage);
    bool HasStorages();

    bool Open(FileLocator& locator, FileOpenMode mode, uint32_t flags) override;
    bool HandlesPath(const char* path) override;
    String ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() const override { return "Archive"; }
    bool GetParentDirectory(const char* path, String& parent) override;
    const char* GetFileName(const char* path) override { return path; }
    bool Move(FileLocator& from, FileLocator& to) override;

private:
    String m_Prefix;
    DynamicArray<ArchiveStorageReader*> m_Storages;
    CriticalSection m_Lock;
};
