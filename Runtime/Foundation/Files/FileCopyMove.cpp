// Copying and moving files and directory trees between any two locators,
// also across handlers.

#include <algorithm>

#include "Runtime/Foundation/Files/PathNameUtility.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Strings/StringUtility.h"
#include "Runtime/Foundation/Files/FileHandler.h"

namespace
{
// Upper limit of the copy buffer, 65536 bytes; a shorter file gets a buffer of its own length.
constexpr uint64_t kCopyPieceSize = 0x10000;
// The flags a backup gets: temporary and not content-indexed.
constexpr uint32_t kBackupFlagMask = 11;
constexpr uint32_t kBackupFlags = kFileFlagTemporary | kFileFlagDontIndex;

bool IsSymlink(FileLocator& locator)
{
    // A locator without a handler counts as no link.
    FileHandler* handler = locator.GetHandler();
    return handler && handler->IsSymlink(locator);
}

// A directory that is not reached through a symbolic link.
bool IsRealDirectory(FileLocator& locator)
{
    return !IsSymlink(locator) && locator.IsDirectory();
}

bool SameHandler(const FileLocator& a, const FileLocator& b)
{
    // Two locators without handlers compare equal too, so callers must test for a null handler
    // separately.
    return a.GetHandler() == b.GetHandler() && a.GetAccessHandler() == b.GetAccessHandler();
}

const char* LastComponent(const char* path)
{
    // The result points into the given path. Both separators count, and a path that ends in one
    // gives an empty name.
    const char* name = path;
    for (const char* c = path; *c; ++c)
    {
        if (*c == '/' || *c == '\\')
            name = c + 1;
    }
    return name;
}

// Copies the bytes of one file through open files, in 64 KB pieces.
bool CopyFileContents(FileLocator& source, FileLocator& destination)
{
    File input;
    File output;
    // The source is opened first: if that fails, the destination is not touched. On the early
    // returns the File destructors close what was opened.
    if (!input.Open(source, kFileOpenRead) || !output.Open(destination, kFileOpenWrite))
        return false;
    const uint64_t length = input.GetLength();
    DynamicArray<uint8_t> piece(kMemFile);
    // An empty file leaves the buffer empty, which skips the loop and still succeeds with 0 of 0
    // bytes written.
    piece.ResizeUninitialized(size_t(std::min(kCopyPieceSize, length)));
    uint64_t written = 0;
    // A file of 150000 bytes takes three rounds: 65536, 65536 and 18928 bytes. The last read still
    // asks for a full buffer and relies on the returned count.
    while (written < length && !piece.Empty())
    {
        uint64_t got = 0;
        // A failed or empty read only ends the loop; the length comparison at the end decides
        // whether the copy was complete.
        if (!input.Read(piece.Size(), piece.Data(), &got) || got == 0)
            break;
        uint64_t put = 0;
        if (!output.Write(got, piece.Data(), &put) || put != got)
            return false;
        written += got;
    }
    // Closing comes first and counts towards the result, so an error reported only at close fails
    // the copy. A source that changed its length meanwhile fails the comparison.
    return output.Close() && written == length;
}

void LogMoveError(const char* format, FileLocator& source, FileLocator& destination, const char* third = nullptr)
{
    // The third argument is used only by the format with three placeholders.
    ErrorString(FormatString(format, source.GetPath(), destination.GetPath(), third));
}

constexpr const char* kCleanupFailed =
    "Unable to cleanup copied data after failed file move operation from '%s' to '%s'.";
constexpr const char* kRollbackFailed = "Error while rolling data back after failed file move operation from '%s' "
                                        "to '%s'. Backup is located at '%s'";

// Removes what a failed move copied; nothing copied is nothing to clean up.
void DeleteCopy(FileLocator& source, FileLocator& destination, bool recursive)
{
    // A failed cleanup is logged and not returned, since the move has already failed for the
    // caller.
    if (destination.Exists() && !destination.Delete(recursive))
        LogMoveError(kCleanupFailed, source, destination);
}

// Copies, then deletes the source; on failure the copy is removed again
// (or, when the source cannot be deleted, copied back to it).
bool CopyAndDelete(FileLocator& source, FileLocator& destination, uint32_t options)
{
    if (!source.Copy(destination, options))
    {
        DeleteCopy(source, destination, true);
        return false;
    }
    // A link to a directory takes this branch as well, so the link is deleted without recursion
    // and its target is not walked.
    if (!IsRealDirectory(source))
    {
        if (source.Delete(false))
            return true;
        DeleteCopy(source, destination, false);
        return false;
    }

    // A tree is first moved aside, so that a failed deletion can be undone.
    FileLocator aside(AppendPathNameExtension(String(source.GetPath(), kMemFile), String("tmp", kMemFile)).CStr());
    // Points at whichever tree is to be deleted: the one moved aside, or the source itself when it
    // could not be moved.
    FileLocator* removed = &aside;
    if (!source.MoveWithinHandler(aside))
    {
        const uint32_t error = source.GetError();
        // These two errors only mean that the handler cannot rename here, so the source is deleted
        // in place. With other errors the source is left alone and the copy is removed.
        if (error != kFileErrorNotSameDevice && error != kFileErrorNotSupported)
        {
            DeleteCopy(source, destination, true);
            aside.Release();
            return false;
        }
        removed = &source;
    }
    const bool deleted = removed->Delete(true);
    const uint32_t deleteError = removed->GetError();
    aside.Release();
    if (deleted)
        return true;
    // Callers look for the error on the source, while the deletion may have recorded it on the
    // aside locator.
    source.SetError(deleteError);
    // The destination serves as the backup here and is not removed, which is why its path is
    // logged as the backup's location.
    if (!destination.Copy(source, kFileCopySkipExisting))
        LogMoveError(kRollbackFailed, source, destination, destination.GetPath());
    return false;
}
} // namespace

bool FileLocator::Copy(FileLocator& destination, uint32_t options)
{
    // Both sides need a path handler; a locator that has only an access handler is refused.
    if (!m_Handler || !destination.m_Handler)
        return false;
    // The result is ignored, as there may be nothing to delete.
    if (options & kFileCopyReplaceDestination)
        destination.Delete(true);

    // Tested before the directory case, because a link to a directory could otherwise be copied as
    // a whole tree.
    if (IsSymlink(*this))
    {
        // A link stays a link: only a handler that keeps links can copy one.
        if (SameHandler(*this, destination))
            return m_Handler->Copy(*this, destination);
        m_Error = kFileErrorNotSupported;
        return false;
    }
    if (IsDirectory())
    {
        DirectoryEntries entries(kMemFile);
        // Lists one level without a filter; deeper levels come from the recursive Copy below. The
        // listing is taken before the destination is created, so a destination newly made directly
        // inside the source is not among the entries.
        m_Handler->Enumerate(*this, entries, false, 0, 0);
        destination.CreateDirectory();
        for (const DirectoryEntry& entry : entries)
        {
            FileLocator from(entry.path);
            FileLocator to(
                AppendPathName(String(destination.GetPath(), kMemFile), String(LastComponent(entry.path), kMemFile))
                    .CStr());
            // Entries are copied with replacement, whatever options the caller gave. The first
            // failure ends the copy, and entries already copied stay.
            const bool copied = from.Copy(to, kFileCopyReplaceDestination);
            from.Release();
            to.Release();
            if (!copied)
                return false;
        }
        return true;
    }
    // Reached only for plain files, so an existing destination directory is merged into and not
    // skipped.
    if ((options & kFileCopySkipExisting) && destination.Exists())
        return true;
    if (SameHandler(*this, destination))
        return m_Handler->Copy(*this, destination);
    return CopyFileContents(*this, destination);
}

bool FileLocator::Move(FileLocator& destination, uint32_t options)
{
    // The handler's own move is tried first. Copy and delete follow only if the handlers differ or
    // the error left in m_Error says that the handler cannot do it.
    if (SameHandler(*this, destination) && m_Handler)
    {
        if (m_Handler->Move(*this, destination))
            return true;
    }
    else
        m_Error = kFileErrorNotSameDevice;
    if (m_Error != kFileErrorNotSameDevice && m_Error != kFileErrorNotSupported)
        return false;

    FileLocator backup;
    // No backup is made when replacement was requested, since Copy then deletes the destination
    // itself.
    const bool keepBackup =
        (options & kFileMoveKeepBackup) && !(options & kFileCopyReplaceDestination) && destination.Exists();
    if (keepBackup)
    {
        backup.SetPath(
            AppendPathNameExtension(String(destination.GetPath(), kMemFile), String("bak", kMemFile)).CStr());
        // Nothing has been changed at this point, so the move can simply be given up.
        if (!destination.MoveWithinHandler(backup))
        {
            backup.Release();
            return false;
        }
        backup.SetFileFlags(kBackupFlagMask, kBackupFlags);
    }

    const bool moved = CopyAndDelete(*this, destination, options);
    // CopyAndDelete has already tried to remove its copy, so the destination path should be free
    // for the old file to return.
    if (!moved && keepBackup && !backup.MoveWithinHandler(destination))
        LogMoveError(kRollbackFailed, *this, destination, backup.GetPath());
    // The backup lasts only as long as the move. Failing to delete it is logged, but the move
    // still counts as successful.
    if (moved && keepBackup && !backup.Delete(true))
        LogMoveError("Unable to delete backup after file move operation from '%s' to '%s'.", *this, destination);
    backup.Release();
    return moved;
}
