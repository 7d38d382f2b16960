/*
 * Cuts, joins and converts paths as plain text, so "." and ".." count as ordinary components. The
 * functions that return a pointer point into the caller's characters, which must outlive it. Both
 * joins go through JoinPathNames and both parent functions through DeleteLastComponent, differing
 * only in the separators they pass, and RebasePath leaves the slash at the seam to AppendPathName.
 */
#include "Runtime/Foundation/Files/PathNameUtility.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "Runtime/Foundation/Strings/StringUtility.h"

String GetLastPathNameComponent(const String& path)
{
    const char* component = GetLastPathNameComponent(path.CStr(), path.Length());
    return String(component, path.CStr() + path.Length() - component, path.GetLabel());
}

const char* GetLastPathNameComponent(const char* path, size_t length)
{
    // i stays one past the character looked at, so the unsigned count ends at 0 without wrapping:
    // "a/bc" stops at i = 2 and gives "bc", "a/" gives an empty text.
    for (size_t i = length; i > 0; --i)
    {
        if (path[i - 1] == '/')
            return path + i;
    }
    return path;
}

void ConvertBackslashesToSlashes(char* path)
{
    if (!path)
        return;
    for (; *path; ++path)
    {
        if (*path == '\\')
            *path = '/';
    }
}

namespace
{
String JoinPathNames(const String& first, const String& second, char separator)
{
    if (first.Empty())
        return String(second, first.GetLabel());
    if (second.Empty())
        return String(first);
    String result(first);
    // Both parts are non-empty here, which the two index reads need.
    const bool firstHas = first[first.Length() - 1] == separator;
    const bool secondHas = second[0] == separator;
    // Only one separator is dropped: "a/" and "//b" give "a//b".
    if (firstHas && secondHas)
        result.Append(second.CStr() + 1, second.Length() - 1);
    else
    {
        if (!firstHas && !secondHas)
            result.Append(separator);
        result.Append(second);
    }
    return result;
}

bool IsSeparator(char c, bool anySeparator)
{
    return c == '/' || (anySeparator && c == '\\');
}

// Scans back three times, over trailing separators, the component and the separators before it:
// for "a//b/" end is 4, separator 3 and cut 1, which leaves "a".
String DeleteLastComponent(const String& path, bool anySeparator)
{
    const char* text = path.CStr();
    size_t end = path.Length();
    while (end > 0 && IsSeparator(text[end - 1], anySeparator))
        --end;
    size_t separator = end;
    while (separator > 0 && !IsSeparator(text[separator - 1], anySeparator))
        --separator;
    // Also reached for a path of separators alone: "/" gives the empty string, not "/".
    if (separator == 0)
        return String(path.GetLabel());
    size_t cut = separator - 1;
    while (cut > 0 && IsSeparator(text[cut - 1], anySeparator))
        --cut;
    // The separators reach back to the start, so the parent is the root, written "/" even for
    // "\a".
    if (cut == 0)
        return String("/", 1, path.GetLabel());
    return String(text, cut, path.GetLabel());
}
} // namespace

String AppendPathName(const String& first, const String& second)
{
    return JoinPathNames(first, second, '/');
}

String AppendPathNameWindows(const String& first, const String& second)
{
    return JoinPathNames(first, second, '\\');
}

String AppendPathNameExtension(const String& path, const String& extension)
{
    String result(path);
    if (!extension.Empty())
    {
        // The dot is added even when the extension brings its own: "a" and ".txt" give "a..txt".
        result.Append('.');
        result.Append(extension);
    }
    return result;
}

String GetPathNameExtension(const String& path)
{
    const char* text = path.CStr();
    for (size_t i = path.Length(); i > 0; --i)
    {
        // A dot in a folder name is no extension: "a.b/c" stops here.
        if (text[i - 1] == '/')
            break;
        if (text[i - 1] == '.')
            return String(text + i, path.Length() - i, path.GetLabel());
    }
    return String(path.GetLabel());
}

String DeletePathNameExtension(const String& path)
{
    const char* text = path.CStr();
    for (size_t i = path.Length(); i > 0; --i)
    {
        if (text[i - 1] == '/')
            break;
        // A leading dot counts too: "dir/.name" becomes "dir/".
        if (text[i - 1] == '.')
            return String(text, i - 1, path.GetLabel());
    }
    return String(path);
}

String DeleteLastPathNameComponent(const String& path)
{
    return DeleteLastComponent(path, false);
}

String DeleteLastPathNameComponentAnySeparator(const String& path)
{
    return DeleteLastComponent(path, true);
}

String DeleteFirstPathNameComponent(const String& path)
{
    // A leading slash ends an empty first component, so "/a/b" gives "a/b".
    const size_t slash = path.Find('/');
    if (slash == String::npos)
        return String(path.GetLabel());
    return path.Substr(slash + 1);
}

String TrimLeadingSlash(const String& path)
{
    if (path.Length() > 1 && path[0] == '/' && path[1] != '/')
        return path.Substr(1);
    return String(path);
}

void ConvertSlashesToBackslashes(String& path)
{
    if (path.Find('/') == String::npos)
        return;
    char* data = path.GetMutableData();
    if (!data)
        return;
    for (size_t i = 0; i < path.Length(); ++i)
    {
        if (data[i] == '/')
            data[i] = '\\';
    }
}

const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool prefixRequiredAtStart)
{
    if (!path)
        return path;
    if (prefixLength > 0)
    {
        if (prefixRequiredAtStart)
        {
            if (strncmp(path, prefix, prefixLength) == 0)
                path += prefixLength;
        }
        else
        {
            // strstr needs a terminated string, and the prefix comes with a length only, hence the
            // copy.
            const char* found = strstr(path, std::string(prefix, prefixLength).c_str());
            if (found)
                path = found + prefixLength;
        }
    }
    // Runs even when no prefix was found, so "/a" still gives "a".
    while (*path == '/' || *path == '\\')
        ++path;
    return path;
}

bool IsPathUnder(const String& path, const String& folder)
{
    const size_t length = folder.Length();
    if (length > path.Length())
        return false;
    if (StrNCaseCmp(path.CStr(), folder.CStr(), length) != 0)
        return false;
    // "Assets2" is not under "Assets", since path[6] is '2'. The order matters: equal lengths are
    // ruled out before path[length] is read, and an empty folder before length - 1 could wrap.
    return length == path.Length() || length == 0 || path[length] == '/' || folder[length - 1] == '/';
}

String RebasePath(const String& path, const String& oldBase, const String& newBase)
{
    String from(path);
    String base(oldBase);
    String to(newBase);
    from.ConvertToForwardSlashes();
    base.ConvertToForwardSlashes();
    to.ConvertToForwardSlashes();
    const size_t length = base.Length();
    const bool below = from.Length() >= length && memcmp(from.CStr(), base.CStr(), length) == 0 &&
                       (length == 0 || length == from.Length() || from[length] == '/' || base[length - 1] == '/');
    // The caller's own text goes back, not the copy with converted slashes.
    if (!below)
        return String(path);
    // Moving "Old/a" from "Old" to "New" leaves "/a" here, joined to "New/a"; a path equal to the
    // base leaves nothing and gives the new base.
    from.Erase(0, length);
    return AppendPathName(to, from);
}

namespace
{
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

bool FileUrlToLocalPath(const char* url, String& path)
{
    if (strncasecmp(url, "file:", 5) != 0)
    {
        path = String(url, kMemString);
        return true;
    }
    const char* rest = url + 5;
    if (rest[0] == '/' && rest[1] == '/')
    {
        // An authority: empty or "localhost" is this machine.
        const char* host = rest + 2;
        const char* end = strchr(host, '/');
        if (end == nullptr)
            return false;
        const size_t length = size_t(end - host);
        if (length != 0 && !(length == 9 && strncasecmp(host, "localhost", 9) == 0))
            return false;
        rest = end;
    }
    if (rest[0] != '/')
        return false;
    // Decoded aside, so that path keeps its old value when a later escape fails.
    String decoded(kMemString);
    for (const char* p = rest; *p != '\0'; ++p)
    {
        if (*p != '%')
        {
            decoded += *p;
            continue;
        }
        const int high = HexDigit(p[1]);
        // The second digit is read only after a valid first one: in a text ending with '%', p[1]
        // is the NUL and p[2] lies past the end.
        const int low = high < 0 ? -1 : HexDigit(p[2]);
        if (low < 0 || (high == 0 && low == 0))
            return false;
        decoded += char(high * 16 + low);
        // With the loop's own step this passes all three characters: "%41" adds 4 * 16 + 1 = 65,
        // 'A'.
        p += 2;
    }
    path = decoded;
    return true;
}
