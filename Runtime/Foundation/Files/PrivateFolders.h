#pragma once

#include <cstddef>
#include <string>

// Folders and files private to the user below a folder others share (the
// temporary folder), for the caches kept there. Every folder made or accepted
// here is this user's own, reached without following a link, and writable
// by nobody else; one that others could only read or search is made mode
// 0700. Files are replaced by writing a temporary name beside them and
// renaming it over them, never through a link.

// Makes, or checks, the folders of relative (names separated by '/') below
// root, one by one, each private to the user. False when one is a link, not
// a folder, another user's, writable by others or cannot be made.
bool MakePrivateFolders(const std::string& root, const std::string& relative);

// The application's folder below the temporary folder (the company and
// product folder FindCompanyProductFolder finds), made private to the user
// down from the temporary folder; empty when there is no temporary folder or
// product name, or a folder on the way is refused.
std::string MakePrivateTemporaryCacheFolder();

// True when path is a folder of this user and not a link; read, write or
// search bits for others are then cleared (mode 0700).
bool IsOwnPrivateFolder(const std::string& path);

// What WriteFileReplacing did.
enum FileReplaceResult
{
    kFileReplaced = 0,
    // The temporary file could not be made: nothing was written.
    kFileReplaceNotCreated = 1,
    // Writing or renaming failed: the temporary file was removed and the
    // file at path is as it was.
    kFileReplaceFailed = 2
};

// Writes size bytes to "<path>.tmp<process id>" (mode 0600, made anew, never
// through a link) and renames it over path.
FileReplaceResult WriteFileReplacing(const std::string& path, const void* data, size_t size);
