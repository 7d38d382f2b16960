#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Memory/MemoryLabel.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Strings/StringUtility.h"

class FileHandler;

// Bytes of a locator's path buffer, terminating NUL included.
constexpr size_t kFileLocatorPathSize = 1040;
constexpr size_t kMaxFileLocatorPathLength = kFileLocatorPathSize - 1;

// The reason of a failed file operation, left in the locator.
enum FileError : uint32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 2,
    kFileErrorAccessDenied = 9, // also sharing and lock violations
    kFileErrorNotSameDevice = 10,
    kFileErrorOther = 14,
    kFileErrorNotSupported = 15,
};

enum FileOpenMode : int
{
    kFileOpenRead = 0,
    kFileOpenWrite = 1,     // creates or truncates
    kFileOpenReadWrite = 2, // keeps the contents
    kFileOpenAppend = 3,    // writes go to the end
};

enum FileSeekOrigin : int
{
    kFileSeekBegin = 1,
    kFileSeekCurrent = 2,
    kFileSeekEnd = 3, // any other value counts as kFileSeekBegin
};

// Bits of SetFileFlags' mask and values.
enum FileFlags : uint32_t
{
    kFileFlagTemporary = 1,
    kFileFlagDontIndex = 2,
    kFileFlagHidden = 4,
};

// Filter bits of a directory listing (0: keep everything).
enum DirectoryFilterFlags : uint32_t
{
    kDirectoryFilterHiddenFiles = 0x2,
    kDirectoryFilterHiddenDirectories = 0x4,
    kDirectoryFilterVisibleFiles = 0x8,
    kDirectoryFilterVisibleDirectories = 0x10,
    kDirectoryFilterJunkNames = 0x20, // ".name", "cvs", "name~"
    kDirectoryFilterTempFiles = 0x40, // files ending in ".tmp"
};

// One entry of a directory listing.
struct DirectoryEntry
{
    char path[kFileLocatorPathSize];
    FileTimestamp modificationTime;
    uint8_t isDirectory;
    uint8_t isSymlink;
    uint8_t isHidden;
};

using DirectoryEntries = DynamicArray<DirectoryEntry>;

// A modification time that no handler keeps.
inline FileTimestamp ZeroFileTimestamp()
{
    return FileTimestamp{0, 0, 0};
}

// Fills an entry; the path is cut to fit the buffer.
void SetDirectoryEntry(DirectoryEntry& entry, const char* path, size_t pathLength, bool isDirectory, bool isSymlink,
                       bool isHidden, FileTimestamp time);
// Whether a listing with these filter flags drops the entry.
bool IsDirectoryEntryFiltered(const DirectoryEntry& entry, uint32_t filterFlags);
// Appends an entry unless the filter drops it; returns the kept entry or null.
DirectoryEntry* AppendDirectoryEntry(DirectoryEntries& entries, const DirectoryEntry& entry, uint32_t filterFlags);

// A 16-byte record that every handler answers zeroed.
struct FileReservedRecord
{
    uint64_t words[2] = {0, 0};
};

// What archive and memory handlers keep per open file. All sizes and
// positions are 64-bit. A refused seek leaves the position unchanged.
class FileAccessor
{
public:
    virtual ~FileAccessor();
    virtual bool IsOpen() const = 0;
    virtual bool Close() = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Write(uint64_t size, const void* buffer, uint64_t* bytesWritten) = 0;
    virtual bool WriteAt(uint64_t offset, uint64_t size, const void* buffer, uint64_t* bytesWritten) = 0;
    virtual bool Seek(int64_t offset, FileSeekOrigin origin) = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t GetLength() const = 0;
    virtual bool Flush() { return true; }
};

// The position a seek asks for, or false when it would lie before the start.
// Origin kFileSeekEnd counts the offset from the length onwards.
bool ComputeSeekPosition(uint64_t position, uint64_t length, int64_t offset, FileSeekOrigin origin,
                         uint64_t* newPosition);

// Options of FileLocator::Copy and FileLocator::Move (bits).
enum FileCopyOptions : uint32_t
{
    kFileCopyReplaceDestination = 1, // delete the destination (recursively) first
    kFileMoveKeepBackup = 2,         // move: keep an existing destination aside until the move succeeded
    kFileCopySkipExisting = 4,       // copy: an existing destination counts as copied
};

// A path bound to the handler that answers for it. A plain value: copying
// binds the copy again and leaves it closed.
class FileLocator
{
public:
    FileLocator();
    explicit FileLocator(const char* path);
    FileLocator(const FileLocator& other);
    FileLocator& operator=(const FileLocator& other);

    // Releases the old binding, stores the path (cut to 1039 bytes, every
    // '\' turned into '/') and binds it to the handler the file system picks.
    void SetPath(const char* path);
    // Releases the binding and forgets path and handlers.
    void Clear();
    // Ends the binding (the handler drops what it keeps per binding).
    void Release();

    const char* GetPath() const { return m_Path; }
    size_t GetPathLength() const;
    // Replaces the path without binding it again (handlers use this).
    void SetPathRaw(const char* path);

    FileHandler* GetHandler() const { return m_Handler; }
    FileHandler* GetAccessHandler() const { return m_AccessHandler; }
    void SetHandlers(FileHandler* handler, FileHandler* accessHandler)
    {
        m_Handler = handler;
        m_AccessHandler = accessHandler;
    }
    // What the access handler keeps for the open file.
    void* GetAccessor() const { return m_Accessor; }
    void SetAccessor(void* accessor) { m_Accessor = accessor; }
    FileAccessor* GetFileAccessor() const { return static_cast<FileAccessor*>(m_Accessor); }

    uint32_t GetError() const { return m_Error; }
    void SetError(uint32_t error) { m_Error = error; }

    // Queries and operations of the bound handler; false, 0 or empty
    // without one.
    uint64_t GetSize();
    bool Exists();
    bool IsDirectory();
    bool DirectoryExists();
    bool IsLocked();
    bool SetFileFlags(uint32_t mask, uint32_t flags);
    bool CreateNewFile();
    bool CreateDirectory();
    bool Delete(bool recursive);
    // Reopens the open file in a new mode; on success the optional output
    // receives a copy of this locator together with its accessor.
    bool Reopen(int mode, FileLocator* reopened = nullptr);
    // A move inside one handler; error 10 when the handlers differ.
    bool MoveWithinHandler(FileLocator& destination);
    // Copies a file or a directory tree to the destination, also between
    // handlers. Symbolic links are copied as links and never followed.
    bool Copy(FileLocator& destination, uint32_t options = 0);
    // Moves inside the handler, or copies and deletes between handlers,
    // cleaning up, keeping a backup and rolling back when a step fails.
    bool Move(FileLocator& destination, uint32_t options = 0);

private:
    void Bind();

    char m_Path[kFileLocatorPathSize];
    FileHandler* m_Handler = nullptr;
    FileHandler* m_AccessHandler = nullptr;
    void* m_Accessor = nullptr;
    uint32_t m_Error = kFileErrorNone;
};

// The interface of every handler of the virtual file system. Operations a
// handler cannot perform answer false, 0 or an empty result.
class FileHandler
{
public:
    virtual ~FileHandler();

    // On success stores the accessor in the locator and binds the locator's
    // handler and access handler to this handler.
    virtual bool Open(FileLocator& locator, FileOpenMode mode, uint32_t flags);
    virtual bool Read(FileLocator& locator, uint64_t size, void* buffer, uint64_t* bytesRead);
    virtual bool ReadAt(FileLocator& locator, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);
    virtual bool Write(FileLocator& locator, uint64_t size, const void* buffer, uint64_t* bytesWritten);
    virtual bool WriteAt(FileLocator& locator, uint64_t offset, uint64_t size, const void* buffer,
                         uint64_t* bytesWritten);
    virtual bool Close(FileLocator& locator);
    virtual bool Seek(FileLocator& locator, int64_t offset, FileSeekOrigin origin);
    virtual uint64_t GetPosition(FileLocator& locator);
    virtual bool SetLength(FileLocator& locator, uint64_t length);
    // Length of the open file, else of the file at the path; 0 when absent.
    virtual uint64_t GetFileLength(FileLocator& locator);

    virtual bool HandlesPath(const char* path);
    virtual String ToAbsolutePath(const char* path);
    virtual bool IsAbsolutePath(const char* path);
    // Binds a locator whose path was just set (to this handler by default).
    virtual void InitLocator(FileLocator& locator);
    virtual void ReleaseLocator(FileLocator& locator);
    virtual const char* GetName() const;
    virtual bool GetParentDirectory(const char* path, String& parent);
    virtual const char* GetFileName(const char* path);

    virtual bool IsDirectory(FileLocator& locator);
    virtual bool IsHidden(FileLocator& locator);
    virtual bool IsSymlink(FileLocator& locator);
    virtual FileTimestamp GetLastModificationTime(FileLocator& locator);
    // Whether the file (or any file in the directory) is in use for writing.
    virtual bool IsLocked(FileLocator& locator);
    virtual bool ReservedQuery(FileLocator& locator, uint32_t value);
    virtual bool SetFileFlags(FileLocator& locator, uint32_t mask, uint32_t flags);
    virtual bool CreateNewFile(FileLocator& locator);
    virtual bool CreateDirectory(FileLocator& locator);
    virtual bool Delete(FileLocator& locator, bool recursive);
    virtual bool MoveToTrash(FileLocator& locator);
    virtual bool Canonicalize(FileLocator& locator, FileLocator& canonical);
    virtual bool Reopen(FileLocator& locator, int mode);
    virtual bool Copy(FileLocator& from, FileLocator& to);
    virtual bool Move(FileLocator& from, FileLocator& to);
    virtual FileReservedRecord ReservedRecordQuery(FileLocator& locator);
    virtual bool ExistsWhenFlagClear(FileLocator& locator, bool flag);
    virtual bool Enumerate(FileLocator& directory, DirectoryEntries& entries, bool recursive, uintptr_t userValue,
                           uint32_t filterFlags);
    virtual bool Touch(FileLocator& locator);
    virtual bool Exists(FileLocator& locator);
};

// An open file on a locator. It owns only its locator binding; the open
// file's state lives in the locator's accessor.
class File
{
public:
    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const FileLocator& locator, FileOpenMode mode, uint32_t flags = 0);
    bool OpenPath(const char* path, FileOpenMode mode, uint32_t flags = 0);
    bool Read(uint64_t size, void* buffer, uint64_t* bytesRead);
    bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);
    bool Write(uint64_t size, const void* buffer, uint64_t* bytesWritten);
    bool WriteAt(uint64_t offset, uint64_t size, const void* buffer, uint64_t* bytesWritten);
    bool Seek(int64_t offset, FileSeekOrigin origin);
    uint64_t GetPosition();
    uint64_t GetLength();
    bool SetLength(uint64_t length);
    // True when the file was never opened, else the handler's close result.
    bool Close();

    bool IsOpen() const { return m_Open; }
    FileLocator& GetLocator() { return m_Locator; }
    const FileLocator& GetLocator() const { return m_Locator; }

private:
    FileLocator m_Locator;
    bool m_Open = false;
};

// Makes a locator with no path and no handler whose file operations run on
// an accessor that already exists. The wrapper handler is allocated under the
// label and destroys itself (and the accessor when it owns it) on Close.
void MakeAccessorLocator(FileLocator& locator, MemoryLabel label, FileAccessor* accessor, bool ownsAccessor);
