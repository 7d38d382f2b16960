#pragma once

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Files/FileHandler.h"

// A handler that answers through an ordered list of member handlers, asking
// them from the last added to the first. Opening rebinds the locator to the
// member that opened the file, so file operations never reach the chain.
// The members are not owned.
class ChainFileHandler : public FileHandler
{
public:
    ChainFileHandler();

    void AddMember(FileHandler* member);

    bool Open(FileLocator& locator, FileOpenMode mode, uint32_t flags) override;
    bool Close(FileLocator& locator) override;
    uint64_t GetFileLength(FileLocator& locator) override;

    bool HandlesPath(const char* path) override;
    String ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() const override { return "Chain"; }
    bool GetParentDirectory(const char* path, String& parent) override;
    const char* GetFileName(const char* path) override;

    bool IsDirectory(FileLocator& locator) override;
    bool IsHidden(FileLocator& locator) override;
    bool IsSymlink(FileLocator& locator) override;
    FileTimestamp GetLastModificationTime(FileLocator& locator) override;
    bool IsLocked(FileLocator& locator) override;
    bool ReservedQuery(FileLocator& locator, uint32_t value) override;
    bool SetFileFlags(FileLocator& locator, uint32_t mask, uint32_t flags) override;
    bool CreateNewFile(FileLocator& locator) override;
    bool CreateDirectory(FileLocator& locator) override;
    bool Delete(FileLocator& locator, bool recursive) override;
    bool MoveToTrash(FileLocator& locator) override;
    bool Canonicalize(FileLocator& locator, FileLocator& canonical) override;
    bool Reopen(FileLocator& locator, int mode) override;
    bool Copy(FileLocator& from, FileLocator& to) override;
    bool Move(FileLocator& from, FileLocator& to) override;
    FileReservedRecord ReservedRecordQuery(FileLocator& locator) override;
    bool ExistsWhenFlagClear(FileLocator& locator, bool flag) override;
    bool Enumerate(FileLocator& directory, DirectoryEntries& entries, bool recursive, uintptr_t userValue,
                   uint32_t filterFlags) override;
    bool Exists(FileLocator& locator) override;

private:
    // The first member, from the last, for which the call answers true.
    template <typename Call> bool AnyMember(Call call);
    // The last-added member that says the locator's path exists, or null.
    FileHandler* FindExisting(FileLocator& locator);

    DynamicArray<FileHandler*> m_Members;
};
