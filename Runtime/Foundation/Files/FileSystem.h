#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/DynamicArray.h"
#include "Runtime/Foundation/Strings/String.h"
#include "Runtime/Foundation/Threads/CriticalSection.h"
#include "Runtime/Foundation/Threads/ReadWriteLock.h"
#include "Runtime/Foundation/Files/FileHandler.h"

class LocalFileHandler;
class MemoryFileHandler;

// The process's virtual file system. Mounted handlers are asked, the last
// mounted first, whether they serve a path; the default handler serves
// every other path.
class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Appends a handler; false for null or one already mounted.
    bool Mount(FileHandler* handler);
    // Removes a handler keeping the order of the others; false when absent.
    bool Unmount(FileHandler* handler);
    bool IsMounted(FileHandler* handler);

    // The handler that serves the path.
    FileHandler* FindHandler(const char* path);
    // True when a mounted handler (the last mounted first) or the local
    // handler calls the path absolute.
    bool IsAbsolutePath(const char* path);
    // The path unchanged when a mounted handler calls it absolute, else the
    // local handler's absolute form (the current directory joined with it).
    String ResolvePath(const char* path);

    String GetCurrentDirectory();
    // Stores the path cut to 1039 bytes; returns the previous value.
    String SetCurrentDirectory(const char* path);

    // The "mem:/" handler, mounted while it has users.
    MemoryFileHandler* AcquireMemoryHandler();
    void ReleaseMemoryHandler();

    // Whether a data archive answers in front of the local disk.
    bool HasDataArchive();
    // Puts the handler (a data archive, made with kMemFile) in front of the
    // local disk for every path, once per process: the file system then owns
    // it. Otherwise the caller keeps it.
    enum class DataArchiveMount
    {
        kMounted,
        kAlreadyMounted,
        kFailed
    };
    DataArchiveMount MountDataArchive(FileHandler* archive);

    bool Enumerate(const char* path, DirectoryEntries& entries, bool recursive, uint32_t filterFlags);
    bool Delete(const char* path, bool recursive);

    // Forwarded to the local handler.
    String GetApplicationPath();
    String GetApplicationFolder();
    String GetLastErrorText();
    bool GetDiskFreeSpace(const char* path, uint64_t& bytesAvailable);

    LocalFileHandler& GetLocalHandler() { return *m_LocalHandler; }
    MemoryFileHandler& GetMemoryHandler() { return *m_MemoryHandler; }
    FileHandler* GetDefaultHandler();

private:
    LocalFileHandler* m_LocalHandler = nullptr;
    FileHandler* m_DefaultHandler = nullptr;
    FileHandler* m_DataArchiveHandler = nullptr;
    MemoryFileHandler* m_MemoryHandler = nullptr;

    DynamicArray<FileHandler*> m_Mounted;
    ReadWriteLock m_MountLock;

    CriticalSection m_MemoryHandlerLock;
    int m_MemoryHandlerUseCount = 0;

    CriticalSection m_CurrentDirectoryLock;
    char m_CurrentDirectory[kFileLocatorPathSize];
};

// The single instance: created at player start (or on first use) and
// destroyed at shutdown together with its own handlers.
void CreateFileSystem();
void DestroyFileSystem();
FileSystem& GetFileSystem();
bool IsFileSystemCreated();
