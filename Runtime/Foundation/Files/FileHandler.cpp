/*
 * Provides the common layer between callers and concrete file handlers. A locator holds a path and
 * gets its handlers from the file system when the path is set; path operations go to its handler,
 * while an open File sends reads, writes and seeks to its access handler. The base handler answers
 * each operation it cannot perform with a failure or an empty value, so a concrete handler
 * overrides only what it supports. A locator can also be built around an existing accessor; it
 * then has an access handler but no path handler, and closing the file destroys that wrapper.
 */
#include "Runtime/Foundation/Files/FileHandler.h"

#include <cstring>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Memory/LabelledObject.h"

// ---------------------------------------------------------------------------
// Directory entries

void SetDirectoryEntry(DirectoryEntry& entry, const char* path, size_t pathLength, bool isDirectory, bool isSymlink,
                       bool isHidden, FileTimestamp time)
{
    // Longer paths are cut, which leaves room for the terminator. The input is copied by length
    // and need not be terminated.
    if (pathLength > kMaxFileLocatorPathLength)
        pathLength = kMaxFileLocatorPathLength;
    memcpy(entry.path, path, pathLength);
    entry.path[pathLength] = '\0';
    entry.modificationTime = time;
    entry.isDirectory = isDirectory ? 1 : 0;
    entry.isSymlink = isSymlink ? 1 : 0;
    entry.isHidden = isHidden ? 1 : 0;
}

static const char* LastComponentOfAnySeparator(const char* path)
{
    // Returns a pointer into the path; for "a/b/" that is the empty string after the last
    // separator.
    const char* name = path;
    for (const char* c = path; *c; ++c)
    {
        if (*c == '/' || *c == '\\')
            name = c + 1;
    }
    return name;
}

bool IsDirectoryEntryFiltered(const DirectoryEntry& entry, uint32_t filterFlags)
{
    // Returning true means that the entry is dropped. Without filter bits everything is kept.
    if (filterFlags == 0)
        return false;
    if (entry.isDirectory)
    {
        // Hidden and visible entries have separate bits, so a filter for hidden directories leaves
        // visible ones in the list.
        if (filterFlags & (entry.isHidden ? kDirectoryFilterHiddenDirectories : kDirectoryFilterVisibleDirectories))
            return true;
    }
    else if (filterFlags & (entry.isHidden ? kDirectoryFilterHiddenFiles : kDirectoryFilterVisibleFiles))
        return true;

    const size_t pathLength = strlen(entry.path);
    if (filterFlags & kDirectoryFilterJunkNames)
    {
        const char* name = LastComponentOfAnySeparator(entry.path);
        // Applies to files and directories alike: "src/.cache", "src/CVS" and "src/notes.txt~" are
        // all dropped.
        if (name[0] == '.' || CaseInsensitiveCompare(name, "cvs") == 0 ||
            (pathLength > 0 && entry.path[pathLength - 1] == '~'))
            return true;
    }
    // Only files are tested: "a.TMP" is dropped, while a directory named "a.tmp" stays.
    if ((filterFlags & kDirectoryFilterTempFiles) && !entry.isDirectory &&
        EndsWithCaseInsensitive(entry.path, pathLength, ".tmp", 4))
        return true;
    return false;
}

DirectoryEntry* AppendDirectoryEntry(DirectoryEntries& entries, const DirectoryEntry& entry, uint32_t filterFlags)
{
    // Callers must expect null, which here means that the entry was filtered out.
    if (IsDirectoryEntryFiltered(entry, filterFlags))
        return nullptr;
    return entries.PushBack(entry);
}

// ---------------------------------------------------------------------------
// Accessors

FileAccessor::~FileAccessor() = default;

bool ComputeSeekPosition(uint64_t position, uint64_t length, int64_t offset, FileSeekOrigin origin,
                         uint64_t* newPosition)
{
    // An origin that is neither current nor end counts from the start of the file.
    uint64_t base = 0;
    if (origin == kFileSeekCurrent)
        base = position;
    else if (origin == kFileSeekEnd)
        base = length;
    if (offset < 0)
    {
        // Negating the offset directly would overflow for INT64_MIN, so one is added before the
        // negation and again after it as unsigned. For -3 this gives 2 + 1 = 3.
        const uint64_t back = uint64_t(-(offset + 1)) + 1;
        // A target before the start fails and leaves newPosition unwritten. With length 10 and
        // origin end, -3 gives 7 and -11 fails.
        if (back > base)
            return false;
        *newPosition = base - back;
        return true;
    }
    // Tests for overflow before adding. A position beyond the length is allowed; only the 64-bit
    // range limits it.
    if (uint64_t(offset) > UINT64_MAX - base)
        return false;
    *newPosition = base + uint64_t(offset);
    return true;
}

// ---------------------------------------------------------------------------
// FileLocator

FileLocator::FileLocator()
{
    m_Path[0] = '\0';
}

FileLocator::FileLocator(const char* path)
{
    m_Path[0] = '\0';
    SetPath(path);
}

FileLocator::FileLocator(const FileLocator& other)
{
    // The accessor is not taken over, so a copy does not share the other locator's open file. The
    // handler then gets the chance to set up the new locator.
    memcpy(m_Path, other.m_Path, sizeof(m_Path));
    m_Handler = other.m_Handler;
    m_AccessHandler = other.m_AccessHandler;
    if (m_Handler)
        m_Handler->InitLocator(*this);
}

FileLocator& FileLocator::operator=(const FileLocator& other)
{
    // Without this test, self-assignment would release the locator and lose its accessor.
    if (this == &other)
        return *this;
    // Must come first, while m_Handler still names the handler that set up the old state.
    Release();
    memcpy(m_Path, other.m_Path, sizeof(m_Path));
    m_Handler = other.m_Handler;
    m_AccessHandler = other.m_AccessHandler;
    m_Accessor = nullptr;
    m_Error = kFileErrorNone;
    // A locator with only an access handler skips this step and keeps the copied pointer;
    // File::Open depends on that for accessor locators.
    if (m_Handler)
        m_Handler->InitLocator(*this);
    return *this;
}

size_t FileLocator::GetPathLength() const
{
    return strlen(m_Path);
}

// Replaces only the text: no separators are converted and the handlers stay as they were. Null
// gives an empty path, and one that is too long is cut.
void FileLocator::SetPathRaw(const char* path)
{
    size_t length = path ? strlen(path) : 0;
    if (length > kMaxFileLocatorPathLength)
        length = kMaxFileLocatorPathLength;
    // The new path may be a part of the current one, so the copy must tolerate overlap.
    if (path != m_Path)
        memmove(m_Path, path ? path : "", length);
    m_Path[length] = '\0';
}

void FileLocator::SetPath(const char* path)
{
    // The order matters: the old handler releases its state before the path changes, and slashes
    // are converted before Bind uses the path to find a handler.
    Release();
    SetPathRaw(path);
    ConvertBackslashesToSlashes(m_Path);
    Bind();
}

void FileLocator::Bind()
{
    // Both pointers stay null when no handler takes the path; otherwise InitLocator fills them in.
    m_Handler = nullptr;
    m_AccessHandler = nullptr;
    FileHandler* handler = GetFileSystem().FindHandler(m_Path);
    if (handler)
        handler->InitLocator(*this);
}

void FileLocator::Clear()
{
    // Has to precede the resets, because it needs the handler pointer.
    Release();
    m_Path[0] = '\0';
    m_Handler = nullptr;
    m_AccessHandler = nullptr;
    m_Accessor = nullptr;
    m_Error = kFileErrorNone;
}

void FileLocator::Release()
{
    // Path and handler pointers are left as they are. Without a path handler this does nothing, so
    // an accessor wrapper is not freed here.
    if (m_Handler)
        m_Handler->ReleaseLocator(*this);
}

uint64_t FileLocator::GetSize()
{
    // Asks the path handler, whereas File::GetLength asks the access handler of the open file.
    return m_Handler ? m_Handler->GetFileLength(*this) : 0;
}

bool FileLocator::Exists()
{
    return m_Handler && m_Handler->Exists(*this);
}

bool FileLocator::IsDirectory()
{
    return m_Handler && m_Handler->IsDirectory(*this);
}

bool FileLocator::DirectoryExists()
{
    return IsDirectory() && Exists();
}

bool FileLocator::IsLocked()
{
    return m_Handler && m_Handler->IsLocked(*this);
}

bool FileLocator::SetFileFlags(uint32_t mask, uint32_t flags)
{
    return m_Handler && m_Handler->SetFileFlags(*this, mask, flags);
}

bool FileLocator::CreateNewFile()
{
    return m_Handler && m_Handler->CreateNewFile(*this);
}

bool FileLocator::CreateDirectory()
{
    return m_Handler && m_Handler->CreateDirectory(*this);
}

bool FileLocator::Delete(bool recursive)
{
    return m_Handler && m_Handler->Delete(*this, recursive);
}

bool FileLocator::Reopen(int mode, FileLocator* reopened)
{
    if (!m_Handler || !m_Handler->Reopen(*this, mode))
        return false;
    // Null or the locator itself may be passed; the reopened state then stays in this locator
    // alone.
    if (reopened && reopened != this)
    {
        *reopened = *this;
        // Assignment clears the accessor, so it has to be handed over afterwards. Both locators
        // then refer to the same accessor.
        reopened->m_Accessor = m_Accessor;
    }
    return true;
}

bool FileLocator::MoveWithinHandler(FileLocator& destination)
{
    if (!m_Handler || m_Handler != destination.m_Handler || m_AccessHandler != destination.m_AccessHandler)
    {
        // Never falls back to copying. The error tells callers such as FileLocator::Move that they
        // may copy and delete instead.
        m_Error = kFileErrorNotSameDevice;
        return false;
    }
    return m_Handler->Move(*this, destination);
}

// ---------------------------------------------------------------------------
// FileHandler: what a handler that cannot perform an operation answers.

FileHandler::~FileHandler() = default;

bool FileHandler::Open(FileLocator&, FileOpenMode, uint32_t)
{
    return false;
}

bool FileHandler::Read(FileLocator&, uint64_t, void*, uint64_t* bytesRead)
{
    // The count is cleared even on failure, so that a caller that looks only at the count sees no
    // data.
    if (bytesRead)
        *bytesRead = 0;
    return false;
}

bool FileHandler::ReadAt(FileLocator&, uint64_t, uint64_t, void*, uint64_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    return false;
}

bool FileHandler::Write(FileLocator&, uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return false;
}

bool FileHandler::WriteAt(FileLocator&, uint64_t, uint64_t, const void*, uint64_t* bytesWritten)
{
    if (bytesWritten)
        *bytesWritten = 0;
    return false;
}

bool FileHandler::Close(FileLocator&)
{
    return false;
}

bool FileHandler::Seek(FileLocator&, int64_t, FileSeekOrigin)
{
    return false;
}

uint64_t FileHandler::GetPosition(FileLocator&)
{
    return 0;
}

bool FileHandler::SetLength(FileLocator&, uint64_t)
{
    return false;
}

uint64_t FileHandler::GetFileLength(FileLocator&)
{
    return 0;
}

bool FileHandler::HandlesPath(const char*)
{
    return false;
}

String FileHandler::ToAbsolutePath(const char*)
{
    return String();
}

bool FileHandler::IsAbsolutePath(const char*)
{
    return false;
}

void FileHandler::InitLocator(FileLocator& locator)
{
    // By default one handler serves both path and open-file operations; an override may install a
    // different access handler.
    locator.SetHandlers(this, this);
}

void FileHandler::ReleaseLocator(FileLocator&) {}

const char* FileHandler::GetName() const
{
    return "";
}

bool FileHandler::GetParentDirectory(const char*, String&)
{
    return false;
}

const char* FileHandler::GetFileName(const char*)
{
    return "";
}

bool FileHandler::IsDirectory(FileLocator&)
{
    return false;
}

bool FileHandler::IsHidden(FileLocator&)
{
    return false;
}

bool FileHandler::IsSymlink(FileLocator&)
{
    return false;
}

FileTimestamp FileHandler::GetLastModificationTime(FileLocator&)
{
    return ZeroFileTimestamp();
}

bool FileHandler::IsLocked(FileLocator&)
{
    return false;
}

bool FileHandler::ReservedQuery(FileLocator&, uint32_t)
{
    return false;
}

bool FileHandler::SetFileFlags(FileLocator&, uint32_t, uint32_t)
{
    return false;
}

bool FileHandler::CreateNewFile(FileLocator&)
{
    return false;
}

bool FileHandler::CreateDirectory(FileLocator&)
{
    return false;
}

bool FileHandler::Delete(FileLocator&, bool)
{
    return false;
}

bool FileHandler::MoveToTrash(FileLocator&)
{
    return false;
}

bool FileHandler::Canonicalize(FileLocator&, FileLocator&)
{
    return false;
}

bool FileHandler::Reopen(FileLocator&, int)
{
    return false;
}

bool FileHandler::Copy(FileLocator&, FileLocator&)
{
    return false;
}

bool FileHandler::Move(FileLocator&, FileLocator&)
{
    return false;
}

FileReservedRecord FileHandler::ReservedRecordQuery(FileLocator&)
{
    return FileReservedRecord();
}

bool FileHandler::ExistsWhenFlagClear(FileLocator& locator, bool flag)
{
    // The only default that consults another method: a set flag answers false without looking, a
    // clear one asks the handler's own Exists.
    return !flag && Exists(locator);
}

bool FileHandler::Enumerate(FileLocator&, DirectoryEntries&, bool, uintptr_t, uint32_t)
{
    return false;
}

bool FileHandler::Touch(FileLocator&)
{
    return false;
}

bool FileHandler::Exists(FileLocator&)
{
    return false;
}

// ---------------------------------------------------------------------------
// File

File::File() = default;

File::~File()
{
    // Closing needs the locator's access handler and accessor, so it comes before the release.
    if (m_Open)
        Close();
    m_Locator.Release();
}

bool File::Open(const FileLocator& locator, FileOpenMode mode, uint32_t flags)
{
    // A File can be used again: opening closes the previous file first and ignores the result of
    // that close.
    if (m_Open)
        Close();
    m_Locator = locator;
    m_Locator.SetAccessor(nullptr);
    // An accessor locator's wrapper serves one open file and is destroyed by
    // that file's Close: the file takes it over, so that the caller's locator
    // does not keep pointing at it.
    if (&locator != &m_Locator && !locator.GetHandler() && locator.GetAccessHandler())
        const_cast<FileLocator&>(locator).SetHandlers(nullptr, nullptr);
    // Set before the handler is asked and kept if opening fails, so Close still reaches the
    // handler. Handlers must therefore accept a Close after a failed Open.
    m_Open = true;
    FileHandler* access = m_Locator.GetAccessHandler();
    return access && access->Open(m_Locator, mode, flags);
}

bool File::OpenPath(const char* path, FileOpenMode mode, uint32_t flags)
{
    FileLocator locator(path);
    const bool opened = Open(locator, mode, flags);
    // The File works on its own copy of the locator, so the local one can be released while the
    // file stays open.
    locator.Release();
    return opened;
}

bool File::Read(uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FileHandler* access = m_Locator.GetAccessHandler();
    // Happens before a file was opened, when no handler took the path, and after an accessor file
    // was closed.
    if (!access)
    {
        if (bytesRead)
            *bytesRead = 0;
        return false;
    }
    return access->Read(m_Locator, size, buffer, bytesRead);
}

bool File::ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    FileHandler* access = m_Locator.GetAccessHandler();
    if (!access)
    {
        if (bytesRead)
            *bytesRead = 0;
        return false;
    }
    return access->ReadAt(m_Locator, offset, size, buffer, bytesRead);
}

bool File::Write(uint64_t size, const void* buffer, uint64_t* bytesWritten)
{
    FileHandler* access = m_Locator.GetAccessHandler();
    if (!access)
    {
        if (bytesWritten)
            *bytesWritten = 0;
        return false;
    }
    return access->Write(m_Locator, size, buffer, bytesWritten);
}

bool File::WriteAt(uint64_t offset, uint64_t size, const void* buffer, uint64_t* bytesWritten)
{
    FileHandler* access = m_Locator.GetAccessHandler();
    if (!access)
    {
        if (bytesWritten)
            *bytesWritten = 0;
        return false;
    }
    return access->WriteAt(m_Locator, offset, size, buffer, bytesWritten);
}

bool File::Seek(int64_t offset, FileSeekOrigin origin)
{
    FileHandler* access = m_Locator.GetAccessHandler();
    return access && access->Seek(m_Locator, offset, origin);
}

uint64_t File::GetPosition()
{
    FileHandler* access = m_Locator.GetAccessHandler();
    return access ? access->GetPosition(m_Locator) : 0;
}

uint64_t File::GetLength()
{
    FileHandler* access = m_Locator.GetAccessHandler();
    return access ? access->GetFileLength(m_Locator) : 0;
}

bool File::SetLength(uint64_t length)
{
    FileHandler* access = m_Locator.GetAccessHandler();
    return access && access->SetLength(m_Locator, length);
}

bool File::Close()
{
    // Closing twice is harmless for the caller: the second call reports success without reaching
    // the handler.
    if (!m_Open)
        return true;
    m_Open = false;
    FileHandler* access = m_Locator.GetAccessHandler();
    // An accessor wrapper deletes itself during this call, so the pointer must not be used
    // afterwards.
    return access ? access->Close(m_Locator) : true;
}

// ---------------------------------------------------------------------------
// Accessor locators

namespace
{
// Runs the file operations of one locator on an accessor that already
// exists. It belongs to that locator alone and destroys itself on Close.
class AccessorFileHandler : public FileHandler
{
public:
    AccessorFileHandler(MemoryLabel label, FileAccessor* accessor, bool ownsAccessor)
        : m_Label(label), m_Accessor(accessor), m_OwnsAccessor(ownsAccessor)
    {
    }

    bool Open(FileLocator& locator, FileOpenMode, uint32_t) override
    {
        // Mode and flags are ignored because the accessor already exists; opening only attaches it
        // to the locator.
        locator.SetAccessor(m_Accessor);
        return true;
    }
    bool Read(FileLocator&, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        return m_Accessor->Read(size, buffer, bytesRead);
    }
    bool ReadAt(FileLocator&, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override
    {
        return m_Accessor->ReadAt(offset, size, buffer, bytesRead);
    }
    bool Write(FileLocator&, uint64_t size, const void* buffer, uint64_t* bytesWritten) override
    {
        return m_Accessor->Write(size, buffer, bytesWritten);
    }
    bool WriteAt(FileLocator&, uint64_t offset, uint64_t size, const void* buffer, uint64_t* bytesWritten) override
    {
        return m_Accessor->WriteAt(offset, size, buffer, bytesWritten);
    }
    bool Seek(FileLocator&, int64_t offset, FileSeekOrigin origin) override { return m_Accessor->Seek(offset, origin); }
    uint64_t GetPosition(FileLocator&) override { return m_Accessor->GetPosition(); }
    bool SetLength(FileLocator&, uint64_t length) override { return m_Accessor->SetLength(length); }
    uint64_t GetFileLength(FileLocator&) override { return m_Accessor->GetLength(); }

    bool Close(FileLocator& locator) override
    {
        bool closed = true;
        // An accessor that is not owned is neither closed nor freed; that stays with whoever
        // supplied it.
        if (m_OwnsAccessor)
        {
            closed = m_Accessor->Close();
            DeleteLabelled(m_Accessor, m_Label);
        }
        locator.SetAccessor(nullptr);
        // Removes the locator's pointer to this wrapper before the wrapper is freed; later calls
        // on the File then find no access handler.
        locator.SetHandlers(locator.GetHandler(), nullptr);
        // The object is gone after this line, so only the local result may be used.
        DeleteLabelled(this, m_Label);
        return closed;
    }

private:
    // Used to free both the wrapper and an owned accessor, so the accessor must have been
    // allocated under the same label.
    MemoryLabel m_Label;
    FileAccessor* m_Accessor;
    bool m_OwnsAccessor;
};
} // namespace

void MakeAccessorLocator(FileLocator& locator, MemoryLabel label, FileAccessor* accessor, bool ownsAccessor)
{
    // The locator loses its former path and handlers in any case, and stays empty if the accessor
    // is null or the wrapper cannot be allocated.
    locator.Clear();
    if (!accessor)
        return;
    // The first label is for the allocation, the second is the constructor's argument.
    AccessorFileHandler* wrapper = NewLabelled<AccessorFileHandler>(label, label, accessor, ownsAccessor);
    if (!wrapper)
    {
        // Ownership passes to this function even on failure: an owned accessor is destroyed here,
        // and the caller must not use it again.
        if (ownsAccessor)
            DeleteLabelled(accessor, label);
        return;
    }
    // A null path handler with an access handler set is how File::Open recognises such a locator.
    // Path queries like Exists answer false on it.
    locator.SetHandlers(nullptr, wrapper);
}
