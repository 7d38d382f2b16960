#pragma once

#include <cstddef>

#include "Runtime/Foundation/Strings/String.h"

// Pure string operations on engine paths ('/' separators); they never touch
// the disk.

// The text after the last '/', or the whole path when it has none.
String GetLastPathNameComponent(const String& path);
// The same on the characters [path, path + length); returns a pointer into them.
const char* GetLastPathNameComponent(const char* path, size_t length);

// Turns every '\' of a NUL-terminated buffer into '/', in place.
void ConvertBackslashesToSlashes(char* path);

// Joins two parts with one '/': an empty part gives the other; a '/' ending
// the first or starting the second serves as the separator (one is dropped
// when both have it). Separators inside the parts are left alone.
String AppendPathName(const String& first, const String& second);
// The same with '\'.
String AppendPathNameWindows(const String& first, const String& second);
// path + "." + extension, or the path when the extension is empty.
String AppendPathNameExtension(const String& path, const String& extension);
// The text after the last '.', or empty when a '/' follows it or there is none.
String GetPathNameExtension(const String& path);
// The path up to its last '.' when that '.' follows the last '/', else the
// whole path.
String DeletePathNameExtension(const String& path);
// The path without its last component and the separators before it:
// "a/b/" gives "a", "/a" gives "/", "a" gives the empty string.
String DeleteLastPathNameComponent(const String& path);
// The same, taking both '/' and '\' as separators.
String DeleteLastPathNameComponentAnySeparator(const String& path);
// The text after the first '/', or empty when there is none.
String DeleteFirstPathNameComponent(const String& path);
// Drops one leading '/' unless the path is "/" or starts with "//".
String TrimLeadingSlash(const String& path);
// Turns every '/' into '\', in place.
void ConvertSlashesToBackslashes(String& path);
// Skips the prefix (at the start only when prefixRequiredAtStart is set,
// else its first occurrence anywhere; a missing prefix skips nothing), then
// any run of '/' and '\'. Returns a pointer into the path.
const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool prefixRequiredAtStart);
// True when the folder is a prefix of the path ignoring ASCII case and ends
// at a component boundary (equal lengths, an empty folder, a '/' after the
// prefix in the path, or a folder ending with '/').
bool IsPathUnder(const String& path, const String& folder);
// The path below oldBase moved below newBase (all with forward slashes).
// A path that does not lie below oldBase (byte-exact, at a component
// boundary) is returned unchanged.
String RebasePath(const String& path, const String& oldBase, const String& newBase);

// The local path a "file" URL names: "file:///p", "file://localhost/p" and
// "file:/p" all name /p, with %XX escapes decoded. False for a file URL of
// another host or with an escape that does not decode (or a NUL in it);
// any other text is not a file URL and comes back as it is, with true.
bool FileUrlToLocalPath(const char* url, String& path);
