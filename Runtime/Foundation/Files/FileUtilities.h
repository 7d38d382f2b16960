#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Strings/String.h"

// Questions about files and folders and whole-file reads and writes through
// the virtual file system. Unless stated, a path is first made absolute
// (ResolvePath) and handed to the handler that owns it.

// The path unchanged when a mounted handler calls it absolute, else the
// local handler's absolute form.
String ResolvePath(const String& path);
// Whether a mounted handler (the last mounted first) or the local handler
// calls the path absolute. Not resolved.
bool IsAbsoluteFilePath(const String& path);

// False for an empty path, else whether it exists.
bool IsFileOrDirectoryCreated(const String& path);
bool IsDirectoryCreated(const String& path);
// It exists and is a file: neither a folder nor, on the local disk, a FIFO,
// socket or device.
bool IsFileCreated(const String& path);
uint64_t GetFileLength(const String& path);
// Sets the attribute bits of mask to flags (temporary 1, not indexed 2, hidden 4).
bool SetFileFlags(const String& path, uint32_t mask, uint32_t flags);
// The handler's create-file result. Not resolved.
bool CreateEmptyFile(const String& path);

// True when the folder exists afterwards; a failed creation prints
// "CreateDirectory '<path>' failed: <error> (current dir: <dir>)".
bool CreateDirectoryAtPath(const String& path);
// The same without the message.
bool CreateDirectoryIfMissing(const char* path);
// An existing path answers whether it is a file; otherwise the file is
// created (or truncated).
bool CreateFileIfMissing(const char* path);
// False for a missing path, else the handler's delete result.
bool DeletePath(const char* path, bool recursive);
// Deletes a file, or a folder with everything in it.
bool DeleteFileOrDirectory(const String& path);
// Creates the folder and its missing parents.
bool CreateDirectoryRecursive(const String& path);

// The whole file into target; an empty file gives an empty string and true.
bool ReadWholeFile(String& target, const String& path);
// size bytes at offset into destination; false unless all of them came.
// Not resolved.
bool ReadFileRange(const String& path, void* destination, uint64_t offset, uint64_t size);
// Writes the data as the file's whole contents.
bool WriteWholeFile(const void* data, size_t size, const String& path);

enum DirectoryContentsPathKind
{
    kDirectoryContentsRelativeToCurrent = 0,
    kDirectoryContentsRelativeToBase = 1,
    kDirectoryContentsAbsolute = 2,
};
// Appends the paths of the folder's entries to the list.
bool GetDirectoryContents(const String& path, std::vector<String>& list, DirectoryContentsPathKind kind,
                          const String& base = String());

String GetCurrentDirectory();
void SetCurrentDirectory(const String& path);
void ResetCurrentDirectory();

// The executable and the folder that holds it.
String GetApplicationPath();
String GetApplicationFolder();
