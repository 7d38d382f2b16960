#pragma once

#include <cstdint>
#include <pthread.h>

#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Files/FileHandler.h"

// The handler of every path on the local disks, over the POSIX file calls.
// An open file keeps its descriptor in the locator's accessor field. Each
// thread's last system error (errno, 0 after a success) is kept in a
// thread-local slot of the handler, and the mapped engine code is left in
// the locator.
//
// Windows sharing rules are kept with advisory whole-file locks: a file open
// for reading takes a shared lock, one open in any writing mode an exclusive
// one, so a writer cannot open a file anyone has open (and the reverse), and
// deleting or replacing a file that is open for writing is refused with 9.
// File attributes (temporary, not content-indexed, hidden) are kept in the
// extended attribute "user.sorvi.attributes"; names beginning with '.' count
// as hidden too.
class LocalFileHandler : public FileHandler
{
public:
    LocalFileHandler();
    ~LocalFileHandler() override;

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
    // At least two characters, and either a drive letter's ':' second or a
    // separator first.
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() const override { return "Local"; }
    bool GetParentDirectory(const char* path, String& parent) override;
    const char* GetFileName(const char* path) override;

    bool IsDirectory(FileLocator& locator) override;
    // An existing entry that is a regular file (through links), not a FIFO,
    // socket or device.
    bool IsRegularFile(FileLocator& locator);
    bool IsHidden(FileLocator& locator) override;
    bool IsSymlink(FileLocator& locator) override;
    FileTimestamp GetLastModificationTime(FileLocator& locator) override;
    bool IsLocked(FileLocator& locator) override;
    bool SetFileFlags(FileLocator& locator, uint32_t mask, uint32_t flags) override;
    bool CreateNewFile(FileLocator& locator) override;
    bool CreateDirectory(FileLocator& locator) override;
    bool Delete(FileLocator& locator, bool recursive) override;
    bool MoveToTrash(FileLocator& locator) override;
    bool Canonicalize(FileLocator& locator, FileLocator& canonical) override;
    // Closes the file and, unless mode is 8, opens it again for writing.
    bool Reopen(FileLocator& locator, int mode) override;
    // Copies a file; fails when the target exists.
    bool Copy(FileLocator& from, FileLocator& to) override;
    // Renames, replacing an existing target; another volume fails with 10.
    bool Move(FileLocator& from, FileLocator& to) override;
    bool Enumerate(FileLocator& directory, DirectoryEntries& entries, bool recursive, uintptr_t userValue,
                   uint32_t filterFlags) override;
    bool Touch(FileLocator& locator) override;
    bool Exists(FileLocator& locator) override;

    // The application's own folders.
    virtual String GetApplicationPath();
    virtual String GetApplicationFolder();
    virtual String GetManagedFolder();
    virtual String GetExecutableDataFolder();
    virtual String GetCachesFolder();
    virtual String GetUserApplicationDataFolder();
    virtual String GetReservedFolder();
    // The calling thread's last system error and its text.
    virtual String GetLastErrorText();
    virtual int GetLastSystemError();
    virtual bool GetDiskFreeSpace(const char* path, uint64_t& bytesAvailable);
    // Stores 0 after a success, else the calling thread's errno; returns it.
    virtual int StoreLastSystemError(bool succeeded);

    // The absolute path the system calls receive; empty for an empty path.
    String ToNativePath(const char* path);

private:
    void SetLastSystemError(int error);
    // Stores the thread's error and the mapped engine code in the locator.
    bool RecordError(FileLocator& locator, bool succeeded);
    bool RecordError(FileLocator& locator, int error);
    bool EnumerateFolder(const char* prefixPath, size_t prefixLength, DirectoryEntries& entries, bool recursive,
                         uint32_t filterFlags, int* error);
    bool DeleteEntry(FileLocator& locator, const String& nativePath, bool isDirectory);

    pthread_key_t m_ErrorKey;
    bool m_HasErrorKey = false;
    CriticalSection m_FolderLock;
    String m_ApplicationPath;
    String m_UserApplicationDataFolder;
};

// The engine file error code for a system error number.
uint32_t FileErrorFromSystemError(int error);
