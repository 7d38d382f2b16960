/*
 * Answers questions about paths and carries out whole-file and folder work for callers that hold
 * only a path. Most functions build a short-lived locator on the resolved path, pass the request
 * to the handler behind it and release the locator on return, so nothing is remembered here
 * between calls. Reads and writes put a File on top, compare the byte count with the size asked
 * for and close before answering. Folder creation is layered: the recursive form climbs to a
 * parent that exists, then creates downwards one folder at a time.
 */
#include "Runtime/Foundation/Files/FileUtilities.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Files/FileHandler.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/LocalFileHandler.h"

namespace
{
// A locator bound to the resolved path, released when it goes away.
class ResolvedLocator
{
public:
    explicit ResolvedLocator(const String& path) : m_Locator(GetFileSystem().ResolvePath(path.CStr()).CStr()) {}
    // With resolve false the path reaches the locator exactly as the caller wrote it.
    explicit ResolvedLocator(const char* path, bool resolve)
        : m_Locator(resolve ? GetFileSystem().ResolvePath(path).CStr() : path)
    {
    }
    ~ResolvedLocator() { m_Locator.Release(); }
    FileLocator* operator->() { return &m_Locator; }
    FileLocator& Get() { return m_Locator; }

private:
    FileLocator m_Locator;
};
} // namespace

// The entry path without the folder and the separators after it, when the
// entry lies below that folder; else the entry path unchanged.
static const char* PathRelativeTo(const char* entryPath, const String& folder)
{
    const size_t length = folder.Length();
    // With folder "/a/b", "/a/b/c.txt" matches all 4 characters and is cut, while "/x/c.txt" comes
    // back whole. An empty folder would match everything, so it is turned away first.
    if (length == 0 || strncmp(entryPath, folder.CStr(), length) != 0)
        return entryPath;
    // The 4 matched characters may end inside a longer name: "/a/bc" has 'c' here and is not below
    // "/a/b". A folder that already ends with '/' needs no separator after it. The index is in
    // range because the first length characters matched.
    const char next = entryPath[length];
    if (next != '\0' && next != '/' && next != '\\' && folder[length - 1] != '/')
        return entryPath;
    return SkipPathPrefix(entryPath, folder.CStr(), length, true);
}

String ResolvePath(const String& path)
{
    return GetFileSystem().ResolvePath(path.CStr());
}

bool IsAbsoluteFilePath(const String& path)
{
    return GetFileSystem().IsAbsolutePath(path.CStr());
}

bool IsFileOrDirectoryCreated(const String& path)
{
    // Resolving would build a path from the current folder, and the answer would then be about
    // that folder.
    if (path.Empty())
        return false;
    ResolvedLocator locator(path);
    return locator->Exists();
}

bool IsDirectoryCreated(const String& path)
{
    ResolvedLocator locator(path);
    return locator->Exists() && locator->IsDirectory();
}

bool IsFileCreated(const String& path)
{
    ResolvedLocator locator(path);
    if (!locator->Exists() || locator->IsDirectory())
        return false;
    // A FIFO, socket or device on the local disk is there but is no file to
    // load: its readers would wait for a writer or read for ever.
    auto* local = dynamic_cast<LocalFileHandler*>(locator->GetHandler());
    // Null means that another kind of handler owns the path; only the local disk has such special
    // files, so existing and not being a folder is enough there.
    return local == nullptr || local->IsRegularFile(locator.Get());
}

uint64_t GetFileLength(const String& path)
{
    ResolvedLocator locator(path);
    return locator->GetSize();
}

bool SetFileFlags(const String& path, uint32_t mask, uint32_t flags)
{
    ResolvedLocator locator(path);
    return locator->SetFileFlags(mask, flags);
}

bool CreateEmptyFile(const String& path)
{
    // Left unresolved because the local handler's CreateNewFile resolves the path itself.
    ResolvedLocator locator(path.CStr(), false);
    return locator->CreateNewFile();
}

static bool CreateOneDirectory(const char* path, bool report)
{
    ResolvedLocator locator(path, true);
    // A file already at the path gives false here, without any message.
    if (locator->Exists())
        return locator->IsDirectory();
    if (locator->CreateDirectory())
        return true;
    // Made meanwhile by another process (or thread): there all the same.
    if (locator->Exists() && locator->IsDirectory())
        return true;
    if (report)
    {
        // On the local handler the two existence questions above record no error, so this is still
        // the text of the failed creation. It is fetched before anything else can replace it.
        const String error = GetFileSystem().GetLastErrorText();
        const String current = GetFileSystem().GetCurrentDirectory();
        printf("CreateDirectory '%s' failed: %s (current dir: %s)\n", path, error.CStr(), current.CStr());
        // Flushed so that the message is seen at once even when the output goes to a pipe or file.
        fflush(stdout);
    }
    return false;
}

bool CreateDirectoryAtPath(const String& path)
{
    return CreateOneDirectory(path.CStr(), true);
}

bool CreateDirectoryIfMissing(const char* path)
{
    return CreateOneDirectory(path ? path : "", false);
}

bool CreateFileIfMissing(const char* path)
{
    ResolvedLocator locator(path ? path : "", true);
    // Opening for writing empties a file, so an existing one must be answered for before the open
    // below.
    if (locator->Exists())
        return !locator->IsDirectory();
    File file;
    if (!file.Open(locator.Get(), kFileOpenWrite))
        return false;
    return file.Close();
}

bool DeletePath(const char* path, bool recursive)
{
    ResolvedLocator locator(path ? path : "", true);
    if (!locator->Exists())
        return false;
    return locator->Delete(recursive);
}

bool DeleteFileOrDirectory(const String& path)
{
    // Nothing asks Exists first, so a link whose target is gone, which the local handler calls
    // missing, is still removed. DeletePath answers false for it.
    ResolvedLocator locator(path);
    return locator->Delete(true);
}

bool CreateDirectoryRecursive(const String& path)
{
    if (path.Empty())
        return CreateDirectoryAtPath(path);
    if (IsDirectoryCreated(path))
        return true;
    // For "/a/b/c" with only "/a" there, the call for "/a/b" finds its parent and creates it, then
    // "c" follows. Each level drops one component, which ends the recursion.
    const String parent = DeleteLastPathNameComponent(path);
    // A path without a parent (a name relative to the process's folder, or
    // a bare drive) is created as it stands.
    if (parent.Empty() || parent == path)
        return CreateDirectoryAtPath(path);
    if (IsDirectoryCreated(parent))
        return !IsFileCreated(path) && CreateDirectoryAtPath(path);
    return CreateDirectoryRecursive(parent) && CreateDirectoryAtPath(path);
}

bool ReadWholeFile(String& target, const String& path)
{
    ResolvedLocator locator(path);
    File file;
    if (!file.Open(locator.Get(), kFileOpenRead))
    {
        target.Clear();
        return false;
    }
    const uint64_t size = file.GetLength();
    // UINT64_MAX is taken as a failed length query. The Length comparison also catches a size that
    // a 32-bit size_t would cut short.
    bool read = size != UINT64_MAX && target.Resize(size_t(size)) && target.Length() == size;
    // A local read of no bytes returns false, so an empty file must skip the read to succeed.
    if (read && size > 0)
    {
        uint64_t bytesRead = 0;
        // A file that shrank after its length was taken gives fewer bytes and counts as a failure;
        // the target is then cleared, so no partial contents get out.
        read = file.Read(size, target.GetMutableData(), &bytesRead) && bytesRead == size;
    }
    file.Close();
    if (!read)
        target.Clear();
    return read;
}

bool ReadFileRange(const String& path, void* destination, uint64_t offset, uint64_t size)
{
    File file;
    if (!file.OpenPath(path.CStr(), kFileOpenRead))
        return false;
    uint64_t bytesRead = 0;
    // A size of 0 succeeds once the file opens, without touching destination.
    const bool read = size == 0 || (file.ReadAt(offset, size, destination, &bytesRead) && bytesRead == size);
    file.Close();
    return read;
}

bool WriteWholeFile(const void* data, size_t size, const String& path)
{
    ResolvedLocator locator(path);
    File file;
    if (!file.Open(locator.Get(), kFileOpenWrite))
        return false;
    uint64_t written = 0;
    const bool wrote = file.Write(size, data, &written);
    // A failed close may mean the data never reached the disk.
    const bool closed = file.Close();
    return wrote && closed;
}

bool GetDirectoryContents(const String& path, std::vector<String>& list, DirectoryContentsPathKind kind,
                          const String& base)
{
    DirectoryEntries entries(kMemFile);
    {
        ResolvedLocator locator(path);
        FileHandler* handler = locator->GetHandler();
        if (handler)
            handler->Enumerate(locator.Get(), entries, false, 0, 0);
    }
    // Fetched once, so that all entries are cut against the same folder. Entries start with the
    // resolved folder path, so the current folder or base must be spelled the same way to be
    // removed.
    const String current = GetFileSystem().GetCurrentDirectory();
    for (const DirectoryEntry& entry : entries)
    {
        const char* entryPath = entry.path;
        if (kind == kDirectoryContentsRelativeToCurrent)
            entryPath = PathRelativeTo(entryPath, current);
        else if (kind == kDirectoryContentsRelativeToBase)
            entryPath = PathRelativeTo(entryPath, base);
        list.emplace_back(entryPath);
    }
    return true;
}

String GetCurrentDirectory()
{
    return GetFileSystem().GetCurrentDirectory();
}

void SetCurrentDirectory(const String& path)
{
    GetFileSystem().SetCurrentDirectory(path.CStr());
}

void ResetCurrentDirectory()
{
    GetFileSystem().SetCurrentDirectory("");
}

String GetApplicationPath()
{
    return GetFileSystem().GetApplicationPath();
}

String GetApplicationFolder()
{
    return GetFileSystem().GetApplicationFolder();
}
