/*
 * Serves file requests from the local disk through POSIX calls. Each request turns the locator's
 * path into a native path, makes the system call and usually records the outcome twice: as a
 * portable code in the locator and as the system error in a per-thread slot. An open file's
 * descriptor lives in the locator's accessor field, and Read, Write, Seek and Close depend on Open
 * having put it there. Advisory locks taken by Open stand in for sharing rules; deleting, moving
 * and IsLocked test them. Application folders are computed on demand and cached under one lock.
 */
#include "Runtime/Foundation/Files/LocalFileHandler.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Foundation/Files/FileUtilities.h"
#include "Runtime/Foundation/Files/KnownFolders.h"
#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/CurrentThread.h"
#include "Runtime/Foundation/Files/FileSystem.h"

namespace
{
constexpr char kAttributeName[] = "user.sorvi.attributes";
constexpr uint32_t kAttributeBits = kFileFlagTemporary | kFileFlagDontIndex | kFileFlagHidden;
// A sleep follows each denied try but the last: DeleteEntry waits at most 4 x 10 ms, and Move,
// which sleeps twice a round, 80 ms.
constexpr int kRemovalTries = 5;
constexpr double kRetrySleepSeconds = 0.01;
// One system call moves at most 1 GiB, which fits size_t and ssize_t even at 32 bits; the loops
// below cover larger sizes.
constexpr uint64_t kMaxIoChunk = 1u << 30;

// The accessor field holds the descriptor plus one, so that both the null
// value and -1 mean "no file open".
constexpr intptr_t kInvalidHandle = -1;

int GetDescriptor(const FileLocator& locator)
{
    const intptr_t value = reinterpret_cast<intptr_t>(locator.GetAccessor());
    // Descriptor 0 is valid and is stored as 1, descriptor 5 as 6, so a cleared accessor cannot be
    // mistaken for descriptor 0.
    return (value == 0 || value == kInvalidHandle) ? -1 : int(value - 1);
}

void SetDescriptor(FileLocator& locator, int descriptor)
{
    const intptr_t value = descriptor < 0 ? kInvalidHandle : intptr_t(descriptor) + 1;
    locator.SetAccessor(reinterpret_cast<void*>(value));
}

int OpenDescriptor(const char* path, int flags, mode_t mode = 0666)
{
    int descriptor;
    // A signal can interrupt the open before anything has happened, so it is simply repeated.
    // Close-on-exec keeps started programs from inheriting the descriptor, and with it the lock,
    // which lasts as long as any copy is open.
    do
        descriptor = open(path, flags | O_CLOEXEC, mode);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

void CloseDescriptor(int descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
}

// Reads until size bytes, the end of the file or an error.
int ReadFully(int descriptor, void* buffer, uint64_t size, uint64_t* done)
{
    *done = 0;
    while (*done < size)
    {
        // The system may deliver less than asked, so each round continues behind the bytes already
        // done. Reaching the end of the file is no error: the result is 0 with done below size,
        // and the caller has to compare.
        const size_t chunk = size_t(std::min(size - *done, kMaxIoChunk));
        const ssize_t n = read(descriptor, static_cast<char*>(buffer) + *done, chunk);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        *done += uint64_t(n);
    }
    return 0;
}

int WriteFully(int descriptor, const void* buffer, uint64_t size, uint64_t* done)
{
    *done = 0;
    while (*done < size)
    {
        const size_t chunk = size_t(std::min(size - *done, kMaxIoChunk));
        const ssize_t n = write(descriptor, static_cast<const char*>(buffer) + *done, chunk);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // No progress without an error would repeat for ever, so it is reported as an input/output
        // error.
        if (n == 0)
            return EIO;
        *done += uint64_t(n);
    }
    return 0;
}

int SeekDescriptor(int descriptor, uint64_t offset)
{
    // The system's offset is signed; a larger value would turn negative in the cast.
    if (offset > uint64_t(INT64_MAX))
        return EINVAL;
    return lseek(descriptor, off_t(offset), SEEK_SET) < 0 ? errno : 0;
}

// Makes target a link with the same contents as the link at source; 0 or
// the system error. An existing target is not replaced.
int CopySymbolicLink(const char* source, const char* target)
{
    std::string contents(PATH_MAX, '\0');
    for (;;)
    {
        const ssize_t length = readlink(source, &contents[0], contents.size());
        if (length < 0)
            return errno;
        // readlink cuts long contents silently and adds no terminator. A result that fills the
        // buffer may therefore be incomplete: 4096 bytes in a buffer of 4096 leads to another try
        // with 8192.
        if (size_t(length) < contents.size())
        {
            contents.resize(size_t(length));
            break;
        }
        contents.resize(contents.size() * 2);
    }
    return symlink(contents.c_str(), target) == 0 ? 0 : errno;
}

// True for a regular file that someone holds open for writing (an
// exclusive lock), which Windows would not let us delete or replace.
bool IsHeldForWriting(const char* path)
{
    // O_NOFOLLOW makes a link fail to open, so it counts as not held; removing a link does not
    // touch its target. O_NONBLOCK keeps a pipe from stalling the test.
    const int descriptor = OpenDescriptor(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat info;
    bool held = false;
    // A shared lock goes through beside readers and fails only against the exclusive lock that
    // Open takes for its writing modes. Files opened by this process count too, since the lock
    // belongs to the separate open. Closing the descriptor gives the trial lock back.
    if (fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode))
        held = flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    CloseDescriptor(descriptor);
    return held;
}

// The stored attribute bits of a path (0 when none are stored).
uint32_t ReadAttributes(const char* path)
{
    uint8_t value = 0;
    // Exactly one byte is expected. A missing attribute, a longer value or a file system without
    // attributes all read as no bits set. The call looks at a link itself, not at its target.
    if (lgetxattr(path, kAttributeName, &value, 1) != 1)
        return 0;
    return value & kAttributeBits;
}

bool NameIsHidden(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c; ++c)
    {
        if (*c == '/')
            name = c + 1;
    }
    // "/a/.git" leaves ".git" and is hidden; "/a.b/c" leaves "c" and is not, as only the last
    // component counts.
    return name[0] == '.';
}

void ClearReadOnly(const char* path)
{
    struct stat info;
    // Adds write permission for the owner alone, so 0444 becomes 0644. A failure is ignored
    // because the caller's next try will show it.
    if (stat(path, &info) == 0 && (info.st_mode & S_IWUSR) == 0)
        chmod(path, (info.st_mode & 07777) | S_IWUSR);
}

FileTimestamp TimestampFromStat(const struct stat& info)
{
    FileTimestamp result = ZeroFileTimestamp();
    // Times before 1970 give the zero timestamp, which also keeps the unsigned conversion below
    // from wrapping.
    if (info.st_mtim.tv_sec < 0)
        return result;
    // Counts steps of 100 nanoseconds from 1601, the base of Windows file times. One second and
    // 250 ns after the start of 1970 is 11644473601 x 10000000 + 2.
    const uint64_t ticks =
        (uint64_t(info.st_mtim.tv_sec) + 11644473600ull) * 10000000ull + uint64_t(info.st_mtim.tv_nsec) / 100;
    FileTimeToTimestamp(ticks, result);
    return result;
}

std::string PercentEncodePath(const char* path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(path); *c; ++c)
    {
        // Works on bytes, not characters: a space becomes "%20" and a UTF-8 "é" becomes "%C3%A9".
        // The slash stays, so the path remains readable.
        if (isalnum(*c) || strchr("/-_.~", *c))
            encoded += char(*c);
        else
        {
            encoded += '%';
            encoded += kHex[*c >> 4];
            encoded += kHex[*c & 15];
        }
    }
    return encoded;
}

bool MakeFolder(const std::string& path)
{
    // An existing entry counts as success; on any other failure errno is left for the caller to
    // return.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Moves a path into the desktop's trash (the freedesktop.org layout under
// the data home): the entry goes to Trash/files and a note of where it came
// from to Trash/info. Returns 0 or the error that stopped it.
int MoveToDesktopTrash(const char* nativePath)
{
    const String dataHome = GetXdgDataHome();
    if (dataHome.Empty())
        return ENOENT;
    const std::string trash = std::string(dataHome.CStr()) + "/Trash";
    // Parents come before children because mkdir makes one level only. The chain stops at the
    // first failure, so errno belongs to that folder.
    if (!MakeFolder(dataHome.CStr()) || !MakeFolder(trash) || !MakeFolder(trash + "/files") ||
        !MakeFolder(trash + "/info"))
        return errno;

    const char* baseName = strrchr(nativePath, '/');
    baseName = baseName ? baseName + 1 : nativePath;
    char date[32];
    const time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    strftime(date, sizeof(date), "%Y-%m-%dT%H:%M:%S", &local);
    const std::string note = "[Trash Info]\nPath=" + PercentEncodePath(nativePath) + "\nDeletionDate=" + date + "\n";

    for (int attempt = 1; attempt <= 1000; ++attempt)
    {
        std::string name = baseName;
        if (attempt > 1)
            name += "." + std::to_string(attempt);
        const std::string infoPath = trash + "/info/" + name + ".trashinfo";
        // Creating the note with O_EXCL claims the name, so two processes trashing at once cannot
        // pick the same one. A second "a.txt" is tried as "a.txt.2", a third as "a.txt.3".
        const int info = OpenDescriptor(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (info < 0)
        {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        uint64_t written = 0;
        int error = WriteFully(info, note.data(), note.size(), &written);
        CloseDescriptor(info);
        // The note is written before the entry moves, so nothing lands in the trash without its
        // origin. rename cannot cross file systems; then, as after any failure, the note is
        // removed and the entry stays where it was.
        if (error == 0 && rename(nativePath, (trash + "/files/" + name).c_str()) != 0)
            error = errno;
        if (error != 0)
            unlink(infoPath.c_str());
        return error;
    }
    return EEXIST;
}

// "." and ".." collapsed without touching the disk; a ".." at the root stays
// at the root.
String CollapseDotComponents(const String& path)
{
    const char* text = path.CStr();
    size_t rootLength = 0;
    // The root is kept apart so that ".." cannot remove it: 1 character for "/a", 3 for "C:/a", 2
    // for "C:a" and 0 for a relative path.
    if (text[0] == '/')
        rootLength = 1;
    else if (path.Length() >= 2 && text[1] == ':')
        rootLength = (path.Length() >= 3 && text[2] == '/') ? 3 : 2;
    std::vector<std::string> parts;
    std::string part;
    // Runs one step past the last character so that the final component is handled like the
    // others.
    for (size_t i = rootLength; i <= path.Length(); ++i)
    {
        if (i == path.Length() || text[i] == '/')
        {
            // "/a/./b/../c" becomes "/a/c" and "/../x" becomes "/x", while a relative "../x" keeps
            // its "..", having nothing to cancel. Since links are not looked up, "link/.." gives
            // the folder that holds the link.
            if (part == "..")
            {
                if (!parts.empty() && parts.back() != "..")
                    parts.pop_back();
                else if (rootLength == 0)
                    parts.push_back(part);
            }
            else if (!part.empty() && part != ".")
                parts.push_back(part);
            part.clear();
        }
        else
            part += text[i];
    }
    // Starts with the root only; the parts are joined with single slashes, so doubled and trailing
    // ones disappear.
    String result(text, rootLength, path.GetLabel());
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
            result.Append('/');
        result.Append(parts[i].c_str(), parts[i].size());
    }
    return result;
}
} // namespace

uint32_t FileErrorFromSystemError(int error)
{
    // The grouping also steers control: DeleteEntry and Move try again only for the access-denied
    // group. Adding a code there makes its failures wait and repeat. ENOTEMPTY falls to the
    // default and is therefore not retried.
    switch (error)
    {
    case 0:
        return kFileErrorNone;
    case ENOENT:
    case ENOTDIR:
        return kFileErrorNotFound;
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
    case EISDIR:
        return kFileErrorAccessDenied;
    case EXDEV:
        return kFileErrorNotSameDevice;
    case ENOTSUP:
    case ENOSYS:
        return kFileErrorNotSupported;
    default:
        return kFileErrorOther;
    }
}

LocalFileHandler::LocalFileHandler() : m_ApplicationPath(kMemFile), m_UserApplicationDataFolder(kMemFile)
{
    // One slot per thread keeps the last error of one thread from being overwritten by another. No
    // destructor is given because the slot holds a plain number, not memory. Without a key the
    // last error reads as 0.
    m_HasErrorKey = pthread_key_create(&m_ErrorKey, nullptr) == 0;
}

LocalFileHandler::~LocalFileHandler()
{
    if (m_HasErrorKey)
        pthread_key_delete(m_ErrorKey);
}

void LocalFileHandler::SetLastSystemError(int error)
{
    if (m_HasErrorKey)
        pthread_setspecific(m_ErrorKey, reinterpret_cast<void*>(intptr_t(error)));
}

int LocalFileHandler::GetLastSystemError()
{
    return m_HasErrorKey ? int(reinterpret_cast<intptr_t>(pthread_getspecific(m_ErrorKey))) : 0;
}

int LocalFileHandler::StoreLastSystemError(bool succeeded)
{
    // errno has to be read before any other call can change it.
    const int error = succeeded ? 0 : errno;
    SetLastSystemError(error);
    return error;
}

bool LocalFileHandler::RecordError(FileLocator& locator, int error)
{
    // Success is recorded too, which clears an older error. Returning whether the error is 0 lets
    // callers record and answer in one statement.
    SetLastSystemError(error);
    locator.SetError(FileErrorFromSystemError(error));
    return error == 0;
}

bool LocalFileHandler::RecordError(FileLocator& locator, bool succeeded)
{
    // The argument's type selects the overload: a comparison comes here and takes errno, while an
    // int is taken as the error itself. Use the int form when other calls lie between the failure
    // and the recording.
    return RecordError(locator, succeeded ? 0 : errno);
}

String LocalFileHandler::ToNativePath(const char* path)
{
    // An empty path stays empty instead of becoming the current folder, so the queries that test
    // for it can answer no.
    if (!path || !*path)
        return String(kMemFile);
    return ToAbsolutePath(path);
}

// ---------------------------------------------------------------------------
// Open files

bool LocalFileHandler::Open(FileLocator& locator, FileOpenMode mode, uint32_t)
{
    locator.SetHandlers(this, this);
    // An open locator keeps its descriptor, position and original mode; the mode asked for now is
    // not applied. Reopen therefore closes first.
    if (GetDescriptor(locator) >= 0)
        return true;

    int flags = 0;
    int lockKind = LOCK_EX;
    switch (mode)
    {
    case kFileOpenRead:
        flags = O_RDONLY;
        // Readers share the file, while the writing modes need it alone. A conflict fails at once
        // with EWOULDBLOCK, which becomes access denied. The locks are advisory and bind only
        // programs that also use flock.
        lockKind = LOCK_SH;
        break;
    case kFileOpenWrite:
    case kFileOpenAppend:
        // O_TRUNC is left out on purpose of order: the file is emptied only after the lock is won,
        // as otherwise a refused open would already have wiped a file someone else is using.
        flags = O_WRONLY | O_CREAT;
        break;
    case kFileOpenReadWrite:
        flags = O_RDWR | O_CREAT;
        break;
    default:
        SetDescriptor(locator, -1);
        return RecordError(locator, EINVAL);
    }

    const String native = ToNativePath(locator.GetPath());
    // Non-blocking, so that opening a pipe cannot hang the caller.
    int descriptor = OpenDescriptor(native.CStr(), flags | O_NONBLOCK);
    int error = descriptor < 0 ? errno : 0;
    if (descriptor >= 0)
    {
        // The checks run in a fixed order: kind of file, back to blocking mode, lock, then changes
        // to length or position. Regular files and character devices such as /dev/null pass;
        // folders, pipes and the rest are refused. The first failure ends the chain and the
        // descriptor is closed below.
        struct stat info;
        if (fstat(descriptor, &info) != 0)
            error = errno;
        else if (S_ISDIR(info.st_mode))
            error = EISDIR;
        else if (!S_ISREG(info.st_mode) && !S_ISCHR(info.st_mode))
            error = EACCES;
        else if (fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0)
            error = errno;
        else if (flock(descriptor, lockKind | LOCK_NB) != 0)
            error = errno;
        else if (mode == kFileOpenWrite && S_ISREG(info.st_mode) && ftruncate(descriptor, 0) != 0)
            error = errno;
        else if (mode == kFileOpenAppend && lseek(descriptor, 0, SEEK_END) < 0)
            error = errno;
        if (error != 0)
        {
            CloseDescriptor(descriptor);
            descriptor = -1;
        }
    }
    SetDescriptor(locator, descriptor);
    return RecordError(locator, error) && descriptor >= 0;
}

bool LocalFileHandler::Read(FileLocator& locator, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    const int descriptor = GetDescriptor(locator);
    uint64_t done = 0;
    const int error = descriptor < 0 ? EBADF : ReadFully(descriptor, buffer, size, &done);
    if (bytesRead)
        *bytesRead = done;
    // At the end of the file this is false with no error recorded. A short read is true, so
    // callers that need all the bytes must compare bytesRead with size.
    return RecordError(locator, error) && done > 0;
}

bool LocalFileHandler::ReadAt(FileLocator& locator, uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead)
{
    const int descriptor = GetDescriptor(locator);
    // Seeking and reading are two steps on one shared position, which stays behind the bytes read.
    // Calls on the same open file must therefore not overlap.
    const int error = descriptor < 0 ? EBADF : SeekDescriptor(descriptor, offset);
    if (error != 0)
    {
        if (bytesRead)
            *bytesRead = 0;
        return RecordError(locator, error);
    }
    return Read(locator, size, buffer, bytesRead);
}

bool LocalFileHandler::Write(FileLocator& locator, uint64_t size, const void* buffer, uint64_t* bytesWritten)
{
    const int descriptor = GetDescriptor(locator);
    uint64_t done = 0;
    const int error = descriptor < 0 ? EBADF : WriteFully(descriptor, buffer, size, &done);
    if (bytesWritten)
        *bytesWritten = done;
    return RecordError(locator, error) && done == size;
}

bool LocalFileHandler::WriteAt(FileLocator& locator, uint64_t offset, uint64_t size, const void* buffer,
                               uint64_t* bytesWritten)
{
    const int descriptor = GetDescriptor(locator);
    // Writing beyond the end is allowed on a regular file; the gap reads as zeros.
    const int error = descriptor < 0 ? EBADF : SeekDescriptor(descriptor, offset);
    if (error != 0)
    {
        if (bytesWritten)
            *bytesWritten = 0;
        return RecordError(locator, error);
    }
    return Write(locator, size, buffer, bytesWritten);
}

bool LocalFileHandler::Close(FileLocator& locator)
{
    const int descriptor = GetDescriptor(locator);
    // Cleared before closing, so that a second Close does nothing even if this one fails. The
    // system may hand the same number to another file straight away. Closing also gives up the
    // lock that Open took.
    locator.SetAccessor(nullptr);
    if (descriptor < 0)
        return true;
    return RecordError(locator, close(descriptor) == 0);
}

bool LocalFileHandler::Seek(FileLocator& locator, int64_t offset, FileSeekOrigin origin)
{
    const int descriptor = GetDescriptor(locator);
    if (descriptor < 0)
        return RecordError(locator, EBADF);
    // An origin other than current or end counts from the start.
    const int whence = origin == kFileSeekCurrent ? SEEK_CUR : origin == kFileSeekEnd ? SEEK_END : SEEK_SET;
    return RecordError(locator, lseek(descriptor, off_t(offset), whence) >= 0);
}

uint64_t LocalFileHandler::GetPosition(FileLocator& locator)
{
    const int descriptor = GetDescriptor(locator);
    if (descriptor < 0)
        return 0;
    // Moving by 0 from the current place reports the position without changing it.
    const off_t position = lseek(descriptor, 0, SEEK_CUR);
    return position < 0 ? 0 : uint64_t(position);
}

bool LocalFileHandler::SetLength(FileLocator& locator, uint64_t length)
{
    const int descriptor = GetDescriptor(locator);
    if (descriptor < 0)
        return RecordError(locator, EBADF);
    if (length > uint64_t(INT64_MAX))
        return RecordError(locator, EINVAL);
    // The file position is not moved by changing the length.
    return RecordError(locator, ftruncate(descriptor, off_t(length)) == 0);
}

uint64_t LocalFileHandler::GetFileLength(FileLocator& locator)
{
    struct stat info;
    const int descriptor = GetDescriptor(locator);
    // The open descriptor is asked first, so the answer stays with this file even if its path has
    // been renamed or replaced.
    if (descriptor >= 0)
        return fstat(descriptor, &info) == 0 ? uint64_t(info.st_size) : 0;
    const String native = ToNativePath(locator.GetPath());
    if (native.Empty() || stat(native.CStr(), &info) != 0)
        return 0;
    return uint64_t(info.st_size);
}

// ---------------------------------------------------------------------------
// Names

bool LocalFileHandler::HandlesPath(const char*)
{
    return true;
}

String LocalFileHandler::ToAbsolutePath(const char* path)
{
    if (!path)
        path = "";
    if (IsAbsolutePath(path))
        return String(path, kMemFile);
    // A relative path is joined to the file system's own current folder, not left to the process's
    // working directory.
    return AppendPathName(GetFileSystem().GetCurrentDirectory(), String(path, kMemFile));
}

bool LocalFileHandler::IsAbsolutePath(const char* path)
{
    if (!path || !path[0] || !path[1])
        return false;
    return path[1] == ':' || path[0] == '/' || path[0] == '\\';
}

bool LocalFileHandler::GetParentDirectory(const char* path, String& parent)
{
    String text(path ? path : "", kMemFile);
    text.ConvertToForwardSlashes();
    size_t end = text.Length();
    // Trailing separators are skipped first: "a/b//" ends after "b" and gives "a". A name without
    // a separator gives false and leaves parent as it was.
    while (end > 0 && text[end - 1] == '/')
        --end;
    for (size_t i = end; i > 0; --i)
    {
        if (text[i - 1] == '/')
        {
            parent = text.Substr(0, i - 1);
            return true;
        }
    }
    return false;
}

const char* LocalFileHandler::GetFileName(const char* path)
{
    // The backslash is tried only when there is no '/'. The result points into path and lives no
    // longer than it.
    const char* slash = strrchr(path, '/');
    if (slash)
        return slash + 1;
    const char* backslash = strrchr(path, '\\');
    return backslash ? backslash + 1 : path;
}

// ---------------------------------------------------------------------------
// Queries

bool LocalFileHandler::IsDirectory(FileLocator& locator)
{
    const String native = ToNativePath(locator.GetPath());
    struct stat info;
    // stat follows links, so a link to a folder counts as a folder here; IsSymlink uses lstat to
    // see the link itself.
    return !native.Empty() && stat(native.CStr(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool LocalFileHandler::IsRegularFile(FileLocator& locator)
{
    const String native = ToNativePath(locator.GetPath());
    struct stat info;
    return !native.Empty() && stat(native.CStr(), &info) == 0 && S_ISREG(info.st_mode);
}

bool LocalFileHandler::IsHidden(FileLocator& locator)
{
    const String resolved = GetFileSystem().ResolvePath(locator.GetPath());
    const String native = ToNativePath(resolved.CStr());
    struct stat info;
    if (!RecordError(locator, !native.Empty() && lstat(native.CStr(), &info) == 0))
        return false;
    // Either a leading dot or the stored attribute is enough, so clearing the attribute does not
    // reveal a dot file.
    return NameIsHidden(native.CStr()) || (ReadAttributes(native.CStr()) & kFileFlagHidden) != 0;
}

bool LocalFileHandler::IsSymlink(FileLocator& locator)
{
    const String native = ToNativePath(locator.GetPath());
    struct stat info;
    if (!RecordError(locator, !native.Empty() && lstat(native.CStr(), &info) == 0))
        return false;
    return S_ISLNK(info.st_mode);
}

FileTimestamp LocalFileHandler::GetLastModificationTime(FileLocator& locator)
{
    const String native = ToNativePath(locator.GetPath());
    struct stat info;
    if (!RecordError(locator, !native.Empty() && stat(native.CStr(), &info) == 0))
        return ZeroFileTimestamp();
    return TimestampFromStat(info);
}

bool LocalFileHandler::IsLocked(FileLocator& locator)
{
    const String native = ToNativePath(locator.GetPath());
    struct stat info;
    // A link is never followed: what it points to is not part of this tree.
    if (native.Empty() || lstat(native.CStr(), &info) != 0 || S_ISLNK(info.st_mode))
        return false;
    if (S_ISDIR(info.st_mode))
    {
        DirectoryEntries entries(kMemFile);
        int error = 0;
        // Lists one level only; each child then answers for its own subtree, and the first locked
        // one settles the result.
        EnumerateFolder(locator.GetPath(), locator.GetPathLength(), entries, false, 0, &error);
        for (const DirectoryEntry& entry : entries)
        {
            FileLocator child(entry.path);
            const bool locked = child.IsLocked();
            child.Release();
            if (locked)
                return true;
        }
        return false;
    }
    // In use when it cannot be opened for reading and writing by us alone.
    const int descriptor = OpenDescriptor(native.CStr(), O_RDWR | O_NONBLOCK);
    // A file without write permission also counts as locked, since it cannot be opened for both
    // reading and writing.
    if (descriptor < 0)
        return true;
    // An exclusive trial lock fails against readers as well, unlike the shared one in
    // IsHeldForWriting.
    const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    CloseDescriptor(descriptor);
    return locked;
}

bool LocalFileHandler::SetFileFlags(FileLocator& locator, uint32_t mask, uint32_t flags)
{
    const String native = ToNativePath(locator.GetPath());
    struct stat info;
    if (!RecordError(locator, !native.Empty() && stat(native.CStr(), &info) == 0))
        return false;
    mask &= kAttributeBits;
    flags &= kAttributeBits;
    if (S_ISDIR(info.st_mode))
    {
        // A folder cannot be temporary. Removing the bit from both values leaves the rest of the
        // request in force.
        mask &= ~kFileFlagTemporary;
        flags &= ~kFileFlagTemporary;
    }
    // Bits outside the mask keep their stored value: with 6 stored, mask 4 and flags 0 give 0 | (6
    // & ~4) = 2.
    const uint8_t attributes = uint8_t(flags | (ReadAttributes(native.CStr()) & ~mask));
    if (attributes == 0)
    {
        // No bits are stored as no attribute at all, so one that was already absent is a success.
        const bool removed = lremovexattr(native.CStr(), kAttributeName) == 0 || errno == ENODATA;
        return RecordError(locator, removed ? 0 : errno);
    }
    return RecordError(locator, lsetxattr(native.CStr(), kAttributeName, &attributes, 1, 0) == 0);
}

bool LocalFileHandler::Exists(FileLocator& locator)
{
    const String native = ToNativePath(locator.GetPath());
    struct stat info;
    // False for a link whose target is gone. Nothing is recorded, so asking does not disturb the
    // last error.
    return !native.Empty() && stat(native.CStr(), &info) == 0;
}

// ---------------------------------------------------------------------------
// Creation and removal

bool LocalFileHandler::CreateNewFile(FileLocator& locator)
{
    const String resolved = GetFileSystem().ResolvePath(locator.GetPath());
    const String native = ToNativePath(resolved.CStr());
    // O_EXCL makes an existing path of any kind fail, so no contents can be lost.
    const int descriptor = OpenDescriptor(native.CStr(), O_WRONLY | O_CREAT | O_EXCL);
    if (!RecordError(locator, descriptor >= 0))
        return false;
    CloseDescriptor(descriptor);
    return true;
}

bool LocalFileHandler::CreateDirectory(FileLocator& locator)
{
    const String native = ToNativePath(locator.GetPath());
    struct stat info;
    // An existing folder is a success; an existing file falls through to mkdir, which fails with
    // EEXIST.
    if (!native.Empty() && stat(native.CStr(), &info) == 0 && S_ISDIR(info.st_mode))
        return RecordError(locator, 0);
    return RecordError(locator, mkdir(native.CStr(), 0777) == 0);
}

bool LocalFileHandler::Touch(FileLocator& locator)
{
    const String native = ToNativePath(locator.GetPath());
    // Without O_CREAT a missing file is an error and is not made.
    const int descriptor = OpenDescriptor(native.CStr(), O_WRONLY | O_NONBLOCK);
    if (!RecordError(locator, descriptor >= 0))
        return false;
    // Null sets both access and modification time to now. The error is recorded before the close,
    // which could change errno.
    const bool touched = RecordError(locator, futimens(descriptor, nullptr) == 0);
    CloseDescriptor(descriptor);
    return touched;
}

bool LocalFileHandler::DeleteEntry(FileLocator& locator, const String& nativePath, bool isDirectory)
{
    for (int attempt = 1;; ++attempt)
    {
        int error = 0;
        // Linux would remove a file that is in use, so the writer's lock is tested first and
        // treated as a busy file.
        if (!isDirectory && IsHeldForWriting(nativePath.CStr()))
            error = EBUSY;
        else if ((isDirectory ? rmdir(nativePath.CStr()) : unlink(nativePath.CStr())) != 0)
            error = errno;
        if (RecordError(locator, error))
            return true;
        // Only access-denied errors may pass with time or after clearing the read-only state;
        // others, such as a missing entry, end the loop at once.
        if (FileErrorFromSystemError(error) != kFileErrorAccessDenied || attempt == kRemovalTries)
            return false;
        ClearReadOnly(nativePath.CStr());
        ThreadSleep(kRetrySleepSeconds);
    }
}

bool LocalFileHandler::Delete(FileLocator& locator, bool recursive)
{
    const String native = ToNativePath(locator.GetPath());
    struct stat info;
    // lstat keeps a link from being followed: a link to a folder is not a folder here, so the link
    // is removed and the folder's contents stay.
    if (!RecordError(locator, !native.Empty() && lstat(native.CStr(), &info) == 0))
        return false;
    const bool isDirectory = S_ISDIR(info.st_mode);
    if (isDirectory && recursive)
    {
        DirectoryEntries entries(kMemFile);
        int error = 0;
        if (!EnumerateFolder(locator.GetPath(), locator.GetPathLength(), entries, false, 0, &error))
            return RecordError(locator, error);
        // The contents go first because rmdir accepts only an empty folder. The first child that
        // fails stops the work; entries deleted before it stay deleted.
        for (const DirectoryEntry& entry : entries)
        {
            FileLocator child(entry.path);
            const bool deleted = child.Delete(true);
            // Read before the release and passed up to the parent's locator, with a general error
            // as a substitute, so that a failure does not leave it saying none.
            const uint32_t childError = child.GetError();
            child.Release();
            if (!deleted)
            {
                locator.SetError(childError != kFileErrorNone ? childError : kFileErrorOther);
                return false;
            }
        }
    }
    return DeleteEntry(locator, native, isDirectory);
}

bool LocalFileHandler::MoveToTrash(FileLocator& locator)
{
    const String native = ToNativePath(locator.GetPath());
    struct stat info;
    if (native.Empty() || lstat(native.CStr(), &info) != 0)
        return false;
    RecordError(locator, MoveToDesktopTrash(native.CStr()));
    // Whatever could not be put in the trash, for instance because the data home is on another
    // file system, is deleted for good, folders with all their contents.
    if (lstat(native.CStr(), &info) == 0)
        Delete(locator, true);
    // The answer is whether the path is gone, not whether it reached the trash.
    return lstat(native.CStr(), &info) != 0;
}

bool LocalFileHandler::Canonicalize(FileLocator& locator, FileLocator& canonical)
{
    const String native = ToNativePath(locator.GetPath());
    const String collapsed = CollapseDotComponents(native);
    // Checked before the canonical locator is changed, so it keeps its old path on failure. The
    // collapsing is textual and does not resolve links.
    if (collapsed.Length() > kMaxFileLocatorPathLength)
        return RecordError(locator, ENAMETOOLONG);
    canonical.SetPath(collapsed.CStr());
    return true;
}

bool LocalFileHandler::Reopen(FileLocator& locator, int mode)
{
    const bool closed = Close(locator);
    // Mode 8 only closes. Any other value opens for writing, which empties the file, whatever the
    // result of the close.
    if (mode == 8)
        return closed;
    return Open(locator, kFileOpenWrite, 0);
}

bool LocalFileHandler::Copy(FileLocator& from, FileLocator& to)
{
    const String source = ToNativePath(from.GetPath());
    const String target = ToNativePath(to.GetPath());
    struct stat link;
    // Tested first because opening would follow the link and copy the target's contents instead.
    if (!source.Empty() && lstat(source.CStr(), &link) == 0 && S_ISLNK(link.st_mode))
    {
        const int error = CopySymbolicLink(source.CStr(), target.CStr());
        RecordError(to, error);
        return RecordError(from, error);
    }
    const int input = OpenDescriptor(source.CStr(), O_RDONLY | O_NONBLOCK);
    if (input < 0)
    {
        const int error = errno;
        RecordError(to, error);
        return RecordError(from, error);
    }
    struct stat info;
    int error = fstat(input, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EISDIR;
    int output = -1;
    if (error == 0)
    {
        // O_EXCL refuses an existing target, so the copy overwrites nothing. The source's
        // permission bits are passed on and narrowed by the process's umask.
        output = OpenDescriptor(target.CStr(), O_WRONLY | O_CREAT | O_EXCL, info.st_mode & 0777);
        if (output < 0)
            error = errno;
    }
    if (error == 0)
    {
        // Non-blocking mode was needed only to open the source without hanging.
        fcntl(input, F_SETFL, fcntl(input, F_GETFL) & ~O_NONBLOCK);
        char buffer[65536];
        for (;;)
        {
            uint64_t got = 0;
            uint64_t put = 0;
            error = ReadFully(input, buffer, sizeof(buffer), &got);
            if (error != 0 || got == 0)
                break;
            error = WriteFully(output, buffer, got, &put);
            if (error != 0)
                break;
        }
        // The close runs even after a failed copy, and its own error counts only when there was
        // none before.
        if (close(output) != 0 && error == 0)
            error = errno;
        // Reached only when this call created the target, so an incomplete copy is removed but a
        // file that was there before is not.
        if (error != 0)
            unlink(target.CStr());
    }
    CloseDescriptor(input);
    RecordError(to, error);
    return RecordError(from, error);
}

bool LocalFileHandler::Move(FileLocator& from, FileLocator& to)
{
    const String source = ToNativePath(from.GetPath());
    const String target = ToNativePath(to.GetPath());
    for (int attempt = 1;; ++attempt)
    {
        int error = 0;
        if (source.Empty() || target.Empty())
            error = ENOENT;
        else if (IsHeldForWriting(source.CStr()) || IsHeldForWriting(target.CStr()))
            error = EBUSY;
        else if (rename(source.CStr(), target.CStr()) != 0)
            error = errno;
        RecordError(to, error);
        if (RecordError(from, error))
            return true;
        // A move to another file system is not retried and not turned into a copy; the caller sees
        // the not-same-device error and has to decide.
        if (FileErrorFromSystemError(error) != kFileErrorAccessDenied || attempt == kRemovalTries)
            return false;
        ClearReadOnly(source.CStr());
        ThreadSleep(kRetrySleepSeconds);
        ClearReadOnly(target.CStr());
        ThreadSleep(kRetrySleepSeconds);
    }
}

// ---------------------------------------------------------------------------
// Listing

bool LocalFileHandler::Enumerate(FileLocator& directory, DirectoryEntries& entries, bool recursive, uintptr_t,
                                 uint32_t filterFlags)
{
    int error = 0;
    const bool listed =
        EnumerateFolder(directory.GetPath(), directory.GetPathLength(), entries, recursive, filterFlags, &error);
    RecordError(directory, error);
    return listed;
}

bool LocalFileHandler::EnumerateFolder(const char* path, size_t pathLength, DirectoryEntries& entries, bool recursive,
                                       uint32_t filterFlags, int* error)
{
    // Entries are the listed path, one '/' and the name.
    String prefix(path, pathLength, kMemFile);
    // "/a" and "/a/" both list "x" as "/a/x". Entries keep the spelling the caller used, while
    // system calls use the native form built next.
    if (prefix.Empty() || prefix[prefix.Length() - 1] != '/')
        prefix.Append('/');
    String native = ToNativePath(prefix.CStr());
    if (native.Empty() || native[native.Length() - 1] != '/')
        native.Append('/');

    DIR* folder = opendir(native.CStr());
    if (!folder)
    {
        *error = errno;
        return false;
    }
    // Names in byte order, so that listings do not depend on the disk layout.
    std::vector<std::string> names;
    for (;;)
    {
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // must be zero before each call.
        errno = 0;
        const dirent* found = readdir(folder);
        if (!found)
        {
            if (errno != 0)
            {
                *error = errno;
                closedir(folder);
                return false;
            }
            break;
        }
        if (strcmp(found->d_name, ".") != 0 && strcmp(found->d_name, "..") != 0)
            names.emplace_back(found->d_name);
    }
    // Closed before any subfolder is entered, so a deep tree does not hold one descriptor per
    // level.
    closedir(folder);
    std::sort(names.begin(), names.end());

    for (const std::string& name : names)
    {
        const std::string nativeEntry = std::string(native.CStr()) + name;
        struct stat info;
        // An entry may vanish after its name was read. It is still listed, as a non-folder with
        // the zero timestamp.
        const bool known = lstat(nativeEntry.c_str(), &info) == 0;
        const bool isLink = known && S_ISLNK(info.st_mode);
        bool isDirectory = known && S_ISDIR(info.st_mode);
        if (isLink)
        {
            struct stat target;
            // A link to a folder is reported as both a link and a folder; a dangling link is only
            // a link.
            isDirectory = stat(nativeEntry.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
        }
        const bool isHidden = name[0] == '.' || (ReadAttributes(nativeEntry.c_str()) & kFileFlagHidden) != 0;

        String entryPath(prefix);
        entryPath.Append(name.c_str(), name.size());
        DirectoryEntry entry;
        SetDirectoryEntry(entry, entryPath.CStr(), entryPath.Length(), isDirectory, isLink, isHidden,
                          known ? TimestampFromStat(info) : ZeroFileTimestamp());
        // Null means that the entry was filtered out, and a folder filtered out is not entered
        // either.
        const bool kept = AppendDirectoryEntry(entries, entry, filterFlags) != nullptr;
        // Linked folders are not followed, so that a link cycle cannot make
        // the listing endless.
        if (kept && recursive && isDirectory && !isLink)
        {
            // A locator could not hold such a path, so the listing stops with an error. Entries
            // added so far stay in the list.
            if (entryPath.Length() > kMaxFileLocatorPathLength)
            {
                *error = ENAMETOOLONG;
                return false;
            }
            // Runs right after the folder's own entry was added, so a folder comes before its
            // contents.
            if (!EnumerateFolder(entryPath.CStr(), entryPath.Length(), entries, recursive, filterFlags, error))
                return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// The application's folders

String LocalFileHandler::GetApplicationPath()
{
    CriticalSection::AutoLock lock(m_FolderLock);
    if (m_ApplicationPath.Empty())
    {
        char buffer[PATH_MAX];
        // readlink adds no terminator, so the length is passed on. On failure the path stays empty
        // and the next call tries again.
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
        if (length > 0)
        {
            m_ApplicationPath.Assign(buffer, size_t(length));
            m_ApplicationPath = CollapseDotComponents(m_ApplicationPath);
        }
    }
    return m_ApplicationPath;
}

String LocalFileHandler::GetApplicationFolder()
{
    return DeleteLastPathNameComponent(GetApplicationPath());
}

String LocalFileHandler::GetExecutableDataFolder()
{
    // For an executable "/opt/game/run" this is "/opt/game/Data", and the managed folder is
    // "/opt/game/Data/Managed".
    return AppendPathName(GetApplicationFolder(), "Data");
}

String LocalFileHandler::GetManagedFolder()
{
    return AppendPathName(GetExecutableDataFolder(), "Managed");
}

String LocalFileHandler::GetUserApplicationDataFolder()
{
    CriticalSection::AutoLock lock(m_FolderLock);
    if (m_UserApplicationDataFolder.Empty())
    {
        const String dataHome = GetXdgDataHome();
        // Nothing is cached here, so a later call can succeed once a data home is found.
        if (dataHome.Empty())
            return String(kMemFile);
        // Once this is set, later calls skip the creation, so a folder deleted while the program
        // runs is not made again here. The lock stays held during the creation, so code it reaches
        // must not wait on another thread that needs this lock.
        m_UserApplicationDataFolder = AppendPathName(dataHome, "Sorvi");
        // A failed creation is reported there and does not change the answer.
        CreateDirectoryAtPath(m_UserApplicationDataFolder);
    }
    return m_UserApplicationDataFolder;
}

String LocalFileHandler::GetCachesFolder()
{
    const String data = GetUserApplicationDataFolder();
    if (data.Empty())
        return String(kMemFile);
    const String caches = AppendPathName(data, "Caches");
    // Tried on each call, unlike the parent folder; the path is returned even when the creation
    // fails.
    CreateDirectoryAtPath(caches);
    return caches;
}

String LocalFileHandler::GetReservedFolder()
{
    return String(kMemFile);
}

String LocalFileHandler::GetLastErrorText()
{
    char buffer[256];
    // The GNU form of strerror_r may return a fixed text and leave the buffer unused, so the
    // returned pointer is what counts. The String is built while the buffer is still alive.
    return String(strerror_r(GetLastSystemError(), buffer, sizeof(buffer)));
}

bool LocalFileHandler::GetDiskFreeSpace(const char* path, uint64_t& bytesAvailable)
{
    struct statvfs info;
    // The path goes to the system unresolved, so a relative one counts from the process's working
    // directory. On failure bytesAvailable is left unchanged.
    if (statvfs(path ? path : "", &info) != 0)
    {
        char buffer[256];
        PrintfConsole("GetDiskFreeSpaceEx failed with err '%s'; path was %s\n",
                      strerror_r(errno, buffer, sizeof(buffer)), path ? path : "");
        return false;
    }
    // Counts the blocks open to ordinary users, without those kept for the administrator: 1000
    // blocks of 4096 bytes give 4096000. Both factors are widened first so that the product is
    // computed in 64 bits.
    bytesAvailable = uint64_t(info.f_bavail) * uint64_t(info.f_frsize);
    return true;
}
